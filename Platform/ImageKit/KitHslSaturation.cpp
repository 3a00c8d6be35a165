// Saturation in HSL over rows of pixels: pixel by pixel through the
// conversions, eight pixels at a time with AVX2 and sixteen with AVX-512.
#include "Platform/ImageKit/KitImage.h"
#include "Platform/ImageKit/CpuFeatures.h"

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

#define HSL_WIDE_LANES __attribute__((target("avx512f,avx512bw")))

// floor(v / 255) of lanes below 2^16, by a multiply and a shift.
HSL_WIDE_LANES inline __m512i WideBy255(__m512i v)
{
    return _mm512_srli_epi32(_mm512_mullo_epi32(v, _mm512_set1_epi32(0x8081)), 23);
}

// HSLtoRGB's third level (j as above) of the lanes of ties, its steps in
// doubles in its order; the other lanes of middle as they were.
HSL_WIDE_LANES __m512i WideMiddleByDoubles(__m512i middle, __mmask16 ties, __m512i j, __m512i saturation,
                                           __m512i lightness)
{
    for (int h = 0; h < 2; ++h) {
        const __mmask16 half = ties & __mmask16(h ? 0xFF00 : 0x00FF);
        if (!half)
            continue;
        const auto wide = [h](__m512i v) HSL_WIDE_LANES {
            return _mm512_cvtepi32_pd(h ? _mm512_extracti64x4_epi64(v, 1) : _mm512_castsi512_si256(v));
        };
        const __m512d one = _mm512_set1_pd(1.0), scale = _mm512_set1_pd(255.0);
        const __m512d l = _mm512_div_pd(wide(lightness), scale), s = _mm512_div_pd(wide(saturation), scale);
        const __m512d away = _mm512_abs_pd(_mm512_sub_pd(_mm512_add_pd(l, l), one));
        const __m512d chroma = _mm512_mul_pd(_mm512_sub_pd(one, away), s);
        const __m512d second = _mm512_mul_pd(chroma, _mm512_mul_pd(wide(j), _mm512_set1_pd(1.0 / 256)));
        const __m512d base = _mm512_sub_pd(l, _mm512_mul_pd(chroma, _mm512_set1_pd(0.5)));
        const __m512d level = _mm512_mul_pd(scale, _mm512_add_pd(second, base));
        const __m512d bounded = _mm512_min_pd(_mm512_max_pd(level, _mm512_setzero_pd()), scale);
        const __m256i levels = _mm512_cvttpd_epi32(_mm512_add_pd(bounded, _mm512_set1_pd(0.5)));
        const __m512i placed = h ? _mm512_inserti64x4(middle, levels, 1) : _mm512_castsi256_si512(levels);
        middle = _mm512_mask_mov_epi32(middle, half, placed);
    }
    return middle;
}

// Sixteen pixels at a time, the last block through a mask: every pixel.
HSL_WIDE_LANES void SaturateHslWide(BYTE* pixels, size_t count, int amount)
{
    const __m512i byte = _mm512_set1_epi32(0xFF), zero = _mm512_setzero_si512();
    const __m512i shift = _mm512_set1_epi32(std::clamp(amount, -255, 255));
    // The levels go into bytes 0, 1 and 2 of a word (strongest, third,
    // weakest); by sextant, which of them blue, green and red take (byte 3
    // zeroed), each word's place in its 128-bit lane added for the shuffle.
    const __m512i order = _mm512_setr_epi32(int(0x80000102u), int(0x80010002u), int(0x80020001u),
                                            int(0x80020100u), int(0x80010200u), int(0x80000201u), 0, 0, 0, 0, 0, 0,
                                            0, 0, 0, 0);
    const __m512i place = _mm512_broadcast_i32x4(_mm_setr_epi32(0, 0x04040404, 0x08080808, 0x0C0C0C0C));
    for (size_t n = 0; n < count; n += 16) {
        BYTE* p = pixels + 4 * n;
        const __mmask16 block = count - n >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (count - n)) - 1);
        const __m512i in = _mm512_maskz_loadu_epi32(block, p);
        const __m512i b = _mm512_and_si512(in, byte), g = _mm512_and_si512(_mm512_srli_epi32(in, 8), byte),
                      r = _mm512_and_si512(_mm512_srli_epi32(in, 16), byte);
        const __m512i hi = _mm512_max_epi32(r, _mm512_max_epi32(g, b)), lo = _mm512_min_epi32(r, _mm512_min_epi32(g, b));
        const __mmask16 colours = _mm512_mask_cmpneq_epi32_mask(block, hi, lo);
        if (!colours)
            continue;
        // RGBtoHSL; greys divide by zero here and are not stored.
        const __m512i sum = _mm512_add_epi32(hi, lo), span = _mm512_sub_epi32(hi, lo);
        const __m512i l = _mm512_srli_epi32(_mm512_add_epi32(sum, _mm512_set1_epi32(1)), 1);
        const __m512i divisor = _mm512_min_epi32(sum, _mm512_sub_epi32(_mm512_set1_epi32(510), sum));
        const __m512i s = _mm512_cvttps_epi32(_mm512_div_ps(
            _mm512_cvtepi32_ps(_mm512_add_epi32(_mm512_mullo_epi32(span, _mm512_set1_epi32(510)), divisor)),
            _mm512_cvtepi32_ps(_mm512_add_epi32(divisor, divisor))));
        const __m512i saturation = _mm512_min_epi32(_mm512_max_epi32(_mm512_add_epi32(s, shift), zero), byte);
        const __mmask16 isR = _mm512_cmpeq_epi32_mask(hi, r), isG = _mm512_cmpeq_epi32_mask(hi, g) & ~isR;
        __m512i difference = _mm512_sub_epi32(r, g);
        difference = _mm512_mask_sub_epi32(difference, isG, b, r);
        difference = _mm512_mask_sub_epi32(difference, isR, g, b);
        // q span: 4 span (blue strongest), 2 span (green), 0 or 6 span (red).
        const __m512i span2 = _mm512_add_epi32(span, span), span3 = _mm512_add_epi32(span2, span);
        const __m512i span6 = _mm512_add_epi32(span3, span3);
        __m512i whole = _mm512_mask_mov_epi32(_mm512_add_epi32(span2, span2), isG, span2);
        whole = _mm512_mask_mov_epi32(whole, isR, zero);
        whole = _mm512_mask_mov_epi32(whole, _mm512_mask_cmplt_epi32_mask(isR, difference, zero), span6);
        const __m512i hueTop = _mm512_add_epi32(_mm512_slli_epi32(_mm512_add_epi32(whole, difference), 8), span3);
        const __m512i hue = _mm512_and_si512(
            _mm512_cvttps_epi32(_mm512_div_ps(_mm512_cvtepi32_ps(hueTop), _mm512_cvtepi32_ps(span6))), byte);
        // HSLtoRGB.
        const __m512i sixths = _mm512_mullo_epi32(hue, _mm512_set1_epi32(6));
        const __m512i sextant = _mm512_srli_epi32(sixths, 8);
        const __m512i j = _mm512_sub_epi32(
            _mm512_set1_epi32(256),
            _mm512_abs_epi32(_mm512_sub_epi32(_mm512_and_si512(sixths, _mm512_set1_epi32(511)), _mm512_set1_epi32(256))));
        const __m512i k = _mm512_sub_epi32(byte, _mm512_abs_epi32(_mm512_sub_epi32(_mm512_add_epi32(l, l), byte)));
        const __m512i t = _mm512_mullo_epi32(k, saturation);
        const __m512i strong =
            _mm512_add_epi32(l, WideBy255(_mm512_srli_epi32(_mm512_add_epi32(t, _mm512_set1_epi32(255)), 1)));
        const __m512i weak = _mm512_sub_epi32(_mm512_add_epi32(l, l), strong);
        // t (j - 128) + 32640 moved up by 128 x 65280 to stay above 0, and
        // its whole 65280ths: floor(x / 65280) = floor(floor(x / 256) / 255).
        const __m512i third = _mm512_add_epi32(_mm512_mullo_epi32(t, _mm512_sub_epi32(j, _mm512_set1_epi32(128))),
                                               _mm512_set1_epi32(32640 + 128 * 65280));
        const __m512i steps = WideBy255(_mm512_srli_epi32(third, 8));
        __m512i middle = _mm512_add_epi32(l, _mm512_sub_epi32(steps, _mm512_set1_epi32(128)));
        const __mmask16 ties =
            _mm512_mask_cmpeq_epi32_mask(colours, _mm512_mullo_epi32(steps, _mm512_set1_epi32(65280)), third);
        if (ties)
            middle = WideMiddleByDoubles(middle, ties, j, saturation, l);
        const __m512i levels = _mm512_ternarylogic_epi32(strong, _mm512_slli_epi32(middle, 8),
                                                         _mm512_slli_epi32(weak, 16), 0xFE);
        const __m512i control = _mm512_add_epi32(_mm512_permutexvar_epi32(sextant, order), place);
        // The shuffled levels with the fourth byte of in.
        const __m512i out = _mm512_ternarylogic_epi32(_mm512_shuffle_epi8(levels, control), in,
                                                      _mm512_set1_epi32(int(0xFF000000u)), 0xF8);
        _mm512_mask_storeu_epi32(p, colours, out);
    }
}

#undef HSL_WIDE_LANES

} // namespace

void SaturateHsl(BYTE* pixels, size_t count, int amount, KitLanes lanes)
{
    if (lanes == KitLanes::Widest && CpuHasAvx512Bw())
        return SaturateHslWide(pixels, count, amount);
    const size_t done = lanes != KitLanes::Plain && CpuHasAvx2() ? SaturateHslLanes(pixels, count, amount) : 0;
    for (size_t n = done; n < count; ++n)
        SaturateHslPixel(pixels + 4 * n, amount);
}

} // namespace ImageKit
