// BMP files and device-independent bitmaps: our own reader (1, 4, 8, 16,
// 24 and 32 bits, colour tables, bit-field masks, RLE4 and RLE8, top-down
// and bottom-up rows, the core, information and V4/V5 headers) and writer.
#include "Platform/GdiPlus/Codecs.h"

#include <cstring>

namespace Gdiplus::Internal {

namespace {

UINT Read16(const BYTE* p) { return p[0] | (p[1] << 8); }
// Little-endian whatever the host. The top byte is cast first because shifting a promoted int of
// 0x80 or more by 24 would run into the sign bit.
DWORD Read32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }
void Put16(std::vector<BYTE>& out, UINT v)
{
    out.push_back(static_cast<BYTE>(v));
    out.push_back(static_cast<BYTE>(v >> 8));
}
void Put32(std::vector<BYTE>& out, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

constexpr DWORD kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;

// One channel of a bit-field mask: where it sits and how wide it is.
struct MaskChannel {
    DWORD mask = 0;
    int shift = 0;
    int bits = 0;
    // Skips the zero bits below the field, then counts its ones: 0x07E0 gives shift 5 and bits 6.
    // A zero mask returns early, as the first loop would find no set bit to stop at, and leaves
    // bits at 0.
    explicit MaskChannel(DWORD m) : mask(m)
    {
        if (!m)
            return;
        while (!(m & 1)) {
            m >>= 1;
            ++shift;
        }
        while (m & 1) {
            m >>= 1;
            ++bits;
        }
    }
    BYTE Extract(DWORD value) const
    {
        if (!bits)
            return 0;
        DWORD v = (value & mask) >> shift;
        // A field of more than eight bits keeps its top eight: the ten-bit value 0x3FF shifts
        // right by 2 to 255.
        if (bits >= 8)
            return static_cast<BYTE>(v >> (bits - 8));
        // Scale a narrow field to 0..255 exactly (the top value maps to 255).
        return static_cast<BYTE>(v * 255 / ((1u << bits) - 1));
    }
};

// Expands RLE-compressed rows into one palette index per pixel; rows bottom-up
// as the file stores them. Pixels the data never reaches stay index 0.
bool DecodeRle(const BYTE* data, size_t size, bool rle4, UINT width, UINT height, std::vector<BYTE>& indices)
{
    indices.assign(static_cast<size_t>(width) * height, 0);
    size_t pos = 0;
    UINT x = 0, y = 0; // y counts rows from the bottom
    auto put = [&](BYTE index) {
        // Pixels past the right or top edge are dropped but x still advances, so an overlong run
        // cannot spill into the next row.
        if (x < width && y < height)
            indices[static_cast<size_t>(height - 1 - y) * width + x] = index;
        ++x;
    };
    while (pos + 2 <= size) {
        BYTE count = data[pos], value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            // A run of 5 with value 0x12 gives 1, 2, 1, 2, 1 in RLE4, high nibble first; in RLE8
            // it gives 0x12 five times.
            for (UINT i = 0; i < count; ++i)
                put(rle4 ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            return true;
        } else if (value == 2) { // delta
            // A skip or absolute run that is cut off fails the whole decode, while data that ends
            // between commands keeps the rows decoded so far.
            if (pos + 2 > size)
                return false;
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
        } else { // absolute run of `value` pixels, padded to a word
            // Five RLE4 pixels take 3 bytes and one pad byte; three RLE8 pixels also take 3 and
            // one. The last pad byte may be missing, as the loop tests pos before it reads again.
            size_t bytes = rle4 ? (value + 1) / 2 : value;
            if (pos + bytes > size)
                return false;
            for (UINT i = 0; i < value; ++i)
                put(rle4 ? ((i & 1) ? (data[pos + i / 2] & 0x0F) : (data[pos + i / 2] >> 4)) : data[pos + i]);
            pos += bytes + (bytes & 1);
        }
        if (y >= height)
            return true;
    }
    return true; // data ended without an end marker: keep what was decoded
}

} // namespace

// Reads the header, masks, colour table and rows in that order, each step moving the offset where
// the next begins. `pixels` counts from the start of the header, and 0 means the rows follow the
// table. Errors come back as OutOfMemory, whatever their cause.
Status DecodeDib(const BYTE* dib, size_t size, size_t pixels, bool iconMask, ImageData& out)
{
    if (size < 12)
        return OutOfMemory;
    DWORD headerSize = Read32(dib);
    if (headerSize < 12 || headerSize > size)
        return OutOfMemory;
    bool core = headerSize < 40;
    // Sixty-four bits, so that negating the smallest 32-bit height further down cannot overflow.
    long long width, height;
    UINT bitCount;
    DWORD compression = kBiRgb, colorsUsed = 0;
    DWORD masks[4] = {0, 0, 0, 0};
    REAL dpiX = 96, dpiY = 96;
    if (core) {
        // Header sizes from 13 to 39 are refused, because this branch reads its fields at the
        // offsets of the 12-byte header.
        if (headerSize != 12)
            return OutOfMemory;
        width = Read16(dib + 4);
        height = static_cast<int16_t>(Read16(dib + 6));
        bitCount = Read16(dib + 10);
    } else {
        width = static_cast<int32_t>(Read32(dib + 4));
        height = static_cast<int32_t>(Read32(dib + 8));
        bitCount = Read16(dib + 14);
        compression = Read32(dib + 16);
        DWORD xPels = Read32(dib + 24), yPels = Read32(dib + 28);
        // Pixels per metre. Zero and huge values, which include negative ones read as unsigned,
        // keep the default of 96. 3780 gives 3780 * 0.0254 = 96.01.
        if (xPels > 0 && xPels < 100000 && yPels > 0 && yPels < 100000) {
            dpiX = static_cast<REAL>(xPels * 0.0254);
            dpiY = static_cast<REAL>(yPels * 0.0254);
        }
        colorsUsed = Read32(dib + 32);
        if (headerSize >= 52) {
            for (int i = 0; i < (headerSize >= 56 ? 4 : 3); ++i)
                masks[i] = Read32(dib + 40 + 4 * i);
        }
    }
    size_t tableOffset = headerSize;
    // A 40-byte header has no room for masks, so they follow it and push the colour table back by
    // 12 or 16 bytes. Longer headers carry them at the same offset 40, read above.
    if (!core && headerSize == 40 && (compression == kBiBitfields || compression == kBiAlphaBitfields)) {
        int count = compression == kBiAlphaBitfields ? 4 : 3;
        if (size < 40 + 4u * count)
            return OutOfMemory;
        for (int i = 0; i < count; ++i)
            masks[i] = Read32(dib + 40 + 4 * i);
        tableOffset += 4u * count;
    }

    bool topDown = height < 0;
    if (topDown)
        height = -height;
    // An icon's header counts the colour rows and the mask rows together: 64 stands for a picture
    // 32 high.
    if (iconMask)
        height /= 2;
    if (!ValidImageSize(width, height))
        return OutOfMemory;
    UINT w = static_cast<UINT>(width), h = static_cast<UINT>(height);
    // DecodeRle places its rows on the assumption that the data starts at the bottom.
    if (topDown && (compression == kBiRle4 || compression == kBiRle8))
        return OutOfMemory;

    // The colour table of the palette formats.
    std::vector<ARGB> palette;
    if (bitCount <= 8) {
        if (bitCount != 1 && bitCount != 4 && bitCount != 8)
            return OutOfMemory;
        size_t maxColors = size_t(1) << bitCount;
        size_t colors = colorsUsed ? std::min<size_t>(colorsUsed, maxColors) : maxColors;
        size_t entry = core ? 3 : 4;
        if (tableOffset + colors * entry > size)
            return OutOfMemory;
        for (size_t i = 0; i < colors; ++i) {
            const BYTE* e = dib + tableOffset + i * entry;
            // Entries are stored blue, green, red. The fourth byte of the longer entry is
            // reserved, so alpha is set to 255.
            palette.push_back(Color::MakeARGB(255, e[2], e[1], e[0]));
        }
        // Padding to the full depth gives each possible pixel index an entry: a 4-bit picture that
        // lists 5 colours still gets 16.
        palette.resize(maxColors, 0xFF000000u);
        // Some writers count more table entries than the depth can use.
        tableOffset += (colorsUsed > maxColors && colorsUsed <= 256 && !core ? colorsUsed : colors) * entry;
    }
    size_t pixelOffset = pixels ? pixels : tableOffset;
    if (pixelOffset > size)
        return OutOfMemory;
    const BYTE* bits = dib + pixelOffset;
    size_t available = size - pixelOffset;

    if (compression == kBiRle4 || compression == kBiRle8) {
        if ((compression == kBiRle8) != (bitCount == 8) || (compression == kBiRle4) != (bitCount == 4))
            return OutOfMemory;
        // Runs and skips cover many pixels per byte, but not without bound.
        if (!DataCanHold(static_cast<unsigned long long>(w) * h, available))
            return OutOfMemory;
        std::vector<BYTE> indices;
        if (!DecodeRle(bits, available, compression == kBiRle4, w, h, indices))
            return OutOfMemory;
        // DecodeRle yields one byte per pixel for RLE4 too, hence 8 bits per pixel and a palette
        // of 256 entries in both cases.
        if (!out.Allocate(w, h, PixelFormat8bppIndexed))
            return OutOfMemory;
        out.palette = palette;
        out.palette.resize(256, 0xFF000000u);
        for (UINT y = 0; y < h; ++y)
            std::memcpy(out.Row(y), &indices[static_cast<size_t>(y) * w], w);
        out.dpiX = dpiX, out.dpiY = dpiY;
        return Ok;
    }
    if (compression != kBiRgb && compression != kBiBitfields && compression != kBiAlphaBitfields)
        return OutOfMemory;
    if (compression != kBiRgb && bitCount != 16 && bitCount != 32)
        return OutOfMemory;

    // BMP rows are padded to four bytes, so five 24-bit pixels take 16 bytes, not 15. The depth
    // sits in bits 8 to 15 of a GDI+ pixel format, which is why bitCount is shifted by 8.
    size_t fileStride = static_cast<size_t>(StrideFor(w, bitCount << 8));
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return OutOfMemory;
    // One test for the whole block covers the row pointers that fileRow hands out.
    if (fileStride * h > available)
        return OutOfMemory;
    auto fileRow = [&](UINT y) { return bits + fileStride * (topDown ? y : h - 1 - y); };

    // Which stored format the pixels keep, and whether they need unpacking.
    PixelFormat format;
    bool generic = false;
    if (bitCount <= 8) {
        format = bitCount == 1 ? PixelFormat1bppIndexed : bitCount == 4 ? PixelFormat4bppIndexed : PixelFormat8bppIndexed;
    } else if (bitCount == 16) {
        // Plain 16-bit rows are 5-5-5 by definition. Masks that include alpha match neither native
        // format and are unpacked to 32-bit ARGB.
        if (compression == kBiRgb || (masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F && !masks[3]))
            format = PixelFormat16bppRGB555;
        else if (masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F && !masks[3])
            format = PixelFormat16bppRGB565;
        else {
            format = masks[3] ? PixelFormat32bppARGB : PixelFormat32bppRGB;
            generic = true;
        }
    } else if (bitCount == 24) {
        format = PixelFormat24bppRGB;
    } else if (compression == kBiRgb) {
        format = PixelFormat32bppRGB; // the fourth byte of plain 32-bit rows is not alpha
    } else if (masks[0] == 0x00FF0000 && masks[1] == 0x0000FF00 && masks[2] == 0x000000FF &&
               (masks[3] == 0 || masks[3] == 0xFF000000)) {
        format = masks[3] ? PixelFormat32bppARGB : PixelFormat32bppRGB;
    } else {
        format = masks[3] ? PixelFormat32bppARGB : PixelFormat32bppRGB;
        generic = true;
    }
    if (!out.Allocate(w, h, format))
        return OutOfMemory;
    if (!palette.empty())
        out.palette = palette;
    out.dpiX = dpiX, out.dpiY = dpiY;

    if (!generic) {
        size_t rowBytes = std::min<size_t>(fileStride, out.stride);
        for (UINT y = 0; y < h; ++y)
            std::memcpy(out.Row(y), fileRow(y), rowBytes);
    } else {
        MaskChannel r(masks[0]), g(masks[1]), b(masks[2]), a(masks[3]);
        std::vector<ARGB> row(w);
        for (UINT y = 0; y < h; ++y) {
            const BYTE* p = fileRow(y);
            for (UINT x = 0; x < w; ++x) {
                DWORD v = bitCount == 16 ? Read16(p + 2 * x) : Read32(p + 4 * x);
                row[x] = Color::MakeARGB(masks[3] ? a.Extract(v) : 255, r.Extract(v), g.Extract(v), b.Extract(v));
            }
            RowFromArgb(format, out.Row(y), 0, w, out.palette, row.data());
        }
    }

    if (iconMask) {
        // Icons: the AND mask follows the colour rows; a set bit is a
        // transparent pixel. 32-bit icons with any alpha use their alpha.
        size_t maskOffset = fileStride * h;
        size_t maskStride = static_cast<size_t>(StrideFor(w, 1 << 8));
        bool hasMask = maskOffset + maskStride * h <= available;
        // The colours are copied first because out is allocated anew as ARGB, and its rows are
        // then rebuilt from that copy.
        std::unique_ptr<ImageData> colors = out.Copy();
        if (!colors || !out.Allocate(w, h, PixelFormat32bppARGB))
            return OutOfMemory;
        out.dpiX = dpiX, out.dpiY = dpiY;
        bool alphaUsed = false;
        // Plain 32-bit rows were stored as RGB, so alpha is looked for in the file's own bytes.
        // One non-zero byte is enough to ignore the mask for the whole picture.
        if (bitCount == 32) {
            for (UINT y = 0; y < h && !alphaUsed; ++y)
                for (UINT x = 0; x < w; ++x)
                    if (fileRow(y)[4 * x + 3]) {
                        alphaUsed = true;
                        break;
                    }
        }
        std::vector<ARGB> row(w);
        for (UINT y = 0; y < h; ++y) {
            RowToArgb(colors->format, colors->Row(y), 0, w, colors->palette, row.data());
            const BYTE* color = fileRow(y);
            const BYTE* mask = bits + maskOffset + maskStride * (topDown ? y : h - 1 - y);
            for (UINT x = 0; x < w; ++x) {
                BYTE alpha = 255;
                // For x = 10 the mask bit is 0x80 >> 2 = 0x20 in byte 1. A picture with neither
                // alpha nor a complete mask stays opaque.
                if (alphaUsed)
                    alpha = color[4 * x + 3];
                else if (hasMask && (mask[x >> 3] & (0x80 >> (x & 7))))
                    alpha = 0;
                row[x] = (row[x] & 0x00FFFFFFu) | (static_cast<ARGB>(alpha) << 24);
            }
            RowFromArgb(PixelFormat32bppARGB, out.Row(y), 0, w, out.palette, row.data());
        }
    }
    return Ok;
}

Status DecodeBmp(const BYTE* data, size_t size, ImageData& out)
{
    if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M')
        return OutOfMemory;
    DWORD offBits = Read32(data + 10);
    // A pixel offset that points into the headers or past the file is
    // ignored; the rows are then taken right after the colour table.
    size_t pixels = offBits > 14 + 12 && offBits < size ? offBits - 14 : 0;
    Status status = DecodeDib(data + 14, size - 14, pixels, false, out);
    if (status == Ok)
        out.rawFormat = ImageFormatBMP;
    return status;
}

Status EncodeBmp(const ImageData& image, std::vector<BYTE>& out)
{
    UINT w = image.width, h = image.height;
    bool indexed = IsIndexedPixelFormat(image.format);
    bool alpha = IsAlphaPixelFormat(image.format);
    UINT bitCount = indexed ? GetPixelFormatSize(image.format) : alpha ? 32 : 24;
    // Pictures with alpha get a V5 header whose masks name the alpha byte,
    // so readers keep it; the others a plain information header.
    DWORD headerSize = alpha ? 124 : 40;
    size_t colors = indexed ? (size_t(1) << bitCount) : 0;
    size_t stride = static_cast<size_t>(StrideFor(w, bitCount << 8));
    // An 8-bit picture starts its rows at 14 + 40 + 256 * 4 = 1078, one with alpha at 14 + 124 =
    // 138.
    size_t offBits = 14 + headerSize + colors * 4;
    size_t fileSize = offBits + stride * h;
    if (fileSize > 0xFFFFFFFFu)
        return ValueOverflow;
    out.clear();
    out.reserve(fileSize);
    out.push_back('B');
    out.push_back('M');
    Put32(out, static_cast<DWORD>(fileSize));
    Put32(out, 0);
    Put32(out, static_cast<DWORD>(offBits));
    Put32(out, headerSize);
    Put32(out, w);
    Put32(out, h); // bottom-up
    Put16(out, 1);
    Put16(out, bitCount);
    Put32(out, alpha ? kBiBitfields : kBiRgb);
    Put32(out, static_cast<DWORD>(stride * h));
    // Back to pixels per metre, rounded: 96 / 0.0254 + 0.5 = 3780.03, stored as 3780.
    Put32(out, static_cast<DWORD>(image.dpiX / 0.0254 + 0.5));
    Put32(out, static_cast<DWORD>(image.dpiY / 0.0254 + 0.5));
    Put32(out, static_cast<DWORD>(colors));
    Put32(out, 0);
    // These fields must bring the header to the 124 bytes announced, since offBits counts on it:
    // 40 so far, 16 of masks, 4 of colour space, 48 of zeros and 16 at the end.
    if (alpha) {
        Put32(out, 0x00FF0000);
        Put32(out, 0x0000FF00);
        Put32(out, 0x000000FF);
        Put32(out, 0xFF000000);
        Put32(out, 0x73524742); // LCS_sRGB
        out.insert(out.end(), 36 + 12, 0); // end points and gamma
        Put32(out, 4);                     // intent: LCS_GM_IMAGES
        Put32(out, 0);
        Put32(out, 0);
        Put32(out, 0);
    }
    for (size_t i = 0; i < colors; ++i) {
        // The table needs the full 2^bitCount entries that offBits allows for, so a short palette
        // is filled up with black. The reserved fourth byte is written as 0.
        ARGB c = i < image.palette.size() ? image.palette[i] : 0xFF000000u;
        Put32(out, c & 0x00FFFFFFu);
    }
    size_t rowsStart = out.size();
    // The zero fill also sets the padding at the row ends. `out` does not grow after this, so the
    // dst pointers below stay valid.
    out.resize(fileSize, 0);
    std::vector<ARGB> row(w);
    for (UINT y = 0; y < h; ++y) {
        BYTE* dst = out.data() + rowsStart + stride * (h - 1 - y);
        if (indexed) {
            std::memcpy(dst, image.Row(y), std::min<size_t>(stride, image.stride));
            continue;
        }
        ReadArgbRow(image, y, row.data());
        RowFromArgb(alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB, dst, 0, w, image.palette, row.data());
    }
    return Ok;
}

void ReadArgbRow(const ImageData& image, UINT y, ARGB* out)
{
    RowToArgb(image.format, image.Row(y), 0, image.width, image.palette, out);
}

} // namespace Gdiplus::Internal
