// The passes over a row of 32-bit values that a device context's box takes
// before and after drawing in place (the bits set anywhere, a mask and-ed
// into every value) and the opacity test of a picture's rows, in AVX-512 or
// AVX2 lanes where the processor has them.
#include "Platform/GdiPlus/ImageData.h"
#include "Platform/Kernel/CpuLevel.h"

#include <immintrin.h>

#include <cstring>

namespace Gdiplus::Internal {

namespace {

// The wide functions carry their own target attribute, so the rest of the file needs no such
// instructions; calling one on a processor that lacks them would fault. The public functions ask
// this first.
bool HasAvx2() { return CpuLevelAllowed(CpuLevel::Avx2); }

bool HasAvx512() { return CpuLevelAllowed(CpuLevel::Avx512); }

// Two accumulators, so that a load need not wait for the last or.
using PlainWords = uint32_t __attribute__((vector_size(16)));

// Ors the values from i to the end, so it serves both as the whole pass (i = 0) and as the tail
// after a wide one. With count 21 and i 16, no block of eight fits and the last loop takes the
// five values left.
ARGB RowBitsPlain(const ARGB* row, UINT count, UINT i)
{
    PlainWords a = {0, 0, 0, 0}, b = a;
    for (; i + 8 <= count; i += 8) {
        PlainWords w[2];
        // Copied rather than read through a PlainWords pointer, because a row is only sure to have
        // the alignment of an ARGB, not the 16 bytes the vector type assumes.
        std::memcpy(w, row + i, sizeof(w));
        a |= w[0];
        b |= w[1];
    }
    a |= b;
    ARGB bits = a[0] | a[1] | a[2] | a[3];
    for (; i < count; ++i)
        bits |= row[i];
    return bits;
}

void MaskRowPlain(ARGB* row, UINT count, ARGB mask, UINT i)
{
    const PlainWords m = {mask, mask, mask, mask};
    for (; i + 4 <= count; i += 4) {
        PlainWords w;
        std::memcpy(&w, row + i, sizeof(w));
        w &= m;
        std::memcpy(row + i, &w, sizeof(w));
    }
    for (; i < count; ++i)
        row[i] &= mask;
}

// From value i on: blocks of 64 values and-ed and tested once, then of
// sixteen, stopping at the first block that has a translucent one.
bool RowOpaquePlain(const ARGB* row, UINT count, UINT i)
{
    for (; i + 64 <= count; i += 64) {
        // All ones is the neutral start for and-ing; zero would make every block look translucent.
        PlainWords all = ~PlainWords{};
        for (UINT j = 0; j < 64; j += 4) {
            PlainWords w;
            std::memcpy(&w, row + i + j, sizeof(w));
            all &= w;
        }
        // A bit survives the and only if all 64 values have it, so one alpha of 0xFE among 0xFF
        // leaves 0xFE and ends the test.
        if (((all[0] & all[1] & all[2] & all[3]) >> 24) != 0xFF)
            return false;
    }
    for (; i + 16 <= count; i += 16) {
        PlainWords w[4];
        std::memcpy(w, row + i, sizeof(w));
        const PlainWords all = (w[0] & w[1]) & (w[2] & w[3]);
        if (((all[0] & all[1] & all[2] & all[3]) >> 24) != 0xFF)
            return false;
    }
    // Starting with the alpha bits set makes an empty tail count as opaque, and so a row of count
    // 0 too.
    ARGB all = 0xFF000000u;
    for (; i < count; ++i)
        all &= row[i];
    return (all >> 24) == 0xFF;
}

// The wide passes do the whole blocks and return where the rest starts
// (the opacity tests false at a translucent block, leaving the rest).
__attribute__((target("avx2"))) UINT RowBitsAvx2(const ARGB* row, UINT count, ARGB* bits)
{
    __m256i a = _mm256_setzero_si256(), b = a;
    UINT i = 0;
    for (; i + 16 <= count; i += 16) {
        a = _mm256_or_si256(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i)));
        b = _mm256_or_si256(b, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i + 8)));
    }
    // The aligned store below needs this 32-byte alignment.
    alignas(32) ARGB lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), _mm256_or_si256(a, b));
    // Ors into what *bits already holds, so the caller has to set it to zero first.
    for (const ARGB lane : lanes)
        *bits |= lane;
    return i;
}

__attribute__((target("avx512f"))) UINT RowBitsAvx512(const ARGB* row, UINT count, ARGB* bits)
{
    __m512i a = _mm512_setzero_si512(), b = a;
    UINT i = 0;
    for (; i + 32 <= count; i += 32) {
        a = _mm512_or_si512(a, _mm512_loadu_si512(row + i));
        b = _mm512_or_si512(b, _mm512_loadu_si512(row + i + 16));
    }
    alignas(64) ARGB lanes[16];
    _mm512_store_si512(lanes, _mm512_or_si512(a, b));
    for (const ARGB lane : lanes)
        *bits |= lane;
    return i;
}

__attribute__((target("avx2"))) UINT MaskRowAvx2(ARGB* row, UINT count, ARGB mask)
{
    const __m256i m = _mm256_set1_epi32(int(mask));
    UINT i = 0;
    for (; i + 8 <= count; i += 8) {
        auto* at = reinterpret_cast<__m256i*>(row + i);
        // Loads and stores are the unaligned forms, since a row may start at any ARGB.
        _mm256_storeu_si256(at, _mm256_and_si256(_mm256_loadu_si256(at), m));
    }
    return i;
}

__attribute__((target("avx512f"))) UINT MaskRowAvx512(ARGB* row, UINT count, ARGB mask)
{
    const __m512i m = _mm512_set1_epi32(int(mask));
    UINT i = 0;
    for (; i + 16 <= count; i += 16)
        _mm512_storeu_si512(row + i, _mm512_and_si512(_mm512_loadu_si512(row + i), m));
    return i;
}

__attribute__((target("avx2"))) bool RowOpaqueAvx2(const ARGB* row, UINT count, UINT* done)
{
    const __m256i top = _mm256_set1_epi32(int(0xFF000000u));
    UINT i = 0;
    for (; i + 32 <= count; i += 32) {
        const auto* at = reinterpret_cast<const __m256i*>(row + i);
        const __m256i all = _mm256_and_si256(_mm256_and_si256(_mm256_loadu_si256(at), _mm256_loadu_si256(at + 1)),
                                             _mm256_and_si256(_mm256_loadu_si256(at + 2), _mm256_loadu_si256(at + 3)));
        // testc gives 1 when no bit of `top` is missing from `all`, which means all 32 alphas are
        // 0xFF; the colour bits play no part.
        if (!_mm256_testc_si256(all, top))
            return false;
    }
    *done = i;
    return true;
}

// Sets *done only when it returns true; after false the answer is final and the caller must not go
// on to the tail.
__attribute__((target("avx512f"))) bool RowOpaqueAvx512(const ARGB* row, UINT count, UINT* done)
{
    const __m512i top = _mm512_set1_epi32(int(0xFF000000u));
    UINT i = 0;
    for (; i + 64 <= count; i += 64) {
        const ARGB* at = row + i;
        const __m512i low = _mm512_and_si512(_mm512_loadu_si512(at), _mm512_loadu_si512(at + 16));
        const __m512i high = _mm512_and_si512(_mm512_loadu_si512(at + 32), _mm512_loadu_si512(at + 48));
        const __m512i all = _mm512_and_si512(low, high);
        // The compare gives one bit per lane, nonzero if any lane's alpha is short of 0xFF. The
        // colour bits are masked off first, or they would count as differences.
        if (_mm512_cmpneq_epi32_mask(_mm512_and_si512(all, top), top))
            return false;
    }
    *done = i;
    return true;
}

} // namespace

// Widest falls back to AVX2 and then to the plain pass, which takes the whole row when `done`
// stays 0. With AVX-512 and count 100, the wide pass tests 64 values, and the plain one two blocks
// of sixteen and the last four singly.
bool RowOpaque(const ARGB* row, UINT count, RowLanes lanes)
{
    UINT done = 0;
    if (lanes == RowLanes::Widest && HasAvx512()) {
        if (!RowOpaqueAvx512(row, count, &done))
            return false;
    } else if (lanes != RowLanes::Plain && HasAvx2()) {
        if (!RowOpaqueAvx2(row, count, &done))
            return false;
    }
    return RowOpaquePlain(row, count, done);
}

// A bit in the result says that at least one value has it, not that all do: 0xFF000000 and
// 0x00123456 give 0xFF123456. An empty row gives 0.
ARGB RowBits(const ARGB* row, UINT count, RowLanes lanes)
{
    ARGB bits = 0;
    UINT done = 0;
    if (lanes == RowLanes::Widest && HasAvx512())
        done = RowBitsAvx512(row, count, &bits);
    else if (lanes != RowLanes::Plain && HasAvx2())
        done = RowBitsAvx2(row, count, &bits);
    return bits | RowBitsPlain(row, count, done);
}

// Changes the row in place, the plain pass starting where the wide one stopped. A mask of
// 0x00FFFFFF turns 0x80123456 into 0x00123456.
void MaskRow(ARGB* row, UINT count, ARGB mask, RowLanes lanes)
{
    UINT done = 0;
    if (lanes == RowLanes::Widest && HasAvx512())
        done = MaskRowAvx512(row, count, mask);
    else if (lanes != RowLanes::Plain && HasAvx2())
        done = MaskRowAvx2(row, count, mask);
    MaskRowPlain(row, count, mask, done);
}

} // namespace Gdiplus::Internal
