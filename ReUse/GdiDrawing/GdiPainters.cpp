/*
 * Paints gradients, outlines, translucent fills, fades and bitmaps directly on a context the
 * caller supplies, and keeps nothing between calls. The gradient overloads meet in one function,
 * which draws simple directions line by line and turns the split ones into two simple halves. Both
 * fades are loops that sleep between frames, so the calling thread is blocked until the fade ends.
 * The box-based bitmap drawers share a helper that first settles the box and then lends them a
 * memory context. Wherever a bitmap is selected into a memory context, the previous object goes
 * back before the bitmap is deleted, since GDI does not delete a selected bitmap.
 */
#include "ReUse/GdiDrawing/GdiPainters.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Kernel/WinClock.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The running colour of a stepped gradient: subtracts the step from every
// component and raises each to its floor. Components may grow past 255 with
// a negative step; only their low 8 bits enter the colour.
struct GradientColour {
    int red, green, blue;

    // With a step of -10, a component of 250 becomes 260 and is shown as 260 & 255 = 4, so a
    // brightening ramp wraps to dark instead of stopping at white.
    COLORREF Colour() const { return RGB(red & 255, green & 255, blue & 255); }
    void Step(int step, int redFloor, int greenFloor, int blueFloor)
    {
        red = std::max(red - step, redFloor);
        green = std::max(green - step, greenFloor);
        blue = std::max(blue - step, blueFloor);
    }
};

void FillLine(CDC* dc, const RECT& line, COLORREF colour)
{
    CBrush brush(colour);
    dc->FillRect(&line, &brush);
}

// The colour comes by value, so stepping it here leaves the caller's start colour alone. The loops
// include both ends and draw one line more than the box has: for l = 0 and r = 3, direction 0
// fills columns 0 to 3 and direction 1 fills columns 2 down to -1.
void FillBaseDirection(CDC* dc, const RECT& box, int direction, int cornerRadius, GradientColour colour, int step,
                       int redFloor, int greenFloor, int blueFloor)
{
    const int l = box.left, t = box.top, r = box.right, b = box.bottom;
    auto next = [&] { colour.Step(step, redFloor, greenFloor, blueFloor); };
    switch (direction) {
    case 0:
        for (int x = l; x <= r; ++x, next())
            FillLine(dc, RECT{x, t, x + 1, b}, colour.Colour());
        break;
    case 1:
        for (int x = r; x >= l; --x, next())
            FillLine(dc, RECT{x - 1, t, x, b}, colour.Colour());
        break;
    case 2:
        for (int y = t; y <= b; ++y, next()) {
            // Skipping with continue still runs the loop's next(), so the colour steps once per
            // row whether or not the row is drawn as a plain line.
            if (cornerRadius > 0 && y == b)
                continue;
            if (cornerRadius > 0 && y == 0) {
                CBrush brush(colour.Colour());
                CBrush* previous = dc->SelectObject(&brush);
                dc->RoundRect(l, y, r, y + 1, cornerRadius, cornerRadius);
                // The brush is destroyed at the end of this block, so it must be out of the
                // context by then.
                dc->SelectObject(previous);
                continue;
            }
            FillLine(dc, RECT{l, y, r, y + 1}, colour.Colour());
        }
        break;
    case 3:
        for (int y = b; y >= t; --y, next())
            FillLine(dc, RECT{l, y - 1, r, y}, colour.Colour());
        break;
    default:
        break;
    }
}

} // namespace

void FillGradientRect(CDC* dc, RECT* box, int direction, int cornerRadius, int red, int green, int blue, int step,
                      int redFloor, int greenFloor, int blueFloor)
{
    if (dc == nullptr || box == nullptr || direction < 0 || direction > 7)
        return;
    if (direction <= 3) {
        FillBaseDirection(dc, *box, direction, cornerRadius, GradientColour{red, green, blue}, step, redFloor,
                          greenFloor, blueFloor);
        return;
    }
    const int l = box->left, t = box->top, r = box->right, b = box->bottom;
    const bool vertical = direction <= 5;
    // An odd extent gives the extra pixel to the second half when coordinates are positive: l = 0
    // and r = 5 give 5 - 2.5 = 2.5, cut to 2, so the halves are 2 and 3 wide.
    const int mid = vertical ? static_cast<int>(r - static_cast<float>(r - l) / 2.0)
                             : static_cast<int>(b - static_cast<float>(b - t) / 2.0);
    RECT first = vertical ? RECT{l, t, mid, b} : RECT{l, t, r, mid};
    RECT second = vertical ? RECT{mid, t, r, b} : RECT{l, mid, r, b};
    // Indexed by direction - 4, then by first or second half. Direction 4 runs the left half right
    // to left (1) and the right half left to right (0), so both start at the middle. The entries
    // stay within 0 to 3, which ends the recursion after one level.
    static const int kHalves[4][2] = {{1, 0}, {0, 1}, {3, 2}, {2, 3}};
    FillGradientRect(dc, &first, kHalves[direction - 4][0], red, green, blue, step);
    FillGradientRect(dc, &second, kHalves[direction - 4][1], red, green, blue, step);
}

void FillGradientRect(CDC* dc, RECT* box, int direction, int red, int green, int blue, int step, int redFloor,
                      int greenFloor, int blueFloor)
{
    FillGradientRect(dc, box, direction, 0, red, green, blue, step, redFloor, greenFloor, blueFloor);
}

void FillGradientRect(CDC* dc, RECT* box, int direction, int red, int green, int blue, int step)
{
    FillGradientRect(dc, box, direction, 0, red, green, blue, step, 0, 0, 0);
}

void DrawRectFrame(CDC* dc, RECT* box)
{
    if (dc == nullptr || box == nullptr)
        return;
    // LineTo leaves out its end pixel, but the next segment starts there, so the closing line back
    // to the start completes all four corners.
    dc->MoveTo(box->left, box->top);
    dc->LineTo(box->right, box->top);
    dc->LineTo(box->right, box->bottom);
    dc->LineTo(box->left, box->bottom);
    dc->LineTo(box->left, box->top);
}

void FillRectAlpha(CDC* dc, CRect* box, COLORREF colour, int alpha)
{
    if (dc == nullptr || box == nullptr)
        return;
    const int w = box->Width(), h = box->Height();
    CDC memory;
    // The colour is painted on an off-screen bitmap of the box's size first, because AlphaBlend
    // needs a source context to blend from.
    memory.CreateCompatibleDC(dc);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(dc, w, h);
    CBitmap* previous = memory.SelectObject(&bitmap);
    memory.FillSolidRect(0, 0, w, h, colour);
    // With the last field 0, only the constant alpha counts and no per-pixel alpha is read. An
    // alpha of 256 keeps the low bits 0 and leaves the target unchanged.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(alpha & 255), 0};
    ::AlphaBlend(*dc, box->left, box->top, w, h, memory, 0, 0, w, h, blend);
    memory.SelectObject(previous);
}

namespace {

// Draws the bitmap at (0, 0) of the context with every colour byte scaled
// by level / 255.
void DrawBitmapAtLevel(HDC dc, HBITMAP bitmap, int level)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // With a bit count of 0 and no buffer, this call only fills in the header, which supplies the
    // bitmap's size.
    if (!GetDIBits(dc, bitmap, 0, 0, nullptr, &info, DIB_RGB_COLORS))
        return;
    const int width = info.bmiHeader.biWidth;
    const int height = std::abs(info.bmiHeader.biHeight);
    if (width <= 0 || height <= 0)
        return;
    // DIB rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes, and (15 + 3) & ~3
    // gives 16.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
    std::vector<BYTE> pixels(stride * height);
    // The header now has to describe the wanted format, 24-bit uncompressed rows, instead of the
    // one the first call reported. The same header is used again to build the faded bitmap, so
    // both transfers agree on row order.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(pixels.size());
    info.bmiHeader.biClrUsed = 0;
    if (!GetDIBits(dc, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS))
        return;

    const float factor = static_cast<float>(level) / 255;
    for (int y = 0; y < height; ++y) {
        BYTE* row = pixels.data() + stride * y;
        // Padding bytes are left alone. At level 128 a byte of 200 becomes 200 * 128 / 255 =
        // 100.4, stored as 100.
        for (int i = 0; i < width * 3; ++i)
            row[i] = static_cast<BYTE>(row[i] * factor);
    }

    HBITMAP faded = CreateDIBitmap(dc, &info.bmiHeader, CBM_INIT, pixels.data(), &info, DIB_RGB_COLORS);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, faded);
    BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(faded);
}

} // namespace

BOOL FadeBitmap(HDC* dc, HBITMAP bitmap, BOOL fadeIn, int delay, float step)
{
    // The negated comparisons also reject a NaN step. Fading in needs at least 1 because the level
    // is cut to an integer every frame: 0 + 0.5 would return to 0 forever, while fading out by 0.5
    // takes 255 to 254.
    if ((fadeIn && !(step >= 1.0f)) || (!fadeIn && !(step > 0.0f)))
        return FALSE;
    int level = fadeIn ? 0 : 255;
    for (;;) {
        if (fadeIn ? level >= 255 : level <= 0)
            break;
        // The level moves before drawing, so the starting level itself is not shown. A step of 100
        // fading in gives 100, 200 and 300, the last drawn as 255. Without a context or bitmap the
        // pauses still run.
        level = static_cast<int>(fadeIn ? level + step : level - step);
        Sleep(static_cast<DWORD>(std::max(delay, 0)));
        if (dc != nullptr && bitmap != nullptr)
            DrawBitmapAtLevel(*dc, bitmap, std::clamp(level, 0, 255));
    }
    return TRUE;
}

void AlphaFadeBitmap(CDC* dc, HBITMAP* bitmap, BOOL fadeIn, int delay, float step)
{
    if (dc == nullptr || bitmap == nullptr || *bitmap == nullptr)
        return;
    // The step is added in both directions here, so fading out takes a negative one. Above -1 it
    // would stick at the end: 0 - 0.5 is cut back to 0 and the loop would not finish.
    if ((fadeIn && !(step >= 1.0f)) || (!fadeIn && !(step <= -1.0f)))
        return;
    BITMAP info{};
    if (!GetObject(*bitmap, sizeof(info), &info))
        return;
    HDC memory = CreateCompatibleDC(*dc);
    HGDIOBJ previous = SelectObject(memory, *bitmap);
    int level = fadeIn ? 0 : 255;
    // Drawing comes before stepping, so the first frame has the starting level. A step of 51 ends
    // exactly on 255, while a step of 100 has 200 as its last frame.
    while (fadeIn ? level <= 255 : level >= 0) {
        BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(level & 255), 0};
        ::AlphaBlend(*dc, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, info.bmWidth, info.bmHeight, blend);
        level = static_cast<int>(level + step);
        Sleep(static_cast<DWORD>(std::max(delay, 0)));
    }
    SelectObject(memory, previous);
    DeleteDC(memory);
}

namespace {

// The box rules of the bitmap drawers; false for no bitmap.
bool PrepareBitmapBox(HBITMAP bitmap, CRect* box, BITMAP& info)
{
    if (bitmap == nullptr || box == nullptr || !GetObject(bitmap, sizeof(info), &info))
        return false;
    const bool allZero = box->left == 0 && box->top == 0 && box->Width() == 0 && box->Height() == 0;
    if (allZero || box->right < 0 || box->bottom < 0)
        box->SetRect(box->left, box->top, box->left + info.bmWidth, box->top + info.bmHeight);
    // Each missing extent is filled in separately: the box (10, 10, 10, 40) with a 32 x 32 bitmap
    // gets right = 42 and keeps its height of 30.
    if (box->Width() == 0)
        box->right = box->left + info.bmWidth;
    if (box->Height() == 0)
        box->bottom = box->top + info.bmHeight;
    return true;
}

// The box is settled before draw runs, so a callback that reads the box through its pointer sees
// the final size. The memory context is valid only during that callback.
template <typename Draw>
void DrawBitmapIntoBox(HBITMAP bitmap, HDC dc, CRect* box, Draw draw)
{
    BITMAP info{};
    if (dc == nullptr || !PrepareBitmapBox(bitmap, box, info))
        return;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    draw(memory, info.bmWidth, info.bmHeight);
    SelectObject(memory, previous);
    DeleteDC(memory);
}

} // namespace

void DrawBitmapTransparent(HBITMAP bitmap, HDC dc, CRect* box)
{
    DrawBitmapIntoBox(bitmap, dc, box, [&](HDC memory, int bw, int bh) {
        TransparentBlt(dc, box->left, box->top, box->Width(), box->Height(), memory, 0, 0, bw, bh, RGB(0, 0, 0));
    });
}

void DrawBitmapStretched(HBITMAP bitmap, HDC dc, CRect* box)
{
    DrawBitmapIntoBox(bitmap, dc, box, [&](HDC memory, int bw, int bh) {
        StretchBlt(dc, box->left, box->top, box->Width(), box->Height(), memory, 0, 0, bw, bh, SRCCOPY);
    });
}

BOOL TransparentBltMasked(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy, int sw,
                          int sh, COLORREF transparent)
{
    // Made compatible with the target, because a new memory context holds a monochrome bitmap and
    // would yield a monochrome one.
    HBITMAP colourBitmap = CreateCompatibleBitmap(target, width, height);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    HDC colourDc = CreateCompatibleDC(target);
    HDC maskDc = CreateCompatibleDC(target);
    HGDIOBJ previousColour = SelectObject(colourDc, colourBitmap);
    HGDIOBJ previousMask = SelectObject(maskDc, mask);

    if (sw == width && sh == height)
        BitBlt(colourDc, 0, 0, width, height, source, sx, sy, SRCCOPY);
    else
        StretchBlt(colourDc, 0, 0, width, height, source, sx, sy, sw, sh, SRCCOPY);

    // Copying colour to monochrome turns pixels equal to the source's background colour into 1 and
    // the others into 0. The mask must be taken now, before the next step blackens those pixels.
    SetBkColor(colourDc, transparent);
    BitBlt(maskDc, 0, 0, width, height, colourDc, 0, 0, SRCCOPY);

    // Going from monochrome to colour, 1 bits take the background colour and 0 bits the text
    // colour. The AND therefore blackens the left-out pixels and keeps the rest.
    SetBkColor(colourDc, RGB(0, 0, 0));
    SetTextColor(colourDc, RGB(255, 255, 255));
    BitBlt(colourDc, 0, 0, width, height, maskDc, 0, 0, SRCAND);

    // With the colours swapped, the AND keeps the target under left-out pixels and blackens it
    // elsewhere, and the OR then adds the picture into the black area. Both colours remain set on
    // the target afterwards.
    SetBkColor(target, RGB(255, 255, 255));
    SetTextColor(target, RGB(0, 0, 0));
    BitBlt(target, x, y, width, height, maskDc, 0, 0, SRCAND);
    BitBlt(target, x, y, width, height, colourDc, 0, 0, SRCPAINT);

    SelectObject(colourDc, previousColour);
    SelectObject(maskDc, previousMask);
    DeleteDC(colourDc);
    DeleteDC(maskDc);
    DeleteObject(colourBitmap);
    return DeleteObject(mask);
}
