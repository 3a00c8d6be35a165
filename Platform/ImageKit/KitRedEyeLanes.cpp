// Red-eye removal over rows of pixels: the table of how far red falls for
// each difference from the mean of green and blue, checked for every red,
// and the rows through it pixel by pixel, eight pixels at a time with AVX2
// or sixteen in AVX-512 byte lanes.
#include "Platform/ImageKit/KitRedEyeLanes.h"
#include "Platform/ImageKit/CpuFeatures.h"
#include "Platform/ImageKit/KitIntrinsics.h"

#include <cmath>
#include <cstdint>

namespace ImageKit {

namespace {

void RemoveRedEyePlain(BYTE* p, const BYTE* mask, size_t count, const BYTE drop[256])
{
    for (size_t i = 0; i < count; ++i, p += 4) {
        const int a = (p[1] + p[0]) / 2;
        if (p[2] > a && (!mask || mask[i]))
            p[2] = BYTE(p[2] - drop[p[2] - a]);
    }
}

#define RED_EYE_WIDE_LANES __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// The red bytes (the third of each pixel) of 64 bytes.
constexpr __mmask64 kRedBytes = 0x4444444444444444ull;

struct DropTable {
    __m512i low[2], high[2]; // drop[0 .. 127] and drop[128 .. 255]
};

// Sixteen pixels, those at the red bytes of chosen taken.
RED_EYE_WIDE_LANES inline void RemoveRedEye16(BYTE* p, __mmask64 chosen, const DropTable& table)
{
    const __m512i px = _mm512_loadu_si512(p);
    // Blue and green moved up to the red byte; the truncated mean is the
    // rounded-up one less the odd bit of the sum.
    const __m512i blue = _mm512_slli_epi32(px, 16), green = _mm512_slli_epi32(px, 8);
    const __m512i odd = _mm512_and_si512(_mm512_xor_si512(blue, green), _mm512_set1_epi8(1));
    const __m512i mean = _mm512_sub_epi8(_mm512_avg_epu8(blue, green), odd);
    const __mmask64 redder = _mm512_mask_cmpgt_epu8_mask(chosen, px, mean);
    const __m512i d = _mm512_sub_epi8(px, mean);
    const __m512i low = _mm512_permutex2var_epi8(table.low[0], d, table.low[1]);
    const __m512i high = _mm512_permutex2var_epi8(table.high[0], d, table.high[1]);
    const __m512i fall = _mm512_mask_blend_epi8(_mm512_movepi8_mask(d), low, high);
    _mm512_storeu_si512(p, _mm512_mask_sub_epi8(px, redder, px, fall));
}

// The red bytes of the sixteen pixels whose mask bytes are not 0.
RED_EYE_WIDE_LANES inline __mmask64 Chosen16(const BYTE* mask)
{
    if (!mask)
        return kRedBytes;
    const __m512i wide = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask)));
    return _mm512_test_epi8_mask(wide, wide) << 2;
}

RED_EYE_WIDE_LANES size_t RemoveRedEyeWide(BYTE* pixels, const BYTE* mask, size_t count, const BYTE drop[256])
{
    DropTable table;
    for (int i = 0; i < 2; ++i) {
        table.low[i] = _mm512_loadu_si512(drop + 64 * i);
        table.high[i] = _mm512_loadu_si512(drop + 128 + 64 * i);
    }
    size_t n = 0;
    for (; n + 16 <= count; n += 16)
        RemoveRedEye16(pixels + 4 * n, Chosen16(mask ? mask + n : nullptr), table);
    return n;
}

#undef RED_EYE_WIDE_LANES

// AVX2 takes eight pixels in 32-bit lanes, the table gathered from its
// entries widened to 32 bits. A pixel's red never falls below 0 (drop[d] <=
// d <= R), so the fall comes off the whole pixel without a borrow.
__attribute__((target("avx2"))) size_t RemoveRedEyeAvx2(BYTE* pixels, const BYTE* mask, size_t count,
                                                        const BYTE drop[256])
{
    alignas(32) int wide[256];
    for (int i = 0; i < 256; i += 8)
        _mm256_store_si256(reinterpret_cast<__m256i*>(wide + i),
                           _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(drop + i))));
    const __m256i level = _mm256_set1_epi32(0xFF);
    size_t n = 0;
    for (; n + 8 <= count; n += 8) {
        __m256i* p = reinterpret_cast<__m256i*>(pixels + 4 * n);
        const __m256i px = _mm256_loadu_si256(p);
        const __m256i blue = _mm256_and_si256(px, level), green = _mm256_and_si256(_mm256_srli_epi32(px, 8), level);
        const __m256i red = _mm256_and_si256(_mm256_srli_epi32(px, 16), level);
        const __m256i mean = _mm256_srli_epi32(_mm256_add_epi32(blue, green), 1);
        __m256i redder = _mm256_cmpgt_epi32(red, mean);
        if (mask) {
            const __m256i chosen = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask + n)));
            redder = _mm256_andnot_si256(_mm256_cmpeq_epi32(chosen, _mm256_setzero_si256()), redder);
        }
        const __m256i d = _mm256_and_si256(_mm256_sub_epi32(red, mean), level);
        const __m256i fall = _mm256_and_si256(_mm256_i32gather_epi32(wide, d, 4), redder);
        _mm256_storeu_si256(p, _mm256_sub_epi32(px, _mm256_slli_epi32(fall, 16)));
    }
    return n;
}

} // namespace

bool RedEyeDrops(double s, BYTE drop[256])
{
    drop[0] = 0;
    int wrong = 0;
    for (int d = 1; d < 256; ++d) {
        const double fall = s * d;
        drop[d] = BYTE(255 - std::lround(255 - fall));
        // For x = R - s d >= 0, lround(x) = R - drop[d] exactly when
        // R - drop[d] - 0.5 <= x < R - drop[d] + 0.5 (bounds exact in doubles).
        const double least = -0.5 - drop[d], beyond = 0.5 - drop[d];
        for (int r = d; r < 256; ++r) {
            const double x = r - fall, red = r;
            wrong += (x < red + least) | (x >= red + beyond);
        }
    }
    return wrong == 0;
}

void RemoveRedEye(BYTE* pixels, const BYTE* mask, size_t count, const BYTE drop[256], KitLanes lanes)
{
    size_t done = 0;
    if (lanes == KitLanes::Widest && CpuHasAvx512Vbmi())
        done = RemoveRedEyeWide(pixels, mask, count, drop);
    else if (lanes != KitLanes::Plain && CpuHasAvx2())
        done = RemoveRedEyeAvx2(pixels, mask, count, drop);
    RemoveRedEyePlain(pixels + 4 * done, mask ? mask + done : nullptr, count - done, drop);
}

} // namespace ImageKit
