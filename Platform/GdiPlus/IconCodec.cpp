// Icon and cursor files: our own reader. It takes the largest picture of
// the file (the deepest one among equals), stored either as a PNG file or as
// a device-independent bitmap with its transparency mask.
#include "Platform/GdiPlus/Codecs.h"

namespace Gdiplus::Internal {

Status DecodeIcon(const BYTE* data, size_t size, ImageData& out)
{
    // The header takes 6 bytes, and the reads of its three fields below rely on this test.
    if (size < 6)
        return OutOfMemory;
    UINT reserved = data[0] | (data[1] << 8), type = data[2] | (data[3] << 8), count = data[4] | (data[5] << 8);
    // The directory of 16-byte entries must fit behind the header, so a count of 2 needs at least
    // 38 bytes. The loop reads its entries without a further check.
    if (reserved != 0 || (type != 1 && type != 2) || count == 0 || 6 + 16 * static_cast<size_t>(count) > size)
        return OutOfMemory;
    long best = -1;
    unsigned long long bestArea = 0;
    UINT bestDepth = 0;
    for (UINT i = 0; i < count; ++i) {
        const BYTE* e = data + 6 + 16 * i;
        // A side stored as 0 means 256, which a byte cannot hold.
        UINT w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        // In a cursor file (type 2) these bytes hold part of the hotspot, so the depth stays 0 and
        // the first of equal areas wins.
        UINT depth = type == 1 ? (e[6] | (e[7] << 8)) : 0;
        DWORD bytes = e[8] | (e[9] << 8) | (e[10] << 16) | (static_cast<DWORD>(e[11]) << 24);
        DWORD offset = e[12] | (e[13] << 8) | (e[14] << 16) | (static_cast<DWORD>(e[15]) << 24);
        // Since offset is below size, size - offset cannot wrap, as a DWORD sum of offset and
        // bytes could.
        if (offset >= size || bytes == 0 || bytes > size - offset)
            continue;
        unsigned long long area = static_cast<unsigned long long>(w) * h;
        if (best < 0 || area > bestArea || (area == bestArea && depth > bestDepth)) {
            best = i;
            bestArea = area;
            bestDepth = depth;
        }
    }
    if (best < 0)
        return OutOfMemory;
    const BYTE* e = data + 6 + 16 * best;
    DWORD bytes = e[8] | (e[9] << 8) | (e[10] << 16) | (static_cast<DWORD>(e[11]) << 24);
    DWORD offset = e[12] | (e[13] << 8) | (e[14] << 16) | (static_cast<DWORD>(e[15]) << 24);
    const BYTE* picture = data + offset;
    static const BYTE kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Status status = bytes >= 8 && std::equal(kPng, kPng + 8, picture) ? DecodePng(picture, bytes, out)
                                                                        : DecodeDib(picture, bytes, 0, true, out);
    if (status == Ok)
        out.rawFormat = ImageFormatIcon;
    return status;
}

} // namespace Gdiplus::Internal
