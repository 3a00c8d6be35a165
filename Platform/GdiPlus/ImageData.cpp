/*
 * Allocates and copies the rows of a picture and converts them between the stored formats and
 * straight 32-bit ARGB, the common form that RowToArgb produces and RowFromArgb takes back.
 * Allocate sets size, stride, storage and palette together, and Copy builds on it. The row
 * functions work on bare pointers and do not know the width of the row, so callers must keep x0 +
 * count inside it. Several of them handle 4 or 16 values per step in vector lanes and finish the
 * remainder one by one, with the same result for both parts.
 */
#include "Platform/GdiPlus/ImageData.h"

#include "Platform/Gdi/PixelBlocks.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Gdiplus::Internal {

// Rows are copied to and from ARGB values with memcpy; on a big-endian machine that would reverse
// the channels.
static_assert(std::endian::native == std::endian::little, "32-bit rows are read as ARGB values");

void* TakePixelBlock(size_t bytes, bool zeroed) { return PixelBlocks::Take(bytes, zeroed); }
void GivePixelBlock(void* block, size_t bytes) { PixelBlocks::Give(block, bytes); }

// The wide signed parameters let a size be tested before it is narrowed, so negative values are
// refused too. The area needs its own test: 65535 x 65535 passes the side limits but is far above
// 2^27 pixels. As the sides are checked first, the product cannot overflow.
bool ValidImageSize(long long width, long long height)
{
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) <= kMaxImagePixels;
}

bool StorableFormat(PixelFormat format)
{
    switch (format) {
    case PixelFormat1bppIndexed:
    case PixelFormat4bppIndexed:
    case PixelFormat8bppIndexed:
    case PixelFormat16bppRGB555:
    case PixelFormat16bppRGB565:
    case PixelFormat16bppARGB1555:
    case PixelFormat24bppRGB:
    case PixelFormat32bppRGB:
    case PixelFormat32bppARGB:
    case PixelFormat32bppPARGB:
        return true;
    default:
        return false;
    }
}

// Rounds a row up to whole 32-bit words. Five pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
// words, so 16 bytes. The product is taken in 64 bits to keep a large width from wrapping.
INT StrideFor(UINT width, PixelFormat format)
{
    unsigned long long bits = static_cast<unsigned long long>(width) * GetPixelFormatSize(format);
    return static_cast<INT>(((bits + 31) / 32) * 4);
}

// Size, format, stride and scan0 change only once the new storage exists, so a refused size or
// format leaves the picture as it was. The stride set here is positive, with the first row at the
// start of the storage.
bool ImageData::Allocate(UINT w, UINT h, PixelFormat f, bool zeroed)
{
    if (!ValidImageSize(w, h) || !StorableFormat(f))
        return false;
    INT newStride = StrideFor(w, f);
    try {
        if (zeroed) {
            storage.assign(static_cast<size_t>(newStride) * h, 0);
        } else {
            storage = PixelBytes(static_cast<size_t>(newStride) * h);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    width = w;
    height = h;
    format = f;
    stride = newStride;
    // Must be set again after each allocation, since the old pointer belongs to the previous
    // block.
    scan0 = storage.data();
    palette = IsIndexedPixelFormat(f) ? DefaultPalette(f) : std::vector<ARGB>();
    return true;
}

void ImageData::ClearRowEnds()
{
    // Bits are rounded up to whole bytes: 10 pixels of 1 bit use 2 bytes of a 4-byte row, and the
    // other 2 are cleared. Spare bits inside the last used byte are left alone.
    const size_t used = (static_cast<size_t>(width) * GetPixelFormatSize(format) + 7) / 8;
    // The stride can be negative when the caller owns the rows and they lie bottom-up in memory.
    const size_t rowBytes = static_cast<size_t>(std::abs(stride));
    if (used >= rowBytes)
        return;
    for (UINT y = 0; y < height; ++y)
        std::memset(Row(y) + used, 0, rowBytes - used);
}

std::unique_ptr<ImageData> ImageData::Copy() const
{
    auto copy = std::make_unique<ImageData>();
    // Every byte of every row is copied below.
    if (!copy->Allocate(width, height, format, false))
        return nullptr;
    // The source may have a wider or negative stride than the new rows. Taking the smaller length
    // keeps memcpy inside both, and Row finds the right start on each side.
    size_t rowBytes = std::min<size_t>(copy->stride, std::abs(stride));
    // Whether 32bppARGB pixels are opaque is found while the rows are at hand.
    bool opaque = format == PixelFormat32bppARGB && !opaqueKnown;
    for (UINT y = 0; y < height; ++y) {
        // After the first row that is not opaque the flag stays false, and the remaining rows are
        // just copied.
        std::memcpy(copy->Row(y), Row(y), rowBytes);
        if (opaque)
            opaque = RowOpaque(reinterpret_cast<const ARGB*>(copy->Row(y)), width);
    }
    if (opaque) {
        copy->opaqueKnown = true;
        // Rows that belong to the caller can change without this object noticing, so the result is
        // remembered here only for own storage. The copy always owns its rows.
        if (OwnsRows())
            opaqueKnown = true;
    }
    copy->palette = palette;
    copy->paletteFlags = paletteFlags;
    copy->dpiX = dpiX;
    copy->dpiY = dpiY;
    copy->rawFormat = rawFormat;
    // Carries over a flag that was already set before the loop, in which case the rows were not
    // looked at.
    copy->opaqueKnown = copy->opaqueKnown || opaqueKnown;
    return copy;
}

// Adding 127 before the division rounds to the nearest: 200 at alpha 128 gives (25600 + 127) / 255
// = 100. With alpha 0 the colour is lost, as the result is 0.
ARGB Premultiply(ARGB c)
{
    UINT a = c >> 24;
    if (a == 255)
        return c;
    if (a == 0)
        return 0;
    UINT r = ((c >> 16 & 0xFF) * a + 127) / 255;
    UINT g = ((c >> 8 & 0xFF) * a + 127) / 255;
    UINT b = ((c & 0xFF) * a + 127) / 255;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Undoes Premultiply only approximately: 200 at alpha 128 is stored as 100 and comes back as
// (25500 + 64) / 128 = 199. The alpha 0 case must return before the division.
ARGB Unpremultiply(ARGB c)
{
    UINT a = c >> 24;
    if (a == 255)
        return c;
    if (a == 0)
        return 0;
    // A colour greater than its alpha is not valid premultiplied data; the limit of 255 stops it
    // from spilling into the next channel. For 200 at alpha 100 the quotient is 510.
    auto channel = [a](UINT v) { return std::min<UINT>(255, (v * 255 + a / 2) / a); };
    return (a << 24) | (channel(c >> 16 & 0xFF) << 16) | (channel(c >> 8 & 0xFF) << 8) | channel(c & 0xFF);
}

namespace {

// v x a / 255 rounded to the nearest, for v, a in 0..255: the same as
// (v x a + 127) / 255, since v x a / 255 never ends in one half.
inline UINT MulDiv255(UINT v, UINT a)
{
    // Shifts take the place of the division by 255. For 200 x 128, t is 25728, t >> 8 is 100, and
    // 25828 >> 8 gives 100.
    UINT t = v * a + 128;
    return (t + (t >> 8)) >> 8;
}

// Unpremultiply's channel values: [a][v] = min(255, (v x 255 + a / 2) / a).
const BYTE* UnpremultiplyTable()
{
    // Built on the first call and then shared; the language makes this initialisation thread-safe.
    // The loop starts at alpha 1 to avoid dividing by zero, so row 0 keeps its zeros.
    static const std::vector<BYTE> table = [] {
        std::vector<BYTE> t(256 * 256, 0);
        for (UINT a = 1; a < 256; ++a)
            for (UINT v = 0; v < 256; ++v)
                t[a * 256 + v] = static_cast<BYTE>(std::min<UINT>(255, (v * 255 + a / 2) / a));
        return t;
    }();
    return table.data();
}

} // namespace

// Four pixels at a time as 16-bit lanes (B, G, R, A of two pixels in eight
// lanes): each colour lane times its alpha, the alpha lane times 255, and
// MulDiv255 on all lanes, the products staying below 2^16.
using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Bytes8 = uint8_t __attribute__((vector_size(8)));
using Lanes8 = uint16_t __attribute__((vector_size(16)));

inline Bytes8 PremultiplyTwo(Bytes8 pixels)
{
    const Lanes8 v = __builtin_convertvector(pixels, Lanes8);
    const Lanes8 colourLanes = {0xFFFF, 0xFFFF, 0xFFFF, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0};
    const Lanes8 alphaLanes = {0, 0, 0, 255, 0, 0, 0, 255};
    // Lanes 3 and 7 hold the alphas of the two pixels. Each is spread over the colour lanes of its
    // own pixel, while the alpha lane gets 255 as its factor, so that alpha comes out unchanged.
    const Lanes8 factor = (__builtin_shufflevector(v, v, 3, 3, 3, 3, 7, 7, 7, 7) & colourLanes) | alphaLanes;
    const Lanes8 t = v * factor + 128;
    // The largest sum is 65025 + 128 + 254 = 65407, which still fits 16 bits without a carry.
    return __builtin_convertvector((t + (t >> 8)) >> 8, Bytes8);
}

void PremultiplyRow(const ARGB* in, ARGB* out, UINT count)
{
    UINT i = 0;
    for (; i + 4 <= count; i += 4) {
        Bytes16 four;
        // Loading with memcpy needs no 16-byte alignment. All four values are read before the
        // store below, which is why the output may be the input row.
        std::memcpy(&four, in + i, 16);
        const Bytes8 low = PremultiplyTwo(__builtin_shufflevector(four, four, 0, 1, 2, 3, 4, 5, 6, 7));
        const Bytes8 high = PremultiplyTwo(__builtin_shufflevector(four, four, 8, 9, 10, 11, 12, 13, 14, 15));
        four = __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        std::memcpy(out + i, &four, 16);
    }
    // The last 0 to 3 values go through MulDiv255, the same formula as in the lanes, so a pixel
    // does not depend on its position in the row.
    for (; i < count; ++i) {
        ARGB c = in[i];
        UINT a = c >> 24;
        out[i] = (a << 24) | (MulDiv255(c >> 16 & 0xFF, a) << 16) | (MulDiv255(c >> 8 & 0xFF, a) << 8) |
                 MulDiv255(c & 0xFF, a);
    }
}

void UnpremultiplyRow(const ARGB* in, ARGB* out, UINT count)
{
    const BYTE* table = UnpremultiplyTable();
    for (UINT i = 0; i < count; ++i) {
        ARGB c = in[i];
        UINT a = c >> 24;
        // Opaque values stay as they are, which is also what row 255 of the table would give; this
        // just saves the lookups.
        if (a == 255) {
            out[i] = c;
            continue;
        }
        const BYTE* t = table + a * 256; // row 0 is all zeros: alpha 0 gives 0
        out[i] = (a << 24) | (UINT(t[c >> 16 & 0xFF]) << 16) | (UINT(t[c >> 8 & 0xFF]) << 8) | t[c & 0xFF];
    }
}

namespace {

using RowWords = uint32_t __attribute__((vector_size(16)));
using RowMask = int32_t __attribute__((vector_size(16)));
constexpr UINT kRowBlock = 16; // values per step: four vectors

// Per lane all ones where the value is opaque or clear black.
inline RowMask OpaqueOrClearLanes(RowWords w)
{
    const RowWords zero = {0, 0, 0, 0};
    // The comparison is unsigned, so a value is at least 0xFF000000 exactly when its alpha byte is
    // 255.
    return RowMask(w >= RowWords{0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u}) | RowMask(w == zero);
}

inline bool BlockOpaque(const ARGB* at)
{
    RowWords w[4];
    std::memcpy(w, at, sizeof(w));
    const RowWords all = (w[0] & w[1]) & (w[2] & w[3]);
    // The AND of all 16 values keeps 0xFF in its top byte only if none of them has a lower alpha.
    return ((all[0] & all[1] & all[2] & all[3]) >> 24) == 0xFF;
}

inline bool BlockClear(const ARGB* at)
{
    RowWords w[4];
    std::memcpy(w, at, sizeof(w));
    const RowWords any = (w[0] | w[1]) | (w[2] | w[3]);
    // The OR is zero only when all 16 values are zero; a clear pixel with some colour left does
    // not count.
    return (any[0] | any[1] | any[2] | any[3]) == 0;
}

} // namespace

bool RowClear(const ARGB* row, UINT count)
{
    // An empty row counts as clear, because the run then ends at 0, which equals count.
    return ClearRunEnd(row, 0, count) == count;
}

bool RowOpaqueOrClear(const ARGB* row, UINT count)
{
    UINT i = 0;
    for (; i + kRowBlock <= count; i += kRowBlock) {
        RowWords w[4];
        std::memcpy(w, row + i, sizeof(w));
        const RowMask all = (OpaqueOrClearLanes(w[0]) & OpaqueOrClearLanes(w[1])) &
                            (OpaqueOrClearLanes(w[2]) & OpaqueOrClearLanes(w[3]));
        // A lane that passes holds all ones, which is -1 as a signed number, so the AND stays -1
        // only if all 16 values pass.
        if ((all[0] & all[1] & all[2] & all[3]) != -1)
            return false;
    }
    for (; i < count; ++i)
        if (row[i] != 0 && (row[i] >> 24) != 0xFF)
            return false;
    return true;
}

UINT OpaqueRunEnd(const ARGB* row, UINT x, UINT count)
{
    // Whole blocks are skipped first, then single values find the exact end. If the first value
    // that is not opaque is at 20, the blocks bring x to 16 and the loop below walks on to 20. It
    // also covers a remainder shorter than a block.
    while (x + kRowBlock <= count && BlockOpaque(row + x))
        x += kRowBlock;
    while (x < count && (row[x] >> 24) == 0xFF)
        ++x;
    return x;
}

UINT ClearRunEnd(const ARGB* row, UINT x, UINT count)
{
    while (x + kRowBlock <= count && BlockClear(row + x))
        x += kRowBlock;
    while (x < count && row[x] == 0)
        ++x;
    return x;
}

void PutColoursRow(ARGB* row, const ARGB* from, UINT count)
{
    const RowWords colour = {0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu};
    const RowWords zero = {0, 0, 0, 0};
    UINT i = 0;
    for (; i + 4 <= count; i += 4) {
        RowWords w, put;
        std::memcpy(&w, row + i, sizeof(w));
        std::memcpy(&put, from + i, sizeof(put));
        put &= colour;
        // All bits set in the lanes whose colour changes.
        const RowWords changes = reinterpret_cast<RowWords>(((w ^ put) & colour) != zero);
        // Changed lanes take the new colour with a zero fourth byte. With 0xFF102030 in the row,
        // an incoming 0x80102030 leaves it alone, while 0x80102031 turns it into 0x00102031.
        w = (put & changes) | (w & ~changes);
        std::memcpy(row + i, &w, sizeof(w));
    }
    for (; i < count; ++i) {
        const ARGB put = from[i] & 0x00FFFFFFu;
        if ((row[i] ^ put) & 0x00FFFFFFu)
            row[i] = put;
    }
}

void OpaqueRow(ARGB* row, UINT count, bool blackClear)
{
    const RowWords colour = {0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu};
    const RowWords alpha = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
    const RowWords zero = {0, 0, 0, 0};
    UINT i = 0;
    for (; i + 4 <= count; i += 4) {
        RowWords w;
        std::memcpy(&w, row + i, sizeof(w));
        w &= colour;
        // The old alpha was masked off above, so black is recognised whatever its alpha:
        // 0x80000000 becomes 0 with blackClear and 0xFF000000 without.
        w = blackClear ? (w | alpha) & RowWords(w != zero) : w | alpha;
        std::memcpy(row + i, &w, sizeof(w));
    }
    for (; i < count; ++i) {
        const ARGB rgb = row[i] & 0x00FFFFFFu;
        row[i] = blackClear && rgb == 0 ? 0 : rgb | 0xFF000000u;
    }
}

// Compares by the sum of squared differences over the four channels. An exact match ends the
// search, and on a tie the lower index wins. Entries past 256 are ignored because the index must
// fit a byte, and an empty palette gives 0.
BYTE NearestPaletteIndex(const std::vector<ARGB>& palette, ARGB color)
{
    int best = 0;
    long bestDistance = LONG_MAX;
    for (size_t i = 0; i < palette.size() && i < 256; ++i) {
        ARGB p = palette[i];
        if (p == color)
            return static_cast<BYTE>(i);
        long distance = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            long d = static_cast<long>(p >> shift & 0xFF) - static_cast<long>(color >> shift & 0xFF);
            distance += d * d;
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return static_cast<BYTE>(best);
}

std::vector<ARGB> DefaultPalette(PixelFormat format)
{
    std::vector<ARGB> palette;
    switch (format) {
    case PixelFormat1bppIndexed:
        palette = {0xFF000000, 0xFFFFFFFF};
        break;
    case PixelFormat4bppIndexed:
        palette = {0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFF808080,
                   0xFFC0C0C0, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};
        break;
    case PixelFormat8bppIndexed:
        // Blue runs fastest, so a cube colour has index 36r + 6g + b. Levels 1, 2, 3 are at 51 and
        // give 0x33, 0x66, 0x99.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    palette.push_back(Color::MakeARGB(255, static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51),
                                                      static_cast<BYTE>(b * 51)));
        for (int i = 0; i < 40; ++i) {
            // The greys run from 255 / 41 = 6 up to 10200 / 41 = 248. Black and white are already
            // in the cube.
            BYTE v = static_cast<BYTE>((i + 1) * 255 / 41);
            palette.push_back(Color::MakeARGB(255, v, v, v));
        }
        break;
    // The other formats have no palette and get an empty one.
    default:
        break;
    }
    return palette;
}

namespace {

ARGB PaletteEntry(const std::vector<ARGB>& palette, UINT index)
{
    // Pixel data can hold an index beyond a short palette; such a pixel reads as opaque black.
    return index < palette.size() ? palette[index] : 0xFF000000u;
}

// Repeating the top bits in the low ones stretches the range fully: 31 becomes 248 | 7 = 255,
// where a plain shift would stop at 248.
BYTE Expand5(UINT v) { return static_cast<BYTE>((v << 3) | (v >> 2)); }
BYTE Expand6(UINT v) { return static_cast<BYTE>((v << 2) | (v >> 4)); }

} // namespace

void RowToArgb(PixelFormat format, const BYTE* row, UINT x0, UINT count, const std::vector<ARGB>& palette, ARGB* out)
{
    switch (format) {
    case PixelFormat1bppIndexed:
        for (UINT i = 0; i < count; ++i) {
            UINT x = x0 + i;
            // The leftmost pixel is the highest bit of its byte: x = 10 is in byte 1 and is
            // shifted down by 5.
            out[i] = PaletteEntry(palette, (row[x >> 3] >> (7 - (x & 7))) & 1);
        }
        break;
    case PixelFormat4bppIndexed:
        for (UINT i = 0; i < count; ++i) {
            UINT x = x0 + i;
            // Even pixels are in the high half of the byte and odd ones in the low half.
            out[i] = PaletteEntry(palette, (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4));
        }
        break;
    case PixelFormat8bppIndexed:
        for (UINT i = 0; i < count; ++i)
            out[i] = PaletteEntry(palette, row[x0 + i]);
        break;
    case PixelFormat16bppRGB555:
    case PixelFormat16bppARGB1555:
        for (UINT i = 0; i < count; ++i) {
            const BYTE* p = row + (x0 + i) * 2;
            UINT v = p[0] | (p[1] << 8);
            // In RGB555 the top bit is ignored and the pixel is opaque; in ARGB1555 it is the
            // alpha, and a clear pixel keeps its colour bits.
            BYTE a = format == PixelFormat16bppRGB555 || (v & 0x8000) ? 255 : 0;
            out[i] = Color::MakeARGB(a, Expand5(v >> 10 & 31), Expand5(v >> 5 & 31), Expand5(v & 31));
        }
        break;
    case PixelFormat16bppRGB565:
        for (UINT i = 0; i < count; ++i) {
            const BYTE* p = row + (x0 + i) * 2;
            UINT v = p[0] | (p[1] << 8);
            out[i] = Color::MakeARGB(255, Expand5(v >> 11 & 31), Expand6(v >> 5 & 63), Expand5(v & 31));
        }
        break;
    case PixelFormat24bppRGB:
        for (UINT i = 0; i < count; ++i) {
            const BYTE* p = row + (x0 + i) * 3;
            out[i] = Color::MakeARGB(255, p[2], p[1], p[0]);
        }
        break;
    case PixelFormat32bppRGB:
        for (UINT i = 0; i < count; ++i) {
            const BYTE* p = row + (x0 + i) * 4;
            // The fourth byte is unused in this format and may hold anything, so alpha is set to
            // 255.
            out[i] = Color::MakeARGB(255, p[2], p[1], p[0]);
        }
        break;
    case PixelFormat32bppARGB:
        // Rows hold B, G, R, A: ARGB values in little-endian order.
        std::memcpy(out, row + static_cast<size_t>(x0) * 4, static_cast<size_t>(count) * 4);
        break;
    case PixelFormat32bppPARGB:
        std::memcpy(out, row + static_cast<size_t>(x0) * 4, static_cast<size_t>(count) * 4);
        // Works in place, as UnpremultiplyRow reads each value before it overwrites it.
        UnpremultiplyRow(out, out, count);
        break;
    default:
        std::memset(out, 0, count * sizeof(ARGB));
        break;
    }
}

void RowFromArgb(PixelFormat format, BYTE* row, UINT x0, UINT count, const std::vector<ARGB>& palette, const ARGB* in)
{
    auto put32 = [](BYTE* p, ARGB c) {
        p[0] = static_cast<BYTE>(c);
        p[1] = static_cast<BYTE>(c >> 8);
        p[2] = static_cast<BYTE>(c >> 16);
        p[3] = static_cast<BYTE>(c >> 24);
    };
    switch (format) {
    case PixelFormat1bppIndexed:
        for (UINT i = 0; i < count; ++i) {
            UINT x = x0 + i;
            BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
            if (NearestPaletteIndex(palette, in[i]) & 1)
                row[x >> 3] |= bit;
            else
                row[x >> 3] &= static_cast<BYTE>(~bit);
        }
        break;
    case PixelFormat4bppIndexed:
        for (UINT i = 0; i < count; ++i) {
            UINT x = x0 + i;
            BYTE index = NearestPaletteIndex(palette, in[i]) & 0x0F;
            BYTE& b = row[x >> 1];
            // The other half of the byte belongs to the neighbouring pixel and is kept.
            b = (x & 1) ? static_cast<BYTE>((b & 0xF0) | index) : static_cast<BYTE>((b & 0x0F) | (index << 4));
        }
        break;
    case PixelFormat8bppIndexed:
        for (UINT i = 0; i < count; ++i)
            row[x0 + i] = NearestPaletteIndex(palette, in[i]);
        break;
    case PixelFormat16bppRGB555:
    case PixelFormat16bppARGB1555:
        for (UINT i = 0; i < count; ++i) {
            ARGB c = in[i];
            // Keeps the top five bits of each channel without rounding: 0xFF becomes 31, which
            // Expand5 turns back into 255.
            UINT v = ((c >> 19 & 31) << 10) | ((c >> 11 & 31) << 5) | (c >> 3 & 31);
            // A single alpha bit remains, so alpha 128 and above is stored as opaque and anything
            // lower as clear.
            if (format == PixelFormat16bppARGB1555 && (c >> 24) >= 128)
                v |= 0x8000;
            BYTE* p = row + (x0 + i) * 2;
            p[0] = static_cast<BYTE>(v);
            p[1] = static_cast<BYTE>(v >> 8);
        }
        break;
    case PixelFormat16bppRGB565:
        for (UINT i = 0; i < count; ++i) {
            ARGB c = in[i];
            UINT v = ((c >> 19 & 31) << 11) | ((c >> 10 & 63) << 5) | (c >> 3 & 31);
            BYTE* p = row + (x0 + i) * 2;
            p[0] = static_cast<BYTE>(v);
            p[1] = static_cast<BYTE>(v >> 8);
        }
        break;
    case PixelFormat24bppRGB:
        for (UINT i = 0; i < count; ++i) {
            BYTE* p = row + (x0 + i) * 3;
            p[0] = static_cast<BYTE>(in[i]);
            p[1] = static_cast<BYTE>(in[i] >> 8);
            p[2] = static_cast<BYTE>(in[i] >> 16);
        }
        break;
    case PixelFormat32bppRGB:
        for (UINT i = 0; i < count; ++i)
            put32(row + (x0 + i) * 4, in[i] | 0xFF000000u);
        break;
    case PixelFormat32bppARGB:
        std::memcpy(row + static_cast<size_t>(x0) * 4, in, static_cast<size_t>(count) * 4);
        break;
    case PixelFormat32bppPARGB: {
        // The input is const and the row is a plain byte pointer, so values are premultiplied in a
        // small stack buffer and then copied. A count of 600 takes steps of 256, 256 and 88.
        ARGB chunk[256];
        for (UINT done = 0; done < count;) {
            UINT n = std::min<UINT>(256, count - done);
            PremultiplyRow(in + done, chunk, n);
            std::memcpy(row + static_cast<size_t>(x0 + done) * 4, chunk, static_cast<size_t>(n) * 4);
            done += n;
        }
        break;
    }
    // A format that cannot be stored leaves the row untouched.
    default:
        break;
    }
}

} // namespace Gdiplus::Internal
