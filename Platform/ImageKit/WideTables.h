// 256-byte tables looked up 64 bytes at once with the byte permutes of
// AVX-512 VBMI (callers check CpuHasAvx512Vbmi first), and the wide lanes'
// way of keeping a constant vector in a register.
#pragma once

#include <immintrin.h>

namespace ImageKit {

// A table as four 64-byte quarters; two permutes pick from the low and the
// high half, a byte's top bit chooses between them.
struct WideTable {
    __m512i quarter[4];
};

// With halvesSwapped, entry i holds table[i ^ 0x80] (for levels stored
// as signed bytes about 128).
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline WideTable LoadWideTable(const unsigned char* table,
                                                                                       bool halvesSwapped = false)
{
    WideTable t;
    for (int q = 0; q < 4; ++q)
        t.quarter[q] = _mm512_loadu_si512(table + 64 * ((q + (halvesSwapped ? 2 : 0)) % 4));
    return t;
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i LookUpWide(const WideTable& t, __m512i bytes)
{
    const __m512i low = _mm512_permutex2var_epi8(t.quarter[0], bytes, t.quarter[1]);
    const __m512i high = _mm512_permutex2var_epi8(t.quarter[2], bytes, t.quarter[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(bytes), low, high);
}

// A vector the compiler takes as unknown, so that it keeps it in a register
// (or on the stack) for a whole loop instead of making it anew each time,
// and a multiply by it stays one instruction.
__attribute__((target("avx512f"))) inline __m512i WideKept(__m512i v)
{
    __asm__("" : "+v"(v));
    return v;
}

} // namespace ImageKit
