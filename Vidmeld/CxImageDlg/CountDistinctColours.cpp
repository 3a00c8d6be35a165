/*
 * Counts the different colours of a packed bitmap by setting one bit for each colour met and
 * adding up the set bits at the end. Palette pictures first note which indices their pixels use,
 * so an unused entry adds nothing; 24 and 32 bit pictures mark every pixel directly.
 */
#include "Vidmeld/CxImageDlg/CountDistinctColours.h"

#include "Vidmeld/CxImageDlg/OctreeQuantizer.h"
#include "Vidmeld/CxImageDlg/PackedDib.h"

#include <bit>
#include <cstdint>
#include <vector>

UINT CountDistinctColours(const BYTE* packedDib, size_t size)
{
    PackedDibRows dib;
    if (!ReadPackedDib(packedDib, size, dib))
        return 0;
    const UINT bits = dib.bits;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return 0;
    std::vector<uint64_t> seen(size_t(1) << 18, 0);
    auto mark = [&seen](const BYTE* bgr) {
        const uint32_t colour = uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0];
        // The upper 18 bits of the colour pick the word and the lower 6 the bit: colour 65 sets
        // bit 1 of word 1.
        seen[colour >> 6] |= uint64_t(1) << (colour & 63);
    };
    if (bits <= 8) {
        bool used[256] = {};
        for (UINT y = 0; y < dib.height; ++y)
            for (UINT x = 0; x < dib.width; ++x)
                used[COctreeQuantizer::PaletteIndexAt(x, y, bits, dib.rowLength, dib.rows)] = true;
        for (int i = 0; i < 256; ++i)
            if (used[i])
                mark(dib.table + 4 * i);
    } else {
        const UINT step = bits / 8;
        for (UINT y = 0; y < dib.height; ++y) {
            const BYTE* p = dib.rows + size_t(y) * dib.rowLength;
            for (UINT x = 0; x < dib.width; ++x, p += step)
                mark(p);
        }
    }
    UINT count = 0;
    for (uint64_t word : seen)
        count += UINT(std::popcount(word));
    return count;
}
