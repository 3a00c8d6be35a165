// A small test program for test_batch's tests: one test leaves state behind
// that fails a later one in a whole run only, and one test always fails.
#include <gtest/gtest.h>

#include <cstdio>

namespace {

bool g_leftBehind = false;

TEST(Sample, LeavesState)
{
    std::printf("LeavesState sets the flag\n");
    g_leftBehind = true;
}

TEST(Sample, AlwaysFails)
{
    std::printf("AlwaysFails logs this line\n");
    ADD_FAILURE() << "AlwaysFails failed as it always does";
}

TEST(Sample, NeedsCleanState)
{
    std::printf("NeedsCleanState found the flag %s\n", g_leftBehind ? "set" : "clear");
    EXPECT_FALSE(g_leftBehind) << "NeedsCleanState found what LeavesState left";
}

} // namespace
