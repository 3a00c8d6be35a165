// The pixels of pen strokes and filled figures in device coordinates, as
// the drawing calls and the path calls of a context both need them.
#pragma once

#include "Platform/Gdi/DeviceContext.h"
#include "Platform/Gdi/Raster.h"

// What a pen puts down: the dashes, and the gaps of a styled pen (painted
// in the background colour when the background mode is opaque).
struct Stroke {
    Region dashes;
    Region gaps;
};

// The stroke of the context's pen along device points; a closed figure
// also runs from the last point back to the first. An open figure leaves
// out its last pixel.
Stroke StrokePoints(DeviceContext& dc, const std::vector<POINT>& points, bool closed);

// Paints a figure: the fill with the brush where the outline does not lie,
// then the outline with the pen, both through the binary raster operation.
void PaintFigure(DeviceContext& dc, const Region& fill, const Stroke& outline);

// The outline of a filled set for the context's pen: the set's one-pixel
// boundary for a thin pen; for a wide pen the ring between the set grown
// and shrunk by half the width (inside the box for PS_INSIDEFRAME). `make`
// builds the set of a box.
template <class MakeSet>
void ShapeWithPen(const DeviceContext& dc, RECT box, MakeSet make, Region& fill, Stroke& outline)
{
    const GdiPen& pen = *dc.state.pen;
    if (pen.Style() == PS_NULL) {
        // Without a pen the figure is one pixel smaller in each direction.
        fill = make(RECT{box.left, box.top, box.right - 1, box.bottom - 1});
        return;
    }
    const int w = pen.width;
    if (w <= 1) {
        Region set = make(box);
        outline.dashes = Raster::Boundary(set);
        fill = Region::Combine(set, outline.dashes, Region::Diff);
        return;
    }
    RECT outer = box;
    if (pen.Style() != PS_INSIDEFRAME)
        outer = RECT{box.left - w / 2, box.top - w / 2, box.right + (w - 1) / 2, box.bottom + (w - 1) / 2};
    RECT inner{outer.left + w, outer.top + w, outer.right - w, outer.bottom - w};
    fill = make(inner);
    outline.dashes = Region::Combine(make(outer), fill, Region::Diff);
}

// Flattened ellipse outline through the centres of the box's edge pixels,
// used when ellipses and arcs go into a path.
std::vector<POINT> EllipsePolygon(const RECT& box);
