/*
 * Draws gradients, noise, grids and tiles on device contexts, and turns icons and bitmaps into
 * bitmap files or bytes. The icon functions share one path: IconPicture paints the icon on a
 * bitmap, and IconFileImage sends that through a temporary file to get the bytes of a ".bmp" file.
 * Each temporary file has a fixed name per process, so concurrent calls of the same function would
 * meet on one file. AddRectNoise and CopyRectInTiles both draw from std::rand, and the latter
 * reseeds it. GDI objects are deselected before they are deleted throughout.
 */
#include "ReUse/GdiDrawing/GdiBitmapUtils.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/WinClock.h"
#include "Platform/Kernel/WinFile.h"
#include "Platform/Kernel/WinMath.h"
#include "Platform/Kernel/WinSync.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiDrawing/ScreenCapture.h"
#include "ReUse/MathManager.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const int kRampEntries = 236;

} // namespace

HPALETTE CreateRampPalette(int colourFlags)
{
    // LOGPALETTE already contains one entry, hence the minus one.
    std::vector<BYTE> block(sizeof(LOGPALETTE) + (kRampEntries - 1) * sizeof(PALETTEENTRY));
    auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = kRampEntries;
    for (int i = 0; i < kRampEntries; ++i) {
        // Dividing by the entry count keeps the ramp just short of full: the last entry, 235,
        // gives 235 * 255 / 236, rounded to 254. Flags 1, 2 and 4 switch on red, green and blue.
        const BYTE v = static_cast<BYTE>(MulDiv(i, 255, kRampEntries));
        palette->palPalEntry[i] = {static_cast<BYTE>(colourFlags & 1 ? v : 0), static_cast<BYTE>(colourFlags & 2 ? v : 0),
                                   static_cast<BYTE>(colourFlags & 4 ? v : 0), 0};
    }
    // CreatePalette copies the entries, so the block may go; the caller frees the palette with
    // DeleteObject.
    return CreatePalette(palette);
}

void FillBandedGradient(HDC dc, RECT* box, int bandCount, int kind, int colourFlags)
{
    if (dc == nullptr || box == nullptr || bandCount <= 0 || kind < 0 || kind > 3)
        return;
    // Kinds 0 and 1 stack the bands from top to bottom, 2 and 3 set them side by side; 1 and 3
    // reverse the ramp.
    const bool horizontal = kind <= 1;
    const int start = horizontal ? box->top : box->left;
    const int extent = horizontal ? box->bottom - box->top : box->right - box->left;
    HGDIOBJ previousBrush = GetCurrentObject(dc, OBJ_BRUSH);
    for (int i = 0; i < bandCount; ++i) {
        RECT band = *box;
        // Both edges come from the same rounded formula, so neighbouring bands meet without gap or
        // overlap and the last one ends at the box edge: an extent of 10 in 3 bands is cut at 0,
        // 3, 7 and 10.
        const int from = start + MulDiv(i, extent, bandCount);
        const int to = start + MulDiv(i + 1, extent, bandCount);
        if (horizontal)
            band.top = from, band.bottom = to;
        else
            band.left = from, band.right = to;

        int v = MulDiv(i, 255, bandCount);
        if (kind == 1 || kind == 3)
            v = 255 - v;
        // Red and green follow v with their flag and run against it without; blue follows v with
        // its flag and stays at 255 without. With flags 1, band 1 of 4 in kind 0 has v = 64 and
        // the colour 64, 191, 255.
        const COLORREF colour = PALETTERGB(colourFlags & 1 ? v : 255 - v, colourFlags & 2 ? v : 255 - v,
                                           colourFlags & 4 ? v : 255);
        HBRUSH brush = CreateSolidBrush(colour);
        SelectObject(dc, brush);
        // RoundRect fills with the brush selected above, and the pen has the same colour, so no
        // edge shows.
        auto outline = [&](int left, int right) {
            HPEN pen = CreatePen(PS_SOLID, 1, colour);
            HGDIOBJ previousPen = SelectObject(dc, pen);
            RoundRect(dc, left, band.top, right, band.bottom, 10, 10);
            SelectObject(dc, previousPen);
            DeleteObject(pen);
        };
        // The first band is a rounded shape only; the last gets one beneath its plain rectangle.
        // These shapes reach up to 5 pixels left and 3 pixels right of the box, so the caller must
        // allow for paint outside it.
        if (i == 0) {
            outline(band.left - 4, band.right);
        } else {
            if (i == bandCount - 1)
                outline(band.left - 5, box->right + 3);
            FillRect(dc, &band, brush);
        }
        SelectObject(dc, previousBrush);
        DeleteObject(brush);
    }
}

BOOL FillBandedGradientWithPalette(HDC dc, RECT* box, int bandCount, int kind, int colourFlags)
{
    HPALETTE ramp = CreateRampPalette(colourFlags);
    if (ramp == nullptr)
        return FALSE;
    // The ramp must be selected and realized before drawing, because PALETTERGB colours are
    // matched against the palette of the device context. The result of the function is that of the
    // deletion, not of the drawing.
    HPALETTE previous = SelectPalette(dc, ramp, FALSE);
    RealizePalette(dc);
    FillBandedGradient(dc, box, bandCount, kind, colourFlags);
    SelectPalette(dc, previous, FALSE);
    return DeleteObject(ramp);
}

namespace {

// A file in the temporary folder whose name is unique to this process.
CString ProcessTempFile(LPCSTR name)
{
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    CString path;
    // GetTempPathA ends the folder with a backslash, so the name follows directly. The same name
    // yields the same path again, so each use needs its own name.
    path.Format("%svidmeld-%lu-%s", folder, static_cast<unsigned long>(GetCurrentProcessId()), name);
    return path;
}

std::unique_ptr<BYTE[]> ReadBitmapFile(const CString& path, DWORD* length)
{
    BYTE* bytes = nullptr;
    *length = 0;
    if (!ReadFileFromOffset(path, &bytes, 0, length))
        return nullptr;
    return std::unique_ptr<BYTE[]>(bytes);
}

} // namespace

namespace {

// The icon's picture on a new screen-compatible bitmap of the mask's width
// squared: the mask ANDed onto the background, then the colours XORed in
// (a monochrome icon takes the lower half of its double-height mask).
HBITMAP IconPicture(HICON icon, bool onWhite)
{
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info))
        return nullptr;
    BITMAP mask{};
    GetObjectA(info.hbmMask, sizeof(mask), &mask);
    // The width is the measure because the mask of a monochrome icon is twice as high as the icon.
    const int side = mask.bmWidth;
    HDC screen = GetDC(nullptr);
    HDC target = CreateCompatibleDC(screen), source = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, side, side);
    HGDIOBJ oldTarget = SelectObject(target, picture);
    if (onWhite)
        PatBlt(target, 0, 0, side, side, WHITENESS);
    HGDIOBJ oldSource = SelectObject(source, info.hbmMask);
    // The AND must come first: where the mask is white the background stays, and where it is black
    // the pixel becomes 0, so that the XOR below then sets exactly the icon's colour there.
    BitBlt(target, 0, 0, side, side, source, 0, 0, SRCAND);
    if (info.hbmColor) {
        SelectObject(source, info.hbmColor);
        BitBlt(target, 0, 0, side, side, source, 0, 0, SRCINVERT);
    } else {
        BitBlt(target, 0, 0, side, side, source, 0, side, SRCINVERT);
    }
    // Both bitmaps leave their device contexts here, since the masks are deleted below and the
    // caller must be able to select the picture elsewhere.
    SelectObject(source, oldSource);
    SelectObject(target, oldTarget);
    DeleteDC(source);
    DeleteDC(target);
    ReleaseDC(nullptr, screen);
    // GetIconInfo makes copies of the icon's bitmaps, which would leak without these deletions.
    DeleteObject(info.hbmMask);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    return picture;
}

// The ".bmp" file image of the icon's picture on white.
std::unique_ptr<BYTE[]> IconFileImage(HICON icon, DWORD* length)
{
    HBITMAP picture = IconPicture(icon, true);
    if (!picture)
        return nullptr;
    const CString path = ProcessTempFile("icon.bmp");
    const BOOL saved = SaveBitmapFile(picture, path);
    // The file now holds the picture, so the bitmap goes whether or not saving worked; the file in
    // turn goes once its bytes are read.
    DeleteObject(picture);
    auto bytes = saved ? ReadBitmapFile(path, length) : nullptr;
    DeleteFileA(path);
    return bytes;
}

} // namespace

// The caller owns the bitmap and frees it with DeleteObject; null comes back when the icon is null
// or gives no information.
HBITMAP IconToBitmap(HICON icon) { return IconPicture(icon, false); }

BOOL IconToBmpBytes(HICON icon, int* count, BYTE* buffer)
{
    DWORD length = 0;
    auto image = IconFileImage(icon, &length);
    if (!image || !count)
        return FALSE;
    // On entry *count is the room in the buffer, on return the bytes delivered. A short buffer
    // gets the beginning of the image and still TRUE: room for 1000 takes 1000 bytes of a longer
    // image. A null buffer with a large *count therefore asks for the size.
    const int copied = std::clamp<int>(static_cast<int>(length), 0, std::max(*count, 0));
    if (buffer)
        std::memcpy(buffer, image.get(), static_cast<size_t>(copied));
    *count = copied;
    return TRUE;
}

CString DumpIconToFile(HICON icon, CString /*unused*/)
{
    DWORD length = 0;
    auto image = IconFileImage(icon, &length);
    if (!image)
        return CString();
    const CString path = ProcessTempFile("myarrow.bmp");
    if (FileExists(path))
        DeleteFileA(path);
    DWORD written = 0;
    // Only a completely written file counts as success; otherwise the path returned is empty. The
    // file is left for the caller and replaced by the next dump of this process.
    return WriteFileAt(path, image.get(), 0, length, &written) >= 0 && written == length ? path : CString();
}

// TRUE means the saved files differ, in their headers or their pixels. FALSE means equal, or that
// a bitmap could not be saved or read back. Both files stay on disk until the next call removes
// them.
BOOL CompareBitmapsByFile(HBITMAP first, HBITMAP second, CString /*unused*/)
{
    const CString firstPath = ProcessTempFile("comp1.bmp");
    const CString secondPath = ProcessTempFile("comp2.bmp");
    if (FileExists(firstPath))
        DeleteFileA(firstPath);
    if (FileExists(secondPath))
        DeleteFileA(secondPath);
    if (!SaveBitmapFile(first, firstPath) || !SaveBitmapFile(second, secondPath))
        return FALSE;
    DWORD firstLength = 0, secondLength = 0;
    auto firstBytes = ReadBitmapFile(firstPath, &firstLength);
    auto secondBytes = ReadBitmapFile(secondPath, &secondLength);
    if (!firstBytes || !secondBytes)
        return FALSE;
    // Equal lengths are settled first, so the comparison below cannot read past the shorter
    // buffer.
    if (firstLength != secondLength)
        return TRUE;
    return std::memcmp(firstBytes.get(), secondBytes.get(), firstLength) != 0;
}

void SpeckleRect(CDC* dc, RECT* box)
{
    if (dc == nullptr || box == nullptr)
        return;
    for (int y = box->top; y < box->bottom; ++y)
        for (int x = box->left; x < box->right; ++x) {
            // The border is 4 pixels wide on each side (distances 0 to 3), so a box up to 8 pixels
            // wide or high is covered completely.
            const bool border = y - box->top <= 3 || box->bottom - 1 - y <= 3 || x - box->left <= 3 ||
                                box->right - 1 - x <= 3;
            if (!border)
                continue;
            // One number serves all three channels, which makes the speckle grey rather than
            // coloured.
            const int v = RandomInt(200, 255);
            dc->SetPixel(x, y, RGB(v, v, v));
        }
}

void AddRectNoise(CDC* dc, RECT* box, int amount)
{
    if (dc == nullptr || box == nullptr)
        return;
    auto noisy = [amount](int channel) {
        // With amount 40, a rand() of 0 gives -20 and one of 32767 gives +20; a channel of 250
        // with +20 is then held at 255.
        const int noise = static_cast<int>((std::rand() / 32767.0f - 0.5) * amount);
        return static_cast<BYTE>(std::clamp(channel + noise, 0, 255));
    };
    for (int y = box->top; y < box->bottom; ++y)
        for (int x = box->left; x < box->right; ++x) {
            const COLORREF pixel = dc->GetPixel(x, y);
            // Separate statements fix the order in which the channels draw their numbers, so a
            // given seed repeats the same noise.
            const BYTE red = noisy(GetRValue(pixel));
            const BYTE green = noisy(GetGValue(pixel));
            const BYTE blue = noisy(GetBValue(pixel));
            dc->SetPixel(x, y, RGB(red, green, blue));
        }
}

void DrawHandleGrid(CDC* dc, CRect* box, int handleSize, int columns, int rows)
{
    if (dc == nullptr || box == nullptr || columns <= 0 || rows <= 0)
        return;
    // The division is done in integers, so cells are whole pixels: a width of 100 in 3 columns
    // gives 33, and the last line stands at 99.
    const float cellWidth = static_cast<float>(box->Width() / columns);
    const float cellHeight = static_cast<float>(box->Height() / rows);
    auto line = [&](int x1, int y1, int x2, int y2, COLORREF colour) {
        CPen pen(PS_SOLID, 1, colour);
        CPen* previous = dc->SelectObject(&pen);
        dc->MoveTo(x1, y1);
        dc->LineTo(x2, y2);
        dc->SelectObject(previous);
    };
    for (int k = 0; k <= rows; ++k) {
        const int y = box->top + static_cast<int>(k * cellHeight);
        // A white line beside each black one keeps the grid visible on dark and light pictures
        // alike.
        line(box->left, y, box->right, y, RGB(0, 0, 0));
        line(box->left, y + 1, box->right, y + 1, RGB(255, 255, 255));
    }
    for (int k = 0; k <= columns; ++k) {
        const int x = box->left + static_cast<int>(k * cellWidth);
        line(x, box->top, x, box->bottom, RGB(0, 0, 0));
        line(x + 1, box->top, x + 1, box->bottom, RGB(255, 255, 255));
    }

    Gdiplus::Graphics graphics(dc->GetSafeHdc());
    const Gdiplus::Pen red(Gdiplus::Color(255, 255, 0, 0), 1);
    // Shifting by half the size centres each handle on its crossing. Handles are drawn after the
    // lines and so lie on top of them.
    const int half = handleSize / 2;
    for (int row = 0; row <= rows; ++row)
        for (int column = 0; column <= columns; ++column) {
            const int x = box->left + static_cast<int>(column * cellWidth) - half;
            const int y = box->top + static_cast<int>(row * cellHeight) - half;
            // SetClip replaces the previous clip, so one handle does not cut off the next. The
            // second ring, one pixel larger on each side, thickens the first.
            graphics.SetClip(Gdiplus::Rect(x, y, handleSize, handleSize));
            graphics.DrawEllipse(&red, x, y, handleSize, handleSize);
            graphics.SetClip(Gdiplus::Rect(x - 1, y - 1, handleSize + 2, handleSize + 2));
            graphics.DrawEllipse(&red, x - 1, y - 1, handleSize + 2, handleSize + 2);
        }
}

void CopyRectInTiles(CDC* dc, CRect* box, int x, int y, int tileSize)
{
    if (!dc || !box || tileSize <= 0 || box->Width() <= 0 || box->Height() <= 0)
        return;
    // Only the size of the box is used; the position comes from x and y.
    const int width = box->Width(), height = box->Height();
    // The area as it is, put back tile by tile in a random order.
    HDC target = dc->GetSafeHdc();
    HDC memory = CreateCompatibleDC(target);
    HBITMAP snapshot = CreateCompatibleBitmap(target, width, height);
    HGDIOBJ old = SelectObject(memory, snapshot);
    BitBlt(memory, 0, 0, width, height, target, x, y, SRCCOPY);
    std::vector<POINT> tiles;
    for (int ty = 0; ty < height; ty += tileSize)
        for (int tx = 0; tx < width; tx += tileSize)
            tiles.push_back(POINT{tx, ty});
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    std::srand(static_cast<unsigned>(counter.QuadPart & 0xFFFFFFFF));
    // A Fisher-Yates shuffle: each step swaps the last open place with a random one up to and
    // including it, so every tile stays in the list exactly once. One tile needs no step.
    for (size_t i = tiles.size(); i > 1; --i)
        std::swap(tiles[i - 1], tiles[static_cast<size_t>(std::rand()) % i]);
    // Tiles at the right and bottom edges are cut to the area: at width 100 and tile size 30 the
    // last column starts at 90 and is 10 wide.
    for (auto it = tiles.rbegin(); it != tiles.rend(); ++it)
        BitBlt(target, x + it->x, y + it->y, std::min(tileSize, width - it->x), std::min(tileSize, height - it->y),
               memory, it->x, it->y, SRCCOPY);
    SelectObject(memory, old);
    DeleteObject(snapshot);
    DeleteDC(memory);
}

BOOL WriteBmpFile(LPCSTR path, int width, int height, int bytesPerRow, const void* pixels)
{
    // A negative height, which marks top-down rows in a bitmap, counts by its size. The 64-bit
    // product cannot overflow before the check, which also leaves 54 bytes of room below the int
    // limit; 1080 rows of 7680 bytes give 8294400.
    const int64_t count = static_cast<int64_t>(std::abs(static_cast<int64_t>(height))) * bytesPerRow;
    if (bytesPerRow < 0 || count > INT32_MAX - 54)
        return FALSE;
    return WriteBmpFile(path, width, height, 32, pixels, static_cast<int>(count));
}
