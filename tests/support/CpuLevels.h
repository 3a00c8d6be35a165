// Running a test's work at each vector level this processor has: the
// levels from plain up, and a cap held for a scope.
#pragma once

#include "Platform/Kernel/CpuLevel.h"

#include <vector>

namespace testfiles {

// Every level the processor has, plain first.
inline std::vector<CpuLevel> AvailableCpuLevels()
{
    std::vector<CpuLevel> levels;
    for (CpuLevel level : {CpuLevel::Plain, CpuLevel::Avx2, CpuLevel::Avx512})
        if (level <= ProcessorCpuLevel())
            levels.push_back(level);
    return levels;
}

inline const char* CpuLevelName(CpuLevel level)
{
    return level == CpuLevel::Plain ? "plain" : level == CpuLevel::Avx2 ? "avx2" : "avx512";
}

// The loops capped at a level until the end of the scope.
class CpuLevelCap {
public:
    explicit CpuLevelCap(CpuLevel level) : m_previous(CapCpuLevel(level)) {}
    ~CpuLevelCap() { CapCpuLevel(m_previous); }
    CpuLevelCap(const CpuLevelCap&) = delete;
    CpuLevelCap& operator=(const CpuLevelCap&) = delete;

private:
    CpuLevel m_previous;
};

} // namespace testfiles
