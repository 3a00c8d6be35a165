// Painters for backgrounds and overlays of the skinned controls and panes:
// stepped gradients, box outlines, translucent fills, bitmap fades and
// bitmaps drawn into a box. Free functions without state that draw
// synchronously on the caller's device context.
#pragma once

#include "Platform/Gdi/WinGdi.h"
#include "Platform/Kernel/AfxTypes.h"

class CDC;

// Fills a box with one-pixel lines whose colour steps by `step` per line
// (darker for a positive step), never below the floors. The colour is
// RGB(red, green, blue) of the first, second and third colour argument, the
// order every caller passes. Directions: 0 left to right, 1 right to left,
// 2 top to bottom, 3 bottom to top; 4 to 7 split the box at its middle and
// draw both halves outwards (4, 6) or inwards (5, 7). Both ends are
// included, so the last line lies just outside the box on the far side.
// A positive corner radius only changes direction 2: the row at y = 0 is
// drawn as a rounded rectangle with the current pen, and the row past the
// box is left out.
void FillGradientRect(CDC* dc, RECT* box, int direction, int cornerRadius, int red, int green, int blue, int step,
                      int redFloor, int greenFloor, int blueFloor);
void FillGradientRect(CDC* dc, RECT* box, int direction, int red, int green, int blue, int step, int redFloor,
                      int greenFloor, int blueFloor);
void FillGradientRect(CDC* dc, RECT* box, int direction, int red, int green, int blue, int step);

// The box's outline with the current pen; right and bottom edges at x = r, y = b.
void DrawRectFrame(CDC* dc, RECT* box);

// Lays the colour over the box at a constant alpha (low 8 bits used).
void FillRectAlpha(CDC* dc, CRect* box, COLORREF colour, int alpha);

// Fades the bitmap in (levels step, 2 step, ... 255) or out (255 - step ... 0)
// at (0, 0) of the context, pausing `delay` ms before every frame. A level
// past 255 or 0 is drawn clamped. FALSE, with nothing drawn, for a step that
// could never end the fade (fading in below 1, fading out not above 0).
BOOL FadeBitmap(HDC* dc, HBITMAP bitmap, BOOL fadeIn, int delay, float step);

// Blends the whole bitmap onto the context at (0, 0) with a constant alpha
// from 0 up to 255 (fading in) or from 255 down to 0 (fading out), adding
// the step after every frame and then pausing. A step that could never end
// the fade (fading in below 1, fading out above -1) draws nothing.
void AlphaFadeBitmap(CDC* dc, HBITMAP* bitmap, BOOL fadeIn, int delay, float step);

// Draw the whole bitmap into the box: black left out, or stretched. An
// empty box (all zero, or a negative right or bottom) becomes the bitmap's
// own size at the box's corner, and a zero width or height takes the
// bitmap's; the changes are written into the caller's box.
void DrawBitmapTransparent(HBITMAP bitmap, HDC dc, CRect* box);
void DrawBitmapStretched(HBITMAP bitmap, HDC dc, CRect* box);

// Copies (stretching when the sizes differ) the source to the target with
// one colour left out, through a monochrome mask. Returns the result of
// deleting the mask.
BOOL TransparentBltMasked(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy, int sw,
                          int sh, COLORREF transparent);
