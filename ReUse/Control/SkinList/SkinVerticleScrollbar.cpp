#include "ReUse/Control/SkinList/SkinVerticleScrollbar.h"

#include "ReUse/SystemInfo.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CSkinVerticleScrollbar, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_TIMER()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

namespace {
constexpr int kGradientDirection = 4;
}

CSkinVerticleScrollbar::CSkinVerticleScrollbar() : m_hCursor(LoadHandCursor()) {}

CRect CSkinVerticleScrollbar::FirstArrowBox() const
{
    return CRect(0, 0, m_nThickness, m_nArrowSize);
}

CRect CSkinVerticleScrollbar::FarArrowBox(const CRect& client) const
{
    const int top = client.Height() - m_nArrowSize - CornerSize();
    return CRect(0, top, m_nThickness, top + m_nArrowSize);
}

CRect CSkinVerticleScrollbar::ThumbBox() const
{
    return CRect(0, m_nThumbPos, m_nThickness, m_nThumbPos + m_nThumbSize);
}

bool CSkinVerticleScrollbar::InCorner(const CRect& client, CPoint point) const
{
    return m_bCorner && CRect(0, client.Height() - m_nThickness, m_nThickness, client.Height()).PtInRect(point);
}

void CSkinVerticleScrollbar::LimitThumbPosition()
{
    CRect client;
    GetClientRect(&client);
    if (client.Height() < m_nThumbPos + m_nArrowSize + m_nThumbSize + CornerSize())
        m_nThumbPos = client.Height() - m_nArrowSize - m_nThumbSize - CornerSize();
    if (m_nThumbPos < m_nArrowSize)
        m_nThumbPos = m_nArrowSize;
}

void CSkinVerticleScrollbar::UpdateThumbPosition()
{
    if (m_pDrivenWnd) {
        m_nPos = m_pDrivenWnd->GetScrollPos(SB_VERT);
        m_nLimit = m_pDrivenWnd->GetScrollLimit(SB_VERT);
    }
    CRect client;
    GetClientRect(&client);
    const int available = client.Height() - 2 * m_nArrowSize - m_nThumbSize - CornerSize();
    int offset = 0;
    if (m_nLimit - 1 > 0) {
        m_dScale = static_cast<double>(available) / (m_nLimit - 1);
        offset = static_cast<int>(m_nPos * m_dScale);
    }
    m_nThumbPos = m_nArrowSize + offset;
    LimitThumbPosition();
    Invalidate();
}

void CSkinVerticleScrollbar::SendStep(UINT code)
{
    if (m_pDrivenWnd)
        m_pDrivenWnd->SendMessage(WM_VSCROLL, code, 0);
    CWnd* parent = GetParent();
    if (m_bNotifyParent && parent)
        parent->SendMessage(WM_VSCROLL, code, 0);
}

// The early exits compare with <= and >= so that a position outside the
// range (an empty range included) never sends a step.
void CSkinVerticleScrollbar::LineUp()
{
    if (m_nPos <= 0)
        return;
    m_nPos = std::max(m_nPos - 1, 0);
    SendStep(SB_LINEUP);
    UpdateThumbPosition();
}

void CSkinVerticleScrollbar::LineDown()
{
    if (m_nPos >= m_nLimit - 1)
        return;
    if (m_nPage > 0) {
        // Close to the end, where less than a page is left, one line
        // jumps to the limit itself.
        int last = m_nLimit - m_nPage;
        if (last < 0)
            return;
        if (m_nLimit % m_nPage > 0)
            last = m_nLimit - m_nLimit % m_nPage;
        ++m_nPos;
        if (m_nPos >= last)
            m_nPos = m_nLimit;
    }
    SendStep(SB_LINEDOWN);
    UpdateThumbPosition();
}

void CSkinVerticleScrollbar::PageUp()
{
    if (m_nPos <= 0)
        return;
    m_nPos = std::max(m_nPos - m_nPage, 0);
    SendStep(SB_PAGEUP);
    UpdateThumbPosition();
}

void CSkinVerticleScrollbar::PageDown()
{
    if (m_nPos >= m_nLimit - 1)
        return;
    m_nPos = std::min(m_nPos + m_nPage, m_nLimit - 1);
    SendStep(SB_PAGEDOWN);
    UpdateThumbPosition();
}

void CSkinVerticleScrollbar::DragUp(int y)
{
    if (m_nPos <= 0)
        return;
    m_nPos = std::max(m_nPos - 1, 0);
    SendStep(SB_LINEUP);
    m_nThumbPos = y - m_nDragOffset;
    LimitThumbPosition();
    Invalidate();
}

void CSkinVerticleScrollbar::DragDown(int y)
{
    // The last position a drag reaches: the start of the last (partial) page.
    int last = m_nLimit - 1;
    if (m_nPage > 0)
        last = m_nLimit % m_nPage > 0 ? m_nLimit - m_nLimit % m_nPage - 1 : m_nLimit - m_nPage - 1;
    if (m_nPos >= last)
        return;
    m_nPos = std::min(m_nPos + 1, last);
    SendStep(SB_LINEDOWN);
    m_nThumbPos = y - m_nDragOffset;
    LimitThumbPosition();
    Invalidate();
}

void CSkinVerticleScrollbar::OnPaint()
{
    CPaintDC dc(this);
    Draw(&dc);
}

void CSkinVerticleScrollbar::Draw(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    const int height = client.Height();
    const int a = m_nArrowSize;
    const int t = m_nThickness;
    Gdiplus::Graphics graphics(dc->GetSafeHdc());
    Gdiplus::Pen border(m_clrBorder, 1.0f);
    graphics.DrawRectangle(&border, 0, 0, client.Width() - 1, height - 1);

    const CRect first(0, 0, t, a);
    PaintScrollbarPart(dc, first, m_pUpArrowImage, m_crArrow, kGradientDirection);
    if (!m_pUpArrowImage) {
        const int w = first.Width(), h = first.Height();
        PaintChevron(graphics, m_crGlyph, {first.left + w / 4, first.bottom - h / 4},
                     {first.left + w / 2, first.top + h / 4}, {first.right - w / 4, first.bottom - h / 4});
    }

    const CRect channel(0, a, t, a + height - t - 1);
    if (m_pChannelImage || m_bGradient) {
        PaintScrollbarPart(dc, channel, m_pChannelImage, m_crChannel, kGradientDirection);
    } else {
        Gdiplus::SolidBrush flat(GdiplusColorOf(m_crChannel));
        graphics.FillRectangle(&flat, static_cast<INT>(channel.left), static_cast<INT>(channel.top),
                               static_cast<INT>(channel.Width()), static_cast<INT>(channel.Height()));
    }

    const CRect far = FarArrowBox(client);
    PaintScrollbarPart(dc, far, m_pDownArrowImage, m_crArrow, kGradientDirection);
    if (!m_pDownArrowImage) {
        const int w = far.Width(), h = far.Height();
        PaintChevron(graphics, m_crGlyph, {far.left + w / 4, far.top + h / 4}, {far.left + w / 2, far.bottom - h / 4},
                     {far.right - w / 4, far.top + h / 4});
    }

    if (!m_pDrivenWnd || m_pDrivenWnd->GetScrollLimit(SB_VERT) != 0)
        PaintScrollbarPart(dc, ThumbBox(), m_pThumbImage, m_crThumb, kGradientDirection);
}

BOOL CSkinVerticleScrollbar::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CSkinVerticleScrollbar::OnLButtonDown(UINT, CPoint point)
{
    CRect client;
    GetClientRect(&client);
    if (InCorner(client, point))
        return;
    m_bGrabbed = 0;
    SetCapture();
    if (ThumbBox().PtInRect(point)) {
        m_nDragOffset = point.y - m_nThumbPos;
        m_nLastMouse = point.y;
        m_bGrabbed = 1;
    } else if (FarArrowBox(client).PtInRect(point)) {
        m_bFarArrowPressed = 1;
        SetTimer(kDelayTimer, 250, nullptr);
    } else if (FirstArrowBox().PtInRect(point)) {
        m_bFirstArrowPressed = 1;
        SetTimer(kDelayTimer, 250, nullptr);
    } else if (point.y < m_nThumbPos) {
        m_bChannelBeforePressed = 1;
        SetTimer(kDelayTimer, 250, nullptr);
    } else {
        m_bChannelAfterPressed = 1;
        SetTimer(kDelayTimer, 250, nullptr);
    }
    Default();
}

void CSkinVerticleScrollbar::OnTimer(UINT_PTR id)
{
    if (id == kDelayTimer) {
        if (m_bFarArrowPressed || m_bFirstArrowPressed || m_bChannelBeforePressed || m_bChannelAfterPressed) {
            KillTimer(kDelayTimer);
            SetTimer(kRepeatTimer, 50, nullptr);
        }
    } else if (id == kRepeatTimer) {
        if (m_bFarArrowPressed)
            LineDown();
        else if (m_bFirstArrowPressed)
            LineUp();
        else if (m_bChannelBeforePressed)
            PageUp();
        else if (m_bChannelAfterPressed)
            PageDown();
    }
}

void CSkinVerticleScrollbar::OnLButtonUp(UINT, CPoint point)
{
    KillTimer(kRepeatTimer);
    KillTimer(kDelayTimer);
    if (::GetCapture() == m_hWnd)
        ReleaseCapture();
    CRect client;
    GetClientRect(&client);
    if (InCorner(client, point)) {
        // the corner square takes no step
    } else if (FirstArrowBox().PtInRect(point)) {
        if (m_bFirstArrowPressed && m_nThumbPos > m_nArrowSize)
            LineUp();
    } else if (FarArrowBox(client).PtInRect(point)) {
        if (m_bFarArrowPressed)
            LineDown();
    } else if (ThumbBox().PtInRect(point)) {
        // releasing the thumb scrolls no further
    } else if (!m_bGrabbed) {
        if (m_nThumbPos < point.y)
            PageDown();
        else
            PageUp();
    }
    m_bFirstArrowPressed = m_bFarArrowPressed = m_bChannelBeforePressed = m_bChannelAfterPressed = 0;
    m_bGrabbed = 0;
    InvalidateDrivenArea(m_pDrivenWnd);
    Default();
}

void CSkinVerticleScrollbar::OnMouseMove(UINT, CPoint point)
{
    if (!m_bGrabbed) {
        Default();
        return;
    }
    CRect client;
    GetClientRect(&client);
    if (point.y > m_nLastMouse && point.y < client.bottom)
        DragDown(point.y);
    else if (point.y < m_nLastMouse && point.y > 0)
        DragUp(point.y);
    m_nLastMouse = point.y;
    m_nThumbPos = point.y - m_nArrowSize / 2;
    LimitThumbPosition();
}

BOOL CSkinVerticleScrollbar::OnSetCursor(CWnd*, UINT, UINT)
{
    if (!m_hCursor)
        return FALSE;
    ::SetCursor(m_hCursor);
    return TRUE;
}
