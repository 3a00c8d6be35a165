// The pool of pixel blocks: blocks of every size hold all that is written
// to them, come zeroed when asked, and giving blocks back (kept for reuse
// or let go) leaves the blocks still held alone.
#include "Platform/Gdi/PixelBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace {

bool BlockBytesAre(const void* block, std::size_t bytes, unsigned char value)
{
    static unsigned char row[64 * 1024];
    std::memset(row, value, sizeof row);
    const auto* p = static_cast<const unsigned char*>(block);
    for (std::size_t at = 0; at < bytes; at += sizeof row)
        if (std::memcmp(p + at, row, std::min(sizeof row, bytes - at)) != 0)
            return false;
    return true;
}

// Small, pooled, just below and at the size that is mapped, a 1280 x 720
// frame, whole and broken huge pages, and one larger than the pool keeps.
constexpr std::size_t kBlockSizes[] = {
    1, 4096, 256 * 1024 - 1, 256 * 1024, (1u << 20) - 1, 1u << 20, 1280 * 720 * 4, 1280 * 720 * 3,
    2u << 20, (2u << 20) + 1, 9u << 20, 70u << 20,
};

TEST(PixelBlocksTest, BlocksOfEverySizeComeZeroedWhenAsked)
{
    for (std::size_t bytes : kBlockSizes) {
        SCOPED_TRACE(bytes);
        void* fresh = PixelBlocks::Take(bytes, true);
        ASSERT_NE(fresh, nullptr);
        EXPECT_TRUE(BlockBytesAre(fresh, bytes, 0));
        std::memset(fresh, 0xA5, bytes);
        EXPECT_TRUE(BlockBytesAre(fresh, bytes, 0xA5));
        PixelBlocks::Give(fresh, bytes);
        // The same size again may be the block just given, written over.
        void* again = PixelBlocks::Take(bytes, true);
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(BlockBytesAre(again, bytes, 0));
        PixelBlocks::Give(again, bytes);
    }
}

TEST(PixelBlocksTest, GivingBlocksBackLeavesTheHeldOnesWhole)
{
    // More blocks than the pool keeps, of pooled and mapped sizes, each
    // filled with its own value; every other one goes back and new ones of
    // other sizes are taken and written in between.
    std::vector<std::pair<std::size_t, void*>> held;
    for (int i = 0; i < 40; ++i) {
        const std::size_t bytes = kBlockSizes[3 + i % 8] + static_cast<std::size_t>(i % 3);
        held.emplace_back(bytes, PixelBlocks::Take(bytes, false));
        std::memset(held.back().second, i, bytes);
    }
    std::vector<std::pair<std::size_t, void*>> taken;
    for (std::size_t i = 0; i < held.size(); i += 2) {
        PixelBlocks::Give(held[i].second, held[i].first);
        held[i].second = nullptr;
        const std::size_t bytes = held[i].first + 4096;
        taken.emplace_back(bytes, PixelBlocks::Take(bytes, false));
        std::memset(taken.back().second, 0x5A, bytes);
    }
    for (std::size_t i = 1; i < held.size(); i += 2) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(BlockBytesAre(held[i].second, held[i].first, static_cast<unsigned char>(i)));
        PixelBlocks::Give(held[i].second, held[i].first);
    }
    for (const auto& [bytes, block] : taken) {
        EXPECT_TRUE(BlockBytesAre(block, bytes, 0x5A));
        PixelBlocks::Give(block, bytes);
    }
}

} // namespace
