/*
 * Makes a static text act as a link, coloured by its state and opened through the shell on a
 * click. A hit test starts the hover state together with a polling timer, and OnTimer ends both
 * once the mouse is outside. The handlers only set m_crCurrent and call Repaint; the colour takes
 * effect in CtlColor, when the parent's colour request is reflected back to the label.
 */
#include "ReUse/Control/StatLink/StatLink.h"

#include "Platform/Kernel/WinProcess.h"
#include "Platform/Window/Feedback.h"
#include "ReUse/SystemInfo.h"

HINSTANCE CLinkTarget::Open() const
{
    if (m_strTarget.IsEmpty())
        return nullptr;
    return ShellExecuteA(nullptr, "open", m_strTarget, nullptr, nullptr, SW_SHOWNORMAL);
}

CStaticLink::CStaticLink(LPCTSTR link, BOOL autoDelete) : m_target(link), m_bAutoDelete(autoDelete) {}

BEGIN_MESSAGE_MAP(CStaticLink, CStatic)
ON_WM_NCHITTEST()
ON_WM_CTLCOLOR_REFLECT()
ON_WM_LBUTTONDOWN()
ON_WM_TIMER()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

void CStaticLink::PostNcDestroy()
{
    // This is the last call a window object gets, so it can delete itself here. A label with
    // autoDelete set must therefore have been made with new.
    if (m_bAutoDelete)
        delete this;
}

LRESULT CStaticLink::OnNcHitTest(CPoint)
{
    // Hit tests arrive again and again while the mouse moves, so the flag keeps the repaint and
    // the timer start to the first one.
    if (!m_bHot) {
        m_bHot = 1;
        m_crCurrent = kHover;
        Repaint();
        SetTimer(static_cast<UINT_PTR>(m_nHoverTimer), kHoverPollMs, nullptr);
    }
    // A plain static answers HTTRANSPARENT, which would send the clicks to the window beneath it.
    return HTCLIENT;
}

HBRUSH CStaticLink::CtlColor(CDC* dc, UINT)
{
    // Only the text styles (SS_LEFT, SS_CENTER, SS_RIGHT) are links in colour.
    if ((GetStyle() & 0xFF) > SS_RIGHT)
        return nullptr;
    // The copy of the label's font is made on the first request that finds a font, then reused.
    if (!m_fontLink.GetSafeHandle()) {
        if (CFont* font = GetFont()) {
            LOGFONTA logFont{};
            if (font->GetObject(sizeof logFont, &logFont))
                m_fontLink.CreateFontIndirect(&logFont);
        }
    }
    if (m_fontLink.GetSafeHandle())
        dc->SelectObject(&m_fontLink);
    dc->SetTextColor(m_crCurrent);
    dc->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

void CStaticLink::OnLButtonDown(UINT, CPoint)
{
    if (m_target.m_strTarget.IsEmpty()) {
        CString link;
        // The control's id doubles as a string resource id; without such a string the label's own
        // text is the link. The result is stored, so later clicks skip this lookup.
        if (!link.LoadString(static_cast<UINT>(GetDlgCtrlID())))
            GetWindowText(link);
        m_target = link;
        if (m_target.m_strTarget.IsEmpty())
            return;
    }
    const HINSTANCE result = m_target.Open();
    if (reinterpret_cast<UINT_PTR>(result) <= 32) {
        MessageBeep(MB_OK);
        CString line;
        line.Format("*** WARNING: CStaticLink: unable to navigate link %s\n",
                    static_cast<LPCTSTR>(m_target.m_strTarget));
        OutputDebugStringA(line);
        return;
    }
    m_crCurrent = kVisited;
    Repaint();
}

void CStaticLink::OnTimer(UINT_PTR id)
{
    const DWORD position = ::GetMessagePos();
    // The casts to short keep the sign of positions left of or above the primary monitor: 0xFFF6
    // is -10, not 65526.
    POINT point{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
    ScreenToClient(&point);
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(point)) {
        m_bHot = 0;
        KillTimer(static_cast<UINT_PTR>(m_nHoverTimer));
        m_crCurrent = kUnvisited;
        Repaint();
    }
    Default();
}

void CStaticLink::Repaint()
{
    // The label paints no ground of its own (the null brush): the parent
    // paints its ground under the label again first, or the new colour
    // would go over the old text and its smoothed edges would mix.
    if (CWnd* parent = GetParent()) {
        CRect area;
        GetWindowRect(&area);
        parent->ScreenToClient(&area);
        parent->InvalidateRect(&area, TRUE);
    }
    Invalidate();
}

BOOL CStaticLink::OnSetCursor(CWnd*, UINT, UINT)
{
    // The hand cursor is the system's, shared by every label.
    static const HCURSOR hand = LoadHandCursor();
    if (!hand)
        return FALSE;
    ::SetCursor(hand);
    return TRUE;
}
