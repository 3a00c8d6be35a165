#include "Platform/Kernel/CRand.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<int> Draw(int count)
{
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(rand());
    return values;
}

const std::vector<int> kSeedOne = {41, 18467, 6334, 26500, 19169};

} // namespace

TEST(CRandTest, SeedOneGivesTheRunTimeSequence)
{
    static_assert(RAND_MAX == 32767);
    srand(1);
    EXPECT_EQ(Draw(5), kSeedOne);
    srand(1);
    EXPECT_EQ(std::rand(), 41);   // the standard name reaches the same generator
    srand(0);
    EXPECT_EQ(Draw(3), (std::vector<int>{38, 7719, 21238}));
}

TEST(CRandTest, ResultsStayWithinFifteenBits)
{
    srand(12345);
    bool high = false;
    for (int i = 0; i < 100000; ++i) {
        int r = rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, RAND_MAX);
        high = high || r > 32000;
    }
    EXPECT_TRUE(high);
}

TEST(CRandTest, EveryThreadHasItsOwnState)
{
    // A thread that never seeds starts from state 1.
    std::vector<int> fresh;
    std::thread([&] { fresh = Draw(5); }).join();
    EXPECT_EQ(fresh, kSeedOne);

    // Seeding and drawing on other threads leaves this thread's sequence alone.
    srand(1);
    EXPECT_EQ(rand(), 41);
    std::vector<std::vector<int>> others(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&others, t] {
            srand(1);
            others[t] = Draw(1000);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(Draw(4), (std::vector<int>(kSeedOne.begin() + 1, kSeedOne.end())));
    for (int t = 1; t < 4; ++t)
        EXPECT_EQ(others[t], others[0]);
}

TEST(CRandTest, RandFillGivesTheCallsNumbersAndLeavesTheirState)
{
    std::vector<size_t> counts;
    for (size_t n = 0; n <= 70; ++n)
        counts.push_back(n);
    for (size_t n : {127, 128, 129, 255, 256, 257, 1920})
        counts.push_back(n);
    for (RandLanes lanes : {RandLanes::Widest, RandLanes::Avx2, RandLanes::Plain}) {
        for (unsigned seed : {1u, 0u, 12345u, 0x80000000u, 0xFFFFFFFFu}) {
            for (size_t count : counts) {
                srand(seed);
                const std::vector<int> calls = Draw(int(count) + 1);   // one more: the state after
                srand(seed);
                std::vector<int> filled(count + 16, -1);
                RandFill(filled.data(), count, lanes);
                const auto at = "lanes " + std::to_string(int(lanes)) + " seed " + std::to_string(seed) +
                                " count " + std::to_string(count);
                ASSERT_EQ(std::vector<int>(filled.begin(), filled.begin() + std::ptrdiff_t(count)),
                          std::vector<int>(calls.begin(), calls.end() - 1)) << at;
                ASSERT_EQ(filled[count], -1) << at << ": written past the end";
                ASSERT_EQ(rand(), calls.back()) << at << ": state after";
            }
        }
    }
    // Fills in a row continue one sequence.
    srand(9);
    const std::vector<int> calls = Draw(100);
    srand(9);
    std::vector<int> filled(100);
    RandFill(filled.data(), 37);
    RandFill(filled.data() + 37, 63);
    EXPECT_EQ(filled, calls);
}
