// Regions: sets of points built from rectangles and paths by union,
// intersection, exclusion, xor and complement, kept as the sequence of
// those operations in world coordinates. Tests of points evaluate the
// sequence; a graphics clips with it (aliased, like GDI+).
#pragma once

#include "Platform/Gdi/WinGdi.h"
#include "Platform/GdiPlus/GraphicsPath.h"

#include <memory>
#include <vector>

namespace Gdiplus {

class Graphics;
class Matrix;

class Region {
public:
    Region(); // infinite
    explicit Region(const RectF& rect);
    explicit Region(const Rect& rect);
    explicit Region(const GraphicsPath* path);
    static Region* FromHRGN(HRGN hRgn);
    Region* Clone() const { return new Region(*this); }

    Status MakeInfinite();
    Status MakeEmpty();
    Status Intersect(const Rect& rect);
    Status Intersect(const RectF& rect);
    Status Intersect(const GraphicsPath* path);
    Status Intersect(const Region* region);
    Status Union(const Rect& rect);
    Status Union(const RectF& rect);
    Status Union(const GraphicsPath* path);
    Status Union(const Region* region);
    Status Xor(const Rect& rect);
    Status Xor(const RectF& rect);
    Status Xor(const GraphicsPath* path);
    Status Xor(const Region* region);
    Status Exclude(const Rect& rect);
    Status Exclude(const RectF& rect);
    Status Exclude(const GraphicsPath* path);
    Status Exclude(const Region* region);
    Status Complement(const Rect& rect);
    Status Complement(const RectF& rect);
    Status Complement(const GraphicsPath* path);
    Status Complement(const Region* region);
    Status Translate(REAL dx, REAL dy);
    Status Translate(INT dx, INT dy) { return Translate(REAL(dx), REAL(dy)); }
    Status Transform(const Matrix* matrix);

    // Bounds of the parts that the operations can reach (exact for
    // rectangles combined by union and intersection).
    Status GetBounds(Rect* rect, const Graphics* g) const;
    Status GetBounds(RectF* rect, const Graphics* g) const;
    // A GDI region of the pixels whose centres lie inside; null for an
    // infinite region. The caller deletes it.
    HRGN GetHRGN(const Graphics* g) const;
    BOOL IsEmpty(const Graphics* g) const;
    BOOL IsInfinite(const Graphics* g) const;
    BOOL IsVisible(REAL x, REAL y, const Graphics* g = nullptr) const;
    BOOL IsVisible(const PointF& point, const Graphics* g = nullptr) const { return IsVisible(point.X, point.Y, g); }
    BOOL IsVisible(INT x, INT y, const Graphics* g = nullptr) const { return IsVisible(REAL(x), REAL(y), g); }
    BOOL IsVisible(const Point& point, const Graphics* g = nullptr) const { return IsVisible(point.X, point.Y, g); }
    Status GetLastStatus() const { return Ok; }

    // For the drawing code: one step of the sequence.
    struct Element {
        CombineMode op;
        enum Kind { Infinite, Empty, Shape, Nested } kind;
        GraphicsPath path;                    // Shape
        std::shared_ptr<const Region> nested; // Nested: a whole other region
    };
    const std::vector<Element>& Elements() const { return m_elements; }
    // True when the region is an intersection of shapes, so that a drawing
    // can clip with it directly.
    bool IsPlainIntersection() const;

private:
    Status Combine(CombineMode op, Element::Kind kind, const GraphicsPath* path);
    Status Combine(CombineMode op, const Region* region);
    std::vector<Element> m_elements;
};

} // namespace Gdiplus
