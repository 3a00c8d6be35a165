// The filter engine: every command of the image editor's table against the
// test's own loops, its edge cases and refusals, the shadow, a contact sheet
// and a sweep on two threads.
#include "Vidmeld/Effects/tests/EffectFixtures.h"
#include "Vidmeld/ImageEditor/XImageManager.h"

#include "Platform/Gdi/WinGdi.h"
#include "Platform/ImageKit/ImageKitFilters.h"
#include "Platform/ImageKit/tests/FilterReference.h"
#include "Platform/ImageKit/tests/KitFixtures.h"
#include "Platform/Kernel/CRand.h"
#include "tests/support/SanitizerSample.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <random>
#include <thread>

#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include <string>
#include <vector>

using namespace effectfix;

namespace {

// Goes through a temporary GDI+ bitmap, so the handle returned is a new GDI object that the caller
// must free with DeleteObject. If the conversion fails, handle keeps its nullptr, which callers
// can test for.
HBITMAP HandleOf(const Pic& p)
{
    auto bitmap = ToBitmap(p);
    HBITMAP handle = nullptr;
    // The white background is what GDI+ blends translucent pixels with when it makes a GDI bitmap;
    // opaque pixels don't depend on it.
    bitmap->GetHBITMAP(Gdiplus::Color(0xFFFFFFFF), &handle);
    return handle;
}

// The inverse of HandleOf. FromHBITMAP builds a separate GDI+ bitmap, which the unique_ptr frees;
// the handle stays the caller's, so each use below still deletes it.
Pic PicOfHandle(HBITMAP handle)
{
    std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromHBITMAP(handle, nullptr));
    return ToPic(*bitmap);
}

} // namespace

// Follows one image through the manager's whole life: load from a handle, read back, run an id it
// doesn't handle, run the twirl, read back again, destroy the manager. The second half repeats the
// calls on a manager without an image, where each must answer 0 or null.
TEST(XImageManager, LoadsRunsTheTwirlAndMakesABitmap)
{
    const Pic start = Coded();
    HBITMAP handle = HandleOf(start);
    ASSERT_NE(handle, nullptr);
    // Declared outside the inner scope so that the image's address outlives the manager and can be
    // looked at after the destructor has run.
    ImageKit::KitImage* held = nullptr;
    {
        CXImageManager manager;
        EXPECT_EQ(manager.m_pImage, nullptr);
        EXPECT_EQ(manager.m_nCommand, 0);
        // The load takes the address of the handle but not the GDI object: the test still owns
        // handle and deletes it at the very end.
        ASSERT_NE(0, manager.LoadFromHBITMAP(&handle));
        ASSERT_NE(manager.m_pImage, nullptr);
        EXPECT_EQ(manager.m_pImage->Width(), 64);
        // The round trip keeps the pixels.
        HBITMAP same = manager.MakeBitmap(nullptr, 0);
        EXPECT_EQ(PicOfHandle(same), start);
        DeleteObject(same);

        manager.m_nCommand = 12345; // not handled: untouched
        EXPECT_EQ(0, manager.RunFilter(0));
        manager.m_nCommand = CXImageManager::kTwirlCommand;
        EXPECT_NE(0, manager.RunFilter(0));
        HBITMAP twirled = manager.MakeBitmap(nullptr, 0);
        // The reference picture is built by hand and put through the kit's transform directly, so
        // the manager's load, dispatch and conversion back to a bitmap are what the comparison
        // checks, not the twirl's own arithmetic.
        ImageKit::Image32 expected(64, 48);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                // Row(y) gives bytes, four to a pixel, so pixel x starts at byte 4 * x. memcpy
                // moves the 32-bit value without an unaligned or wrongly typed access; the
                // comparison below reads it back the same way.
                const uint32_t c = start.at(x, y);
                std::memcpy(expected.Row(y) + 4 * x, &c, 4);
            }
        ImageKit::CircleTransform(expected, 2, 0, 100);
        const Pic got = PicOfHandle(twirled);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                uint32_t c;
                std::memcpy(&c, expected.Row(y) + 4 * x, 4);
                ASSERT_EQ(got.at(x, y), c) << x << "," << y;
            }
        // Guards against a run that answers success but does nothing, since two untouched pictures
        // could otherwise agree.
        EXPECT_NE(got, start);
        DeleteObject(twirled);
        // Taken after the twirl, so that it is the image the manager holds at the end, whether or
        // not a filter replaced the one it loaded.
        held = manager.m_pImage;
    }
    // The manager leaves the held image to its caller.
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->Width(), 64);
    // Ownership passes to whoever set or read m_pImage. RunCommand below relies on the same rule
    // when it lends a manager the address of an image it must not delete.
    delete held;

    CXImageManager empty;
    HBITMAP none = nullptr;
    // A null handle behind a valid address and a null address are separate cases, and both must be
    // refused.
    EXPECT_EQ(0, empty.LoadFromHBITMAP(&none));
    EXPECT_EQ(0, empty.LoadFromHBITMAP(nullptr));
    EXPECT_EQ(nullptr, empty.MakeBitmap());
    EXPECT_EQ(0, empty.RunFilter());
    DeleteObject(handle);
}

// ------------------------------------------------------------ the command table

namespace {

using ImageKit::KitImage;
using kitref::Pic;

// Brings an image of any depth to 32-bit pixels with the top row first, so that filter results and
// references can be compared pixel by pixel whatever the storage.
Pic PicOf(const KitImage& image) { return kitfix::PicOf(image.ToImage32()); }

// The colour function is called with the kit's y, which counts from the bottom row; Scene below
// turns it round where up and down matter. The alpha of each colour is passed on for storing only
// when alpha is true.
KitImage Filled(int w, int h, const std::function<RGBQUAD(int, int)>& colour, bool alpha = false)
{
    KitImage image;
    EXPECT_TRUE(image.Create(w, h, 24));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.SetPixelColor(x, y, colour(x, y), alpha);
    return image;
}

// A named starting picture. It is shared by all rows of the table, so each run works on a copy of
// image and the original serves again as the reference's input.
struct KitCase {
    const char* name;
    KitImage image;
};

// Each picture aims at a different weak spot: many colours, a single colour with no range to
// stretch, an alpha plane, one isolated pixel, a palette and a selection. All are 16 x 12, small
// enough to run each table row on each of them.
std::vector<KitCase> KitCases()
{
    std::vector<KitCase> all;
    all.push_back({"coded", kitfix::Coded(16, 12)});
    all.push_back({"flat", Filled(16, 12, [](int, int) { return ImageKit::Quad(90, 140, 200); })});
    // The factors keep each channel inside a byte: at x = 15 and y = 11 red is 240, green 231,
    // blue 15 and alpha 105. A filter that drops or alters alpha shows up here.
    all.push_back({"gradient with alpha",
                   Filled(16, 12, [](int x, int y) { return ImageKit::Quad(16 * x, 21 * y, 255 - 16 * x, 255 - 10 * x); },
                          true)});
    all.push_back({"salt", Filled(16, 12, [](int x, int y) {
                       return x == 7 && y == 5 ? ImageKit::Quad(255, 255, 255) : ImageKit::Quad(0, 0, 0);
                   })});
    // The reduction to 8 bits may change colours. That does no harm, because the expected picture
    // also starts from the reduced image, read through its palette.
    KitImage paletted = kitfix::Coded(16, 12, false, false);
    EXPECT_TRUE(paletted.DecreaseBpp(8, false));
    all.push_back({"8-bit paletted", std::move(paletted)});
    KitImage selected = kitfix::Smooth(16, 12);
    // A filter that honours selections must leave the pixels outside this rectangle alone, while
    // one that ignores them changes the whole picture.
    selected.SelectionAddRect(RECT{3, 2, 11, 9});
    all.push_back({"selection", std::move(selected)});
    return all;
}

// The selection plane top-down (empty without one).
std::vector<int> MaskOf(const KitImage& image)
{
    std::vector<int> mask;
    if (!image.SelectionIsValid())
        return mask;
    // Selection rows count from the bottom, like pixel rows, so the row is turned round to line up
    // with the order of PicOf: with 12 rows, y = 0 reads selection row 11.
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            mask.push_back(image.SelectionGet(x, image.Height() - 1 - y));
    return mask;
}

// The stretch's amount from the chroma histograms: the first and the last
// non-empty index of U and of V.
int StretchAmount(const std::array<long, 256>& u, const std::array<long, 256>& v, int factor)
{
    // Both scans stop at the array's end, so an empty histogram gives 255 for the first and 0 for
    // the last instead of running out of bounds.
    auto first = [](const std::array<long, 256>& h) { int i = 0; while (i < 255 && !h[size_t(i)]) ++i; return i; };
    auto last = [](const std::array<long, 256>& h) { int i = 255; while (i > 0 && !h[size_t(i)]) --i; return i; };
    // U and V share one range, because a single factor must fit both: the lower of the two first
    // indices and the higher of the two last ones.
    const float cmin = float(std::min(first(u), first(v))), cmax = float(std::max(last(u), last(v)));
    // The factor that would carry the lowest chroma to 0, measured from the neutral 128. With
    // nothing below 128 this side sets no limit; 128 stands in and also avoids a division by zero.
    const float a = cmin >= 128 ? 128.0f : 128.0f / (128 - cmin);
    const float b = cmax > 128 ? 128.0f / (cmax - 128) : 128.0f;
    // The smaller factor wins, so neither side is pushed past its end. For a range of 64 to 160, a
    // is 128 / 64 = 2 and b is 128 / 32 = 4, so the amount is (2 - 1) * 100 = 100, or 50 with
    // factor 50. The cast drops any fraction.
    return int((std::min(a, b) - 1) * float(factor));
}

// Saturates by the stretch's amount and answers the amount.
int FullSaturation(Pic& p, int factor)
{
    std::array<long, 256> u{}, v{};
    for (uint32_t c : p.px) {
        // Elements 1 and 2 are the chroma values, used directly as histogram indices; element 0
        // plays no part in the amount.
        const auto yuv = kitref::Yuv(kitref::R(c), kitref::G(c), kitref::B(c));
        ++u[size_t(yuv[1])], ++v[size_t(yuv[2])];
    }
    const int amount = StretchAmount(u, v, factor);
    kitref::SaturateYuv(p, amount);
    return amount;
}

// The same pixel by pixel through the kit's own conversions: the formulas
// summed in the kit's order round every exact half as the kit does, where
// the formulas above may land one level off, which a large amount widens.
int StretchByKitConversions(Pic& p, int factor)
{
    std::array<long, 256> u{}, v{};
    for (uint32_t c : p.px) {
        const RGBQUAD yuv = ImageKit::RGBtoYUV(ImageKit::Quad(kitref::R(c), kitref::G(c), kitref::B(c)));
        ++u[yuv.rgbGreen], ++v[yuv.rgbBlue];
    }
    const int amount = StretchAmount(u, v, factor);
    // Scales the distance from 128 by 100 + amount percent and clamps to a byte. With amount 50,
    // level 138 becomes 128 + 10 * 150 / 100 = 143; with amount 12,700 any level even one step off
    // 128 ends at 0 or 255.
    const auto scale = [amount](BYTE level) { return BYTE(std::clamp(128 + (level - 128LL) * (100 + amount) / 100, 0LL, 255LL)); };
    for (uint32_t& c : p.px) {
        const int r = kitref::R(c), g = kitref::G(c), b = kitref::B(c);
        // Greys have no chroma to scale. Sending them through the conversions could shift them by
        // a rounding step, which the large amounts of nearly grey pictures would turn into a
        // visible colour.
        if (r == g && g == b)
            continue;
        RGBQUAD yuv = ImageKit::RGBtoYUV(ImageKit::Quad(r, g, b));
        yuv.rgbGreen = scale(yuv.rgbGreen), yuv.rgbBlue = scale(yuv.rgbBlue);
        const RGBQUAD rgb = ImageKit::YUVtoRGB(yuv);
        // Alpha is carried over from the old pixel, as the conversions only deal with the three
        // colours.
        c = kitref::Argb(kitref::A(c), rgb.rgbRed, rgb.rgbGreen, rgb.rgbBlue);
    }
    return amount;
}

// One line of the command table: a command, how to fill its record, and an independent computation
// of the result. Several rows may share an id and differ only in the record.
struct Row {
    const char* name;
    int id;
    // Called on a zeroed record right before each run. It is also the place to seed rand(), which
    // noise and jitter need again for each fixture.
    std::function<void(FilterParams&)> set;
    // The expected picture from the fixture's (and its kit image's).
    std::function<void(Pic&, const KitImage&)> expect;
    // The greatest difference allowed in a colour channel. It is 0 unless a row says otherwise,
    // and the colorize hue rows allow 1; alpha must always be equal.
    int tolerance = 0;
};

// Most references need only the picture. This wraps such a function in the two-argument form that
// Row wants and drops the kit image; the red eye row skips the wrapper because it needs the
// selection.
template <class F>
std::function<void(Pic&, const KitImage&)> On(F f)
{
    return [f](Pic& p, const KitImage&) { f(p); };
}

// Builds the table that EveryCommandOfTheTableMatchesItsReference walks. Fixed commands come first
// with an empty record setter; commands that read the record follow, with values chosen at range
// ends and in the middle.
std::vector<Row> Rows()
{
    using namespace kitref;
    auto none = [](FilterParams&) {};
    // Kernel rows pass ConvolveN the kernel, its size, the divisor and the bias. Noise and jitter
    // match only because srand and Lcg get the same seed and draw in the same order, so an extra
    // rand() call in the filter would break them. The quarter turns build a picture of swapped
    // sides and then assign it, since writing in place would overwrite pixels still to be read.
    std::vector<Row> rows = {
        {"mirror", 32774, none, On([](Pic& p) { const Pic s = p; for (int y = 0; y < p.h; ++y) for (int x = 0; x < p.w; ++x) p.at(x, y) = s.at(p.w - 1 - x, y); })},
        {"flip", 32775, none, On([](Pic& p) { const Pic s = p; for (int y = 0; y < p.h; ++y) for (int x = 0; x < p.w; ++x) p.at(x, y) = s.at(x, p.h - 1 - y); })},
        {"negative", 32777, none, On([](Pic& p) { Map(p, [](int& r, int& g, int& b) { r = 255 - r, g = 255 - g, b = 255 - b; }); })},
        {"grey", 32778, none, On([](Pic& p) { Map(p, [](int& r, int& g, int& b) { r = g = b = KitY(r, g, b); }); })},
        {"lighten", 32809, none, On([](Pic& p) { Light(p, 10, 0); })},
        {"darken", 32810, none, On([](Pic& p) { Light(p, -10, 0); })},
        {"more contrast", 32811, none, On([](Pic& p) { Light(p, 0, 10); })},
        {"less contrast", 32900, none, On([](Pic& p) { Light(p, 0, -10); })},
        {"emboss", 32812, none, On([](Pic& p) { const int k[9] = {0, 0, -1, 0, 0, 0, 1, 0, 0}; ConvolveN(p, k, 3, -1, 127); })},
        {"blur", 32813, none, On([](Pic& p) { const int k[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1}; ConvolveN(p, k, 3, 9, 0); })},
        {"soften", 32814, none, On([](Pic& p) { const int k[9] = {1, 1, 1, 1, 8, 1, 1, 1, 1}; ConvolveN(p, k, 3, 16, 0); })},
        {"sharpen", 32815, none, On([](Pic& p) { const int k[9] = {-1, -1, -1, -1, 15, -1, -1, -1, -1}; ConvolveN(p, k, 3, 7, 0); })},
        {"edge kernel", 32816, none, On([](Pic& p) { const int k[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1}; ConvolveN(p, k, 3, -1, 255); })},
        {"erode", 32817, none, On([](Pic& p) { Erode(p, 3); })},
        {"dilate", 32818, none, On([](Pic& p) { Dilate(p, 3); })},
        {"median", 32864, none, On([](Pic& p) { Median(p, 3); })},
        {"edge", 32914, none, On([](Pic& p) { Edge(p, 2); })},
        {"contour", 32898, none, On([](Pic& p) { Contour(p); })},
        {"noise", 32865, [](FilterParams&) { srand(11); }, On([](Pic& p) { Lcg rng(11); Noise(p, 25, rng); })},
        {"jitter", 32901, [](FilterParams&) { srand(12); }, On([](Pic& p) { Lcg rng(12); PixelJitter(p, 2, rng); })},
        {"gaussian 3x3", 32896, none, On([](Pic& p) { Blur(p, 1); })},
        {"gaussian 5x5", 32897, none, On([](Pic& p) { Blur(p, 2); })},
        {"unsharp mask", 32932, none, On([](Pic& p) { Unsharp(p, 5, 0.5, 0); })},
        {"text blur", 32933, none, On([](Pic& p) { TextBlur(p, 100, 2, 3); })},
        {"selective blur", 32936, none, On([](Pic& p) { SelectiveBlur(p, 1, 25); })},
        {"red eye", 32934, none, [](Pic& p, const KitImage& k) { RedEye(p, 0.8, MaskOf(k)); }},
        {"trace", 33035, none, On([](Pic& p) { TraceBlack(p); })},
        {"punch", 32905, none, On([](Pic& p) { p = Punch(p, 0); })},
        {"pinch", 32904, none, On([](Pic& p) { p = Pinch(p); })},
        {"twirl", 32906, none, On([](Pic& p) { p = Twirl(p, 0, 100); })},
        {"cylinder", 32907, none, On([](Pic& p) { p = Cylinder(p, 0); })},
        {"bathroom", 32909, none, On([](Pic& p) { p = Bathroom(p, 1); })},
        {"stretch 0", 32889, none, On([](Pic& p) { Stretch(p, 0, 0); })},
        {"stretch 1", 32911, none, On([](Pic& p) { Stretch(p, 1, 0); })},
        {"stretch 2", 32912, none, On([](Pic& p) { Stretch(p, 2, 0); })},
        {"stretch 0 cut", 33020, none, On([](Pic& p) { Stretch(p, 0, 0.005); })},
        {"stretch 1 cut", 33021, none, On([](Pic& p) { Stretch(p, 1, 0.005); })},
        {"stretch 2 cut", 33022, none, On([](Pic& p) { Stretch(p, 2, 0.005); })},
        {"equalise", 32890, none, On([](Pic& p) { Equalise(p); })},
        {"normalise", 32891, none, On([](Pic& p) { Normalise(p); })},
        {"log", 32894, none, On([](Pic& p) { Table(p, LogTable()); })},
        {"root", 32895, none, On([](Pic& p) { Table(p, RootTable()); })},
        {"more saturation yuv", 33000, none, On([](Pic& p) { SaturateYuv(p, 25); })},
        {"less saturation", 33001, none, On([](Pic& p) { SaturateYuv(p, -20); })},
        {"full saturation", 33009, none, On([](Pic& p) { FullSaturation(p, 100); })},
        {"half saturation", 33010, none, On([](Pic& p) { FullSaturation(p, 50); })},
        {"rotate left", 32855, none, On([](Pic& p) { Pic t(p.h, p.w); for (int y = 0; y < p.h; ++y) for (int x = 0; x < p.w; ++x) t.at(y, p.w - 1 - x) = p.at(x, y); p = t; })},
        {"rotate right", 32856, none, On([](Pic& p) { Pic t(p.h, p.w); for (int y = 0; y < p.h; ++y) for (int x = 0; x < p.w; ++x) t.at(p.h - 1 - y, x) = p.at(x, y); p = t; })},
    };
    // Custom kernels of both sizes and the divisors 1, 7, -1 and 0.
    for (int divisor : {1, 7, -1, 0}) {
        // The kernel is deliberately lopsided, so that a mirrored or transposed reading of it
        // gives another picture. Setter and reference each hold their own copy of the numbers;
        // change both together.
        rows.push_back({"custom 3x3", 32948, [divisor](FilterParams& f) {
                            const int k[9] = {1, -2, 3, 0, 4, 0, -1, 2, 1};
                            std::copy(k, k + 9, f.kernel3x3), f.kernelSize = 3, f.kernelDivisor = divisor, f.kernelBias = 5;
                        },
                        On([divisor](Pic& p) { const int k[9] = {1, -2, 3, 0, 4, 0, -1, 2, 1}; ConvolveN(p, k, 3, divisor, 5); })});
        rows.push_back({"custom 5x5", 32948, [divisor](FilterParams& f) {
                            // Fills every kernel row with -1, 1, 3, 0, 2: for i = 2, 14 % 5 - 1 =
                            // 3. The reference repeats the formula and must stay in step with it.
                            for (int i = 0; i < 25; ++i) f.kernel5x5[i] = (i * 7) % 5 - 1;
                            f.kernelSize = 5, f.kernelDivisor = divisor, f.kernelBias = -3;
                        },
                        On([divisor](Pic& p) { int k[25]; for (int i = 0; i < 25; ++i) k[i] = (i * 7) % 5 - 1; ConvolveN(p, k, 5, divisor, -3); })});
    }
    // Both ends of a byte and the middle. The ends are where a comparison with "less than" instead
    // of "at most" would show.
    for (int level : {0, 128, 255}) {
        rows.push_back({"threshold", 32799, [level](FilterParams& f) { f.thresholdLevel = BYTE(level), f.thresholdPreserveColours = 0; },
                        On([level](Pic& p) { Threshold(p, level); })});
        rows.push_back({"threshold keeping colours", 32799,
                        [level](FilterParams& f) { f.thresholdLevel = BYTE(level), f.thresholdPreserveColours = 1; },
                        On([level](Pic& p) { ThresholdKeep(p, level); })});
    }
    // Colorize's three modes at their range ends.
    for (int end : {0, 255}) {
        // The record holds the blend in percent and the reference takes a fraction, so 100 goes
        // with 1.0. End 0 runs hue 0, saturation 255 and blend 0; end 255 runs hue 255, saturation
        // 0 and full blend.
        rows.push_back({"colorize hue", 32808, [end](FilterParams& f) {
                            f.colorizeMode = 1, f.colorizeHue = BYTE(end), f.colorizeSaturation = BYTE(255 - end), f.colorizeBlend = BYTE(end ? 100 : 0);
                        },
                        On([end](Pic& p) { Colorize(p, end, 255 - end, end ? 1.0 : 0.0); }), 1});
        rows.push_back({"solarize", 32808, [end](FilterParams& f) { f.colorizeMode = 2, f.solarizeLevel = BYTE(end), f.solarizeLinked = 0; },
                        On([end](Pic& p) { Solarize(p, end, false); })});
        rows.push_back({"solarize linked", 32808, [end](FilterParams& f) { f.colorizeMode = 2, f.solarizeLevel = BYTE(end), f.solarizeLinked = 1; },
                        On([end](Pic& p) { Solarize(p, end, true); })});
        // Red moves by the full 255 either way, which carries every level to or beyond the end of
        // its range, green by a third of it the other way (-85 or 85), and blue by a fixed 7.
        const int s = end ? 255 : -255;
        rows.push_back({"rgb shift", 32808, [s](FilterParams& f) { f.colorizeMode = 0, f.shiftRed = s, f.shiftGreen = -s / 3, f.shiftBlue = 7; },
                        On([s](Pic& p) { Shift(p, s, -s / 3, 7); })});
    }
    rows.push_back({"colorize middle", 32808, [](FilterParams& f) { f.colorizeMode = 1, f.colorizeHue = 100, f.colorizeSaturation = 180, f.colorizeBlend = 40; },
                    On([](Pic& p) { Colorize(p, 100, 180, 0.4f); }), 1});
    // gammaPerChannel 0 selects the single gamma for all three channels; the separate values stay
    // 0 in the record and must be ignored.
    rows.push_back({"gamma linked", 32863, [](FilterParams& f) { f.gamma = 1.8f, f.gammaPerChannel = 0; },
                    On([](Pic& p) { Gamma(p, 1.8f, 1.8f, 1.8f); })});
    // Here f.gamma stays 0, a value the linked mode refuses, so the row also shows that the
    // per-channel mode doesn't look at it. Green's 1.0 is the neutral gamma.
    rows.push_back({"gamma per channel", 32863, [](FilterParams& f) { f.gammaRed = 0.5f, f.gammaGreen = 1.0f, f.gammaBlue = 2.2f, f.gammaPerChannel = 1; },
                    On([](Pic& p) { Gamma(p, 0.5f, 1.0f, 2.2f); })});
    return rows;
}

// Lends the image to a manager that lives only for this call. This works with images on the stack
// because the manager's destructor leaves m_pImage alone. The filter works on image itself; the
// result is nonzero when the command ran and 0 when it was refused or unknown. params may be null
// for commands that need no record.
int RunCommand(KitImage& image, int id, FilterParams* params)
{
    CXImageManager manager;
    manager.m_pImage = &image;
    manager.m_nCommand = id;
    manager.m_pParams = params;
    return manager.RunFilter(0);
}

// Gives the largest difference in any colour channel and, in at, the row-major index of the first
// pixel that shows it, or -1 for equal pictures. Both pictures must have the same size, since b is
// indexed by a's count; callers check that first.
int Distance(const Pic& a, const Pic& b, int& at)
{
    int worst = 0;
    at = -1;
    for (size_t i = 0; i < a.px.size(); ++i) {
        // An alpha mismatch ends the search with 1000, which lies above the 255 a colour channel
        // can differ by and so fails under any tolerance.
        if (kitref::A(a.px[i]) != kitref::A(b.px[i]))
            return at = int(i), 1000;
        const int d = std::max({std::abs(kitref::R(a.px[i]) - kitref::R(b.px[i])),
                                std::abs(kitref::G(a.px[i]) - kitref::G(b.px[i])),
                                std::abs(kitref::B(a.px[i]) - kitref::B(b.px[i]))});
        if (d > worst)
            worst = d, at = int(i);
    }
    return worst;
}

} // namespace

// Runs every row on every fixture: the command on one copy of the picture, the row's reference on
// another, then a comparison of size and pixels.
TEST(XImageManager, EveryCommandOfTheTableMatchesItsReference)
{
    const std::vector<KitCase> fixtures = KitCases();
    for (const Row& row : Rows())
        for (const KitCase& fixture : fixtures) {
            SCOPED_TRACE(std::string(row.name) + " on " + fixture.name);
            FilterParams params{};
            // Must stay directly before the run: for noise and jitter this call seeds rand(), and
            // anything drawing from it in between would put the filter out of step with the
            // reference.
            row.set(params);
            KitImage image = fixture.image;
            ASSERT_NE(0, RunCommand(image, row.id, &params));
            // Starts from the untouched fixture, not from image, which the command has already
            // changed.
            Pic expected = PicOf(fixture.image);
            row.expect(expected, fixture.image);
            const Pic got = PicOf(image);
            // The size is compared first because Distance indexes both pictures by one count, and
            // the quarter turns swap width and height.
            ASSERT_EQ(got.w, expected.w);
            ASSERT_EQ(got.h, expected.h);
            int at;
            // at is filled by the call to Distance, before the failure message is built. The
            // message splits it into a column and a row: index 35 in a picture 16 wide is pixel
            // 3,2. The std::max calls keep the division and the index valid even for an empty
            // result.
            EXPECT_LE(Distance(got, expected, at), row.tolerance)
                << "at " << at % std::max(got.w, 1) << "," << at / std::max(got.w, 1) << " got " << std::hex
                << got.px[size_t(std::max(at, 0))] << " expected " << expected.px[size_t(std::max(at, 0))];
        }
}

// Cases the table can't hold because they change the size, need stored points, compare with
// another kit call or only check a property of the result.
TEST(XImageManager, EdgeCasesOfTheTable)
{
    const KitImage coded = kitfix::Coded(16, 12);
    const Pic start = PicOf(coded);
    // Canvas 3 pixels wider, centred: margins 1 and 2.
    FilterParams f{};
    f.canvasMode = 0, f.canvasWidth = 19, f.canvasHeight = 12, f.canvasCentreH = 1, f.canvasColour = RGB(1, 2, 3);
    KitImage image = coded;
    ASSERT_NE(0, RunCommand(image, 32993, &f));
    Pic got = PicOf(image);
    ASSERT_EQ(got.w, 19);
    for (int y = 0; y < 12; ++y) {
        // The record's colour is a COLORREF with red in its lowest byte, while pixels here are
        // ARGB, so RGB(1, 2, 3) must come back as 0xFF010203.
        EXPECT_EQ(got.at(0, y), 0xFF010203u);
        EXPECT_EQ(got.at(17, y), 0xFF010203u);
        EXPECT_EQ(got.at(18, y), 0xFF010203u);
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(got.at(x + 1, y), start.at(x, y));
    }
    // Enlarging the sides with the image's background.
    f = FilterParams{};
    // canvasRight stays 0, so 16 x 12 grows to 18 x 16. The old pixel (0, 0) lands on (2, 1) and
    // (15, 11) on (17, 12).
    f.canvasMode = 1, f.canvasLeft = 2, f.canvasTop = 1, f.canvasBottom = 3, f.canvasUseImageBackground = 1;
    image = coded;
    // canvasColour is still 0 in this record, so finding 9, 8, 7 in the margin proves that the
    // colour came from the image.
    image.SetTransColor(ImageKit::Quad(9, 8, 7));
    ASSERT_NE(0, RunCommand(image, 32993, &f));
    got = PicOf(image);
    ASSERT_EQ(got.w, 18);
    ASSERT_EQ(got.h, 16);
    EXPECT_EQ(got.at(0, 0), 0xFF090807u);
    EXPECT_EQ(got.at(2, 1), start.at(0, 0));
    EXPECT_EQ(got.at(17, 12), start.at(15, 11));
    // One negative side is enough to refuse the whole command, even with the other sides in order,
    // and the picture must not be half enlarged.
    f.canvasLeft = -1;
    image = coded;
    EXPECT_EQ(0, RunCommand(image, 32993, &f));
    EXPECT_EQ(PicOf(image), start);

    // The quarter turns turn the stored points: Rotate Right of 4 x 2 takes
    // (0, 0) to (1, 0); Rotate Left takes it to (0, 3).
    for (int id : {32856, 32855}) {
        KitImage small = kitfix::Coded(4, 2);
        // Points are stored as x, y pairs, so these four numbers are two points, the opposite
        // corners (0, 0) and (3, 1), and m_nPointCount counts pairs. The manager rewrites the
        // array in place.
        int points[4] = {0, 0, 3, 1};
        CXImageManager manager;
        manager.m_pImage = &small;
        manager.m_nCommand = id;
        manager.m_nPointCount = 2;
        manager.m_pPoints = points;
        ASSERT_NE(0, manager.RunFilter(0));
        // Turning right maps (x, y) to (height - 1 - y, x) with the old height 2, so (3, 1) goes
        // to (0, 3). Turning left maps it to (y, width - 1 - x) with the old width 4, so (3, 1)
        // goes to (1, 0).
        if (id == 32856) {
            EXPECT_EQ(points[0], 1);
            EXPECT_EQ(points[1], 0);
            EXPECT_EQ(points[2], 0);
            EXPECT_EQ(points[3], 3);
        } else {
            EXPECT_EQ(points[0], 0);
            EXPECT_EQ(points[1], 3);
            EXPECT_EQ(points[2], 1);
            EXPECT_EQ(points[3], 0);
        }
    }

    // Resample method 2: both sides smaller shrinks by averaging; one side
    // larger takes the general bilinear resample (edges repeated).
    f = FilterParams{};
    f.resampleMethod = 2, f.resampleWidth = 8, f.resampleHeight = 6;
    // An opaque picture is used because the check below expects alpha 255 throughout and sums only
    // the three colours.
    KitImage opaque = kitfix::Coded(16, 12, false, false);
    const Pic plain = PicOf(opaque);
    image = opaque;
    ASSERT_NE(0, RunCommand(image, 32794, &f));
    got = PicOf(image);
    ASSERT_EQ(got.w, 8);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            int s[3] = {0, 0, 0};
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i)
                    for (int c = 0; c < 3; ++c)
                        s[c] += kitref::Level(plain.at(2 * x + i, 2 * y + j), c);
            // Each result pixel is the mean of a 2 x 2 block, rounded to nearest by the added 2:
            // levels 10, 10, 11 and 11 sum to 42, and 44 / 4 gives 11.
            ASSERT_EQ(got.at(x, y), kitref::Argb(255, (s[0] + 2) / 4, (s[1] + 2) / 4, (s[2] + 2) / 4)) << x << "," << y;
        }
    // The width halves while the height doubles, so the averaging path doesn't apply, and the
    // result must equal a direct bilinear call.
    f.resampleWidth = 8, f.resampleHeight = 24;
    image = opaque;
    ASSERT_NE(0, RunCommand(image, 32794, &f));
    KitImage general = opaque;
    general.Resample(8, 24, ImageKit::Interpolation::Bilinear, ImageKit::Overflow::Repeat);
    EXPECT_EQ(PicOf(image), PicOf(general));

    // Full Saturation of grey: the amount comes to 12,700 and no pixel
    // changes.
    KitImage grey = Filled(16, 12, [](int x, int y) { return ImageKit::Quad(x * 15 + y, x * 15 + y, x * 15 + y); });
    image = grey;
    ASSERT_NE(0, RunCommand(image, 33009, nullptr));
    EXPECT_EQ(PicOf(image), PicOf(grey));
    Pic greyPic = PicOf(grey);
    EXPECT_EQ(FullSaturation(greyPic, 100), 12700);
    // The histograms' loop read word for word (the low end the last used
    // index, the high end 255 less the first) gives 128 and 127 for grey,
    // and so the same amount: the least and greatest used that the engine
    // takes agree with it there.
    {
        std::array<long, 256> u{};
        u[128] = 16 * 12;
        int low = 255, high = 0;
        for (int i = 0; i < 255; ++i) {
            if (u[size_t(i)] != 0)
                low = i;
            if (u[size_t(255 - i)] != 0)
                high = i;
        }
        EXPECT_EQ(low, 128);
        EXPECT_EQ(high, 127);
        // Neither side has any room to measure, so both factors fall back to 128 and the amount is
        // (128 - 1) * 100 = 12,700.
        const float a = low >= 128 ? 128.0f : 128.0f / float(128 - low);
        const float b = high > 128 ? 128.0f / float(high - 128) : 128.0f;
        EXPECT_EQ(int((std::min(a, b) - 1) * 100), 12700);
        EXPECT_EQ(StretchAmount(u, u, 100), 12700);
    }

    // Free rotation by a right angle is exact: 90 degrees is the left turn.
    f = FilterParams{};
    f.rotateAngle = 90, f.rotateMethod = 1, f.rotateOverflow = 0;
    image = coded;
    ASSERT_NE(0, RunCommand(image, 32779, &f));
    KitImage turned = coded;
    turned.RotateLeft();
    EXPECT_EQ(PicOf(image), PicOf(turned));
    // After a turn by 30 degrees the corner pixel has no source inside the picture, so its colour
    // comes from the overflow mode alone.
    f.rotateAngle = 30, f.rotateOverflow = 1;
    image = opaque;
    ASSERT_NE(0, RunCommand(image, 32779, &f));
    EXPECT_EQ(PicOf(image).at(0, 0), 0xFF000000u) << "overflow 1 passes black";

    // Skew, dither and increase run with the dialogs' values.
    f = FilterParams{};
    // The record is kept for the next two commands; each reads its own fields, so the skew's gain
    // can stay set.
    f.skewGainX = 0.25f;
    image = opaque;
    ASSERT_NE(0, RunCommand(image, 32915, &f));
    EXPECT_NE(PicOf(image), plain);
    f.ditherMethod = 3;
    image = opaque;
    ASSERT_NE(0, RunCommand(image, 32798, &f));
    EXPECT_EQ(image.Bpp(), 1);
    // Starts again from the opaque picture, because the dither has left image at 1 bit. It is
    // brought down to 4 bits first, so that there is a smaller depth to raise to 8.
    image = KitImage(opaque);
    image.DecreaseBpp(4, false);
    f.increaseBppTarget = 8;
    ASSERT_NE(0, RunCommand(image, 32796, &f));
    EXPECT_EQ(image.Bpp(), 8);
}

TEST(XImageManager, GaussianFiveByFiveBlursMoreThanThreeByThree)
{
    // One light pixel on grey: the wider blur (radius 2 against 1) spreads
    // it further, so its peak falls lower, and the pictures differ.
    Pic dot(21, 21, kitref::Argb(255, 60, 60, 60));
    dot.at(10, 10) = kitref::Argb(255, 250, 250, 250);
    Pic results[2];
    for (int i = 0; i < 2; ++i) {
        KitImage image;
        ASSERT_TRUE(image.CreateFromImage32(kitfix::ImageOf(dot)));
        ASSERT_NE(0, RunCommand(image, i == 0 ? 32896 : 32897, nullptr));
        results[i] = PicOf(image);
    }
    const int peak3 = kitref::R(results[0].at(10, 10)), peak5 = kitref::R(results[1].at(10, 10));
    EXPECT_LT(peak3, 250);
    EXPECT_LT(peak5, peak3);
    EXPECT_GT(kitref::R(results[1].at(10, 13)), kitref::R(results[0].at(10, 13))) << "the wider reaches further";
    EXPECT_NE(results[0], results[1]);
}

// Full and Half Saturation on pictures of many colours whose chroma spans
// narrow from the whole range to nearly grey, one pixel beyond the span
// (true colour, and one through a palette): the same pixels as the histograms' scan and the saturation
// pixel by pixel, over amounts from 0 to the thousands.
TEST(XImageManager, SaturationStretchOfManyColoursMatchesTheScan)
{
    std::set<int> amounts;
    for (int span : {255, 180, 96, 33, 4}) {
        // Seeding with the span gives each span its own repeatable picture.
        std::mt19937 random{unsigned(span)};
        Pic start(333, 201);
        for (uint32_t& c : start.px) {
            // Shrinks a random level towards 128: span 255 keeps 0 to 255, span 4 leaves only 126
            // to 129. The order in which a compiler evaluates the three calls may vary, but the
            // expected picture derives from the same pixels.
            const auto level = [&] { return 128 + (int(random() % 256) - 128) * span / 255; };
            c = kitref::Argb(255, level(), level(), level());
        }
        // One colour beyond the others' span, in a corner or the middle:
        // the range must see every pixel.
        const int beyond = std::min(127, span / 2 + 16), at = span % 5;
        start.at(at % 2 ? 0 : start.w - 1, at < 2 ? 0 : at < 4 ? start.h - 1 : start.h / 2) =
            kitref::Argb(255, 128 + beyond, 128 - beyond, 128);
        KitImage photo;
        ASSERT_TRUE(photo.CreateFromImage32(kitfix::ImageOf(start)));
        KitImage paletted = photo;
        ASSERT_TRUE(paletted.DecreaseBpp(8, false));
        for (const KitImage* source : {&photo, &paletted})
            for (auto [id, factor] : {std::pair{33009, 100}, std::pair{33010, 50}}) {
                SCOPED_TRACE("span " + std::to_string(span) + ", " + std::to_string(source->Bpp()) + " bits, id " +
                             std::to_string(id));
                KitImage image = *source;
                ASSERT_NE(0, RunCommand(image, id, nullptr));
                // Read from the source that was filtered, so whatever the palette reduction
                // changed is in both pictures and doesn't count as a difference.
                Pic expected = PicOf(*source);
                amounts.insert(StretchByKitConversions(expected, factor));
                EXPECT_EQ(PicOf(image), expected);
            }
    }
    // Checks the test's own reach: with fewer distinct amounts the spans would no longer exercise
    // the stretch broadly. The set is ordered, so its first element is the least amount, and 0
    // covers the picture that already fills the range.
    EXPECT_GE(amounts.size(), 8u);
    EXPECT_EQ(*amounts.begin(), 0);
}

// Runs all twelve combinations of depth, quantizing and error diffusion, then one depth that must
// be refused. Besides the depth, it checks which palette entries the pixels and the transparent
// colour ended up with.
TEST(XImageManager, DecreaseBppToEveryDepthAndPalette)
{
    const KitImage smooth = kitfix::Smooth(16, 12);
    for (int bpp : {1, 4, 8})
        for (int quantize : {0, 1})
            for (int diffusion : {0, 1}) {
                SCOPED_TRACE(std::to_string(bpp) + " bits, quantize " + std::to_string(quantize) + ", diffusion " +
                             std::to_string(diffusion));
                FilterParams f{};
                f.decreaseBppTarget = BYTE(bpp), f.decreaseBppQuantize = BYTE(quantize);
                // Asks for fewer colours than the palette can hold: 40 of 256 at 8 bits, 12 of 16
                // at 4 bits. At 1 bit 12 means nothing, as there are only two entries, so the
                // count below is checked for the larger depths alone.
                f.decreaseBppErrorDiffusion = BYTE(diffusion), f.decreaseBppColours = bpp == 8 ? 40 : 12;
                KitImage image = smooth;
                image.SetTransIndex(0);
                // The transparent colour is taken from a real pixel. The reduction builds a new
                // palette, so an index chosen before it loses its meaning and has to be found
                // again from this colour.
                image.SetTransColor(image.PixelColor(3, 3, false));
                ASSERT_NE(0, RunCommand(image, 32795, &f));
                EXPECT_EQ(image.Bpp(), bpp);
                // The transparent index is the entry nearest the colour.
                EXPECT_EQ(image.TransIndex(), image.NearestIndex(smooth.PixelColor(3, 3, false)));
                std::set<int> used;
                for (int y = 0; y < 12; ++y)
                    for (int x = 0; x < 16; ++x)
                        used.insert(image.PixelIndex(x, y));
                if (quantize && bpp > 1) {
                    EXPECT_LE(int(used.size()), f.decreaseBppColours);
                }
                // With error diffusion a pixel also carries its neighbours' rounding errors and
                // may rightly take another entry, so the nearest-entry rule holds only without it.
                if (!diffusion) {
                    // Each pixel takes the entry nearest its colour.
                    for (int y = 0; y < 12; ++y)
                        for (int x = 0; x < 16; ++x)
                            ASSERT_EQ(image.PixelIndex(x, y), image.NearestIndex(smooth.PixelColor(x, y, false)));
                }
            }
    FilterParams f{};
    // 2 bits is not a depth the command offers; the picture must stay at its 24 bits.
    f.decreaseBppTarget = 2;
    KitImage image = smooth;
    EXPECT_EQ(0, RunCommand(image, 32795, &f));
    EXPECT_EQ(image.Bpp(), 24);
}

TEST(XImageManager, RefusesBadRecordsAndLeavesOtherIdsAlone)
{
    const KitImage coded = kitfix::Coded(16, 12);
    const Pic start = PicOf(coded);
    // Runs one command with one broken field and checks both halves of a refusal: the answer 0 and
    // a picture without a changed pixel.
    auto refused = [&](int id, const std::function<void(FilterParams&)>& set, const char* what) {
        FilterParams f{};
        // Sizes and gammas are set to valid values first, because their zeros would be refused
        // themselves and hide the reason under test. set then spoils a single field.
        f.resampleWidth = 8, f.resampleHeight = 8, f.gamma = 1, f.gammaRed = f.gammaGreen = f.gammaBlue = 1;
        set(f);
        KitImage image = coded;
        EXPECT_EQ(0, RunCommand(image, id, &f)) << what;
        EXPECT_EQ(PicOf(image), start) << what;
    };
    // Every ordered comparison with a NaN is false, so a range check that only looks for values
    // too low or too high lets it pass; infinity passes a check for "greater than 0". Both need
    // their own refusal.
    const float nan = std::nanf(""), inf = INFINITY;
    refused(32779, [](FilterParams& f) { f.rotateMethod = -1; }, "empty interpolation");
    refused(32779, [](FilterParams& f) { f.rotateMethod = 7; }, "interpolation 7");
    refused(32779, [](FilterParams& f) { f.rotateOverflow = -1; }, "empty overflow");
    refused(32779, [](FilterParams& f) { f.rotateOverflow = 7; }, "overflow 7");
    refused(32779, [nan](FilterParams& f) { f.rotateAngle = nan; }, "angle not a number");
    refused(32794, [](FilterParams& f) { f.resampleMethod = 8; }, "resample method 8");
    refused(32794, [](FilterParams& f) { f.resampleWidth = 0; }, "width 0");
    refused(32794, [](FilterParams& f) { f.resampleHeight = 70000; }, "height beyond the limits");
    refused(32863, [](FilterParams& f) { f.gamma = 0; }, "gamma 0");
    refused(32863, [](FilterParams& f) { f.gamma = -1; }, "gamma -1");
    refused(32863, [inf](FilterParams& f) { f.gammaPerChannel = 1, f.gammaGreen = inf; }, "gamma infinite");
    refused(32915, [nan](FilterParams& f) { f.skewGainY = nan; }, "gain not a number");
    refused(32798, [](FilterParams& f) { f.ditherMethod = 10; }, "dither 10");
    refused(32796, [](FilterParams& f) { f.increaseBppTarget = 5; }, "depth 5");
    // Dialog commands without a record, the panel's Direct and Off ids and
    // unknown ids leave the picture untouched.
    for (int id : {32779, 32794, 32948, 32771, 32772, 32776, 32786, 32792, 32793, 32797, 32800, 32803, 32848, 32850,
                   32877, 32883, 32888, 32918, 32940, 33034, 57634, 57643, 0, -1, 12345}) {
        KitImage image = coded;
        // Built by hand instead of through RunCommand, so that m_pParams keeps the value the
        // constructor gave it.
        CXImageManager manager;
        manager.m_pImage = &image;
        manager.m_nCommand = id;
        EXPECT_EQ(0, manager.RunFilter(0)) << id;
        EXPECT_EQ(PicOf(image), start) << id;
    }
}

// The selection is 8 x 6 pixels, columns 4 to 11 and rows 3 to 8. Rows 3 to 8 of 12 mirror onto
// themselves, so top-down and bottom-up counting select the same pixels.
TEST(XImageManager, BlurSelectionBorderBlursAlongTheBorderOnly)
{
    KitImage image = kitfix::Smooth(16, 12);
    image.SelectionAddRect(RECT{4, 3, 12, 9});
    // A copy with its own selection, kept to compare both the pixels and the selection after the
    // run.
    const KitImage before = image;
    ASSERT_NE(0, RunCommand(image, 32935, nullptr));
    // The selection comes back as it was.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(image.SelectionGet(x, y), before.SelectionGet(x, y));
    Pic blurred = PicOf(before);
    // Blurs the whole picture; the command's result is then compared with it at a pixel on the
    // border.
    kitref::Blur(blurred, 1);
    const Pic got = PicOf(image), was = PicOf(before);
    int moved = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            // Pixels two or more away from the border stay; the border's are
            // the blurred ones.
            const bool nearBorder = (x >= 2 && x <= 13 && y >= 1 && y <= 10) && !(x >= 6 && x <= 9 && y >= 5 && y <= 6);
            if (!nearBorder) {
                EXPECT_EQ(got.at(x, y), was.at(x, y)) << x << "," << y;
            }
            moved += got.at(x, y) != was.at(x, y);
        }
    // Without this a command that changed nothing would pass the loop above.
    EXPECT_GT(moved, 0);
    EXPECT_EQ(got.at(4, 3), blurred.at(4, 3)) << "a corner of the selection";
    // With no selection there is no border to blur, and the command answers 0.
    KitImage none = kitfix::Smooth(16, 12);
    EXPECT_EQ(0, RunCommand(none, 32935, nullptr));
}

// One white pixel on black must survive the reduction to 1 bit as the only white one. The picture
// is written and read in the kit's own row order, so no row needs turning round.
TEST(XImageManager, AdaptiveThresholdMakesBlackAndWhite)
{
    KitImage salt = Filled(16, 12, [](int x, int y) {
        return x == 7 && y == 5 ? ImageKit::Quad(255, 255, 255) : ImageKit::Quad(0, 0, 0);
    });
    ASSERT_NE(0, RunCommand(salt, 33026, nullptr));
    EXPECT_EQ(salt.Bpp(), 1);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(salt.PixelGray(x, y), x == 7 && y == 5 ? 255 : 0) << x << "," << y;
}

// Rebuilds the shadow in three steps, as a mask from the selection, a blur, and a blend from
// background to shadow colour, and compares each pixel, with the mask plain and scaled by the
// picture's grey.
TEST(XImageManager, ShadowOfTheSelection)
{
    for (int relative : {0, 1}) {
        KitImage image = kitfix::Smooth(16, 12);
        image.SelectionAddRect(RECT{3, 2, 9, 7});
        FilterParams f{};
        f.shadowOffsetX = 3, f.shadowOffsetY = 2, f.shadowRadius = 2, f.shadowColour = RGB(0, 0, 90);
        f.shadowBackground = RGB(250, 240, 200), f.shadowIntensity = 200, f.shadowRelative = BYTE(relative);
        CXImageManager manager;
        manager.m_pImage = &image;
        manager.m_pParams = &f;
        KitImage shadow;
        ASSERT_NE(0, manager.MakeShadow(shadow));
        // The mask: the selection (times the grey, relative), blurred.
        Pic mask(16, 12);
        const Pic pic = PicOf(image);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) {
                int m = x >= 3 && x < 9 && y >= 2 && y < 7 ? 255 : 0;
                if (relative)
                    m = (m * kitref::KitY(pic.at(x, y)) + 127) / 255;
                mask.at(x, y) = kitref::Argb(255, m, m, m);
            }
        kitref::Blur(mask, 2);
        const Pic got = PicOf(shadow);
        ASSERT_EQ(got.w, 16);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) {
                uint32_t expected = 0xFFFAF0C8u;
                // The shadow is moved right by 3 and down by 2, so the first three columns and two
                // rows have no mask pixel behind them and keep the plain background, 250, 240,
                // 200.
                if (x >= 3 && y >= 2) {
                    // The intensity scales the mask: a full 255 gives i = 200. The blend then
                    // yields 250 - 196 = 54, 240 - 188 = 52 and 200 - 86 = 114, with each division
                    // cutting towards zero; another rounding would miss the exact comparison.
                    const int i = kitref::KitY(mask.at(x - 3, y - 2)) * 200 / 255;
                    auto level = [i](int from, int to) { return from + (to - from) * i / 255; };
                    expected = kitref::Argb(255, level(250, 0), level(240, 0), level(200, 90));
                }
                ASSERT_EQ(got.at(x, y), expected) << x << "," << y << " relative " << relative;
            }
    }
    // Without an image there is nothing to cast a shadow, and the call must answer 0.
    CXImageManager empty;
    KitImage shadow;
    EXPECT_EQ(0, empty.MakeShadow(shadow));
}

namespace {

// Every id the engine runs (the W and D+W routes of the command table).
constexpr int kEngineIds[] = {
    32774, 32775, 32777, 32778, 32779, 32794, 32795, 32796, 32798, 32799, 32808, 32809, 32810, 32811, 32812, 32813,
    32814, 32815, 32816, 32817, 32818, 32855, 32856, 32863, 32864, 32865, 32889, 32890, 32891, 32894, 32895, 32896,
    32897, 32898, 32900, 32901, 32904, 32905, 32906, 32907, 32909, 32911, 32912, 32914, 32915, 32932, 32933, 32934,
    32935, 32936, 32948, 32993, 32999, 33000, 33001, 33009, 33010, 33020, 33021, 33022, 33026, 33035};

// A record as the dialogs leave it by default.
FilterParams DialogRecord()
{
    FilterParams f{};
    // The entries sum to 1, so with divisor 1 and bias 0 flat areas keep their brightness and only
    // edges stand out.
    const int emboss[9] = {-1, -1, 0, -1, 1, 1, 0, 1, 1};
    std::copy(emboss, emboss + 9, f.kernel3x3);
    f.kernelSize = 3, f.kernelDivisor = 1, f.kernelBias = 0;
    f.rotateAngle = 20, f.rotateMethod = 2, f.rotateOverflow = 5;
    f.resampleWidth = 80, f.resampleHeight = 50, f.resampleMethod = 5;
    f.skewGainX = 0.2f, f.skewInterpolate = 1;
    f.ditherMethod = 0, f.thresholdLevel = 128, f.colorizeMode = 1, f.colorizeHue = 200, f.colorizeSaturation = 150;
    f.colorizeBlend = 60, f.gamma = 1.6f, f.increaseBppTarget = 24, f.decreaseBppTarget = 4, f.decreaseBppQuantize = 1;
    // The canvas mode adds these margins to the picture: a 120 x 80 scene becomes 136 x 92.
    f.decreaseBppErrorDiffusion = 1, f.decreaseBppColours = 16, f.canvasMode = 1, f.canvasLeft = f.canvasRight = 8;
    f.canvasTop = f.canvasBottom = 6, f.canvasColour = RGB(255, 0, 128);
    return f;
}

// A scene: sky gradient, a sun, a hill, a dark shape and a selected middle.
KitImage Scene(int w, int h)
{
    KitImage image = Filled(w, h, [w, h](int x, int y) {
        // Filled counts y from the bottom, while the scene is described from the top.
        const int top = h - 1 - y;
        // A disc around (3w/4, h/4) with radius h/6, compared in squares to avoid a root: for 120
        // x 80 the centre is (90, 20) and the squared distance must stay below 177.
        if ((x - w * 3 / 4) * (x - w * 3 / 4) + (top - h / 4) * (top - h / 4) < h * h / 36)
            return ImageKit::Quad(250, 220, 60);
        // The hill's ridge is a zigzag between 0 and 20 that repeats every 40 columns, added to
        // two thirds of the height.
        if (top > h * 2 / 3 + (x % 40 < 20 ? x % 20 : 20 - x % 20))
            return ImageKit::Quad(30, 90 + x * 100 / w, 40);
        if (x > w / 8 && x < w / 4 && top > h / 3 && top < h * 2 / 3)
            return ImageKit::Quad(0, 0, 0);
        return ImageKit::Quad(40 + top, 90 + top, 200 - top / 2);
    });
    // Selects the middle half in each direction. For a 1 x 1 picture all four values come to 0, an
    // empty rectangle.
    image.SelectionAddRect(RECT{w / 4, h / 4, w * 3 / 4, h * 3 / 4});
    return image;
}

} // namespace

// Draws the result of every id into one labelled picture for looking at. What it asserts itself is
// only that each command runs with the dialog record and that the file gets written.
TEST(XImageManager, ContactSheetOfEveryId)
{
    const KitImage scene = Scene(120, 80);
    const int count = int(std::size(kEngineIds)), columns = 8, cellW = 150, cellH = 112;
    // The row count is rounded up so that a last, partly filled row still has room: (count + 7) /
    // 8.
    Gdiplus::Bitmap sheet(columns * cellW, (count + columns - 1) / columns * cellH, PixelFormat32bppARGB);
    {
        // The drawing objects live in an inner scope, so the Graphics is finished before the sheet
        // is saved.
        Gdiplus::Graphics graphics(&sheet);
        graphics.Clear(Gdiplus::Color(0xFF303030));
        Gdiplus::Font font(u"DejaVu Sans", 8);
        Gdiplus::SolidBrush white(Gdiplus::Color(0xFFFFFFFF));
        for (int n = 0; n < count; ++n) {
            FilterParams f = DialogRecord();
            KitImage image = scene;
            // Seeding before each id keeps the random filters' tiles the same on every run,
            // whatever ids come before them.
            srand(7);
            ASSERT_NE(0, RunCommand(image, kEngineIds[n], &f)) << kEngineIds[n];
            const auto tile = ToBitmap(PicOf(image));
            const int x = n % columns * cellW + 4, y = n / columns * cellH + 4;
            // Results larger than the cell's picture area are squeezed into it, without keeping
            // proportions: a quarter turn of the scene, 80 x 120, is drawn as 80 x 90. The 22
            // pixels left in the cell's height hold the margin and the id.
            graphics.DrawImage(tile.get(), Gdiplus::Rect(x, y, std::min(image.Width(), cellW - 8),
                                                         std::min(image.Height(), 90)));
            const std::string digits = std::to_string(kEngineIds[n]);
            // The digits are plain ASCII, so widening each char to char16_t is a correct
            // conversion. The length -1 tells GDI+ to read up to the terminating zero.
            graphics.DrawString(std::u16string(digits.begin(), digits.end()).c_str(), -1, &font,
                                Gdiplus::PointF(Gdiplus::REAL(x), Gdiplus::REAL(y + 92)), &white);
        }
    }
    EXPECT_TRUE(SaveImageFile(&sheet, "image/png", CString(VM_TEST_OUTPUT_DIR "/image-filters.png")));
}

// Feeds meaningful and meaningless records to every id on two threads at once. Pixels aren't
// checked: commands may refuse or run, but must neither crash nor disturb each other, which the
// sanitizer build can observe best.
TEST(XImageManager, TwoThreadsSweepEveryIdOverSizesAndRecords)
{
    // Records: zero-filled, every byte 0x7F, and random bytes.
    std::vector<FilterParams> records(3);
    std::memset(&records[0], 0, sizeof(FilterParams));
    // Gives huge values in every field: a 32-bit int becomes 2,139,062,143 and a float about
    // 3.4e38, still finite.
    std::memset(&records[1], 0x7F, sizeof(FilterParams));
    std::mt19937 random(3);
    // Writing the record byte by byte, like the memset calls, needs FilterParams to remain a plain
    // struct without owning members. The fixed seed 3 makes the random record the same on each
    // run.
    auto* bytes = reinterpret_cast<unsigned char*>(&records[2]);
    for (size_t i = 0; i < sizeof(FilterParams); ++i)
        bytes[i] = static_cast<unsigned char>(random());
    // The large picture: 1281 x 721, in the sanitizer build 1281 x 43.
    const std::vector<KitImage> pictures = {
        Scene(1, 1), Scene(2, 3), Scene(sanitizersample::kLargeWidth, sanitizersample::kLargeHeight)};
    // half picks every second id, starting at 0 or 1, so the two threads never run the same id but
    // do share the pictures and records. Those are only read: each run gets its own copy of both.
    auto sweep = [&](int half, int& ran) {
        srand(unsigned(half + 1));
        for (const KitImage& picture : pictures)
            for (size_t n = size_t(half); n < std::size(kEngineIds); n += 2)
                for (FilterParams record : records) {
                    KitImage image = picture;
                    ran += RunCommand(image, kEngineIds[n], &record) != 0;
                    // Reads a pixel back from any image still valid after the command, so that
                    // pixel storage left in a bad state has a chance to show.
                    if (image.IsValid())
                        (void)image.PixelColor(0, 0);
                }
    };
    int ran[2] = {0, 0};
    // std::thread copies its arguments, so std::ref is needed for the count to reach ran[1]. Each
    // thread writes its own element, and no lock is needed.
    std::thread other(sweep, 1, std::ref(ran[1]));
    sweep(0, ran[0]);
    // The join must come before ran[1] is read, and before pictures and records, which the thread
    // uses by reference, go out of scope.
    other.join();
    // Nine runs are made for each id, three pictures with three records. Many may be refused, but
    // more runs than there are ids must succeed, or the sweep would have tested little beyond the
    // refusals.
    EXPECT_GT(ran[0] + ran[1], int(std::size(kEngineIds)));
}
