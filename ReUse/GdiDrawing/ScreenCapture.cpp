/*
 * Turns pixels of the screen, a device context or a bitmap into new GDI bitmaps, global-memory
 * DIBs and ".bmp" bytes. The grabbing functions cut the rectangle first, then blit into a
 * display-compatible bitmap, mostly through CopyToDisplayBitmap. The saving functions meet in
 * BitmapFileBytes, which has GetDIBits convert the bitmap to the wanted depth and then writes both
 * headers byte by byte before the pixels. GetBitmapDib shares the size arithmetic but keeps its
 * result in a block that the caller passes from call to call. A bitmap has to be selected out of
 * every device context before its bits are read.
 */
#include "ReUse/GdiDrawing/ScreenCapture.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Kernel/WinFile.h"
#include "Platform/Window/BasicControls.h"
#include "Platform/Window/WinUser.h"
#include "ReUse/FileManager.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

constexpr DWORD kFileHeaderSize = 14;
constexpr DWORD kInfoHeaderSize = 40;

// A missing rectangle and an inverted one both count as empty, so callers test this before they
// read any edge.
bool IsEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

// Four bytes for each of the 2^bits colours: 8 for depth 1, 64 for depth 4, 1024 for depth 8.
// Deeper pixels hold their colour themselves and need no table.
DWORD PaletteBytes(WORD bits) { return bits <= 8 ? 4u << bits : 0; }

// Rounds a row up to whole 32-bit units, as DIB rows require. At 24 bits a width of 5 is 120 bits,
// (120 + 31) / 32 = 4 units, so 16 bytes for 15 bytes of pixels.
DWORD Stride(WORD bits, LONG width) { return ((DWORD(bits) * DWORD(width) + 31) / 32) * 4; }

// Width and height of a bitmap; false for a handle that is no bitmap.
bool BitmapSize(HBITMAP bitmap, LONG& width, LONG& height)
{
    BITMAP info{};
    // The outputs are written only on success; callers start them at 0 and rely on the return
    // value.
    if (!bitmap || GetObjectA(bitmap, sizeof(info), &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0)
        return false;
    width = info.bmWidth;
    height = info.bmHeight;
    return true;
}

BITMAPINFOHEADER InfoHeader(LONG width, LONG height, WORD bits)
{
    BITMAPINFOHEADER h{};
    h.biSize = kInfoHeaderSize;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bits;
    h.biCompression = BI_RGB;
    return h;
}

// The bitmap's rows at the depth into dib (info header, colour table,
// pixels), the header already at its start, under the default palette.
bool ReadBitmapBits(HBITMAP bitmap, BYTE* dib, LONG lines, DWORD paletteBytes)
{
    HDC screen = GetDC(nullptr);
    HPALETTE previous = SelectPalette(screen, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    RealizePalette(screen);
    // The header inside dib tells GetDIBits the depth and row order to produce. For 8 bits or less
    // it also fills the colour table behind the header, so paletteBytes must match the header's
    // depth or the table and pixels would overlap.
    const int read = GetDIBits(screen, bitmap, 0, UINT(lines), dib + kInfoHeaderSize + paletteBytes,
                               reinterpret_cast<BITMAPINFO*>(dib), DIB_RGB_COLORS);
    // The old palette goes back before the screen's context is released, since that context is
    // shared.
    SelectPalette(screen, previous, TRUE);
    RealizePalette(screen);
    ReleaseDC(nullptr, screen);
    return read > 0;
}

// Low byte first, the byte order of the ".bmp" format. Writing single bytes also keeps structure
// padding out of the file.
void PutWord(Bytes& b, WORD v)
{
    b.push_back(BYTE(v));
    b.push_back(BYTE(v >> 8));
}

void PutDword(Bytes& b, DWORD v)
{
    PutWord(b, WORD(v));
    PutWord(b, WORD(v >> 16));
}

// Emits exactly kFileHeaderSize bytes: 2 for the mark and three times 4. pixelOffset counts from
// the start of the file, so it includes this header.
void PutFileHeader(Bytes& b, DWORD fileSize, DWORD pixelOffset)
{
    b.push_back('B');
    b.push_back('M');
    PutDword(b, fileSize);
    PutDword(b, 0); // two reserved words
    PutDword(b, pixelOffset);
}

void PutInfoHeader(Bytes& b, const BITMAPINFOHEADER& h)
{
    PutDword(b, h.biSize);
    PutDword(b, DWORD(h.biWidth));
    PutDword(b, DWORD(h.biHeight));
    PutWord(b, h.biPlanes);
    PutWord(b, h.biBitCount);
    PutDword(b, h.biCompression);
    PutDword(b, h.biSizeImage);
    PutDword(b, DWORD(h.biXPelsPerMeter));
    PutDword(b, DWORD(h.biYPelsPerMeter));
    PutDword(b, h.biClrUsed);
    PutDword(b, h.biClrImportant);
}

// The complete ".bmp" file of a bitmap at the depth; empty when the bitmap
// cannot be read.
Bytes BitmapFileBytes(HBITMAP bitmap, WORD bits)
{
    LONG width = 0, height = 0;
    if (!BitmapSize(bitmap, width, height))
        return {};
    const DWORD palette = PaletteBytes(bits);
    // A 100 x 50 bitmap at 24 bits has rows of 300 bytes, 15000 bytes of pixels and no colour
    // table, which makes a file of 14 + 40 + 15000 = 15054 bytes.
    const DWORD pixels = Stride(bits, width) * DWORD(height);
    std::vector<BYTE> dib(kInfoHeaderSize + palette + pixels, 0);
    BITMAPINFOHEADER header = InfoHeader(width, height, bits);
    std::memcpy(dib.data(), &header, sizeof(header)); // the in-memory form GetDIBits reads
    if (!ReadBitmapBits(bitmap, dib.data(), height, palette))
        return {};
    // Takes the header back from the buffer so that the file carries any field GetDIBits has set
    // there.
    std::memcpy(&header, dib.data(), sizeof(header));

    Bytes file;
    file.reserve(kFileHeaderSize + dib.size());
    PutFileHeader(file, kFileHeaderSize + DWORD(dib.size()), kFileHeaderSize + kInfoHeaderSize + palette);
    PutInfoHeader(file, header);
    // The colour table and pixels already lie in file order, so everything behind the in-memory
    // header is copied in one piece.
    file.insert(file.end(), dib.begin() + kInfoHeaderSize, dib.end());
    return file;
}

bool WriteNewFile(LPCSTR path, const Bytes& bytes, DWORD shareMode, DWORD flags)
{
    // CREATE_ALWAYS empties an existing file at once, so its old content is gone even if the write
    // below fails.
    HANDLE file = CreateFileA(path, GENERIC_WRITE, shareMode, nullptr, CREATE_ALWAYS, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(file);
    return ok;
}

// A bitmap compatible with the display holding width x height of source
// from (x, y).
HBITMAP CopyToDisplayBitmap(HDC source, int x, int y, int width, int height)
{
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC memory = CreateCompatibleDC(display);
    HBITMAP bitmap = CreateCompatibleBitmap(display, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // A null source means the display itself, with x and y as screen coordinates; otherwise they
    // are coordinates of the given context.
    BitBlt(memory, 0, 0, width, height, source ? source : display, x, y, SRCCOPY);
    // The bitmap must leave the memory context before it is returned, because GDI allows a bitmap
    // in one context at a time and GetDIBits needs it unselected.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteDC(display);
    return bitmap;
}

} // namespace

WORD DisplayBitmapBits()
{
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC memory = CreateCompatibleDC(display);
    const int bits = GetDeviceCaps(memory, BITSPIXEL) * GetDeviceCaps(memory, PLANES);
    DeleteDC(memory);
    DeleteDC(display);
    // Rounds up to a depth handled here: 16 and 32 bits per pixel both become 24, so no colour
    // table is needed for them.
    return bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : 24;
}

HBITMAP CaptureScreen(RECT* rect, BOOL drawCursor)
{
    if (IsEmpty(rect))
        return nullptr;
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    // Cutting at 0 also shrinks the result: a rectangle from -10 to 100 gives 100 columns starting
    // at 0, not 110.
    const LONG left = std::max(rect->left, LONG(0));
    const LONG top = std::max(rect->top, LONG(0));
    const LONG right = std::min(rect->right, LONG(GetDeviceCaps(display, HORZRES)));
    const LONG bottom = std::min(rect->bottom, LONG(GetDeviceCaps(display, VERTRES)));
    DeleteDC(display);
    if (right <= left || bottom <= top)
        return nullptr; // entirely off the screen
    HBITMAP bitmap = CopyToDisplayBitmap(nullptr, left, top, right - left, bottom - top);
    CURSORINFO cursor{};
    cursor.cbSize = sizeof(cursor);
    if (drawCursor && bitmap && GetCursorInfo(&cursor)) {
        // The picture's top-left corner goes to the pointer, hotspot or not.
        HDC memory = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(memory, bitmap);
        // The pointer position is in screen coordinates, so the cut corner is subtracted: with
        // left 100 and top 100 a pointer at (150, 120) is drawn at (50, 20).
        DrawIconEx(memory, cursor.ptScreenPos.x - left, cursor.ptScreenPos.y - top, cursor.hCursor, 0, 0, 0, nullptr,
                   DI_NORMAL);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    return bitmap;
}

HBITMAP CaptureRectToClipboard(CBitmap* source, RECT* rect, BOOL toClipboard)
{
    if (IsEmpty(rect))
        return nullptr;
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    const LONG left = std::max(rect->left, LONG(0));
    const LONG top = std::max(rect->top, LONG(0));
    const LONG right = std::min(rect->right, LONG(GetDeviceCaps(display, HORZRES)));
    const LONG bottom = std::min(rect->bottom, LONG(GetDeviceCaps(display, VERTRES)));
    if (right <= left || bottom <= top) {
        DeleteDC(display);
        return nullptr;
    }
    HDC memory = CreateCompatibleDC(display);
    HBITMAP bitmap = CreateCompatibleBitmap(display, right - left, bottom - top);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // Without toClipboard the pixels come from the screen and source is ignored. With it, source
    // is read at the same cut coordinates, so it is expected to be laid out like the screen.
    if (!toClipboard) {
        BitBlt(memory, 0, 0, right - left, bottom - top, display, left, top, SRCCOPY);
    } else if (source) {
        HDC from = CreateCompatibleDC(memory);
        HGDIOBJ previous = SelectObject(from, source->GetSafeHandle());
        BitBlt(memory, 0, 0, right - left, bottom - top, from, left, top, SRCCOPY);
        SelectObject(from, previous);
        DeleteDC(from);
    }
    // Releases the bitmap from the context before its handle is offered to the clipboard.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteDC(display);
    if (toClipboard && OpenClipboard(nullptr)) {
        EmptyClipboard();
        SetClipboardData(CF_BITMAP, bitmap);
        CloseClipboard();
    }
    return bitmap;
}

BOOL SetClipboardBitmap(HBITMAP bitmap)
{
    if (!OpenClipboard(nullptr))
        return FALSE;
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, bitmap);
    CloseClipboard();
    return TRUE;
}

HBITMAP CopyDCToBitmap(HDC source, RECT* area, BOOL dib)
{
    if (IsEmpty(area))
        return nullptr;
    const int width = area->right - area->left, height = area->bottom - area->top;
    HDC memory = CreateCompatibleDC(source);
    HBITMAP bitmap = nullptr;
    if (dib) {
        BITMAPINFO info{};
        info.bmiHeader = InfoHeader(width, height, 24);
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    } else {
        // Made from source, not from memory: a fresh memory context holds a 1 x 1 monochrome
        // bitmap, and a bitmap compatible with it would be monochrome too.
        bitmap = CreateCompatibleBitmap(source, width, height);
    }
    HGDIOBJ old = SelectObject(memory, bitmap);
    // Both sizes are equal, so nothing is scaled; area is read in the source context's own
    // coordinates.
    StretchBlt(memory, 0, 0, width, height, source, area->left, area->top, width, height, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    return bitmap;
}

BOOL GetBitmapDib(HBITMAP bitmap, BITMAPFILEHEADER* fileHeader, void** block, HGLOBAL* handle)
{
    LONG width = 0, height = 0;
    if (!fileHeader || !block || !handle || !BitmapSize(bitmap, width, height))
        return FALSE;
    const WORD bits = DisplayBitmapBits();
    const DWORD palette = PaletteBytes(bits);
    const DWORD pixels = Stride(bits, width) * DWORD(height);
    const SIZE_T needed = kInfoHeaderSize + palette + pixels;
    // Only a block that is too small is replaced. After a large frame a smaller one reuses the
    // larger block, so its global size may exceed the DIB; the file header below is computed from
    // the needed size instead.
    if (*block && *handle && GlobalSize(*handle) < needed) {
        // A frame larger than the one the block was made for.
        GlobalUnlock(*handle);
        GlobalFree(*handle);
        *block = nullptr;
    }
    if (!*block) {
        // GHND gives movable, zeroed memory, which has a usable address only while locked. The
        // block stays locked on return so that *block remains valid; unlocking and freeing it is
        // up to the caller.
        HGLOBAL made = GlobalAlloc(GHND, needed);
        if (!made)
            return FALSE;
        *handle = made;
        *block = GlobalLock(made);
    }
    BYTE* dib = static_cast<BYTE*>(*block);
    // The negative height asks for top-down rows. The byte count above and the line count passed
    // to ReadBitmapBits use the positive height.
    const BITMAPINFOHEADER header = InfoHeader(width, -height, bits);
    std::memcpy(dib, &header, sizeof(header));
    ReadBitmapBits(bitmap, dib, height, palette);

    fileHeader->bfType = 0x4D42; // "BM"
    fileHeader->bfSize = kFileHeaderSize + DWORD(needed);
    fileHeader->bfReserved1 = 0;
    fileHeader->bfReserved2 = 0;
    fileHeader->bfOffBits = kFileHeaderSize + kInfoHeaderSize + palette;
    return TRUE;
}

BOOL SaveBitmapFile(HBITMAP bitmap, LPCSTR path) { return SaveBitmapFile(bitmap, path, DisplayBitmapBits()); }

BOOL SaveBitmapFile(HBITMAP bitmap, LPCSTR path, unsigned bits)
{
    const Bytes file = BitmapFileBytes(bitmap, WORD(bits));
    if (file.empty())
        return FALSE;
    return WriteNewFile(path, file, 0, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN) ? TRUE : FALSE;
}

BOOL AppendBitmapToFile(CString path, HBITMAP* bitmap)
{
    const Bytes file = BitmapFileBytes(bitmap ? *bitmap : nullptr, DisplayBitmapBits());
    if (file.empty())
        return FALSE;
    Bytes block;
    // The count includes its own 4 bytes: a 15054-byte file is stored with 15058 in front, so
    // adding the count to a block's start leads to the next block.
    PutDword(block, DWORD(4 + file.size()));
    block.insert(block.end(), file.begin(), file.end());
    DWORD written = 0;
    return WriteFileAt(path, block.data(), -1, DWORD(block.size()), &written) != -1 && written == block.size();
}

BOOL SaveScreenToBitmapFile(int width, int height, LPCSTR path)
{
    if (width <= 0 || height <= 0)
        return FALSE;
    HBITMAP bitmap = CopyToDisplayBitmap(nullptr, 0, 0, width, height);
    const BOOL saved = SaveBitmapFile(bitmap, path);
    // The capture is only a temporary, deleted whether or not saving worked.
    DeleteObject(bitmap);
    return saved;
}

BOOL WriteBmpFile(LPCSTR path, int width, int height, int bits, const void* pixels, int count)
{
    if (count < 0 || (count > 0 && !pixels))
        return FALSE;
    Bytes file;
    // 54 is 14 bytes of file header plus 40 of info header; the pixels follow directly. The caller
    // has to supply rows already padded to 4 bytes, and count must fit width, height and bits,
    // which are not compared here.
    PutFileHeader(file, DWORD(count) + 54, 54);
    BITMAPINFOHEADER header = InfoHeader(width, height, WORD(bits));
    header.biCompression = 0;
    PutInfoHeader(file, header);
    const BYTE* p = static_cast<const BYTE*>(pixels);
    file.insert(file.end(), p, p + count);
    return WriteNewFile(path, file, FILE_SHARE_READ, 0) ? TRUE : FALSE;
}

HBITMAP CropBitmap(HBITMAP bitmap, RECT* rect)
{
    if (!bitmap || IsEmpty(rect))
        return nullptr;
    // Only left and top are cut. The size follows the rectangle's right and bottom, so callers
    // keep those inside the bitmap.
    const LONG left = std::max(rect->left, LONG(0)), top = std::max(rect->top, LONG(0));
    if (rect->right <= left || rect->bottom <= top)
        return nullptr;
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC source = CreateCompatibleDC(display);
    HGDIOBJ old = SelectObject(source, bitmap);
    HBITMAP part = CopyToDisplayBitmap(source, left, top, rect->right - left, rect->bottom - top);
    SelectObject(source, old);
    DeleteDC(source);
    DeleteDC(display);
    return part;
}

// The handles are stale afterwards, so the list has to be emptied before it is used again.
int DeleteBitmapList(CArray<HBITMAP, HBITMAP>& bitmaps)
{
    for (INT_PTR i = 0; i < bitmaps.GetSize(); ++i)
        DeleteObject(bitmaps[i]);
    return int(bitmaps.GetSize());
}
