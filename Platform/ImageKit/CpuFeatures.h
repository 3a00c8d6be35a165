// Whether this processor has the vector instruction sets the kit's fast
// loops are compiled for, asked once.
#pragma once

namespace ImageKit {

inline bool CpuHasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

} // namespace ImageKit
