// The pixels behind an Image: rows top-down in one of the stored pixel
// formats, straight (not premultiplied) alpha except in 32bppPARGB, and the
// conversions between the stored formats and 32-bit ARGB values. Internal
// to the GDI+ layer.
#pragma once

#include "Platform/GdiPlus/GdiPlusTypes.h"

#include <memory>
#include <vector>

namespace Gdiplus::Internal {

// Pictures larger than this are refused by every decoder and constructor.
constexpr UINT kMaxImageSide = 65535;
constexpr unsigned long long kMaxImagePixels = 1ull << 27;

bool ValidImageSize(long long width, long long height);
// Formats that a bitmap can store and LockBits can convert to and from.
bool StorableFormat(PixelFormat format);
INT StrideFor(UINT width, PixelFormat format);

struct ImageData {
    UINT width = 0;
    UINT height = 0;
    PixelFormat format = PixelFormat32bppARGB;
    INT stride = 0;
    BYTE* scan0 = nullptr;    // first row; into `storage` unless the caller owns the rows
    std::vector<BYTE> storage;
    std::vector<ARGB> palette; // indexed formats
    UINT paletteFlags = 0;
    REAL dpiX = 96;
    REAL dpiY = 96;
    GUID rawFormat{};

    // The one LockBits in progress.
    bool locked = false;
    Rect lockRect;
    UINT lockFlags = 0;
    PixelFormat lockFormat = 0;
    bool lockDirect = false;    // the caller got the stored rows themselves
    std::vector<BYTE> lockBuffer;

    // New zeroed storage; false when the size or format is refused or
    // memory runs out.
    bool Allocate(UINT w, UINT h, PixelFormat f);
    BYTE* Row(UINT y) const { return scan0 + static_cast<ptrdiff_t>(y) * stride; }
    // A deep copy of the pixels and palette (not the lock state).
    std::unique_ptr<ImageData> Copy() const;
};

// Straight ARGB values of `count` pixels of a row of `format` from pixel x0.
void RowToArgb(PixelFormat format, const BYTE* row, UINT x0, UINT count, const std::vector<ARGB>& palette,
               ARGB* out);
// Stores straight ARGB values into a row of `format` from pixel x0 (the
// nearest palette entry for the indexed formats).
void RowFromArgb(PixelFormat format, BYTE* row, UINT x0, UINT count, const std::vector<ARGB>& palette,
                 const ARGB* in);

ARGB Premultiply(ARGB color);
ARGB Unpremultiply(ARGB color);
// The nearest entry of a palette (alpha counts like a colour channel).
BYTE NearestPaletteIndex(const std::vector<ARGB>& palette, ARGB color);

// The standard palettes of the indexed formats: black and white; the 16
// colours of the VGA; the 216 colours of the 6 x 6 x 6 web cube followed
// by 40 greys (the halftone palette of 8-bit bitmaps made by GDI+).
std::vector<ARGB> DefaultPalette(PixelFormat format);

} // namespace Gdiplus::Internal
