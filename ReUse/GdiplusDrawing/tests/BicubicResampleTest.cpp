// The high-quality resampling against a plain reading of the filter its
// header describes (reals, no quantised weights), and ResizeImage built on
// it.
#include "ReUse/GdiplusDrawing/BicubicResample.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"

#include "Platform/GdiPlus/GdiPlus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using GdiplusDrawing::ResampleBicubic;

namespace {

// Premultiplied pixels, four bytes each.
struct Picture {
    int w = 0, h = 0;
    std::vector<BYTE> px;
    // The vector fills itself with zeros, so a new Picture is fully transparent black. The check
    // on sizes below 1 compares against exactly that.
    Picture(int width, int height) : w(width), h(height), px(size_t(width) * size_t(height) * 4) {}
    BYTE* at(int x, int y) { return &px[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
    const BYTE* at(int x, int y) const { return &px[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
};

// A picture with every kind of edge: smooth ramps, hard steps, alpha from
// 0 to 255 (colours never above alpha).
Picture Fixture(int w, int h)
{
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE* q = p.at(x, y);
            // A ramp from 0 to 255 across, plus 90 in every other block of 5 x 3 pixels, wrapped
            // at 256. With w = 64 and y = 0, x = 5 gives 20 + 90 = 110, and x = 58 gives 234 + 90
            // = 324, which wraps to 68: a hard step.
            const int a = (x * 255 / std::max(1, w - 1) + ((x / 5 + y / 3) % 2) * 90) % 256;
            // The minimum with a keeps the premultiplied rule that no colour exceeds its alpha.
            // Without it the final limit in Reference would act on colours that were already wrong
            // in the source.
            q[0] = BYTE(std::min(a, (x * 37 + y * 11) % 256));
            q[1] = BYTE(std::min(a, ((x / 4) % 2) * 255));
            q[2] = BYTE(std::min(a, y * 255 / std::max(1, h - 1)));
            q[3] = BYTE(a);
        }
    return p;
}

// The cubic convolution kernel with parameter -0.5. It is 1 at 0, 0 at the other whole numbers and
// beyond 2, and negative between 1 and 2: Kernel(1.5) = -0.0625. The negative part sharpens edges
// but can push a sum outside 0..255.
double Kernel(double t)
{
    t = std::fabs(t);
    if (t < 1)
        return 1.5 * t * t * t - 2.5 * t * t + 1;
    if (t < 2)
        return -0.5 * t * t * t + 2.5 * t * t - 4 * t + 2;
    return 0;
}

// Weights of every source pixel for target pixel i of an axis n -> m.
std::vector<double> Weights(int n, int m, int i)
{
    // s is the number of source pixels per target pixel, f widens the kernel when shrinking and
    // stays 1 when growing, and c is the target pixel's centre in source coordinates. For 64 -> 21
    // and i = 0, s = f = 3.048 and c = 1.024, so j = -5 to 7 contribute.
    const double s = double(n) / m, f = std::max(1.0, s), c = (i + 0.5) * s - 0.5;
    std::vector<double> w(size_t(n), 0.0);
    double sum = 0;
    for (int j = int(std::floor(c - 2 * f)); j <= int(std::ceil(c + 2 * f)); ++j)
        if (std::fabs(j - c) < 2 * f) {
            const double k = Kernel((j - c) / f);
            // Positions outside the picture give their weight to the nearest edge pixel; in the 64
            // -> 21 case j = -5 to -1 all add to pixel 0.
            w[size_t(std::clamp(j, 0, n - 1))] += k;
            sum += k;
        }
    // Dividing by the sum makes the weights add up to 1, so a flat area keeps its level, also
    // where the sampled kernel does not sum to f exactly.
    for (double& v : w)
        v /= sum;
    return w;
}

// Rounds halves up, then clamps, because the kernel's negative part can take a sum below 0 or
// above 255.
int Level(double v) { return std::clamp(int(std::floor(v + 0.5)), 0, 255); }

// Two passes: first each column is resampled to the new height, then each row of that result to
// the new width. The first pass is rounded to bytes before the second reads it, so swapping the
// passes or keeping reals in between could change levels.
Picture Reference(const Picture& src, int w, int h)
{
    Picture columns(src.w, h), out(w, h);
    for (int y = 0; y < h; ++y) {
        const std::vector<double> k = Weights(src.h, h, y);
        for (int x = 0; x < src.w; ++x)
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                for (int j = 0; j < src.h; ++j)
                    sum += k[size_t(j)] * src.at(x, j)[c];
                columns.at(x, y)[c] = BYTE(Level(sum));
            }
    }
    for (int x = 0; x < w; ++x) {
        const std::vector<double> k = Weights(src.w, w, x);
        for (int y = 0; y < h; ++y) {
            int level[4];
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                for (int j = 0; j < src.w; ++j)
                    sum += k[size_t(j)] * columns.at(j, y)[c];
                level[c] = Level(sum);
            }
            // Overshoot can leave a colour above its alpha, which no premultiplied pixel may have,
            // so colours are limited to the rounded alpha. That is why all four levels are
            // computed before one is stored.
            for (int c = 0; c < 4; ++c)
                out.at(x, y)[c] = BYTE(c == 3 ? level[3] : std::min(level[c], level[3]));
        }
    }
    return out;
}

Picture Resampled(const Picture& src, int w, int h)
{
    Picture out(w, h);
    ResampleBicubic(src.px.data(), src.w, src.h, ptrdiff_t(src.w) * 4, out.px.data(), w, h, ptrdiff_t(w) * 4);
    return out;
}

// Walks the bytes of a, so b must be at least as large; both pictures are expected to have the
// same size.
int MaxDifference(const Picture& a, const Picture& b)
{
    int worst = 0;
    for (size_t i = 0; i < a.px.size(); ++i)
        worst = std::max(worst, std::abs(int(a.px[i]) - int(b.px[i])));
    return worst;
}

} // namespace

// One level of difference is allowed per byte, because the reference calculates with doubles and
// the tested code need not round the same way.
TEST(BicubicResample, FollowsTheFilterOnEveryKindOfScale)
{
    struct Case {
        int sw, sh, w, h;
    } cases[] = {
        {64, 48, 21, 13},  // shrinking by about 3
        {97, 61, 73, 45},  // by a third, odd sizes
        {200, 9, 7, 3},    // by nearly 30 across
        {13, 11, 40, 29},  // growing
        {31, 17, 11, 50},  // shrinking across, growing down
        {5, 3, 1, 1},      // to one pixel
        {1, 1, 6, 4},      // from one pixel
        {33, 20, 33, 20},  // the same size
    };
    for (const Case& c : cases) {
        const Picture src = Fixture(c.sw, c.sh);
        const Picture got = Resampled(src, c.w, c.h), want = Reference(src, c.w, c.h);
        EXPECT_LE(MaxDifference(got, want), 1) << c.sw << "x" << c.sh << " -> " << c.w << "x" << c.h;
    }
    // Strides larger than the rows, and nothing written outside the target.
    const Picture src = Fixture(29, 19);
    // Source rows are 40 pixels (160 bytes) with 29 in use, target rows 16 pixels (64 bytes) with
    // 9 in use. Reading the 0xAB padding would spoil the result, and bytes 36 to 63 of each target
    // row must still be 0xCD afterwards.
    std::vector<BYTE> padded(size_t(40) * 19 * 4, 0xAB), target(size_t(16) * 10 * 4, 0xCD);
    for (int y = 0; y < 19; ++y)
        std::memcpy(&padded[size_t(y) * 160], src.at(0, y), 29 * 4);
    ResampleBicubic(padded.data(), 29, 19, 160, target.data(), 9, 10, 64);
    const Picture want = Reference(src, 9, 10);
    for (int y = 0; y < 10; ++y) {
        for (int i = 0; i < 36; ++i)
            EXPECT_LE(std::abs(int(target[size_t(y) * 64 + size_t(i)]) - int(want.at(0, y)[i])), 1);
        for (int i = 36; i < 64; ++i)
            EXPECT_EQ(0xCD, target[size_t(y) * 64 + size_t(i)]);
    }
}

// Exact equality is asked for here, unlike the tolerance of the comparison with the reference.
TEST(BicubicResample, KeepsFlatPicturesAndTheSameSizeExactly)
{
    Picture flat(50, 30);
    for (size_t i = 0; i < flat.px.size(); i += 4)
        flat.px[i] = 10, flat.px[i + 1] = 200, flat.px[i + 2] = 77, flat.px[i + 3] = 255;
    for (auto [w, h] : {std::pair{17, 9}, {3, 80}, {1, 1}, {120, 31}}) {
        const Picture out = Resampled(flat, w, h);
        for (size_t i = 0; i < out.px.size(); i += 4)
            ASSERT_EQ(0, std::memcmp(&out.px[i], &flat.px[0], 4)) << w << "x" << h;
    }
    const Picture src = Fixture(37, 23);
    // At equal size the centre c is the pixel index itself, where the kernel is 1, and it is 0 at
    // each neighbour, so every pixel must come back unchanged.
    EXPECT_EQ(src.px, Resampled(src, 37, 23).px);
    // Sizes below 1 change nothing.
    Picture untouched(2, 2);
    // The first call has a target width of 0, the second a source width of 0.
    ResampleBicubic(src.px.data(), 37, 23, 37 * 4, untouched.px.data(), 0, 2, 8);
    ResampleBicubic(src.px.data(), 0, 23, 0, untouched.px.data(), 2, 2, 8);
    EXPECT_EQ(std::vector<BYTE>(16, 0), untouched.px);
}

// The inner block ends before GdiplusShutdown, so every bitmap and owned image is destroyed while
// GDI+ is still running.
TEST(BicubicResample, ResizeImageResamplesStraightAlphaThroughPremultipliedPixels)
{
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    ASSERT_EQ(Gdiplus::Ok, Gdiplus::GdiplusStartup(&token, &input, nullptr));
    {
        // Straight pixels of the fixture: colour = premultiplied x 255 / alpha.
        const Picture premultiplied = Fixture(45, 27);
        Gdiplus::Bitmap source(45, 27, PixelFormat32bppARGB);
        for (int y = 0; y < 27; ++y)
            for (int x = 0; x < 45; ++x) {
                const BYTE* p = premultiplied.at(x, y);
                const int a = p[3];
                // Adding a / 2 rounds to nearest: c = 50 with a = 100 gives 12800 / 100 = 128.
                // Alpha 0 is handled first to avoid dividing by zero.
                auto straight = [a](int c) { return a == 0 ? 0 : std::min(255, (c * 255 + a / 2) / a); };
                source.SetPixel(x, y, Gdiplus::Color(BYTE(a), BYTE(straight(p[2])), BYTE(straight(p[1])),
                                                     BYTE(straight(p[0]))));
            }
        // What the bitmap holds premultiplied, drawn by the reference.
        Picture held(45, 27);
        for (int y = 0; y < 27; ++y)
            for (int x = 0; x < 45; ++x) {
                Gdiplus::Color c;
                source.GetPixel(x, y, &c);
                const int a = c.GetA();
                // The way back, again rounded: 128 with alpha 100 gives 12927 / 255 = 50.
                auto pre = [a](int v) { return BYTE((v * a + 127) / 255); };
                BYTE* q = held.at(x, y);
                q[0] = pre(c.GetB()), q[1] = pre(c.GetG()), q[2] = pre(c.GetR()), q[3] = BYTE(a);
            }
        const Picture want = Reference(held, 16, 11);
        Gdiplus::Image* resized = nullptr;
        ::ResizeImage(&source, 16, 11, &resized);
        ASSERT_NE(nullptr, resized);
        std::unique_ptr<Gdiplus::Image> owned(resized);
        EXPECT_EQ(PixelFormat32bppARGB, resized->GetPixelFormat());
        auto* bitmap = static_cast<Gdiplus::Bitmap*>(resized);
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 16; ++x) {
                Gdiplus::Color c;
                bitmap->GetPixel(x, y, &c);
                const BYTE* p = want.at(x, y);
                EXPECT_LE(std::abs(int(c.GetA()) - p[3]), 1) << x << "," << y;
                // Back to premultiplied, where the reference's levels are.
                const int a = c.GetA();
                // Listed blue, green, red to match channels 0 to 2 of a Picture. The products stay
                // scaled by 255 until the comparison, so no further rounding enters; the tolerance
                // of 2 leaves room for the rounding to straight bytes.
                const int got[3] = {c.GetB() * a, c.GetG() * a, c.GetR() * a};
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(got[i] / 255.0, p[i], 2.0) << x << "," << y << " channel " << i;
            }
        // An opaque picture of another format gives an opaque copy.
        Gdiplus::Bitmap rgb(30, 20, PixelFormat24bppRGB);
        // The factors keep the ramps within a byte: 29 * 8 = 232 and 19 * 12 = 228. Blue is
        // constant, so it must survive the resize exactly.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                rgb.SetPixel(x, y, Gdiplus::Color(255, BYTE(x * 8), BYTE(y * 12), 99));
        Gdiplus::Image* small = nullptr;
        ::ResizeImage(&rgb, 7, 5, &small);
        ASSERT_NE(nullptr, small);
        std::unique_ptr<Gdiplus::Image> ownedSmall(small);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                Gdiplus::Color c;
                static_cast<Gdiplus::Bitmap*>(small)->GetPixel(x, y, &c);
                EXPECT_EQ(255, c.GetA());
                EXPECT_EQ(99, c.GetB());
            }
    }
    Gdiplus::GdiplusShutdown(token);
}
