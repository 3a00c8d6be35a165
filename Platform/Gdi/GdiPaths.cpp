// Paths: figures recorded between BeginPath and EndPath, then filled,
// stroked, turned into a region or made the clip region.
#include "Platform/Gdi/Figures.h"
#include "Platform/Gdi/Paint.h"
#include "Platform/Gdi/PathRecorder.h"

namespace {

// The region inside the completed path's figures (all taken as closed).
Region PathInterior(const DeviceContext& dc, const RECT& limit = Raster::kNoLimit)
{
    std::vector<std::vector<POINT>> polygons;
    // A bare move leaves a one-point figure, which encloses nothing and is skipped.
    for (const PathFigure& figure : dc.path.figures)
        if (figure.points.size() > 1)
            polygons.push_back(figure.points);
    return Region::FromSpans(Raster::PolygonSpans(polygons, dc.state.polyFillMode, limit));
}

// Merges the strokes of the figures into one, so that a pixel shared by crossing figures is not
// painted twice by a combining raster operation.
Stroke PathStroke(DeviceContext& dc)
{
    Stroke stroke;
    for (const PathFigure& figure : dc.path.figures) {
        if (figure.points.size() < 2)
            continue;
        Stroke s = StrokePoints(dc, figure.points, figure.closed);
        stroke.dashes = Region::Combine(stroke.dashes, s.dashes, Region::Or);
        stroke.gaps = Region::Combine(stroke.gaps, s.gaps, Region::Or);
    }
    // Where one figure's dash crosses another's gap the dash wins, keeping the two sets disjoint.
    stroke.gaps = Region::Combine(stroke.gaps, stroke.dashes, Region::Diff);
    return stroke;
}

// Null for an unknown context and for a path that EndPath has not finished, so callers need one
// check for both.
std::shared_ptr<DeviceContext> WithCompletePath(HDC handle)
{
    auto dc = LookupDC(handle);
    return dc && dc->path.complete ? dc : nullptr;
}

void Discard(DeviceContext& dc) { dc.path = DcPath(); }

} // namespace

void PathMoveTo(DeviceContext& dc, POINT point)
{
    dc.path.figures.push_back(PathFigure{{point}, false});
}

// Extends the last open figure. After a closed one it begins a new figure at the closed one's
// first point: if that was (1, 1), a line to (9, 9) records (1, 1), (9, 9).
void PathLineTo(DeviceContext& dc, POINT point)
{
    if (dc.path.figures.empty() || dc.path.figures.back().closed) {
        POINT start = dc.ToDevice(dc.state.position.x, dc.state.position.y);
        // The current position has already moved on to the new point; the
        // figure starts where the previous one ended, or at the point.
        if (!dc.path.figures.empty() && !dc.path.figures.back().points.empty())
            start = dc.path.figures.back().points.front();
        dc.path.figures.push_back(PathFigure{{start}, false});
    }
    dc.path.figures.back().points.push_back(point);
}

// An open figure added here stays last, so a following PathLineTo continues it.
void PathAddFigure(DeviceContext& dc, std::vector<POINT> points, bool closed)
{
    dc.path.figures.push_back(PathFigure{std::move(points), closed});
}

BOOL BeginPath(HDC handle)
{
    auto dc = LookupDC(handle);
    if (!dc)
        return FALSE;
    // Discard replaces the whole path state, so recording has to be set after it.
    Discard(*dc);
    dc->path.recording = true;
    return TRUE;
}

BOOL EndPath(HDC handle)
{
    auto dc = LookupDC(handle);
    if (!dc || !dc->path.recording)
        return FALSE;
    dc->path.recording = false;
    dc->path.complete = true;
    return TRUE;
}

BOOL AbortPath(HDC handle)
{
    auto dc = LookupDC(handle);
    if (!dc)
        return FALSE;
    Discard(*dc);
    return TRUE;
}

BOOL CloseFigure(HDC handle)
{
    auto dc = LookupDC(handle);
    if (!dc || !dc->path.recording || dc->path.figures.empty())
        return FALSE;
    // Only the flag changes; no point is added, and the next PathLineTo sees it and starts a new
    // figure.
    dc->path.figures.back().closed = true;
    return TRUE;
}

// Computes the interior without the drawing limit, since the region lives on apart from the
// context.
HRGN PathToRegion(HDC handle)
{
    auto dc = WithCompletePath(handle);
    if (!dc)
        return nullptr;
    auto region = std::make_shared<GdiRegion>();
    region->region = PathInterior(*dc); // in device coordinates
    Discard(*dc);
    return NewGdiHandle<HRGN>(region);
}

BOOL FillPath(HDC handle)
{
    auto dc = WithCompletePath(handle);
    if (!dc)
        return FALSE;
    PaintWithBrush(*dc, PathInterior(*dc, dc->DrawLimit()), *dc->state.brush, dc->state.rop2);
    Discard(*dc);
    return TRUE;
}

BOOL StrokePath(HDC handle)
{
    auto dc = WithCompletePath(handle);
    if (!dc)
        return FALSE;
    // The empty fill region leaves only the pen's work.
    PaintFigure(*dc, Region(), PathStroke(*dc));
    Discard(*dc);
    return TRUE;
}

BOOL StrokeAndFillPath(HDC handle)
{
    auto dc = WithCompletePath(handle);
    if (!dc)
        return FALSE;
    PaintFigure(*dc, PathInterior(*dc, dc->DrawLimit()), PathStroke(*dc));
    Discard(*dc);
    return TRUE;
}

BOOL SelectClipPath(HDC handle, int mode)
{
    auto dc = WithCompletePath(handle);
    if (!dc)
        return FALSE;
    Region interior = PathInterior(*dc);
    // The interior is taken first because this drops the figures; the path is used up even if
    // CombineClip reports ERROR.
    Discard(*dc);
    return dc->CombineClip(interior, mode) != ERROR;
}
