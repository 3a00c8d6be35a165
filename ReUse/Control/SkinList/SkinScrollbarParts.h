// Pieces shared by the two skin scroll bars: packed colours (24 bits, red in
// the high byte), painting of one part (picture or gradient) and of an arrow
// chevron, and the driven window's area in its parent.
#pragma once

#include "Platform/Afx/AfxWin.h"
#include "Platform/GdiPlus/GdiPlus.h"

// A packed colour from its three bytes.
constexpr DWORD PackedColor(int red, int green, int blue)
{
    return (static_cast<DWORD>(red & 0xFF) << 16) | (static_cast<DWORD>(green & 0xFF) << 8)
        | static_cast<DWORD>(blue & 0xFF);
}
constexpr int PackedRed(DWORD packed) { return static_cast<int>((packed >> 16) & 0xFF); }
constexpr int PackedGreen(DWORD packed) { return static_cast<int>((packed >> 8) & 0xFF); }
constexpr int PackedBlue(DWORD packed) { return static_cast<int>(packed & 0xFF); }

// The opaque GDI+ colour of a packed colour.
Gdiplus::Color GdiplusColorOf(DWORD packed);

// A bar part: its picture stretched into the box, or else a gradient from
// the packed colour in the given direction with step 3.
void PaintScrollbarPart(CDC* dc, CRect box, Gdiplus::Image* image, DWORD packed, int direction);

// An arrow head: two one-pixel lines from `from` over `tip` to `to` and the
// triangle between them filled.
void PaintChevron(Gdiplus::Graphics& graphics, DWORD packed, POINT from, POINT tip, POINT to);

// Invalidates (with erase) the driven window's rectangle in its parent.
void InvalidateDrivenArea(CWnd* driven);

// Keeps a driven window's own scroll bars hidden while skin bars stand in
// for them. The window calls HideOwnBars from its WM_NCCALCSIZE: a bar it
// has just shown again is hidden at once; the scroll state stays, so the
// skin bars still read it.
class COwnScrollBarsHider {
public:
    // True when the bars were just hidden, or while hiding them (the frame
    // change of the hiding itself); false when there was nothing to hide.
    bool HideOwnBars(HWND window);

private:
    bool m_bHiding = false;
};
