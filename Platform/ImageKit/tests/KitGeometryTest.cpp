// The kit image's geometry against permutations and against this test's
// own sampling, written from the formulas of KitImage.h.
#include "Platform/ImageKit/tests/KitFixtures.h"

#include <cmath>
#include <functional>
#include <numbers>

using namespace kitfix;
using ImageKit::Interpolation;
using ImageKit::Overflow;

namespace {

// Checks that every kit pixel (x, y) of after holds the coded values of
// the pixel from(x, y) of a coded w x h picture; the selection too unless
// it stays.
void ExpectPermutation(const KitImage& after, int w, int h, const std::function<POINT(int, int)>& from,
                       bool selectionMoves)
{
    // The size comes from after, not from w and h, since a quarter turn swaps the sides and a crop
    // makes them smaller.
    for (int y = 0; y < after.Height(); ++y)
        for (int x = 0; x < after.Width(); ++x) {
            const POINT p = from(x, y);
            // A source outside the coded picture would give made-up expected values. The assertion
            // ends only this helper, not the test that called it.
            ASSERT_TRUE(p.x >= 0 && p.x < w && p.y >= 0 && p.y < h);
            EXPECT_TRUE(SameColour(after.PixelColor(x, y), CodedColour(p.x, p.y))) << x << "," << y;
            EXPECT_EQ(after.AlphaGet(x, y), CodedAlpha(p.x, p.y)) << x << "," << y;
            // A selection that stays still holds the codes of its own coordinates, which makes
            // sense only while the picture keeps its size.
            EXPECT_EQ(after.SelectionGet(x, y), selectionMoves ? CodedSelection(p.x, p.y) : CodedSelection(x, y));
        }
}

// ------------------------------------------------ the test's own sampling

double Keys(double t, double a)
{
    // The kernel is even, so one side is enough. With a = -0.5, t = 0.5 gives 0.5625 and t = 1.5
    // gives -0.0625; both sides together sum to 1.
    t = std::fabs(t);
    if (t <= 1)
        return (a + 2) * t * t * t - (a + 3) * t * t + 1;
    return t < 2 ? a * t * t * t - 5 * a * t * t + 8 * a * t - 4 * a : 0;
}

// The limit at 0 is given outright, as the quotient there would be 0 / 0.
double Sinc(double u) { return u == 0 ? 1 : std::sin(std::numbers::pi * u) / (std::numbers::pi * u); }

double Kernel(Interpolation m, double t)
{
    const double a = std::fabs(t);
    switch (m) {
    case Interpolation::Bilinear: return a < 1 ? 1 - a : 0;
    case Interpolation::BicubicHard: return Keys(a, -1);
    case Interpolation::BicubicSoft: return Keys(a, -0.5);
    // The two pieces meet at a = 1, where both give 1/6. On a whole position the weights are 1/6,
    // 2/3 and 1/6, so unlike the cubics above this kernel smooths even where no pixel moves.
    case Interpolation::BSpline: return a <= 1 ? 2.0 / 3 - a * a + a * a * a / 2 : a < 2 ? std::pow(2 - a, 3) / 6 : 0;
    case Interpolation::Lanczos: return a < 3 ? Sinc(a) * Sinc(a / 3) : 0;
    case Interpolation::Hermite: return a <= 1 ? 2 * a * a * a - 3 * a * a + 1 : 0;
    // The nearest pixel has no weights; Sampled returns before it would ask for them.
    default: return 0;
    }
}

// The reach of the kernel to each side in source pixels. It must agree with the ranges in Kernel:
// a smaller value would cut off taps that have weight, a larger one would only add zeros.
int Support(Interpolation m)
{
    return m == Interpolation::Bilinear || m == Interpolation::Hermite ? 1 : m == Interpolation::Lanczos ? 3 : 2;
}

// The pixel a tap takes, -1 for the fill.
long long Tap(long long i, long long n, Overflow o)
{
    if (i >= 0 && i < n)
        return i;
    // The remainder of a negative number is negative or zero in C++, hence the second n: with n =
    // 16, tap -1 gives -1, then 15.
    if (o == Overflow::Wrap)
        return ((i % n) + n) % n;
    if (o == Overflow::Repeat)
        return i < 0 ? 0 : n - 1;
    if (o == Overflow::Mirror) {
        // The pattern repeats every 2 n pixels and shows the edge pixel twice. With n = 16, tap -1
        // becomes 31 and then 0, tap 16 becomes 15 and tap 17 becomes 14.
        const long long m = ((i % (2 * n)) + 2 * n) % (2 * n);
        return m < n ? m : 2 * n - 1 - m;
    }
    return -1;
}

// Levels blue, green, red, alpha of screen pixel (i, j) of a picture.
std::array<double, 4> Levels(const KitImage& image, long long i, long long j)
{
    // Screen rows count from the top and kit rows from the bottom, so j is turned over. The order
    // blue, green, red, alpha must match the fill arrays and Distance.
    const RGBQUAD c = image.PixelColor(int(i), int(image.Height() - 1 - j), false);
    return {double(c.rgbBlue), double(c.rgbGreen), double(c.rgbRed), double(image.AlphaGet(int(i), int(image.Height() - 1 - j)))};
}

// Samples at (sx, sy) in screen coordinates where whole numbers are pixel centres. Colour and
// alpha are averaged as four independent levels, with no weighting of colour by alpha.
std::array<double, 4> Sampled(const KitImage& image, double sx, double sy, Interpolation m, Overflow o,
                              std::array<double, 4> fill)
{
    const long long w = image.Width(), h = image.Height();
    if (m == Interpolation::Nearest) {
        // Halves go up: 2.5 takes pixel 3. One axis outside is enough for the fill, which is
        // returned unrounded.
        const long long i = Tap((long long)std::floor(sx + 0.5), w, o), j = Tap((long long)std::floor(sy + 0.5), h, o);
        return i < 0 || j < 0 ? fill : Levels(image, i, j);
    }
    const int r = Support(m);
    std::array<double, 4> sum{};
    double total = 0;
    // Takes 2 r taps on each axis around the point: sx = 3.4 with r = 2 visits columns 2 to 5.
    for (long long j = (long long)std::floor(sy) - r + 1; j <= (long long)std::floor(sy) + r; ++j)
        for (long long i = (long long)std::floor(sx) - r + 1; i <= (long long)std::floor(sx) + r; ++i) {
            const double weight = Kernel(m, double(i) - sx) * Kernel(m, double(j) - sy);
            const long long ti = Tap(i, w, o), tj = Tap(j, h, o);
            const std::array<double, 4> v = ti < 0 || tj < 0 ? fill : Levels(image, ti, tj);
            for (int c = 0; c < 4; ++c)
                sum[c] += weight * v[c];
            // Taps that take the fill count here too, so a picture's edge fades into the fill
            // instead of being scaled back up. The division also corrects kernels such as Lanczos,
            // whose weights do not sum to exactly 1.
            total += weight;
        }
    // Kernels with negative lobes can overshoot, so the level is clamped to a byte's range as well
    // as rounded.
    for (double& v : sum)
        v = std::clamp(std::round(v / total), 0.0, 255.0);
    return sum;
}

// The greatest difference over the four levels, with row counted from the top of the screen.
// Expected levels are whole numbers by now, so the conversion to int loses nothing.
int Distance(const KitImage& image, int x, int row, const std::array<double, 4>& expected)
{
    const int y = image.Height() - 1 - row;
    const RGBQUAD c = image.PixelColor(x, y, false);
    const double got[4] = {double(c.rgbBlue), double(c.rgbGreen), double(c.rgbRed), double(image.AlphaGet(x, y))};
    double worst = 0;
    for (int k = 0; k < 4; ++k)
        worst = std::max(worst, std::fabs(got[k] - expected[size_t(k)]));
    return int(worst);
}

} // namespace

TEST(KitGeometry, MirrorFlipAndTurnsArePermutations)
{
    // Unequal sides make a mix-up of width and height show, and every code of so small a picture
    // fits a byte.
    const int w = 4, h = 2;
    KitImage image = Coded(w, h);
    ASSERT_TRUE(image.Mirror());
    // Mirroring moves colour and alpha but is expected to leave the selection where it was; the
    // same holds for the flip below, while the turns carry it along.
    ExpectPermutation(image, w, h, [&](int x, int y) { return POINT{w - 1 - x, y}; }, false);

    image = Coded(w, h);
    ASSERT_TRUE(image.Flip());
    ExpectPermutation(image, w, h, [&](int x, int y) { return POINT{x, h - 1 - y}; }, false);

    // Anticlockwise on the screen: kit pixel (x', y') of the turned picture
    // is the old (y', H - 1 - x').
    const auto left = [&](int x, int y) { return POINT{y, h - 1 - x}; };
    // Clockwise: new pixel (0, 0), bottom left on the screen, is old (3, 0), the bottom right.
    const auto right = [&](int x, int y) { return POINT{w - 1 - y, x}; };
    const auto half = [&](int x, int y) { return POINT{w - 1 - x, h - 1 - y}; };
    image = Coded(w, h);
    ASSERT_TRUE(image.RotateLeft());
    EXPECT_EQ(image.Width(), h);
    EXPECT_EQ(image.Height(), w);
    ExpectPermutation(image, w, h, left, true);
    image = Coded(w, h);
    ASSERT_TRUE(image.RotateRight());
    ExpectPermutation(image, w, h, right, true);

    // Free turns by right angles, exact and sampled with the nearest pixel.
    for (bool exact : {true, false})
        for (auto [angle, from] : std::vector<std::pair<float, std::function<POINT(int, int)>>>{
                 {90.0f, left}, {-270.0f, left}, {270.0f, right}, {-90.0f, right}, {180.0f, half}}) {
            image = Coded(w, h);
            // The bicubic kernel would blend neighbours if the turn were sampled off the pixel
            // centres, so the exact case asks for it and still expects untouched codes.
            const Interpolation method = exact ? Interpolation::BicubicSoft : Interpolation::Nearest;
            ASSERT_TRUE(image.Rotate(angle, method, Overflow::Repeat, nullptr, exact));
            ASSERT_EQ(image.Width(), angle == 180.0f ? w : h) << angle;
            ExpectPermutation(image, w, h, from, true);
        }
    // A quarter turn keeping a 4 x 2 size samples instead.
    image = Coded(w, h);
    // The turned 2 x 4 picture does not fit this frame, so only the size is checked.
    ASSERT_TRUE(image.Rotate(90, Interpolation::Nearest, Overflow::Repeat, nullptr, true, true));
    EXPECT_EQ(image.Width(), w);
    EXPECT_EQ(image.Height(), h);
}

TEST(KitGeometry, ThirtyDegreeTurnMatchesTheSamplingOfEveryInterpolationAndOverflow)
{
    // Alpha codes wrap here: pixel (15, 6) gives 256, stored as 0. The alpha plane thus has sharp
    // steps for the kernels to cross.
    const KitImage start = Coded(16, 12);
    const RGBQUAD given = ImageKit::Quad(50, 100, 200, 77);
    const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
    for (int m = 0; m < ImageKit::kInterpolations; ++m)
        for (int o = 0; o < ImageKit::kOverflows; ++o) {
            const auto method = Interpolation(m);
            const auto overflow = Overflow(o);
            KitImage image = start;
            ASSERT_TRUE(image.Rotate(30, method, overflow, &given));
            // The box around the turned picture, rounded up: 16 c + 12 s = 19.86 gives 20 wide,
            // and 16 s + 12 c = 18.39 gives 19 high.
            ASSERT_EQ(image.Width(), 20);
            ASSERT_EQ(image.Height(), 19);
            // Transparent is expected to ignore the given colour and use white with alpha 0. The
            // other row is the given colour in the order of Levels; overflows that always find a
            // pixel never use it.
            const std::array<double, 4> fill = overflow == Overflow::Transparent
                                                   ? std::array<double, 4>{255, 255, 255, 0}
                                                   : std::array<double, 4>{200, 100, 50, 77};
            int worst = 0;
            for (int row = 0; row < image.Height(); ++row)
                for (int x = 0; x < image.Width(); ++x) {
                    // Offset of the pixel's centre from the middle of the 20 x 19 result. It is
                    // turned back about the middle of the old picture, (8, 6), and the last 0.5
                    // returns to whole-number centres. Pixel x = 10 in row 9 has offset (0.5, 0)
                    // and samples (7.93, 5.75).
                    const double dx = x + 0.5 - 10, dy = row + 0.5 - 9.5;
                    const auto expected = Sampled(start, 8 + dx * c - dy * s - 0.5, 6 + dx * s + dy * c - 0.5, method,
                                                  overflow, fill);
                    worst = std::max(worst, Distance(image, x, row, expected));
                }
            // The nearest pixel is copied, so it must match exactly; weighted sums may differ by
            // two levels.
            EXPECT_LE(worst, method == Interpolation::Nearest ? 0 : 2) << "method " << m << " overflow " << o;
            // Relies on the order of the enumerators: each overflow up to this one must take the
            // given colour.
            if (o <= int(Overflow::BackgroundOrWhite)) {
                // The corners lie outside: the colour given, alpha included.
                const RGBQUAD corner = image.PixelColor(0, 0, false);
                // Kit pixel (0, 0) samples about 5.2 pixels left of the old picture, beyond even
                // the three-pixel reach of Lanczos, so no picture pixel mixes in.
                EXPECT_TRUE(SameColour(corner, given));
                EXPECT_EQ(image.AlphaGet(0, 0), 77);
            }
        }
}

TEST(KitGeometry, BackgroundOverflowsWithoutAColourTakeTheirOwnFill)
{
    KitImage start = Coded(16, 12, false, false);
    start.SetBackground(ImageKit::Quad(9, 8, 7, 255));
    // The picture has a background set, yet the black case still expects black, while the white
    // case expects that background.
    const struct {
        Overflow overflow;
        RGBQUAD fill;
    } cases[] = {{Overflow::BackgroundOrCorner, CodedColour(0, 0)},
                 {Overflow::BackgroundOrBlack, ImageKit::Quad(0, 0, 0)},
                 {Overflow::BackgroundOrWhite, ImageKit::Quad(9, 8, 7)}};
    for (const auto& k : cases) {
        KitImage image = start;
        ASSERT_TRUE(image.Rotate(45, Interpolation::Bilinear, k.overflow));
        // An opaque fill must not bring an alpha plane into being; the transparent overflow below
        // has to create one, clear outside and 255 in the middle.
        EXPECT_FALSE(image.AlphaIsValid());
        EXPECT_TRUE(SameColour(image.PixelColor(0, 0), k.fill)) << int(k.overflow);
    }
    KitImage image = start;
    ASSERT_TRUE(image.Rotate(45, Interpolation::Bilinear, Overflow::Transparent));
    ASSERT_TRUE(image.AlphaIsValid());
    EXPECT_EQ(image.AlphaGet(0, 0), 0);
    EXPECT_EQ(image.AlphaGet(image.Width() / 2, image.Height() / 2), 255);
}

TEST(KitGeometry, ShrinkingAveragesAndResamplingFollowsTheSeparableKernels)
{
    // 4 x 4 to 2 x 2: each pixel the rounded mean of its 2 x 2 box.
    KitImage box = Coded(4, 4);
    ASSERT_TRUE(box.ShrinkByAveraging(2, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            int sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    const RGBQUAD c = CodedColour(2 * x + i, 2 * y + j);
                    sum[0] += c.rgbRed, sum[1] += c.rgbGreen, sum[2] += c.rgbBlue, sum[3] += CodedAlpha(2 * x + i, 2 * y + j);
                }
            const RGBQUAD got = box.PixelColor(x, y);
            // Adding 2 before dividing by 4 rounds halves up: the first box's alphas 100, 110, 101
            // and 111 sum to 422, a mean of 105.5, and give 106.
            EXPECT_EQ(got.rgbRed, (sum[0] + 2) / 4);
            EXPECT_EQ(got.rgbGreen, (sum[1] + 2) / 4);
            EXPECT_EQ(got.rgbBlue, (sum[2] + 2) / 4);
            EXPECT_EQ(box.AlphaGet(x, y), (sum[3] + 2) / 4);
        }
    KitImage bigger = Coded(4, 4);
    // The arguments are the new size, and one side larger than the old is enough for a refusal
    // that leaves the picture alone.
    EXPECT_FALSE(bigger.ShrinkByAveraging(5, 2));
    EXPECT_EQ(bigger.Width(), 4);

    const KitImage start = Smooth(16, 12);
    for (int m = 1; m < ImageKit::kInterpolations; ++m)
        for (auto [nw, nh] : {std::pair{7, 5}, std::pair{23, 17}}) {
            const auto method = Interpolation(m);
            KitImage image = start;
            // One size shrinks both sides and the other enlarges both, so the widened and the
            // plain kernel are each tried.
            ASSERT_TRUE(image.Resample(nw, nh, method, Overflow::Repeat));
            ASSERT_EQ(image.Width(), nw);
            // The test's own separable passes, rows first, unrounded between.
            auto taps = [&](int from, int to, int x) {
                std::vector<std::pair<long long, double>> out;
                // s is the new pixel's centre in old coordinates; f widens the kernel when
                // shrinking and stays 1 when enlarging. From 16 to 7, pixel 0 has s = 0.64 and f =
                // 2.29, so Bilinear visits taps -1 to 2.
                const double s = (x + 0.5) * from / to - 0.5, f = std::max(1.0, double(from) / to);
                double total = 0;
                for (long long i = (long long)std::ceil(s - Support(method) * f); i <= (long long)std::floor(s + Support(method) * f); ++i) {
                    const double weight = Kernel(method, (double(i) - s) / f);
                    // Taps beyond the edge repeat the edge pixel, which may be listed several
                    // times; its weights then add up in the sum.
                    out.push_back({Tap(i, from, Overflow::Repeat), weight});
                    total += weight;
                }
                for (auto& t : out)
                    t.second /= total;
                return out;
            };
            int worst = 0;
            for (int row = 0; row < nh; ++row)
                for (int x = 0; x < nw; ++x) {
                    std::array<double, 4> sum{};
                    // With nothing rounded between passes, one sum over products of the two
                    // weights equals two separate passes. The 12 and 16 are the sides of start.
                    for (auto [j, wy] : taps(12, nh, row))
                        for (auto [i, wx] : taps(16, nw, x)) {
                            const auto v = Levels(start, i, j);
                            for (int k = 0; k < 4; ++k)
                                sum[k] += wx * wy * v[k];
                        }
                    for (double& v : sum)
                        v = std::clamp(std::round(v), 0.0, 255.0);
                    worst = std::max(worst, Distance(image, x, row, sum));
                }
            EXPECT_LE(worst, 1) << "method " << m << " to " << nw;
        }
}

TEST(KitGeometry, CropAndExpansionAreExact)
{
    KitImage image = Coded(6, 5);
    // Screen rows 1 .. 3 are kit rows 3 .. 1.
    ASSERT_TRUE(image.Crop(RECT{2, 1, 5, 4}));
    ASSERT_EQ(image.Width(), 3);
    ASSERT_EQ(image.Height(), 3);
    // The rectangle's right and bottom are excluded. Its last screen row, 3, is kit row 1 of the
    // old five, hence y + 1.
    ExpectPermutation(image, 6, 5, [](int x, int y) { return POINT{x + 2, y + 1}; }, true);
    EXPECT_FALSE(image.Crop(RECT{5, 5, 9, 9}));
    EXPECT_EQ(image.Width(), 3);

    image = Coded(3, 2);
    const RGBQUAD fill = ImageKit::Quad(1, 2, 3, 44);
    // The order is left, top, right, bottom: the width is 1 + 3 + 3 = 7 and the height 2 + 2 + 4 =
    // 8.
    ASSERT_TRUE(image.Expand(1, 2, 3, 4, fill));
    ASSERT_EQ(image.Width(), 7);
    ASSERT_EQ(image.Height(), 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 7; ++x) {
            // The old picture sits 1 from the left and 4 from the bottom.
            const bool inside = x >= 1 && x < 4 && y >= 4 && y < 6;
            const RGBQUAD c = image.PixelColor(x, y, false);
            EXPECT_TRUE(SameColour(c, inside ? CodedColour(x - 1, y - 4) : fill)) << x << "," << y;
            EXPECT_EQ(image.AlphaGet(x, y), inside ? CodedAlpha(x - 1, y - 4) : 44);
            // The border takes the fill's alpha of 44 but is left unselected.
            EXPECT_EQ(image.SelectionGet(x, y), inside ? CodedSelection(x - 1, y - 4) : 0);
        }
    EXPECT_FALSE(image.Expand(-1, 0, 0, 0, fill));
    EXPECT_FALSE(image.Expand(70000, 0, 0, 0, fill));
    EXPECT_EQ(image.Width(), 7);
}

TEST(KitGeometry, BadArgumentsLeaveThePictureAsItWas)
{
    KitImage image = Coded(5, 4);
    const KitImage before = image;
    EXPECT_FALSE(image.Rotate(NAN, Interpolation::Bilinear, Overflow::Repeat));
    EXPECT_FALSE(image.Rotate(INFINITY, Interpolation::Bilinear, Overflow::Repeat));
    EXPECT_FALSE(image.Rotate(10, Interpolation(7), Overflow::Repeat));
    EXPECT_FALSE(image.Rotate(10, Interpolation::Bilinear, Overflow(-1)));
    EXPECT_FALSE(image.Resample(0, 4, Interpolation::Bilinear, Overflow::Repeat));
    EXPECT_FALSE(image.Resample(70000, 4, Interpolation::Bilinear, Overflow::Repeat));
    // Each side is below the 70000 refused above, but together they make 1.6 thousand million
    // pixels, so the area has to be limited too.
    EXPECT_FALSE(image.Resample(40000, 40000, Interpolation::Bilinear, Overflow::Repeat));
    EXPECT_FALSE(image.ResampleNearest(-3, 2));
    EXPECT_FALSE(image.Skew(NAN, 0, 0, 0, false));
    EXPECT_FALSE(image.LastError().empty());
    // Asserted before the loops, which read 5 x 4 pixels.
    ASSERT_EQ(image.Width(), 5);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            ASSERT_TRUE(SameColour(image.PixelColor(x, y), before.PixelColor(x, y)));
            ASSERT_EQ(image.AlphaGet(x, y), before.AlphaGet(x, y));
        }
    KitImage empty;
    EXPECT_FALSE(empty.Mirror());
    EXPECT_FALSE(empty.Rotate(30, Interpolation::Bilinear, Overflow::Repeat));
}

TEST(KitGeometry, APalettePictureKeepsItsDepthThroughTurnsAndResampling)
{
    KitImage image = Coded(9, 7, false, false);
    ASSERT_TRUE(image.DecreaseBpp(4, false));
    const KitImage before = image;
    ASSERT_TRUE(image.Rotate(90, Interpolation::Nearest, Overflow::Repeat));
    EXPECT_EQ(image.Bpp(), 4);
    // The indices themselves must move, not just matching colours. This is the left turn's mapping
    // with an old height of 7.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(image.PixelIndex(x, y), before.PixelIndex(y, 6 - x));
    // Blending makes colours the palette may lack, so from here only the depth is checked, each
    // step working on the result of the last.
    ASSERT_TRUE(image.Rotate(20, Interpolation::Bilinear, Overflow::Mirror));
    EXPECT_EQ(image.Bpp(), 4);
    ASSERT_TRUE(image.Resample(5, 5, Interpolation::Lanczos, Overflow::Repeat));
    EXPECT_EQ(image.Bpp(), 4);
    ASSERT_TRUE(image.ResampleBilinear(11, 3));
    EXPECT_EQ(image.Bpp(), 4);
    EXPECT_EQ(image.Width(), 11);
}
