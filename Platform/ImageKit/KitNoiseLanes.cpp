// Noise added to rows of pixels from numbers already drawn: the remainder
// by a multiply and a shift, the clamped adds in byte lanes (32 pixels at
// a time with AVX-512, 8 with AVX2).
#include "Platform/ImageKit/KitNoiseLanes.h"
#include "Platform/ImageKit/CpuFeatures.h"
#include "Platform/ImageKit/KitIntrinsics.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace ImageKit {

namespace {

constexpr int kDrawBits = 15; // rand() gives 0 .. 32767

// Division of a draw r by an odd m = 2 level + 1 (3 .. 511) as
// r / m = (r * multiplier) >> shift, with l = ceil(log2 m), shift = 15 + l
// and multiplier = ceil(2^shift / m) = (2^shift + e) / m, 0 <= e < m.
// Then r * multiplier / 2^shift = r / m + r e / (m 2^shift), and the extra
// term stays below 1 / m (r e < 2^15 2^l = 2^shift), too little to reach
// the next whole number from r / m, whose fraction is at most (m - 1) / m.
// The multiplier fits in 16 bits as m is no power of two.
struct Divider {
    uint32_t multiplier = 0;
    int shift = 0;
};

constexpr Divider DividerFor(uint32_t m)
{
    int l = 0;
    while ((1u << l) < m)
        ++l;
    const int shift = kDrawBits + l;
    return {uint32_t(((uint64_t(1) << shift) + m - 1) / m), shift};
}

constexpr std::array<Divider, 256> kDividers = [] {
    std::array<Divider, 256> dividers{};
    for (uint32_t level = 1; level < 256; ++level)
        dividers[level] = DividerFor(2 * level + 1);
    return dividers;
}();

// The bound above, checked for every level (and a shift past the 16 bits
// the widest lanes take first).
constexpr bool DividersExact()
{
    for (uint32_t level = 1; level < 256; ++level) {
        const uint32_t m = 2 * level + 1;
        const Divider d = kDividers[level];
        const uint64_t excess = uint64_t(d.multiplier) * m - (uint64_t(1) << d.shift);
        if (d.multiplier >= (1u << 16) || d.shift <= 16 || excess >= m ||
            (uint64_t(1) << kDrawBits) * excess >= (uint64_t(1) << d.shift))
            return false;
    }
    return true;
}
static_assert(DividersExact());

int NoiseOf(uint32_t draw, uint32_t m, Divider d, int level)
{
    return int(draw - ((draw * d.multiplier) >> d.shift) * m) - level;
}

void AddNoisePlain(BYTE* pixels, const int* draws, size_t count, int level)
{
    const uint32_t m = uint32_t(2 * level + 1);
    const Divider d = kDividers[size_t(level)];
    for (size_t i = 0; i < count; ++i, pixels += 4) {
        const int n = NoiseOf(uint32_t(draws[i]), m, d, level);
        for (int c = 0; c < 3; ++c)
            pixels[c] = BYTE(std::clamp(pixels[c] + n, 0, 255));
    }
}

// Each pixel's n as the amounts to add and to take away, each 0 .. 255, in
// its blue, green and red bytes: a saturating add then a saturating
// subtraction give the clamped sum.

// The widest lanes divide 32 draws at once in 16-bit lanes (the product's
// high half is r * multiplier >> 16, the rest of the shift l - 1 >= 1).
// Packing two vectors of draws interleaves them by fours in each 16 bytes,
// so the first vector's pixel k is word 8 (k / 4) + k % 4 and the second's
// four words on; a byte permute takes each low byte to its pixel's first
// three bytes and clears the fourth.
#define NOISE_WIDE_LANES __attribute__((target("avx512f,avx512bw,avx512vbmi")))

constexpr __mmask64 kColourBytes = 0x7777777777777777ull;

NOISE_WIDE_LANES inline void AddNoise16(BYTE* p, __m512i to, __m512i up, __m512i down)
{
    const __m512i px = _mm512_loadu_si512(p);
    const __m512i added = _mm512_adds_epu8(px, _mm512_maskz_permutexvar_epi8(kColourBytes, to, up));
    _mm512_storeu_si512(p, _mm512_subs_epu8(added, _mm512_maskz_permutexvar_epi8(kColourBytes, to, down)));
}

NOISE_WIDE_LANES size_t AddNoiseWide(BYTE* pixels, const int* draws, size_t count, int level)
{
    const Divider d = kDividers[size_t(level)];
    const __m512i multiplier = _mm512_set1_epi16(short(d.multiplier)), m = _mm512_set1_epi16(short(2 * level + 1));
    const __m512i offset = _mm512_set1_epi16(short(level));
    const __m128i shift = _mm_cvtsi32_si128(d.shift - 16);
    alignas(64) BYTE from[64];
    for (int b = 0; b < 64; ++b)
        from[b] = BYTE(2 * (8 * (b / 16) + b / 4 % 4));
    const __m512i first = _mm512_load_si512(from), second = _mm512_add_epi8(first, _mm512_set1_epi8(8));
    size_t n = 0;
    for (; n + 32 <= count; n += 32) {
        const __m512i r = _mm512_packus_epi32(_mm512_loadu_si512(draws + n), _mm512_loadu_si512(draws + n + 16));
        const __m512i q = _mm512_srl_epi16(_mm512_mulhi_epu16(r, multiplier), shift);
        const __m512i noise = _mm512_sub_epi16(_mm512_sub_epi16(r, _mm512_mullo_epi16(q, m)), offset);
        const __m512i up = _mm512_max_epi16(noise, _mm512_setzero_si512());
        const __m512i down = _mm512_sub_epi16(up, noise);
        AddNoise16(pixels + 4 * n, first, up, down);
        AddNoise16(pixels + 4 * n + 64, second, up, down);
    }
    return n;
}

#undef NOISE_WIDE_LANES

// AVX2 divides in 32-bit lanes and spreads each lane's low byte by a byte
// shuffle (0x80 clears the fourth; the indices count within each 16 bytes).
#define NOISE_SPREAD int(0x80000000u), int(0x80040404u), int(0x80080808u), int(0x800C0C0Cu)

__attribute__((target("avx2"))) size_t AddNoiseAvx2(BYTE* pixels, const int* draws, size_t count, int level)
{
    const Divider d = kDividers[size_t(level)];
    const __m256i multiplier = _mm256_set1_epi32(int(d.multiplier)), m = _mm256_set1_epi32(2 * level + 1);
    const __m256i offset = _mm256_set1_epi32(level), spread = _mm256_broadcastsi128_si256(_mm_setr_epi32(NOISE_SPREAD));
    const __m128i shift = _mm_cvtsi32_si128(d.shift);
    size_t n = 0;
    for (; n + 8 <= count; n += 8) {
        const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(draws + n));
        const __m256i q = _mm256_srl_epi32(_mm256_mullo_epi32(r, multiplier), shift);
        const __m256i noise = _mm256_sub_epi32(_mm256_sub_epi32(r, _mm256_mullo_epi32(q, m)), offset);
        const __m256i added = _mm256_max_epi32(noise, _mm256_setzero_si256());
        const __m256i up = _mm256_shuffle_epi8(added, spread);
        const __m256i down = _mm256_shuffle_epi8(_mm256_sub_epi32(added, noise), spread);
        __m256i* p = reinterpret_cast<__m256i*>(pixels + 4 * n);
        _mm256_storeu_si256(p, _mm256_subs_epu8(_mm256_adds_epu8(_mm256_loadu_si256(p), up), down));
    }
    return n;
}

#undef NOISE_SPREAD

} // namespace

void AddNoise(BYTE* pixels, const int* draws, size_t count, int level, KitLanes lanes)
{
    size_t done = 0;
    if (lanes == KitLanes::Widest && CpuHasAvx512Vbmi())
        done = AddNoiseWide(pixels, draws, count, level);
    else if (lanes != KitLanes::Plain && CpuHasAvx2())
        done = AddNoiseAvx2(pixels, draws, count, level);
    AddNoisePlain(pixels + 4 * done, draws + done, count - done, level);
}

} // namespace ImageKit
