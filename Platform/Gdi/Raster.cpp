#include "Platform/Gdi/Raster.h"

#include "Platform/Gdi/WinGdi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Raster {

namespace {

// Figures larger than this are not drawn (the original refuses
// coordinates beyond 27 bits as well).
constexpr int64_t kMaxExtent = int64_t(1) << 28;

int64_t FloorDiv(int64_t n, int64_t d)
{
    int64_t q = n / d;
    if ((n % d != 0) && ((n < 0) != (d < 0)))
        --q;
    return q;
}

// Half-width of row dy (counted from the centre) of an ellipse of odd
// extents wo x ho centred on a pixel: the largest dx with the pixel
// (dx, dy) inside the ellipse whose semi-axes reach 0.4 pixel past the
// centres of the edge pixels. The edge pixels are always inside, and small
// circles come out round: 3 x 3 is a plus, 5 x 5 loses two pixels at each
// corner.
int EllipseHalfWidth(int wo, int ho, int dy)
{
    using Wide = __int128; // wide enough for boxes of any size
    // Semi-axes in tenths of a pixel.
    const int64_t a = 10 * int64_t((wo - 1) / 2) + 4, b = 10 * int64_t((ho - 1) / 2) + 4;
    const Wide a2 = Wide(a) * a, b2 = Wide(b) * b;
    auto inside = [&](int64_t dx) { return 100 * Wide(dx * dx) * b2 + 100 * Wide(int64_t(dy) * dy) * a2 <= a2 * b2; };
    const double ratio = 1.0 - (100.0 * dy * dy) / (double(b) * b);
    int64_t dx = ratio > 0 ? int64_t(std::sqrt(ratio) * a / 10.0) : 0;
    dx = std::min<int64_t>(dx, (wo - 1) / 2);
    while (dx > 0 && !inside(dx))
        --dx;
    while (dx < (wo - 1) / 2 && inside(dx + 1))
        ++dx;
    return int(dx);
}

// The first index in [lo, hi) for which a monotone predicate holds (hi if none).
template <class P>
int64_t FirstWhere(int64_t lo, int64_t hi, P holds)
{
    while (lo < hi) {
        int64_t mid = lo + (hi - lo) / 2;
        if (holds(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

} // namespace

void LinePoints(int x0, int y0, int x1, int y1, const RECT& limit, std::vector<POINT>& out)
{
    const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
    const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
    const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    const bool xMajor = adx >= ady;
    const int64_t major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
    auto point = [&](int64_t i) {
        const int64_t step = FloorDiv(2 * i * minor + major - 1, 2 * major);
        return xMajor ? POINT{LONG(x0 + sx * i), LONG(y0 + sy * step)} : POINT{LONG(x0 + sx * step), LONG(y0 + sy * i)};
    };
    // Both coordinates move monotonically with i: keep the stretch of the
    // line that lies within the limit.
    auto beyondStart = [&](int64_t i, bool xAxis) {
        POINT p = point(i);
        LONG v = xAxis ? p.x : p.y;
        int sign = xAxis ? sx : sy;
        return sign > 0 ? v >= (xAxis ? limit.left : limit.top) : v < (xAxis ? limit.right : limit.bottom);
    };
    auto pastEnd = [&](int64_t i, bool xAxis) {
        POINT p = point(i);
        LONG v = xAxis ? p.x : p.y;
        int sign = xAxis ? sx : sy;
        return sign > 0 ? v >= (xAxis ? limit.right : limit.bottom) : v < (xAxis ? limit.left : limit.top);
    };
    int64_t first = std::max(FirstWhere(0, major, [&](int64_t i) { return beyondStart(i, true); }),
                             FirstWhere(0, major, [&](int64_t i) { return beyondStart(i, false); }));
    int64_t end = std::min(FirstWhere(0, major, [&](int64_t i) { return pastEnd(i, true); }),
                           FirstWhere(0, major, [&](int64_t i) { return pastEnd(i, false); }));
    for (int64_t i = first; i < end; ++i)
        out.push_back(point(i));
}

std::vector<Span> EllipseSpans(int left, int top, int right, int bottom, const RECT& limit)
{
    std::vector<Span> spans;
    const int64_t w = int64_t(right) - left, h = int64_t(bottom) - top;
    if (w <= 0 || h <= 0 || w > kMaxExtent || h > kMaxExtent)
        return spans;
    // An even extent is drawn as the odd one below it with the middle column
    // (row) repeated, so the figure reaches every side of the box.
    const int wo = int(w - (1 - w % 2)), ho = int(h - (1 - h % 2));
    const int cx = (wo - 1) / 2, cy = (ho - 1) / 2;
    const int64_t firstRow = std::max<int64_t>(0, int64_t(limit.top) - top);
    const int64_t endRow = std::min<int64_t>(h, int64_t(limit.bottom) - top);
    for (int64_t j = firstRow; j < endRow; ++j) {
        int64_t jo = j <= cy ? j : j - (h - ho);
        int dx = EllipseHalfWidth(wo, ho, int(std::llabs(jo - cy)));
        int x0 = std::max<int64_t>(left + int64_t(cx) - dx, limit.left);
        int x1 = std::min<int64_t>(left + int64_t(cx) + dx + 1 + (w - wo), limit.right);
        if (x0 < x1)
            spans.push_back(Span{int(top + j), x0, x1});
    }
    return spans;
}

std::vector<Span> RoundRectSpans(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight,
                                 const RECT& limit)
{
    const int64_t w = int64_t(right) - left, h = int64_t(bottom) - top;
    std::vector<Span> spans;
    if (w <= 0 || h <= 0 || w > kMaxExtent || h > kMaxExtent)
        return spans;
    const int64_t ew = std::clamp<int64_t>(cornerWidth, 0, w), eh = std::clamp<int64_t>(cornerHeight, 0, h);
    const int64_t firstRow = std::max<int64_t>(0, int64_t(limit.top) - top);
    const int64_t endRow = std::min<int64_t>(h, int64_t(limit.bottom) - top);
    const bool rounded = ew >= 2 && eh >= 2;
    // The corner ellipse as EllipseSpans draws it in the box (0, 0, ew, eh).
    const int wo = int(ew - (1 - ew % 2)), ho = int(eh - (1 - eh % 2));
    const int cx = (wo - 1) / 2, cy = (ho - 1) / 2;
    const int64_t roundedRows = rounded ? eh / 2 : 0; // at the top and at the bottom
    for (int64_t j = firstRow; j < endRow; ++j) {
        int64_t x0 = left, x1 = right;
        int64_t row = j < roundedRows ? j : (j >= h - roundedRows ? eh - (h - j) : -1);
        if (row >= 0) {
            int64_t ro = row <= cy ? row : row - (eh - ho);
            int dx = EllipseHalfWidth(wo, ho, int(std::llabs(ro - cy)));
            x0 = left + cx - dx;
            x1 = right - (ew - (cx + dx + 1 + (ew - wo)));
        }
        x0 = std::max<int64_t>(x0, limit.left);
        x1 = std::min<int64_t>(x1, limit.right);
        if (x0 < x1)
            spans.push_back(Span{int(top + j), int(x0), int(x1)});
    }
    return spans;
}

std::vector<Span> PolygonSpans(const std::vector<std::vector<POINT>>& polygons, int fillMode, const RECT& limit)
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
    minY = std::max<int64_t>(minY, limit.top);
    maxY = std::min<int64_t>(maxY, limit.bottom);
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
            else if (before && !after) {
                const int64_t x0 = std::max<int64_t>(start, limit.left);
                const int64_t x1 = std::min<int64_t>(crossings[i].first, limit.right);
                if (x0 < x1)
                    spans.push_back(Span{int(y), int(x0), int(x1)});
            }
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
