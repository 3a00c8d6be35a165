// The pixel buffer: sizes and contents kept as a vector keeps them, zeroes
// asked for are zeroes even in a block that was used and given back, and
// copies and moves own their pixels.
#include "Platform/GdiPlus/PixelBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>

using Gdiplus::Internal::PixelBuffer;

namespace {

// Big enough for a pooled block (a quarter of a megabyte and more).
constexpr size_t kPooledSize = 1280 * 720 * 4;

bool AllAre(const PixelBuffer<uint8_t>& buffer, uint8_t value)
{
    return std::all_of(buffer.data(), buffer.data() + buffer.size(), [&](uint8_t b) { return b == value; });
}

TEST(PixelBuffer, ZeroesAskedForAreZeroesInAFreshOrAUsedBlock)
{
    for (size_t size : {size_t(16), kPooledSize}) {
        SCOPED_TRACE(size);
        {
            PixelBuffer<uint8_t> dirty(size);
            std::fill_n(dirty.data(), size, uint8_t(0xA5));
        } // its block goes back to the pool for the next of its size
        PixelBuffer<uint8_t> zeroed;
        zeroed.assign(size, 0);
        ASSERT_EQ(zeroed.size(), size);
        EXPECT_TRUE(AllAre(zeroed, 0));
        zeroed.assign(size, 7); // the same size again: filled in place
        EXPECT_TRUE(AllAre(zeroed, 7));
        zeroed.assign(size, 0);
        EXPECT_TRUE(AllAre(zeroed, 0));
    }
    PixelBuffer<uint32_t> wide;
    wide.assign(1000, 0x01020304u);
    EXPECT_TRUE(std::all_of(wide.data(), wide.data() + 1000, [](uint32_t v) { return v == 0x01020304u; }));
}

TEST(PixelBuffer, ResizeKeepsWhatFitsAndClearGivesTheBlockBack)
{
    PixelBuffer<uint8_t> buffer;
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(buffer.data(), nullptr);
    buffer.assign(100, 9);
    buffer.resize(kPooledSize);
    ASSERT_EQ(buffer.size(), kPooledSize);
    EXPECT_TRUE(std::all_of(buffer.data(), buffer.data() + 100, [](uint8_t b) { return b == 9; }));
    buffer[99] = 1;
    buffer.resize(50);
    ASSERT_EQ(buffer.size(), 50u);
    EXPECT_TRUE(AllAre(buffer, 9));
    buffer.clear();
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(buffer.data(), nullptr);
}

TEST(PixelBuffer, WhenMemoryRunsOutTheOldPixelsStay)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer ends the process on an impossible allocation";
#endif
    const size_t impossible = size_t(1) << 50; // more than the address space
    PixelBuffer<uint8_t> buffer;
    buffer.assign(64, 5);
    EXPECT_THROW(buffer.assign(impossible, 0), std::bad_alloc);
    EXPECT_THROW(buffer.resize(impossible), std::bad_alloc);
    ASSERT_EQ(buffer.size(), 64u);
    EXPECT_TRUE(AllAre(buffer, 5));
}

TEST(PixelBuffer, CopiesAndMovesOwnTheirPixels)
{
    PixelBuffer<uint8_t> first;
    first.assign(64, 3);
    PixelBuffer<uint8_t> copy(first);
    copy[0] = 4;
    EXPECT_EQ(first[0], 3);
    EXPECT_NE(copy.data(), first.data());
    const uint8_t* pixels = first.data();
    PixelBuffer<uint8_t> moved(std::move(first));
    EXPECT_EQ(moved.data(), pixels);
    EXPECT_TRUE(first.empty());
    copy = std::move(moved);
    EXPECT_EQ(copy.data(), pixels);
    EXPECT_EQ(copy.size(), 64u);
}

} // namespace
