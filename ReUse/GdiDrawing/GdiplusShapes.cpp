/*
 * Draws numbered shapes with GDI+ by asking the shape table for a layout and then drawing its
 * figures in order. Filling and outlining walk the same kind of list, but each obeys its own
 * per-figure flag, so a figure may appear in one and not the other. The small converters turn GDI
 * points and rectangles into their GDI+ counterparts.
 */
#include "ReUse/GdiDrawing/GdiplusShapes.h"

#include "ReUse/GdiDrawing/ShapeTable.h"

#include <vector>

using namespace Gdiplus;

namespace {

std::vector<Point> ToPoints(const std::vector<POINT>& points)
{
    std::vector<Point> out;
    out.reserve(points.size());
    for (const POINT& p : points)
        out.emplace_back(p.x, p.y);
    return out;
}

// GDI+ takes a width and height instead of right and bottom: left 2 and right 10 become X = 2 and
// Width = 8.
Rect ToRect(const RECT& r) { return Rect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

} // namespace

void FillShape(Graphics* graphics, Brush* brush, FillMode fillMode, Rect* box, int shape)
{
    if (!graphics || !brush || !box)
        return;
    // The layout works on a copy with edges, so the caller's rectangle is only read.
    const RECT rect{box->X, box->Y, box->X + box->Width, box->Y + box->Height};
    for (const ShapeFigure& figure : LayoutShape(shape, rect, ShapeDialect::Gdiplus).figures) {
        if (!figure.gdiplusFill)
            continue;
        switch (figure.kind) {
        case FigureKind::Rectangle: graphics->FillRectangle(brush, ToRect(figure.box)); break;
        case FigureKind::Ellipse: graphics->FillEllipse(brush, ToRect(figure.box)); break;
        case FigureKind::Polygon: {
            const std::vector<Point> points = ToPoints(figure.points);
            graphics->FillPolygon(brush, points.data(), static_cast<INT>(points.size()), fillMode);
            break;
        }
        case FigureKind::RoundRect: break; // never filled through GDI+
        }
    }
}

void DrawShapeOutline(HDC* dc, COLORREF colour, int, int penWidth, int, int, int shape, CRect* box)
{
    if (!dc || !box || penWidth <= 0)
        return;
    // The layout is taken from the box as passed in; only then is the box overwritten. Drawing the
    // same shape again with the returned box may therefore start from a different area.
    const ShapeLayout layout = LayoutShape(shape, *box, ShapeDialect::Gdiplus);
    *box = CRect(layout.boxAfter);
    Graphics graphics(*dc);
    Pen pen(Color(GetRValue(colour), GetGValue(colour), GetBValue(colour)), static_cast<REAL>(penWidth));
    for (const ShapeFigure& figure : layout.figures) {
        if (!figure.gdiplusOutline)
            continue;
        switch (figure.kind) {
        case FigureKind::Rectangle: graphics.DrawRectangle(&pen, ToRect(figure.box)); break;
        case FigureKind::Ellipse: graphics.DrawEllipse(&pen, ToRect(figure.box)); break;
        case FigureKind::Polygon: {
            const std::vector<Point> points = ToPoints(figure.points);
            graphics.DrawPolygon(&pen, points.data(), static_cast<INT>(points.size()));
            break;
        }
        case FigureKind::RoundRect: break; // never stroked through GDI+
        }
    }
}
