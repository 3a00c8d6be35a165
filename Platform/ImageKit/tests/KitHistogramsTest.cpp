// Level histograms (whole, by group of levels and within groups), level
// bounds and the equalise shift through every choice of loops against plain
// counts, and the histogram stretch and equalisation against
// loops written from their formulas.
#include "Platform/ImageKit/ImageKitFilters.h"
#include "Platform/ImageKit/KitHistograms.h"
#include "Platform/ImageKit/KitImage.h"
#include "tests/support/SanitizerSample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using ImageKit::GreyWeights;
using ImageKit::Image32;
using ImageKit::KitImage;
using ImageKit::KitLanes;

constexpr KitLanes kHistogramLanes[] = {KitLanes::Widest, KitLanes::Avx2, KitLanes::Plain};
constexpr GreyWeights kGreyWeights[] = {GreyWeights::Kit, GreyWeights::Filters};

// The rows of a full-size picture (fewer in the sanitizer build, see
// SanitizerSample.h).
constexpr int kFullRows = 1080 / sanitizersample::kSanitizerSample;

int GreyByWeights(const BYTE* p, GreyWeights weights)
{
    const int r = p[2], g = p[1], b = p[0];
    return weights == GreyWeights::Kit ? (306 * r + 601 * g + 117 * b) >> 10 : (30 * r + 59 * g + 11 * b) / 100;
}

// Red, green, blue, grey.
using LevelTables = std::array<std::array<long long, 256>, 4>;

LevelTables PlainLevels(const Image32& picture, GreyWeights weights)
{
    LevelTables t{};
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const BYTE* p = picture.Row(y) + 4 * x;
            ++t[0][p[2]], ++t[1][p[1]], ++t[2][p[0]], ++t[3][size_t(GreyByWeights(p, weights))];
        }
    return t;
}

// Every colour of the sampled red levels (see SanitizerSample.h) once, in
// order, 4096 a row; the fourth bytes random.
Image32 EveryColourPicture()
{
    std::vector<uint32_t> rows;
    for (uint32_t row = 0; row < 4096; ++row)
        if (sanitizersample::SampledLevel(int(row >> 4)))
            rows.push_back(row);
    std::mt19937 random(3);
    Image32 picture(4096, int(rows.size()));
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < 4096; ++x) {
            const uint32_t colour = rows[size_t(y)] << 12 | uint32_t(x);
            const uint32_t pixel = colour | uint32_t(random()) << 24;
            std::memcpy(picture.Row(y) + 4 * x, &pixel, 4);
        }
    return picture;
}

// Smooth light with noise, as a photograph has it (runs of nearby greys),
// or with spread levels; the fourth bytes random.
Image32 HistogramPicture(int w, int h, unsigned seed, int spread)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-spread, spread);
    Image32 picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE* p = picture.Row(y) + 4 * x;
            const int base[3] = {40 + 170 * x / std::max(1, w), 200 - 150 * y / std::max(1, h), 90 + (x + y) % 60};
            for (int c = 0; c < 3; ++c)
                p[c] = BYTE(std::clamp(base[c] + noise(random), 0, 255));
            p[3] = BYTE(random());
        }
    return picture;
}

// Grey pixels (blue = green = red, the same grey by either weights) of two
// levels mixed in every group of 64.
Image32 TwoGreysPicture(int a, int b)
{
    Image32 picture(1088, 2);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            BYTE* p = picture.Row(y) + 4 * x;
            p[0] = p[1] = p[2] = BYTE(x % 3 ? a : b);
            p[3] = 255;
        }
    return picture;
}

// Counts through a lane into tables that already hold 7 of each level
// (counts are added); the tables not asked for are left null.
LevelTables LaneLevels(const Image32& picture, GreyWeights weights, KitLanes lanes, bool colours, bool grey)
{
    LevelTables t;
    for (auto& table : t)
        table.fill(7);
    ImageKit::CountLevels(picture, colours ? t[0].data() : nullptr, colours ? t[1].data() : nullptr,
                          colours ? t[2].data() : nullptr, grey ? t[3].data() : nullptr, weights, lanes);
    for (auto& table : t)
        for (long long& n : table)
            n -= 7;
    if (!colours)
        t[0] = t[1] = t[2] = {};
    if (!grey)
        t[3] = {};
    return t;
}

// The least and greatest red, green and blue of plain counts (255 and 0 when
// there are none) against each lane's bounds.
void ExpectLanesBoundAsPlain(const Image32& picture, const LevelTables& plain, const std::string& name)
{
    std::array<BYTE, 3> least{}, greatest{};
    for (size_t c = 0; c < 3; ++c) {
        const auto& t = plain[c];
        const auto first = std::find_if(t.begin(), t.end(), [](long long n) { return n > 0; });
        const auto last = std::find_if(t.rbegin(), t.rend(), [](long long n) { return n > 0; });
        least[c] = first == t.end() ? 255 : BYTE(first - t.begin());
        greatest[c] = last == t.rend() ? 0 : BYTE(t.rend() - last - 1);
    }
    for (KitLanes lanes : kHistogramLanes) {
        std::array<BYTE, 3> lo, hi;
        ImageKit::LevelBounds(picture, lo.data(), hi.data(), lanes);
        EXPECT_EQ(lo, least) << name << ", lanes " << int(lanes);
        EXPECT_EQ(hi, greatest) << name << ", lanes " << int(lanes);
    }
}

// Counts of red, green and blue by group of 16 levels, and by level within
// some groups (all, the ends, one apart from another, none, more for some
// colours than for others), in every lane against plain counts; both are
// added to tables that hold 7 of each.
void ExpectLanesGroupAsPlain(const Image32& picture, const LevelTables& plain, const std::string& name)
{
    const unsigned wanted[][3] = {{0xFFFF, 0xFFFF, 0xFFFF},
                                  {0x8001, 0x0000, 0x0180},
                                  {0x0010, 0x4000, 0x0001},
                                  {0x0008, 0x0300, 0x7010}};
    for (KitLanes lanes : kHistogramLanes) {
        const std::string what = name + ", lanes " + std::to_string(int(lanes));
        std::array<std::array<long long, 16>, 3> groups, expectedGroups{};
        for (size_t c = 0; c < 3; ++c) {
            groups[c].fill(7);
            for (size_t v = 0; v < 256; ++v)
                expectedGroups[c][v / 16] += plain[c][v];
        }
        ImageKit::CountLevelGroups(picture, groups[0].data(), groups[1].data(), groups[2].data(), lanes);
        for (auto& table : groups)
            for (long long& n : table)
                n -= 7;
        EXPECT_EQ(groups, expectedGroups) << what;
        for (const auto& groupsWanted : wanted) {
            LevelTables within, expected{};
            for (size_t c = 0; c < 3; ++c) {
                within[c].fill(7);
                for (size_t v = 0; v < 256; ++v)
                    expected[c][v] = (groupsWanted[c] >> (v / 16) & 1) ? plain[c][v] : 0;
            }
            ImageKit::CountLevelsWithin(picture, groupsWanted, within[0].data(), within[1].data(), within[2].data(),
                                        lanes);
            for (size_t c = 0; c < 3; ++c)
                for (long long& n : within[c])
                    n -= 7;
            within[3] = {};
            EXPECT_EQ(within, expected) << what << ", groups " << groupsWanted[0] << " " << groupsWanted[1] << " "
                                        << groupsWanted[2];
        }
    }
}

void ExpectLanesCountAsPlain(const Image32& picture, const std::string& name)
{
    const LevelTables levels = PlainLevels(picture, GreyWeights::Kit);
    ExpectLanesBoundAsPlain(picture, levels, name);
    ExpectLanesGroupAsPlain(picture, levels, name);
    for (GreyWeights weights : kGreyWeights) {
        const LevelTables plain = PlainLevels(picture, weights);
        LevelTables colours = plain, grey = {};
        colours[3] = {};
        grey[3] = plain[3];
        for (KitLanes lanes : kHistogramLanes) {
            const std::string what = name + ", weights " + std::to_string(int(weights)) + ", lanes " +
                                     std::to_string(int(lanes));
            EXPECT_EQ(LaneLevels(picture, weights, lanes, true, true), plain) << what;
            EXPECT_EQ(LaneLevels(picture, weights, lanes, true, false), colours) << what;
            EXPECT_EQ(LaneLevels(picture, weights, lanes, false, true), grey) << what;
        }
    }
}

// clamp(level + shift[grey]) on each colour byte, the fourth kept.
Image32 PlainShift(const Image32& picture, const int shift[256])
{
    Image32 out(picture.Width(), picture.Height());
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const BYTE* p = picture.Row(y) + 4 * x;
            BYTE* q = out.Row(y) + 4 * x;
            const int d = shift[GreyByWeights(p, GreyWeights::Filters)];
            for (int c = 0; c < 3; ++c)
                q[c] = BYTE(std::clamp(p[c] + d, 0, 255));
            q[3] = p[3];
        }
    return out;
}

bool SamePixels(const Image32& a, const Image32& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.Row(y), b.Row(y), 4 * size_t(a.Width())) != 0)
            return false;
    return true;
}

Image32 CopyOf(const Image32& picture)
{
    Image32 copy(picture.Width(), picture.Height());
    for (int y = 0; y < picture.Height(); ++y)
        std::memcpy(copy.Row(y), picture.Row(y), 4 * size_t(picture.Width()));
    return copy;
}

void ExpectLanesShiftAsPlain(const Image32& picture, const std::string& name)
{
    std::mt19937 random(11);
    int shift[256];
    for (int& d : shift)
        d = int(random() % 601) - 300;
    shift[0] = -255, shift[1] = 255, shift[2] = 0;
    const Image32 expected = PlainShift(picture, shift);
    for (KitLanes lanes : kHistogramLanes) {
        Image32 shifted = CopyOf(picture);
        ImageKit::ShiftByGrey(shifted, shift, lanes);
        EXPECT_TRUE(SamePixels(shifted, expected)) << name << ", lanes " << int(lanes);
    }
}

// The stretch from its formulas: the ends are the first levels from each
// side past threshold x count pixels (counted the same way from both
// sides), the table clamp((v - lo) x 255 / (hi - lo)) when hi > lo.
void StretchFromFormulas(const std::array<long long, 256>& counts, double threshold, BYTE table[256])
{
    long long total = 0;
    for (long long n : counts)
        total += n;
    const double limit = threshold * double(total);
    int lo = 0, hi = 255;
    for (long long run = counts[0]; lo < 255 && double(run) <= limit; run += counts[size_t(++lo)]) {
    }
    for (long long run = counts[255]; hi > 0 && double(run) <= limit; run += counts[size_t(--hi)]) {
    }
    for (int v = 0; v < 256; ++v)
        table[v] = BYTE(hi > lo ? std::clamp((v - lo) * 255 / (hi - lo), 0, 255) : v);
}

// The kit picture's stored colours (palette entries for a paletted one).
std::vector<RGBQUAD> ColoursOf(const KitImage& image)
{
    std::vector<RGBQUAD> colours;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            colours.push_back(image.PixelColor(x, y, false));
    return colours;
}

void ExpectStretchAsFormulas(const KitImage& image, const std::string& name)
{
    const std::vector<RGBQUAD> before = ColoursOf(image);
    LevelTables counts{};
    for (const RGBQUAD& c : before) {
        ++counts[0][c.rgbRed], ++counts[1][c.rgbGreen], ++counts[2][c.rgbBlue];
        ++counts[3][size_t((306 * c.rgbRed + 601 * c.rgbGreen + 117 * c.rgbBlue) >> 10)];
    }
    std::array<long long, 256> summed;
    for (int v = 0; v < 256; ++v)
        summed[size_t(v)] = counts[0][size_t(v)] + counts[1][size_t(v)] + counts[2][size_t(v)];
    // Besides fixed shares, half a level's share and a whole one: the lone
    // extreme levels of a picture stay ends below one and drop out at it.
    const double levels = double(before.size());
    for (int method = 0; method < 3; ++method)
        for (double threshold : {0.0, 0.5 / levels, 1 / levels, 0.005, 0.3}) {
            BYTE tables[3][256];
            for (int c = 0; c < 3; ++c)
                StretchFromFormulas(method == 0 ? counts[3] : method == 1 ? summed : counts[size_t(c)], threshold,
                                    tables[c]);
            KitImage stretched = image;
            ASSERT_TRUE(stretched.HistogramStretch(method, threshold));
            const std::vector<RGBQUAD> after = ColoursOf(stretched);
            size_t wrong = 0;
            for (size_t i = 0; i < before.size(); ++i)
                wrong += after[i].rgbRed != tables[0][before[i].rgbRed] ||
                         after[i].rgbGreen != tables[1][before[i].rgbGreen] ||
                         after[i].rgbBlue != tables[2][before[i].rgbBlue];
            EXPECT_EQ(wrong, 0u) << name << ", method " << method << ", threshold " << threshold;
        }
}

// Equalisation from its formulas: cumulative grey counts c(v), c0 the first
// non-zero one, N all pixels; v maps to (2 x 255 x max(0, c(v) - c0) + N -
// c0) / (2 (N - c0)) (v itself when N = c0), and each colour byte moves by
// the change of its pixel's grey, clamped.
void EqualiseFromFormulas(Image32& picture)
{
    long long counts[256] = {};
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            ++counts[GreyByWeights(picture.Row(y) + 4 * x, GreyWeights::Filters)];
    long long cumulative[256], run = 0, first = 0;
    for (int v = 0; v < 256; ++v) {
        cumulative[v] = run += counts[v];
        if (first == 0)
            first = run;
    }
    int shift[256];
    for (int v = 0; v < 256; ++v)
        shift[v] = run == first ? 0
                                : int((2 * 255 * std::max(0LL, cumulative[v] - first) + run - first) /
                                      (2 * (run - first))) - v;
    picture = PlainShift(picture, shift);
}

KitImage PalettedPicture(unsigned seed)
{
    std::mt19937 random(seed);
    KitImage image;
    EXPECT_TRUE(image.Create(203, 117, 8));
    RGBQUAD palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = ImageKit::Quad(int(random() % 90) + 60, int(random() % 256), int(random() % 40) + 100,
                                    int(random() % 256));
    EXPECT_TRUE(image.SetPalette(palette, 256));
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            image.SetPixelIndex(x, y, BYTE(random() % 200));
    return image;
}

KitImage KitPictureOf(const Image32& picture)
{
    KitImage image;
    EXPECT_TRUE(image.CreateFromImage32(CopyOf(picture)));
    return image;
}

} // namespace

// Every colour, photograph-like rows (greys counted by windows of levels),
// spread ones (counted pixel by pixel) and two greys far apart, in every
// lane, each table alone and all together, by groups of levels and within
// groups, and the bounds of the levels.
TEST(KitHistograms, EveryLaneCountsAsThePlainCount)
{
    ExpectLanesCountAsPlain(EveryColourPicture(), "every colour");
    ExpectLanesCountAsPlain(HistogramPicture(1920, kFullRows, 5, 6), "photograph-like");
    ExpectLanesCountAsPlain(HistogramPicture(700, 300, 6, 120), "spread");
    // Levels 64 apart look alike by their low six bits: each pair within
    // eight windows of eight levels (8 w to 8 w + 7) or just beyond, and
    // the last window.
    const int pairs[][2] = {{0, 63}, {0, 64}, {7, 64}, {8, 71}, {8, 72}, {1, 130}, {192, 255}, {248, 255}};
    for (const auto& pair : pairs)
        ExpectLanesCountAsPlain(TwoGreysPicture(pair[0], pair[1]),
                                "greys " + std::to_string(pair[0]) + " and " + std::to_string(pair[1]));
}

// Row lengths 0 to 70 and about 128, 192, 256 and 512: groups of 64 pixels
// alone, in fours and after them, tails, and all together.
TEST(KitHistograms, EveryLaneCountsAndShiftsEveryRowLength)
{
    std::vector<int> widths = {127, 128, 129, 191, 192, 193, 255, 256, 257, 320, 511, 512, 513, 767, 1000};
    for (int w = 0; w <= 70; ++w)
        widths.push_back(w);
    for (int w : widths)
        for (int spread : {2, 128}) {
            const Image32 picture = HistogramPicture(w, 3, unsigned(w + 1), spread);
            const std::string name = std::to_string(w) + " wide, spread " + std::to_string(spread);
            ExpectLanesCountAsPlain(picture, name);
            ExpectLanesShiftAsPlain(picture, name);
        }
}

TEST(KitHistograms, EveryLaneShiftsEveryColourAsTheClampedSum)
{
    ExpectLanesShiftAsPlain(EveryColourPicture(), "every colour");
}

// The kit image's histograms, true colour and paletted, any tables left out.
TEST(KitHistograms, KitImageHistogramCountsTheStoredColours)
{
    const Image32 picture = HistogramPicture(333, 222, 8, 40);
    for (const KitImage& image : {KitPictureOf(picture), PalettedPicture(9)}) {
        LevelTables expected{};
        long largest = 0;
        for (const RGBQUAD& c : ColoursOf(image)) {
            ++expected[0][c.rgbRed], ++expected[1][c.rgbGreen], ++expected[2][c.rgbBlue];
            ++expected[3][size_t((306 * c.rgbRed + 601 * c.rgbGreen + 117 * c.rgbBlue) >> 10)];
        }
        for (const auto& table : expected)
            largest = std::max(largest, long(*std::max_element(table.begin(), table.end())));
        long tables[4][256];
        EXPECT_EQ(image.Histogram(tables[0], tables[1], tables[2], tables[3]), largest) << image.Bpp();
        for (int t = 0; t < 4; ++t)
            EXPECT_TRUE(std::equal(tables[t], tables[t] + 256, expected[size_t(t)].begin())) << image.Bpp() << t;
        long grey[256];
        EXPECT_EQ(image.Histogram(nullptr, nullptr, nullptr, grey),
                  long(*std::max_element(expected[3].begin(), expected[3].end())));
        EXPECT_TRUE(std::equal(grey, grey + 256, expected[3].begin())) << image.Bpp();
    }
}

// Three methods, thresholds 0, half and one pixel's share, 0.005 and 0.3, on
// a full-size photograph-like picture with an alpha plane and a selection
// (neither changes the result), on one with lone extreme levels and on a
// paletted one (its entries change, its indices not).
TEST(KitHistograms, StretchMatchesTheFormulas)
{
    KitImage photo = KitPictureOf(HistogramPicture(1920, kFullRows, 12, 6));
    ASSERT_TRUE(photo.SelectionCreate());
    ExpectStretchAsFormulas(photo, "photograph-like");
    ExpectStretchAsFormulas(KitPictureOf(HistogramPicture(640, 360, 13, 120)), "spread");
    Image32 lone = HistogramPicture(101, 53, 18, 6);
    const BYTE extremes[2][4] = {{255, 128, 128, 255}, {128, 0, 128, 255}};
    std::memcpy(lone.Row(7) + 4 * 9, extremes[0], 4);
    std::memcpy(lone.Row(52) + 4 * 100, extremes[1], 4);
    ExpectStretchAsFormulas(KitPictureOf(lone), "lone extremes");
    const KitImage paletted = PalettedPicture(14);
    ExpectStretchAsFormulas(paletted, "paletted");
    KitImage stretched = paletted;
    ASSERT_TRUE(stretched.HistogramStretch(2, 0.005));
    ASSERT_EQ(stretched.Bpp(), 8);
    for (int y = 0; y < paletted.Height(); ++y)
        for (int x = 0; x < paletted.Width(); ++x)
            ASSERT_EQ(stretched.PixelIndex(x, y), paletted.PixelIndex(x, y));
}

// Equalisation on a full-size photograph-like picture and a spread one
// (fourth bytes kept), and through the kit image's pixel pass on a paletted
// picture and on one with an alpha plane.
TEST(KitHistograms, EqualiseMatchesTheFormulas)
{
    for (int spread : {6, 120}) {
        const Image32 picture = HistogramPicture(1920, kFullRows, 15, spread);
        Image32 expected = CopyOf(picture);
        EqualiseFromFormulas(expected);
        Image32 equalised = CopyOf(picture);
        ImageKit::EqualiseHistogram(equalised);
        EXPECT_TRUE(SamePixels(equalised, expected)) << "spread " << spread;
    }
    for (KitImage image : {PalettedPicture(16), KitPictureOf(HistogramPicture(301, 77, 17, 30))}) {
        const bool alpha = image.AlphaIsValid();
        Image32 expected(image.Width(), image.Height());
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x) {
                const RGBQUAD c = image.PixelColor(x, y, false);
                const BYTE pixel[4] = {c.rgbBlue, c.rgbGreen, c.rgbRed, alpha ? image.AlphaRow(y)[x] : BYTE(255)};
                std::memcpy(expected.Row(y) + 4 * x, pixel, 4);
            }
        EqualiseFromFormulas(expected);
        ASSERT_TRUE(image.RunOnPixels([](Image32& p) { ImageKit::EqualiseHistogram(p); }));
        ASSERT_EQ(image.AlphaIsValid(), alpha);
        size_t wrong = 0;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x) {
                const RGBQUAD c = image.PixelColor(x, y, false);
                const BYTE* e = expected.Row(y) + 4 * x;
                wrong += c.rgbBlue != e[0] || c.rgbGreen != e[1] || c.rgbRed != e[2] ||
                         (alpha && image.AlphaRow(y)[x] != e[3]);
            }
        EXPECT_EQ(wrong, 0u) << "alpha " << alpha;
    }
}
