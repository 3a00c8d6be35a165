// The owner-drawn buttons' shared pointer, key and check-state handling.
#include "ReUse/Control/Button/PointerButton.h"

// Turns mouse, key and check messages into the state that derived buttons paint: hover, pressed
// and checked. A click or the space key goes through ToggleByUser, which sends BM_SETCHECK to the
// button itself, so a change by the user and one by the program both end in OnSetCheck. Most input
// handlers finish with Default, so the standard button still does its own work.
BEGIN_MESSAGE_MAP(CPointerButton, CButton)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_KILLFOCUS()
ON_WM_KEYDOWN()
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
ON_MESSAGE(BM_SETCHECK, OnSetCheck)
ON_MESSAGE(BM_GETCHECK, OnGetCheck)
ON_MESSAGE(CPointerButton::kMsgUncheck, OnUncheck)
END_MESSAGE_MAP()

void CPointerButton::RelayEvent(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!::IsWindow(m_tooltip.m_hWnd))
        return;
    MSG msg{};
    msg.hwnd = m_hWnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.pt.x = LOWORD(lParam);
    msg.pt.y = HIWORD(lParam);
    m_tooltip.RelayEvent(&msg);
}

bool CPointerButton::IsUnder(CPoint client) const
{
    ClientToScreen(&client);
    return ::WindowFromPoint(client) == m_hWnd;
}

bool CPointerButton::FollowHeldPointer()
{
    POINT cursor;
    if (!m_bButtonDown || ::GetCapture() != m_hWnd || !::GetCursorPos(&cursor))
        return false;
    const bool over = ::WindowFromPoint(cursor) == m_hWnd;
    // Nothing happens when the pushed look already fits, so the repaint caused by SetState does
    // not set off another one.
    if (over == ((GetState() & BST_PUSHED) != 0))
        return false;
    SetState(over);
    return true;
}

void CPointerButton::ToggleByUser()
{
    // A check box flips, while a radio is only ever set, so clicking a checked radio leaves it
    // checked.
    if (m_nKind == kindCheck)
        SendMessage(BM_SETCHECK, !m_bChecked);
    else if (m_nKind == kindRadio)
        SendMessage(BM_SETCHECK, 1);
}

void CPointerButton::OnLButtonDown(UINT flags, CPoint point)
{
    RelayEvent(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
    if (m_bHover) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_CANCEL | TME_LEAVE, m_hWnd, 0};
        if (::TrackMouseEvent(&track))
            m_bHover = 0;
    }
    Default();
    // Set after Default, which takes the mouse capture. FollowHeldPointer wants both, so it does
    // nothing until then.
    m_bButtonDown = 1;
}

void CPointerButton::OnLButtonUp(UINT flags, CPoint point)
{
    // The toggle comes before Default, whose click notification lets the parent read the new
    // state, and before the pressed flag is cleared.
    if (m_nKind != kindPush && m_bButtonDown && IsUnder(point))
        ToggleByUser();
    RelayEvent(WM_LBUTTONUP, flags, MAKELPARAM(point.x, point.y));
    m_bButtonDown = 0;
    Default();
}

void CPointerButton::OnLButtonDblClk(UINT flags, CPoint point)
{
    // A double click replaces the second press, so it is sent on as one. Its release then toggles
    // again.
    SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
}

void CPointerButton::OnMouseMove(UINT flags, CPoint point)
{
    RelayEvent(WM_MOUSEMOVE, flags, MAKELPARAM(point.x, point.y));
    if (m_bButtonDown && ::GetCapture() == m_hWnd) {
        const bool inside = IsUnder(point);
        if (inside != ((GetState() & BST_PUSHED) != 0)) {
            SetState(inside);
            Invalidate(TRUE);
        }
    } else if (!m_bHover) {
        // Leave tracking ends with each WM_MOUSELEAVE, so m_bHover records whether it has to be
        // armed again.
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        if (::TrackMouseEvent(&track)) {
            m_bHover = 1;
            Invalidate(TRUE);
        }
    }
    Default();
}

LRESULT CPointerButton::OnMouseLeave(WPARAM, LPARAM)
{
    m_bHover = 0;
    Invalidate(TRUE);
    return 0;
}

void CPointerButton::OnKillFocus(CWnd*)
{
    if (::GetCapture() == m_hWnd) {
        ::ReleaseCapture();
        m_bButtonDown = 0;
    }
    Default();
}

void CPointerButton::OnKeyDown(UINT key, UINT, UINT flags)
{
    // KF_REPEAT fits because flags is the high word of the message's lParam.
    if (m_nKind != kindPush && key == VK_SPACE && (m_bKeyRepeatToggles || !(flags & KF_REPEAT)))
        ToggleByUser();
    Default();
}

LRESULT CPointerButton::OnSetCheck(WPARAM wParam, LPARAM)
{
    m_bChecked = (wParam != 0 && m_nKind != kindPush) ? 1 : 0;
    if (m_nKind == kindRadio && m_bChecked)
        UncheckGroup();
    OnCheckChanged();
    Invalidate(TRUE);
    return 0;
}

LRESULT CPointerButton::OnUncheck(WPARAM, LPARAM)
{
    if (m_bChecked) {
        m_bChecked = 0;
        OnCheckChanged();
        Invalidate(TRUE);
    }
    return 0;
}

void CPointerButton::UncheckGroup()
{
    CWnd* parent = GetParent();
    if (!parent || !::IsWindow(parent->m_hWnd))
        return;
    CWnd* current = this;
    for (;;) {
        // The search wraps round the group, so coming back to this button ends the loop.
        current = parent->GetNextDlgGroupItem(current, FALSE);
        if (!current || current->m_hWnd == m_hWnd)
            break;
        ::PostMessageA(current->m_hWnd, kMsgUncheck, 0, 0);
    }
}
