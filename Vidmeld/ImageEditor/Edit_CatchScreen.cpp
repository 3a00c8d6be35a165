/*
 * Keeps the hint box out of the mouse's way and makes it look like a label, with a green ground,
 * no caret and no selected text.
 */
#include "Vidmeld/ImageEditor/Edit_CatchScreen.h"

#include "Platform/GdiPlus/GdiPlus.h"

BEGIN_MESSAGE_MAP(CEdit_CatchScreen, CEdit)
    ON_WM_MOUSEMOVE()
    ON_WM_SETFOCUS()
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

void CEdit_CatchScreen::OnMouseMove(UINT flags, CPoint point)
{
    CRect window;
    GetWindowRect(&window);
    const int x = m_bMoveLeft ? 10 : ::GetSystemMetrics(SM_CXSCREEN) - 180;
    m_bMoveLeft = !m_bMoveLeft;
    MoveWindow(x, 10, window.Width(), window.Height(), TRUE);
    // The box has left a gap behind it, which the parent has to paint over.
    if (CWnd* parent = GetParent())
        parent->Invalidate(TRUE);
    CEdit::OnMouseMove(flags, point);
}

void CEdit_CatchScreen::OnSetFocus(CWnd* previous)
{
    CEdit::OnSetFocus(previous);
    ::HideCaret(GetSafeHwnd());
}

BOOL CEdit_CatchScreen::OnEraseBkgnd(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    Gdiplus::Graphics graphics(dc->GetSafeHdc());
    Gdiplus::SolidBrush lawnGreen(Gdiplus::Color(255, 124, 252, 0));
    graphics.FillRectangle(&lawnGreen, client.left, client.top, client.Width(), client.Height());
    // A start of -1 removes the selection, so no text stays highlighted.
    SetSel(-1, 0);
    return TRUE;
}

HBRUSH CEdit_CatchScreen::CtlColor(CDC* dc, UINT)
{
    // The text lies on the lawn green that the erase paints; the control's
    // own fill is that green too, where it paints without erasing.
    dc->SetBkMode(TRANSPARENT);
    // Created on first use and kept in a member, because the control still paints with the brush
    // after this returns.
    if (!m_brGround.GetSafeHandle())
        m_brGround.CreateSolidBrush(RGB(124, 252, 0));
    return m_brGround;
}
