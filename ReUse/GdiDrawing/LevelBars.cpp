/*
 * Draws gradient bars, rounded panels and a drop-down button, and also parses point lists, places
 * side handles and rounds a window's outline. The painters follow one order: set a clip region,
 * draw through a GDI+ object in an inner scope, then remove the clip once that object is gone.
 * Removing it means selecting no region, so a clip the caller had set is not restored. The CDC
 * forms of the bar and panel painters check the pointer and pass the handle on.
 */
#include "ReUse/GdiDrawing/LevelBars.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Afx/AfxWin.h"

#include <cmath>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Gdiplus;

namespace {

// A blank string gives an empty result, because the second loop stops at begin. The casts matter
// since isspace is undefined for negative char values.
std::string Trimmed(const std::string& s)
{
    size_t begin = 0, end = s.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(s[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(s[end - 1])))
        --end;
    return s.substr(begin, end - begin);
}

// The decimal number at the token's start (sign, digits, fraction,
// exponent); 0 when it starts with none.
float LeadingNumber(const std::string& token)
{
    size_t i = 0;
    auto digits = [&] {
        const size_t from = i;
        while (i < token.size() && std::isdigit(static_cast<unsigned char>(token[i])))
            ++i;
        return i > from;
    };
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
        ++i;
    bool any = digits();
    if (i < token.size() && token[i] == '.') {
        ++i;
        // digits() must stand first: with the operands swapped, the || would skip it once whole
        // digits were found, and the 25 of "5.25" would not be scanned.
        any = digits() || any;
    }
    if (!any)
        return 0;
    const size_t mantissaEnd = i;
    // An exponent counts only when digits follow it; otherwise the scan falls back to the
    // mantissa, so "3em" reads as 3.
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < token.size() && (token[i] == '+' || token[i] == '-'))
            ++i;
        if (!digits())
            i = mantissaEnd;
    }
    // Only the scanned prefix reaches strtof, which on its own would also accept forms such as
    // "inf" or hexadecimal: "0x1F" gives 0 here, not 31.
    return std::strtof(token.substr(0, i).c_str(), nullptr);
}

// Empty pieces are kept, so "1,,2" split at "," gives "1", "" and "2". The separator must not be
// empty, or the search would find a match at the same place forever.
std::vector<std::string> Tokens(const std::string& text, const std::string& separator)
{
    std::vector<std::string> tokens;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size())
        tokens.push_back(Trimmed(text.substr(start, at - start)));
    tokens.push_back(Trimmed(text.substr(start)));
    return tokens;
}

// Fills with a vertical gradient clipped to the region, then drops the clip.
void FillClipped(HDC dc, HRGN clip, const Rect& area, const Color& top, const Color& bottom)
{
    SelectClipRgn(dc, clip);
    // SelectClipRgn works with a copy, so the region can be deleted at once. This function takes
    // over the handle, and callers must not delete it themselves.
    DeleteObject(clip);
    {
        Graphics graphics(dc);
        if (area.Width > 0 && area.Height > 0) {
            LinearGradientBrush brush(area, top, bottom, LinearGradientModeVertical);
            graphics.FillRectangle(&brush, area);
        }
    }
    SelectClipRgn(dc, nullptr);
}

} // namespace

void DrawLevelBars(HDC dc, CRect box, int barWidth, int gap, int step, Color top, Color bottom)
{
    if (barWidth + gap <= 0)
        return; // the bars would never pass the right edge
    SelectClipRgn(dc, nullptr);
    HRGN clip = CreateRectRgn(box.left, box.top, box.right, box.bottom);
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    {
        Graphics graphics(dc);
        for (int i = 0;; ++i) {
            // Bar i starts i slots from the left and is i * step high, so bar 0 has no height and
            // is skipped. With left 0, width 4, gap 2 and step 3, bar 2 starts at x = 12 and is 6
            // high. The 64-bit product keeps x from overflowing before the edge test.
            const long long x = box.left + static_cast<long long>(barWidth + gap) * i;
            if (x > box.right)
                break;
            const int height = i * step;
            if (barWidth <= 0 || height <= 0)
                continue;
            // Bars stand on the box's bottom, and the clip cuts off those taller than the box.
            // Each has its own brush, so even a short bar shows the full range from top to bottom
            // colour.
            const Rect bar(static_cast<INT>(x), box.bottom - height, barWidth, height);
            LinearGradientBrush brush(bar, top, bottom, LinearGradientModeVertical);
            graphics.FillRectangle(&brush, bar);
        }
    }
    SelectClipRgn(dc, nullptr);
}

void FillRoundRectGradient(HDC dc, const RECT* box, Color top, Color bottom)
{
    if (!box)
        return;
    FillClipped(dc, CreateRoundRectRgn(box->left, box->top, box->right, box->bottom, 6, 6),
                Rect(box->left, box->top, box->right - box->left, box->bottom - box->top), top, bottom);
}

void ParsePointList(CString text, CString separator, float xOffset, float yOffset, int mode, PointF** points,
                    int* count)
{
    const std::string trimmed = Trimmed(text.GetString());
    const std::string sep = separator.GetString();
    // A point needs at least two digits and, except for the last, two separators, so n complete
    // points take 4n - 1 characters or more and a third of the length is enough room.
    const int capacity = std::max(3, static_cast<int>(trimmed.size()) / 3);
    PointF* result = new PointF[capacity];
    // The array is handed over even when no point is found, and the caller frees it with delete[].
    // Without a place to return it, it is freed here and the count is 0.
    if (points)
        *points = result;
    else
        delete[] result;
    int found = 0;
    if (points && !trimmed.empty() && !sep.empty()) {
        const std::vector<std::string> tokens = Tokens(trimmed, sep);
        size_t next = 0;
        auto nextNonEmpty = [&] {
            while (next < tokens.size() && tokens[next].empty())
                ++next;
            return next < tokens.size();
        };
        PointF previous(0, 0), first(0, 0);
        for (int i = 0; i < capacity && nextNonEmpty(); ++i) {
            const float x = LeadingNumber(tokens[next]);
            // Tests whether x was the final piece of the list, counting empty ones. In "5," it is
            // not, so y stays 0 and still receives its offset.
            const bool xLast = ++next == tokens.size();
            float y = 0;
            bool yLast = true;
            if (!xLast && nextNonEmpty()) {
                y = LeadingNumber(tokens[next]);
                yLast = ++next == tokens.size();
            }
            PointF& p = result[i];
            if (i == 0) {
                p = PointF(x + xOffset, y + yOffset);
                // A lone number in mode 0 serves for both coordinates: "7" with offsets 1 and 2
                // gives (8, 9). In other cases a missing y gives 0 without the offset.
                if (xLast)
                    p.Y = mode == 0 && tokens.size() == 1 ? x + yOffset : 0;
                first = p;
            } else if (mode == 0) {
                p = PointF(x + xOffset, xLast ? 0 : y + yOffset);
            } else if (mode == 1) {
                // For "10,20,5,5,5,5" without offsets, mode 1 adds to the previous point and gives
                // (10,20), (15,25), (20,30). Mode 2 adds x to the previous point but y to the
                // first, giving (10,20), (15,25), (20,25). The offsets enter these modes only
                // through the first point.
                p = PointF(x + previous.X, xLast ? 0 : y + previous.Y);
            } else if (mode == 2) {
                p = PointF(x + previous.X, xLast ? 0 : y + first.Y);
            }
            previous = p;
            found = i + 1;
            if (yLast)
                break;
        }
    }
    if (count)
        *count = found;
}

CRect GetSideHandleRect(const CRect* box, int size, int side)
{
    if (!box || side < 0 || side > 3)
        return CRect();
    const int half = size / 2;
    const LONG middleX = box->left + (box->right - box->left) / 2 - half;
    const LONG middleY = box->top + (box->bottom - box->top) / 2 - half;
    // Sides are 0 top, 1 bottom, 2 left and 3 right, each handle centred on its edge's middle. For
    // the box (0, 0, 100, 40) and size 6, side 3 gives (97, 17, 103, 23).
    const LONG lefts[] = {middleX, middleX, box->left - half, box->right - half};
    const LONG tops[] = {box->top - half, box->bottom - half, middleY, middleY};
    return CRect(lefts[side], tops[side], lefts[side] + size, tops[side] + size);
}

void DrawLevelBars(CDC* dc, CRect box, int barWidth, int gap, int step, Color top, Color bottom)
{
    if (dc)
        DrawLevelBars(dc->GetSafeHdc(), box, barWidth, gap, step, top, bottom);
}

void FillRoundRectGradient(CDC* dc, CRect* box, Color top, Color bottom)
{
    if (dc)
        FillRoundRectGradient(dc->GetSafeHdc(), box, top, bottom);
}

void FillRoundRectText(CDC* dc, CRect* box, CString text, Color fill, COLORREF textColor)
{
    if (!dc || !box)
        return;
    HDC hdc = dc->GetSafeHdc();
    SelectClipRgn(hdc, nullptr);
    HRGN clip = CreateRoundRectRgn(box->left, box->top, box->right, box->bottom, 6, 6);
    SelectClipRgn(hdc, clip);
    DeleteObject(clip);
    {
        Graphics graphics(hdc);
        SolidBrush brush(fill);
        graphics.FillRectangle(&brush, static_cast<INT>(box->left), static_cast<INT>(box->top), box->Width(),
                               box->Height());
    }
    SelectClipRgn(hdc, nullptr);
    if (text.IsEmpty())
        return;
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, textColor);
    // DrawTextA takes a writable rectangle, so it gets a copy of the box. DT_VCENTER works only
    // together with DT_SINGLELINE, and the text starts at the left edge.
    RECT area = *box;
    DrawTextA(hdc, text, -1, &area, DT_SINGLELINE | DT_VCENTER);
}

void DrawDropDownButton(CDC* dc, CRect* box, CString text, Color arrow)
{
    if (!dc || !box)
        return;
    FillRoundRectText(dc, box, text, Color(255, 180, 180, 180), RGB(255, 255, 255));
    // The arrow is an equilateral triangle pointing down, a third of the height wide, with equal
    // space above and below. A height of 30 gives side 10, rise 8.66 and d = 10, so its upper
    // corners lie 10 and 20 left of the right edge and its tip 15.
    const int side = box->Height() / 3;
    const double rise = std::sin(3.1415926 / 3) * side;
    const int d = static_cast<int>((box->Height() - rise) / 2);
    const Point corners[3] = {Point(box->right - d, box->top + d),
                              Point(box->right - d - side / 2, static_cast<INT>(box->top + d + rise)),
                              Point(box->right - d - side, box->top + d)};
    Graphics graphics(dc->GetSafeHdc());
    SolidBrush brush(arrow);
    graphics.FillPolygon(&brush, corners, 3, FillModeWinding);
}

int SetRoundWindowRegion(HWND window)
{
    HDC dc = GetDC(window);
    if (!dc)
        return 0;
    RECT client;
    GetClientRect(window, &client);
    SetBkMode(dc, TRANSPARENT);
    // Between BeginPath and EndPath the rounded rectangle is recorded as a path and not painted.
    BeginPath(dc);
    RoundRect(dc, client.left + 1, client.top + 1, client.right, client.bottom, 10, 10);
    EndPath(dc);
    // The window owns the region once it is set, so it must not be deleted here.
    SetWindowRgn(window, PathToRegion(dc), TRUE);
    return ReleaseDC(window, dc);
}

int SetRoundWindowRegion(CWnd* window) { return window ? SetRoundWindowRegion(window->GetSafeHwnd()) : 0; }
