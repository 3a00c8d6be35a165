// The pixels behind an Image: rows top-down in one of the stored pixel
// formats, straight (not premultiplied) alpha except in 32bppPARGB, and the
// conversions between the stored formats and 32-bit ARGB values. Internal
// to the GDI+ layer.
#pragma once

#include "Platform/GdiPlus/GdiPlusTypes.h"
#include "Platform/GdiPlus/PixelBuffer.h"

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace Gdiplus::Internal {

// Pictures larger than this are refused by every decoder and constructor.
constexpr UINT kMaxImageSide = 65535;
constexpr unsigned long long kMaxImagePixels = 1ull << 27;

bool ValidImageSize(long long width, long long height);

using PixelBytes = PixelBuffer<BYTE>;

// Formats that a bitmap can store and LockBits can convert to and from.
bool StorableFormat(PixelFormat format);
INT StrideFor(UINT width, PixelFormat format);

// A flag that threads only reading one picture may set at the same time.
class RelaxedFlag {
public:
    RelaxedFlag() = default;
    RelaxedFlag(const RelaxedFlag& other) : m_value(bool(other)) {}
    RelaxedFlag& operator=(const RelaxedFlag& other) { return *this = bool(other); }
    RelaxedFlag& operator=(bool value)
    {
        m_value.store(value, std::memory_order_relaxed);
        return *this;
    }
    operator bool() const { return m_value.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_value{false};
};

struct ImageData {
    UINT width = 0;
    UINT height = 0;
    PixelFormat format = PixelFormat32bppARGB;
    INT stride = 0;
    BYTE* scan0 = nullptr;    // first row; into `storage` unless the caller owns the rows
    PixelBytes storage;
    std::vector<ARGB> palette; // indexed formats
    UINT paletteFlags = 0;
    REAL dpiX = 96;
    REAL dpiY = 96;
    GUID rawFormat{};

    // True only while every pixel is known to have alpha 255 (32bppARGB
    // rows of its own), so that drawing need not look; every change of the
    // pixels that may not keep it so clears it.
    mutable RelaxedFlag opaqueKnown;
    bool OwnsRows() const { return !storage.empty() && scan0 == storage.data(); }

    // The one LockBits in progress.
    bool locked = false;
    Rect lockRect;
    UINT lockFlags = 0;
    PixelFormat lockFormat = 0;
    bool lockDirect = false;    // the caller got the stored rows themselves
    PixelBytes lockBuffer;

    // New zeroed storage (left as it comes without `zeroed`, for a caller
    // that writes every row); false when the size or format is refused or
    // memory runs out.
    bool Allocate(UINT w, UINT h, PixelFormat f, bool zeroed = true);
    // Zeroes the bytes of each row past its pixels, for rows allocated
    // without zeroing whose pixels are all written.
    void ClearRowEnds();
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
// The same for `count` values (`out` may be `in`): Premultiply and
// Unpremultiply exactly, without a division per pixel.
void PremultiplyRow(const ARGB* in, ARGB* out, UINT count);
void UnpremultiplyRow(const ARGB* in, ARGB* out, UINT count);
// True when every value of the row is 0 (clear black).
bool RowClear(const ARGB* row, UINT count);
// True when every value of the row has alpha 255 or is clear black: the
// values that are the same straight and premultiplied.
bool RowOpaqueOrClear(const ARGB* row, UINT count);
// The end of the run of opaque (or of clear black) values starting at x:
// the first x' >= x below count whose value is not, else count.
UINT OpaqueRunEnd(const ARGB* row, UINT x, UINT count);
UINT ClearRunEnd(const ARGB* row, UINT x, UINT count);
// The lanes the row passes below work in: the widest this processor has,
// AVX2 at most, or the plain ones; every choice gives the same values.
enum class RowLanes { Widest, Avx2, Plain };
// True when every value of the row has alpha 255.
bool RowOpaque(const ARGB* row, UINT count, RowLanes lanes = RowLanes::Widest);
// The bits set in any value of the row.
ARGB RowBits(const ARGB* row, UINT count, RowLanes lanes = RowLanes::Widest);
// Every value of the row and-ed with a mask.
void MaskRow(ARGB* row, UINT count, ARGB mask, RowLanes lanes = RowLanes::Widest);
// The colours of `from` with a clear fourth byte written over the values
// of `row` whose colours differ; a value of the same colour keeps its
// fourth byte.
void PutColoursRow(ARGB* row, const ARGB* from, UINT count);
// Every value of the row made opaque with its colour; with `blackClear`
// black ones become clear black instead.
void OpaqueRow(ARGB* row, UINT count, bool blackClear);
// The nearest entry of a palette (alpha counts like a colour channel).
BYTE NearestPaletteIndex(const std::vector<ARGB>& palette, ARGB color);

// Tests only: off makes drawing take the general way (converted copies)
// everywhere, to compare the faster ways with it.
void SetFastPaths(bool on);
bool FastPaths();

// The standard palettes of the indexed formats: black and white; the 16
// colours of the VGA; the 216 colours of the 6 x 6 x 6 web cube followed
// by 40 greys (the halftone palette of 8-bit bitmaps made by GDI+).
std::vector<ARGB> DefaultPalette(PixelFormat format);

} // namespace Gdiplus::Internal
