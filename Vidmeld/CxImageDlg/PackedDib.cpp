/*
 * Checks a bitmap's header and sizes against the bytes given, then hands out pointers into the
 * caller's buffer, which must outlive them. Nothing is written to out on failure.
 */
#include "Vidmeld/CxImageDlg/PackedDib.h"

#include <cstdlib>
#include <cstring>

bool ReadPackedDib(const BYTE* dib, size_t size, PackedDibRows& out)
{
    BITMAPINFOHEADER header;
    if (!dib || size < sizeof(header))
        return false;
    std::memcpy(&header, dib, sizeof(header));
    // Widened before taking the absolute value, as the lowest 32-bit height has no positive 32-bit
    // counterpart.
    const long long width = header.biWidth, height = std::llabs((long long)header.biHeight);
    const UINT bits = header.biBitCount;
    if (header.biSize < sizeof(header) || header.biSize > size || width <= 0 || height <= 0 || width > 65535 ||
        height > 65535 || bits == 0 || bits > 32)
        return false;
    const unsigned long long colours = header.biClrUsed == 0 && bits <= 8 ? 1ull << bits : header.biClrUsed;
    const unsigned long long rowLength = (bits * (unsigned long long)width + 31) / 32 * 4;
    const unsigned long long rowsAt = header.biSize + colours * 4;
    // Testing rowsAt first keeps size - rowsAt from wrapping.
    if (colours > 65536 || rowsAt > size || rowLength * (unsigned long long)height > size - rowsAt)
        return false;
    // A pixel can hold any index whatever biClrUsed says: 8 bits with 10 colours used still needs
    // 1024 table bytes.
    if (bits <= 8 && header.biSize + (4ull << bits) > size)
        return false;
    out.width = UINT(width);
    out.height = UINT(height);
    out.bits = bits;
    out.rowLength = UINT(rowLength);
    out.rowPadding = UINT(rowLength - (bits * (unsigned long long)width + 7) / 8);
    out.table = dib + header.biSize;
    out.rows = dib + rowsAt;
    return true;
}
