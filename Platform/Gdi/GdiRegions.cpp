// Region objects, their painting, and the clip region of a context.
#include "Platform/Gdi/Paint.h"
#include "Platform/Gdi/Raster.h"

#include <cstring>

namespace {

HRGN NewRegion(Region region)
{
    auto object = std::make_shared<GdiRegion>();
    object->region = std::move(region);
    return NewGdiHandle<HRGN>(object);
}

// Accepts the corners in either order: (10, 5, 2, 1) becomes (2, 1, 10, 5).
Region OrderedRect(int left, int top, int right, int bottom)
{
    return Region::FromRect(std::min(left, right), std::min(top, bottom), std::max(left, right),
                            std::max(top, bottom));
}

} // namespace

// ------------------------------------------------------------ creation

HRGN CreateRectRgn(int left, int top, int right, int bottom) { return NewRegion(OrderedRect(left, top, right, bottom)); }

HRGN CreateRectRgnIndirect(const RECT* rect)
{
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom)
{
    return NewRegion(Region::FromSpans(Raster::EllipseSpans(std::min(left, right), std::min(top, bottom),
                                                            std::max(left, right), std::max(top, bottom))));
}

HRGN CreateEllipticRgnIndirect(const RECT* rect)
{
    return rect ? CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

// Negative corner sizes count by their magnitude, so -8 and 8 give the same corners.
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height)
{
    return NewRegion(Region::FromSpans(Raster::RoundRectSpans(std::min(left, right), std::min(top, bottom),
                                                              std::max(left, right), std::max(top, bottom),
                                                              std::abs(width), std::abs(height))));
}

// The polygons lie one after another in points: counts {3, 4} read points 0 to 2 and then 3 to 6.
// A zero count is accepted and adds an empty polygon, while a negative one fails the whole call
// before a handle is made.
HRGN CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons, int fillMode)
{
    if (!points || !counts || polygons <= 0 || (fillMode != ALTERNATE && fillMode != WINDING))
        return nullptr;
    std::vector<std::vector<POINT>> all;
    for (int i = 0; i < polygons; ++i) {
        if (counts[i] < 0)
            return nullptr;
        all.emplace_back(points, points + counts[i]);
        points += counts[i];
    }
    return NewRegion(Region::FromSpans(Raster::PolygonSpans(all, fillMode)));
}

// The address of the by-value count serves as a one-element counts array; the checks on points and
// mode happen in CreatePolyPolygonRgn.
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    return CreatePolyPolygonRgn(points, &count, 1, fillMode);
}

// Replaces the contents in place, so the handle keeps its value and other holders of the object
// see the new rectangle.
BOOL SetRectRgn(HRGN handle, int left, int top, int right, int bottom)
{
    auto region = LookupGdiAs<GdiRegion>(handle);
    if (!region)
        return FALSE;
    region->region = OrderedRect(left, top, right, bottom);
    return TRUE;
}

// ------------------------------------------------------------ queries

int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode)
{
    auto dst = LookupGdiAs<GdiRegion>(destination);
    auto a = LookupGdiAs<GdiRegion>(source1);
    if (!dst || !a)
        return ERROR;
    // A copy returns before source2 is looked up, so that handle may be null here.
    if (mode == RGN_COPY) {
        dst->region = a->region;
        return dst->region.Kind();
    }
    auto b = LookupGdiAs<GdiRegion>(source2);
    if (!b)
        return ERROR;
    // Modes outside these four return before anything is assigned, leaving the destination as it
    // was.
    Region::Op op;
    switch (mode) {
    case RGN_AND: op = Region::And; break;
    case RGN_OR: op = Region::Or; break;
    case RGN_XOR: op = Region::Xor; break;
    case RGN_DIFF: op = Region::Diff; break;
    default: return ERROR;
    }
    // The result is built before it is assigned, so the destination may be the same handle as
    // either source.
    dst->region = Region::Combine(a->region, b->region, op);
    return dst->region.Kind();
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    auto x = LookupGdiAs<GdiRegion>(a), y = LookupGdiAs<GdiRegion>(b);
    // ERROR is 0, the same value as FALSE, so a bad handle reads as not equal.
    if (!x || !y)
        return ERROR;
    return x->region == y->region ? TRUE : FALSE;
}

int OffsetRgn(HRGN handle, int dx, int dy)
{
    auto region = LookupGdiAs<GdiRegion>(handle);
    if (!region)
        return ERROR;
    region->region.Offset(dx, dy);
    return region->region.Kind();
}

int GetRgnBox(HRGN handle, LPRECT rect)
{
    auto region = LookupGdiAs<GdiRegion>(handle);
    if (!region || !rect)
        return ERROR;
    *rect = region->region.Box();
    return region->region.Kind();
}

BOOL PtInRegion(HRGN handle, int x, int y)
{
    auto region = LookupGdiAs<GdiRegion>(handle);
    // An unknown handle is treated as containing no point.
    return region && region->region.Contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN handle, const RECT* rect)
{
    auto region = LookupGdiAs<GdiRegion>(handle);
    if (!region || !rect)
        return FALSE;
    // A rectangle given with swapped edges is tested as the same area.
    RECT ordered{std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
                 std::max(rect->left, rect->right), std::max(rect->top, rect->bottom)};
    return region->region.IntersectsRect(ordered) ? TRUE : FALSE;
}

// Works as two calls: with null data it returns the byte count needed, then it fills a buffer of
// at least that size. Three rectangles need 32 + 3 * 16 = 80 bytes. Success also returns that
// count; 0 means failure.
DWORD GetRegionData(HRGN handle, DWORD size, LPRGNDATA data)
{
    auto region = LookupGdiAs<GdiRegion>(handle);
    if (!region)
        return 0;
    const std::vector<RECT> rects = region->region.Rects();
    const DWORD needed = DWORD(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    if (!data)
        return needed;
    if (size < needed)
        return 0;
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = DWORD(rects.size());
    data->rdh.nRgnSize = DWORD(rects.size() * sizeof(RECT));
    data->rdh.rcBound = region->region.Box();
    if (!rects.empty())
        std::memcpy(data->Buffer, rects.data(), rects.size() * sizeof(RECT));
    return needed;
}

// ------------------------------------------------------------ painting

BOOL FillRgn(HDC handle, HRGN region, HBRUSH brush)
{
    auto dc = LookupDC(handle);
    auto r = LookupGdiAs<GdiRegion>(region);
    auto b = LookupGdiAs<GdiBrush>(brush);
    if (!dc || !r || !b)
        return FALSE;
    // The region is in logical units until RegionToDevice converts it; the given brush copies over
    // the target whatever the context's rop2 is.
    PaintWithBrush(*dc, dc->RegionToDevice(r->region), *b, R2_COPYPEN);
    return TRUE;
}

BOOL PaintRgn(HDC handle, HRGN region)
{
    // The selected brush, through the context's binary raster operation.
    auto dc = LookupDC(handle);
    auto r = LookupGdiAs<GdiRegion>(region);
    if (!dc || !r)
        return FALSE;
    PaintWithBrush(*dc, dc->RegionToDevice(r->region), *dc->state.brush, dc->state.rop2);
    return TRUE;
}

// Shrinks by intersecting the region with copies of itself moved four ways. A 10 by 10 square at
// the origin with width 2 and height 1 keeps x 2 to 8 and y 1 to 9, leaving side bars 2 wide and
// top and bottom bars 1 high.
BOOL FrameRgn(HDC handle, HRGN region, HBRUSH brush, int width, int height)
{
    auto dc = LookupDC(handle);
    auto r = LookupGdiAs<GdiRegion>(region);
    auto b = LookupGdiAs<GdiBrush>(brush);
    if (!dc || !r || !b || width < 1 || height < 1)
        return FALSE;
    // The frame is what the region loses when shrunk by width and height.
    Region inner = r->region;
    const int offsets[4][2] = {{width, 0}, {-width, 0}, {0, height}, {0, -height}};
    for (const auto& o : offsets) {
        Region moved = r->region;
        moved.Offset(o[0], o[1]);
        inner = Region::Combine(inner, moved, Region::And);
    }
    PaintWithBrush(*dc, dc->RegionToDevice(Region::Combine(r->region, inner, Region::Diff)), *b, R2_COPYPEN);
    return TRUE;
}

BOOL InvertRgn(HDC handle, HRGN region)
{
    auto dc = LookupDC(handle);
    auto r = LookupGdiAs<GdiRegion>(region);
    if (!dc || !r)
        return FALSE;
    // R2_NOT inverts the target and ignores the source, so the colour 0 has no effect; a second
    // call restores the pixels.
    PaintPixels(*dc, dc->RegionToDevice(r->region), Paint::Solid(0), R2_NOT);
    return TRUE;
}

// ------------------------------------------------------------ clipping

int ExtSelectClipRgn(HDC handle, HRGN region, int mode)
{
    auto dc = LookupDC(handle);
    if (!dc)
        return ERROR;
    // A null region is valid just with RGN_COPY, where it removes the clip region.
    if (!region) {
        if (mode != RGN_COPY)
            return ERROR;
        dc->state.clip.reset();
        return dc->Visible().Kind();
    }
    auto r = LookupGdiAs<GdiRegion>(region);
    if (!r)
        return ERROR;
    // The region goes in unconverted, so its coordinates are taken as device ones, unlike the
    // regions given to FillRgn.
    return dc->CombineClip(r->region, mode);
}

int SelectClipRgn(HDC dc, HRGN region) { return ExtSelectClipRgn(dc, region, RGN_COPY); }

int IntersectClipRect(HDC handle, int left, int top, int right, int bottom)
{
    auto dc = LookupDC(handle);
    if (!dc)
        return ERROR;
    return dc->CombineClip(dc->AreaToDevice(left, top, right, bottom), RGN_AND);
}

int ExcludeClipRect(HDC handle, int left, int top, int right, int bottom)
{
    auto dc = LookupDC(handle);
    if (!dc)
        return ERROR;
    return dc->CombineClip(dc->AreaToDevice(left, top, right, bottom), RGN_DIFF);
}

int OffsetClipRgn(HDC handle, int dx, int dy)
{
    auto dc = LookupDC(handle);
    if (!dc)
        return ERROR;
    // Without a clip region there is nothing to move, and the result still describes the visible
    // area.
    if (dc->state.clip)
        dc->state.clip->Offset(dx, dy);
    return dc->Visible().Kind();
}

int GetClipBox(HDC handle, LPRECT rect)
{
    auto dc = LookupDC(handle);
    if (!dc || !rect)
        return ERROR;
    Region visible = dc->Visible();
    // The logical box around the visible box's corners.
    const RECT box = visible.Box();
    // Each corner is converted, since a flipped or turned mapping can move the smallest x or y to
    // another corner. If device rows 0 and 100 map to 0 and -100, the loop yields top -100 and
    // bottom 0.
    const POINT corners[4] = {dc->ToLogical(box.left, box.top), dc->ToLogical(box.right, box.top),
                              dc->ToLogical(box.right, box.bottom), dc->ToLogical(box.left, box.bottom)};
    *rect = RECT{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const POINT& p : corners) {
        rect->left = std::min(rect->left, p.x);
        rect->top = std::min(rect->top, p.y);
        rect->right = std::max(rect->right, p.x);
        rect->bottom = std::max(rect->bottom, p.y);
    }
    return visible.Kind();
}

// Returns 1 after copying the clip region, 0 when there is none, which leaves the region object
// untouched, and -1 for a bad handle.
int GetClipRgn(HDC handle, HRGN region)
{
    auto dc = LookupDC(handle);
    auto r = LookupGdiAs<GdiRegion>(region);
    if (!dc || !r)
        return -1;
    if (!dc->state.clip)
        return 0;
    r->region = *dc->state.clip;
    return 1;
}

BOOL PtVisible(HDC handle, int x, int y)
{
    auto dc = LookupDC(handle);
    if (!dc)
        return FALSE;
    POINT p = dc->ToDevice(x, y);
    return dc->Visible().Contains(p.x, p.y) ? TRUE : FALSE;
}
