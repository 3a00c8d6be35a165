/*
 * Draws each glyph straight onto the caller's context, sized from the rectangle it gets. The GDI+
 * glyphs share InnerBox and build a Graphics for the call, while the GDI ones reduce to line
 * segments handed to DrawGdiSegments. All take their colour from m_clrGlyph at the moment of
 * drawing, and a null context pointer draws nothing.
 */
#include "ReUse/GdiDrawing/ShapeMaker.h"

#include <initializer_list>

using namespace Gdiplus;

namespace {

// The box the GDI+ glyphs are laid out in.
Rect InnerBox(const Rect& rect) { return Rect(rect.X + 4, rect.Y + 10, rect.Width - 8, rect.Height - 8); }

struct Segment {
    int x1, y1, x2, y2;
};

// Draws the segments with one solid pen of width 2 (end points not painted).
void DrawGdiSegments(HDC dc, COLORREF colour, std::initializer_list<Segment> segments)
{
    HPEN pen = ::CreatePen(PS_SOLID, 2, colour);
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    for (const Segment& s : segments) {
        ::MoveToEx(dc, s.x1, s.y1, nullptr);
        ::LineTo(dc, s.x2, s.y2);
    }
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
}

} // namespace

// Alpha is dropped because a COLORREF has none, so a translucent colour comes out opaque in the
// GDI glyphs.
COLORREF CCaptionGlyph::GdiColour() const
{
    return RGB(m_clrGlyph.GetR(), m_clrGlyph.GetG(), m_clrGlyph.GetB());
}

void CCaptionGlyph::DrawMenuGlyph(HDC* dc, const Rect& rect)
{
    if (!dc)
        return;
    const Rect box = InnerBox(rect);
    Graphics graphics(*dc);
    Pen pen(m_clrGlyph, 3.0f);
    pen.SetDashStyle(DashStyleDot);
    for (int i = 0; i < 3; ++i) {
        // For a 30 x 30 rectangle at (0, 0) the inner box is (4, 10) with size 22 x 22, and the
        // three rows lie at y 12, 18 and 24.
        const int y = box.Y + 6 * i + 2;
        graphics.DrawLine(&pen, box.X + 2, y, box.X + box.Width - 2, y);
    }
}

void CCaptionGlyph::DrawScissorsGlyph(HDC* dc, const Rect& rect)
{
    if (!dc)
        return;
    const Rect box = InnerBox(rect);
    // (cx, py) is the pivot. Only the blades stretch with the box; the handles and their rings
    // keep fixed pixel offsets from it.
    const int cx = box.X + box.Width / 2;
    const int py = box.Y + box.Height / 3;
    Graphics graphics(*dc);
    Pen pen(m_clrGlyph, 3.0f);
    graphics.DrawLine(&pen, box.X + 2, box.Y + 2, cx - 2, py);
    graphics.DrawLine(&pen, cx - 2, py, cx - 10, py + 10);
    graphics.DrawEllipse(&pen, cx - 14, py + 6, 6, 6);
    graphics.DrawLine(&pen, cx - 2, py, cx + 2, py);
    graphics.DrawLine(&pen, cx + 2, py, box.X + box.Width - 2, box.Y + 2);
    graphics.DrawLine(&pen, cx + 2, py, cx + 10, py + 10);
    graphics.DrawEllipse(&pen, cx + 10, py + 6, 6, 6);
}

void CCaptionGlyph::DrawCloseGlyph(HDC* dc, const RECT& rect)
{
    if (!dc)
        return;
    DrawGdiSegments(*dc, GdiColour(),
                    {{rect.left + 4, rect.top + 4, rect.right - 4, rect.bottom - 4},
                     {rect.right - 4, rect.top + 4, rect.left + 4, rect.bottom - 4}});
}

void CCaptionGlyph::DrawMinimizeGlyph(HDC* dc, const RECT& rect)
{
    if (!dc)
        return;
    const RECT shrunk{rect.left + 4, rect.top + 4, rect.right - 4, rect.bottom - 4};
    // For a rectangle from 0 to 30 the shrunk box runs from 4 to 26 and the bar lies at 4 + 22 / 2
    // = 15.
    const int y = shrunk.top + (shrunk.bottom - shrunk.top) / 2;
    DrawGdiSegments(*dc, GdiColour(), {{shrunk.left, y, shrunk.right, y}});
}
