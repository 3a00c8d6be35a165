/*
 * Paints shapes by asking LayoutShape for a list of figures in the GDI dialect and drawing them in
 * list order, so later figures cover earlier ones. The pen and brush live for one call: they are
 * created, selected, swapped out for the old objects and then deleted.
 */
#include "ReUse/GdiDrawing/ShapePainter.h"

#include "ReUse/GdiDrawing/ShapeTable.h"

namespace {

void DrawFigure(HDC dc, const ShapeFigure& figure)
{
    const RECT& r = figure.box;
    switch (figure.kind) {
    case FigureKind::Rectangle: ::Rectangle(dc, r.left, r.top, r.right, r.bottom); break;
    case FigureKind::RoundRect:
        ::RoundRect(dc, r.left, r.top, r.right, r.bottom, kShapeCornerSize, kShapeCornerSize);
        break;
    case FigureKind::Ellipse: ::Ellipse(dc, r.left, r.top, r.right, r.bottom); break;
    case FigureKind::Polygon: ::Polygon(dc, figure.points.data(), static_cast<int>(figure.points.size())); break;
    }
}

} // namespace

void DrawShape(CDC* dc, COLORREF penColour, COLORREF brushColour, int shape, CRect* box)
{
    if (!dc || !box)
        return;
    const HDC hdc = dc->GetSafeHdc();
    HPEN pen = ::CreatePen(PS_SOLID, 1, penColour);
    HBRUSH brush = ::CreateSolidBrush(brushColour);
    HGDIOBJ oldPen = ::SelectObject(hdc, pen);
    HGDIOBJ oldBrush = ::SelectObject(hdc, brush);

    const ShapeLayout layout = LayoutShape(shape, *box, ShapeDialect::Gdi);
    bool penInBrushColour = false;
    for (const ShapeFigure& figure : layout.figures) {
        // The null brush stays selected for the figures that follow, so a hollow figure cannot be
        // followed by a filled one in the same shape.
        if (figure.hollow)
            ::SelectObject(hdc, ::GetStockObject(NULL_BRUSH));
        // The flag makes the second pen just once, however many figures ask for it. The new pen is
        // selected before the old one is deleted, since a selected pen must not be deleted, and
        // pen then names the one to delete at the end.
        if (figure.penInBrushColour && !penInBrushColour) {
            HPEN brushColourPen = ::CreatePen(PS_SOLID, 1, brushColour);
            ::SelectObject(hdc, brushColourPen);
            ::DeleteObject(pen);
            pen = brushColourPen;
            penInBrushColour = true;
        }
        DrawFigure(hdc, figure);
    }
    *box = CRect(layout.boxAfter);

    ::SelectObject(hdc, oldPen);
    ::SelectObject(hdc, oldBrush);
    ::DeleteObject(pen);
    ::DeleteObject(brush);
}

BOOL DrawPolygon(CDC* dc, COLORREF penColour, COLORREF brushColour, POINT* points, int count)
{
    if (!dc)
        return FALSE;
    const HDC hdc = dc->GetSafeHdc();
    HPEN pen = ::CreatePen(PS_SOLID, 1, penColour);
    HBRUSH brush = ::CreateSolidBrush(brushColour);
    HGDIOBJ oldPen = ::SelectObject(hdc, pen);
    HGDIOBJ oldBrush = ::SelectObject(hdc, brush);
    // Without points nothing is painted, but the result is still that of deleting the brush.
    if (points && count > 0)
        ::Polygon(hdc, points, count);
    ::SelectObject(hdc, oldPen);
    ::SelectObject(hdc, oldBrush);
    ::DeleteObject(pen);
    return ::DeleteObject(brush);
}
