/*
 * Runs AdjustFrameColours on small GDI+ bitmaps and compares the pixels with the same colour
 * change worked out slowly in double precision. A picture of hues, greys and alpha ramps goes
 * through the call, and Reference computes the wanted values from an untouched second copy:
 * brightness and contrast by table, then hue and saturation, then the composite over black. The
 * call overwrites the frame it is given, so the expected values have to come from that second
 * copy. Other tests use hand-computed colours or leave the compositing to GDI+.
 */
#include "Vidmeld/Effects/FrameColourAdjust.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

struct Rgba {
    int r, g, b, a;
};

// 16 x 16: rows 0-9 every hue at full and at half saturation, rows 10-11
// greys, rows 12-15 alpha ramps over colours.
std::unique_ptr<Gdiplus::Bitmap> HueFixture()
{
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(16, 16, PixelFormat32bppARGB);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            int r, g, b, a = 255;
            if (y < 10) {
                // Hue 0..360 along x and y; two saturation levels.
                const double h = (y * 16 + x) * 360.0 / 160.0;
                const double s = y % 2 ? 1.0 : 0.5, l = y < 5 ? 0.5 : 0.3;
                const double c = (1 - std::fabs(2 * l - 1)) * s;
                const double hx = c * (1 - std::fabs(std::fmod(h / 60, 2) - 1));
                // Rows are red, green and blue, columns the six 60 degree sextants. At x = 8, y =
                // 2 the hue is 90, c is 0.5 and hx 0.25, so sextant 1 with the offset l - c / 2 =
                // 0.25 gives (128, 191, 64).
                double rgb[3][6] = {{c, hx, 0, 0, hx, c}, {hx, c, c, hx, 0, 0}, {0, 0, hx, c, c, hx}};
                const int sextant = std::min(5, int(h / 60));
                r = int(std::lround((rgb[0][sextant] + l - c / 2) * 255));
                g = int(std::lround((rgb[1][sextant] + l - c / 2) * 255));
                b = int(std::lround((rgb[2][sextant] + l - c / 2) * 255));
            } else if (y < 12) {
                r = g = b = (y - 10) * 128 + x * 8 - (y == 11 && x == 15 ? 1 : 0);
            } else {
                r = 40 + x * 13, g = 250 - x * 11, b = 60 * (y - 12);
                a = x * 17;
            }
            bitmap->SetPixel(x, y, Gdiplus::Color(BYTE(a), BYTE(r), BYTE(g), BYTE(b)));
        }
    }
    return bitmap;
}

Rgba PixelOf(Gdiplus::Bitmap& bitmap, int x, int y)
{
    Gdiplus::Color c;
    bitmap.GetPixel(x, y, &c);
    return {c.GetR(), c.GetG(), c.GetB(), c.GetA()};
}

// The reference: the lookup table of brightness and contrast, then hue and
// saturation through HSL in double precision, then over black.
int Clamp100(int v) { return std::clamp(v, -100, 100); }

// Contrast scales the distance from 128, and brightness then shifts the result. With -15 and 60 a
// value of 200 becomes 72 * 1.6 - 15 + 128 = 228.2, stored as 228.
std::vector<int> Table(int brightness, int contrast)
{
    brightness = Clamp100(brightness), contrast = Clamp100(contrast);
    std::vector<int> table(256);
    for (int v = 0; v < 256; ++v) {
        double level = (v - 128) * (contrast + 100) / 100.0 + brightness + 128;
        // The 1e-9 lets a level that is exactly a half on paper, but a hair below it in floating
        // point, still round up. The clamp comes last, so overflow saturates instead of wrapping.
        table[v] = std::clamp(int(std::floor(level + 0.5 + 1e-9)), 0, 255);
    }
    return table;
}

void HueSaturation(Rgba& p, int hue, int saturation)
{
    const double r = p.r / 255.0, g = p.g / 255.0, b = p.b / 255.0;
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
    const double l = (hi + lo) / 2;
    // A grey has no hue and hi - lo would be a zero divisor, so greys stay unchanged whatever the
    // hue and saturation values are.
    if (hi == lo)
        return;
    double s = l <= 0.5 ? (hi - lo) / (hi + lo) : (hi - lo) / (2 - hi - lo);
    // The hue is counted in sextants from the largest channel. Adding 6 before the fmod keeps the
    // red case positive: (200, 10, 155) gives -0.76, which becomes 5.24, or about 314 degrees.
    double h = hi == r ? std::fmod((g - b) / (hi - lo) + 6, 6) : hi == g ? (b - r) / (hi - lo) + 2 : (r - g) / (hi - lo) + 4;
    // A hue value of 100 is half a turn, 180 degrees; the double fmod on the next line brings
    // negative sums back into 0 to 360.
    h = h * 60 + Clamp100(hue) * 1.8;
    h = std::fmod(std::fmod(h, 360) + 360, 360);
    s = std::min(1.0, s * (Clamp100(saturation) + 100) / 100.0);
    // Back through the classic two-value form.
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p2 = 2 * l - q;
    auto channel = [&](double t) {
        // Red asks for a third of a turn more and blue for a third less, so t may leave 0 to 1 and
        // is wrapped first. Pure red turned by 180 degrees has q = 1 and p2 = 0, and the thirds
        // give (0, 255, 255).
        t = std::fmod(t + 1, 1);
        double v = t < 1 / 6.0 ? p2 + (q - p2) * 6 * t : t < 0.5 ? q : t < 2 / 3.0 ? p2 + (q - p2) * (2 / 3.0 - t) * 6 : p2;
        return std::clamp(int(std::floor(v * 255 + 0.5)), 0, 255);
    };
    p.r = channel(h / 360 + 1 / 3.0), p.g = channel(h / 360), p.b = channel(h / 360 - 1 / 3.0);
}

// Four zeros are no special case: the pixel would still be composited to alpha 255, whereas
// AdjustFrameColours must then leave alpha alone. An all-zero row would not fit the case table
// below.
Rgba Reference(Rgba p, const ColourAdjustParams& v)
{
    if (v.brightness || v.contrast) {
        const std::vector<int> t = Table(v.brightness, v.contrast);
        p.r = t[p.r], p.g = t[p.g], p.b = t[p.b];
    }
    if (v.hue || v.saturation)
        HueSaturation(p, v.hue, v.saturation);
    auto over = [&](int c) { return int(std::floor(c * p.a / 255.0 + 0.5)); };
    return {over(p.r), over(p.g), over(p.b), 255};
}

} // namespace

// The comparison includes alpha, so it would catch a zero-valued call that still flattened the
// translucent rows to opaque.
TEST(FrameColourAdjust, FourZerosOrNoFrameLeaveEverythingAsItWas)
{
    auto frame = HueFixture();
    auto original = HueFixture();
    Gdiplus::Bitmap* pointer = frame.get();
    ColourAdjustParams zeros;
    AdjustFrameColours(nullptr, nullptr, &pointer, &zeros);
    EXPECT_EQ(frame.get(), pointer);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const Rgba a = PixelOf(*frame, x, y), b = PixelOf(*original, x, y);
            ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) << x << "," << y;
        }
    // A null frame pointer, or no frame at all, with values: nothing happens.
    ColourAdjustParams values{50, 0, 0, 0};
    // Brightness is 50, so the rule for four zeros cannot be what makes these two calls do
    // nothing.
    Gdiplus::Bitmap* none = nullptr;
    AdjustFrameColours(nullptr, nullptr, &none, &values);
    AdjustFrameColours(nullptr, nullptr, nullptr, &values);
    EXPECT_EQ(nullptr, none);
}

TEST(FrameColourAdjust, MatchesTheFormulasOnEveryHueGreyAndAlpha)
{
    struct Case {
        ColourAdjustParams values;
        // Table-only cases must match exactly; those that pass through HSL may differ by one level
        // of rounding. Values such as 150, -300 and 250 lie outside the range and must act like
        // 100 or -100.
        int tolerance; // levels
    } cases[] = {
        {{100, 0, 0, 0}, 0},   {{150, 0, 0, 0}, 0},     {{-40, 0, 0, 0}, 0},     {{0, -100, 0, 0}, 0},
        {{0, -300, 0, 0}, 0},  {{0, 35, 0, 0}, 0},      {{-15, 60, 0, 0}, 0},    {{0, 0, 100, 0}, 1},
        {{0, 0, -37, 0}, 1},   {{0, 0, 0, -100}, 1},    {{0, 0, 0, 55}, 1},      {{20, -30, 64, -45}, 1},
        {{10, 0, 0, 0}, 0},    {{0, 0, 250, -250}, 1},
    };
    for (const Case& c : cases) {
        auto frame = HueFixture();
        auto original = HueFixture();
        Gdiplus::Bitmap* pointer = frame.get();
        AdjustFrameColours(nullptr, nullptr, &pointer, &c.values);
        ASSERT_EQ(frame.get(), pointer);
        int worst = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const Rgba want = Reference(PixelOf(*original, x, y), c.values);
                const Rgba got = PixelOf(*frame, x, y);
                EXPECT_EQ(255, got.a);
                // Over black, a translucent pixel's error shrinks with its alpha.
                worst = std::max({worst, std::abs(want.r - got.r), std::abs(want.g - got.g), std::abs(want.b - got.b)});
            }
        EXPECT_LE(worst, c.tolerance) << c.values.brightness << " " << c.values.contrast << " " << c.values.hue
                                      << " " << c.values.saturation;
    }
}

TEST(FrameColourAdjust, NamedCasesOnOpaquePixels)
{
    // The bitmap lives on the stack and is read back directly, so the helper relies on the call
    // changing the frame in place.
    auto adjust = [](Rgba in, ColourAdjustParams v) {
        Gdiplus::Bitmap frame(1, 1, PixelFormat32bppRGB);
        frame.SetPixel(0, 0, Gdiplus::Color(BYTE(in.a), BYTE(in.r), BYTE(in.g), BYTE(in.b)));
        Gdiplus::Bitmap* pointer = &frame;
        AdjustFrameColours(nullptr, nullptr, &pointer, &v);
        return PixelOf(frame, 0, 0);
    };
    Rgba p = adjust({200, 10, 155, 255}, {100, 0, 0, 0});
    EXPECT_EQ(255, p.r); EXPECT_EQ(110, p.g); EXPECT_EQ(255, p.b);
    p = adjust({200, 10, 155, 255}, {0, -100, 0, 0});
    EXPECT_EQ(128, p.r); EXPECT_EQ(128, p.g); EXPECT_EQ(128, p.b);
    p = adjust({255, 0, 0, 255}, {0, 0, 100, 0}); // red turns to cyan
    EXPECT_EQ(0, p.r); EXPECT_EQ(255, p.g); EXPECT_EQ(255, p.b);
    p = adjust({200, 40, 90, 255}, {0, 0, 0, -100}); // grey at (max + min) / 2
    EXPECT_EQ(120, p.r); EXPECT_EQ(120, p.g); EXPECT_EQ(120, p.b);
    // Brightness before saturation: (200, 0, 0) + 100 is (255, 100, 100),
    // grey at 177.5; the other order would give 100 + 100.
    p = adjust({200, 0, 0, 255}, {100, 0, 0, -100});
    // A tolerance of one accepts 177.5 rounded either way, but the three channels must agree with
    // each other.
    EXPECT_NEAR(178, p.r, 1); EXPECT_EQ(p.r, p.g); EXPECT_EQ(p.r, p.b);
    // A transparent pixel comes back black.
    Gdiplus::Bitmap clear(1, 1, PixelFormat32bppARGB);
    clear.SetPixel(0, 0, Gdiplus::Color(0, 200, 200, 200));
    Gdiplus::Bitmap* pointer = &clear;
    ColourAdjustParams v{5, 0, 0, 0};
    AdjustFrameColours(nullptr, nullptr, &pointer, &v);
    p = PixelOf(clear, 0, 0);
    EXPECT_EQ(0, p.r); EXPECT_EQ(255, p.a);
}

TEST(FrameColourAdjust, SameAsDrawingTheAdjustedPictureOverBlack)
{
    // The frame drawn through the layer over opaque black gives the same
    // pixels as the in-place composite.
    auto frame = HueFixture();
    auto copy = HueFixture();
    Gdiplus::Bitmap* pointer = frame.get();
    ColourAdjustParams v{7, 0, 0, 0};
    AdjustFrameColours(nullptr, nullptr, &pointer, &v);
    // The adjusted colours with the fixture's own alpha, drawn over black.
    Gdiplus::Bitmap adjusted(16, 16, PixelFormat32bppARGB);
    const std::vector<int> t = Table(7, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            Rgba p = PixelOf(*copy, x, y);
            adjusted.SetPixel(x, y, Gdiplus::Color(BYTE(p.a), BYTE(t[p.r]), BYTE(t[p.g]), BYTE(t[p.b])));
        }
    Gdiplus::Bitmap black(16, 16, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics graphics(&black);
        graphics.Clear(Gdiplus::Color(0xFF000000));
        graphics.DrawImage(&adjusted, 0, 0, 16, 16);
    }
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const Rgba a = PixelOf(*frame, x, y), b = PixelOf(black, x, y);
            // The three channel differences are summed, so one channel may be off by one level and
            // the other two must match.
            EXPECT_LE(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b), 1) << x << "," << y;
        }
}
