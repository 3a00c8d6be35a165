#include "Platform/Gdi/Raster.h"

#include "Platform/Gdi/WinGdi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Raster {

namespace {

int64_t FloorDiv(int64_t n, int64_t d)
{
    int64_t q = n / d;
    if ((n % d != 0) && ((n < 0) != (d < 0)))
        --q;
    return q;
}

// Half-widths of the rows of a quarter ellipse of odd extents wo x ho
// (centre on a pixel): entry dy is the largest dx with the pixel (dx, dy)
// inside the ellipse through the outer edges of the box.
std::vector<int> QuarterEllipse(int wo, int ho)
{
    std::vector<int> half((ho - 1) / 2 + 1);
    const int64_t w2 = int64_t(wo) * wo, h2 = int64_t(ho) * ho;
    int dx = (wo - 1) / 2;
    for (int dy = 0; dy < int(half.size()); ++dy) {
        while (dx > 0 && 4 * int64_t(dx) * dx * h2 + 4 * int64_t(dy) * dy * w2 > w2 * h2)
            --dx;
        half[dy] = dx;
    }
    return half;
}

} // namespace

void LinePoints(int x0, int y0, int x1, int y1, std::vector<POINT>& out)
{
    const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
    const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
    const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    if (adx >= ady) {
        for (int64_t i = 0; i < adx; ++i) {
            int64_t step = FloorDiv(2 * i * ady + adx - 1, 2 * adx);
            out.push_back(POINT{LONG(x0 + sx * i), LONG(y0 + sy * step)});
        }
    } else {
        for (int64_t i = 0; i < ady; ++i) {
            int64_t step = FloorDiv(2 * i * adx + ady - 1, 2 * ady);
            out.push_back(POINT{LONG(x0 + sx * step), LONG(y0 + sy * i)});
        }
    }
}

std::vector<Span> EllipseSpans(int left, int top, int right, int bottom)
{
    std::vector<Span> spans;
    const int w = right - left, h = bottom - top;
    if (w <= 0 || h <= 0)
        return spans;
    // An even extent is drawn as the odd one below it with the middle column
    // (row) repeated, so the figure reaches every side of the box.
    const int wo = w - (1 - w % 2), ho = h - (1 - h % 2);
    const std::vector<int> half = QuarterEllipse(wo, ho);
    const int cx = (wo - 1) / 2, cy = (ho - 1) / 2;
    for (int j = 0; j < h; ++j) {
        int jo = j <= cy ? j : j - (h - ho);
        int dx = half[std::abs(jo - cy)];
        spans.push_back(Span{top + j, left + cx - dx, left + cx + dx + 1 + (w - wo)});
    }
    return spans;
}

std::vector<Span> RoundRectSpans(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
    const int w = right - left, h = bottom - top;
    std::vector<Span> spans;
    if (w <= 0 || h <= 0)
        return spans;
    const int ew = std::clamp(cornerWidth, 0, w), eh = std::clamp(cornerHeight, 0, h);
    if (ew < 2 || eh < 2) {
        for (int y = top; y < bottom; ++y)
            spans.push_back(Span{y, left, right});
        return spans;
    }
    const std::vector<Span> corner = EllipseSpans(0, 0, ew, eh);
    const int rounded = eh / 2; // rows rounded at the top and at the bottom
    for (int j = 0; j < h; ++j) {
        int row = j < rounded ? j : (j >= h - rounded ? eh - (h - j) : -1);
        if (row < 0) {
            spans.push_back(Span{top + j, left, right});
            continue;
        }
        const Span& c = corner[row];
        spans.push_back(Span{top + j, left + c.x0, right - (ew - c.x1)});
    }
    return spans;
}

std::vector<Span> PolygonSpans(const std::vector<std::vector<POINT>>& polygons, int fillMode)
{
    struct Edge {
        int64_t x0, y0, x1, y1;
        int direction;
    };
    std::vector<Edge> edges;
    int64_t minY = INT32_MAX, maxY = INT32_MIN;
    for (const auto& polygon : polygons) {
        const size_t n = polygon.size();
        for (size_t i = 0; i < n; ++i) {
            const POINT& a = polygon[i];
            const POINT& b = polygon[(i + 1) % n];
            if (a.y == b.y)
                continue;
            if (a.y < b.y)
                edges.push_back(Edge{a.x, a.y, b.x, b.y, 1});
            else
                edges.push_back(Edge{b.x, b.y, a.x, a.y, -1});
            minY = std::min<int64_t>(minY, std::min(a.y, b.y));
            maxY = std::max<int64_t>(maxY, std::max(a.y, b.y));
        }
    }
    std::vector<Span> spans;
    std::vector<std::pair<int64_t, int>> crossings;
    for (int64_t y = minY; y < maxY; ++y) {
        crossings.clear();
        const int64_t y2 = 2 * y + 1; // the row's centre, doubled
        for (const Edge& e : edges) {
            if (2 * e.y0 > y2 || 2 * e.y1 < y2)
                continue;
            // First pixel whose centre lies at or right of the crossing:
            // ceil(x - 1/2) with x = x0 + (y + 1/2 - y0) (x1 - x0) / (y1 - y0).
            const int64_t d = 2 * (e.y1 - e.y0);
            const int64_t n = 2 * e.x0 * (e.y1 - e.y0) + (y2 - 2 * e.y0) * (e.x1 - e.x0) - (e.y1 - e.y0);
            crossings.emplace_back(-FloorDiv(-n, d), e.direction);
        }
        std::sort(crossings.begin(), crossings.end());
        int winding = 0;
        int64_t start = 0;
        for (size_t i = 0; i < crossings.size(); ++i) {
            bool before = fillMode == WINDING ? winding != 0 : (i % 2) == 1;
            winding += crossings[i].second;
            bool after = fillMode == WINDING ? winding != 0 : (i % 2) == 0;
            if (!before && after)
                start = crossings[i].first;
            else if (before && !after && crossings[i].first > start)
                spans.push_back(Span{int(y), int(start), int(crossings[i].first)});
        }
    }
    return spans;
}

Region Boundary(const Region& set)
{
    Region inner = set;
    const int offsets[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& o : offsets) {
        Region moved = set;
        moved.Offset(o[0], o[1]);
        inner = Region::Combine(inner, moved, Region::And);
    }
    return Region::Combine(set, inner, Region::Diff);
}

Region Stamp(const std::vector<POINT>& points, int width)
{
    std::vector<Span> spans;
    if (width <= 1) {
        spans.reserve(points.size());
        for (const POINT& p : points)
            spans.push_back(Span{int(p.y), int(p.x), int(p.x) + 1});
        return Region::FromSpans(std::move(spans));
    }
    // The pen's footprint: a disc of the pen's diameter, centred on the pixel
    // for odd widths and on its top-left corner for even ones.
    std::vector<Span> footprint;
    const double c = (width % 2 == 0) ? 0.5 : 0.0, r2 = width * width / 4.0;
    for (int dy = -width / 2; dy <= (width - 1) / 2; ++dy) {
        int x0 = 1, x1 = 0;
        for (int dx = -width / 2; dx <= (width - 1) / 2; ++dx) {
            if ((dx + c) * (dx + c) + (dy + c) * (dy + c) <= r2) {
                x0 = std::min(x0, dx);
                x1 = std::max(x1, dx + 1);
            }
        }
        if (x0 < x1)
            footprint.push_back(Span{dy, x0, x1});
    }
    spans.reserve(points.size() * footprint.size());
    for (const POINT& p : points)
        for (const Span& f : footprint)
            spans.push_back(Span{int(p.y) + f.y, int(p.x) + f.x0, int(p.x) + f.x1});
    return Region::FromSpans(std::move(spans));
}

} // namespace Raster
