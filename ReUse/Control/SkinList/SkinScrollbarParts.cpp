/*
 * Paints the pieces of a skin bar from a picture or a packed colour, repaints the window the bar
 * scrolls, and hides that window's own bars. Chevrons take their colour through GdiplusColorOf,
 * while gradient parts pass the three bytes on directly. The hider keeps one flag between calls,
 * because hiding a bar calls back into it.
 */
#include "ReUse/Control/SkinList/SkinScrollbarParts.h"

#include "ReUse/GdiDrawing/BitmapPixels.h"
#include "ReUse/GdiDrawing/GdiPainters.h"

Gdiplus::Color GdiplusColorOf(DWORD packed)
{
    return Gdiplus::Color(255, static_cast<BYTE>(PackedRed(packed)), static_cast<BYTE>(PackedGreen(packed)),
                          static_cast<BYTE>(PackedBlue(packed)));
}

void PaintScrollbarPart(CDC* dc, CRect box, Gdiplus::Image* image, DWORD packed, int direction)
{
    if (image) {
        DrawImageToDC(dc->GetSafeHdc(), image, box.left, box.top, box.Width(), box.Height());
        return;
    }
    FillGradientRect(dc, &box, direction, PackedRed(packed), PackedGreen(packed), PackedBlue(packed), 3);
}

void PaintChevron(Gdiplus::Graphics& graphics, DWORD packed, POINT from, POINT tip, POINT to)
{
    // The two lines, and the head they outline filled: an arrow, not a
    // character-like stroke.
    Gdiplus::Pen pen(GdiplusColorOf(packed), 1.0f);
    Gdiplus::SolidBrush head(GdiplusColorOf(packed));
    // Shared by the fill and both lines, so the outline cannot drift from the head.
    const Gdiplus::Point corners[3] = {{static_cast<INT>(from.x), static_cast<INT>(from.y)},
                                       {static_cast<INT>(tip.x), static_cast<INT>(tip.y)},
                                       {static_cast<INT>(to.x), static_cast<INT>(to.y)}};
    graphics.FillPolygon(&head, corners, 3);
    graphics.DrawLine(&pen, corners[0], corners[1]);
    graphics.DrawLine(&pen, corners[1], corners[2]);
}

void InvalidateDrivenArea(CWnd* driven)
{
    if (!driven || !driven->GetSafeHwnd())
        return;
    CWnd* parent = driven->GetParent();
    if (!parent)
        return;
    CRect area;
    // The rectangle arrives in screen coordinates and has to be converted before the parent can
    // invalidate it.
    driven->GetWindowRect(&area);
    parent->ScreenToClient(&area);
    parent->InvalidateRect(&area, TRUE);
}

bool COwnScrollBarsHider::HideOwnBars(HWND window)
{
    if (m_bHiding)
        return true;
    if (!(GetWindowLongPtrA(window, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)))
        return false;
    // Set before ShowScrollBar, whose frame change re-enters this method before it returns;
    // without it the nested call would hide again.
    m_bHiding = true;
    ::ShowScrollBar(window, SB_BOTH, FALSE);
    m_bHiding = false;
    return true;
}
