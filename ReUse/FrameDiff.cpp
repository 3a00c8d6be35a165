/*
 * Turns the bytes that changed between a reference frame and a current one into a patch list, and
 * writes such a list back into a frame. DiffFrameBuffers walks the strips that StripAt cuts, skips
 * equal ones and appends the rest. DiffFrameOutputCapacity relies on the same cut and the same
 * limits, so the two must change together or the output may overrun. ApplyFramePatches reads the
 * sub-block form, whose entries carry a size.
 */
#include "ReUse/FrameDiff.h"

#include <algorithm>
#include <cstring>

namespace {

void PutInt32(BYTE* out, int64_t value)
{
    uint32_t v = static_cast<uint32_t>(value);
    out[0] = static_cast<BYTE>(v);
    out[1] = static_cast<BYTE>(v >> 8);
    out[2] = static_cast<BYTE>(v >> 16);
    out[3] = static_cast<BYTE>(v >> 24);
}

int32_t GetInt32(const BYTE* in)
{
    return static_cast<int32_t>(static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
                                static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24);
}

// Geometry of strip i: its offset and length.
struct Strip {
    int64_t offset;
    int64_t length;
};

Strip StripAt(int64_t length, int64_t strips, int64_t i)
{
    // The last strip takes what the division leaves: 1003 bytes in 10 strips give nine of 100 and
    // a last one of 103 at offset 900. With more strips than bytes, size is 0 and the last strip
    // holds the whole frame.
    int64_t size = length / strips;
    int64_t offset = i * size;
    return {offset, i == strips - 1 ? length - offset : size};
}

} // namespace

int DiffFrameBuffers(int length, const BYTE* reference, const BYTE* current, int strips,
                     int subBlocks, BYTE* output, int* reportedLength)
{
    if (length < 0 || strips < 1 || !reference || !current || !output || !reportedLength)
        return 0;
    const int64_t n = length;
    const int64_t giveUpBlocks = (3 * n) / 10;
    const int64_t giveUpStrips = (3 * n) / 4;
    int64_t pos = -1; // bytes written; -1 while nothing is
    BYTE* out = output;

    for (int64_t i = 0; i < strips; ++i) {
        const Strip strip = StripAt(n, strips, i);
        if (std::memcmp(reference + strip.offset, current + strip.offset, strip.length) == 0)
            continue;
        // Leaving -1 records that something changed, so the reported pos + 1 is 0 for equal frames
        // and 109 for a single 100-byte sub-block with its 8-byte header.
        if (pos < 0)
            pos = 0;
        if (subBlocks < 2) {
            PutInt32(out, strip.offset);
            std::memcpy(out + 4, current + strip.offset, strip.length);
            out += 4 + strip.length;
            pos += 4 + strip.length;
        } else {
            // With more sub-blocks than bytes in the strip, size is 0: the earlier blocks compare
            // equal and write nothing, and the last one carries the strip.
            const int64_t size = strip.length / subBlocks;
            for (int64_t j = 0; j < subBlocks; ++j) {
                const int64_t offset = strip.offset + j * size;
                // The last sub-block runs to the strip's end, so a change in the
                // strip's remainder bytes is carried too.
                const int64_t blockSize = j == subBlocks - 1 ? strip.offset + strip.length - offset : size;
                if (std::memcmp(reference + offset, current + offset, blockSize) != 0) {
                    PutInt32(out, offset);
                    PutInt32(out + 4, blockSize);
                    std::memcpy(out + 8, current + offset, blockSize);
                    out += 8 + blockSize;
                    pos += 8 + blockSize;
                }
                if (pos >= giveUpBlocks)
                    return 0;
            }
        }
        if (pos >= giveUpStrips)
            return 0;
    }
    *reportedLength = static_cast<int>(pos + 1);
    return 1;
}

size_t DiffFrameOutputCapacity(int length, int strips, int subBlocks)
{
    if (length < 0 || strips < 1)
        return 0;
    const int64_t n = length;
    const int64_t longest = StripAt(n, strips, strips - 1).length;
    if (subBlocks < 2)
        return static_cast<size_t>(std::min(n + 4 * int64_t(strips), (3 * n) / 4 + 4 + longest));
    // The last sub-block of a strip takes the strip's remainder, so the
    // largest block is the last one of the common strip length or of the
    // longer last strip, whichever is longer.
    const auto lastBlock = [subBlocks](int64_t strip) { return strip - (subBlocks - 1) * (strip / subBlocks); };
    const int64_t largestBlock = std::max(lastBlock(StripAt(n, strips, 0).length), lastBlock(longest));
    // Before the last entry pos was still below the limit, so one header and one largest block are
    // added: 1000 bytes, 10 strips and 4 sub-blocks give 300 + 8 + 25 = 333.
    return static_cast<size_t>((3 * n) / 10 + 8 + largestBlock);
}

int ApplyFramePatches(BYTE* frame, int frameLength, const BYTE* patches, int patchLength)
{
    if (patchLength <= 0)
        return 0;
    if (!frame || !patches || frameLength < 0)
        return -1;
    int applied = 0;
    int64_t pos = 0;
    const int64_t end = patchLength;
    // The reported length is one more than the bytes written; that extra byte is too short for a
    // header, so the loop ends there.
    while (pos + 8 <= end) {
        const int64_t offset = GetInt32(patches + pos);
        const int64_t size = GetInt32(patches + pos + 4);
        pos += 8;
        if (offset < 0 || size < 0 || offset + size > frameLength || pos + size > end)
            return -1;
        std::memcpy(frame + offset, patches + pos, size);
        pos += size;
        ++applied;
    }
    return applied;
}
