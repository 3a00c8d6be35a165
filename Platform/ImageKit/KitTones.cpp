// The kit image's tone operations: thresholds, saturation, solarize, shift,
// gamma and the histogram tables.
#include "Platform/ImageKit/KitFilters.h"
#include "Platform/ImageKit/KitHistograms.h"
#include "Platform/ImageKit/KitImage.h"
#include "Platform/ImageKit/CpuFeatures.h"
#include "Platform/ImageKit/WideTables.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

namespace ImageKit {

namespace {

// The three colour bytes of each pixel of a row through their tables, the
// pixel read and written as one word; the fourth byte passes unchanged.
void MapRow(BYTE* row, int width, const BYTE red[256], const BYTE green[256], const BYTE blue[256])
{
    static_assert(std::endian::native == std::endian::little, "pixels are B, G, R, A in memory");
    for (int x = 0; x < width; ++x, row += 4) {
        uint32_t v;
        std::memcpy(&v, row, 4);
        v = (v & 0xFF000000u) | uint32_t(blue[v & 0xFF]) | uint32_t(green[(v >> 8) & 0xFF]) << 8 |
            uint32_t(red[(v >> 16) & 0xFF]) << 16;
        std::memcpy(row, &v, 4);
    }
}

// The pixels of whole 64-byte blocks of every row (the tables loaded once);
// answers how many pixels of each row it did.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int MapRowsWide(Image32& rows, int width, int height,
                                                                       const BYTE red[256], const BYTE green[256],
                                                                       const BYTE blue[256])
{
    const WideTable tables[3] = {LoadWideTable(blue), LoadWideTable(green), LoadWideTable(red)};
    const bool same = std::memcmp(red, green, 256) == 0 && std::memcmp(red, blue, 256) == 0;
    // Byte lanes of blue, green and red in a block of 16 pixels.
    const __mmask64 blueLanes = 0x1111111111111111ull, greenLanes = blueLanes << 1, redLanes = blueLanes << 2;
    const int blocks = width / 16;
    for (int y = 0; y < height; ++y) {
        BYTE* row = rows.Row(y);
        for (int b = 0; b < blocks; ++b, row += 64) {
            const __m512i pixels = _mm512_loadu_si512(row);
            __m512i out;
            if (same) {
                out = _mm512_mask_blend_epi8(blueLanes | greenLanes | redLanes, pixels, LookUpWide(tables[0], pixels));
            } else {
                out = _mm512_mask_blend_epi8(blueLanes, pixels, LookUpWide(tables[0], pixels));
                out = _mm512_mask_blend_epi8(greenLanes, out, LookUpWide(tables[1], pixels));
                out = _mm512_mask_blend_epi8(redLanes, out, LookUpWide(tables[2], pixels));
            }
            _mm512_storeu_si512(row, out);
        }
    }
    return blocks * 16;
}

BYTE Clamp(long long v) { return static_cast<BYTE>(std::clamp<long long>(v, 0, 255)); }

void GammaTable(double gamma, BYTE table[256])
{
    for (int v = 0; v < 256; ++v)
        table[v] = Clamp(std::lround(255.0 * std::pow(v / 255.0, 1.0 / gamma)));
}

bool GoodGamma(float g) { return std::isfinite(g) && g > 0; }

// The least and greatest levels of a histogram past threshold x count.
bool StretchEnds(const long long histogram[256], double threshold, int& lo, int& hi)
{
    long long total = 0;
    for (int v = 0; v < 256; ++v)
        total += histogram[v];
    const double limit = threshold * double(total);
    long long run = 0;
    lo = 0;
    while (lo < 255 && double(run += histogram[lo]) <= limit)
        ++lo;
    run = 0;
    hi = 255;
    while (hi > 0 && double(run += histogram[hi]) <= limit)
        --hi;
    return hi > lo;
}

void StretchTable(int lo, int hi, BYTE table[256])
{
    for (int v = 0; v < 256; ++v)
        table[v] = Clamp(hi > lo ? (v - lo) * 255 / (hi - lo) : v);
}

} // namespace

bool KitImage::MapColours(const std::function<RGBQUAD(RGBQUAD)>& map)
{
    if (!Changeable())
        return false;
    if (m_bpp < 24) {
        for (RGBQUAD& entry : m_palette) {
            const BYTE fourth = entry.rgbReserved;
            entry = map(entry);
            entry.rgbReserved = fourth;
        }
        return true;
    }
    for (int row = 0; row < m_height; ++row) {
        BYTE* p = m_colour.Row(row);
        for (int x = 0; x < m_width; ++x, p += 4) {
            const RGBQUAD c = map(RGBQUAD{p[0], p[1], p[2], 255});
            p[0] = c.rgbBlue, p[1] = c.rgbGreen, p[2] = c.rgbRed;
        }
    }
    return true;
}

bool KitImage::MapLevels(const BYTE red[256], const BYTE green[256], const BYTE blue[256])
{
    if (!Changeable())
        return false;
    if (m_bpp < 24)
        return MapColours([&](RGBQUAD c) {
            return RGBQUAD{blue[c.rgbBlue], green[c.rgbGreen], red[c.rgbRed], c.rgbReserved};
        });
    const int done = CpuHasAvx512Vbmi() ? MapRowsWide(m_colour, m_width, m_height, red, green, blue) : 0;
    for (int row = 0; row < m_height; ++row)
        MapRow(m_colour.Row(row) + 4 * done, m_width - done, red, green, blue);
    return true;
}

void KitImage::BecomeBlackAndWhite(std::vector<BYTE> indices)
{
    m_bpp = 1;
    m_colour = Image32();
    m_index = std::move(indices);
    m_palette = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    m_transIndex = -1;
}

bool KitImage::RunOnLevels(const std::function<void(Image32&)>& operation)
{
    if (!Changeable())
        return false;
    Image32 ramp(256, 1);
    for (int v = 0; v < 256; ++v) {
        BYTE* p = ramp.Row(0) + 4 * v;
        p[0] = p[1] = p[2] = BYTE(v);
        p[3] = 255;
    }
    operation(ramp);
    BYTE tables[3][256];
    for (int v = 0; v < 256; ++v)
        for (int c = 0; c < 3; ++c)
            tables[c][v] = ramp.Row(0)[4 * v + 2 - c];
    return MapLevels(tables[0], tables[1], tables[2]);
}

bool KitImage::Threshold(BYTE level)
{
    // The grey levels, then each 1 above the level and 0 at or below it.
    if (!GrayScale())
        return false;
    std::vector<BYTE> indices = std::move(m_index);
    for (BYTE& grey : indices)
        grey = grey > level ? 1 : 0;
    BecomeBlackAndWhite(std::move(indices));
    return true;
}

bool KitImage::ThresholdKeepColours(BYTE level, bool direction, RGBQUAD background, bool setAlpha)
{
    if (!Changeable())
        return false;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            const int grey = KitGrey(StoredColour(x, StoreRow(y)));
            if (direction ? grey > level : grey < level)
                SetPixelColor(x, y, background, setAlpha);
        }
    return true;
}

bool KitImage::AdaptiveThreshold(int method, int box, const KitImage* contrastMask, int bias, float balance)
{
    if (!Changeable())
        return false;
    if (method != 0 || box < 1 || !(balance >= 0 && balance <= 1))
        return Fail("invalid adaptive threshold");
    const int global = OptimalThreshold(contrastMask);
    if (global < 0)
        return Fail("invalid contrast mask");
    const size_t w = size_t(m_width);
    std::vector<BYTE> grey(w * size_t(m_height));
    for (int row = 0; row < m_height; ++row)
        for (int x = 0; x < m_width; ++x)
            grey[size_t(row) * w + size_t(x)] = BYTE(KitGrey(StoredColour(x, row)));
    std::vector<BYTE> indices(grey.size());
    for (int top = 0; top < m_height; top += box)
        for (int left = 0; left < m_width; left += box) {
            const int bottom = std::min(m_height, top + box), right = std::min(m_width, left + box);
            long long sum = 0, n = 0;
            for (int row = top; row < bottom; ++row)
                for (int x = left; x < right; ++x, ++n)
                    sum += grey[size_t(row) * w + size_t(x)];
            const long long mean = (sum + n / 2) / n;
            const long long level = std::llround(balance * double(mean) + (1.0 - balance) * global) + bias;
            for (int row = top; row < bottom; ++row)
                for (int x = left; x < right; ++x)
                    indices[size_t(row) * w + size_t(x)] = grey[size_t(row) * w + size_t(x)] > level ? 1 : 0;
        }
    BecomeBlackAndWhite(std::move(indices));
    return true;
}

bool KitImage::Saturate(int amount, int space)
{
    if (!Changeable())
        return false;
    if (space == 1 && m_bpp < 24)
        return MapColours([amount](RGBQUAD c) {
            BYTE p[4] = {c.rgbBlue, c.rgbGreen, c.rgbRed, c.rgbReserved};
            SaturateHsl(p, 1, amount, KitLanes::Plain);
            return RGBQUAD{p[0], p[1], p[2], p[3]};
        });
    if (space == 1) {
        for (int row = 0; row < m_height; ++row)
            SaturateHsl(m_colour.Row(row), size_t(m_width), amount);
        return true;
    }
    const long long factor = 100LL + amount;
    BYTE chroma[256];
    for (int v = 0; v < 256; ++v)
        chroma[v] = Clamp(128 + (v - 128LL) * factor / 100);
    if (m_bpp < 24)
        return MapColours([&chroma](RGBQUAD c) {
            if (c.rgbRed == c.rgbGreen && c.rgbGreen == c.rgbBlue)
                return c;
            RGBQUAD yuv = RGBtoYUV(c);
            yuv.rgbGreen = chroma[yuv.rgbGreen], yuv.rgbBlue = chroma[yuv.rgbBlue];
            return YUVtoRGB(yuv);
        });
    for (int row = 0; row < m_height; ++row)
        MapChroma(m_colour.Row(row), size_t(m_width), chroma, chroma);
    return true;
}

bool KitImage::Solarize(BYTE level, bool linked)
{
    if (linked)
        return MapColours([level](RGBQUAD c) {
            if (KitGrey(c) > level)
                c.rgbRed = 255 - c.rgbRed, c.rgbGreen = 255 - c.rgbGreen, c.rgbBlue = 255 - c.rgbBlue;
            return c;
        });
    BYTE table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = BYTE(v > level ? 255 - v : v);
    return MapLevels(table, table, table);
}

bool KitImage::ShiftRGB(int red, int green, int blue)
{
    BYTE tables[3][256];
    const int shifts[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            tables[c][v] = Clamp(static_cast<long long>(v) + shifts[c]);
    return MapLevels(tables[0], tables[1], tables[2]);
}

bool KitImage::Gamma(float gamma) { return GammaRGB(gamma, gamma, gamma); }

bool KitImage::GammaRGB(float red, float green, float blue)
{
    if (!Changeable())
        return false;
    if (!GoodGamma(red) || !GoodGamma(green) || !GoodGamma(blue))
        return Fail("invalid gamma");
    BYTE tables[3][256];
    GammaTable(red, tables[0]);
    GammaTable(green, tables[1]);
    GammaTable(blue, tables[2]);
    return MapLevels(tables[0], tables[1], tables[2]);
}

bool KitImage::HistogramStretch(int method, double threshold)
{
    if (!Changeable())
        return false;
    if (!(threshold >= 0 && threshold <= 1))
        return Fail("invalid stretch threshold");
    BYTE tables[3][256];
    // A threshold below one of the levels counted puts the ends at the
    // least and the greatest level present, found without counting.
    const double counted = double(m_width) * double(m_height) * (method == 1 ? 3 : 1);
    if (m_bpp == 24 && method != 0 && threshold * counted < 1) {
        BYTE least[3], greatest[3];
        LevelBounds(m_colour, least, greatest);
        for (int c = 0; c < 3; ++c) {
            if (method == 1)
                StretchTable(*std::min_element(least, least + 3), *std::max_element(greatest, greatest + 3),
                             tables[c]);
            else
                StretchTable(least[c], greatest[c], tables[c]);
        }
        return MapLevels(tables[0], tables[1], tables[2]);
    }
    // Method 0 reads only the grey histogram, the others only the colours'.
    long long wide[4][256] = {};
    if (m_bpp == 24 && method != 0) {
        CountLevelsForEnds(m_colour, wide[0], wide[1], wide[2], threshold, method == 1);
    } else {
        long counts[4][256];
        if (method == 0)
            Histogram(nullptr, nullptr, nullptr, counts[3]);
        else
            Histogram(counts[0], counts[1], counts[2], nullptr);
        for (int t = method == 0 ? 3 : 0; t < (method == 0 ? 4 : 3); ++t)
            for (int v = 0; v < 256; ++v)
                wide[t][v] = counts[t][v];
    }
    if (method == 2) {
        for (int c = 0; c < 3; ++c) {
            int lo, hi;
            StretchEnds(wide[c], threshold, lo, hi);
            StretchTable(lo, hi, tables[c]);
        }
    } else {
        long long summed[256];
        for (int v = 0; v < 256; ++v)
            summed[v] = wide[0][v] + wide[1][v] + wide[2][v];
        int lo, hi;
        StretchEnds(method == 0 ? wide[3] : summed, threshold, lo, hi);
        StretchTable(lo, hi, tables[0]);
        std::copy(tables[0], tables[0] + 256, tables[1]);
        std::copy(tables[0], tables[0] + 256, tables[2]);
    }
    return MapLevels(tables[0], tables[1], tables[2]);
}

bool KitImage::HistogramNormalize()
{
    if (!Changeable())
        return false;
    int lo = 255, hi = 0;
    if (m_bpp == 24) {
        for (int row = 0; row < m_height; ++row) {
            int rowLo, rowHi;
            LumaRange(m_colour.Row(row), size_t(m_width), rowLo, rowHi);
            lo = std::min(lo, rowLo), hi = std::max(hi, rowHi);
        }
    } else {
        for (int row = 0; row < m_height; ++row)
            for (int x = 0; x < m_width; ++x) {
                const int y = RGBtoYUV(StoredColour(x, row)).rgbRed;
                lo = std::min(lo, y), hi = std::max(hi, y);
            }
    }
    if (hi <= lo)
        return true;
    BYTE table[256];
    for (int y = 0; y < 256; ++y)
        table[y] = Clamp((y - lo) * 255 / (hi - lo));
    if (m_bpp < 24)
        return MapColours([&table](RGBQUAD c) {
            RGBQUAD yuv = RGBtoYUV(c);
            yuv.rgbRed = table[yuv.rgbRed];
            return YUVtoRGB(yuv);
        });
    for (int row = 0; row < m_height; ++row)
        MapLuma(m_colour.Row(row), size_t(m_width), table);
    return true;
}

bool KitImage::HistogramLog()
{
    BYTE table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = Clamp(std::lround(255.0 * std::log(1.0 + v) / std::log(256.0)));
    return MapLevels(table, table, table);
}

bool KitImage::HistogramRoot()
{
    BYTE table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = Clamp(std::lround(std::sqrt(255.0 * v)));
    return MapLevels(table, table, table);
}

bool KitImage::RedEyeRemove(float strength)
{
    if (!Changeable())
        return false;
    if (!std::isfinite(strength))
        return Fail("invalid strength");
    const std::vector<BYTE> mask = m_selection;
    return RunOnPixels(
        [&](Image32& pixels) { ImageKit::RedEyeRemove(pixels, strength, mask.empty() ? nullptr : mask.data()); },
        FourthBytes::Kept);
}

} // namespace ImageKit
