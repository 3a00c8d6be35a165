/*
 * Converts rows of pixels between three and four bytes each, four pixels at a time through 32-bit
 * words, with a byte-wise loop for the last one to three. The shifts rely on little-endian words,
 * where a pixel's first byte is the lowest.
 */
#include "Platform/Gdi/PixelRows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace PixelRows {

void Pack32To24(const BYTE* in, BYTE* out, int width)
{
    int x = 0;
    // Four pixels of four bytes into three words of their colour bytes.
    for (; x + 4 <= width; x += 4) {
        uint32_t p[4], w[3];
        std::memcpy(p, in + 4 * x, sizeof(p));
        w[0] = (p[0] & 0xFFFFFF) | (p[1] << 24);
        // Each word takes up where the last one stopped: the first holds pixel 0 and one byte of
        // pixel 1, this one the other two bytes and two of pixel 2.
        w[1] = ((p[1] >> 8) & 0xFFFF) | (p[2] << 16);
        w[2] = ((p[2] >> 16) & 0xFF) | (p[3] << 8);
        std::memcpy(out + 3 * x, w, sizeof(w));
    }
    for (; x < width; ++x)
        std::memcpy(out + 3 * x, in + 4 * x, 3);
}

void Expand24To32(const BYTE* in, BYTE* out, int width)
{
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        uint32_t w[3], p[4];
        std::memcpy(w, in + 3 * x, sizeof(w));
        p[0] = w[0] & 0xFFFFFF;
        p[1] = (w[0] >> 24) | ((w[1] & 0xFFFF) << 8);
        p[2] = (w[1] >> 16) | ((w[2] & 0xFF) << 16);
        p[3] = w[2] >> 8;
        std::memcpy(out + 4 * x, p, sizeof(p));
    }
    for (; x < width; ++x) {
        std::memcpy(out + 4 * x, in + 3 * x, 3);
        out[4 * x + 3] = 0;
    }
}

void OverBlack32To24(const BYTE* in, BYTE* out, int width, bool premultiplied)
{
    int x = 0;
    while (x < width) {
        // A run of opaque pixels packs without arithmetic.
        int end = x;
        while (end < width && in[4 * end + 3] == 255)
            ++end;
        if (end > x) {
            Pack32To24(in + 4 * x, out + 3 * x, end - x);
            x = end;
            continue;
        }
        const BYTE* p = in + 4 * x;
        BYTE* o = out + 3 * x;
        // Adding 127 rounds the division to nearest: colour 200 at alpha 128 gives 25727 / 255 =
        // 100.
        const unsigned a = p[3];
        for (int c = 0; c < 3; ++c)
            o[c] = premultiplied ? BYTE(std::min<unsigned>(p[c], a)) : BYTE((p[c] * a + 127) / 255);
        ++x;
    }
}

} // namespace PixelRows
