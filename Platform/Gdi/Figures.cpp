/*
 * Turns pen outlines and fills into pixel regions and paints them on a context's target surface. A
 * caller gathers device points, gets a Stroke for them from the context's current pen, and hands
 * it with a fill region to the painting step, which applies brush, pen and background colour.
 * Ellipses reach the same path as polygons of rounded points.
 */
#include "Platform/Gdi/Figures.h"

#include "Platform/Gdi/Paint.h"

#include <cmath>

namespace {

// Dash patterns of the styled one-pixel pens: lengths alternately on and off.
std::vector<int> DashPattern(UINT style)
{
    // An empty pattern means the pen is not dashed. Each pattern has an even number of parts, so
    // the on/off parity survives the wrap to part 0.
    switch (style) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    default: return {};
    }
}

} // namespace

Stroke StrokePoints(DeviceContext& dc, const std::vector<POINT>& points, bool closed)
{
    Stroke stroke;
    const GdiPen& pen = *dc.state.pen;
    if (pen.Style() == PS_NULL || points.empty())
        return stroke;
    std::vector<POINT> pixels;
    const RECT limit = dc.DrawLimit();
    for (size_t i = 0; i + 1 < points.size(); ++i)
        Raster::LinePoints(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, limit, pixels);
    if (closed && points.size() > 1)
        Raster::LinePoints(points.back().x, points.back().y, points[0].x, points[0].y, limit, pixels);
    const std::vector<int> dashes = DashPattern(pen.Style());
    if (dashes.empty()) {
        stroke.dashes = Raster::Stamp(pixels, pen.width);
        return stroke;
    }
    // The pattern runs on along the whole figure, pixel by pixel.
    std::vector<POINT> on, off;
    // Even parts are drawn and odd parts are gaps. With PS_DASH, pixels 0 to 17 are on, 18 to 23
    // off, and pixel 24 starts the pattern again.
    size_t part = 0;
    int left = dashes[0];
    for (const POINT& p : pixels) {
        (part % 2 == 0 ? on : off).push_back(p);
        if (--left == 0) {
            part = (part + 1) % dashes.size();
            left = dashes[part];
        }
    }
    stroke.dashes = Raster::Stamp(on, 1);
    // Where a figure crosses itself a pixel can fall in both lists; the dash wins, so it is not
    // painted twice.
    stroke.gaps = Region::Combine(Raster::Stamp(off, 1), stroke.dashes, Region::Diff);
    return stroke;
}

void PaintFigure(DeviceContext& dc, const Region& fill, const Stroke& outline)
{
    Surface* s = dc.Target();
    if (!s)
        return;
    const int rop2 = dc.state.rop2;
    // Dashes and gaps both come out of the fill, so no pixel goes through the raster operation
    // twice, which would matter for R2_XORPEN. Gaps in transparent mode thus keep what was there.
    Region outlinePixels = outline.gaps.Empty() ? outline.dashes
                                                : Region::Combine(outline.dashes, outline.gaps, Region::Or);
    if (!fill.Empty())
        PaintWithBrush(dc, outlinePixels.Empty() ? fill : Region::Combine(fill, outlinePixels, Region::Diff),
                       *dc.state.brush, rop2);
    PaintPixels(dc, outline.dashes, Paint::Solid(s->ColorToRaw(PenColor(dc))), rop2);
    if (!outline.gaps.Empty() && dc.state.bkMode == OPAQUE)
        PaintPixels(dc, outline.gaps, Paint::Solid(s->ColorToRaw(dc.Resolve(dc.state.bkColor))), rop2);
}

std::vector<POINT> EllipsePolygon(const RECT& box)
{
    std::vector<POINT> points;
    // Right and bottom are exclusive: a box from 0 to 11 has centre 5 and radius 5, so its points
    // span 0 to 10.
    const double cx = (box.left + box.right - 1) / 2.0, cy = (box.top + box.bottom - 1) / 2.0;
    const double a = (box.right - 1 - box.left) / 2.0, b = (box.bottom - 1 - box.top) / 2.0;
    // Two steps per unit of a + b, at least 16: radii of 5 and 5 give 20.
    const int steps = std::max(16, int(std::ceil((a + b) * 2)));
    for (int i = 0; i < steps; ++i) {
        double t = 2 * M_PI * i / steps;
        POINT p{LONG(std::lround(cx + a * std::cos(t))), LONG(std::lround(cy - b * std::sin(t)))};
        if (points.empty() || p.x != points.back().x || p.y != points.back().y)
            points.push_back(p);
    }
    return points;
}
