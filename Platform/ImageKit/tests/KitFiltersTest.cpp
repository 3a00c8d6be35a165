// The image editor's kit filters not run by the filter engine's table
// (square to circle, repair), and how the tone operations treat palette
// pictures and the planes.
#include "Platform/ImageKit/CpuFeatures.h"
#include "Platform/ImageKit/ImageKitFilters.h"
#include "Platform/ImageKit/KitFilters.h"
#include "Platform/ImageKit/KitImage.h"
#include "Platform/ImageKit/KitRedEyeLanes.h"
#include "Platform/ImageKit/KitStop.h"
#include "Platform/ImageKit/tests/FilterReference.h"
#include "Platform/ImageKit/tests/KitFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace {

using kitref::Pic;

using kitfix::ImageOf;
using kitfix::PicOf;

// Red depends on the column alone, green on the row alone and blue on both, so a result that mixes
// up axes or channels differs from the expected one. Pixel (3, 2), for example, gets alpha 203,
// red 39, green 58 and blue 42 + 40 = 82.
Pic PicCoded(int w, int h)
{
    Pic p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.at(x, y) = kitref::Argb(200 + x, 13 * x % 256, 29 * y % 256, (7 * x * y + 40) % 256);
    return p;
}

} // namespace

TEST(KitFilters, LongLoopsStopWhenAskedAndRunWholeOtherwise)
{
    // Asked to stop before they start, the blurs (kernel and box passes),
    // the convolutions, the window filters and the per-pixel tables leave
    // the picture as it was; outside the scope, or with the flag down, the
    // same operation runs whole.
    using Operation = std::function<void(ImageKit::Image32&)>;
    const std::pair<const char*, Operation> operations[] = {
        {"blur 2", [](ImageKit::Image32& i) { ImageKit::GaussianBlur(i, 2.0f); }},
        {"blur 9", [](ImageKit::Image32& i) { ImageKit::GaussianBlur(i, 9.0f); }},
        {"blur 5x5", [](ImageKit::Image32& i) {
             // Twenty-five ones with a divisor of 25 give the plain mean of a 5 x 5 block, so the
             // overall brightness is kept.
             const int ones[25] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
             ImageKit::Convolve3x3(i, ones, 5, 25, 0);
         }},
        {"median 3", [](ImageKit::Image32& i) { ImageKit::Median(i, 3); }},
        {"median 5", [](ImageKit::Image32& i) { ImageKit::Median(i, 5); }},
        {"erode", [](ImageKit::Image32& i) { ImageKit::Erode(i, 3); }},
        {"light", [](ImageKit::Image32& i) { ImageKit::Light(i, 40, 20); }},
    };
    const Pic start = PicCoded(200, 150);
    for (const auto& [name, operation] : operations) {
        // An atomic cannot be copied, so the scope works on this very flag. It is declared outside
        // the inner blocks because both scopes below use it and it has to outlive them.
        std::atomic<bool> stop{true};
        ImageKit::Image32 image = ImageOf(start);
        {
            const ImageKit::StopScope scope(stop);
            EXPECT_TRUE(ImageKit::Stopped());
            operation(image);
        }
        EXPECT_FALSE(ImageKit::Stopped()) << "the scope ends with its block";
        EXPECT_EQ(PicOf(image), start) << name;
        // The picture still equals the start here, so the same image serves for the run with the
        // flag down.
        stop = false;
        {
            const ImageKit::StopScope scope(stop);
            operation(image);
        }
        const Pic whole = PicOf(image);
        // This gives the earlier equality its meaning: an operation that never changes this
        // picture would also pass as stopped.
        EXPECT_NE(whole, start) << name;
        // The third run has no scope at all and must match the run whose scope was never asked to
        // stop.
        image = ImageOf(start);
        operation(image);
        EXPECT_EQ(PicOf(image), whole) << name;
    }
}

// The expected picture is built backwards: for each target pixel inside the ellipse that touches
// the picture's edges, the place it comes from is worked out and sampled bilinearly. Pixels
// outside the ellipse keep their source value, which is why the expected picture starts as a copy.
TEST(KitFilters, SquareToCircleSamplesTheStretchedSquare)
{
    // An even size has no pixel at the exact centre, while 7 x 9 and 1 x 1 do, which exercises the
    // zero distance below.
    for (auto [w, h] : {std::pair{16, 12}, std::pair{7, 9}, std::pair{1, 1}}) {
        const Pic start = PicCoded(w, h);
        ImageKit::Image32 image = ImageOf(start);
        ImageKit::SquareToCircle(image);
        Pic expected = start;
        const double a = w / 2.0, b = h / 2.0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Pixel centres are scaled so that the picture spans -1 to 1 on both axes; r is
                // then 1 on the ellipse's rim.
                const double u = (x + 0.5 - a) / a, v = (y + 0.5 - b) / b, r = std::hypot(u, v);
                if (r >= 1)
                    continue;
                // Scaling by r / m moves a point at distance r onto the square whose half side is
                // r. On an axis the factor is 1, on the diagonal about 1.414. At the exact centre
                // both are 0, and the test on m avoids 0 / 0.
                const double m = std::max(std::fabs(u), std::fabs(v)), f = m > 0 ? r / m : 0;
                // Taking off 0.5 turns a position back into a pixel index. In the 16 x 12 picture,
                // pixel (12, 9) has u = 0.5625, v = 0.5833, r = 0.8104 and f = 1.389, so it reads
                // from about (13.75, 10.36).
                const double sx = a + u * f * a - 0.5, sy = b + v * f * b - 0.5;
                // Near the left and top edges the position can fall between -0.5 and 0. Floor
                // gives -1 there, where a plain cast would give 0 and a negative fraction.
                const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
                const double fx = sx - x0, fy = sy - y0;
                int bytes[4];
                for (int c = 0; c < 4; ++c) {
                    // The neighbours may lie one step outside the picture, at -1 or at the width
                    // or height, so they are read through Clamped. Channel 0 is the lowest byte,
                    // blue, and channel 3 is alpha, which is interpolated like the colours.
                    auto at = [&](int i, int j) { return int(kitref::Clamped(start, i, j) >> (8 * c) & 0xFF); };
                    bytes[c] = int(std::lround((at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
                                               (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy));
                }
                expected.at(x, y) = kitref::Argb(bytes[3], bytes[2], bytes[1], bytes[0]);
            }
        EXPECT_EQ(PicOf(image), expected) << w << " x " << h;
    }
}

TEST(KitFilters, RepairSmoothsInTheColourSpace)
{
    for (int space : {0, 2}) {
        ImageKit::KitImage image = kitfix::Smooth(12, 9);
        // Taken before the repair, because the reference then runs its own two passes from the
        // same start.
        Pic expected = PicOf(image.ToImage32());
        ASSERT_TRUE(image.Repair(0.25f, 2, ImageKit::ColourSpace(space)));
        for (int pass = 0; pass < 2; ++pass) {
            // Each pass reads from this copy and writes to expected, so a pixel never sees
            // neighbours already smoothed in the same pass.
            Pic planes = expected;
            if (space == 2)
                for (uint32_t& c : planes.px) {
                    // The conversion is made anew in each pass, and back again at its end, so its
                    // rounding enters the result once per pass.
                    const auto yuv = kitref::Yuv(kitref::R(c), kitref::G(c), kitref::B(c));
                    c = kitref::Argb(kitref::A(c), yuv[0], yuv[1], yuv[2]);
                }
            for (int y = 0; y < planes.h; ++y)
                for (int x = 0; x < planes.w; ++x) {
                    int v[3];
                    for (int c = 0; c < 3; ++c) {
                        auto at = [&](int i, int j) { return kitref::Level(kitref::Clamped(planes, i, j), c); };
                        const int m4 = at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1);
                        // The level moves a quarter of the way towards the mean of its four
                        // neighbours. With a centre of 100 and neighbours adding up to 480, the
                        // mean is 120 and the result 105. Dividing by 4.0 keeps the mean's
                        // fraction until the single rounding.
                        v[c] = std::clamp(int(std::lround(at(x, y) + 0.25 * (m4 / 4.0 - at(x, y)))), 0, 255);
                    }
                    if (space == 2) {
                        const auto rgb = kitref::Rgb(v[0], v[1], v[2]);
                        v[0] = rgb[0], v[1] = rgb[1], v[2] = rgb[2];
                    }
                    expected.at(x, y) = kitref::WithLevels(expected.at(x, y), v);
                }
        }
        // Exact in RGB; within a level where the conversions round.
        EXPECT_LE(kitref::MaxDiff(PicOf(image.ToImage32()), expected), space == 0 ? 0 : 1) << space;
    }
    // A radius that is not a number and a colour space of CMYK are both refused with false.
    ImageKit::KitImage image = kitfix::Smooth(4, 4);
    EXPECT_FALSE(image.Repair(NAN, 1, ImageKit::ColourSpace::RGB));
    EXPECT_FALSE(image.Repair(0.5f, 1, ImageKit::ColourSpace::CMYK));
}

// Colour tables go through whole rows 16 pixels at a time where the
// processor can, the rest one by one: every width, one table for all three
// colours or one each, gives what the reference gives, alpha untouched.
TEST(KitFilters, TablesMapEveryPixelOfEveryWidth)
{
    // These widths fall below one block of 16, exactly on it and just past it; 37 leaves 5 pixels
    // after two blocks and 70 leaves 6 after four.
    for (int width : {1, 15, 16, 17, 37, 70})
        for (bool oneTable : {true, false}) {
            SCOPED_TRACE(std::to_string(width) + (oneTable ? " one table" : " three tables"));
            ImageKit::KitImage image;
            ASSERT_TRUE(image.Create(width, 3, 24));
            image.AlphaCreate();
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < width; ++x) {
                    const int n = x * 37 + y * 101;
                    image.SetPixelColor(x, y, ImageKit::Quad(n * 7 % 256, n * 13 % 256, n * 29 % 256));
                    image.AlphaRow(y)[x] = BYTE(n % 251);
                }
            // The repaired tones are compared with this copy, so it has to be taken after both
            // colours and alpha are filled in and before the gamma runs.
            const ImageKit::KitImage before = image;
            Pic expected = PicOf(before.ToImage32());
            if (oneTable) {
                ASSERT_TRUE(image.Gamma(1.7f));
                kitref::Gamma(expected, 1.7, 1.7, 1.7);
            } else {
                ASSERT_TRUE(image.GammaRGB(0.5f, 1.7f, 2.2f));
                kitref::Gamma(expected, 0.5, 1.7, 2.2);
            }
            EXPECT_EQ(PicOf(image.ToImage32()), expected);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(image.AlphaGet(x, y), before.AlphaGet(x, y));
        }
}

TEST(KitFilters, TonesChangeAPalettesEntriesAndKeepThePlanes)
{
    ImageKit::KitImage paletted = kitfix::Coded(16, 12, false, false);
    ASSERT_TRUE(paletted.DecreaseBpp(8, false));
    paletted.AlphaCreate();
    // One alpha value is set by hand so that the plane is not uniform.
    paletted.AlphaRow(3)[4] = 99;
    const ImageKit::KitImage before = paletted;
    ASSERT_TRUE(paletted.Gamma(2.0f));
    ASSERT_TRUE(paletted.RunOnLevels([](ImageKit::Image32& p) { ImageKit::Light(p, 20, 10); }));
    EXPECT_EQ(paletted.Bpp(), 8);
    // Unchanged indices together with changed colours show that the tones were applied to the
    // palette's entries and not to the pixels.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(paletted.PixelIndex(x, y), before.PixelIndex(x, y));
    // The reference works on the expanded picture pixel by pixel. A tone map that looks only at a
    // pixel's own colour gives the same result on the entries, provided the order, gamma and then
    // light, is the same.
    Pic expected = PicOf(before.ToImage32());
    kitref::Gamma(expected, 2, 2, 2);
    kitref::Light(expected, 20, 10);
    EXPECT_EQ(PicOf(paletted.ToImage32()), expected);

    // Black and white keeps the alpha and selection planes.
    ImageKit::KitImage coded = kitfix::Coded(16, 12);
    ASSERT_TRUE(coded.Threshold(100));
    EXPECT_EQ(coded.Bpp(), 1);
    EXPECT_EQ(coded.AlphaGet(5, 6), kitfix::CodedAlpha(5, 6));
    EXPECT_EQ(coded.SelectionGet(5, 6), kitfix::CodedSelection(5, 6));
    // Out-of-range values fail and change nothing.
    coded = kitfix::Coded(16, 12);
    // One snapshot serves all the refused calls below, so a change made by any of them shows in
    // the single comparison after them.
    const Pic start = PicOf(coded.ToImage32());
    EXPECT_FALSE(coded.HistogramStretch(0, 1.5));
    EXPECT_FALSE(coded.HistogramStretch(0, NAN));
    EXPECT_FALSE(coded.AdaptiveThreshold(0, 0, nullptr, 0, 0.5f));
    EXPECT_FALSE(coded.AdaptiveThreshold(1, 8, nullptr, 0, 0.5f));
    EXPECT_FALSE(coded.GammaRGB(1, 0, 1));
    EXPECT_EQ(PicOf(coded.ToImage32()), start);
    // A picture that was never created has no pixels to work on, and the operations report
    // failure.
    ImageKit::KitImage empty;
    EXPECT_FALSE(empty.Threshold(3));
    EXPECT_FALSE(empty.Saturate(10, 1));
}

TEST(KitFilters, RedEyeRemovalIsTheDoublesForEveryColourClass)
{
    // Every red against every mean of green and blue, the sum odd and even
    // (256 x 511 pixels), at strengths from none to full, ties among them,
    // the whole picture's call and each narrower lane.
    Pic start(256, 511);
    // Each row holds one sum of green and blue, split as evenly as whole numbers allow: a sum of 7
    // becomes 3 and 4. Each column holds one red.
    for (int sum = 0; sum <= 510; ++sum)
        for (int r = 0; r < 256; ++r)
            start.at(r, sum) = kitref::Argb((r + sum) % 256, r, sum / 2, sum - sum / 2);
    // The last two strengths lie outside 0 to 1; the reference is given the clamped value, so
    // RedEyeRemove has to treat 2 as 1 and -1 as 0.
    for (float s : {0.0f, 1e-30f, 0.001f, 0.0019f, 0.25f, 1 / 3.0f, 0.5f, 0.7f, 0.8f, 0.9999999f, 1.0f, 2.0f, -1.0f}) {
        Image32 image = ImageOf(start);
        ImageKit::RedEyeRemove(image, s, nullptr);
        Pic expected = start;
        kitref::RedEye(expected, std::clamp(s, 0.0f, 1.0f), {});
        EXPECT_EQ(PicOf(image), expected) << s;
        BYTE drop[256];
        // The row function takes a ready table and no strength, so the table is filled from the
        // clamped strength before the lanes run.
        ASSERT_TRUE(ImageKit::RedEyeDrops(std::clamp(s, 0.0f, 1.0f), drop)) << s << ": the table holds";
        for (ImageKit::KitLanes lanes : {ImageKit::KitLanes::Avx2, ImageKit::KitLanes::Plain}) {
            Image32 lane = ImageOf(start);
            for (int y = 0; y < start.h; ++y)
                ImageKit::RemoveRedEye(lane.Row(y), nullptr, size_t(start.w), drop, lanes);
            EXPECT_EQ(PicOf(lane), expected) << s << " lanes " << int(lanes);
        }
    }
    // A strength whose product rounds one way for one red and the other
    // way for another is no table.
    BYTE drop[256];
    // A float cannot hold this value, as its steps just above one half are 2^-24, so the strength
    // has to reach the function as a double.
    EXPECT_FALSE(ImageKit::RedEyeDrops(0.5 + 0x1p-50, drop));
}

TEST(KitFilters, RedEyeLanesKeepUnselectedPixelsOverEveryWidth)
{
    kitref::Lcg rng(11);
    BYTE drop[256];
    // The float's own value is widened, not the literal 0.8, so the table and the reference below
    // start from the same number.
    ASSERT_TRUE(ImageKit::RedEyeDrops(double(0.8f), drop));
    std::vector<size_t> counts;
    for (size_t n = 0; n <= 70; ++n)
        counts.push_back(n);
    for (size_t n : {127, 128, 129, 1920})
        counts.push_back(n);
    for (ImageKit::KitLanes lanes : {ImageKit::KitLanes::Widest, ImageKit::KitLanes::Avx2, ImageKit::KitLanes::Plain}) {
        for (size_t count : counts) {
            for (bool masked : {false, true}) {
                // Sixteen spare pixels follow the counted ones, so a lane that writes past the
                // count changes something the comparison sees.
                Pic row(int(count) + 16, 1);
                std::vector<int> mask(row.px.size());
                std::vector<BYTE> maskBytes(row.px.size());
                for (size_t i = 0; i < row.px.size(); ++i) {
                    row.px[i] = uint32_t(rng.Next()) << 17 ^ uint32_t(rng.Next()) << 2 ^ uint32_t(rng.Next());
                    // About a third of the pixels are unselected. The others get a lowest bit of
                    // 1, so a draw of 0 becomes 1 and one of 6 becomes 7: even the smallest
                    // nonzero value has to count as selected.
                    mask[i] = masked ? (rng.Next() % 3 == 0 ? 0 : rng.Next() % 256 | 1) : 1;
                    maskBytes[i] = BYTE(mask[i]);
                }
                // Only the reference's mask is cleared here. The bytes handed to the lanes keep
                // their nonzero values past the count, so the count alone has to stop them.
                std::fill(mask.begin() + std::ptrdiff_t(count), mask.end(), 0);   // past the end: untouched
                Image32 image = ImageOf(row);
                ImageKit::RemoveRedEye(image.Row(0), masked ? maskBytes.data() : nullptr, count, drop, lanes);
                Pic expected = row;
                kitref::RedEye(expected, 0.8f, mask);
                ASSERT_EQ(PicOf(image), expected) << "lanes " << int(lanes) << " count " << count << " masked " << masked;
            }
        }
    }
    // A selection through the whole picture's call.
    const Pic start = PicCoded(67, 9);
    std::vector<int> mask(start.px.size());
    std::vector<BYTE> maskBytes(mask.size());
    // Selected and unselected pixels alternate in runs of five, with the phase shifted by one run
    // on each new row of 67. The assignment inside fills the reference's mask and the byte mask
    // together.
    for (size_t i = 0; i < mask.size(); ++i)
        maskBytes[i] = BYTE(mask[i] = (i / 5 + i / 67) % 2 ? 255 : 0);
    Image32 image = ImageOf(start);
    ImageKit::RedEyeRemove(image, 0.6f, maskBytes.data());
    Pic expected = start;
    kitref::RedEye(expected, 0.6f, mask);
    EXPECT_EQ(PicOf(image), expected);
}

// The rows of the 3 x 3 median and of the grey conversion give the same
// bytes in AVX2 lanes as in plain code, over every width around the lanes'
// sizes (the median's against its network of exchanges spelt out, the
// grey's against KitGrey).
TEST(KitFilters, MedianAndGreyRowsAreTheSameInEveryLane)
{
    if (!ImageKit::CpuHasAvx2())
        GTEST_SKIP() << "this processor has no AVX2";
    kitref::Lcg rng(5);
    std::vector<size_t> widths;
    for (size_t n = 0; n <= 70; ++n)
        widths.push_back(n);
    for (size_t n : {127, 128, 129, 1921})
        widths.push_back(n);
    for (size_t w : widths) {
        const size_t bytes = 4 * w;
        std::vector<BYTE> rows[3];
        for (std::vector<BYTE>& row : rows) {
            // The window's three pixels lie 4 bytes apart, so output byte i reads offsets i, i + 4
            // and i + 8. The last one reaches bytes + 7, hence 8 extra bytes in each row.
            row.resize(bytes + 8);
            for (BYTE& b : row)
                b = BYTE(rng.Next() >> 3);
        }
        // One marker byte follows each output. If just one of the two versions writes past the
        // end, the vectors differ; the extra byte also keeps them from being empty at width 0.
        std::vector<BYTE> plain(bytes + 1, 0xEE), avx2(bytes + 1, 0xEE);
        ImageKit::MedianRow(rows[0].data(), rows[1].data(), rows[2].data(), bytes, plain.data(),
                            ImageKit::KitLanes::Plain);
        ImageKit::MedianRow(rows[0].data(), rows[1].data(), rows[2].data(), bytes, avx2.data(),
                            ImageKit::KitLanes::Avx2);
        ASSERT_EQ(plain, avx2) << "median over width " << w;
        for (size_t i = 0; i < bytes; ++i) {
            BYTE nine[9];
            for (size_t r = 0; r < 3; ++r)
                for (size_t k = 0; k < 3; ++k)
                    nine[3 * r + k] = rows[r][i + 4 * k];
            // Sorting the nine samples of one channel puts the median at index 4, a reference that
            // shares nothing with the network of exchanges.
            std::sort(nine, nine + 9);
            ASSERT_EQ(plain[i], nine[4]) << "median at byte " << i << " of width " << w;
        }
        std::vector<BYTE> greyPlain(w + 1, 0xEE), greyAvx2(w + 1, 0xEE);
        ImageKit::GreyRow(rows[0].data(), w, greyPlain.data(), ImageKit::KitLanes::Plain);
        ImageKit::GreyRow(rows[0].data(), w, greyAvx2.data(), ImageKit::KitLanes::Avx2);
        ASSERT_EQ(greyPlain, greyAvx2) << "grey over width " << w;
        // Pixels lie in memory as blue, green, red, alpha, so offsets 2, 1 and 0 hand KitGrey red,
        // green and blue; alpha plays no part.
        for (size_t x = 0; x < w; ++x)
            ASSERT_EQ(greyPlain[x], ImageKit::KitGrey(rows[0][4 * x + 2], rows[0][4 * x + 1], rows[0][4 * x]));
    }
}
