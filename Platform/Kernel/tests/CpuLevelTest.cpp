// The processor level switch: the cap limits which paths the loops may
// take, never above what the processor has, and the bulk random fill gives
// the same numbers on every path.
#include "Platform/Kernel/CRand.h"
#include "Platform/Kernel/CpuLevel.h"
#include "tests/support/CpuLevels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

TEST(CpuLevelTest, CapLimitsThePathsAndIsGivenBack)
{
    EXPECT_TRUE(CpuLevelAllowed(CpuLevel::Plain));
    for (CpuLevel level : testfiles::AvailableCpuLevels()) {
        SCOPED_TRACE(testfiles::CpuLevelName(level));
        testfiles::CpuLevelCap cap(level);
        for (CpuLevel asked : {CpuLevel::Plain, CpuLevel::Avx2, CpuLevel::Avx512})
            EXPECT_EQ(CpuLevelAllowed(asked), asked <= level);
    }
    // Lifted again: whatever the processor has.
    for (CpuLevel asked : {CpuLevel::Plain, CpuLevel::Avx2, CpuLevel::Avx512})
        EXPECT_EQ(CpuLevelAllowed(asked), asked <= ProcessorCpuLevel());
    EXPECT_EQ(CapCpuLevel(CpuLevel::Avx512), CpuLevel::Avx512);
}

TEST(CpuLevelTest, RandomFillGivesThePlainNumbersAtEveryLevel)
{
    std::vector<int> plain(1000);
    srand(12345);
    RandFill(plain.data(), plain.size(), RandLanes::Plain);
    const int after = rand();
    for (CpuLevel level : testfiles::AvailableCpuLevels()) {
        SCOPED_TRACE(testfiles::CpuLevelName(level));
        testfiles::CpuLevelCap cap(level);
        std::vector<int> got(plain.size());
        srand(12345);
        RandFill(got.data(), got.size());
        EXPECT_EQ(got, plain);
        EXPECT_EQ(rand(), after);
    }
}

} // namespace
