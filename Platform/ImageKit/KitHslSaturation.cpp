// Saturation in HSL over rows of pixels: pixel by pixel through the
// conversions, eight pixels at a time with AVX2 and sixteen with AVX-512.
#include "Platform/ImageKit/KitImage.h"
#include "Platform/ImageKit/CpuFeatures.h"
#include "Platform/ImageKit/WideTables.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

namespace ImageKit {

namespace {

// A saturation step in HSL of one pixel (greys kept), as the conversions
// do it.
void SaturateHslPixel(BYTE* p, int amount)
{
    if (p[0] == p[1] && p[1] == p[2])
        return;
    RGBQUAD hsl = RGBtoHSL(RGBQUAD{p[0], p[1], p[2], 0});
    hsl.rgbGreen = BYTE(std::clamp(static_cast<long long>(hsl.rgbGreen) + amount, 0LL, 255LL));
    const RGBQUAD c = HSLtoRGB(hsl);
    p[0] = c.rgbBlue, p[1] = c.rgbGreen, p[2] = c.rgbRed;
}

// The lanes below work in integers on these exact forms of the
// conversions. With span = M - m, sum = M + m and d, q the difference and
// sixth of RGBtoHSL's hue (h = q + d / span):
//   S = floor((510 span + v) / (2 v)), v = min(sum, 510 - sum),
//   H = floor((256 (q span + d) + 3 span) / (6 span)) mod 256,
// which single floats divide exactly (numerators below 2^24, and a true
// quotient that is not whole lies at least 1 / 1530 from a whole number).
// The doubles land on the same side of every half, and H is never at a
// half (3 span (2 H + 1) = 256 (q span + d) would need 256 to divide
// span). Back, with k = 255 - |2 L - 255| (even), t = k S' and j = 256 -
// |6 H mod 512 - 256| (HSLtoRGB's 1 - |angle mod 2 - 1| is j / 256), the
// levels are L + t / 510 (the sextant's strongest channel; never at a
// half, as t / 255 is even), L - t / 510 (its weakest) and L + t (j -
// 128) / 65280 (the third), each rounded half up. Where the third level
// is at an exact half the doubles may round it either way, so those lanes
// follow HSLtoRGB's own steps in doubles.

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

// Eight pixels at a time; answers how many pixels it did (whole eights).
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
        const __m256i third = _mm256_add_epi32(_mm256_add_epi32(span, span), span);
        const __m256i hueTop = _mm256_add_epi32(
            _mm256_slli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(sector, span), difference), 8), third);
        const __m256i hueBottom = _mm256_add_epi32(third, third);
        const __m256i hue = _mm256_and_si256(
            _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(hueTop), _mm256_cvtepi32_ps(hueBottom))), byte);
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
    }
    return whole;
}

// The wide lanes take two blocks of sixteen pixels at a time on 16-bit
// lanes, the divisions in single floats on 32-bit lanes. They need AVX-512
// F, BW and VBMI (and BMI2, which every processor with VBMI has).
#define HSL_WIDE_LANES __attribute__((target("avx512f,avx512bw,avx512vbmi,bmi2")))

// HSLtoRGB's third level (j as above) of eight lanes, its steps in doubles
// in its order.
HSL_WIDE_LANES __m256i WideMiddleByDoubles(__m256i j, __m256i saturation, __m256i lightness)
{
    const __m512d one = _mm512_set1_pd(1.0), scale = _mm512_set1_pd(255.0);
    const __m512d l = _mm512_div_pd(_mm512_cvtepi32_pd(lightness), scale);
    const __m512d s = _mm512_div_pd(_mm512_cvtepi32_pd(saturation), scale);
    const __m512d away = _mm512_abs_pd(_mm512_sub_pd(_mm512_add_pd(l, l), one));
    const __m512d chroma = _mm512_mul_pd(_mm512_sub_pd(one, away), s);
    const __m512d second = _mm512_mul_pd(chroma, _mm512_mul_pd(_mm512_cvtepi32_pd(j), _mm512_set1_pd(1.0 / 256)));
    const __m512d base = _mm512_sub_pd(l, _mm512_mul_pd(chroma, _mm512_set1_pd(0.5)));
    const __m512d level = _mm512_mul_pd(scale, _mm512_add_pd(second, base));
    const __m512d bounded = _mm512_min_pd(_mm512_max_pd(level, _mm512_setzero_pd()), scale);
    return _mm512_cvttpd_epi32(_mm512_add_pd(bounded, _mm512_set1_pd(0.5)));
}

// The pixel of word i of 32 (eight to each 128-bit lane: four pixels of
// the first block, then the same four of the second), the order in which
// packing two blocks' 32-bit lanes puts them and unpacking gives them back.
constexpr int HslWordPixel(int i) { return (i % 8 < 4 ? 0 : 16) + 4 * (i / 8) + i % 4; }

// Byte indices into two blocks that pick channel k of each word's pixel.
struct alignas(64) HslChannelIndices {
    unsigned char index[3][64];
};

constexpr HslChannelIndices kHslChannelIndices = [] {
    HslChannelIndices t{};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 32; ++i)
            t.index[k][2 * i] = static_cast<unsigned char>(4 * HslWordPixel(i) + k);
    return t;
}();

HSL_WIDE_LANES __m512i WideChannelIndices(int k) { return _mm512_load_si512(kHslChannelIndices.index[k]); }

// The levels go into bytes 0, 1 and 2 of a 32-bit lane (strongest, third,
// weakest). Entry s + 8 p: which of them blue, green and red take in
// sextant s (6 and 7 being 0 and 1 again), byte 3 zeroed, for a lane at
// place p of its 128 bits (the shuffle's control).
struct alignas(64) HslLevelOrder {
    uint32_t control[32];
};

constexpr HslLevelOrder kHslLevelOrder = [] {
    constexpr uint32_t bySextant[6] = {0x80000102u, 0x80010002u, 0x80020001u, 0x80020100u, 0x80010200u, 0x80000201u};
    HslLevelOrder t{};
    for (int p = 0; p < 4; ++p)
        for (int s = 0; s < 8; ++s)
            t.control[s + 8 * p] = bySextant[s % 6] + 0x04040404u * uint32_t(p);
    return t;
}();

// What the wide lanes use throughout, made once a call (w: on 16-bit
// lanes, d: on 32-bit lanes, else floats).
struct HslWide {
    __m512i blues, greens, reds;
    __m512i wByte, wBy255, w12, w127, w256, w510, w768, w1023, w32767, wBlueSixth, wGreenSixth, wRedSixth;
    __m512i wPlace, orderLow, orderHigh, fourth, dHigh;
    __m512 shift, f10880;
};

HSL_WIDE_LANES HslWide MakeHslWide(int amount)
{
    HslWide c;
    c.blues = WideChannelIndices(0), c.greens = WideChannelIndices(1), c.reds = WideChannelIndices(2);
    c.wByte = WideKept(_mm512_set1_epi16(0xFF));
    c.wBy255 = WideKept(_mm512_set1_epi16(int16_t(0x8081)));
    c.w12 = WideKept(_mm512_set1_epi16(12));
    c.w127 = WideKept(_mm512_set1_epi16(127));
    c.w256 = WideKept(_mm512_set1_epi16(256));
    c.w510 = WideKept(_mm512_set1_epi16(510));
    c.w768 = WideKept(_mm512_set1_epi16(768));
    c.w1023 = WideKept(_mm512_set1_epi16(1023));
    c.w32767 = WideKept(_mm512_set1_epi16(32767));
    c.wBlueSixth = WideKept(_mm512_set1_epi16(4));
    c.wGreenSixth = WideKept(_mm512_set1_epi16(2));
    c.wRedSixth = WideKept(_mm512_set1_epi16(6));
    // 8 p for a word whose 32-bit lane, once unpacked, is at place p.
    c.wPlace = _mm512_broadcast_i32x4(_mm_setr_epi16(0, 8, 16, 24, 0, 8, 16, 24));
    c.orderLow = _mm512_load_si512(kHslLevelOrder.control);
    c.orderHigh = _mm512_load_si512(kHslLevelOrder.control + 16);
    c.fourth = WideKept(_mm512_set1_epi32(int(0xFF000000u)));
    c.dHigh = WideKept(_mm512_set1_epi32(int(0xFFFF0000u)));
    // S + amount + 1/2 before its floor.
    c.shift = _mm512_set1_ps(float(std::clamp(amount, -255, 255)) + 0.5f);
    c.f10880 = _mm512_castsi512_ps(WideKept(_mm512_castps_si512(_mm512_set1_ps(10880))));
    return c;
}

// floor(n / 255) of every 16-bit n, by a multiply and a shift.
constexpr bool HslDividesBy255()
{
    for (uint32_t n = 0; n < 65536; ++n)
        if ((n * 0x8081u) >> 23 != n / 255)
            return false;
    return true;
}
static_assert(HslDividesBy255());

// Two blocks of sixteen pixels in HSL: S', H (or H + 256) and L on 16-bit
// lanes, in the order of HslWordPixel.
struct HslHalfway {
    __m512i saturation, hue, l;
};

// The first half of the work on two blocks (first and second): RGBtoHSL
// and the new S'. Answers whether any pixel is not a grey; the halfway
// values are made only then, or always with kAlways.
template <bool kAlways>
HSL_WIDE_LANES inline bool WideToHsl(__m512i first, __m512i second, const HslWide& c, HslHalfway& halfway)
{
    constexpr __mmask64 kLowBytes = 0x5555555555555555ull;
    const __m512i zero = _mm512_setzero_si512(), byte = c.wByte;
    const __m512i b = _mm512_maskz_permutex2var_epi8(kLowBytes, first, c.blues, second);
    const __m512i g = _mm512_maskz_permutex2var_epi8(kLowBytes, first, c.greens, second);
    const __m512i r = _mm512_maskz_permutex2var_epi8(kLowBytes, first, c.reds, second);
    const __m512i hi = _mm512_max_epu16(r, _mm512_max_epu16(g, b)), lo = _mm512_min_epu16(r, _mm512_min_epu16(g, b));
    const __m512i span = _mm512_sub_epi16(hi, lo);
    if (!kAlways && !_mm512_test_epi16_mask(span, span))
        return false;
    // RGBtoHSL; greys divide 0 by 0 here, which packing takes to 0. S is
    // the floor of RN(255 span / v) + 1/2 (within 2^-17 of the true
    // quotient, which is at least 1 / 510 from a half unless exactly on
    // it). With Y = q span + d (q = 6 for red strongest, d below 0
    // included) the hue is RN(10880 Y / (255 span)) = RN(128 Y / (3
    // span)): both exact in single floats, the quotient never at a half
    // and at least 1 / 1530 from one. That is H, or H + 256 for red with d
    // from 0 up (which keeps 12 H mod 1024 and takes sextants 0 and 1 to
    // 6 and 7).
    const __m512i sum = _mm512_add_epi16(hi, lo);
    const __m512i l = _mm512_avg_epu16(hi, lo);
    const __m512i divisor = _mm512_min_epu16(sum, _mm512_sub_epi16(c.w510, sum));
    const __m512i span255 = _mm512_mullo_epi16(span, byte);
    // Later masks override earlier ones: red wins a tie with green.
    const __mmask32 isR = _mm512_cmpeq_epi16_mask(hi, r), isG = _mm512_cmpeq_epi16_mask(hi, g);
    __m512i difference = _mm512_sub_epi16(r, g);
    difference = _mm512_mask_sub_epi16(difference, isG, b, r);
    difference = _mm512_mask_sub_epi16(difference, isR, g, b);
    __m512i sixth = _mm512_mask_mov_epi16(c.wBlueSixth, isG, c.wGreenSixth);
    sixth = _mm512_mask_mov_epi16(sixth, isR, c.wRedSixth);
    const __m512i hueSteps = _mm512_add_epi16(_mm512_mullo_epi16(sixth, span), difference);
    __m512i saturations[2], hues[2];
    for (int h = 0; h < 2; ++h) {
        const auto wide = [h, zero](__m512i words) HSL_WIDE_LANES {
            return _mm512_cvtepi32_ps(h ? _mm512_unpackhi_epi16(words, zero) : _mm512_unpacklo_epi16(words, zero));
        };
        const __m512 spans = wide(span255);
        saturations[h] = _mm512_cvttps_epi32(_mm512_add_ps(_mm512_div_ps(spans, wide(divisor)), c.shift));
        // (Rounded to nearest whatever the rounding mode.)
        hues[h] = _mm512_cvt_roundps_epi32(_mm512_div_ps(_mm512_mul_ps(wide(hueSteps), c.f10880), spans),
                                           _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    }
    // Packing clamps S' below at 0; greys' S' is held at 0.
    const __m512i saturation = _mm512_min_epu16(_mm512_packus_epi32(saturations[0], saturations[1]),
                                                _mm512_min_epu16(span255, byte));
    halfway = {saturation, _mm512_packus_epi32(hues[0], hues[1]), l};
    return true;
}

// The second half: HSLtoRGB of two blocks from halfway to their new colours
// at out, next to the fourth bytes of first and second. The lanes of each
// block stored go in stored[h]. Greys come out as they were (their S' is
// 0). The pixels whose third level is at an exact half are not stored;
// kByDoubles takes every third level through the doubles and stores every
// lane.
template <bool kByDoubles>
HSL_WIDE_LANES inline void WideFromHsl(const HslHalfway& halfway, __m512i first, __m512i second, __mmask32 lanes,
                                       const HslWide& c, BYTE* out, __mmask16 stored[2])
{
    const __m512i byte = c.wByte, saturation = halfway.saturation, hue = halfway.hue, l = halfway.l;
    // HSLtoRGB, with m = min(L, 255 - L) (k / 2), u = m S' (t / 2) and,
    // from y = 12 H mod 1024, 2 (j - 128) = min(y - 256, 768 - y).
    const __m512i twelfths = _mm512_mullo_epi16(hue, c.w12);
    const __m512i placed = _mm512_add_epi16(_mm512_srli_epi16(twelfths, 9), c.wPlace);
    const __m512i y = _mm512_and_si512(twelfths, c.w1023);
    const __m512i jTwice = _mm512_min_epi16(_mm512_sub_epi16(y, c.w256), _mm512_sub_epi16(c.w768, y));
    const __m512i m = _mm512_min_epu16(l, _mm512_sub_epi16(byte, l));
    const __m512i u = _mm512_mullo_epi16(m, saturation);
    // Round(t / 510) = floor((u + 127) / 255).
    const __m512i offset = _mm512_srli_epi16(_mm512_mulhi_epu16(_mm512_add_epi16(u, c.w127), c.wBy255), 7);
    const __m512i strong = _mm512_add_epi16(l, offset), weak = _mm512_sub_epi16(l, offset);
    // The third level is L + floor(x / 16320), x = w S' + 8160 with w = m
    // (j - 128) / 2, which is floor(floor(x / 64) / 255). With a = 4 w
    // (|a| <= 32512) and 128 S' the rounding high multiply gives floor((w
    // S' + 32) / 64) = floor(x / 64) - 127, which 32767 takes above 0:
    // steps = floor(x / 16320) + 128.
    const __m512i a = _mm512_mullo_epi16(m, jTwice);
    const __m512i eighths = _mm512_mulhrs_epi16(a, _mm512_slli_epi16(saturation, 7));
    const __m512i steps = _mm512_srli_epi16(_mm512_mulhi_epu16(_mm512_add_epi16(eighths, c.w32767), c.wBy255), 7);
    // The third level in the high byte, 128 x 256 more (which flips the
    // top bit back beside the strongest level: steps is 128 more).
    __m512i middleHigh;
    if constexpr (kByDoubles) {
        const __m512i j = _mm512_add_epi16(_mm512_srai_epi16(jTwice, 1), _mm512_set1_epi16(128));
        __m512i levels[2];
        for (int h = 0; h < 2; ++h) {
            const auto wide = [h](__m512i words) HSL_WIDE_LANES {
                return h ? _mm512_unpackhi_epi16(words, _mm512_setzero_si512())
                         : _mm512_unpacklo_epi16(words, _mm512_setzero_si512());
            };
            const __m512i j32 = wide(j), saturation32 = wide(saturation), l32 = wide(l);
            const __m256i lower = WideMiddleByDoubles(_mm512_castsi512_si256(j32), _mm512_castsi512_si256(saturation32),
                                                      _mm512_castsi512_si256(l32));
            const __m256i upper = WideMiddleByDoubles(_mm512_extracti64x4_epi64(j32, 1),
                                                      _mm512_extracti64x4_epi64(saturation32, 1),
                                                      _mm512_extracti64x4_epi64(l32, 1));
            levels[h] = _mm512_inserti64x4(_mm512_castsi256_si512(lower), upper, 1);
        }
        middleHigh = _mm512_slli_epi16(
            _mm512_add_epi16(_mm512_packus_epi32(levels[0], levels[1]), _mm512_set1_epi16(128)), 8);
    } else {
        middleHigh = _mm512_slli_epi16(_mm512_add_epi16(l, steps), 8);
    }
    const __m512i strongMiddle =
        _mm512_ternarylogic_epi32(strong, middleHigh, _mm512_set1_epi16(int16_t(0x8000)), 0xF6);
    // At a half where x is a whole number of 16320ths: 4 (x - 16320 (steps
    // - 128)) lies in [0, 65280), so it is 0 just where a S' + 256 steps
    // is 128 in 16 bits. That goes, flipped to 0, beside each lane's place.
    const __m512i missed = _mm512_xor_si512(
        _mm512_add_epi16(_mm512_mullo_epi16(a, saturation), _mm512_slli_epi16(steps, 8)), _mm512_set1_epi16(128));
    for (int h = 0; h < 2; ++h) {
        const __m512i levels = h ? _mm512_unpackhi_epi16(strongMiddle, weak) : _mm512_unpacklo_epi16(strongMiddle, weak);
        const __m512i places = h ? _mm512_unpackhi_epi16(placed, missed) : _mm512_unpacklo_epi16(placed, missed);
        const __mmask16 these = __mmask16(lanes >> 16 * h);
        stored[h] = kByDoubles ? these : _mm512_mask_test_epi32_mask(these, places, c.dHigh);
        const __m512i control = _mm512_permutex2var_epi32(c.orderLow, places, c.orderHigh);
        // The shuffled levels with the fourth byte of the pixel.
        const __m512i pixels =
            _mm512_ternarylogic_epi32(_mm512_shuffle_epi8(levels, control), h ? second : first, c.fourth, 0xF8);
        // (Past the end of a row no address is made.)
        if (these)
            _mm512_mask_storeu_epi32(out + 64 * h, stored[h], pixels);
    }
}

// Both halves of the work on two blocks (those outside lanes loaded as 0).
template <bool kByDoubles>
HSL_WIDE_LANES inline void WideSaturate(__m512i first, __m512i second, __mmask32 lanes, const HslWide& c, BYTE* out,
                                        __mmask16 stored[2])
{
    HslHalfway halfway;
    if (WideToHsl<kByDoubles>(first, second, c, halfway))
        WideFromHsl<kByDoubles>(halfway, first, second, lanes, c, out, stored);
    else
        stored[0] = stored[1] = 0;
}

// Pixels between settling the ties of the wide lanes.
constexpr size_t kHslRun = 4096;

// Thirty-two pixels with ties, left as they were: where they start, and
// those lanes (the second block's from bit 16).
struct HslTiedBlock {
    size_t at;
    uint32_t lanes;
};

// Tied pixels of a run gathered for the doubles: their colours, and where
// they are from the run's first tied block.
struct HslGathered {
    alignas(64) uint32_t colours[48];
    uint32_t where[48];
};

// The first count (at most 32) gathered pixels through the lanes again with
// the doubles, put back where they were.
HSL_WIDE_LANES void SettleGathered(BYTE* pixels, const HslGathered& gathered, size_t count, const HslWide& c)
{
    const __mmask32 block = __mmask32((1ull << count) - 1);
    alignas(64) uint32_t out[32];
    __mmask16 stored[2];
    WideSaturate<true>(_mm512_maskz_loadu_epi32(__mmask16(block), gathered.colours),
                       _mm512_maskz_loadu_epi32(__mmask16(block >> 16), gathered.colours + 16), block, c,
                       reinterpret_cast<BYTE*>(out), stored);
    for (size_t k = 0; k < count; ++k)
        std::memcpy(pixels + 4 * gathered.where[k], &out[k], 4);
}

// The tied pixels of count blocks (of one run) again, 32 at a time, their
// third levels through the doubles.
HSL_WIDE_LANES void SettleTies(BYTE* pixels, const HslTiedBlock* tied, size_t count, const HslWide& c)
{
    BYTE* const first = pixels + 4 * tied[0].at;
    HslGathered gathered;
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    size_t found = 0;
    for (size_t i = 0; i < count; ++i)
        for (size_t h = 0; h < 2; ++h) {
            const __mmask16 these = __mmask16(tied[i].lanes >> 16 * h);
            if (!these)
                continue;
            const size_t at = tied[i].at + 16 * h;
            const __m512i in = _mm512_maskz_loadu_epi32(these, pixels + 4 * at);
            _mm512_storeu_si512(gathered.colours + found, _mm512_maskz_compress_epi32(these, in));
            const __m512i where = _mm512_add_epi32(_mm512_set1_epi32(int(at - tied[0].at)), lanes);
            _mm512_storeu_si512(gathered.where + found, _mm512_maskz_compress_epi32(these, where));
            found += size_t(__builtin_popcount(these));
            if (found >= 32) {
                SettleGathered(first, gathered, 32, c);
                found -= 32;
                std::memmove(gathered.colours, gathered.colours + 32, 4 * found);
                std::memmove(gathered.where, gathered.where + 32, 4 * found);
            }
        }
    if (found)
        SettleGathered(first, gathered, found, c);
}

// Thirty-two pixels at a time, the last ones through masks: every pixel.
// The whole blocks run in two stages a block apart (RGBtoHSL of the next
// beside HSLtoRGB of this one), so that the long chain of each block's
// work overlaps the next. The lanes run without a branch on ties (it would
// go wrong often, late in that chain): they leave the tied pixels as they
// were and write their blocks down, and after a run of blocks those pixels
// go through the lanes again with the doubles.
HSL_WIDE_LANES void SaturateHslWide(BYTE* pixels, size_t count, int amount)
{
    const HslWide c = MakeHslWide(amount);
    HslTiedBlock tied[kHslRun / 32];
    for (size_t run = 0; run < count; run += kHslRun) {
        const size_t end = std::min(count, run + kHslRun);
        size_t blocks = 0;
        const auto note = [&](size_t n, __mmask32 lanes, const __mmask16 stored[2]) HSL_WIDE_LANES {
            const uint32_t missed = lanes & ~_cvtmask32_u32(_mm512_kunpackw(stored[1], stored[0]));
            tied[blocks] = {n, missed};
            blocks += missed != 0;
        };
        // The block waiting for its second stage, if it has colours.
        HslHalfway waiting;
        bool pending = false;
        size_t n = run;
        for (; n + 32 <= end; n += 32) {
            BYTE* p = pixels + 4 * n;
            HslHalfway next;
            const bool colours = WideToHsl<false>(_mm512_loadu_si512(p), _mm512_loadu_si512(p + 64), c, next);
            if (pending) {
                BYTE* q = p - 128;
                __mmask16 stored[2];
                WideFromHsl<false>(waiting, _mm512_loadu_si512(q), _mm512_loadu_si512(q + 64), 0xFFFFFFFFu, c, q,
                                   stored);
                note(n - 32, 0xFFFFFFFFu, stored);
            }
            waiting = next;
            pending = colours;
        }
        if (pending) {
            BYTE* q = pixels + 4 * (n - 32);
            __mmask16 stored[2];
            WideFromHsl<false>(waiting, _mm512_loadu_si512(q), _mm512_loadu_si512(q + 64), 0xFFFFFFFFu, c, q, stored);
            note(n - 32, 0xFFFFFFFFu, stored);
        }
        if (n < end) {
            const __mmask32 lanes = __mmask32((1ull << (end - n)) - 1);
            BYTE* p = pixels + 4 * n;
            __mmask16 stored[2];
            WideSaturate<false>(_mm512_maskz_loadu_epi32(__mmask16(lanes), p),
                                _mm512_maskz_loadu_epi32(__mmask16(lanes >> 16), lanes >> 16 ? p + 64 : p), lanes, c,
                                p, stored);
            note(n, lanes, stored);
        }
        if (blocks)
            SettleTies(pixels, tied, blocks, c);
    }
}

#undef HSL_WIDE_LANES

} // namespace

void SaturateHsl(BYTE* pixels, size_t count, int amount, KitLanes lanes)
{
    if (lanes == KitLanes::Widest && CpuHasAvx512Vbmi())
        return SaturateHslWide(pixels, count, amount);
    const size_t done = lanes != KitLanes::Plain && CpuHasAvx2() ? SaturateHslLanes(pixels, count, amount) : 0;
    for (size_t n = done; n < count; ++n)
        SaturateHslPixel(pixels + 4 * n, amount);
}

} // namespace ImageKit
