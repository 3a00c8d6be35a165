// Pixels, lines and filled figures, and the rectangle fills of the window
// interface.
#include "Platform/Gdi/Figures.h"
#include "Platform/Gdi/Paint.h"
#include "Platform/Gdi/PathRecorder.h"
#include "Platform/Gdi/Raster.h"
#include "Platform/Gdi/TurnedFigures.h"

#include <cmath>

namespace {

std::vector<POINT> ToDevice(const DeviceContext& dc, const POINT* points, int count)
{
    std::vector<POINT> out;
    out.reserve(count > 0 ? count : 0);
    for (int i = 0; i < count; ++i)
        out.push_back(dc.ToDevice(points[i].x, points[i].y));
    return out;
}

Region EllipseSet(const RECT& box, const RECT& limit)
{
    return Region::FromSpans(Raster::EllipseSpans(box.left, box.top, box.right, box.bottom, limit));
}

// A point on the ellipse of a box along the ray from its centre through
// (x, y), in device coordinates, and the ray's angle (counter-clockwise
// on the screen, from the positive x axis).
struct RadialPoint {
    POINT point;
    double angle;
};

// Box right and bottom are exclusive, so the centre is taken between the first and last pixel. For
// box (0, 0, 11, 11) the centre is (5, 5) with radii 5; a ray through (5, 10), straight below,
// gives the point (5, 10) and the angle 3 * pi / 2.
RadialPoint Radial(const RECT& box, POINT through)
{
    const double cx = (box.left + box.right - 1) / 2.0, cy = (box.top + box.bottom - 1) / 2.0;
    // Half a pixel is the least radius, which keeps the divisions below from hitting zero for a
    // box one pixel wide or high.
    const double a = std::max(0.5, (box.right - 1 - box.left) / 2.0), b = std::max(0.5, (box.bottom - 1 - box.top) / 2.0);
    // Device y grows downwards, so it is negated to make angles run counter-clockwise on the
    // screen.
    double angle = std::atan2(-(through.y - cy), through.x - cx);
    if (through.x == cx && through.y == cy)
        angle = 0;
    const double c = std::cos(angle), s = std::sin(angle);
    // Distance from the centre to the ellipse along the ray: the t for which (t * c / a)^2 + (t *
    // s / b)^2 = 1.
    const double t = 1.0 / std::sqrt((c / a) * (c / a) + (s / b) * (s / b));
    if (angle < 0)
        angle += 2 * M_PI;
    return RadialPoint{POINT{LONG(std::lround(cx + t * c)), LONG(std::lround(cy - t * s))}, angle};
}

// The pixels of a set whose centres lie in the counter-clockwise sweep
// from angle `from` to angle `to` around the box's centre.
Region Sector(const Region& set, const RECT& box, double from, double to)
{
    const double cx = (box.left + box.right - 1) / 2.0, cy = (box.top + box.bottom - 1) / 2.0;
    // Two full turns are added because fmod keeps the sign of its argument. From 270 to 90
    // degrees: 90 - 270 + 720 = 540, and 540 mod 360 is a sweep of 180 degrees.
    double sweep = std::fmod(to - from + 4 * M_PI, 2 * M_PI);
    if (sweep == 0)
        return set; // equal ends: the whole ellipse
    std::vector<Span> spans;
    set.ForEachSpan([&](int y, int x0, int x1) {
        for (int x = x0; x < x1; ++x) {
            // The centre pixel has no angle of its own, so it takes the start angle and is kept in
            // the sector.
            double angle = (x == cx && y == cy) ? from : std::atan2(-(y - cy), x - cx);
            // atan2 can go down to -pi while from may be near 2 * pi, so one added turn would not
            // be enough here.
            if (std::fmod(angle - from + 4 * M_PI, 2 * M_PI) <= sweep)
                spans.push_back(Span{y, x, x + 1});
        }
    });
    return Region::FromSpans(std::move(spans));
}

// The pixels of a set on the side of the line a-b where `side` lies, or on it.
Region HalfPlane(const Region& set, POINT a, POINT b, POINT side)
{
    // Cross product of a-b with a-point: its sign tells the side, and 0 means on the line. With a
    // equal to b it is 0 everywhere, so the whole set is kept.
    auto cross = [&](double x, double y) { return double(b.x - a.x) * (y - a.y) - double(b.y - a.y) * (x - a.x); };
    // With a (0, 0), b (10, 0) and side (5, 5) this is 50; pixel (3, 2) gives 20 and stays, (3,
    // -2) gives -20 and goes.
    const double want = cross(side.x, side.y);
    std::vector<Span> spans;
    set.ForEachSpan([&](int y, int x0, int x1) {
        for (int x = x0; x < x1; ++x) {
            double c = cross(x, y);
            if (c == 0 || (c > 0) == (want > 0))
                spans.push_back(Span{y, x, x + 1});
        }
    });
    return Region::FromSpans(std::move(spans));
}

// Shared by the polygon calls and by the turned forms of the box figures. While a path is recorded
// the polygons are stored and nothing is painted; otherwise they are filled together, so overlaps
// follow the context's fill mode, and outlined one by one.
BOOL PolygonsOn(DeviceContext& dc, const std::vector<std::vector<POINT>>& polygons)
{
    if (IsRecordingPath(dc)) {
        for (const auto& polygon : polygons)
            PathAddFigure(dc, polygon, true);
        return TRUE;
    }
    Region fill = Region::FromSpans(Raster::PolygonSpans(polygons, dc.state.polyFillMode, dc.DrawLimit()));
    Stroke outline;
    for (const auto& polygon : polygons) {
        Stroke s = StrokePoints(dc, polygon, true);
        outline.dashes = Region::Combine(outline.dashes, s.dashes, Region::Or);
        outline.gaps = Region::Combine(outline.gaps, s.gaps, Region::Or);
    }
    outline.gaps = Region::Combine(outline.gaps, outline.dashes, Region::Diff);
    PaintFigure(dc, fill, outline);
    return TRUE;
}

// An open figure of device points, drawn with the pen or added to the path.
BOOL PolylineOn(DeviceContext& dc, std::vector<POINT> points)
{
    if (IsRecordingPath(dc)) {
        PathAddFigure(dc, std::move(points), false);
        return TRUE;
    }
    PaintFigure(dc, Region(), StrokePoints(dc, points, false));
    return TRUE;
}

using Turned::ArcKind;

// Draws in three steps for an unturned context: the full ellipse is shaped with the pen, the
// outline is cut to the swept angles, then pie or chord edges are added and the fill is trimmed to
// match. A turned context gets its outline from Turned::Arc, and a recorded path stores points
// instead of painting.
BOOL DrawArcFigure(HDC handle, ArcKind kind, int left, int top, int right, int bottom, int xStart, int yStart,
                   int xEnd, int yEnd)
{
    auto dc = LookupDC(handle);
    if (!dc)
        return FALSE;
    if (dc->Turned()) {
        std::vector<POINT> outline =
            Turned::Arc(*dc, kind, left, top, right, bottom, POINT{xStart, yStart}, POINT{xEnd, yEnd});
        return kind == ArcKind::Arc ? PolylineOn(*dc, std::move(outline)) : PolygonsOn(*dc, {outline});
    }
    const RECT box = dc->BoxToDevice(left, top, right, bottom);
    POINT start = dc->ToDevice(xStart, yStart), end = dc->ToDevice(xEnd, yEnd);
    // The code below sweeps counter-clockwise, so a clockwise arc is the same arc with its ends
    // exchanged.
    if (dc->state.arcDirection == AD_CLOCKWISE)
        std::swap(start, end);
    // The given ends need not lie on the ellipse; just their direction from the centre matters.
    const RadialPoint from = Radial(box, start), to = Radial(box, end);
    const POINT centre{(box.left + box.right - 1) / 2, (box.top + box.bottom - 1) / 2};
    if (IsRecordingPath(*dc)) {
        std::vector<POINT> points;
        if (kind == ArcKind::Pie)
            points.push_back(centre);
        const double cx = (box.left + box.right - 1) / 2.0, cy = (box.top + box.bottom - 1) / 2.0;
        for (const POINT& p : EllipsePolygon(box)) {
            double angle = std::atan2(-(p.y - cy), p.x - cx);
            // Both angles are measured from the start of the sweep, so the test also holds when it
            // crosses angle 0.
            if (std::fmod(angle - from.angle + 4 * M_PI, 2 * M_PI) <= std::fmod(to.angle - from.angle + 4 * M_PI, 2 * M_PI))
                points.push_back(p);
        }
        PathAddFigure(*dc, std::move(points), kind != ArcKind::Arc);
        return TRUE;
    }
    const GdiPen& pen = *dc->state.pen;
    Region fill;
    Stroke outline;
    const RECT limit = dc->DrawLimit();
    ShapeWithPen(*dc, box, [&](const RECT& r) { return EllipseSet(r, limit); }, fill, outline);
    outline.dashes = Sector(outline.dashes, box, from.angle, to.angle);
    outline.gaps = Region();
    if (kind == ArcKind::Arc) {
        PaintFigure(*dc, Region(), outline);
        return TRUE;
    }
    if (kind == ArcKind::Pie) {
        fill = Sector(fill, box, from.angle, to.angle);
        if (pen.Style() != PS_NULL) {
            // One open stroke covers both radii, running from the end point in to the centre and
            // out to the start point.
            Stroke radii = StrokePoints(*dc, {to.point, centre, from.point}, false);
            outline.dashes = Region::Combine(outline.dashes, radii.dashes, Region::Or);
        }
    } else {
        // The middle angle of the sweep picks the side of the chord to fill. From 270 degrees with
        // a sweep of 180 it is 360, so the side point lies 1000 pixels to the right of the centre.
        const double middle = from.angle + std::fmod(to.angle - from.angle + 4 * M_PI, 2 * M_PI) / 2;
        const double cx = (box.left + box.right - 1) / 2.0, cy = (box.top + box.bottom - 1) / 2.0;
        POINT side{LONG(std::lround(cx + 1000 * std::cos(middle))), LONG(std::lround(cy - 1000 * std::sin(middle)))};
        fill = HalfPlane(fill, from.point, to.point, side);
        if (pen.Style() != PS_NULL) {
            Stroke chord = StrokePoints(*dc, {to.point, from.point}, false);
            outline.dashes = Region::Combine(outline.dashes, chord.dashes, Region::Or);
        }
    }
    PaintFigure(*dc, fill, outline);
    return TRUE;
}

} // namespace

// ------------------------------------------------------------ pixels

COLORREF SetPixel(HDC handle, int x, int y, COLORREF color)
{
    auto dc = LookupDC(handle);
    Surface* s = dc ? dc->Target() : nullptr;
    if (!s)
        return CLR_INVALID;
    POINT p = dc->ToDevice(x, y);
    if (!dc->Visible().Contains(p.x, p.y))
        return CLR_INVALID;
    // The colour goes to the surface's own format and back, so the caller gets the colour actually
    // stored, which may differ from the one asked for.
    DWORD raw = s->ColorToRaw(dc->Resolve(color));
    s->SetRaw(p.x, p.y, raw);
    return s->RawToColor(raw);
}

BOOL SetPixelV(HDC dc, int x, int y, COLORREF color) { return SetPixel(dc, x, y, color) != CLR_INVALID; }

COLORREF GetPixel(HDC handle, int x, int y)
{
    auto dc = LookupDC(handle);
    Surface* s = dc ? dc->Target() : nullptr;
    if (!s)
        return CLR_INVALID;
    POINT p = dc->ToDevice(x, y);
    if (!dc->Visible().Contains(p.x, p.y))
        return CLR_INVALID;
    return s->RawToColor(s->GetRaw(p.x, p.y));
}

// ------------------------------------------------------------ lines

BOOL MoveToEx(HDC handle, int x, int y, LPPOINT previous)
{
    auto dc = LookupDC(handle);
    if (!dc)
        return FALSE;
    // Stored before the update so the caller gets the old position, in logical units.
    if (previous)
        *previous = dc->state.position;
    dc->state.position = POINT{x, y};
    if (IsRecordingPath(*dc))
        PathMoveTo(*dc, dc->ToDevice(x, y));
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC handle, LPPOINT position)
{
    auto dc = LookupDC(handle);
    if (!dc || !position)
        return FALSE;
    *position = dc->state.position;
    return TRUE;
}

BOOL LineTo(HDC handle, int x, int y)
{
    auto dc = LookupDC(handle);
    if (!dc)
        return FALSE;
    // The start is converted before the position moves on, or the line would begin and end at the
    // same point.
    POINT from = dc->ToDevice(dc->state.position.x, dc->state.position.y), to = dc->ToDevice(x, y);
    dc->state.position = POINT{x, y};
    if (IsRecordingPath(*dc)) {
        PathLineTo(*dc, to);
        return TRUE;
    }
    PaintFigure(*dc, Region(), StrokePoints(*dc, {from, to}, false));
    return TRUE;
}

BOOL Polyline(HDC handle, const POINT* points, int count)
{
    auto dc = LookupDC(handle);
    if (!dc || !points || count < 2)
        return FALSE;
    return PolylineOn(*dc, ToDevice(*dc, points, count));
}

BOOL PolylineTo(HDC handle, const POINT* points, DWORD count)
{
    auto dc = LookupDC(handle);
    if (!dc || !points || count == 0)
        return FALSE;
    std::vector<POINT> device{dc->ToDevice(dc->state.position.x, dc->state.position.y)};
    for (DWORD i = 0; i < count; ++i)
        device.push_back(dc->ToDevice(points[i].x, points[i].y));
    dc->state.position = points[count - 1];
    if (IsRecordingPath(*dc)) {
        for (size_t i = 1; i < device.size(); ++i)
            PathLineTo(*dc, device[i]);
        return TRUE;
    }
    PaintFigure(*dc, Region(), StrokePoints(*dc, device, false));
    return TRUE;
}

BOOL PolyPolyline(HDC handle, const POINT* points, const DWORD* counts, DWORD polylines)
{
    if (!points || !counts)
        return FALSE;
    // Polylines before a failing one have already been drawn or recorded when FALSE is returned.
    // Zero polylines succeed.
    for (DWORD i = 0; i < polylines; ++i) {
        if (!Polyline(handle, points, int(counts[i])))
            return FALSE;
        points += counts[i];
    }
    return TRUE;
}

// ------------------------------------------------------------ figures

BOOL Rectangle(HDC handle, int left, int top, int right, int bottom)
{
    auto dc = LookupDC(handle);
    if (!dc)
        return FALSE;
    if (dc->Turned())
        return PolygonsOn(*dc, {Turned::Box(*dc, left, top, right, bottom)});
    const RECT box = dc->BoxToDevice(left, top, right, bottom);
    if (IsRecordingPath(*dc)) {
        // In a path the rectangle runs through its edge pixels.
        PathAddFigure(*dc,
                      {POINT{box.left, box.top}, POINT{box.right - 1, box.top}, POINT{box.right - 1, box.bottom - 1},
                       POINT{box.left, box.bottom - 1}},
                      true);
        return TRUE;
    }
    if (box.right <= box.left || box.bottom <= box.top)
        return TRUE;
    const UINT style = dc->state.pen->Style();
    Region fill;
    Stroke outline;
    // A thin dashed pen is traced along the edge pixels as one closed figure, and the fill keeps
    // one pixel clear of it: box (0, 0, 10, 10) is filled from 1 to 9. Other pens take the
    // ShapeWithPen route.
    if (dc->state.pen->width <= 1 && style >= PS_DASH && style <= PS_DASHDOTDOT) {
        outline = StrokePoints(*dc,
                               {POINT{box.left, box.top}, POINT{box.right - 1, box.top},
                                POINT{box.right - 1, box.bottom - 1}, POINT{box.left, box.bottom - 1}},
                               true);
        fill = Region::FromRect(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1);
    } else {
        ShapeWithPen(*dc, box, [](const RECT& r) { return Region::FromRect(r.left, r.top, r.right, r.bottom); },
                     fill, outline);
    }
    PaintFigure(*dc, fill, outline);
    return TRUE;
}

BOOL Ellipse(HDC handle, int left, int top, int right, int bottom)
{
    auto dc = LookupDC(handle);
    if (!dc)
        return FALSE;
    if (dc->Turned())
        return PolygonsOn(*dc, {Turned::Ellipse(*dc, left, top, right, bottom)});
    const RECT box = dc->BoxToDevice(left, top, right, bottom);
    if (IsRecordingPath(*dc)) {
        PathAddFigure(*dc, EllipsePolygon(box), true);
        return TRUE;
    }
    Region fill;
    Stroke outline;
    // The limit applies to the painted ellipse only; the path branch above records the full
    // outline.
    const RECT limit = dc->DrawLimit();
    ShapeWithPen(*dc, box, [&](const RECT& r) { return EllipseSet(r, limit); }, fill, outline);
    PaintFigure(*dc, fill, outline);
    return TRUE;
}

BOOL RoundRect(HDC handle, int left, int top, int right, int bottom, int width, int height)
{
    auto dc = LookupDC(handle);
    if (!dc)
        return FALSE;
    if (dc->Turned())
        return PolygonsOn(*dc, {Turned::RoundRect(*dc, left, top, right, bottom, width, height)});
    const RECT box = dc->BoxToDevice(left, top, right, bottom);
    const int w = std::abs(width), h = std::abs(height);
    const RECT limit = dc->DrawLimit();
    auto make = [w, h, limit](const RECT& r) {
        return Region::FromSpans(Raster::RoundRectSpans(r.left, r.top, r.right, r.bottom, w, h, limit));
    };
    if (IsRecordingPath(*dc)) {
        Region set = make(box);
        // The outline of the rounded box, as the boundary's row ends.
        std::vector<POINT> rightSide, leftSide;
        set.ForEachSpan([&](int y, int x0, int x1) {
            rightSide.push_back(POINT{x1 - 1, y});
            leftSide.push_back(POINT{x0, y});
        });
        // Right ends in row order followed by left ends in reverse make one closed loop: rows 0,
        // 1, 2 give right 0, 1, 2, then left 2, 1, 0. This relies on ForEachSpan visiting the rows
        // in order.
        std::vector<POINT> points(rightSide.begin(), rightSide.end());
        points.insert(points.end(), leftSide.rbegin(), leftSide.rend());
        PathAddFigure(*dc, std::move(points), true);
        return TRUE;
    }
    Region fill;
    Stroke outline;
    ShapeWithPen(*dc, box, make, fill, outline);
    PaintFigure(*dc, fill, outline);
    return TRUE;
}

BOOL Polygon(HDC handle, const POINT* points, int count)
{
    auto dc = LookupDC(handle);
    if (!dc || !points || count < 2)
        return FALSE;
    return PolygonsOn(*dc, {ToDevice(*dc, points, count)});
}

BOOL PolyPolygon(HDC handle, const POINT* points, const INT* counts, int polygons)
{
    auto dc = LookupDC(handle);
    if (!dc || !points || !counts || polygons <= 0)
        return FALSE;
    std::vector<std::vector<POINT>> all;
    for (int i = 0; i < polygons; ++i) {
        // Every count is checked before painting starts, so a bad one leaves the target unchanged,
        // unlike in PolyPolyline.
        if (counts[i] < 2)
            return FALSE;
        all.push_back(ToDevice(*dc, points, counts[i]));
        points += counts[i];
    }
    return PolygonsOn(*dc, all);
}

BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    return DrawArcFigure(dc, ArcKind::Arc, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}

BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    return DrawArcFigure(dc, ArcKind::Pie, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}

BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    return DrawArcFigure(dc, ArcKind::Chord, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}

// Collects the connected area around the start as spans and paints it in one go at the end, so the
// new pixels never affect the test of which pixels belong.
BOOL ExtFloodFill(HDC handle, int x, int y, COLORREF color, UINT type)
{
    auto dc = LookupDC(handle);
    Surface* s = dc ? dc->Target() : nullptr;
    if (!s)
        return FALSE;
    const POINT start = dc->ToDevice(x, y);
    const Region visible = dc->Visible();
    // This check has to come before the first use of fillable, which reads the surface before it
    // looks at the visible region.
    if (!visible.Contains(start.x, start.y))
        return FALSE;
    const DWORD key = s->ColorToRaw(dc->Resolve(color));
    auto fillable = [&](int px, int py) {
        bool same = s->GetRaw(px, py) == key;
        // FLOODFILLSURFACE spreads over pixels equal to the colour; other types spread until they
        // meet it.
        return (type == FLOODFILLSURFACE ? same : !same) && visible.Contains(px, py);
    };
    if (!fillable(start.x, start.y))
        return FALSE;
    // Scan-line fill: runs of fillable pixels, seeds above and below them.
    std::vector<BYTE> seen(size_t(s->Width()) * s->Height(), 0);
    // An explicit stack replaces recursion, so a large area cannot exhaust the call stack.
    std::vector<POINT> stack{start};
    std::vector<Span> spans;
    while (!stack.empty()) {
        POINT p = stack.back();
        stack.pop_back();
        // The same pixel can be pushed from the rows above and below, or be swallowed by a run
        // after it was pushed.
        if (seen[size_t(p.y) * s->Width() + p.x])
            continue;
        int x0 = p.x, x1 = p.x + 1;
        // The bounds test must come first, because the others index the surface and seen.
        while (x0 > 0 && !seen[size_t(p.y) * s->Width() + x0 - 1] && fillable(x0 - 1, p.y))
            --x0;
        while (x1 < s->Width() && !seen[size_t(p.y) * s->Width() + x1] && fillable(x1, p.y))
            ++x1;
        for (int i = x0; i < x1; ++i)
            seen[size_t(p.y) * s->Width() + i] = 1;
        spans.push_back(Span{int(p.y), x0, x1});
        for (int ny : {int(p.y) - 1, int(p.y) + 1}) {
            if (ny < 0 || ny >= s->Height())
                continue;
            // Each open pixel is pushed, not one per run; the first one popped fills the run and
            // the rest are skipped above.
            for (int i = x0; i < x1; ++i)
                if (!seen[size_t(ny) * s->Width() + i] && fillable(i, ny))
                    stack.push_back(POINT{i, ny});
        }
    }
    PaintWithBrush(*dc, Region::FromSpans(std::move(spans)), *dc->state.brush, R2_COPYPEN);
    return TRUE;
}

BOOL FloodFill(HDC dc, int x, int y, COLORREF color) { return ExtFloodFill(dc, x, y, color, FLOODFILLBORDER); }

// ------------------------------------------------------------ rectangle fills

namespace {

Region DeviceRect(const DeviceContext& dc, const RECT* rect)
{
    return dc.AreaToDevice(rect->left, rect->top, rect->right, rect->bottom);
}

// A turned context takes the boundary of the converted area, as there is no upright box to shrink.
// Otherwise the frame is the box minus itself shrunk by one pixel: (0, 0, 10, 10) less (1, 1, 9,
// 9).
Region DeviceFrame(const DeviceContext& dc, const RECT* rect)
{
    if (dc.Turned())
        return Raster::Boundary(DeviceRect(dc, rect));
    RECT box = dc.BoxToDevice(rect->left, rect->top, rect->right, rect->bottom);
    // Shrinking happens after the conversion, so the frame is one device pixel thick at whatever
    // scale the context uses.
    return Region::Combine(Region::FromRect(box.left, box.top, box.right, box.bottom),
                           Region::FromRect(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1), Region::Diff);
}

} // namespace

int FillRect(HDC handle, const RECT* rect, HBRUSH brush)
{
    auto dc = LookupDC(handle);
    auto b = LookupGdiAs<GdiBrush>(brush);
    if (!dc || !b || !rect)
        return 0;
    PaintWithBrush(*dc, DeviceRect(*dc, rect), *b, R2_COPYPEN);
    return 1;
}

int FrameRect(HDC handle, const RECT* rect, HBRUSH brush)
{
    auto dc = LookupDC(handle);
    auto b = LookupGdiAs<GdiBrush>(brush);
    if (!dc || !b || !rect)
        return 0;
    PaintWithBrush(*dc, DeviceFrame(*dc, rect), *b, R2_COPYPEN);
    return 1;
}

BOOL InvertRect(HDC handle, const RECT* rect)
{
    auto dc = LookupDC(handle);
    if (!dc || !rect)
        return FALSE;
    // R2_NOT ignores the source colour, and a second call with the same rectangle restores the
    // pixels.
    PaintPixels(*dc, DeviceRect(*dc, rect), Paint::Solid(0), R2_NOT);
    return TRUE;
}

BOOL DrawFocusRect(HDC handle, const RECT* rect)
{
    auto dc = LookupDC(handle);
    if (!dc || !rect)
        return FALSE;
    // Every other pixel of the frame, inverted: drawing it twice removes it.
    std::vector<Span> dots;
    // Keeps the pixels whose x + y is even: x 0, 2, 4 on row 0 and x 1, 3, 5 on row 1. The pattern
    // depends on device coordinates and not on the rectangle's corner, so the same rectangle hits
    // the same pixels again.
    DeviceFrame(*dc, rect).ForEachSpan([&](int y, int x0, int x1) {
        for (int x = x0; x < x1; ++x)
            if (((x + y) & 1) == 0)
                dots.push_back(Span{y, x, x + 1});
    });
    PaintPixels(*dc, Region::FromSpans(std::move(dots)), Paint::Solid(0), R2_NOT);
    return TRUE;
}
