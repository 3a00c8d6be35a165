// CRectTracker: the tracked rectangle's look, its hit areas and cursors,
// and the modal mouse loop that moves, resizes or drags it out, drawing
// the rectangle being tracked with XOR on the window.
#include "Platform/Afx/AfxCommonControls.h"

#include <algorithm>

namespace {

// Which edges a handle moves: left, top, right, bottom.
struct Edges {
    bool left, top, right, bottom;
};

// The eight handles each give a different set of edges, so NormalizeHit can also search this table
// backwards, from edges to handle. TrackHandle adds the mouse offset to just the edges marked
// true.
Edges EdgesOf(int handle)
{
    switch (handle) {
    case CRectTracker::hitTopLeft: return {true, true, false, false};
    case CRectTracker::hitTopRight: return {false, true, true, false};
    case CRectTracker::hitBottomRight: return {false, false, true, true};
    case CRectTracker::hitBottomLeft: return {true, false, false, true};
    case CRectTracker::hitTop: return {false, true, false, false};
    case CRectTracker::hitRight: return {false, false, true, false};
    case CRectTracker::hitBottom: return {false, false, false, true};
    case CRectTracker::hitLeft: return {true, false, false, false};
    default: return {true, true, true, true}; // hitMiddle moves the whole rectangle
    }
}

// Inverts a one-pixel frame: drawn twice it leaves the window as it was.
void InvertFrame(HDC dc, const RECT& r)
{
    // A rectangle with zero or negative extent draws nothing, so callers must normalize first.
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0)
        return;
    PatBlt(dc, r.left, r.top, width, 1, DSTINVERT);
    // In a frame one pixel high, top and bottom are the same row; inverting it twice would erase
    // it.
    if (height > 1)
        PatBlt(dc, r.left, r.bottom - 1, width, 1, DSTINVERT);
    // The sides leave out the top and bottom rows, otherwise the corners would be inverted twice
    // and vanish. A 5 by 3 frame inverts 5 + 5 + 1 + 1 = 12 pixels, each once.
    if (height > 2) {
        PatBlt(dc, r.left, r.top + 1, 1, height - 2, DSTINVERT);
        if (width > 1)
            PatBlt(dc, r.right - 1, r.top + 1, 1, height - 2, DSTINVERT);
    }
}

} // namespace

// Bit n stands for handle n. The four corners are always present; 0x50 adds top and bottom when
// the width allows, 0xA0 adds right and left when the height does. With a handle size of 4, a
// width of 12 leaves 12 - 8 = 4 and adds nothing, while 13 leaves 5 and adds both.
UINT CRectTracker::GetHandleMask() const
{
    // All eight handles, the side ones only where the rectangle has room.
    UINT mask = 0x0F;
    const int size = m_nHandleSize + m_nHandleSize;
    if (std::abs(m_rect.Width()) - size > 4)
        mask |= 0x50;
    if (std::abs(m_rect.Height()) - size > 4)
        mask |= 0xA0;
    return mask;
}

// Handles are placed on the normalized rectangle, so hitTopLeft here means top left on screen,
// even when m_rect is inverted. NormalizeHit later translates that to the stored edges.
void CRectTracker::GetHandleRect(int handle, CRect* rect) const
{
    CRect r = m_rect;
    r.NormalizeRect();
    if (m_nStyle & (solidLine | dottedLine))
        r.InflateRect(1, 1);
    const int size = m_nHandleSize;
    // Outside handles sit just beyond the edges, inside ones just within.
    const int out = (m_nStyle & resizeOutside) ? size : 0;
    // For an edge pair at 10 and 50 with size 4 and no line style, inside boxes span 10 to 14 and
    // 46 to 50, outside ones 6 to 10 and 50 to 54. The middle box starts at 10 + (40 - 4) / 2 =
    // 28.
    const int left = r.left - out, top = r.top - out, right = r.right + out - size, bottom = r.bottom + out - size;
    const int midX = r.left + (r.Width() - size) / 2, midY = r.top + (r.Height() - size) / 2;
    int x = left, y = top;
    switch (handle) {
    case hitTopLeft:
        x = left;
        y = top;
        break;
    case hitTopRight:
        x = right;
        y = top;
        break;
    case hitBottomRight:
        x = right;
        y = bottom;
        break;
    case hitBottomLeft:
        x = left;
        y = bottom;
        break;
    case hitTop:
        x = midX;
        y = top;
        break;
    case hitRight:
        x = right;
        y = midY;
        break;
    case hitBottom:
        x = midX;
        y = bottom;
        break;
    case hitLeft:
        x = left;
        y = midY;
        break;
    default: break;
    }
    rect->SetRect(x, y, x + size, y + size);
}

void CRectTracker::GetTrueRect(LPRECT rect) const
{
    CRect r = m_rect;
    r.NormalizeRect();
    int grow = (m_nStyle & (resizeOutside | hatchedBorder)) ? m_nHandleSize : 0;
    if (m_nStyle & (solidLine | dottedLine))
        grow = std::max(grow, 1);
    r.InflateRect(grow, grow);
    *rect = r;
}

void CRectTracker::Draw(CDC* dc) const
{
    if (!dc)
        return;
    HDC hdc = dc->GetSafeHdc();
    // The saved state brings back the pen, brush, background mode and colours that the steps below
    // change.
    const int saved = SaveDC(hdc);
    CRect r = m_rect;
    r.NormalizeRect();
    if (m_nStyle & (solidLine | dottedLine)) {
        HPEN pen = CreatePen((m_nStyle & solidLine) ? PS_SOLID : PS_DOT, 1, RGB(0, 0, 0));
        SelectObject(hdc, pen);
        SelectObject(hdc, GetStockObject(NULL_BRUSH));
        SetBkMode(hdc, OPAQUE);
        SetBkColor(hdc, RGB(255, 255, 255));
        // The null brush keeps the interior untouched, and the one-pixel growth puts the line just
        // outside the rectangle.
        Rectangle(hdc, r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
        // The pen has to be deselected before it is deleted, because GDI does not free a pen that
        // is still selected into a device context.
        SelectObject(hdc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
    if (m_nStyle & (hatchInside | hatchedBorder)) {
        HBRUSH hatch = CreateHatchBrush(HS_BDIAGONAL, RGB(0, 0, 0));
        SetBkMode(hdc, TRANSPARENT);
        // When both hatch styles are set, hatchInside wins and no border is hatched.
        if (m_nStyle & hatchInside) {
            FillRect(hdc, &r, hatch);
        } else {
            CRect outer = r;
            outer.InflateRect(m_nHandleSize, m_nHandleSize);
            // The top and bottom strips take the corners and the side strips fit between them, so
            // no area is hatched twice.
            const RECT sides[4] = {{outer.left, outer.top, outer.right, r.top},
                                   {outer.left, r.bottom, outer.right, outer.bottom},
                                   {outer.left, r.top, r.left, r.bottom},
                                   {r.right, r.top, outer.right, r.bottom}};
            for (const RECT& side : sides)
                FillRect(hdc, &side, hatch);
        }
        DeleteObject(hatch);
    }
    if (m_nStyle & (resizeInside | resizeOutside)) {
        const UINT mask = GetHandleMask();
        for (int handle = 0; handle < 8; ++handle)
            if (mask & (1u << handle)) {
                CRect box;
                GetHandleRect(handle, &box);
                dc->FillSolidRect(&box, RGB(0, 0, 0));
            }
    }
    RestoreDC(hdc, saved);
}

// Handles are tested before the body because inside handles lie within it. If boxes overlap, the
// lowest handle number wins, so corners come before sides. The result is a position on screen, not
// yet matched to the edges of an inverted m_rect.
int CRectTracker::HitTestHandles(CPoint point) const
{
    if (m_nStyle & (resizeInside | resizeOutside)) {
        const UINT mask = GetHandleMask();
        for (int handle = 0; handle < 8; ++handle) {
            if (!(mask & (1u << handle)))
                continue;
            CRect box;
            GetHandleRect(handle, &box);
            if (box.PtInRect(point))
                return handle;
        }
    }
    CRect inside = m_rect;
    inside.NormalizeRect();
    if (m_nStyle & hatchedBorder)
        inside.InflateRect(m_nHandleSize, m_nHandleSize);
    return inside.PtInRect(point) ? hitMiddle : hitNothing;
}

int CRectTracker::HitTest(CPoint point) const
{
    const int hit = HitTestHandles(point);
    return hit == hitNothing || hit == hitMiddle ? hit : NormalizeHit(hit);
}

// Turns a handle seen on screen into the one that moves the right fields of m_rect. With a width
// of -30, the visible left edge is stored in right, so a hit on hitTopLeft becomes hitTopRight.
// With both axes inverted it becomes hitBottomRight.
int CRectTracker::NormalizeHit(int hit) const
{
    if (hit == hitNothing || hit == hitMiddle)
        return hit;
    Edges e = EdgesOf(hit);
    if (m_rect.Width() < 0)
        std::swap(e.left, e.right);
    if (m_rect.Height() < 0)
        std::swap(e.top, e.bottom);
    for (int h = hitTopLeft; h <= hitLeft; ++h) {
        const Edges c = EdgesOf(h);
        if (c.left == e.left && c.top == e.top && c.right == e.right && c.bottom == e.bottom)
            return h;
    }
    return hit;
}

BOOL CRectTracker::SetCursor(CWnd* window, UINT hitTest) const
{
    if (!window || hitTest != HTCLIENT)
        return FALSE;
    POINT p;
    ::GetCursorPos(&p);
    // GetCursorPos reports screen coordinates, while m_rect is tested in client coordinates.
    window->ScreenToClient(&p);
    const int hit = HitTest(CPoint(p.x, p.y));
    if (hit == hitNothing)
        return FALSE;
    LPCSTR cursor = IDC_SIZEALL;
    switch (hit) {
    case hitTopLeft:
    case hitBottomRight: cursor = IDC_SIZENWSE; break;
    case hitTopRight:
    case hitBottomLeft: cursor = IDC_SIZENESW; break;
    case hitTop:
    case hitBottom: cursor = IDC_SIZENS; break;
    case hitLeft:
    case hitRight: cursor = IDC_SIZEWE; break;
    default: break;
    }
    ::SetCursor(::LoadCursorA(nullptr, cursor));
    return TRUE;
}

void CRectTracker::DrawTrackerRect(LPCRECT rect, CWnd*, CDC* dc, CWnd*)
{
    CRect r = *rect;
    // The dragged rectangle may be inverted, and InvertFrame would skip it without this.
    r.NormalizeRect();
    InvertFrame(dc->GetSafeHdc(), r);
}

BOOL CRectTracker::Track(CWnd* window, CPoint point, BOOL allowInvert, CWnd* clipTo)
{
    const int hit = HitTest(point);
    if (hit < 0)
        return FALSE;
    m_bAllowInvert = allowInvert;
    return TrackHandle(hit, window, point, clipTo);
}

BOOL CRectTracker::TrackRubberBand(CWnd* window, CPoint point, BOOL allowInvert)
{
    m_bAllowInvert = allowInvert;
    // The drag starts from an empty rectangle at the point, set before TrackHandle takes its copy.
    // A cancelled drag therefore leaves this empty rectangle, not the earlier one.
    m_rect.SetRect(point.x, point.y, point.x, point.y);
    return TrackHandle(hitBottomRight, window, point, nullptr);
}

// Runs its own message loop until the button is released or the drag is cancelled. m_rect follows
// the mouse meanwhile. TRUE means it holds the new rectangle; FALSE means it is as it was on
// entry. m_bAllowInvert must be set beforehand, as Track and TrackRubberBand do.
BOOL CRectTracker::TrackHandle(int handle, CWnd* window, CPoint point, CWnd* clipTo)
{
    if (!window || !::IsWindow(window->GetSafeHwnd()))
        return FALSE;
    HWND hwnd = window->GetSafeHwnd();
    const CRect saved = m_rect;
    const Edges edges = EdgesOf(handle);
    const CPoint start = point;
    bool moved = false;
    bool cancelled = false;
    bool drawn = false;
    CRect last;

    ::SetCapture(hwnd);
    auto drawXor = [&](const CRect& r) {
        CDC* dc = window->GetDC();
        if (!dc)
            return;
        DrawTrackerRect(&r, clipTo, dc, window);
        window->ReleaseDC(dc);
    };
    MSG msg;
    while (true) {
        // Losing the capture to another window ends the drag as a cancel, since mouse messages may
        // no longer arrive here.
        if (::GetCapture() != hwnd) {
            cancelled = true;
            break;
        }
        if (::GetMessageA(&msg, nullptr, 0, 0) <= 0) {
            // GetMessageA has taken WM_QUIT off the queue, so it is posted again for the outer
            // message loop to see.
            if (msg.message == WM_QUIT)
                ::PostQuitMessage(static_cast<int>(msg.wParam));
            cancelled = true;
            break;
        }
        if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
            POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            // The loop reads messages for every window of the thread, so the point may be relative
            // to another one.
            if (msg.hwnd != hwnd)
                ::MapWindowPoints(msg.hwnd, hwnd, &p, 1);
            const int dx = p.x - start.x, dy = p.y - start.y;
            // Each step starts from the saved rectangle and the total offset, so limits applied on
            // one move do not build up over later ones.
            CRect r = saved;
            if (edges.left)
                r.left += dx;
            if (edges.top)
                r.top += dy;
            if (edges.right)
                r.right += dx;
            if (edges.bottom)
                r.bottom += dy;
            // The whole rectangle is exempt because limiting its edges would resize it. For
            // example, with right at 50 and a minimum width of 8, a left edge dragged to 70 stops
            // at 42.
            if (!m_bAllowInvert && handle != hitMiddle) {
                // The moving edges stop at the minimum size.
                if (edges.left)
                    r.left = std::min<LONG>(r.left, r.right - m_sizeMin.cx);
                if (edges.right)
                    r.right = std::max<LONG>(r.right, r.left + m_sizeMin.cx);
                if (edges.top)
                    r.top = std::min<LONG>(r.top, r.bottom - m_sizeMin.cy);
                if (edges.bottom)
                    r.bottom = std::max<LONG>(r.bottom, r.top + m_sizeMin.cy);
            }
            // This runs after the minimum size is applied, so whatever it leaves in r is used as
            // it stands.
            AdjustRect(handle, &r);
            if (r != m_rect || !drawn) {
                // The old frame is erased by drawing it again, so last must be exactly the
                // rectangle drawn before.
                if (drawn)
                    drawXor(last);
                const CRect old = m_rect;
                m_rect = r;
                // Once set, moved stays set, so a drag that ends back at its starting place still
                // returns TRUE.
                moved = moved || r != saved;
                last = r;
                drawXor(last);
                drawn = true;
                if (old != r)
                    OnChangedRect(old);
            }
            if (msg.message == WM_LBUTTONUP)
                break;
            continue;
        }
        if ((msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) || msg.message == WM_RBUTTONDOWN) {
            cancelled = true;
            break;
        }
        if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_CHAR)
            continue; // the keyboard belongs to the tracker while it runs
        ::DispatchMessageA(&msg);
    }
    // The frame is removed on success as well as on cancel. Dispatched messages may have destroyed
    // the window, hence the check.
    if (drawn && ::IsWindow(hwnd))
        drawXor(last);
    // Capture is released only if still held, so another window that has taken it keeps it.
    if (::GetCapture() == hwnd)
        ::ReleaseCapture();
    if (cancelled || !moved) {
        m_rect = saved;
        return FALSE;
    }
    return TRUE;
}
