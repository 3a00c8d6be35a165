// Small GDI+ painters of the quiz window (rising level bars, rounded
// gradient boxes), the point lists of shape data and the handle squares on
// the sides of a box. Free functions without state.
#pragma once

#include "Platform/Gdi/WinGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/AfxString.h"
#include "Platform/Kernel/AfxTypes.h"

class CDC;
class CWnd;

// A row of bars barWidth wide, gap apart, from the box's left edge: bar i
// is i * step high, standing on the box's bottom and filled from the top
// colour down to the bottom colour. Bars are clipped to the box; the
// context is left without a clip region. Nothing for barWidth + gap <= 0.
void DrawLevelBars(HDC dc, CRect box, int barWidth, int gap, int step, Gdiplus::Color top,
                   Gdiplus::Color bottom);
// The box with 6 x 6 rounded corners filled from the top colour down to
// the bottom colour; the context is left without a clip region.
void FillRoundRectGradient(HDC dc, const RECT* box, Gdiplus::Color top, Gdiplus::Color bottom);
// The same on the class library's context.
void DrawLevelBars(CDC* dc, CRect box, int barWidth, int gap, int step, Gdiplus::Color top, Gdiplus::Color bottom);
void FillRoundRectGradient(CDC* dc, CRect* box, Gdiplus::Color top, Gdiplus::Color bottom);
// The rounded box filled in one colour, then the text (when there is one)
// in the text colour as one left-aligned line, vertically centred, in the
// context's font on a transparent background.
void FillRoundRectText(CDC* dc, CRect* box, CString text, Gdiplus::Color fill, COLORREF textColor);
// A grey rounded box with white text and a down-pointing triangle of side
// height / 3 in the arrow colour at its right end.
void DrawDropDownButton(CDC* dc, CRect* box, CString text, Gdiplus::Color arrow);
// Gives the window a region of its client area with 10 x 10 rounded
// corners (from client (1, 1)); returns what releasing its DC returns.
int SetRoundWindowRegion(HWND window);
int SetRoundWindowRegion(CWnd* window);

// Reads pairs of numbers separated by the separator (empty pieces skipped)
// into a new array of points (*points, freed with delete[]; room for
// max(3, length / 3) points of the trimmed text) and their count. Mode 0:
// every point is (x, y) + offset; mode 1: later points are relative to the
// previous one; mode 2: later x relative to the previous point, y relative
// to the first; other modes leave later points at (0, 0). The first point
// always gets the offset. A last x without its y gives y 0, except that in
// mode 0 a single number is used for both. An empty text gives count 0.
void ParsePointList(CString text, CString separator, float xOffset, float yOffset, int mode,
                    Gdiplus::PointF** points, int* count);

// The size x size square centred on the middle of a side of the box
// (0 top, 1 bottom, 2 left, 3 right); empty for any other side.
CRect GetSideHandleRect(const CRect* box, int size, int side);
