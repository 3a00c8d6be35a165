// The processor's vector level, asked once, and the cap the tests set.
#include "Platform/Kernel/CpuLevel.h"

#include <atomic>

namespace {

std::atomic<CpuLevel> g_cpuLevelCap{CpuLevel::Avx512};

} // namespace

CpuLevel ProcessorCpuLevel() noexcept
{
    static const CpuLevel level = [] {
        if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma"))
            return CpuLevel::Plain;
        if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512bw"))
            return CpuLevel::Avx2;
        return CpuLevel::Avx512;
    }();
    return level;
}

CpuLevel CapCpuLevel(CpuLevel level) noexcept { return g_cpuLevelCap.exchange(level, std::memory_order_relaxed); }

bool CpuLevelAllowed(CpuLevel level) noexcept
{
    return level <= ProcessorCpuLevel() && level <= g_cpuLevelCap.load(std::memory_order_relaxed);
}
