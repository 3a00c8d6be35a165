/*
 * Translates a shape number and a rectangle into an ordered list of simple figures plus the box
 * the caller gets back, without drawing anything. LayoutShape picks the case, PolygonPoints
 * supplies most corner lists, and Arrow combines a shaft with a triangle from the same lists. The
 * dialect decides the figures of a few shapes, while the gdiplus flags on a figure carry fill and
 * outline choices. Coordinates are whole pixels, and divisions drop the remainder.
 */
#include "ReUse/GdiDrawing/ShapeTable.h"

namespace {

// Edges rather than a size, so an inverted rectangle gives a negative width or height.
struct Box {
    LONG l, t, r, b;
    LONG w() const { return r - l; }
    LONG h() const { return b - t; }
};

Box FromRect(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }
RECT ToRect(const Box& box) { return {box.l, box.t, box.r, box.b}; }

// Both painters fill and outline a figure unless the table says otherwise.
ShapeFigure Figure(FigureKind kind, const Box& box, bool gdiplusFill = true, bool gdiplusOutline = true)
{
    ShapeFigure figure;
    figure.kind = kind;
    figure.box = ToRect(box);
    figure.gdiplusFill = gdiplusFill;
    figure.gdiplusOutline = gdiplusOutline;
    return figure;
}

ShapeFigure Polygon(std::vector<POINT> points, bool gdiplusFill = true, bool gdiplusOutline = true)
{
    ShapeFigure figure;
    figure.kind = FigureKind::Polygon;
    figure.points = std::move(points);
    figure.gdiplusFill = gdiplusFill;
    figure.gdiplusOutline = gdiplusOutline;
    return figure;
}

// The polygons of shapes 4 to 11, 23 and 24 (and of 21's first part).
std::vector<POINT> PolygonPoints(int shape, const Box& x)
{
    // Corners are listed in outline order. Multiplying before dividing keeps 2 * w / 3 closest to
    // two thirds: a width of 11 gives 7, where 2 * (w / 3) would give 6.
    const LONG w = x.w(), h = x.h();
    switch (shape) {
    case 4: return {{x.l, x.t + h / 2}, {x.r, x.t}, {x.r, x.b}};
    case 5: return {{x.l, x.t}, {x.r, x.t + h / 2}, {x.l, x.b}};
    case 6: return {{x.l + w / 2, x.t}, {x.r, x.b}, {x.l, x.b}};
    case 7: return {{x.l, x.t}, {x.r, x.t}, {x.l + w / 2, x.b}};
    case 8:
        return {{x.l, x.t + h / 3},     {x.l + w / 3, x.t}, {x.l + 2 * w / 3, x.t}, {x.r, x.t + h / 3},
                {x.r, x.t + 2 * h / 3}, {x.l + 2 * w / 3, x.b}, {x.l + w / 3, x.b}, {x.l, x.t + 2 * h / 3}};
    case 9: return {{x.l, x.t + h / 2}, {x.l + w / 2, x.t}, {x.r, x.t + h / 2}, {x.l + w / 2, x.b}};
    case 10: return {{x.l, x.t + h / 2}, {x.l + w / 2, x.t}, {x.r, x.t + h / 2}, {x.r, x.b}, {x.l, x.b}};
    case 11:
        return {{x.l, x.t + h / 2}, {x.l + w / 3, x.t},     {x.l + 2 * w / 3, x.t},
                {x.r, x.t + h / 2}, {x.l + 2 * w / 3, x.b}, {x.l + w / 3, x.b}};
    // The third corner is a notch in the middle of the box: for (0, 0, 20, 10) the points are (0,
    // 5), (20, 0), (10, 5) and (20, 10), a barbed head pointing left. Shape 24 mirrors it.
    case 23: return {{x.l, x.t + h / 2}, {x.r, x.t}, {x.l + w / 2, x.t + h / 2}, {x.r, x.b}};
    case 24: return {{x.l, x.t}, {x.r, x.t + h / 2}, {x.l, x.b}, {x.l + w / 2, x.t + h / 2}};
    default: return {};
    }
}

// Shapes 2, 3 and 13 of the GDI painter take 3 pixels (1 for a box of
// height 10 or less) off the top and the bottom.
Box Narrowed(Box box)
{
    // A height of 11 loses 6 and keeps 5, while a height of 10 loses 2 and keeps 8.
    const LONG by = box.h() > 10 ? 3 : 1;
    box.t += by;
    box.b -= by;
    return box;
}

// Nothing is clamped: a box narrower than twice the inset comes out with its edges crossed.
Box Inset(const Box& box, LONG by) { return {box.l + by, box.t + by, box.r - by, box.b - by}; }

// An arrow: its shaft, then the triangle of `head` in the strip.
void Arrow(ShapeLayout& layout, const Box& shaft, const Box& strip, int head)
{
    // The shaft goes first so that the head is painted over the end they share.
    layout.figures.push_back(Figure(FigureKind::Rectangle, shaft, false, true));
    layout.figures.push_back(Polygon(PolygonPoints(head, strip)));
    layout.boxAfter = ToRect(strip);
}

} // namespace

ShapeLayout LayoutShape(int shape, const RECT& rect, ShapeDialect dialect)
{
    const bool gdi = dialect == ShapeDialect::Gdi;
    const Box x = FromRect(rect);
    const LONG w = x.w(), h = x.h();
    ShapeLayout layout;
    // Stays as it is for shapes that reduce nothing, including unknown numbers, which return an
    // empty figure list.
    layout.boxAfter = rect;
    switch (shape) {
    case 0: layout.figures.push_back(Figure(FigureKind::Rectangle, x)); break;
    // Shapes 1 and 3 yield no figures at all outside the GDI dialect.
    case 1:
        if (gdi)
            layout.figures.push_back(Figure(FigureKind::RoundRect, x));
        break;
    case 2:
        if (gdi) {
            layout.boxAfter = ToRect(Narrowed(x));
            layout.figures.push_back(Figure(FigureKind::Rectangle, Narrowed(x)));
        } else {
            layout.figures.push_back(Figure(FigureKind::Rectangle, x, true, false));
        }
        break;
    case 3:
        if (gdi) {
            layout.boxAfter = ToRect(Narrowed(x));
            layout.figures.push_back(Figure(FigureKind::RoundRect, Narrowed(x)));
        }
        break;
    case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 23: case 24:
        layout.figures.push_back(Polygon(PolygonPoints(shape, x)));
        break;
    case 12: layout.figures.push_back(Figure(FigureKind::Ellipse, x)); break;
    case 13:
        if (gdi)
            layout.boxAfter = ToRect(Narrowed(x));
        layout.figures.push_back(Figure(FigureKind::Ellipse, gdi ? Narrowed(x) : x));
        break;
    case 14:
        // Three nested rings, outermost first. Being hollow they leave the background visible
        // between the lines, and the GDI dialect hands back the box of the innermost one.
        for (LONG by : {0, 2, 4}) {
            ShapeFigure ring = Figure(FigureKind::Ellipse, Inset(x, by), false, true);
            ring.hollow = true;
            layout.figures.push_back(ring);
        }
        if (gdi)
            layout.boxAfter = ToRect(Inset(x, 4));
        break;
    case 15:
        // The inset comes from the width alone but applies to all four sides: a 60 x 30 box gives
        // 10 and a rectangle of (10, 10, 50, 20). The diamond of shape 9 is then laid over it.
        layout.figures.push_back(Figure(FigureKind::Rectangle, Inset(x, w / 6), false, true));
        layout.figures.push_back(Polygon(PolygonPoints(9, x)));
        break;
    case 16:
        // Two crossing bars: in a 40 x 20 box they are (0, 5, 40, 15) and (10, 0, 30, 20).
        layout.figures.push_back(Figure(FigureKind::Rectangle, {x.l, x.t + h / 4, x.r, x.b - h / 4}, false, true));
        layout.figures.push_back(Figure(FigureKind::Rectangle, {x.l + w / 4, x.t, x.r - w / 4, x.b}, false, true));
        break;
    case 17:
        // The last argument selects the head's triangle: 4 points left, 5 right, 6 up and 7 down,
        // each filling a strip kArrowHeadDepth deep at that edge. The arrows return this strip as
        // boxAfter in both dialects.
        Arrow(layout, {x.l + 3, x.t + h / 3, x.r, x.b - h / 3}, {x.l, x.t, x.l + kArrowHeadDepth, x.b}, 4);
        break;
    case 18:
        Arrow(layout, {x.l, x.t + h / 4, x.r, x.b - h / 4}, {x.r - kArrowHeadDepth, x.t, x.r, x.b}, 5);
        break;
    case 19:
        Arrow(layout, {x.l + w / 4, x.t, x.r - w / 4, x.b}, {x.l, x.t, x.r, x.t + kArrowHeadDepth}, 6);
        break;
    case 20:
        Arrow(layout, {x.l + w / 4, x.t, x.r - w / 4, x.b}, {x.l, x.b - kArrowHeadDepth, x.r, x.b}, 7);
        break;
    case 21:
        // A slanted band from the upper left to the lower right: in a 40 x 40 box its corners are
        // (0, 10), (10, 0), (40, 30) and (30, 40).
        layout.figures.push_back(
            Polygon({{x.l, x.t + h / 4}, {x.l + w / 4, x.t}, {x.r, x.b - h / 4}, {x.r - w / 4, x.b}}, false, true));
        layout.figures.push_back(Polygon({{x.l, x.t}, {x.l + w / 2, x.t}, {x.l, x.t + h / 2}}, false, true));
        break;
    case 22: {
        // The centre has to come before the petals, because DrawShape never goes back to the first
        // pen once a figure has asked for the brush colour.
        layout.figures.push_back(
            Figure(FigureKind::Ellipse, {x.l + w / 3, x.t + h / 3, x.r - w / 3, x.b - h / 3}, false, true));
        // Top, bottom, right and left petal. In a 40 x 40 box the top one is (10, 0, 30, 20) and
        // the right one (20, 10, 40, 30), so neighbours overlap and the later one lies on top.
        const Box petals[] = {{x.l + w / 4, x.t, x.r - w / 4, x.b - h / 2},
                              {x.l + w / 4, x.t + h / 2, x.r - w / 4, x.b},
                              {x.l + w / 2, x.t + h / 4, x.r, x.b - h / 4},
                              {x.l, x.t + h / 4, x.r - w / 2, x.b - h / 4}};
        for (const Box& petal : petals) {
            ShapeFigure figure = Figure(FigureKind::Ellipse, petal, false, true);
            figure.penInBrushColour = true;
            layout.figures.push_back(figure);
        }
        break;
    }
    default: break;
    }
    return layout;
}
