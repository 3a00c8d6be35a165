// Level histograms and level bounds of 32-bit rows and the equalise shift by
// grey level, with grey levels made 16 or 64 (AVX-512 with VNNI) or 8 (AVX2)
// pixels at a time and greys counted by windows of eight levels.
#include "Platform/ImageKit/KitHistograms.h"
#include "Platform/ImageKit/CpuFeatures.h"
#include "Platform/ImageKit/ImageKitFilters.h"
#include "Platform/ImageKit/WideTables.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#include <immintrin.h>

namespace ImageKit {

namespace {

// Grey sums of blue, green and red by these weights, times multiplier,
// shifted down: KitGrey as it is written, GreyLevel's division by 100 as a
// multiply and shift that agrees with it for every sum of levels.
struct Weights {
    int blue, green, red, multiplier, shift;
};
constexpr Weights kKitWeights{117, 601, 306, 1, 10};
constexpr Weights kFilterWeights{11, 59, 30, 5243, 19};

constexpr bool HundredthsAgree()
{
    for (int sum = 0; sum <= 100 * 255; ++sum)
        if ((sum * kFilterWeights.multiplier) >> kFilterWeights.shift != sum / 100)
            return false;
    return true;
}
static_assert(HundredthsAgree());

template <GreyWeights G>
constexpr const Weights& WeightsOf()
{
    return G == GreyWeights::Kit ? kKitWeights : kFilterWeights;
}

template <GreyWeights G>
int GreyOf(const BYTE* p)
{
    return G == GreyWeights::Kit ? KitGrey(p[2], p[1], p[0]) : GreyLevel(p[2], p[1], p[0]);
}

#define KIT_WIDE_LANES __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vnni")))

bool UseWideLanes(KitLanes lanes) { return lanes == KitLanes::Widest && CpuHasAvx512Vnni(); }

// The grey sums of the pixels in each 32-bit lane, before the multiplier
// and the shift: weights that fit a signed byte as one dot product of the
// four bytes, the others with (blue, red) and (green, fourth) as pairs of
// 16-bit words, multiplied and added in pairs.
template <GreyWeights G>
KIT_WIDE_LANES inline __m512i WideGreySums(__m512i in)
{
    constexpr Weights w = WeightsOf<G>();
    if constexpr (w.blue < 128 && w.green < 128 && w.red < 128) {
        return _mm512_dpbusd_epi32(_mm512_setzero_si512(), in, _mm512_set1_epi32(w.red << 16 | w.green << 8 | w.blue));
    } else {
        const __m512i words = _mm512_set1_epi32(0x00FF00FF);
        const __m512i blueRed = _mm512_and_si512(in, words);
        const __m512i greenFourth = _mm512_and_si512(_mm512_srli_epi32(in, 8), words);
        return _mm512_add_epi32(_mm512_madd_epi16(blueRed, _mm512_set1_epi32(w.red << 16 | w.blue)),
                                _mm512_madd_epi16(greenFourth, _mm512_set1_epi32(w.green)));
    }
}

// The grey of the pixels in each 32-bit lane.
template <GreyWeights G>
KIT_WIDE_LANES inline __m512i WideGrey(__m512i in)
{
    constexpr Weights w = WeightsOf<G>();
    __m512i sum = WideGreySums<G>(in);
    if constexpr (w.multiplier != 1)
        sum = _mm512_madd_epi16(sum, _mm512_set1_epi32(w.multiplier));
    return _mm512_srli_epi32(sum, w.shift);
}

// The greys of four blocks of sixteen pixels as one vector of 64 bytes, in
// the order the packs leave them: byte 16 l + 4 q + i holds the grey of
// pixel 4 l + i of block q. Sums that fit 16 bits are packed first and
// multiplied as words (the high half of the product, then the rest of the
// shift).
template <GreyWeights G>
KIT_WIDE_LANES inline __m512i PackedGreys(const __m512i (&blocks)[4])
{
    constexpr Weights w = WeightsOf<G>();
    __m512i sums[4];
    for (int q = 0; q < 4; ++q)
        sums[q] = WideGreySums<G>(blocks[q]);
    if constexpr (w.multiplier == 1) {
        for (__m512i& sum : sums)
            sum = _mm512_srli_epi32(sum, w.shift);
        return _mm512_packus_epi16(_mm512_packus_epi32(sums[0], sums[1]), _mm512_packus_epi32(sums[2], sums[3]));
    } else {
        static_assert(255 * (w.blue + w.green + w.red) < 0x10000 && w.multiplier < 0x10000 && w.shift >= 16);
        const __m512i multiplier = _mm512_set1_epi16(short(w.multiplier));
        __m512i words[2];
        for (int h = 0; h < 2; ++h)
            words[h] = _mm512_srli_epi16(
                _mm512_mulhi_epu16(_mm512_packus_epi32(sums[2 * h], sums[2 * h + 1]), multiplier), w.shift - 16);
        return _mm512_packus_epi16(words[0], words[1]);
    }
}

template <GreyWeights G>
__attribute__((target("avx2"))) inline __m256i Avx2Grey(__m256i in)
{
    constexpr Weights w = WeightsOf<G>();
    const __m256i words = _mm256_set1_epi32(0x00FF00FF);
    const __m256i blueRed = _mm256_and_si256(in, words);
    const __m256i greenFourth = _mm256_and_si256(_mm256_srli_epi32(in, 8), words);
    __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(blueRed, _mm256_set1_epi32(w.red << 16 | w.blue)),
                                   _mm256_madd_epi16(greenFourth, _mm256_set1_epi32(w.green)));
    if constexpr (w.multiplier != 1)
        sum = _mm256_madd_epi16(sum, _mm256_set1_epi32(w.multiplier));
    return _mm256_srli_epi32(sum, w.shift);
}

template <GreyWeights G>
KIT_WIDE_LANES void GreysWide(const BYTE* pixels, size_t count, uint32_t* greys)
{
    for (size_t n = 0; n < count; n += 16) {
        const __mmask16 block = count - n >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (count - n)) - 1);
        const __m512i in = _mm512_maskz_loadu_epi32(block, pixels + 4 * n);
        _mm512_mask_storeu_epi32(greys + n, block, WideGrey<G>(in));
    }
}

template <GreyWeights G>
__attribute__((target("avx2"))) size_t GreysAvx2(const BYTE* pixels, size_t count, uint32_t* greys)
{
    const size_t whole = count / 8 * 8;
    for (size_t n = 0; n < whole; n += 8) {
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + 4 * n));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(greys + n), Avx2Grey<G>(in));
    }
    return whole;
}

template <GreyWeights G>
void Greys(const BYTE* pixels, size_t count, uint32_t* greys, KitLanes lanes)
{
    if (UseWideLanes(lanes))
        return GreysWide<G>(pixels, count, greys);
    const size_t done = lanes != KitLanes::Plain && CpuHasAvx2() ? GreysAvx2<G>(pixels, count, greys) : 0;
    for (size_t n = done; n < count; ++n)
        greys[n] = uint32_t(GreyOf<G>(pixels + 4 * n));
}

// Two sub-tables a histogram, pixel n counting in sub-table n % 2, so that
// runs of one level wait less on the store before; summed at the end (more
// measured slower here).
constexpr int kSubTables = 2;
// Pixels whose greys are made at once.
constexpr size_t kBlock = 64;

struct SubCounts {
    uint32_t red[kSubTables][256], green[kSubTables][256], blue[kSubTables][256], grey[kSubTables][256];
};

template <bool Colours, bool Grey>
void CountBlock(const BYTE* p, const uint32_t* greys, size_t count, SubCounts& c)
{
    size_t n = 0;
    const auto one = [&](size_t at, int sub) {
        if constexpr (Colours) {
            ++c.blue[sub][p[4 * at]];
            ++c.green[sub][p[4 * at + 1]];
            ++c.red[sub][p[4 * at + 2]];
        }
        if constexpr (Grey)
            ++c.grey[sub][greys[at]];
    };
    for (; n + kSubTables <= count; n += kSubTables)
        for (int sub = 0; sub < kSubTables; ++sub)
            one(n + size_t(sub), sub);
    for (int sub = 0; n < count; ++n, ++sub)
        one(n, sub);
}

void AddUp(uint32_t (&sub)[kSubTables][256], long long* total)
{
    if (!total)
        return;
    for (int s = 0; s < kSubTables; ++s)
        for (int v = 0; v < 256; ++v)
            total[v] += sub[s][v];
}

// The least and the greatest of the bytes of K vectors: the least of the
// bytes and of their complements, halved together.
template <int K>
KIT_WIDE_LANES inline void WideBounds(const __m512i (&bytes)[K], int& lo, int& hi)
{
    __m512i least = bytes[0], most = bytes[0];
    for (int k = 1; k < K; ++k)
        least = _mm512_min_epu8(least, bytes[k]), most = _mm512_max_epu8(most, bytes[k]);
    const __m512i notMost = _mm512_ternarylogic_epi32(most, most, most, 0x55);
    // Quarters 0 and 1 the least, 2 and 3 the complement of the greatest.
    __m512i both =
        _mm512_min_epu8(_mm512_shuffle_i64x2(least, notMost, 0x44), _mm512_shuffle_i64x2(least, notMost, 0xEE));
    both = _mm512_min_epu8(both, _mm512_shuffle_i64x2(both, both, 0xB1));
    both = _mm512_min_epu8(both, _mm512_shuffle_epi32(both, _MM_PERM_BADC));
    both = _mm512_min_epu8(both, _mm512_shuffle_epi32(both, _MM_PERM_CDAB));
    both = _mm512_min_epu8(both, _mm512_srli_epi32(both, 16));
    both = _mm512_min_epu8(both, _mm512_srli_epi16(both, 8));
    lo = _mm_cvtsi128_si32(_mm512_castsi512_si128(both)) & 0xFF;
    hi = ~_mm_cvtsi128_si32(_mm512_extracti32x4_epi32(both, 2)) & 0xFF;
}

#define KIT_COUNT_LANES __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vnni,gfni,avx512bitalg")))

bool CpuHasGfniBitalg()
{
    static const bool has = __builtin_cpu_supports("gfni") && __builtin_cpu_supports("avx512bitalg");
    return has;
}

// The wide lanes that count greys by windows (below), with the bit
// transposes of GFNI and the byte counts of BITALG besides.
bool UseCountLanes(KitLanes lanes) { return UseWideLanes(lanes) && CpuHasGfniBitalg(); }

// Grey counts by windows of eight levels, 8 w to 8 w + 7. Each of 64 greys
// whose window is w becomes the bit of its level in the window (a byte
// permute of its low six bits, so that the greys of a group in at most
// eight windows never meet another window's bits); the eight bytes of
// each 64-bit lane turned about (byte j: the bits of level 8 w + j) and
// their bits counted give each lane's counts of the eight levels, added up
// as bytes and, before they could pass 255, summed over the lanes into the
// totals.
class GreyWindows {
public:
    KIT_COUNT_LANES GreyWindows()
    {
        alignas(64) BYTE bits[8][64], turn[64];
        for (int i = 0; i < 64; ++i) {
            for (int r = 0; r < 8; ++r)
                bits[r][i] = i / 8 == r ? BYTE(1 << (i % 8)) : 0;
            turn[i] = BYTE(8 * (i % 8) + i / 8);
        }
        for (int r = 0; r < 8; ++r)
            m_bits[r] = _mm512_load_si512(bits[r]);
        m_turn = _mm512_load_si512(turn);
        for (__m512i& v : m_pending)
            v = _mm512_setzero_si512();
    }

    // Adds the greys of K vectors, the least lo and the greatest hi, in at
    // most eight windows.
    template <int K>
    KIT_COUNT_LANES void Add(const __m512i (&greys)[K], int lo, int hi)
    {
        const int first = lo / 8, last = hi / 8;
        for (int w = first; w <= last; ++w)
            AddWindow(greys, w);
        m_touched |= (2u << last) - (1u << first);
        // Up to 8 a byte for each vector, 31 vectors at most.
        static_assert(K <= 4);
        if ((m_vectors += K) > 31 - 4)
            Flush();
    }

    KIT_COUNT_LANES void Flush()
    {
        for (unsigned rest = m_touched; rest; rest &= rest - 1) {
            const int w = std::countr_zero(rest);
            const __m512i sums = _mm512_sad_epu8(_mm512_permutexvar_epi8(m_turn, m_pending[w]), _mm512_setzero_si512());
            _mm512_store_si512(m_totals + 8 * w, _mm512_add_epi64(_mm512_load_si512(m_totals + 8 * w), sums));
            m_pending[w] = _mm512_setzero_si512();
        }
        m_touched = 0, m_vectors = 0;
    }

    // Adds the totals to a histogram.
    void AddTo(long long* table) const
    {
        for (int v = 0; v < 256; ++v)
            table[v] += (long long)m_totals[v];
    }

private:
    template <int K>
    KIT_COUNT_LANES void AddWindow(const __m512i (&greys)[K], int w)
    {
        // Byte i of each lane bit i alone: the product's byte j holds bit j
        // of each of the lane's bytes.
        const __m512i turnBits = _mm512_set1_epi64(0x8040201008040201ll);
        __m512i counts = _mm512_setzero_si512();
        for (int k = 0; k < K; ++k) {
            const __m512i bits = _mm512_permutexvar_epi8(greys[k], m_bits[w % 8]);
            counts = _mm512_add_epi8(counts, _mm512_popcnt_epi8(_mm512_gf2p8affine_epi64_epi8(turnBits, bits, 0)));
        }
        m_pending[w] = _mm512_add_epi8(m_pending[w], counts);
    }

    // The level bits of windows w % 8 = r, by the low six bits of a grey.
    __m512i m_bits[8];
    // Byte 8 j + q from byte 8 q + j.
    __m512i m_turn;
    // Counts by window and lane as bytes: byte 8 q + j of window w, level
    // 8 w + j in lane q.
    __m512i m_pending[32];
    alignas(64) uint64_t m_totals[256] = {};
    unsigned m_touched = 0;
    int m_vectors = 0;
};

// The greys of 64 pixels (in the order of PackedGreys).
template <GreyWeights G>
KIT_COUNT_LANES inline __m512i WideGreys(const BYTE* p)
{
    const __m512i blocks[4] = {_mm512_loadu_si512(p), _mm512_loadu_si512(p + 64), _mm512_loadu_si512(p + 128),
                               _mm512_loadu_si512(p + 192)};
    return PackedGreys<G>(blocks);
}

// The greys of K groups of 64 pixels and their bounds.
template <GreyWeights G, int K>
struct GreyGroups {
    __m512i greys[K];
    int lo = 0, hi = 0;

    KIT_COUNT_LANES void Make(const BYTE* p)
    {
        for (int k = 0; k < K; ++k)
            greys[k] = WideGreys<G>(p + 256 * k);
        WideBounds(greys, lo, hi);
    }

    // Adds the greys to the windows or, in more than eight windows, pixel by
    // pixel to a histogram.
    KIT_COUNT_LANES void Count(GreyWindows& windows, uint32_t (&table)[kSubTables][256]) const
    {
        if (hi / 8 - lo / 8 < 8) {
            windows.Add(greys, lo, hi);
            return;
        }
        alignas(64) BYTE levels[64];
        for (int k = 0; k < K; ++k) {
            _mm512_store_si512(levels, greys[k]);
            for (int n = 0; n < 64; n += kSubTables)
                for (int sub = 0; sub < kSubTables; ++sub)
                    ++table[sub][levels[n + sub]];
        }
    }
};

// The counts of a row's pixels in whole groups of 64, the greys four groups
// at a time while they last; returns how many. The greys and bounds of the
// next groups are made before the ones before are counted, so that the
// processor works on both at once instead of waiting for the bounds.
template <bool Colours, bool Grey, GreyWeights G>
KIT_COUNT_LANES size_t CountRowWide(const BYTE* p, size_t count, SubCounts& c, GreyWindows& windows)
{
    const size_t whole = count / 64 * 64;
    if constexpr (Grey) {
        constexpr int kGroups = 4;
        constexpr size_t kPixels = 64 * kGroups;
        const size_t runs = whole / kPixels;
        GreyGroups<G, kGroups> now, next;
        if (runs > 0)
            now.Make(p);
        for (size_t i = 0; i < runs; ++i) {
            if (i + 1 < runs)
                next.Make(p + 4 * kPixels * (i + 1));
            now.Count(windows, c.grey);
            now = next;
        }
        for (size_t n = runs * kPixels; n < whole; n += 64) {
            GreyGroups<G, 1> one;
            one.Make(p + 4 * n);
            one.Count(windows, c.grey);
        }
    }
    if constexpr (Colours)
        CountBlock<true, false>(p, nullptr, whole, c);
    return whole;
}

template <bool Colours, bool Grey, GreyWeights G>
void CountRows(const Image32& picture, long long* red, long long* green, long long* blue, long long* grey,
               KitLanes lanes)
{
    SubCounts counts{};
    const size_t width = size_t(picture.Width());
    // Colours alone are counted the same way in every lane.
    const bool wide = Grey && UseCountLanes(lanes);
    std::unique_ptr<GreyWindows> windows = wide ? std::make_unique<GreyWindows>() : nullptr;
    // Sub-table counts stay below 2^32: added up before they could pass it.
    constexpr size_t kFlushAt = size_t(1) << 31;
    size_t pending = 0;
    const auto flush = [&] {
        AddUp(counts.red, red), AddUp(counts.green, green), AddUp(counts.blue, blue), AddUp(counts.grey, grey);
        counts = SubCounts{};
        pending = 0;
    };
    uint32_t greys[kBlock];
    for (int row = 0; row < picture.Height(); ++row) {
        if (pending + width > kFlushAt)
            flush();
        const BYTE* p = picture.Row(row);
        for (size_t x = wide ? CountRowWide<Colours, Grey, G>(p, width, counts, *windows) : 0; x < width;
             x += kBlock) {
            const size_t n = std::min(kBlock, width - x);
            if constexpr (Grey)
                Greys<G>(p + 4 * x, n, greys, lanes);
            CountBlock<Colours, Grey>(p + 4 * x, greys, n, counts);
        }
        pending += width;
    }
    flush();
    if (windows) {
        windows->Flush();
        windows->AddTo(grey);
    }
}

template <GreyWeights G>
void CountWeighted(const Image32& picture, long long* red, long long* green, long long* blue, long long* grey,
                   KitLanes lanes)
{
    const bool colours = red || green || blue;
    if (colours && grey)
        CountRows<true, true, G>(picture, red, green, blue, grey, lanes);
    else if (colours)
        CountRows<true, false, G>(picture, red, green, blue, grey, lanes);
    else if (grey)
        CountRows<false, true, G>(picture, red, green, blue, grey, lanes);
}

// Bounds of the bytes of each place of the pixels (blue, green, red,
// fourth) kept as 32-bit words.
struct PlaceBounds {
    uint32_t least = 0xFFFFFFFFu, most = 0;

    void Take(uint32_t lo, uint32_t hi)
    {
        for (int shift = 0; shift < 32; shift += 8) {
            const uint32_t place = 0xFFu << shift;
            least = (least & ~place) | std::min(least & place, lo & place);
            most = (most & ~place) | std::max(most & place, hi & place);
        }
    }
};

KIT_WIDE_LANES void BoundsWide(const Image32& picture, size_t width, PlaceBounds& bounds)
{
    __m512i lo = _mm512_set1_epi32(-1), hi = _mm512_setzero_si512();
    for (int row = 0; row < picture.Height(); ++row) {
        const BYTE* p = picture.Row(row);
        for (size_t n = 0; n < width; n += 16) {
            const __mmask16 block = width - n >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (width - n)) - 1);
            // Lanes past the row's end load as the bounds so far.
            lo = _mm512_min_epu8(lo, _mm512_mask_loadu_epi32(lo, block, p + 4 * n));
            hi = _mm512_max_epu8(hi, _mm512_mask_loadu_epi32(hi, block, p + 4 * n));
        }
    }
    alignas(64) uint32_t los[16], his[16];
    _mm512_store_si512(los, lo), _mm512_store_si512(his, hi);
    for (int i = 0; i < 16; ++i)
        bounds.Take(los[i], his[i]);
}

__attribute__((target("avx2"))) void BoundsAvx2(const Image32& picture, size_t width, PlaceBounds& bounds)
{
    const size_t whole = width / 8 * 8;
    __m256i lo = _mm256_set1_epi32(-1), hi = _mm256_setzero_si256();
    for (int row = 0; row < picture.Height(); ++row) {
        const BYTE* p = picture.Row(row);
        for (size_t n = 0; n < whole; n += 8) {
            const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 4 * n));
            lo = _mm256_min_epu8(lo, in), hi = _mm256_max_epu8(hi, in);
        }
        for (size_t n = whole; n < width; ++n) {
            uint32_t pixel;
            std::memcpy(&pixel, p + 4 * n, 4);
            bounds.Take(pixel, pixel);
        }
    }
    alignas(32) uint32_t los[8], his[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(los), lo), _mm256_store_si256(reinterpret_cast<__m256i*>(his), hi);
    for (int i = 0; i < 8; ++i)
        bounds.Take(los[i], his[i]);
}

void BoundsPlain(const Image32& picture, size_t width, PlaceBounds& bounds)
{
    for (int row = 0; row < picture.Height(); ++row)
        for (size_t n = 0; n < width; ++n) {
            uint32_t pixel;
            std::memcpy(&pixel, picture.Row(row) + 4 * n, 4);
            bounds.Take(pixel, pixel);
        }
}

// The shift as what it adds and what it takes away, each clamped by the
// saturating byte sums: clamp(v + d) is v + up, clamped, less down, clamped.
struct ShiftParts {
    BYTE up[256], down[256];
};

// Lanes 16 q to 16 q + 15 of a group of 64 pixels that holds count of them.
inline __mmask16 QuarterBlock(size_t count, int q)
{
    const size_t from = 16 * size_t(q);
    return count >= from + 16 ? __mmask16(0xFFFF) : count <= from ? __mmask16(0) : __mmask16((1u << (count - from)) - 1);
}

// 64 pixels at a time: their greys looked up once in each table, each
// pixel's entry spread from its place among the packed greys to its three
// colour bytes (the fourth is kept).
KIT_WIDE_LANES void ShiftRowWide(BYTE* pixels, size_t count, const WideTable& up, const WideTable& down)
{
    const __mmask64 colours = 0x7777777777777777ull;
    __m512i spread[4];
    for (int q = 0; q < 4; ++q) {
        alignas(64) BYTE at[64];
        for (int i = 0; i < 64; ++i)
            at[i] = BYTE(16 * (i / 16) + 4 * q + i / 4 % 4);
        spread[q] = _mm512_load_si512(at);
    }
    for (size_t n = 0; n < count; n += 64) {
        BYTE* p = pixels + 4 * n;
        __m512i in[4];
        __mmask16 block[4];
        for (int q = 0; q < 4; ++q) {
            block[q] = QuarterBlock(count - n, q);
            in[q] = _mm512_maskz_loadu_epi32(block[q], p + 64 * q);
        }
        const __m512i greys = PackedGreys<GreyWeights::Filters>(in);
        const __m512i ups = LookUpWide(up, greys), downs = LookUpWide(down, greys);
        for (int q = 0; q < 4; ++q) {
            const __m512i raised = _mm512_mask_adds_epu8(in[q], colours, in[q], _mm512_permutexvar_epi8(spread[q], ups));
            const __m512i out = _mm512_mask_subs_epu8(raised, colours, raised, _mm512_permutexvar_epi8(spread[q], downs));
            _mm512_mask_storeu_epi32(p + 64 * q, block[q], out);
        }
    }
}

__attribute__((target("avx2"))) size_t ShiftRowAvx2(BYTE* pixels, size_t count, const int up[256],
                                                    const int down[256])
{
    const size_t whole = count / 8 * 8;
    for (size_t n = 0; n < whole; n += 8) {
        __m256i* at = reinterpret_cast<__m256i*>(pixels + 4 * n);
        const __m256i in = _mm256_loadu_si256(at);
        const __m256i grey = Avx2Grey<GreyWeights::Filters>(in);
        const __m256i raised = _mm256_adds_epu8(in, _mm256_i32gather_epi32(up, grey, 4));
        _mm256_storeu_si256(at, _mm256_subs_epu8(raised, _mm256_i32gather_epi32(down, grey, 4)));
    }
    return whole;
}

void ShiftPixel(BYTE* p, const ShiftParts& parts)
{
    const int grey = GreyOf<GreyWeights::Filters>(p);
    for (int c = 0; c < 3; ++c)
        p[c] = BYTE(std::max(0, std::min(255, p[c] + parts.up[grey]) - parts.down[grey]));
}

// Each byte's group of 16 levels.
KIT_WIDE_LANES inline __m512i WideGroups(__m512i levels)
{
    return _mm512_and_si512(_mm512_srli_epi16(levels, 4), _mm512_set1_epi8(0x0F));
}

// Counting by 4-bit places: one colour's bytes of 64 pixels (in four
// vectors, as the pixels lie) each hold four times a place (0 to 15, or 64
// for none) and add one to that place of a 64-bit word, eight bytes a lane
// (a shift of 1 by it); the places of even and odd number are then bytes,
// whose sums over the lanes (the 8 x 8 bytes turned about, then summed eight
// at a time) go to 64-bit counts: places 2 j and 2 j + 1 in lane j of even
// and odd.
struct PlaceCounting {
    // The colour bytes of pixels 8 h to 8 h + 7 of a vector, one a lane.
    __m512i fromPixels[3][2], turned;

    KIT_WIDE_LANES PlaceCounting()
    {
        alignas(64) BYTE turnedAt[64], pixelAt[3][2][64];
        for (int i = 0; i < 64; ++i) {
            turnedAt[i] = BYTE(8 * (i % 8) + i / 8);
            for (int c = 0; c < 3; ++c)
                for (int half = 0; half < 2; ++half)
                    pixelAt[c][half][i] = BYTE(4 * (8 * half + i / 8) + c);
        }
        for (int c = 0; c < 3; ++c)
            for (int half = 0; half < 2; ++half)
                fromPixels[c][half] = _mm512_load_si512(pixelAt[c][half]);
        turned = _mm512_load_si512(turnedAt);
    }

    // Colour c: 0 blue, 1 green, 2 red.
    KIT_WIDE_LANES void Add(const __m512i (&shifts)[4], int c, __m512i& even, __m512i& odd) const
    {
        const __m512i one = _mm512_set1_epi64(1), nibbles = _mm512_set1_epi8(0x0F);
        __m512i places = _mm512_setzero_si512();
        for (int k = 0; k < 8; ++k) {
            const __m512i shift =
                _mm512_maskz_permutexvar_epi8(0x0101010101010101ull, fromPixels[c][k % 2], shifts[k / 2]);
            places = _mm512_add_epi64(places, _mm512_sllv_epi64(one, shift));
        }
        const __m512i evens = _mm512_and_si512(places, nibbles);
        const __m512i odds = _mm512_and_si512(_mm512_srli_epi64(places, 4), nibbles);
        even = _mm512_add_epi64(even, _mm512_sad_epu8(_mm512_permutexvar_epi8(turned, evens), _mm512_setzero_si512()));
        odd = _mm512_add_epi64(odd, _mm512_sad_epu8(_mm512_permutexvar_epi8(turned, odds), _mm512_setzero_si512()));
    }
};

// Adds place counts (places 2 j and 2 j + 1 in lane j of even and odd) to
// sixteen counts.
KIT_WIDE_LANES void AddPlaceCounts(__m512i even, __m512i odd, uint64_t* counts)
{
    alignas(64) uint64_t e[8], o[8];
    _mm512_store_si512(e, even), _mm512_store_si512(o, odd);
    for (int j = 0; j < 8; ++j)
        counts[2 * j] += e[j], counts[2 * j + 1] += o[j];
}

// Group counts of the pixels of every row in whole blocks of 64 (blue,
// green, red), each level counted at the place of its group; returns how
// many pixels of each row.
KIT_WIDE_LANES size_t GroupRowsWide(const Image32& picture, size_t width, uint64_t (&groups)[3][16])
{
    const size_t whole = width / 64 * 64;
    const PlaceCounting counting;
    __m512i even[3], odd[3];
    for (int c = 0; c < 3; ++c)
        even[c] = odd[c] = _mm512_setzero_si512();
    for (int row = 0; row < picture.Height(); ++row) {
        const BYTE* p = picture.Row(row);
        for (size_t n = 0; n < whole; n += 64) {
            __m512i shifts[4];
            for (int q = 0; q < 4; ++q)
                shifts[q] = _mm512_and_si512(_mm512_srli_epi16(_mm512_loadu_si512(p + 4 * n + 64 * size_t(q)), 2),
                                             _mm512_set1_epi8(0x3C));
            for (int c = 0; c < 3; ++c)
                counting.Add(shifts, c, even[c], odd[c]);
        }
    }
    for (int c = 0; c < 3; ++c)
        AddPlaceCounts(even[c], odd[c], groups[c]);
    return whole;
}

// Level counts of the pixels of every row in whole blocks of 64 within the
// groups wanted (bit g of wanted[c] for group g of channel c: blue, green,
// red), each level counted at its place in its group in the blocks that
// hold the group; returns how many pixels of each row. Round r picks the
// bytes of each colour's r-th group wanted at once (the two ends of a
// stretch take two rounds whatever groups they lie in).
KIT_WIDE_LANES size_t WithinRowsWide(const Image32& picture, size_t width, const unsigned (&wanted)[3],
                                     uint64_t (&levels)[3][256])
{
    const size_t whole = width / 64 * 64;
    const PlaceCounting counting;
    __m512i even[3][16], odd[3][16];
    for (int c = 0; c < 3; ++c)
        for (int g = 0; g < 16; ++g)
            even[c][g] = odd[c][g] = _mm512_setzero_si512();
    // Each round's group of each colour (-1 for none), and as the bytes of
    // a vector of pixels: 16, no group, for none and for the fourth bytes.
    int groupOf[16][3], rounds = 0;
    __m512i roundGroups[16];
    for (int c = 0; c < 3; ++c) {
        int r = 0;
        for (unsigned rest = wanted[c]; rest; rest &= rest - 1)
            groupOf[r++][c] = std::countr_zero(rest);
        rounds = std::max(rounds, r);
        for (; r < 16; ++r)
            groupOf[r][c] = -1;
    }
    for (int r = 0; r < rounds; ++r) {
        alignas(64) BYTE at[64];
        for (int i = 0; i < 64; ++i)
            at[i] = BYTE(i % 4 < 3 && groupOf[r][i % 4] >= 0 ? groupOf[r][i % 4] : 16);
        roundGroups[r] = _mm512_load_si512(at);
    }
    const __m512i none = _mm512_set1_epi8(64);
    // Byte lanes of blue in a vector of pixels (green and red one and two on).
    const __mmask64 blueLanes = 0x1111111111111111ull;
    for (int row = 0; row < picture.Height(); ++row) {
        const BYTE* p = picture.Row(row);
        for (size_t n = 0; n < whole; n += 64) {
            __m512i groups[4], places[4];
            for (int q = 0; q < 4; ++q) {
                const __m512i bytes = _mm512_loadu_si512(p + 4 * n + 64 * size_t(q));
                groups[q] = WideGroups(bytes);
                places[q] = _mm512_and_si512(_mm512_slli_epi16(bytes, 2), _mm512_set1_epi8(0x3C));
            }
            for (int r = 0; r < rounds; ++r) {
                __m512i shifts[4];
                __mmask64 somewhere = 0;
                for (int q = 0; q < 4; ++q) {
                    const __mmask64 in = _mm512_cmpeq_epi8_mask(groups[q], roundGroups[r]);
                    shifts[q] = _mm512_mask_mov_epi8(none, in, places[q]);
                    somewhere |= in;
                }
                for (int c = 0; c < 3; ++c)
                    if (somewhere & blueLanes << c) {
                        const int g = groupOf[r][c];
                        counting.Add(shifts, c, even[c][g], odd[c][g]);
                    }
            }
        }
    }
    for (int c = 0; c < 3; ++c)
        for (unsigned rest = wanted[c]; rest; rest &= rest - 1) {
            const int g = std::countr_zero(rest);
            AddPlaceCounts(even[c][g], odd[c][g], levels[c] + 16 * g);
        }
    return whole;
}

} // namespace

void CountLevels(const Image32& picture, long long red[256], long long green[256], long long blue[256],
                 long long grey[256], GreyWeights weights, KitLanes lanes)
{
    if (picture.IsEmpty())
        return;
    if (weights == GreyWeights::Kit)
        CountWeighted<GreyWeights::Kit>(picture, red, green, blue, grey, lanes);
    else
        CountWeighted<GreyWeights::Filters>(picture, red, green, blue, grey, lanes);
}

void LevelBounds(const Image32& picture, BYTE least[3], BYTE greatest[3], KitLanes lanes)
{
    PlaceBounds bounds;
    const size_t width = size_t(std::max(picture.Width(), 0));
    if (UseWideLanes(lanes))
        BoundsWide(picture, width, bounds);
    else if (lanes != KitLanes::Plain && CpuHasAvx2())
        BoundsAvx2(picture, width, bounds);
    else
        BoundsPlain(picture, width, bounds);
    // Red is the third byte of a pixel, blue the first.
    for (int c = 0; c < 3; ++c)
        least[c] = BYTE(bounds.least >> (8 * (2 - c))), greatest[c] = BYTE(bounds.most >> (8 * (2 - c)));
}

void CountLevelGroups(const Image32& picture, long long red[16], long long green[16], long long blue[16],
                      KitLanes lanes)
{
    uint64_t groups[3][16] = {};
    const size_t width = size_t(std::max(picture.Width(), 0));
    const size_t done = UseWideLanes(lanes) ? GroupRowsWide(picture, width, groups) : 0;
    for (int row = 0; row < picture.Height(); ++row) {
        const BYTE* p = picture.Row(row);
        for (size_t n = done; n < width; ++n)
            for (int c = 0; c < 3; ++c)
                ++groups[c][p[4 * n + size_t(c)] >> 4];
    }
    long long* tables[3] = {blue, green, red};
    for (int c = 0; c < 3; ++c)
        for (int g = 0; g < 16; ++g)
            tables[c][g] += (long long)groups[c][g];
}

void CountLevelsWithin(const Image32& picture, const unsigned groups[3], long long red[256], long long green[256],
                       long long blue[256], KitLanes lanes)
{
    // Blue first, as in the pixels.
    const unsigned wanted[3] = {groups[2] & 0xFFFF, groups[1] & 0xFFFF, groups[0] & 0xFFFF};
    uint64_t levels[3][256] = {};
    const size_t width = size_t(std::max(picture.Width(), 0));
    const size_t done = UseWideLanes(lanes) ? WithinRowsWide(picture, width, wanted, levels) : 0;
    for (int row = 0; row < picture.Height(); ++row) {
        const BYTE* p = picture.Row(row);
        for (size_t n = done; n < width; ++n)
            for (int c = 0; c < 3; ++c) {
                const BYTE v = p[4 * n + size_t(c)];
                levels[c][v] += (wanted[c] >> (v >> 4)) & 1;
            }
    }
    long long* tables[3] = {blue, green, red};
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            tables[c][v] += (long long)levels[c][v];
}

void CountLevelsForEnds(const Image32& picture, long long red[256], long long green[256], long long blue[256],
                        double threshold, bool summed, KitLanes lanes)
{
    if (!UseWideLanes(lanes)) {
        CountLevels(picture, red, green, blue, nullptr, GreyWeights::Kit, lanes);
        return;
    }
    long long groups[3][16] = {};
    CountLevelGroups(picture, groups[0], groups[1], groups[2], lanes);
    // The group where a run of counts from either end first passes the
    // limit, as the ends are found level by level.
    const auto wantedOf = [threshold](const long long (&counts)[16]) {
        long long total = 0;
        for (long long n : counts)
            total += n;
        const double limit = threshold * double(total);
        unsigned wanted = 0;
        long long run = 0;
        for (int g = 0; g < 16; ++g)
            if (double(run += counts[g]) > limit) {
                wanted |= 1u << g;
                break;
            }
        run = 0;
        for (int g = 15; g >= 0; --g)
            if (double(run += counts[g]) > limit) {
                wanted |= 1u << g;
                break;
            }
        return wanted;
    };
    unsigned wanted[3];
    if (summed) {
        long long sum[16];
        for (int g = 0; g < 16; ++g)
            sum[g] = groups[0][g] + groups[1][g] + groups[2][g];
        wanted[0] = wanted[1] = wanted[2] = wantedOf(sum);
    } else {
        for (int c = 0; c < 3; ++c)
            wanted[c] = wantedOf(groups[c]);
    }
    CountLevelsWithin(picture, wanted, red, green, blue, lanes);
    long long* tables[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c)
        for (int g = 0; g < 16; ++g)
            if (!(wanted[c] >> g & 1))
                tables[c][16 * g] += groups[c][g];
}

void ShiftByGrey(Image32& picture, const int shift[256], KitLanes lanes)
{
    ShiftParts parts;
    for (int v = 0; v < 256; ++v) {
        const int d = std::clamp(shift[v], -255, 255);
        parts.up[v] = BYTE(std::max(d, 0)), parts.down[v] = BYTE(std::max(-d, 0));
    }
    const size_t width = size_t(std::max(picture.Width(), 0));
    if (UseWideLanes(lanes)) {
        const WideTable up = LoadWideTable(parts.up), down = LoadWideTable(parts.down);
        for (int row = 0; row < picture.Height(); ++row)
            ShiftRowWide(picture.Row(row), width, up, down);
        return;
    }
    const bool avx2 = lanes != KitLanes::Plain && CpuHasAvx2();
    // Each part in bytes 0, 1 and 2 for the gathers.
    int up[256], down[256];
    for (int v = 0; v < 256; ++v)
        up[v] = parts.up[v] * 0x010101, down[v] = parts.down[v] * 0x010101;
    for (int row = 0; row < picture.Height(); ++row) {
        BYTE* p = picture.Row(row);
        const size_t done = avx2 ? ShiftRowAvx2(p, width, up, down) : 0;
        for (size_t n = done; n < width; ++n)
            ShiftPixel(p + 4 * n, parts);
    }
}

} // namespace ImageKit
