// Paints the numbered shapes of the shape table on a device context with
// a one-pixel solid pen and a solid brush, and a caller's polygon alike.
#pragma once

#include "Platform/Afx/AfxGdi.h"

// Draws shape `shape` (0 to 24, others draw nothing) into `box`. Shapes 2,
// 3, 13, 14 and 17 to 20 leave their reduced box in `box`.
void DrawShape(CDC* dc, COLORREF penColour, COLORREF brushColour, int shape, CRect* box);

// Returns the result of deleting the brush.
BOOL DrawPolygon(CDC* dc, COLORREF penColour, COLORREF brushColour, POINT* points, int count);
