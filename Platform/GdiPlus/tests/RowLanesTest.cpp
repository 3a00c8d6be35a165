// The row passes in every kind of lanes against the values worked out one
// by one: every length up to a few wide blocks and beyond, at every start
// within a block, each value counting (a single set bit or a translucent
// value anywhere shows), and nothing outside the row touched or seen.
#include "Platform/GdiPlus/ImageData.h"
#include "tests/support/CpuLevels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

using namespace Gdiplus;
using Internal::RowLanes;

namespace {

constexpr RowLanes kLanes[] = {RowLanes::Widest, RowLanes::Avx2, RowLanes::Plain};

// Lengths around the block sizes (4, 8, 16 and 32 values) and a picture's row.
std::vector<UINT> Lengths()
{
    std::vector<UINT> lengths;
    for (UINT n = 0; n <= 100; ++n)
        lengths.push_back(n);
    for (UINT n : {127u, 128u, 129u, 1000u, 1919u, 1920u, 1921u})
        lengths.push_back(n);
    return lengths;
}

TEST(RowLanes, BitsSeeEveryValueOfTheRowAndNoOther)
{
    std::vector<ARGB> buffer(2000);
    for (RowLanes lanes : kLanes)
        for (UINT start = 0; start < 16; start += 5)
            for (UINT count : Lengths()) {
                // Values outside the row carry every bit: none may show.
                std::fill(buffer.begin(), buffer.end(), 0xFFFFFFFFu);
                ARGB* row = buffer.data() + start;
                std::fill(row, row + count, 0u);
                EXPECT_EQ(0u, Internal::RowBits(row, count, lanes)) << count << " from " << start;
                for (UINT at = 0; at < count; at += count > 100 ? 37 : 1) {
                    const ARGB value = (0x80000000u >> (at % 32)) | 1u;
                    row[at] = value;
                    ASSERT_EQ(value, Internal::RowBits(row, count, lanes))
                        << "lanes " << int(lanes) << ", " << count << " values from " << start << ", set at " << at;
                    row[at] = 0;
                }
            }
}

TEST(RowLanes, MaskAndsEveryValueOfTheRowAndNoOther)
{
    std::mt19937 random(7);
    std::vector<ARGB> values(2000);
    for (ARGB& v : values)
        v = ARGB(random());
    for (ARGB mask : {0x00FFFFFFu, 0xFF00FF0Fu, 0u, 0xFFFFFFFFu})
        for (RowLanes lanes : kLanes)
            for (UINT start = 0; start < 16; start += 5)
                for (UINT count : Lengths()) {
                    std::vector<ARGB> masked = values;
                    Internal::MaskRow(masked.data() + start, count, mask, lanes);
                    for (size_t i = 0; i < masked.size(); ++i) {
                        const bool inside = i >= start && i < start + count;
                        ASSERT_EQ(inside ? (values[i] & mask) : values[i], masked[i])
                            << "lanes " << int(lanes) << ", mask " << mask << ", " << count << " values from "
                            << start << ", at " << i;
                    }
                }
}

// Every alpha below 255 found at every place, values outside the row
// translucent and never looked at.
TEST(RowLanes, OpaqueFindsATranslucentValueAnywhereInTheRowAndNowhereElse)
{
    std::vector<ARGB> buffer(2000);
    for (RowLanes lanes : kLanes)
        for (UINT start = 0; start < 16; start += 5)
            for (UINT count : Lengths()) {
                std::fill(buffer.begin(), buffer.end(), 0x00FFFFFFu);
                ARGB* row = buffer.data() + start;
                std::fill(row, row + count, 0xFF123456u);
                EXPECT_TRUE(Internal::RowOpaque(row, count, lanes)) << count << " from " << start;
                for (UINT at = 0; at < count; at += count > 100 ? 37 : 1) {
                    row[at] = 0x7F000000u << (at % 2);
                    ASSERT_FALSE(Internal::RowOpaque(row, count, lanes))
                        << "lanes " << int(lanes) << ", " << count << " values from " << start << ", at " << at;
                    row[at] = 0xFF123456u;
                }
            }
    EXPECT_TRUE(Internal::RowOpaque(nullptr, 0));
}

// The passes as callers make them (the widest lanes the processor allows),
// at each vector level this processor has: the plain lanes' values.
TEST(RowLanes, EveryProcessorLevelGivesThePlainValues)
{
    std::mt19937 random(11);
    std::vector<ARGB> values(1931);
    for (ARGB& v : values)
        v = ARGB(random()) | 0xFF000000u;
    for (CpuLevel level : testfiles::AvailableCpuLevels()) {
        SCOPED_TRACE(testfiles::CpuLevelName(level));
        testfiles::CpuLevelCap cap(level);
        for (UINT count : {0u, 7u, 33u, 1000u, 1931u}) {
            EXPECT_EQ(Internal::RowBits(values.data(), count), Internal::RowBits(values.data(), count, RowLanes::Plain));
            EXPECT_EQ(Internal::RowOpaque(values.data(), count),
                      Internal::RowOpaque(values.data(), count, RowLanes::Plain));
            std::vector<ARGB> masked = values, plain = values;
            Internal::MaskRow(masked.data(), count, 0xFF0F0F0Fu);
            Internal::MaskRow(plain.data(), count, 0xFF0F0F0Fu, RowLanes::Plain);
            EXPECT_EQ(masked, plain);
        }
        values[1500] &= 0x7FFFFFFFu; // one translucent value far along
        EXPECT_FALSE(Internal::RowOpaque(values.data(), 1931));
        values[1500] |= 0xFF000000u;
    }
}

} // namespace
