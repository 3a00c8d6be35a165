// The numbered shapes of the shape table through GDI+: filled with a
// caller's brush, or outlined with a solid pen.
#pragma once

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/AfxTypes.h"

// Fills shape `shape` of the box `box` on the caller's graphics, polygons
// with `fillMode`; the caller's box and graphics are left as they were.
void FillShape(Gdiplus::Graphics* graphics, Gdiplus::Brush* brush, Gdiplus::FillMode fillMode, Gdiplus::Rect* box,
               int shape);

// Strokes shape `shape` of `box` on the context `*dc` with an opaque pen of
// `colour` and `penWidth` (nothing for a width of 0 or less). The unnamed
// integers are not used. Shapes 17 to 20 leave the head's strip in `box`.
void DrawShapeOutline(HDC* dc, COLORREF colour, int, int penWidth, int, int, int shape, CRect* box);
