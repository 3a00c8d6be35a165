/*
 * Checks the encoder that compares two frames and lists the changed pieces, and the decoder that
 * applies such a list to a copy of the first frame. A frame is cut into strips, and strips
 * optionally into sub-blocks; an entry holds an offset, a size when there are sub-blocks, and the
 * new bytes. The tests pin the byte layout, the points at which the encoder gives up, the handling
 * of remainders and the rejection of damaged lists. The last one tries many small frame sizes to
 * show that the output stays within its announced capacity.
 */
#include "ReUse/FrameDiff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// Since 7 is odd, the values repeat only after 256 bytes, so a patch copied from or to a slightly
// wrong offset shows up in a comparison.
std::vector<BYTE> FramePattern(size_t n, int seed)
{
    std::vector<BYTE> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<BYTE>(i * 7 + seed);
    return bytes;
}

// Builds the expected bytes by shifting, low byte first, so they don't depend on the byte order of
// the machine. The unsigned cast keeps the shifts well defined for negative values.
std::vector<BYTE> LittleEndian(int32_t v)
{
    uint32_t u = static_cast<uint32_t>(v);
    return {BYTE(u), BYTE(u >> 8), BYTE(u >> 16), BYTE(u >> 24)};
}

struct Diff {
    int result;
    int reported;
    std::vector<BYTE> out;
};

// Both frames must have the same length, because n is taken from ref alone. The -7 in reported is
// a marker: it is still there after a call that gave up, as the threshold test checks.
Diff Encode(const std::vector<BYTE>& ref, const std::vector<BYTE>& cur, int strips, int blocks)
{
    int n = static_cast<int>(ref.size());
    Diff d{0, -7, std::vector<BYTE>(DiffFrameOutputCapacity(n, strips, blocks) + 1, 0xEE)};
    d.result = DiffFrameBuffers(n, ref.data(), cur.data(), strips, blocks, d.out.data(), &d.reported);
    return d;
}

} // namespace

TEST(FrameDiffTest, IdenticalFramesGiveAnEmptyList)
{
    auto ref = FramePattern(1000, 1);
    Diff d = Encode(ref, ref, 10, 5);
    EXPECT_EQ(d.result, 1);
    // An empty list reports 0, without the extra one that is added when there are entries.
    EXPECT_EQ(d.reported, 0);
}

TEST(FrameDiffTest, SubBlockEntryLayoutIsByteExact)
{
    auto ref = FramePattern(1000, 1);
    auto cur = ref;
    // 1000 bytes in 10 strips of 5 sub-blocks make blocks of 20 bytes, so byte 537 lies in the
    // strip from 500 and in the block from 520 to 539.
    cur[537] ^= 0xFF;
    Diff d = Encode(ref, cur, 10, 5);
    ASSERT_EQ(d.result, 1);
    EXPECT_EQ(d.reported, 29); // 8 + 20 bytes written, plus one
    std::vector<BYTE> expected = LittleEndian(520);
    auto size = LittleEndian(20);
    expected.insert(expected.end(), size.begin(), size.end());
    expected.insert(expected.end(), cur.begin() + 520, cur.begin() + 540);
    EXPECT_EQ(std::vector<BYTE>(d.out.begin(), d.out.begin() + 28), expected);
}

TEST(FrameDiffTest, WholeStripEntryLayoutIsByteExact)
{
    auto ref = FramePattern(100, 3);
    auto cur = ref;
    // Four strips of 25 bytes put byte 30 into the strip from 25 to 49. With one block per strip
    // the entry has no size field: 4 bytes of offset and 25 of data make 29, and 30 is reported.
    cur[30] ^= 1;
    Diff d = Encode(ref, cur, 4, 1);
    ASSERT_EQ(d.result, 1);
    EXPECT_EQ(d.reported, 30);
    std::vector<BYTE> expected = LittleEndian(25);
    expected.insert(expected.end(), cur.begin() + 25, cur.begin() + 50);
    EXPECT_EQ(std::vector<BYTE>(d.out.begin(), d.out.begin() + 29), expected);
}

TEST(FrameDiffTest, GivesUpAtTheThresholds)
{
    // Whole strip of 100 bytes: 104 >= 3/4 of 100.
    auto ref = FramePattern(100, 0);
    auto cur = ref;
    cur[99] ^= 1;
    Diff strip = Encode(ref, cur, 1, 1);
    EXPECT_EQ(strip.result, 0);
    EXPECT_EQ(strip.reported, -7);

    // Sub-blocks of 20: ten entries make 280 bytes, the eleventh 308 >= 300.
    auto ref2 = FramePattern(1000, 0);
    auto cur2 = ref2;
    // Touches the first byte of 15 blocks, which would need 15 * 28 = 420 bytes. The second loop
    // stops after ten blocks, just below the limit.
    for (int i = 0; i < 300; i += 20)
        cur2[i] ^= 1;
    EXPECT_EQ(Encode(ref2, cur2, 10, 5).result, 0);
    auto cur3 = ref2;
    for (int i = 0; i < 200; i += 20)
        cur3[i] ^= 1;
    Diff ten = Encode(ref2, cur3, 10, 5);
    EXPECT_EQ(ten.result, 1);
    EXPECT_EQ(ten.reported, 281);
}

TEST(FrameDiffTest, LastStripAndLastBlockTakeTheRemainders)
{
    // n = 103, 10 strips: the last strip runs from 90 with 13 bytes.
    auto ref = FramePattern(103, 5);
    auto cur = ref;
    // Byte 102 is the last of the frame, so it is lost if either cut drops its remainder. With
    // three sub-blocks it falls into the one that starts at 90 + 4 + 4 = 98.
    cur[102] ^= 0x80;
    Diff whole = Encode(ref, cur, 10, 1);
    ASSERT_EQ(whole.result, 1);
    EXPECT_EQ(whole.reported, 4 + 13 + 1);
    EXPECT_EQ(std::vector<BYTE>(whole.out.begin(), whole.out.begin() + 4), LittleEndian(90));

    // 3 sub-blocks of a 13-byte strip: 4, 4, and the last one 5 bytes long,
    // so the change in the strip's final byte is carried.
    Diff blocks = Encode(ref, cur, 10, 3);
    ASSERT_EQ(blocks.result, 1);
    EXPECT_EQ(blocks.reported, 8 + 5 + 1);
    EXPECT_EQ(std::vector<BYTE>(blocks.out.begin(), blocks.out.begin() + 8),
              (std::vector<BYTE>{98, 0, 0, 0, 5, 0, 0, 0}));
}

TEST(FrameDiffTest, KeyAndChangedFramesDecodeToTheSamePixels)
{
    // Frames of odd-sized areas (a stride remainder at every strip's end).
    const int widths[] = {640, 333, 17};
    for (int width : widths) {
        const int height = 48;
        // Rounds each row up to a multiple of four bytes: width 333 needs 999 bytes and gets 1000,
        // width 17 needs 51 and gets 52.
        const int stride = (width * 3 + 3) / 4 * 4;
        const int n = stride * height;
        auto key = FramePattern(n, 11);
        auto frame = key;
        // A moved "window": a block of rows rewritten, plus the last byte.
        for (int y = 10; y < 14; ++y)
            for (int x = 0; x < width * 3 / 2; ++x)
                frame[y * stride + x] = static_cast<BYTE>(x ^ y);
        frame[n - 1] ^= 0x55;
        Diff d = Encode(key, frame, 16, 20);
        ASSERT_EQ(d.result, 1) << width;
        auto decoded = key;
        // The reported length is passed on unchanged, so the decoder has to accept the one extra
        // byte after the last entry.
        EXPECT_GT(ApplyFramePatches(decoded.data(), n, d.out.data(), d.reported), 0);
        EXPECT_EQ(decoded, frame) << width;
    }
}

TEST(FrameDiffTest, DamagedPatchListsNeverWriteOutsideTheFrame)
{
    // All cases share this frame. The two nines come from the one valid list, and finding them at
    // the end also shows that the later list with size 50 wrote none of its bytes 1 and 2 at
    // offset 0.
    std::vector<BYTE> frame(64, 0);
    struct Case {
        std::vector<BYTE> patches;
        int expected;
    } cases[] = {
        {{}, 0},
        {{0, 0, 0, 0, 2, 0, 0, 0, 9, 9, 0xAB}, 1},          // one entry and the extra byte
        {{60, 0, 0, 0, 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, -1}, // reaches past the frame
        {{0, 0, 0, 0, 50, 0, 0, 0, 1, 2}, -1},               // reaches past the list
        {{0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 1}, -1},       // negative offset
        {{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, -1},          // negative size
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplyFramePatches(frame.data(), 64, c.patches.data(), int(c.patches.size())), c.expected);
    EXPECT_EQ(frame[0], 9);
    EXPECT_EQ(frame[1], 9);
}

TEST(FrameDiffTest, BadArgumentsGiveUp)
{
    std::vector<BYTE> a(16), out(64);
    int reported = -3;
    EXPECT_EQ(DiffFrameBuffers(16, a.data(), a.data(), 0, 5, out.data(), &reported), 0);
    EXPECT_EQ(DiffFrameBuffers(-1, a.data(), a.data(), 4, 5, out.data(), &reported), 0);
    EXPECT_EQ(DiffFrameBuffers(16, nullptr, a.data(), 4, 5, out.data(), &reported), 0);
    // Refused arguments leave the caller's length untouched, so it may be read only after a result
    // of 1.
    EXPECT_EQ(reported, -3);
}

// Frames of every small size, 24-bit rows padded to four bytes, with the
// recording encoder's cutting (16 strips of 20 sub-blocks) and whole strips:
// the encoder never writes past the capacity it announces, whatever changed.
TEST(FrameDiffTest, OutputStaysWithinItsCapacityForOddFrameSizes)
{
    constexpr size_t kGuard = 64;
    for (int blocks : {20, 1}) {
        for (int width = 1; width <= 40; ++width) {
            for (int height = 1; height <= 12; ++height) {
                // For width 5 this is (120 + 31) / 32 * 4 = 16 bytes a row. The smallest frame has
                // 4 bytes, fewer than the 16 strips, so n / strips is 0 and the last strip has to
                // take everything.
                const int n = ((24 * width + 31) / 32) * 4 * height;
                const int strips = 16;
                const size_t capacity = DiffFrameOutputCapacity(n, strips, blocks);
                const auto ref = FramePattern(static_cast<size_t>(n), 1);
                // Changes: the last byte of every strip, after the first
                // `extra` bytes of the frame; and every byte.
                for (int extra = -1; extra < 24; ++extra) {
                    auto cur = ref;
                    if (extra < 0) {
                        for (auto& b : cur)
                            b ^= 0xFF;
                    } else {
                        for (int i = 0; i < std::min(extra, n); ++i)
                            cur[i] ^= 0xFF;
                        // With n = 40 a strip has 2 bytes, so this marks bytes 1, 3 and so on up
                        // to 31. The real end of the last strip, byte 39, is marked separately
                        // below. The lower bound of 0 matters for frames under 16 bytes, where the
                        // index would be -1.
                        for (int s = 1; s <= strips; ++s)
                            cur[std::max(0, s * (n / strips) - 1)] ^= 0x0F;
                        cur[n - 1] ^= 0xF0;
                    }
                    // The guard bytes behind the capacity must keep their fill value. They are
                    // checked whatever the result, because the encoder may have written entries
                    // before giving up.
                    std::vector<BYTE> out(capacity + kGuard, 0xEE);
                    int reported = -7;
                    const int result = DiffFrameBuffers(n, ref.data(), cur.data(), strips, blocks, out.data(), &reported);
                    SCOPED_TRACE(::testing::Message() << width << " x " << height << ", " << blocks
                                                      << " blocks, change " << extra);
                    ASSERT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(capacity), out.end(),
                                            [](BYTE b) { return b == 0xEE; }));
                    // Whole-strip entries carry no size, and the decoder reads an offset and a
                    // size, so only sub-block lists are decoded. Passing one byte less than
                    // reported shows that the extra byte isn't needed.
                    if (result == 1 && blocks > 1) {
                        auto rebuilt = ref;
                        ASSERT_GE(ApplyFramePatches(rebuilt.data(), n, out.data(), reported - 1), 0);
                        ASSERT_EQ(cur, rebuilt);
                    }
                }
            }
        }
    }
}
