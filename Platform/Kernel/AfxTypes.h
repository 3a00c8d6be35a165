// The class library's geometry value classes: CPoint, CSize and CRect, thin
// wrappers over POINT, SIZE and RECT that convert to them freely.
#pragma once

#include "WinTypes.h"

#include <algorithm>

// Adds no data to POINT, so a pointer to a CPoint serves where a POINT pointer is asked for. The
// default constructor sets both fields to zero.
class CPoint : public tagPOINT {
public:
    CPoint() { x = y = 0; }
    CPoint(LONG initX, LONG initY) { x = initX; y = initY; }
    CPoint(const POINT& point) { x = point.x; y = point.y; }
    void Offset(LONG dx, LONG dy) { x += dx; y += dy; }
    friend bool operator==(const CPoint& a, const CPoint& b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(const CPoint& a, const CPoint& b) { return !(a == b); }
};

class CSize : public tagSIZE {
public:
    CSize() { cx = cy = 0; }
    CSize(LONG initCX, LONG initCY) { cx = initCX; cy = initCY; }
    CSize(const SIZE& size) { cx = size.cx; cy = size.cy; }
    friend bool operator==(const CSize& a, const CSize& b) { return a.cx == b.cx && a.cy == b.cy; }
    friend bool operator!=(const CSize& a, const CSize& b) { return !(a == b); }
};

// right and bottom lie just outside the rectangle, which makes the width a plain right - left. The
// edges may be stored in the wrong order; NormalizeRect puts them right.
class CRect : public tagRECT {
public:
    CRect() { left = top = right = bottom = 0; }
    CRect(LONG l, LONG t, LONG r, LONG b) { SetRect(l, t, r, b); }
    CRect(const RECT& rect) { SetRect(rect.left, rect.top, rect.right, rect.bottom); }
    // rect is read at once and must not be null.
    CRect(LPCRECT rect) { SetRect(rect->left, rect->top, rect->right, rect->bottom); }
    CRect(POINT topLeft, SIZE size) { SetRect(topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy); }

    // Lets a CRect be passed without & to functions taking a RECT pointer; they then work on this
    // very object.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    // Negative while left and right are swapped.
    LONG Width() const { return right - left; }
    LONG Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    // The division rounds toward zero: edges 0 and 5 give 2, -3 and 0 give -1.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    // Swapped edges count as empty too. (5, 5, 5, 9) is empty but not null.
    BOOL IsRectEmpty() const { return right <= left || bottom <= top; }
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    BOOL PtInRect(POINT point) const
    {
        // The right and bottom edges are left out, so a point on the border of two adjoining
        // rectangles belongs to one of them.
        return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
    }

    void SetRect(LONG l, LONG t, LONG r, LONG b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void CopyRect(LPCRECT rect) { *this = CRect(rect); }
    void OffsetRect(LONG dx, LONG dy) { SetRect(left + dx, top + dy, right + dx, bottom + dy); }
    // Moves each edge, so the width grows by twice dx: (10, 10, 20, 20) with 2 and 3 becomes (8,
    // 7, 22, 23).
    void InflateRect(LONG dx, LONG dy) { SetRect(left - dx, top - dy, right + dx, bottom + dy); }
    void DeflateRect(LONG dx, LONG dy) { InflateRect(-dx, -dy); }
    void NormalizeRect()
    {
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
    }
    // The overlap of two rectangles; empty (all zero) when they do not meet.
    BOOL IntersectRect(LPCRECT a, LPCRECT b)
    {
        // All four values are worked out before SetRect stores any, so a or b may be this
        // rectangle.
        SetRect(std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                std::min(a->bottom, b->bottom));
        // Touching edges do not overlap: (0, 0, 10, 10) and (10, 0, 20, 10) give left and right
        // 10.
        if (IsRectEmpty()) {
            SetRectEmpty();
            return FALSE;
        }
        return TRUE;
    }

    friend bool operator==(const CRect& a, const CRect& b)
    {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
    friend bool operator!=(const CRect& a, const CRect& b) { return !(a == b); }
};
