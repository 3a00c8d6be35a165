/*
 * Shows one frame of a bitmap strip in a child window and picks that frame from the hover, press
 * and toggle state. The mouse handlers set m_nFrame and invalidate, and the erase handler then
 * draws the frame. Clicks reach the parent as WM_COMMAND, and with forwarding on it also receives
 * the mouse messages. The window has to be created before it gets its strip, because that is when
 * it takes the frame's size.
 */
#include "ReUse/Control/Slider/BitmapSlider/BitWnd.h"

BEGIN_MESSAGE_MAP(CBitWnd, CWnd)
ON_WM_ERASEBKGND()
ON_WM_SETCURSOR()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEHOVER()
ON_WM_MOUSELEAVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CBitWnd::~CBitWnd()
{
    if (m_bOwnsItem)
        delete m_pItem;
}

BOOL CBitWnd::Create(DWORD style, CWnd* parent, UINT id)
{
    LPCTSTR className = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW),
                                            static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    return CWnd::Create(className, nullptr, style, CRect(0, 0, 0, 0), parent, id);
}

void CBitWnd::SetBitmap(UINT resourceId, int frameWidth, int frameHeight)
{
    if (m_bOwnsItem)
        delete m_pItem;
    m_pItem = new CBitItem(resourceId, frameWidth, frameHeight, 0);
    m_bOwnsItem = 1;
    SizeToFrame();
}

void CBitWnd::SetBitItem(CBitItem* item)
{
    if (m_bOwnsItem)
        delete m_pItem;
    m_pItem = item;
    // With the flag cleared, neither the destructor nor a later change of strip deletes the
    // caller's item.
    m_bOwnsItem = 0;
    SizeToFrame();
}

void CBitWnd::SizeToFrame()
{
    if (m_pItem && GetSafeHwnd())
        MoveWindow(0, 0, static_cast<int>(m_pItem->m_nFrameWidth), static_cast<int>(m_pItem->m_nFrameHeight));
}

BOOL CBitWnd::OnEraseBkgnd(CDC* dc)
{
    // The class handles no WM_PAINT, so this erase step is what puts the picture on the screen. A
    // frame number beyond the strip draws nothing.
    if (m_pItem)
        m_pItem->DrawFrame(dc, m_nFrame, FALSE, nullptr);
    return TRUE;
}

BOOL CBitWnd::OnSetCursor(CWnd*, UINT, UINT)
{
    if (!m_hCursor)
        return FALSE;
    ::SetCursor(m_hCursor);
    return TRUE;
}

void CBitWnd::ForwardToParent(UINT message, UINT flags, CPoint point)
{
    CWnd* parent = GetParent();
    if (!parent)
        return;
    // The parent expects its own client coordinates: point (5, 4) in a window placed at (50, 2)
    // becomes (55, 6).
    MapWindowPoints(parent, &point, 1);
    parent->SendMessage(message, flags, MAKELPARAM(point.x, point.y));
}

void CBitWnd::NotifyClick()
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

void CBitWnd::OnMouseMove(UINT flags, CPoint point)
{
    // One request lasts until the mouse leaves, when OnMouseLeave clears the flag. If the request
    // fails the flag stays 0 and the next move tries again.
    if (!m_bTracking) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_HOVER | TME_LEAVE;
        track.hwndTrack = GetSafeHwnd();
        track.dwHoverTime = 1;
        m_bTracking = ::TrackMouseEvent(&track);
    }
    if (m_bForwardMouse)
        ForwardToParent(WM_MOUSEMOVE, flags, point);
}

void CBitWnd::OnMouseHover(UINT, CPoint)
{
    m_nFrame = m_bToggled ? 2 : (FrameCount() > 1 ? 1 : 0);
    Invalidate();
}

void CBitWnd::OnMouseLeave()
{
    m_nFrame = (m_bToggled && FrameCount() >= 2) ? 2 : 0;
    m_bTracking = 0;
    Invalidate();
}

void CBitWnd::OnLButtonDown(UINT flags, CPoint point)
{
    // The frame is chosen before the toggle flips: an untoggled window with three frames shows 2,
    // a toggled one goes back to 0.
    m_nFrame = (!m_bToggled && FrameCount() >= 3) ? 2 : 0;
    if (m_bToggleMode)
        m_bToggled = !m_bToggled;
    Invalidate();
    if (m_bNotifyOnPress)
        NotifyClick();
    if (m_bForwardMouse)
        ForwardToParent(WM_LBUTTONDOWN, flags, point);
}

void CBitWnd::OnLButtonUp(UINT flags, CPoint point)
{
    // A window the press has just toggled on keeps its pressed frame; otherwise the hover frame
    // returns, or frame 0 when the strip has no second one.
    if (!m_bToggled) {
        m_nFrame = FrameCount() > 1 ? 1 : 0;
        Invalidate();
    }
    if (!m_bNotifyOnPress)
        NotifyClick();
    if (m_bForwardMouse)
        ForwardToParent(WM_LBUTTONUP, flags, point);
}
