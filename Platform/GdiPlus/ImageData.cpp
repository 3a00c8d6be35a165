#include "Platform/GdiPlus/ImageData.h"

#include <climits>
#include <cstring>
#include <new>

namespace Gdiplus::Internal {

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

INT StrideFor(UINT width, PixelFormat format)
{
    unsigned long long bits = static_cast<unsigned long long>(width) * GetPixelFormatSize(format);
    return static_cast<INT>(((bits + 31) / 32) * 4);
}

bool ImageData::Allocate(UINT w, UINT h, PixelFormat f)
{
    if (!ValidImageSize(w, h) || !StorableFormat(f))
        return false;
    INT newStride = StrideFor(w, f);
    try {
        storage.assign(static_cast<size_t>(newStride) * h, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    width = w;
    height = h;
    format = f;
    stride = newStride;
    scan0 = storage.data();
    palette = IsIndexedPixelFormat(f) ? DefaultPalette(f) : std::vector<ARGB>();
    return true;
}

std::unique_ptr<ImageData> ImageData::Copy() const
{
    auto copy = std::make_unique<ImageData>();
    if (!copy->Allocate(width, height, format))
        return nullptr;
    size_t rowBytes = std::min<size_t>(copy->stride, std::abs(stride));
    for (UINT y = 0; y < height; ++y)
        std::memcpy(copy->Row(y), Row(y), rowBytes);
    copy->palette = palette;
    copy->paletteFlags = paletteFlags;
    copy->dpiX = dpiX;
    copy->dpiY = dpiY;
    copy->rawFormat = rawFormat;
    return copy;
}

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

ARGB Unpremultiply(ARGB c)
{
    UINT a = c >> 24;
    if (a == 255)
        return c;
    if (a == 0)
        return 0;
    auto channel = [a](UINT v) { return std::min<UINT>(255, (v * 255 + a / 2) / a); };
    return (a << 24) | (channel(c >> 16 & 0xFF) << 16) | (channel(c >> 8 & 0xFF) << 8) | channel(c & 0xFF);
}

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
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    palette.push_back(Color::MakeARGB(255, static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51),
                                                      static_cast<BYTE>(b * 51)));
        for (int i = 0; i < 40; ++i) {
            BYTE v = static_cast<BYTE>((i + 1) * 255 / 41);
            palette.push_back(Color::MakeARGB(255, v, v, v));
        }
        break;
    default:
        break;
    }
    return palette;
}

namespace {

ARGB PaletteEntry(const std::vector<ARGB>& palette, UINT index)
{
    return index < palette.size() ? palette[index] : 0xFF000000u;
}

BYTE Expand5(UINT v) { return static_cast<BYTE>((v << 3) | (v >> 2)); }
BYTE Expand6(UINT v) { return static_cast<BYTE>((v << 2) | (v >> 4)); }

} // namespace

void RowToArgb(PixelFormat format, const BYTE* row, UINT x0, UINT count, const std::vector<ARGB>& palette, ARGB* out)
{
    switch (format) {
    case PixelFormat1bppIndexed:
        for (UINT i = 0; i < count; ++i) {
            UINT x = x0 + i;
            out[i] = PaletteEntry(palette, (row[x >> 3] >> (7 - (x & 7))) & 1);
        }
        break;
    case PixelFormat4bppIndexed:
        for (UINT i = 0; i < count; ++i) {
            UINT x = x0 + i;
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
            out[i] = Color::MakeARGB(255, p[2], p[1], p[0]);
        }
        break;
    case PixelFormat32bppARGB:
        for (UINT i = 0; i < count; ++i) {
            const BYTE* p = row + (x0 + i) * 4;
            out[i] = Color::MakeARGB(p[3], p[2], p[1], p[0]);
        }
        break;
    case PixelFormat32bppPARGB:
        for (UINT i = 0; i < count; ++i) {
            const BYTE* p = row + (x0 + i) * 4;
            out[i] = Unpremultiply(Color::MakeARGB(p[3], p[2], p[1], p[0]));
        }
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
            UINT v = ((c >> 19 & 31) << 10) | ((c >> 11 & 31) << 5) | (c >> 3 & 31);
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
        for (UINT i = 0; i < count; ++i)
            put32(row + (x0 + i) * 4, in[i]);
        break;
    case PixelFormat32bppPARGB:
        for (UINT i = 0; i < count; ++i)
            put32(row + (x0 + i) * 4, Premultiply(in[i]));
        break;
    default:
        break;
    }
}

} // namespace Gdiplus::Internal
