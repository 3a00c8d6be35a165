// Whether this processor has the vector instruction sets the kit's fast
// loops are compiled for, asked once, under the cap of Platform/Kernel/CpuLevel.h.
#pragma once

#include "Platform/Kernel/CpuLevel.h"

namespace ImageKit {

inline bool CpuHasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has && CpuLevelAllowed(CpuLevel::Avx2);
}

// AVX-512 with byte permutes (VBMI): 64 table lookups at once.
inline bool CpuHasAvx512Vbmi()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi");
    return has && CpuLevelAllowed(CpuLevel::Avx512);
}

// The same with the byte dot products of VNNI.
inline bool CpuHasAvx512Vnni()
{
    static const bool has = __builtin_cpu_supports("avx512vnni");
    return has && CpuHasAvx512Vbmi();
}

} // namespace ImageKit
