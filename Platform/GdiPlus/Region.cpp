/*
 * Keeps a region as an ordered list of steps, each pairing a combine mode with an operand that is
 * infinite, empty, a path or a whole nested region. The editing methods mostly append or transform
 * steps and do no geometry, so the questions are answered later by replaying the list from the
 * front. Point tests replay it with booleans and bounds replay it with rectangles, while the
 * emptiness test and the GDI conversion paint it into a mask over those bounds. The constructors
 * and the Make methods leave a single Replace step at the front, and the other steps build on it.
 */
#include "Platform/GdiPlus/Region.h"

#include "Platform/GdiPlus/Matrix.h"
#include "Platform/GdiPlus/Render.h"

#include <algorithm>
#include <cmath>

namespace Gdiplus {

namespace {

// The bounds GDI+ gives an infinite region.
const RectF kInfinite(-4194304.0f, -4194304.0f, 8388608.0f, 8388608.0f);

GraphicsPath RectPath(const RectF& rect)
{
    GraphicsPath path;
    path.AddRectangle(rect);
    return path;
}

RectF ToF(const Rect& r) { return RectF(REAL(r.X), REAL(r.Y), REAL(r.Width), REAL(r.Height)); }

// One replay step for a single point. Exclude keeps the old points outside the element, and
// Complement keeps the element's points outside the old region, so swapping the two operands turns
// one into the other.
bool CombineMembership(CombineMode op, bool current, bool element)
{
    switch (op) {
    case CombineModeReplace: return element;
    case CombineModeIntersect: return current && element;
    case CombineModeUnion: return current || element;
    case CombineModeXor: return current != element;
    case CombineModeExclude: return current && !element;
    case CombineModeComplement: return element && !current;
    }
    return current;
}

} // namespace

Region::Region() { m_elements.push_back(Element{CombineModeReplace, Element::Infinite, GraphicsPath(), nullptr}); }

Region::Region(const RectF& rect)
{
    m_elements.push_back(Element{CombineModeReplace, Element::Shape, RectPath(rect), nullptr});
}

Region::Region(const Rect& rect) : Region(ToF(rect)) {}

// A null path gives an empty region, unlike the default constructor, which gives an infinite one.
Region::Region(const GraphicsPath* path)
{
    if (path)
        m_elements.push_back(Element{CombineModeReplace, Element::Shape, *path, nullptr});
    else
        m_elements.push_back(Element{CombineModeReplace, Element::Empty, GraphicsPath(), nullptr});
}

// Copies the rectangles of a GDI region into one path. The caller keeps hRgn and owns the returned
// object; a null handle or a failed data query gives null.
Region* Region::FromHRGN(HRGN hRgn)
{
    if (!hRgn)
        return nullptr;
    // With no buffer the call returns the byte count needed, which varies with the number of
    // rectangles.
    DWORD size = GetRegionData(hRgn, 0, nullptr);
    if (size == 0)
        return nullptr;
    std::vector<BYTE> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (GetRegionData(hRgn, size, data) == 0)
        return nullptr;
    GraphicsPath path;
    const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
    for (DWORD i = 0; i < data->rdh.nCount; ++i)
        path.AddRectangle(Rect(rects[i].left, rects[i].top, rects[i].right - rects[i].left,
                               rects[i].bottom - rects[i].top));
    auto* region = new Region(&path);
    // Without rectangles the path has no points, so the Shape step is replaced by an explicit
    // Empty one.
    if (data->rdh.nCount == 0)
        region->MakeEmpty();
    return region;
}

Status Region::MakeInfinite()
{
    m_elements.assign(1, Element{CombineModeReplace, Element::Infinite, GraphicsPath(), nullptr});
    return Ok;
}

Status Region::MakeEmpty()
{
    m_elements.assign(1, Element{CombineModeReplace, Element::Empty, GraphicsPath(), nullptr});
    return Ok;
}

// Appends a step with its own copy of the path, so callers may pass a local one. A null path is an
// error only for a Shape, and then the list is left unchanged.
Status Region::Combine(CombineMode op, Element::Kind kind, const GraphicsPath* path)
{
    if (kind == Element::Shape && !path)
        return InvalidParameter;
    m_elements.push_back(Element{op, kind, path ? *path : GraphicsPath(), nullptr});
    return Ok;
}

Status Region::Combine(CombineMode op, const Region* region)
{
    if (!region)
        return InvalidParameter;
    if (region == this) {
        Region copy(*this);
        return Combine(op, &copy);
    }
    // The operand is copied whole, so later edits to it do not reach this region.
    m_elements.push_back(Element{op, Element::Nested, GraphicsPath(), std::make_shared<const Region>(*region)});
    return Ok;
}

// The rectangle overloads here and below widen to RectF, become a path and end in the private
// Combine, so a rectangle is stored like any other shape.
Status Region::Intersect(const Rect& rect) { return Intersect(ToF(rect)); }
Status Region::Intersect(const RectF& rect)
{
    GraphicsPath path = RectPath(rect);
    return Combine(CombineModeIntersect, Element::Shape, &path);
}
Status Region::Intersect(const GraphicsPath* path) { return Combine(CombineModeIntersect, Element::Shape, path); }
Status Region::Intersect(const Region* region) { return Combine(CombineModeIntersect, region); }
Status Region::Union(const Rect& rect) { return Union(ToF(rect)); }
Status Region::Union(const RectF& rect)
{
    GraphicsPath path = RectPath(rect);
    return Combine(CombineModeUnion, Element::Shape, &path);
}
Status Region::Union(const GraphicsPath* path) { return Combine(CombineModeUnion, Element::Shape, path); }
Status Region::Union(const Region* region) { return Combine(CombineModeUnion, region); }
Status Region::Xor(const Rect& rect) { return Xor(ToF(rect)); }
Status Region::Xor(const RectF& rect)
{
    GraphicsPath path = RectPath(rect);
    return Combine(CombineModeXor, Element::Shape, &path);
}
Status Region::Xor(const GraphicsPath* path) { return Combine(CombineModeXor, Element::Shape, path); }
Status Region::Xor(const Region* region) { return Combine(CombineModeXor, region); }
Status Region::Exclude(const Rect& rect) { return Exclude(ToF(rect)); }
Status Region::Exclude(const RectF& rect)
{
    GraphicsPath path = RectPath(rect);
    return Combine(CombineModeExclude, Element::Shape, &path);
}
Status Region::Exclude(const GraphicsPath* path) { return Combine(CombineModeExclude, Element::Shape, path); }
Status Region::Exclude(const Region* region) { return Combine(CombineModeExclude, region); }
// Over a region spanning 0 to 10 on one axis, an operand spanning 5 to 15 leaves 10 to 15; Exclude
// would leave 0 to 5.
Status Region::Complement(const Rect& rect) { return Complement(ToF(rect)); }
Status Region::Complement(const RectF& rect)
{
    GraphicsPath path = RectPath(rect);
    return Combine(CombineModeComplement, Element::Shape, &path);
}
Status Region::Complement(const GraphicsPath* path) { return Combine(CombineModeComplement, Element::Shape, path); }
Status Region::Complement(const Region* region) { return Combine(CombineModeComplement, region); }

Status Region::Translate(REAL dx, REAL dy)
{
    Matrix shift;
    shift.Translate(dx, dy);
    return Transform(&shift);
}

// Moving each operand moves the combined result, so the steps keep their order and modes. Infinite
// and Empty steps have nothing to move.
Status Region::Transform(const Matrix* matrix)
{
    if (!matrix)
        return InvalidParameter;
    for (Element& element : m_elements) {
        if (element.kind == Element::Shape) {
            element.path.Transform(matrix);
        } else if (element.kind == Element::Nested) {
            // Copies of a region share their nested regions through the pointer, so a changed copy
            // is put in its place instead of altering the shared one.
            auto copy = std::make_shared<Region>(*element.nested);
            copy->Transform(matrix);
            element.nested = copy;
        }
    }
    return Ok;
}

// Replays the steps on boxes, tracking emptiness apart from the box. The result may be larger than
// the region but gives later rasterising its area.
Status Region::GetBounds(RectF* rect, const Graphics*) const
{
    if (!rect)
        return InvalidParameter;
    RectF bounds;
    bool empty = true;
    for (const Element& element : m_elements) {
        RectF box;
        bool elementEmpty = false;
        switch (element.kind) {
        case Element::Infinite: box = kInfinite; break;
        case Element::Empty: elementEmpty = true; break;
        case Element::Shape:
            element.path.GetBounds(&box);
            elementEmpty = element.path.GetPointCount() == 0;
            break;
        case Element::Nested:
            element.nested->GetBounds(&box, nullptr);
            elementEmpty = element.nested->IsEmpty(nullptr);
            break;
        }
        switch (element.op) {
        case CombineModeReplace:
        // What Complement leaves lies within the element, so the element's box is enough and the
        // old bounds are dropped.
        case CombineModeComplement:
            bounds = box, empty = elementEmpty;
            break;
        case CombineModeIntersect:
            if (elementEmpty || empty || !RectF::Intersect(bounds, bounds, box))
                empty = true;
            break;
        case CombineModeUnion:
        case CombineModeXor:
            // Bounds left over from an emptied region must not be merged in, so the box starts
            // afresh from this element.
            if (empty)
                bounds = box, empty = elementEmpty;
            else if (!elementEmpty)
                RectF::Union(bounds, bounds, box);
            break;
        // Taking points away cannot enlarge the region, so the old box still holds: 0 to 10 less 5
        // to 10 is still reported as 0 to 10.
        case CombineModeExclude:
            break;
        }
    }
    *rect = empty ? RectF() : bounds;
    return Ok;
}

Status Region::GetBounds(Rect* rect, const Graphics* g) const
{
    if (!rect)
        return InvalidParameter;
    RectF f;
    GetBounds(&f, g);
    // Whole pixels held to a range whose differences still fit an INT.
    auto whole = [](double value) {
        constexpr double kLimit = 1 << 30;
        // NaN would pass through the clamp, and converting it to an integer is undefined, so it is
        // caught first.
        return std::isnan(value) ? 0 : static_cast<INT>(std::clamp(value, -kLimit, kLimit));
    };
    // Rounding outwards keeps partly covered pixels: X 1.5 with width 3 ends at 4.5, giving left
    // 1, right 5 and width 4.
    INT left = whole(std::floor(f.X)), top = whole(std::floor(f.Y));
    *rect = Rect(left, top, whole(std::ceil(f.GetRight())) - left, whole(std::ceil(f.GetBottom())) - top);
    return Ok;
}

// Tries the cheap answers first and paints only when they do not settle it. A sliver that covers
// no mask pixel counts as empty.
BOOL Region::IsEmpty(const Graphics* g) const
{
    RectF bounds;
    GetBounds(&bounds, g);
    if (bounds.IsEmptyArea())
        return TRUE;
    if (IsInfinite(g))
        return FALSE;
    // Look at the pixels themselves when the bounds are small enough.
    Rect box;
    GetBounds(&box, g);
    // The product is taken in 64 bits because two INT sides can overflow. A box of 2048 by 2048 is
    // still scanned; anything larger is reported as not empty without a look.
    if (static_cast<long long>(box.Width) * box.Height > (1 << 22))
        return FALSE;
    Internal::SurfacePtr mask(cairo_image_surface_create(CAIRO_FORMAT_A8, box.Width, box.Height));
    Internal::PaintRegionMask(mask.get(), box.X, box.Y, *this);
    const BYTE* data = cairo_image_surface_get_data(mask.get());
    // Cairo may pad its rows, so they are stepped by stride and not by width.
    int stride = cairo_image_surface_get_stride(mask.get());
    for (int y = 0; y < box.Height; ++y)
        for (int x = 0; x < box.Width; ++x)
            if (data[y * stride + x])
                return FALSE;
    return TRUE;
}

// Judges by the form of the list, not by the points it covers.
BOOL Region::IsInfinite(const Graphics*) const
{
    return m_elements.size() == 1 && m_elements[0].kind == Element::Infinite;
}

// Folds the steps in order, without rasterising. A point inside both a rectangle and a later
// excluded one goes from false to true and back to false.
BOOL Region::IsVisible(REAL x, REAL y, const Graphics*) const
{
    bool inside = false;
    for (const Element& element : m_elements) {
        bool in = false;
        switch (element.kind) {
        case Element::Infinite: in = true; break;
        case Element::Empty: in = false; break;
        case Element::Shape: in = Internal::PathContains(element.path, x, y); break;
        case Element::Nested: in = element.nested->IsVisible(x, y); break;
        }
        inside = CombineMembership(element.op, inside, in);
    }
    return inside ? TRUE : FALSE;
}

HRGN Region::GetHRGN(const Graphics* g) const
{
    if (IsInfinite(g))
        return nullptr;
    Rect box;
    GetBounds(&box, g);
    // Starts as an empty region, since CombineRgn needs an existing destination to gather the runs
    // in.
    HRGN result = CreateRectRgn(0, 0, 0, 0);
    if (box.Width <= 0 || box.Height <= 0 || static_cast<long long>(box.Width) * box.Height > (1 << 26))
        return result;
    // Rasterise, then gather runs of covered pixels row by row.
    Internal::SurfacePtr mask(cairo_image_surface_create(CAIRO_FORMAT_A8, box.Width, box.Height));
    Internal::PaintRegionMask(mask.get(), box.X, box.Y, *this);
    const BYTE* data = cairo_image_surface_get_data(mask.get());
    int stride = cairo_image_surface_get_stride(mask.get());
    for (int y = 0; y < box.Height; ++y) {
        int x = 0;
        while (x < box.Width) {
            while (x < box.Width && !data[y * stride + x])
                ++x;
            // Coverage 0 1 1 0 1 gives the runs 1 to 3 and 4 to 5, ends exclusive. With box.X at
            // 10 the first becomes 11 to 13, matching GDI's exclusive right edge.
            int start = x;
            while (x < box.Width && data[y * stride + x])
                ++x;
            if (x > start) {
                HRGN run = CreateRectRgn(box.X + start, box.Y + y, box.X + x, box.Y + y + 1);
                CombineRgn(result, result, run, RGN_OR);
                // The run's points are already merged into result, and its handle would otherwise
                // leak once per run.
                DeleteObject(run);
            }
        }
    }
    return result;
}

// Accepts a leading Replace followed only by Intersect steps. Infinite and Empty operands pass
// too, so a caller that clips directly must handle those kinds as well as shapes.
bool Region::IsPlainIntersection() const
{
    for (size_t i = 0; i < m_elements.size(); ++i) {
        const Element& element = m_elements[i];
        if (element.kind == Element::Nested)
            return false;
        if (i == 0 ? element.op != CombineModeReplace : element.op != CombineModeIntersect)
            return false;
    }
    return true;
}

} // namespace Gdiplus
