// The kit's whole-row paths (vector lanes, running windows, rows in cache)
// against the plain pixel-by-pixel forms they replace, over odd widths and
// heights, edges and every kind of level.
#include "Platform/ImageKit/ImageKitFilters.h"
#include "Platform/ImageKit/KitFilters.h"
#include "Platform/ImageKit/KitImage.h"
#include "Platform/ImageKit/tests/FilterReference.h"
#include "Platform/ImageKit/tests/KitFixtures.h"
#include "tests/support/SanitizerSample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <cstring>
#include <random>
#include <string>

namespace {

using kitref::Pic;

// A picture of random levels, a few of them at 0 and 255.
Pic FastPathPicture(int w, int h, unsigned seed)
{
    std::mt19937 random(seed);
    Pic p(w, h);
    for (uint32_t& c : p.px) {
        c = uint32_t(random());
        if (random() % 5 == 0)
            c |= 0x00FF00FFu;
        if (random() % 7 == 0)
            c &= 0xFFFF00FFu;
    }
    return p;
}

// Y, or U and V with greys kept, through tables, pixel by pixel through
// the kit's own conversions.
void YuvByPixel(BYTE* pixels, size_t count, const BYTE* y, const BYTE* uv)
{
    for (size_t n = 0; n < count; ++n, pixels += 4) {
        if (uv && pixels[0] == pixels[1] && pixels[1] == pixels[2])
            continue;
        RGBQUAD yuv = ImageKit::RGBtoYUV(RGBQUAD{pixels[0], pixels[1], pixels[2], 0});
        if (y)
            yuv.rgbRed = y[yuv.rgbRed];
        if (uv)
            yuv.rgbGreen = uv[yuv.rgbGreen], yuv.rgbBlue = uv[yuv.rgbBlue];
        const RGBQUAD rgb = ImageKit::YUVtoRGB(yuv);
        pixels[0] = rgb.rgbBlue, pixels[1] = rgb.rgbGreen, pixels[2] = rgb.rgbRed;
    }
}

void LumaByPixel(BYTE* pixels, size_t count, const BYTE table[256]) { YuvByPixel(pixels, count, table, nullptr); }

const std::pair<int, int> kFastPathSizes[] = {{1, 1}, {2, 1}, {1, 3}, {3, 2}, {5, 7}, {7, 5}, {17, 3}, {33, 9}};

// Y, then U and V each through its own table, pixel by pixel.
void ChromaByPixel(BYTE* pixels, size_t count, const BYTE* u, const BYTE* v)
{
    for (size_t n = 0; n < count; ++n, pixels += 4) {
        if (pixels[0] == pixels[1] && pixels[1] == pixels[2])
            continue;
        RGBQUAD yuv = ImageKit::RGBtoYUV(RGBQUAD{pixels[0], pixels[1], pixels[2], 0});
        yuv.rgbGreen = u[yuv.rgbGreen], yuv.rgbBlue = v[yuv.rgbBlue];
        const RGBQUAD rgb = ImageKit::YUVtoRGB(yuv);
        pixels[0] = rgb.rgbBlue, pixels[1] = rgb.rgbGreen, pixels[2] = rgb.rgbRed;
    }
}

int LumaOfPixel(const BYTE* p) { return ImageKit::RGBtoYUV(RGBQUAD{p[0], p[1], p[2], 0}).rgbRed; }

// Every choice of loops the processor offers (the widest first).
constexpr ImageKit::KitLanes kEveryLanes[] = {ImageKit::KitLanes::Widest, ImageKit::KitLanes::Avx2,
                                             ImageKit::KitLanes::Plain};

std::string LanesName(ImageKit::KitLanes lanes)
{
    return lanes == ImageKit::KitLanes::Widest ? "widest" : lanes == ImageKit::KitLanes::Avx2 ? "avx2" : "plain";
}

// A row's luma range, Y mapping and U, V mapping in every choice of loops:
// the same as pixel by pixel.
void ExpectLumaAndChromaAsPixelByPixel(const std::vector<BYTE>& bytes, size_t count, const BYTE table[256],
                                       const BYTE chroma[256])
{
    int wantLo = 255, wantHi = 0;
    for (size_t n = 0; n < count; ++n)
        wantLo = std::min(wantLo, LumaOfPixel(&bytes[4 * n])), wantHi = std::max(wantHi, LumaOfPixel(&bytes[4 * n]));
    std::vector<BYTE> luma = bytes, saturated = bytes;
    LumaByPixel(luma.data(), count, table);
    YuvByPixel(saturated.data(), count, nullptr, chroma);
    for (ImageKit::KitLanes lanes : kEveryLanes) {
        SCOPED_TRACE(LanesName(lanes) + ", " + std::to_string(count) + " pixels");
        int lo = -1, hi = -1;
        ImageKit::LumaRange(bytes.data(), count, lo, hi, lanes);
        EXPECT_EQ(lo, wantLo);
        EXPECT_EQ(hi, wantHi);
        std::vector<BYTE> got = bytes;
        ImageKit::MapLuma(got.data(), count, table, lanes);
        EXPECT_EQ(got, luma);
        got = bytes;
        ImageKit::MapChroma(got.data(), count, chroma, chroma, lanes);
        EXPECT_EQ(got, saturated);
    }
}

} // namespace

// Every colour (of the sampled red levels, see SanitizerSample.h) through
// every choice of loops (the lanes round in integers
// and hand levels near a half to the doubles: any slip shows somewhere
// among them), with a Y table, one table for U and V, two tables of which
// one moves 128 (so greys must be kept by a test of their own), and the
// luma range of every run of 16 and of 5: the same bytes and range as the
// conversions pixel by pixel, the fourth byte kept.
TEST(KitFastPaths, LumaRowsMatchThePixelConversions)
{
    BYTE table[256], other[256];
    for (int v = 0; v < 256; ++v)
        table[v] = BYTE(v * 7 % 256), other[v] = BYTE(255 - v / 2);
    constexpr size_t kSlice = 65536;
    std::vector<BYTE> slice(4 * kSlice);
    std::map<std::string, size_t> wrong;
    for (int r = 0; r < 256; ++r) {
        if (!sanitizersample::SampledLevel(r))
            continue;
        for (size_t n = 0; n < kSlice; ++n)
            std::memcpy(&slice[4 * n], std::array<BYTE, 4>{BYTE(n), BYTE(n >> 8), BYTE(r), BYTE(n ^ r)}.data(), 4);
        std::vector<BYTE> luma = slice, chroma = slice, pair = slice;
        std::vector<int> levels(kSlice);
        for (size_t n = 0; n < kSlice; ++n)
            levels[n] = LumaOfPixel(&slice[4 * n]);
        LumaByPixel(luma.data(), kSlice, table);
        YuvByPixel(chroma.data(), kSlice, nullptr, table);
        ChromaByPixel(pair.data(), kSlice, table, other);
        for (ImageKit::KitLanes lanes : kEveryLanes) {
            if (lanes == ImageKit::KitLanes::Plain && r % 64 != 5)
                continue; // the doubles themselves: a few slices suffice
            const std::string name = LanesName(lanes);
            std::vector<BYTE> got = slice;
            ImageKit::MapLuma(got.data(), kSlice, table, lanes);
            wrong[name + " luma"] += got != luma;
            got = slice;
            ImageKit::MapChroma(got.data(), kSlice, table, table, lanes);
            wrong[name + " chroma"] += got != chroma;
            got = slice;
            ImageKit::MapChroma(got.data(), kSlice, table, other, lanes);
            wrong[name + " two tables"] += got != pair;
            size_t wrongRanges = 0;
            for (size_t run : {size_t(16), size_t(5)})
                for (size_t n = 0; n + run <= kSlice; n += run) {
                    int lo = -1, hi = -1;
                    ImageKit::LumaRange(&slice[4 * n], run, lo, hi, lanes);
                    const auto [least, greatest] = std::minmax_element(&levels[n], &levels[n] + run);
                    wrongRanges += lo != *least || hi != *greatest;
                }
            wrong[name + " range"] += wrongRanges;
        }
    }
    for (const auto& [what, count] : wrong)
        EXPECT_EQ(count, 0u) << what;
}

// Every count from 0 to 140 (whole blocks of the lanes, the widest lanes'
// groups of eight and of four blocks, and every remainder after them),
// random levels with greys among them and any fourth byte.
TEST(KitFastPaths, LumaRowsOfEveryCountMatch)
{
    BYTE table[256], chroma[256];
    for (int v = 0; v < 256; ++v)
        table[v] = BYTE(255 - v), chroma[v] = BYTE(std::clamp(128 + (v - 128) * 3 / 2, 0, 255));
    for (size_t count = 0; count <= 140; ++count) {
        const Pic p = FastPathPicture(int(count) + 1, 1, unsigned(count));
        std::vector<BYTE> bytes(4 * count);
        std::copy_n(reinterpret_cast<const BYTE*>(p.px.data()), bytes.size(), bytes.begin());
        for (size_t grey = 0; grey < count; grey += 3)
            bytes[4 * grey + 1] = bytes[4 * grey + 2] = bytes[4 * grey];
        ExpectLumaAndChromaAsPixelByPixel(bytes, count, table, chroma);
    }
}

// Long rows whose every other pixel has a Y of an exact decimal half (the
// levels the lanes take again in the doubles), a whole number of blocks or
// not: the same bytes and range as pixel by pixel.
TEST(KitFastPaths, LumaRowsOfHalvesMatch)
{
    BYTE table[256], chroma[256];
    for (int v = 0; v < 256; ++v)
        table[v] = BYTE(v * 5 % 256), chroma[v] = BYTE(std::clamp(128 + (v - 128) * 2, 0, 255));
    std::vector<std::array<BYTE, 4>> halves;
    for (int c = 0; c < (1 << 24) && halves.size() < 4096; c += 7)
        if ((299 * (c >> 16) + 587 * ((c >> 8) & 0xFF) + 114 * (c & 0xFF)) % 1000 == 500)
            halves.push_back({BYTE(c), BYTE(c >> 8), BYTE(c >> 16), BYTE(c * 7)});
    ASSERT_GT(halves.size(), 1200u);
    for (size_t count : {size_t(511), size_t(512), size_t(520), size_t(1024), size_t(1201)}) {
        const Pic p = FastPathPicture(int(count), 1, unsigned(count));
        std::vector<BYTE> bytes(4 * count);
        std::copy_n(reinterpret_cast<const BYTE*>(p.px.data()), bytes.size(), bytes.begin());
        for (size_t n = 0; n < count; n += 2)
            std::memcpy(&bytes[4 * n], halves[n].data(), 4);
        ExpectLumaAndChromaAsPixelByPixel(bytes, count, table, chroma);
    }
}

// Every colour (of the sampled red levels) through every choice of loops,
// each as a run of 16 copies
// (whole blocks of both vector widths), so that its own U and V make the
// range: the least and greatest of the two as the conversion pixel by
// pixel gives them.
TEST(KitFastPaths, ChromaRangeOfEveryColourMatchesThePixelConversion)
{
    constexpr size_t kRun = 16, kSlice = 65536;
    std::vector<uint32_t> runs(kRun * kSlice);
    std::map<std::string, size_t> wrong;
    for (int r = 0; r < 256; ++r) {
        if (!sanitizersample::SampledLevel(r))
            continue;
        std::vector<std::pair<int, int>> want(kSlice);
        for (size_t n = 0; n < kSlice; ++n) {
            const uint32_t colour = uint32_t(n) | uint32_t(r) << 16 | uint32_t(n ^ r) << 24;
            std::fill_n(&runs[kRun * n], kRun, colour);
            const RGBQUAD yuv = ImageKit::RGBtoYUV(RGBQUAD{BYTE(n), BYTE(n >> 8), BYTE(r), 0});
            want[n] = std::minmax(int(yuv.rgbGreen), int(yuv.rgbBlue));
        }
        const BYTE* bytes = reinterpret_cast<const BYTE*>(runs.data());
        for (ImageKit::KitLanes lanes : kEveryLanes) {
            if (lanes == ImageKit::KitLanes::Plain && r % 64 != 5)
                continue; // the doubles themselves: a few slices suffice
            size_t& count = wrong[LanesName(lanes)];
            for (size_t n = 0; n < kSlice; ++n) {
                int lo = -1, hi = -1;
                ImageKit::ChromaRange(bytes + 4 * kRun * n, kRun, lo, hi, lanes);
                count += std::make_pair(lo, hi) != want[n];
            }
        }
    }
    for (const auto& [lanes, count] : wrong)
        EXPECT_EQ(count, 0u) << lanes;
}

// Every count from 0 to 70 (whole blocks of the lanes and every remainder)
// of random levels, greys and the colours at the ends of U and V among
// them: the range of the conversion pixel by pixel, 255 and 0 for none.
TEST(KitFastPaths, ChromaRangeOfEveryCountMatches)
{
    const std::array<BYTE, 4> ends[] = {{0, 255, 255, 9}, {255, 0, 0, 0}, {255, 255, 0, 255}, {0, 0, 255, 1}};
    for (size_t count = 0; count <= 70; ++count) {
        const Pic p = FastPathPicture(int(count) + 1, 1, unsigned(count) + 100);
        std::vector<BYTE> bytes(4 * count);
        std::copy_n(reinterpret_cast<const BYTE*>(p.px.data()), bytes.size(), bytes.begin());
        for (size_t grey = 0; grey < count; grey += 3)
            bytes[4 * grey + 1] = bytes[4 * grey + 2] = bytes[4 * grey];
        if (count)
            std::memcpy(&bytes[4 * (count * 7 % count)], ends[count % 4].data(), 4);
        int wantLo = 255, wantHi = 0;
        for (size_t n = 0; n < count; ++n) {
            const RGBQUAD yuv = ImageKit::RGBtoYUV(RGBQUAD{bytes[4 * n], bytes[4 * n + 1], bytes[4 * n + 2], 0});
            wantLo = std::min({wantLo, int(yuv.rgbGreen), int(yuv.rgbBlue)});
            wantHi = std::max({wantHi, int(yuv.rgbGreen), int(yuv.rgbBlue)});
        }
        for (ImageKit::KitLanes lanes : kEveryLanes) {
            SCOPED_TRACE(LanesName(lanes) + ", " + std::to_string(count) + " pixels");
            int lo = -1, hi = -1;
            ImageKit::ChromaRange(bytes.data(), count, lo, hi, lanes);
            EXPECT_EQ(lo, wantLo);
            EXPECT_EQ(hi, wantHi);
        }
    }
}

TEST(KitFastPaths, NormaliseMatchesThePixelConversions)
{
    for (auto [w, h] : kFastPathSizes) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        ImageKit::KitImage image;
        Pic start = FastPathPicture(w, h, unsigned(w * 31 + h));
        for (uint32_t& c : start.px)
            c |= 0xFF000000u;
        ASSERT_TRUE(image.CreateFromImage32(kitfix::ImageOf(start)));
        int lo = 255, hi = 0;
        for (uint32_t c : start.px) {
            const int y = ImageKit::RGBtoYUV(RGBQUAD{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0}).rgbRed;
            lo = std::min(lo, y), hi = std::max(hi, y);
        }
        Pic expected = start;
        if (hi > lo) {
            BYTE table[256];
            for (int v = 0; v < 256; ++v)
                table[v] = BYTE(std::clamp((v - lo) * 255 / (hi - lo), 0, 255));
            LumaByPixel(reinterpret_cast<BYTE*>(expected.px.data()), expected.px.size(), table);
        }
        ASSERT_TRUE(image.HistogramNormalize());
        EXPECT_EQ(kitfix::PicOf(image.ToImage32()), expected);
    }
}

// Saturation in YUV at the amounts' ends and between, greys among the
// pixels: as the conversions pixel by pixel with U and V scaled.
TEST(KitFastPaths, SaturationMatchesThePixelConversions)
{
    for (auto [w, h] : kFastPathSizes)
        for (int amount : {-100, -37, 25, 100, 255}) {
            Pic start = FastPathPicture(w, h, unsigned(w * h + amount));
            for (size_t i = 0; i < start.px.size(); i += 3)
                start.px[i] = 0xFF000000u | (start.px[i] & 0xFFu) * 0x010101u;
            for (uint32_t& c : start.px)
                c |= 0xFF000000u;
            ImageKit::KitImage image;
            ASSERT_TRUE(image.CreateFromImage32(kitfix::ImageOf(start)));
            BYTE table[256];
            for (int v = 0; v < 256; ++v)
                table[v] = BYTE(std::clamp(128 + (v - 128LL) * (100 + amount) / 100, 0LL, 255LL));
            Pic expected = start;
            YuvByPixel(reinterpret_cast<BYTE*>(expected.px.data()), expected.px.size(), nullptr, table);
            ASSERT_TRUE(image.Saturate(amount, 0));
            EXPECT_EQ(kitfix::PicOf(image.ToImage32()), expected) << w << " x " << h << " amount " << amount;
        }
}

// Kernels whose sums fit 16-bit lanes, need 32 bits, or need 64, with
// divisors about every kind of division (the unit, powers of two, beyond
// every sum, negative) and offsets beyond the 16-bit lanes' reach.
TEST(KitFastPaths, ConvolutionsMatchTheReference)
{
    std::vector<std::pair<std::string, std::vector<int>>> kernels;
    for (int n : {3, 5}) {
        const std::string size = std::to_string(n) + "x" + std::to_string(n);
        std::vector<int> ones(size_t(n * n), 1), mixed(size_t(n * n)), full(size_t(n * n)), wide(size_t(n * n)),
            huge(size_t(n * n));
        for (int i = 0; i < n * n; ++i) {
            mixed[size_t(i)] = (i * 7 % 11) - 5;
            full[size_t(i)] = (i % 4 ? 1 : -1) * (n == 3 ? 14 : 5); // sums up to 32130 and 31875

            wide[size_t(i)] = (i % 2 ? -1 : 1) * (300 + i);
            huge[size_t(i)] = (i % 3 ? 1 : -1) * (1 << 28);
        }
        mixed[size_t(n * n / 2)] = 128 - 4 * n;
        kernels.insert(kernels.end(), {{size + " ones", ones}, {size + " mixed", mixed}, {size + " full", full},
                                       {size + " wide", wide}, {size + " huge", huge}});
    }
    const int divisors[] = {1, -1, 0, 2, 3, 7, -9, 16, 25, 129, 32767, 32768, 40000, -2147483647};
    const int offsets[] = {0, 255, -300, 32767, 33000, -33022, 100000};
    for (auto [w, h] : {std::pair{1, 1}, std::pair{2, 3}, std::pair{5, 2}, std::pair{7, 6}, std::pair{19, 4}})
        for (const auto& [name, kernel] : kernels)
            for (int divisor : divisors)
                for (int offset : offsets) {
                    const int n = kernel.size() == 9 ? 3 : 5;
                    const Pic start = FastPathPicture(w, h, unsigned(w + 7 * h + divisor));
                    Pic expected = start;
                    kitref::ConvolveN(expected, kernel.data(), n, divisor, offset);
                    ImageKit::Image32 image = kitfix::ImageOf(start);
                    ImageKit::Convolve3x3(image, kernel.data(), n, divisor, offset);
                    ASSERT_EQ(kitfix::PicOf(image), expected) << w << " x " << h << " " << name << " / " << divisor
                                                            << " + " << offset;
                }
}

// Every window from 1 to 15, even ones too, on pictures narrower and
// lower than the window (edge from both); the median's window of 3.
TEST(KitFastPaths, MorphologyAndMedianMatchTheReference)
{
    for (auto [w, h] : kFastPathSizes)
        for (int width : {w, w + 31}) {
            const Pic start = FastPathPicture(width, h, unsigned(width * 5 + h));
            Pic expected = start;
            kitref::Median(expected, 3);
            ImageKit::Image32 image = kitfix::ImageOf(start);
            ImageKit::Median(image, 3);
            ASSERT_EQ(kitfix::PicOf(image), expected) << width << " x " << h;
        }
    for (auto [w, h] : kFastPathSizes)
        for (int window = 0; window <= 16; ++window) {
            const Pic start = FastPathPicture(w, h, unsigned(window * 13 + w));
            Pic least = start, greatest = start, edge = start;
            kitref::Erode(least, std::clamp(window, 1, 15));
            kitref::Dilate(greatest, std::clamp(window, 1, 15));
            kitref::Edge(edge, std::clamp(window, 1, 15));
            ImageKit::Image32 eroded = kitfix::ImageOf(start), dilated = kitfix::ImageOf(start),
                              edged = kitfix::ImageOf(start);
            ImageKit::Erode(eroded, window);
            ImageKit::Dilate(dilated, window);
            ImageKit::Edge(edged, window);
            ASSERT_EQ(kitfix::PicOf(eroded), least) << w << " x " << h << " window " << window;
            ASSERT_EQ(kitfix::PicOf(dilated), greatest) << w << " x " << h << " window " << window;
            ASSERT_EQ(kitfix::PicOf(edged), edge) << w << " x " << h << " window " << window;
        }
}

// Grey scale reads the grey level straight from the colour rows, and
// threshold compares it: every width of the wide lanes and their rest.
TEST(KitFastPaths, GreyAndThresholdMatchTheReference)
{
    for (auto [w, h] : kFastPathSizes)
        for (int width : {w, w + 31}) {
            const Pic start = FastPathPicture(width, h, unsigned(width * 3 + h));
            ImageKit::KitImage grey, threshold;
            ASSERT_TRUE(grey.CreateFromImage32(kitfix::ImageOf(start), true));
            ASSERT_TRUE(threshold.CreateFromImage32(kitfix::ImageOf(start), true));
            ASSERT_TRUE(grey.GrayScale());
            ASSERT_TRUE(threshold.Threshold(128));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < width; ++x) {
                    // Kit rows count from the bottom.
                    const int level = kitref::KitY(start.at(x, h - 1 - y));
                    ASSERT_EQ(grey.PixelIndex(x, y), level) << width << " x " << h << " at " << x << ", " << y;
                    ASSERT_EQ(threshold.PixelIndex(x, y), level > 128 ? 1 : 0) << x << ", " << y;
                }
        }
}

// Quarter turns through eight-by-eight word blocks and their left-over
// edges: every pixel, its alpha and selection level, and an 8-bit picture's
// indices land where a pixel-by-pixel turn puts them.
TEST(KitFastPaths, QuarterTurnsMoveEveryPixel)
{
    const auto colour = [](int x, int y) { return ImageKit::Quad(x, y, (5 * x + 3 * y) % 256); };
    for (auto [w, h] : {std::pair{1, 1}, {7, 9}, {8, 8}, {16, 16}, {17, 23}, {40, 65}, {65, 3}})
        for (bool left : {true, false})
            for (int bpp : {24, 8}) {
                SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + (left ? " left " : " right ") +
                             std::to_string(bpp));
                ImageKit::KitImage image;
                ASSERT_TRUE(image.Create(w, h, bpp));
                image.AlphaCreate();
                image.SelectionCreate();
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        if (bpp == 24)
                            image.SetPixelColor(x, y, colour(x, y));
                        else
                            image.SetPixelIndex(x, y, BYTE(x + 7 * y));
                        image.AlphaRow(y)[x] = BYTE(3 * x + y);
                        image.SelectionRow(y)[x] = BYTE(x + 11 * y + 1);
                    }
                ASSERT_TRUE(left ? image.RotateLeft() : image.RotateRight());
                ASSERT_EQ(image.Width(), h);
                ASSERT_EQ(image.Height(), w);
                int wrong = 0;
                for (int y = 0; y < w; ++y)
                    for (int x = 0; x < h; ++x) {
                        // Anticlockwise on the screen for a left turn.
                        const int ox = left ? y : w - 1 - y, oy = left ? h - 1 - x : x;
                        const bool same = (bpp == 24 ? kitfix::SameColour(image.PixelColor(x, y, false), colour(ox, oy))
                                                     : image.PixelIndex(x, y) == BYTE(ox + 7 * oy)) &&
                                          image.AlphaGet(x, y) == BYTE(3 * ox + oy) &&
                                          image.SelectionGet(x, y) == BYTE(ox + 11 * oy + 1);
                        wrong += !same;
                    }
                EXPECT_EQ(wrong, 0);
            }
}

namespace {

// Saturation in HSL of one pixel (blue, green, red, fourth byte) through
// the conversions, greys kept.
uint32_t HslByPixel(uint32_t c, int amount)
{
    const RGBQUAD in{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0};
    if (in.rgbRed == in.rgbGreen && in.rgbGreen == in.rgbBlue)
        return c;
    RGBQUAD hsl = ImageKit::RGBtoHSL(in);
    hsl.rgbGreen = BYTE(std::clamp(hsl.rgbGreen + amount, 0, 255));
    const RGBQUAD out = ImageKit::HSLtoRGB(hsl);
    return (c & 0xFF000000u) | uint32_t(out.rgbRed) << 16 | uint32_t(out.rgbGreen) << 8 | out.rgbBlue;
}

} // namespace

// Every colour (of the sampled red levels) through the wide and the AVX2
// lanes (which take the levels
// as exact quotients in integers and only levels at an exact half through
// the doubles: a slip at any tie or bound shows somewhere among them) at
// the image editor's amount, both ends and between, any fourth byte: the
// bytes the conversions give pixel by pixel.
TEST(KitFastPaths, HslSaturationRowsMatchThePixelConversions)
{
    constexpr size_t kSlice = 65536;
    std::vector<uint32_t> slice(kSlice), want(kSlice), got(kSlice);
    std::map<std::string, size_t> wrong;
    for (int amount : {25, -100, -20, 1, 100, 255})
        for (uint32_t r = 0; r < 256; ++r) {
            if (!sanitizersample::SampledLevel(int(r)))
                continue;
            for (uint32_t n = 0; n < kSlice; ++n)
                slice[n] = ((n ^ r * 0x0101u) & 0xFF00u) << 16 | r << 16 | n;
            for (size_t n = 0; n < kSlice; ++n)
                want[n] = HslByPixel(slice[n], amount);
            for (ImageKit::KitLanes lanes : kEveryLanes) {
                if (lanes == ImageKit::KitLanes::Plain && r % 64 != 5)
                    continue; // the conversions themselves: a few slices suffice
                got = slice;
                ImageKit::SaturateHsl(reinterpret_cast<BYTE*>(got.data()), kSlice, amount, lanes);
                size_t differ = 0;
                for (size_t n = 0; n < kSlice; ++n)
                    differ += got[n] != want[n];
                wrong[LanesName(lanes) + " amount " + std::to_string(amount)] += differ;
            }
        }
    for (const auto& [what, count] : wrong)
        EXPECT_EQ(count, 0u) << what;
}

// Every count from 0 to 70 (whole blocks of the lanes and every remainder),
// random levels with greys among them and any fourth byte, amounts beyond
// the scale too; the pixels past the count stay as they were. A picture
// whose width leaves a part block goes through the kit image's rows.
TEST(KitFastPaths, HslSaturationOfEveryCountMatches)
{
    constexpr uint32_t kPast = 0x12345678u;
    for (size_t count = 0; count <= 70; ++count)
        for (int amount : {25, -60, 1000, -1000}) {
            const Pic p = FastPathPicture(int(count) + 1, 1, unsigned(count));
            std::vector<uint32_t> start(p.px.begin(), p.px.begin() + long(count));
            for (size_t grey = 0; grey < count; grey += 3)
                start[grey] = (start[grey] & 0xFF0000FFu) | (start[grey] & 0xFFu) * 0x010100u;
            std::vector<uint32_t> want = start;
            for (uint32_t& c : want)
                c = HslByPixel(c, amount);
            want.resize(count + 16, kPast);
            for (ImageKit::KitLanes lanes : kEveryLanes) {
                std::vector<uint32_t> got = start;
                got.resize(count + 16, kPast);
                ImageKit::SaturateHsl(reinterpret_cast<BYTE*>(got.data()), count, amount, lanes);
                EXPECT_EQ(got, want) << LanesName(lanes) << ", " << count << " pixels, amount " << amount;
            }
        }
    Pic start = FastPathPicture(67, 3, 67);
    for (uint32_t& c : start.px)
        c |= 0xFF000000u;
    Pic expected = start;
    for (uint32_t& c : expected.px)
        c = HslByPixel(c, 25);
    ImageKit::KitImage image;
    ASSERT_TRUE(image.CreateFromImage32(kitfix::ImageOf(start)));
    ASSERT_TRUE(image.Saturate(25, 1));
    EXPECT_EQ(kitfix::PicOf(image.ToImage32()), expected);
}

// Stretches of greys among colours (the wide lanes pass over 32 greys at a
// time and carry the other blocks on to the next), a row past a run of
// 4096 pixels, ending in a part block: the bytes the conversions give,
// greys as they were.
TEST(KitFastPaths, HslSaturationOfGreyStretchesMatches)
{
    // Lengths of the stretches, greys and colours by turns.
    constexpr size_t kStretches[] = {32, 40, 64, 5, 31, 33, 96, 1, 4096, 70, 63, 29};
    const Pic colours = FastPathPicture(4096, 2, 47);
    std::vector<uint32_t> row;
    for (size_t s = 0; s < std::size(kStretches); ++s)
        for (size_t k = 0; k < kStretches[s]; ++k) {
            const uint32_t c = colours.px[row.size() % colours.px.size()];
            row.push_back(s % 2 ? c : (c & 0xFF0000FFu) | (c & 0xFFu) * 0x010100u);
        }
    for (int amount : {25, -60}) {
        std::vector<uint32_t> want = row;
        for (uint32_t& c : want)
            c = HslByPixel(c, amount);
        for (ImageKit::KitLanes lanes : kEveryLanes) {
            std::vector<uint32_t> got = row;
            ImageKit::SaturateHsl(reinterpret_cast<BYTE*>(got.data()), got.size(), amount, lanes);
            EXPECT_EQ(got, want) << LanesName(lanes) << ", amount " << amount;
        }
    }
}

// Saturation in YUV and normalising on whole pictures whose widths leave
// part of a block of 16, with an alpha plane, true colour and paletted:
// each colour (or palette entry) as the conversions give it pixel by pixel,
// alpha and indices as they were.
TEST(KitFastPaths, YuvTonesKeepAlphaAndPalettes)
{
    const auto byPixel = [](RGBQUAD c, const BYTE* y, const BYTE* uv) {
        BYTE p[4] = {c.rgbBlue, c.rgbGreen, c.rgbRed, 0};
        YuvByPixel(p, 1, y, uv);
        return RGBQUAD{p[0], p[1], p[2], 0};
    };
    BYTE chroma[256];
    for (int v = 0; v < 256; ++v)
        chroma[v] = BYTE(std::clamp(128 + (v - 128LL) * 125 / 100, 0LL, 255LL));
    for (auto [w, h] : {std::pair{1, 1}, std::pair{23, 5}, std::pair{67, 2}})
        for (bool paletted : {false, true})
            for (bool normalise : {false, true}) {
                SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + (paletted ? ", 8 bits" : ", 24 bits") +
                             (normalise ? ", normalise" : ", saturate"));
                ImageKit::KitImage image = kitfix::Coded(w, h, false, false);
                if (paletted) {
                    ASSERT_TRUE(image.DecreaseBpp(8, false));
                }
                image.AlphaCreate();
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        image.AlphaRow(y)[x] = kitfix::CodedAlpha(x, y);
                const ImageKit::KitImage before = image;
                int lo = 255, hi = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const int luma = ImageKit::RGBtoYUV(before.PixelColor(x, y, false)).rgbRed;
                        lo = std::min(lo, luma), hi = std::max(hi, luma);
                    }
                BYTE stretch[256];
                for (int v = 0; v < 256; ++v)
                    stretch[v] = BYTE(std::clamp((v - lo) * 255 / std::max(1, hi - lo), 0, 255));
                ASSERT_TRUE(normalise ? image.HistogramNormalize() : image.Saturate(25, 0));
                ASSERT_EQ(image.Bpp(), before.Bpp());
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        // One level of luma throughout: normalising leaves the picture.
                        const RGBQUAD want = normalise && hi <= lo ? before.PixelColor(x, y, false)
                                             : byPixel(before.PixelColor(x, y, false), normalise ? stretch : nullptr,
                                                       normalise ? nullptr : chroma);
                        const RGBQUAD got = image.PixelColor(x, y, false);
                        const auto levels = [](RGBQUAD c) { return std::array<int, 3>{c.rgbBlue, c.rgbGreen, c.rgbRed}; };
                        ASSERT_EQ(levels(got), levels(want)) << x << ", " << y;
                        ASSERT_EQ(image.AlphaGet(x, y), kitfix::CodedAlpha(x, y));
                        if (paletted) {
                            ASSERT_EQ(image.PixelIndex(x, y), before.PixelIndex(x, y));
                        }
                    }
            }
}
