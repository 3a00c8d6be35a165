/*
 * Paints a scroll bar and turns presses, holds and drags into scroll messages for a driven window,
 * the parent or both. Positions are worked out along the bar, and BoxAlong and PointAt turn them
 * into either orientation. Line and page steps change m_nPos, send the message and then place the
 * thumb from the position read back from the driven window; a drag places it by the mouse instead.
 * A press outside the thumb sets a flag that the timers act on until the release clears it.
 * Virtual methods let the derived bars vary these steps.
 */
#include "ReUse/Control/SkinList/SkinScrollbarBase.h"

#include "ReUse/SystemInfo.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CSkinScrollbarBase, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_TIMER()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CSkinScrollbarBase::CSkinScrollbarBase(bool vertical, BOOL corner)
    : m_bCorner(corner), m_hCursor(LoadHandCursor()), m_bVertical(vertical)
{
}

CRect CSkinScrollbarBase::BoxAlong(int from, int to) const
{
    return m_bVertical ? CRect(0, from, m_nThickness, to) : CRect(from, 0, to, m_nThickness);
}

POINT CSkinScrollbarBase::PointAt(int along, int across) const
{
    return m_bVertical ? POINT{across, along} : POINT{along, across};
}

CRect CSkinScrollbarBase::FarArrowBox(const CRect& client) const
{
    // In a bar of 200 with arrows of 16 and a CornerSize() of 16, the box runs from 168 to 184.
    const int start = Length(client) - m_nArrowSize - CornerSize();
    return BoxAlong(start, start + m_nArrowSize);
}

void CSkinScrollbarBase::LimitThumbPosition()
{
    CRect client;
    GetClientRect(&client);
    const int last = Length(client) - m_nArrowSize - m_nThumbSize - ClampCorner();
    if (m_nThumbPos > last)
        m_nThumbPos = last;
    // This limit comes second so that it wins in a bar too short for its parts: the thumb then
    // rests against the first arrow.
    if (m_nThumbPos < m_nArrowSize)
        m_nThumbPos = m_nArrowSize;
}

void CSkinScrollbarBase::UpdateThumbPosition()
{
    const int oldThumbPos = m_nThumbPos;
    if (m_pDrivenWnd) {
        // The driven window's own position replaces m_nPos, so a step it did not carry out is
        // undone here. Without a driven window the bar keeps its own values.
        m_nPos = m_pDrivenWnd->GetScrollPos(ScrollBar());
        m_nLimit = m_pDrivenWnd->GetScrollLimit(ScrollBar());
    }
    CRect client;
    GetClientRect(&client);
    const int available = Length(client) - 2 * m_nArrowSize - m_nThumbSize - CornerSize();
    int offset = 0;
    // A limit of 0 or 1 leaves nothing to divide by, and the thumb goes to the start. With 100
    // pixels available, a limit of 51 and position 25, the scale is 2 and the offset 50.
    if (m_nLimit - 1 > 0) {
        m_dScale = static_cast<double>(available) / (m_nLimit - 1);
        offset = static_cast<int>(m_nPos * m_dScale);
    }
    m_nThumbPos = m_nArrowSize + offset;
    LimitThumbPosition();
    if (m_nThumbPos != oldThumbPos || RepaintsUnmovedThumb())
        Invalidate();
}

void CSkinScrollbarBase::SendStep(UINT code)
{
    CWnd* parent = GetParent();
    if (m_pDrivenWnd) {
        // SendMessage returns after the window has handled the step, so the position
        // UpdateThumbPosition reads next is current. Only the step code is sent, not m_nPos.
        m_pDrivenWnd->SendMessage(ScrollMessage(), code, 0);
        AfterDrivenStep(parent);
    }
    if (m_bNotifyParent && parent)
        parent->SendMessage(ScrollMessage(), code, 0);
}

// The early exits compare with <= and >= so that a position outside
// 0 .. m_nLimit - 1 (an empty range included) never sends a step.
void CSkinScrollbarBase::LineBack()
{
    if (m_nPos <= 0)
        return;
    m_nPos = std::max(m_nPos - 1, 0);
    SendStep(SB_LINEUP);
    UpdateThumbPosition();
}

void CSkinScrollbarBase::LineForward()
{
    // AdvanceLine moves m_nPos itself and can refuse the step by returning false.
    if (m_nPos >= m_nLimit - 1 || !AdvanceLine())
        return;
    SendStep(SB_LINEDOWN);
    UpdateThumbPosition();
}

void CSkinScrollbarBase::PageBack()
{
    if (m_nPos <= 0)
        return;
    m_nPos = std::max(m_nPos - m_nPage, 0);
    SendStep(SB_PAGEUP);
    UpdateThumbPosition();
}

void CSkinScrollbarBase::PageForward()
{
    if (m_nPos >= m_nLimit - 1)
        return;
    // Stops at the last position: 95 plus a page of 10 with a limit of 100 gives 99.
    m_nPos = std::min(m_nPos + m_nPage, m_nLimit - 1);
    SendStep(SB_PAGEDOWN);
    UpdateThumbPosition();
}

void CSkinScrollbarBase::DragBack(int along)
{
    if (m_nPos <= 0)
        return;
    m_nPos = std::max(m_nPos - 1, 0);
    SendStep(SB_LINEUP);
    // UpdateThumbPosition is not used here, as it would pull the thumb from the mouse to the place
    // of m_nPos.
    MoveThumbWithMouse(along);
}

void CSkinScrollbarBase::DragForward(int along)
{
    const int last = LastDragPosition();
    if (m_nPos >= last)
        return;
    m_nPos = std::min(m_nPos + 1, last);
    SendStep(SB_LINEDOWN);
    MoveThumbWithMouse(along);
}

void CSkinScrollbarBase::MoveThumbWithMouse(int along)
{
    m_nThumbPos = along - m_nDragOffset;
    LimitThumbPosition();
    Invalidate();
}

void CSkinScrollbarBase::OnPaint()
{
    CPaintDC dc(this);
    Draw(&dc);
}

void CSkinScrollbarBase::Draw(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    const int length = Length(client);
    Gdiplus::Graphics graphics(dc->GetSafeHdc());
    Gdiplus::Pen border(m_clrBorder, 1.0f);
    // GDI+ draws the right and bottom lines at the given width and height, so 1 is taken off to
    // keep them inside.
    graphics.DrawRectangle(&border, 0, 0, client.Width() - 1, client.Height() - 1);

    PaintArrow(dc, graphics, FirstArrowBox(), m_pFirstArrowImage, false);

    const CRect channel = BoxAlong(m_nArrowSize, PaintedChannelEnd(length));
    if (m_pChannelImage || m_bGradient) {
        PaintScrollbarPart(dc, channel, m_pChannelImage, m_crChannel, GradientDirection());
    } else {
        Gdiplus::SolidBrush flat(GdiplusColorOf(m_crChannel));
        graphics.FillRectangle(&flat, static_cast<INT>(channel.left), static_cast<INT>(channel.top),
                               static_cast<INT>(channel.Width()), static_cast<INT>(channel.Height()));
    }

    const int farStart = PaintedFarArrowStart(length);
    PaintArrow(dc, graphics, BoxAlong(farStart, farStart + m_nArrowSize), m_pFarArrowImage, true);

    // A scroll limit of 0 means the driven window has nothing to scroll, so no thumb is drawn. A
    // bar without a driven window shows it regardless.
    if (!m_pDrivenWnd || m_pDrivenWnd->GetScrollLimit(ScrollBar()) != 0)
        PaintScrollbarPart(dc, ThumbBox(), m_pThumbImage, m_crThumb, GradientDirection());
}

// An arrow box: its picture, or the gradient and a chevron pointing out of
// the bar (back for the first arrow, forward for the far one).
void CSkinScrollbarBase::PaintArrow(CDC* dc, Gdiplus::Graphics& graphics, const CRect& box, Gdiplus::Image* image,
                                    bool far)
{
    PaintScrollbarPart(dc, box, image, m_crArrow, GradientDirection());
    if (image)
        return;
    const int start = m_bVertical ? box.top : box.left;
    const int end = m_bVertical ? box.bottom : box.right;
    const int side = m_bVertical ? box.left : box.top;
    const int otherSide = m_bVertical ? box.right : box.bottom;
    const int length = end - start;
    const int thickness = otherSide - side;
    // In a box from 0 to 16 the first arrow has its base at 12 and its tip at 4; the far arrow has
    // them the other way round.
    const int base = far ? start + length / 4 : end - length / 4;
    const int tip = far ? end - length / 4 : start + length / 4;
    PaintChevron(graphics, m_crGlyph, PointAt(base, side + thickness / 4), PointAt(tip, side + thickness / 2),
                 PointAt(base, otherSide - thickness / 4));
}

BOOL CSkinScrollbarBase::OnEraseBkgnd(CDC*)
{
    // Claims the background is erased, which avoids a flash before Draw paints.
    return TRUE;
}

void CSkinScrollbarBase::OnLButtonDown(UINT, CPoint point)
{
    CRect client;
    GetClientRect(&client);
    if (IgnoresPressAt(client, point))
        return;
    m_bGrabbed = 0;
    // The release must arrive even when the mouse has left the bar, since it stops the timers and
    // clears the flags.
    SetCapture();
    const int along = Along(point);
    // The thumb and arrows are tested first, so the last two branches mean the channel before or
    // after the thumb.
    if (ThumbBox().PtInRect(point)) {
        m_nDragOffset = along - m_nThumbPos;
        m_nLastMouse = along;
        m_bGrabbed = 1;
    } else if (FarArrowBox(client).PtInRect(point)) {
        m_bFarArrowPressed = 1;
        // The press itself makes no step. A short click is handled in OnLButtonUp, and a longer
        // hold starts repeating after 250 ms.
        SetTimer(kDelayTimer, 250, nullptr);
    } else if (FirstArrowBox().PtInRect(point)) {
        m_bFirstArrowPressed = 1;
        SetTimer(kDelayTimer, 250, nullptr);
    } else if (along < m_nThumbPos) {
        m_bChannelBeforePressed = 1;
        SetTimer(kDelayTimer, 250, nullptr);
    } else {
        m_bChannelAfterPressed = 1;
        SetTimer(kDelayTimer, 250, nullptr);
    }
    Default();
}

void CSkinScrollbarBase::OnTimer(UINT_PTR id)
{
    if (id == kDelayTimer) {
        if (m_bFarArrowPressed || m_bFirstArrowPressed || m_bChannelBeforePressed || m_bChannelAfterPressed) {
            // The delay timer serves once and hands over to the 50 ms repeat timer.
            KillTimer(kDelayTimer);
            SetTimer(kRepeatTimer, 50, nullptr);
        }
    } else if (id == kRepeatTimer) {
        if (m_bFarArrowPressed)
            LineForward();
        else if (m_bFirstArrowPressed)
            LineBack();
        else if (m_bChannelBeforePressed)
            PageBack();
        else if (m_bChannelAfterPressed)
            PageForward();
    }
}

void CSkinScrollbarBase::OnLButtonUp(UINT, CPoint point)
{
    // The delay timer goes too: left running it would tick for nothing.
    KillTimer(kRepeatTimer);
    KillTimer(kDelayTimer);
    if (::GetCapture() == m_hWnd)
        ReleaseCapture();
    CRect client;
    GetClientRect(&client);
    const int along = Along(point);
    if (IgnoresPressAt(client, point)) {
        // no step where no press is taken
    } else if (FirstArrowBox().PtInRect(point)) {
        if (FirstArrowReleaseSteps() && m_nThumbPos > m_nArrowSize)
            LineBack();
    } else if (FarArrowBox(client).PtInRect(point)) {
        if (FarArrowReleaseSteps(along))
            LineForward();
    } else if (ThumbBox().PtInRect(point)) {
        // releasing the thumb scrolls no further
    } else if (!m_bGrabbed) {
        // Reached only if the thumb was not grabbed, so a drag that ends over the channel does not
        // page.
        const ReleaseStep step = ChannelReleaseStep(along);
        if (step == ReleaseStep::kPageForward)
            PageForward();
        else if (step == ReleaseStep::kPageBack)
            PageBack();
    }
    m_bFirstArrowPressed = m_bFarArrowPressed = m_bChannelBeforePressed = m_bChannelAfterPressed = 0;
    m_bGrabbed = 0;
    EndPress();
    InvalidateDrivenArea(m_pDrivenWnd);
    Default();
}

void CSkinScrollbarBase::OnMouseMove(UINT, CPoint point)
{
    if (!DragsOnMove()) {
        Default();
        return;
    }
    CRect client;
    GetClientRect(&client);
    const int along = Along(point);
    // Each move makes at most one line step, whatever its distance. Beyond the bar's ends no step
    // is sent.
    if (along > m_nLastMouse && along < Length(client))
        DragForward(along);
    else if (along < m_nLastMouse && along > 0)
        DragBack(along);
    m_nLastMouse = along;
    // Centres the thumb on the mouse, even when no step was made; the limit keeps it between the
    // arrows.
    m_nThumbPos = along - m_nThumbSize / 2;
    LimitThumbPosition();
    AfterDragMove();
}

BOOL CSkinScrollbarBase::OnSetCursor(CWnd*, UINT, UINT)
{
    if (!m_hCursor)
        return FALSE;
    ::SetCursor(m_hCursor);
    // TRUE ends the processing, so the default handling does not put another cursor back.
    return TRUE;
}
