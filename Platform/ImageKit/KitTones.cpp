// The kit image's tone operations: thresholds, saturation, solarize, shift,
// gamma and the histogram tables.
#include "Platform/ImageKit/KitFilters.h"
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

// A saturation step in HSL of one pixel (greys kept), as the conversions
// do it.
void SaturateHslPixel(BYTE* p, int amount)
{
    if (p[0] == p[1] && p[1] == p[2])
        return;
    RGBQUAD hsl = RGBtoHSL(RGBQUAD{p[0], p[1], p[2], 0});
    hsl.rgbGreen = Clamp(static_cast<long long>(hsl.rgbGreen) + amount);
    const RGBQUAD c = HSLtoRGB(hsl);
    p[0] = c.rgbBlue, p[1] = c.rgbGreen, p[2] = c.rgbRed;
}

// floor(numerator / divisor) for lanes whose quotients stay below a few
// hundred, inverse being 1 / divisor.
__attribute__((target("avx2"), always_inline)) inline __m256i HslFloorDivide(__m256i numerator, float inverse)
{
    // Half a step keeps the product clear of whole numbers; the quotients
    // are small enough for single floats to land on the right side.
    const __m256 scaled = _mm256_mul_ps(_mm256_add_ps(_mm256_cvtepi32_ps(numerator), _mm256_set1_ps(0.5f)),
                                        _mm256_set1_ps(inverse));
    return _mm256_cvttps_epi32(_mm256_floor_ps(scaled));
}

// HSLtoRGB's level of the channel that is neither strongest nor weakest,
// its steps in doubles in its order, for four pixels (j as above).
__attribute__((target("avx2"), always_inline)) inline __m128i HslMiddleByDoubles(__m128i j, __m128i saturation,
                                                                                __m128i lightness)
{
    const __m256d one = _mm256_set1_pd(1.0), scale = _mm256_set1_pd(255.0);
    const __m256d l = _mm256_div_pd(_mm256_cvtepi32_pd(lightness), scale);
    const __m256d s = _mm256_div_pd(_mm256_cvtepi32_pd(saturation), scale);
    const __m256d away = _mm256_andnot_pd(_mm256_set1_pd(-0.0), _mm256_sub_pd(_mm256_add_pd(l, l), one));
    const __m256d chroma = _mm256_mul_pd(_mm256_sub_pd(one, away), s);
    // 1 - |angle mod 2 - 1| is j / 256 exactly.
    const __m256d second = _mm256_mul_pd(chroma, _mm256_mul_pd(_mm256_cvtepi32_pd(j), _mm256_set1_pd(1.0 / 256)));
    const __m256d base = _mm256_sub_pd(l, _mm256_mul_pd(chroma, _mm256_set1_pd(0.5)));
    const __m256d level = _mm256_mul_pd(scale, _mm256_add_pd(second, base));
    const __m256d bounded = _mm256_min_pd(_mm256_max_pd(level, _mm256_setzero_pd()), scale);
    return _mm256_cvttpd_epi32(_mm256_add_pd(bounded, _mm256_set1_pd(0.5)));
}

__attribute__((target("avx2"), always_inline)) inline __m256i HslIn2(__m256i sextant, int a, int b)
{
    return _mm256_or_si256(_mm256_cmpeq_epi32(sextant, _mm256_set1_epi32(a)),
                           _mm256_cmpeq_epi32(sextant, _mm256_set1_epi32(b)));
}

// Saturation in HSL eight pixels at a time, in integers. With k = 255 -
// |2 L - 255| and S' the new saturation, HSLtoRGB's levels are exactly
// L + k S' / 510 (the sextant's strongest channel), L - k S' / 510 (its
// weakest) and L + k S' (j - 128) / 65280 (the other, j = 256 - |6 H mod
// 512 - 256|), each rounded half up; the hue is round(128 (q span + d) /
// (3 span)) with q and d the conversion's sextant and difference. The
// doubles land on the same side of every half except at exact halves,
// where they may not (k is even, so only the hue and the third level can
// be halves): a third level at a half is taken from HSLtoRGB's own steps
// in doubles, a pixel whose hue is at a half goes through the conversions.
__attribute__((target("avx2"))) size_t SaturateHslLanes(BYTE* pixels, size_t count, int amount)
{
    const __m256i byte = _mm256_set1_epi32(0xFF), one = _mm256_set1_epi32(1), zero = _mm256_setzero_si256();
    const __m256i shift = _mm256_set1_epi32(std::clamp(amount, -255, 255));
    const size_t whole = count / 8 * 8;
    for (size_t n = 0; n < whole; n += 8) {
        BYTE* p = pixels + 4 * n;
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i r = _mm256_and_si256(_mm256_srli_epi32(in, 16), byte),
                      g = _mm256_and_si256(_mm256_srli_epi32(in, 8), byte), b = _mm256_and_si256(in, byte);
        const __m256i hi = _mm256_max_epi32(r, _mm256_max_epi32(g, b)), lo = _mm256_min_epi32(r, _mm256_min_epi32(g, b));
        const __m256i grey = _mm256_cmpeq_epi32(hi, lo);
        if (_mm256_movemask_epi8(grey) == -1)
            continue;
        // RGBtoHSL (greys given a span of 1 here and kept at the end).
        const __m256i sum = _mm256_add_epi32(hi, lo);
        const __m256i l = _mm256_srli_epi32(_mm256_add_epi32(sum, one), 1);
        const __m256i span = _mm256_blendv_epi8(_mm256_sub_epi32(hi, lo), one, grey);
        const __m256i upper = _mm256_cmpgt_epi32(sum, _mm256_set1_epi32(255));
        const __m256i divisor =
            _mm256_max_epi32(_mm256_blendv_epi8(sum, _mm256_sub_epi32(_mm256_set1_epi32(510), sum), upper), one);
        // Round(255 x span / divisor) is (510 x span + divisor) / (2 x divisor)
        // in integers (the quotient is at most 255, and a half only where it
        // is exact); single floats divide those without a slip across a
        // whole number (at most 2^17 over at most 1020).
        const __m256i s = _mm256_cvttps_epi32(_mm256_div_ps(
            _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_mullo_epi32(span, _mm256_set1_epi32(510)), divisor)),
            _mm256_cvtepi32_ps(_mm256_add_epi32(divisor, divisor))));
        const __m256i saturation = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(s, shift), zero), byte);
        const __m256i isR = _mm256_cmpeq_epi32(hi, r), isG = _mm256_andnot_si256(isR, _mm256_cmpeq_epi32(hi, g));
        const __m256i difference = _mm256_blendv_epi8(
            _mm256_blendv_epi8(_mm256_sub_epi32(r, g), _mm256_sub_epi32(b, r), isG), _mm256_sub_epi32(g, b), isR);
        const __m256i wrapped = _mm256_and_si256(_mm256_cmpgt_epi32(zero, difference), _mm256_set1_epi32(6));
        const __m256i sector = _mm256_blendv_epi8(
            _mm256_blendv_epi8(_mm256_set1_epi32(4), _mm256_set1_epi32(2), isG), wrapped, isR);
        // Hue: (256 (q span + d) + 3 span) / (6 span), at most 2^19 over at
        // most 1530, whose floor single floats give exactly.
        const __m256i third = _mm256_add_epi32(_mm256_add_epi32(span, span), span);
        const __m256i hueTop = _mm256_add_epi32(
            _mm256_slli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(sector, span), difference), 8), third);
        const __m256i hueBottom = _mm256_add_epi32(third, third);
        const __m256i hueWide =
            _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(hueTop), _mm256_cvtepi32_ps(hueBottom)));
        const __m256i hueHalf = _mm256_cmpeq_epi32(_mm256_mullo_epi32(hueWide, hueBottom), hueTop);
        const __m256i hue = _mm256_and_si256(hueWide, byte);
        // HSLtoRGB.
        const __m256i sixths = _mm256_mullo_epi32(hue, _mm256_set1_epi32(6));
        const __m256i sextant = _mm256_srli_epi32(sixths, 8);
        const __m256i j = _mm256_sub_epi32(
            _mm256_set1_epi32(256),
            _mm256_abs_epi32(_mm256_sub_epi32(_mm256_and_si256(sixths, _mm256_set1_epi32(511)), _mm256_set1_epi32(256))));
        const __m256i k = _mm256_sub_epi32(
            byte, _mm256_abs_epi32(_mm256_sub_epi32(_mm256_add_epi32(l, l), byte)));
        const __m256i ks = _mm256_mullo_epi32(k, saturation);
        const __m256i strong = _mm256_add_epi32(
            l, HslFloorDivide(_mm256_add_epi32(ks, _mm256_set1_epi32(255)), 1.0f / 510));
        const __m256i weak = _mm256_sub_epi32(_mm256_add_epi32(l, l), strong);
        const __m256i middleTop = _mm256_add_epi32(_mm256_mullo_epi32(ks, _mm256_sub_epi32(j, _mm256_set1_epi32(128))),
                                                   _mm256_set1_epi32(32640));
        const __m256i middleSteps = HslFloorDivide(_mm256_srai_epi32(middleTop, 8), 1.0f / 255);
        const __m256i middleHalf =
            _mm256_cmpeq_epi32(_mm256_mullo_epi32(middleSteps, _mm256_set1_epi32(65280)), middleTop);
        __m256i middle = _mm256_add_epi32(l, middleSteps);
        if (!_mm256_testz_si256(middleHalf, middleHalf)) {
            const __m128i low = HslMiddleByDoubles(_mm256_castsi256_si128(j), _mm256_castsi256_si128(saturation),
                                                   _mm256_castsi256_si128(l));
            const __m128i high = HslMiddleByDoubles(_mm256_extracti128_si256(j, 1),
                                                    _mm256_extracti128_si256(saturation, 1),
                                                    _mm256_extracti128_si256(l, 1));
            middle = _mm256_blendv_epi8(middle, _mm256_set_m128i(high, low), middleHalf);
        }
        const __m256i red = _mm256_blendv_epi8(
            _mm256_blendv_epi8(weak, middle, HslIn2(sextant, 1, 4)), strong, HslIn2(sextant, 0, 5));
        const __m256i green = _mm256_blendv_epi8(
            _mm256_blendv_epi8(weak, middle, HslIn2(sextant, 0, 3)), strong, HslIn2(sextant, 1, 2));
        const __m256i blue = _mm256_blendv_epi8(
            _mm256_blendv_epi8(weak, middle, HslIn2(sextant, 2, 5)), strong, HslIn2(sextant, 3, 4));
        const __m256i out = _mm256_or_si256(
            _mm256_and_si256(in, _mm256_set1_epi32(int(0xFF000000u))),
            _mm256_or_si256(_mm256_or_si256(blue, _mm256_slli_epi32(green, 8)), _mm256_slli_epi32(red, 16)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_blendv_epi8(out, in, grey));
        const __m256i halves = _mm256_andnot_si256(grey, hueHalf);
        if (unsigned lanes = unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(halves)))) {
            alignas(32) uint32_t original[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(original), in);
            for (; lanes; lanes &= lanes - 1) {
                const int lane = __builtin_ctz(lanes);
                std::memcpy(p + 4 * lane, &original[lane], 4);
                SaturateHslPixel(p + 4 * lane, amount);
            }
        }
    }
    return whole;
}

void SaturateHslRow(BYTE* pixels, size_t count, int amount)
{
    const size_t done = CpuHasAvx2() ? SaturateHslLanes(pixels, count, amount) : 0;
    for (size_t n = done; n < count; ++n)
        SaturateHslPixel(pixels + 4 * n, amount);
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
            SaturateHslPixel(p, amount);
            return RGBQUAD{p[0], p[1], p[2], p[3]};
        });
    if (space == 1) {
        for (int row = 0; row < m_height; ++row)
            SaturateHslRow(m_colour.Row(row), size_t(m_width), amount);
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
    long counts[4][256];
    Histogram(counts[0], counts[1], counts[2], counts[3]);
    long long wide[4][256];
    for (int t = 0; t < 4; ++t)
        for (int v = 0; v < 256; ++v)
            wide[t][v] = counts[t][v];
    BYTE tables[3][256];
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
    return RunOnPixels([&](Image32& pixels) {
        ImageKit::RedEyeRemove(pixels, strength, mask.empty() ? nullptr : mask.data());
    });
}

} // namespace ImageKit
