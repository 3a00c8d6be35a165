#include "ReUse/Control/SkinList/SkinHorizontalScrollbar.h"

#include "ReUse/SystemInfo.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CSkinHorizontalScrollbar, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_TIMER()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

namespace {
constexpr int kGradientDirection = 6;
}

CSkinHorizontalScrollbar::CSkinHorizontalScrollbar() : m_hCursor(LoadHandCursor()) {}

CRect CSkinHorizontalScrollbar::FirstArrowBox() const
{
    return CRect(0, 0, m_nArrowSize, m_nThickness);
}

CRect CSkinHorizontalScrollbar::FarArrowBox(const CRect& client) const
{
    const int left = client.Width() - m_nArrowSize - (m_bCorner ? m_nThickness : 0);
    return CRect(left, 0, left + m_nArrowSize, m_nThickness);
}

CRect CSkinHorizontalScrollbar::ThumbBox() const
{
    return CRect(m_nThumbPos, 0, m_nThumbPos + m_nThumbSize, m_nThickness);
}

void CSkinHorizontalScrollbar::LimitThumbPosition()
{
    CRect client;
    GetClientRect(&client);
    if (m_nThumbPos + m_nThumbSize + m_nArrowSize >= client.Width())
        m_nThumbPos = client.Width() - m_nThumbSize - m_nArrowSize;
    if (m_nArrowSize >= m_nThumbPos)
        m_nThumbPos = m_nArrowSize;
}

void CSkinHorizontalScrollbar::UpdateThumbPosition()
{
    const int oldThumbPos = m_nThumbPos;
    if (m_pDrivenWnd) {
        m_nPos = m_pDrivenWnd->GetScrollPos(SB_HORZ);
        m_nLimit = m_pDrivenWnd->GetScrollLimit(SB_HORZ);
    }
    CRect client;
    GetClientRect(&client);
    const int available = client.Width() - 2 * m_nArrowSize - m_nThumbSize - (m_bCorner ? m_nThickness : 0);
    int offset = 0;
    if (m_nLimit - 1 > 0) {
        m_dScale = static_cast<double>(available) / (m_nLimit - 1);
        offset = static_cast<int>(m_nPos * m_dScale);
    }
    m_nThumbPos = m_nArrowSize + offset;
    LimitThumbPosition();
    if (m_nThumbPos != oldThumbPos)
        Invalidate();
}

void CSkinHorizontalScrollbar::SendStep(UINT code)
{
    CWnd* parent = GetParent();
    if (m_pDrivenWnd) {
        m_pDrivenWnd->SendMessage(WM_HSCROLL, code, 0);
        if (parent)
            parent->SendMessage(WM_SKIN_HSCROLLED, 0, 0);
    }
    if (m_bNotifyParent && parent)
        parent->SendMessage(WM_HSCROLL, code, 0);
}

// The early exits compare with <= and >= so that a position outside
// 0 .. m_nLimit - 1 (an empty range included) never sends a step.
void CSkinHorizontalScrollbar::LineLeft()
{
    if (m_nPos <= 0)
        return;
    m_nPos = std::max(m_nPos - 1, 0);
    SendStep(SB_LINELEFT);
    UpdateThumbPosition();
}

void CSkinHorizontalScrollbar::LineRight()
{
    if (m_nPos >= m_nLimit - 1)
        return;
    m_nPos = std::min(m_nPos + 1, m_nLimit - 1);
    SendStep(SB_LINERIGHT);
    UpdateThumbPosition();
}

void CSkinHorizontalScrollbar::PageLeft()
{
    if (m_nPos <= 0)
        return;
    m_nPos = std::max(m_nPos - m_nPage, 0);
    SendStep(SB_PAGELEFT);
    UpdateThumbPosition();
}

void CSkinHorizontalScrollbar::PageRight()
{
    if (m_nPos >= m_nLimit - 1)
        return;
    m_nPos = std::min(m_nPos + m_nPage, m_nLimit - 1);
    SendStep(SB_PAGERIGHT);
    UpdateThumbPosition();
}

void CSkinHorizontalScrollbar::DragLeft(int x)
{
    if (m_nPos <= 0)
        return;
    m_nPos = std::max(m_nPos - 1, 0);
    SendStep(SB_LINELEFT);
    m_nThumbPos = x - m_nDragOffset;
    LimitThumbPosition();
    Invalidate();
}

void CSkinHorizontalScrollbar::DragRight(int x)
{
    if (m_nPos >= m_nLimit - 1)
        return;
    m_nPos = std::min(m_nPos + 1, m_nLimit - 1);
    SendStep(SB_LINERIGHT);
    m_nThumbPos = x - m_nDragOffset;
    LimitThumbPosition();
    Invalidate();
}

void CSkinHorizontalScrollbar::OnPaint()
{
    CPaintDC dc(this);
    Draw(&dc);
}

void CSkinHorizontalScrollbar::Draw(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    const int width = client.Width();
    const int a = m_nArrowSize;
    const int t = m_nThickness;
    Gdiplus::Graphics graphics(dc->GetSafeHdc());
    Gdiplus::Pen border(m_clrBorder, 1.0f);
    graphics.DrawRectangle(&border, 0, 0, width - 1, client.Height() - 1);

    const CRect first(0, 0, a, t);
    PaintScrollbarPart(dc, first, m_pLeftArrowImage, m_crArrow, kGradientDirection);
    if (!m_pLeftArrowImage) {
        const int w = first.Width(), h = first.Height();
        PaintChevron(graphics, m_crGlyph, {first.right - w / 4, first.top + h / 4},
                     {first.left + w / 4, first.top + h / 2}, {first.right - w / 4, first.bottom - h / 4});
    }

    const CRect channel(a, 0, a + width - a - 1 + (m_bCorner ? 0 : a), t);
    if (m_pChannelImage || m_bGradient) {
        PaintScrollbarPart(dc, channel, m_pChannelImage, m_crChannel, kGradientDirection);
    } else {
        Gdiplus::SolidBrush flat(GdiplusColorOf(m_crChannel));
        graphics.FillRectangle(&flat, static_cast<INT>(channel.left), static_cast<INT>(channel.top),
                               static_cast<INT>(channel.Width()), static_cast<INT>(channel.Height()));
    }

    const CRect far(width - a - 1, 0, width - 1, t);
    PaintScrollbarPart(dc, far, m_pRightArrowImage, m_crArrow, kGradientDirection);
    if (!m_pRightArrowImage) {
        const int w = far.Width(), h = far.Height();
        PaintChevron(graphics, m_crGlyph, {far.left + w / 4, far.top + h / 4}, {far.right - w / 4, far.top + h / 2},
                     {far.left + w / 4, far.bottom - h / 4});
    }

    if (!m_pDrivenWnd || m_pDrivenWnd->GetScrollLimit(SB_HORZ) != 0)
        PaintScrollbarPart(dc, ThumbBox(), m_pThumbImage, m_crThumb, kGradientDirection);
}

BOOL CSkinHorizontalScrollbar::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CSkinHorizontalScrollbar::OnLButtonDown(UINT, CPoint point)
{
    m_bGrabbed = 0;
    SetCapture();
    CRect client;
    GetClientRect(&client);
    if (ThumbBox().PtInRect(point)) {
        m_nDragOffset = point.x - m_nThumbPos;
        m_nLastMouse = point.x;
        m_bGrabbed = 1;
    } else if (FarArrowBox(client).PtInRect(point)) {
        m_bFarArrowPressed = 1;
        SetTimer(kDelayTimer, 250, nullptr);
    } else if (FirstArrowBox().PtInRect(point)) {
        m_bFirstArrowPressed = 1;
        SetTimer(kDelayTimer, 250, nullptr);
    } else if (point.x < m_nThumbPos) {
        m_bChannelBeforePressed = 1;
        SetTimer(kDelayTimer, 250, nullptr);
    } else {
        m_bChannelAfterPressed = 1;
        SetTimer(kDelayTimer, 250, nullptr);
    }
    Default();
}

void CSkinHorizontalScrollbar::OnTimer(UINT_PTR id)
{
    if (id == kDelayTimer) {
        if (m_bFarArrowPressed || m_bFirstArrowPressed || m_bChannelBeforePressed || m_bChannelAfterPressed) {
            KillTimer(kDelayTimer);
            SetTimer(kRepeatTimer, 50, nullptr);
        }
    } else if (id == kRepeatTimer) {
        if (m_bFarArrowPressed)
            LineRight();
        else if (m_bFirstArrowPressed)
            LineLeft();
        else if (m_bChannelBeforePressed)
            PageLeft();
        else if (m_bChannelAfterPressed)
            PageRight();
    }
}

void CSkinHorizontalScrollbar::OnLButtonUp(UINT, CPoint point)
{
    // The delay timer goes too: left running it would tick for nothing.
    KillTimer(kRepeatTimer);
    KillTimer(kDelayTimer);
    if (::GetCapture() == m_hWnd)
        ReleaseCapture();
    CRect client;
    GetClientRect(&client);
    if (FirstArrowBox().PtInRect(point)) {
        if (m_nThumbPos > m_nArrowSize)
            LineLeft();
    } else if (FarArrowBox(client).PtInRect(point)) {
        if (m_nThumbPos + m_nArrowSize < point.x)
            LineRight();
    } else if (ThumbBox().PtInRect(point)) {
        // releasing the thumb scrolls no further
    } else if (!m_bGrabbed) {
        if (point.x > m_nThumbPos && m_nThumbPos + m_nArrowSize < point.x)
            PageRight();
        else if (m_nThumbPos > m_nArrowSize)
            PageLeft();
    }
    m_bFirstArrowPressed = m_bFarArrowPressed = m_bChannelBeforePressed = m_bChannelAfterPressed = 0;
    m_bGrabbed = m_bDragging = 0;
    InvalidateDrivenArea(m_pDrivenWnd);
    Default();
}

void CSkinHorizontalScrollbar::OnMouseMove(UINT, CPoint point)
{
    if (m_bGrabbed)
        m_bDragging = 1;
    if (!m_bDragging) {
        Default();
        return;
    }
    CRect client;
    GetClientRect(&client);
    if (point.x > m_nLastMouse && point.x < client.right)
        DragRight(point.x);
    else if (point.x < m_nLastMouse && point.x > 0)
        DragLeft(point.x);
    m_nLastMouse = point.x;
    m_nThumbPos = point.x - m_nThumbSize / 2;
    LimitThumbPosition();
    Invalidate();
    InvalidateDrivenArea(m_pDrivenWnd);
}

BOOL CSkinHorizontalScrollbar::OnSetCursor(CWnd*, UINT, UINT)
{
    if (!m_hCursor)
        return FALSE;
    ::SetCursor(m_hCursor);
    return TRUE;
}
