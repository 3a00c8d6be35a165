// Scan conversion of the integer figures in device coordinates, with the
// pixel conventions of the original: a box (l, t, r, b) covers columns l to
// r - 1 and rows t to b - 1; a line leaves out its last pixel; a polygon
// covers the pixels whose centres lie inside it (a centre on a left or top
// edge counts, one on a right or bottom edge does not).
#pragma once

#include "Platform/Gdi/Region.h"

#include <vector>

namespace Raster {

// Figures are cut to a limit rectangle (the part that can be seen), so a
// huge figure costs no more than the area it can touch.
constexpr RECT kNoLimit{-(1 << 28), -(1 << 28), 1 << 28, 1 << 28};

// Appends the pixels of the line from (x0, y0) to (x1, y1), the end left
// out. Ties between two rows (or columns) go to the one nearer the start.
void LinePoints(int x0, int y0, int x1, int y1, const RECT& limit, std::vector<POINT>& out);

// The ellipse inscribed in the box: it touches all four sides; an even
// extent repeats the middle column or row.
std::vector<Span> EllipseSpans(int left, int top, int right, int bottom, const RECT& limit = kNoLimit);
// A box with its corners rounded by quarters of an ellipse of
// cornerWidth x cornerHeight.
std::vector<Span> RoundRectSpans(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight,
                                 const RECT& limit = kNoLimit);
// The inside of polygons (each closed implicitly), ALTERNATE or WINDING.
std::vector<Span> PolygonSpans(const std::vector<std::vector<POINT>>& polygons, int fillMode,
                               const RECT& limit = kNoLimit);

// The pixels of a set with a 4-neighbour outside it: the one-pixel outline
// of a filled figure.
Region Boundary(const Region& set);
// The pixels a round pen of the given width covers when centred on each of
// the points (a width of 1 or less covers the points themselves).
Region Stamp(const std::vector<POINT>& points, int width);

} // namespace Raster
