// Bitmaps and device-independent bitmaps: creation, pixel transfer in and
// out of memory in DIB layout, and drawing DIBs onto contexts.
#include "Platform/Gdi/Blit.h"
#include "Platform/Gdi/DibSection.h"
#include "Platform/Gdi/Paint.h"
#include "Platform/Gdi/PixelRows.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The layout a BITMAPINFO describes.
struct DibFormat {
    int width = 0;
    int height = 0; // rows, positive
    int bitCount = 0;
    bool topDown = false;
    // Tells the two 16-bit layouts apart: 5-6-5 when set, 5-5-5 otherwise.
    bool rgb565 = false;
    // Filled only for depths up to 8 bits; deeper formats leave it empty and tableBytes at 0.
    std::vector<RGBQUAD> colors;
    size_t tableOffset = 0; // bytes from the header's start to the colour table
    size_t tableBytes = 0;
    int Stride() const { return Surface::StrideFor(width, bitCount); }
    size_t ImageSize() const { return size_t(Stride()) * height; }
};

bool SupportedDepth(int bitCount)
{
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

// Reads the header, bit-field masks and colour table of a DIB description.
// DIB_PAL_COLORS tables index the palette selected into `dc`.
bool ParseDib(const BITMAPINFO* info, UINT usage, const DeviceContext* dc, DibFormat& format)
{
    // The size is checked before other fields are read. Larger headers pass too, and their own
    // size then sets where the colour table begins.
    if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // The lower bound on the height also keeps the negation below from overflowing, since the most
    // negative LONG has no positive counterpart.
    if (!SupportedDepth(h.biBitCount) || h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 65535 ||
        h.biHeight > 65535 || h.biHeight < -65535)
        return false;
    format.width = h.biWidth;
    format.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    format.bitCount = h.biBitCount;
    format.topDown = h.biHeight < 0;
    format.tableOffset = h.biSize;
    if (h.biCompression == BI_BITFIELDS) {
        if (h.biBitCount != 16 && h.biBitCount != 32)
            return false;
        const BYTE* base = reinterpret_cast<const BYTE*>(info);
        DWORD masks[3];
        // The masks follow a plain header; larger headers hold them inside.
        std::memcpy(masks, base + sizeof(BITMAPINFOHEADER), sizeof(masks));
        // With a 40-byte header the 12 bytes of masks push the table, or the pixels of a packed
        // DIB, to offset 52. In a larger header the masks are already counted in biSize.
        if (h.biSize == sizeof(BITMAPINFOHEADER))
            format.tableOffset += sizeof(masks);
        // The only 32-bit masks accepted are those that match the BI_RGB byte order, so no flag is
        // needed for them. For 16 bits both usual layouts are accepted and told apart by rgb565.
        if (h.biBitCount == 32 && !(masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF))
            return false;
        if (h.biBitCount == 16) {
            if (masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F)
                format.rgb565 = true;
            else if (!(masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F))
                return false;
        }
    } else if (h.biCompression != BI_RGB) {
        return false;
    }
    if (format.bitCount <= 8) {
        // biClrUsed can only shorten the table; 0 or a value above the full size means the full
        // size. An 8-bit DIB with biClrUsed 16 has 16 entries, or 64 bytes of RGBQUADs.
        DWORD entries = 1u << format.bitCount;
        if (h.biClrUsed && h.biClrUsed < entries)
            entries = h.biClrUsed;
        const BYTE* table = reinterpret_cast<const BYTE*>(info) + format.tableOffset;
        if (usage == DIB_PAL_COLORS) {
            // Without a context the indices refer to the stock default palette.
            const auto& palette = dc ? dc->state.palette->entries
                                     : std::static_pointer_cast<GdiPalette>(StockObject(DEFAULT_PALETTE))->entries;
            for (DWORD i = 0; i < entries; ++i) {
                WORD index;
                // Table entries are 16-bit indices here, not colours, and are copied out bytewise
                // so that the table need not be aligned. An index past the palette's end takes
                // entry 0.
                std::memcpy(&index, table + 2 * i, 2);
                const PALETTEENTRY& e = palette[index < palette.size() ? index : 0];
                format.colors.push_back(RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0});
            }
            format.tableBytes = size_t(entries) * 2;
        } else {
            format.colors.resize(entries);
            std::memcpy(format.colors.data(), table, size_t(entries) * sizeof(RGBQUAD));
            format.tableBytes = size_t(entries) * sizeof(RGBQUAD);
        }
    }
    return true;
}

// A surface over the rows of a caller's DIB buffer.
std::unique_ptr<Surface> DibView(const DibFormat& format, int rows, const void* bits)
{
    // `rows` may be fewer than the DIB's height, when the buffer holds only a band of scans. The
    // const is cast away because one view type serves for reading and writing; callers that were
    // given const bits use the view only as a source.
    auto view = std::make_unique<Surface>(format.width, rows, format.bitCount, format.topDown,
                                          static_cast<BYTE*>(const_cast<void*>(bits)), format.colors);
    view->SetRgb565(format.rgb565);
    return view;
}

// Copies `width` pixels of row fromY of one surface to row toY of another,
// converting the pixel format. The common pairs go a whole row at a time;
// the rest pixel by pixel through the colours.
void ConvertRow(const Surface& from, int fromY, Surface& to, int toY, int width)
{
    const int fb = from.BitCount(), tb = to.BitCount();
    // Indices can be copied unchanged only if both colour tables are equal in size and content.
    // Above 8 bits there are no indices, so the tables do not matter.
    const bool samePalette = fb > 8 || (from.Palette().size() == to.Palette().size() &&
                                        std::memcmp(from.Palette().data(), to.Palette().data(),
                                                    from.Palette().size() * sizeof(RGBQUAD)) == 0);
    const BYTE* in = from.Row(fromY);
    BYTE* out = to.Row(toY);
    if (fb == tb && samePalette && from.Rgb565() == to.Rgb565()) {
        // Whole bytes are copied and the remaining pixels set singly, which leaves the
        // destination's bits past `width` alone. At 1 bit and width 13, one byte is copied and the
        // loop sets pixels 8 to 12; at 4 bits and width 3 it sets only pixel 2.
        const size_t bits = size_t(width) * fb;
        std::memcpy(out, in, bits / 8);
        for (size_t x = bits / 8 * 8 / fb; x < size_t(width); ++x) // a partial last byte
            to.SetRaw(int(x), toY, from.GetRaw(int(x), fromY));
        return;
    }
    if (fb == 32 && tb == 24) {
        PixelRows::Pack32To24(in, out, width);
        return;
    }
    if (fb == 24 && tb == 32) {
        PixelRows::Expand24To32(in, out, width);
        return;
    }
    if (fb >= 24 && tb >= 24) {
        for (int x = 0; x < width; ++x)
            to.SetRaw(x, toY, from.GetRaw(x, fromY) & 0x00FFFFFF);
        return;
    }
    if (fb <= 8 && tb >= 24) {
        // Each index's colour once, then a lookup per pixel.
        DWORD table[256];
        // Only 1 << fb entries are filled, which covers each index that fb bits can hold.
        for (DWORD i = 0; i < (1u << fb); ++i)
            table[i] = to.ColorToRaw(from.RawToColor(i));
        const int bytes = tb / 8;
        for (int x = 0; x < width; ++x) {
            const DWORD raw = table[fb == 8 ? in[x] : from.GetRaw(x, fromY)];
            std::memcpy(out + size_t(x) * bytes, &raw, size_t(bytes)); // the high byte of a 32-bit raw is 0
        }
        return;
    }
    // What is left has a 16-bit side or an indexed target whose indices cannot be copied as they
    // are, so each pixel goes from raw value to colour and back to the target's raw value.
    for (int x = 0; x < width; ++x)
        to.SetRaw(x, toY, to.ColorToRaw(from.RawToColor(from.GetRaw(x, fromY))));
}

// A new bitmap, or null when its pixels cannot be allocated.
std::shared_ptr<GdiBitmap> NewBitmap(int width, int height, int bitCount, bool dibSection, bool topDown,
                                     std::vector<RGBQUAD> palette = {}, bool zeroed = true)
{
    // An allocation failure becomes a null result here, so callers test the pointer instead of
    // catching. The uninitialised variant skips clearing, for callers that overwrite every row.
    try {
        auto surface = zeroed ? std::make_shared<Surface>(width, height, bitCount, topDown, std::move(palette))
                              : std::make_shared<Surface>(width, height, bitCount, topDown, std::move(palette),
                                                          Surface::Uninitialised{});
        return std::make_shared<GdiBitmap>(std::move(surface), dibSection);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The rows of a device-dependent bitmap's data are WORD-aligned.
int WordStride(int width, int bitCount) { return ((width * bitCount + 15) / 16) * 2; }

// Row r (memory order) of `count` rows starting at scan `start` of a DIB,
// as a row of a bitmap `height` rows high, counted from the top.
int BitmapRowOfScan(bool topDown, int height, int start, int r)
{
    // With height 100 and start 10, memory row 0 is bitmap row 10 in a top-down DIB and row 89 in
    // a bottom-up one, where scan 0 is the bottom row.
    int scan = start + r;
    return topDown ? scan : height - 1 - scan;
}

} // namespace

// ------------------------------------------------------------ creation

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits)
{
    const int depth = int(planes * bitCount);
    if (width < 0 || height < 0 || depth > 32 || width > 65535 || height > 65535)
        return nullptr;
    // An empty size is not an error: the handle of the default bitmap is returned and no new
    // bitmap is made.
    if (width == 0 || height == 0)
        return static_cast<HBITMAP>(DefaultBitmap()->handle);
    // The total depth over all planes is rounded up to the next supported one: 4 planes of 1 bit
    // become 4 bits per pixel, 15 bits become 16, and 0 becomes 1.
    const int bpp = depth <= 1 ? 1 : depth <= 4 ? 4 : depth <= 8 ? 8 : depth <= 16 ? 16 : depth <= 24 ? 24 : 32;
    auto bitmap = NewBitmap(width, height, bpp, false, true);
    if (!bitmap)
        return nullptr;
    if (bits) {
        // The caller's rows are padded to 2 bytes, unlike the 4 of a DIB: 3 pixels of 24 bits take
        // 10 bytes, not 12. Hence the copy goes row by row and takes the shorter of the two
        // strides.
        const int stride = WordStride(width, bpp);
        for (int y = 0; y < height; ++y)
            std::memcpy(bitmap->surface->Row(y), static_cast<const BYTE*>(bits) + size_t(y) * stride,
                        std::min(stride, bitmap->surface->Stride()));
    }
    return NewGdiHandle<HBITMAP>(bitmap);
}

HBITMAP CreateBitmapIndirect(const BITMAP* bm)
{
    // bmWidthBytes is not consulted; the rows are taken as WORD-aligned for the given width and
    // depth.
    return bm ? CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits) : nullptr;
}

HBITMAP CreateCompatibleBitmap(HDC handle, int width, int height)
{
    auto dc = LookupDC(handle);
    if (!dc || width < 0 || height < 0 || width > 65535 || height > 65535)
        return nullptr;
    if (width == 0 || height == 0)
        return static_cast<HBITMAP>(DefaultBitmap()->handle);
    // Contexts that are not memory contexts get 32-bit top-down bitmaps, whatever is asked of them
    // later.
    if (!dc->IsMemory() || !dc->bitmap) {
        auto bitmap = NewBitmap(width, height, 32, false, true);
        return bitmap ? NewGdiHandle<HBITMAP>(bitmap) : nullptr;
    }
    // A memory context makes bitmaps like the one selected into it:
    // monochrome for its initial bitmap, a DIB section for a DIB section.
    const Surface& like = *dc->bitmap->surface;
    auto bitmap = NewBitmap(width, height, like.BitCount(), dc->bitmap->isDibSection,
                            dc->bitmap->isDibSection ? like.TopDown() : true, like.Palette());
    if (!bitmap)
        return nullptr;
    // The 16-bit layout is not among NewBitmap's arguments and has to be carried over separately,
    // or 5-6-5 pixels would be taken for 5-5-5.
    bitmap->surface->SetRgb565(like.Rgb565());
    return NewGdiHandle<HBITMAP>(bitmap);
}

namespace {

HBITMAP NewDibSection(HDC handle, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, bool zeroed)
{
    // Cleared before anything can fail, so that a caller never finds a stale pointer next to a
    // null handle.
    if (bits)
        *bits = nullptr;
    DibFormat format;
    // File mappings are refused. The raw context pointer is used only within this condition, while
    // the temporary from LookupDC still exists.
    if (section || !ParseDib(info, usage, LookupDC(handle).get(), format))
        return nullptr;
    auto bitmap =
        NewBitmap(format.width, format.height, format.bitCount, true, format.topDown, format.colors, zeroed);
    if (!bitmap)
        return nullptr;
    bitmap->surface->SetRgb565(format.rgb565);
    // The pointer leads into the bitmap's own surface, so it is good only as long as that surface.
    if (bits)
        *bits = bitmap->surface->Bits();
    return NewGdiHandle<HBITMAP>(bitmap);
}

} // namespace

HBITMAP CreateDIBSection(HDC handle, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD)
{
    return NewDibSection(handle, info, usage, bits, section, true);
}

HBITMAP CreateDIBSectionForOverwrite(const BITMAPINFO* info, void** bits)
{
    // No context is needed, because with DIB_RGB_COLORS the colour table holds colours and no
    // palette is looked up.
    return NewDibSection(nullptr, info, DIB_RGB_COLORS, bits, nullptr, false);
}

HBITMAP CreateDIBSectionOnBits(const BITMAPINFO* info, void* bits, bool fourthBytesFree)
{
    DibFormat format;
    if (!bits || !ParseDib(info, DIB_RGB_COLORS, nullptr, format))
        return nullptr;
    try {
        // The view covers all rows in the caller's memory, so drawing on the bitmap writes
        // straight into `bits`. Only the bookkeeping objects are allocated here, and running out
        // of memory for them gives null.
        std::shared_ptr<Surface> view = DibView(format, format.height, bits);
        // The promise about fourth bytes has a meaning only at 32 bits, so it is dropped for other
        // depths.
        view->SetFourthBytesFree(fourthBytesFree && view->BitCount() == 32);
        return NewGdiHandle<HBITMAP>(std::make_shared<GdiBitmap>(std::move(view), true));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage)
{
    if (!header)
        return nullptr;
    const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    // Without a context the screen's is borrowed just to choose the format. The header supplies
    // only the size; its bit count does not decide the depth of the bitmap.
    HDC screen = dc ? nullptr : GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc ? dc : screen, header->biWidth, height);
    if (screen)
        ReleaseDC(nullptr, screen);
    // The height was made positive above, so all scans are transferred. The caller's own `dc`,
    // possibly null, is passed on, as SetDIBits uses it only to resolve palette indices.
    if (bitmap && (init & CBM_INIT) && bits && info)
        SetDIBits(dc, bitmap, 0, UINT(height), bits, info, usage);
    return bitmap;
}

HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage)
{
    const auto* info = static_cast<const BITMAPINFO*>(packedDib);
    DibFormat format;
    if (!ParseDib(info, usage, nullptr, format))
        return nullptr;
    // In a packed DIB the pixels follow the header, masks and table directly. An 8-bit DIB with a
    // 40-byte header and a full table has them at 40 + 1024 = 1064, or at 40 + 512 = 552 with
    // palette indices.
    const BYTE* pixels = reinterpret_cast<const BYTE*>(info) + format.tableOffset + format.tableBytes;
    auto view = DibView(format, format.height, pixels);
    auto brush = std::make_shared<GdiBrush>();
    brush->style = BS_DIBPATTERNPT;
    // The brush keeps a clone rather than the view, because the view reads the caller's packed
    // memory, which need not last as long as the brush.
    brush->pattern = std::shared_ptr<Surface>(view->Clone());
    return NewGdiHandle<HBRUSH>(brush);
}

// ------------------------------------------------------------ device-dependent bits

LONG GetBitmapBits(HBITMAP handle, LONG size, LPVOID bits)
{
    auto bitmap = LookupGdiAs<GdiBitmap>(handle);
    if (!bitmap)
        return 0;
    const Surface& s = *bitmap->surface;
    const int stride = WordStride(s.Width(), s.BitCount());
    const LONG total = stride * s.Height();
    // A null buffer asks for the size that the whole bitmap needs.
    if (!bits)
        return total;
    LONG copied = 0;
    // Rows go out from the top, WORD-aligned, and the last may be cut short: with a stride of 10
    // and a size of 25 the copies are 10, 10 and 5 bytes.
    for (int y = 0; y < s.Height() && copied < size; ++y) {
        LONG n = std::min<LONG>(stride, size - copied);
        std::memcpy(static_cast<BYTE*>(bits) + copied, s.Row(y), n);
        copied += n;
    }
    return copied;
}

LONG SetBitmapBits(HBITMAP handle, DWORD size, const void* bits)
{
    auto bitmap = LookupGdiAs<GdiBitmap>(handle);
    if (!bitmap || !bits)
        return 0;
    Surface& s = *bitmap->surface;
    const int stride = WordStride(s.Width(), s.BitCount());
    LONG copied = 0;
    // Mirrors GetBitmapBits: rows from the top at the same stride, stopping when the data or the
    // bitmap ends. Rows not reached keep their pixels.
    for (int y = 0; y < s.Height() && DWORD(copied) < size; ++y) {
        LONG n = std::min<LONG>(stride, LONG(size) - copied);
        std::memcpy(s.Row(y), static_cast<const BYTE*>(bits) + copied, n);
        copied += n;
    }
    return copied;
}

// ------------------------------------------------------------ DIB transfer

int GetDIBits(HDC handle, HBITMAP bitmapHandle, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage)
{
    auto bitmap = LookupGdiAs<GdiBitmap>(bitmapHandle);
    auto dc = LookupDC(handle);
    if (!bitmap || !info || !dc || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return 0;
    const Surface& s = *bitmap->surface;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biBitCount == 0) {
        // Asked for the bitmap's own description only.
        if (bits)
            return 0;
        h.biWidth = s.Width();
        h.biHeight = s.Height();
        h.biPlanes = 1;
        h.biBitCount = WORD(s.BitCount());
        h.biCompression = BI_RGB;
        h.biSizeImage = DWORD(Surface::StrideFor(s.Width(), s.BitCount()) * s.Height());
        h.biXPelsPerMeter = h.biYPelsPerMeter = 0;
        h.biClrUsed = h.biClrImportant = 0;
        return 1;
    }
    // A header with a depth but no size gets the bitmap's own; the positive height makes the
    // result bottom-up.
    if (h.biWidth == 0 && h.biHeight == 0) {
        h.biWidth = s.Width();
        h.biHeight = s.Height();
    }
    DibFormat format;
    if (!ParseDib(info, DIB_RGB_COLORS, dc.get(), format))
        return 0;
    h.biSizeImage = DWORD(format.ImageSize());
    if (format.bitCount <= 8) {
        // The colour table: the bitmap's own when it has this depth, else
        // the standard table of the depth.
        std::vector<RGBQUAD> table = s.BitCount() == format.bitCount ? s.Palette() : Surface::DefaultPalette(format.bitCount);
        // A bitmap's table may be shorter than its depth allows; the added entries are zero, that
        // is black. The caller always receives a full table, which biClrUsed = 0 states below.
        table.resize(size_t(1) << format.bitCount);
        BYTE* out = reinterpret_cast<BYTE*>(info) + format.tableOffset;
        if (usage == DIB_PAL_COLORS) {
            // The indices written simply count up from 0, one for each table entry.
            for (size_t i = 0; i < table.size(); ++i) {
                WORD index = WORD(i);
                std::memcpy(out + 2 * i, &index, 2);
            }
        } else {
            std::memcpy(out, table.data(), table.size() * sizeof(RGBQUAD));
        }
        h.biClrUsed = 0;
        // ParseDib filled the colours from whatever the caller's buffer held. They must be
        // replaced before the view is made, since ConvertRow matches pixels against the view's
        // table.
        format.colors = table;
    }
    // Without a buffer the call ends here, with header and colour table filled in.
    if (!bits)
        return 1;
    if (start >= UINT(s.Height()))
        return 0;
    const int count = int(std::min<UINT>(lines, UINT(s.Height()) - start));
    // The view has just `count` rows, as the buffer begins with scan `start`. For a bottom-up DIB
    // of a bitmap 100 high, with start 10 and 20 lines, the first row in memory is view row 19 and
    // receives bitmap row 89.
    auto view = DibView(format, count, bits);
    const int width = std::min(format.width, s.Width());
    for (int r = 0; r < count; ++r) {
        const int row = BitmapRowOfScan(format.topDown, s.Height(), int(start), r);
        // Memory row r of the view: rows of a bottom-up view count from its bottom.
        ConvertRow(s, row, *view, format.topDown ? r : count - 1 - r, width);
    }
    return count;
}

int SetDIBits(HDC handle, HBITMAP bitmapHandle, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage)
{
    auto bitmap = LookupGdiAs<GdiBitmap>(bitmapHandle);
    DibFormat format;
    if (!bitmap || !bits || !ParseDib(info, usage, LookupDC(handle).get(), format))
        return 0;
    Surface& s = *bitmap->surface;
    // Also keeps the unsigned subtractions below from wrapping around.
    if (start >= UINT(s.Height()) || start >= UINT(format.height))
        return 0;
    // For a bitmap 100 high, a DIB 50 high, start 40 and 20 lines, the limits are 20, 60 and 10,
    // so 10 rows are copied. Scans are placed by the bitmap's height, so scan 0 of a bottom-up DIB
    // lands on the bitmap's bottom row.
    const int count = int(std::min<UINT>({lines, UINT(s.Height()) - start, UINT(format.height) - start}));
    auto view = DibView(format, count, bits);
    const int width = std::min(format.width, s.Width());
    for (int r = 0; r < count; ++r) {
        const int row = BitmapRowOfScan(format.topDown, s.Height(), int(start), r);
        ConvertRow(*view, format.topDown ? r : count - 1 - r, s, row, width);
    }
    return count;
}

int SetDIBitsToDevice(HDC handle, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc, UINT start,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    auto dc = LookupDC(handle);
    DibFormat format;
    if (!dc || dc->Turned() || !bits || lines == 0 || !ParseDib(info, usage, dc.get(), format))
        return 0;
    lines = std::min<UINT>(lines, UINT(format.height));
    // The buffer holds scans start .. start + lines - 1; rows of the view
    // count from its top.
    auto view = DibView(format, int(lines), bits);
    // The source only borrows the view, which therefore has to live until StretchOnto returns.
    BlitSource source;
    source.surface = view.get();
    // The top is relative to the band and may be negative. For a bottom-up DIB with start 50, 10
    // lines, ySrc 0 and height 100 it is 50 + 10 - 0 - 100 = -40: the band's first row belongs 40
    // rows below the top of the destination.
    const int w = int(width), h = int(height);
    // Bottom-up DIBs measure ySrc from their bottom edge.
    const int top = format.topDown ? ySrc - int(start) : int(start) + int(lines) - ySrc - h;
    // Only the origin is mapped; width and height are taken as device pixels and equal the source
    // size, so nothing is scaled.
    POINT d = dc->ToDevice(xDest, yDest);
    StretchOnto(*dc, d.x, d.y, w, h, source, xSrc, top, w, h, SRCCOPY, COLORONCOLOR);
    return int(lines);
}

int StretchDIBits(HDC handle, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    auto dc = LookupDC(handle);
    DibFormat format;
    if (!dc || dc->Turned() || !bits || !ParseDib(info, usage, dc.get(), format))
        return 0;
    auto view = DibView(format, format.height, bits);
    // For a bottom-up DIB 100 rows high, ySrc 10 and srcHeight 20 give a top row of 70.
    BlitSource source;
    source.surface = view.get();
    // Bottom-up DIBs measure ySrc from their bottom edge.
    const int top = format.topDown ? ySrc : format.height - ySrc - srcHeight;
    // Both corners are mapped, so the context's scaling applies to the size as well. The
    // differences may be negative and are passed on with their sign.
    POINT a = dc->ToDevice(xDest, yDest), b = dc->ToDevice(xDest + destWidth, yDest + destHeight);
    if (!StretchOnto(*dc, a.x, a.y, b.x - a.x, b.y - a.y, source, xSrc, top, srcWidth, srcHeight, rop,
                     dc->state.stretchMode))
        return 0;
    return std::abs(srcHeight);
}

UINT GetDIBColorTable(HDC handle, UINT start, UINT count, RGBQUAD* colors)
{
    auto dc = LookupDC(handle);
    if (!dc || !dc->bitmap || !dc->bitmap->isDibSection || !colors)
        return 0;
    const auto& palette = dc->bitmap->surface->Palette();
    UINT n = 0;
    // Stops at the end of the table, so the result may be less than `count`, and is 0 for a bitmap
    // with an empty table.
    for (; n < count && start + n < palette.size(); ++n)
        colors[n] = palette[start + n];
    return n;
}

UINT SetDIBColorTable(HDC handle, UINT start, UINT count, const RGBQUAD* colors)
{
    auto dc = LookupDC(handle);
    if (!dc || !dc->bitmap || !dc->bitmap->isDibSection || !colors)
        return 0;
    Surface& s = *dc->bitmap->surface;
    if (start >= s.Palette().size())
        return 0;
    // With 256 entries, start 250 and count 20, only 6 are set. The test above keeps the
    // subtraction from wrapping.
    UINT n = std::min<UINT>(count, UINT(s.Palette().size()) - start);
    s.SetPaletteEntries(start, colors, n);
    return n;
}
