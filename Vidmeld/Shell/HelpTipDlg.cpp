/*
 * Sizes a popup to its text, places it within the screen and hides it again by timer. SetTipText
 * fixes the window size that ShowAt then reads back, so the text has to be set first. The timer id
 * doubles as the state: -1 means that no hide is pending.
 */
#include "Vidmeld/Shell/HelpTipDlg.h"

#include "Vidmeld/res/resource.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CHelpTipDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CHelpTipDlg::CHelpTipDlg(CWnd* parent) : CDialog(IDD_HELPTIP, parent) {}

BOOL CHelpTipDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    return TRUE;
}

void CHelpTipDlg::SetColors(Gdiplus::Color fill, Gdiplus::Color text)
{
    m_clrFill = fill;
    m_clrText = text;
}

void CHelpTipDlg::SetTipText(const CString& text)
{
    m_strTip = text;
    if (!GetSafeHwnd())
        return;
    // Neither this context nor the one in OnPaint selects a font, so the measured width matches
    // the drawn text.
    CClientDC dc(this);
    TEXTMETRICA tm{};
    dc.GetTextMetrics(&tm);
    const int aw = tm.tmAveCharWidth;
    const int m = 10;
    CRect client;
    GetClientRect(&client);
    // Wide letters can take more than the average width: the text keeps
    // the room it needs.
    const int width = std::max<int>(text.GetLength() * aw + m, dc.GetTextExtent(text).cx + 2);
    // With 20 letters of average width 6 the text gets 130 pixels, from 10 to 140, and the window
    // becomes 150 by 30.
    m_rcText.SetRect(client.left + m, client.top + m / 2, client.left + m + width, client.top + m / 2 + 2 * m);
    CRect window = client;
    window.right = m_rcText.right + m;
    window.bottom = m_rcText.bottom + m / 2;
    ClientToScreen(&window);
    MoveWindow(&window, TRUE);
}

void CHelpTipDlg::ShowAt(int x, int y, UINT delay)
{
    if (!GetSafeHwnd())
        return;
    CRect window;
    GetWindowRect(&window);
    const int w = window.Width(), h = window.Height();
    int right = x + w, bottom = y + h;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // On a screen 1920 wide, a popup 150 wide asked for at x 1850 would end at 2000; its right
    // edge becomes 1919 and its left 1769.
    if (right > screenWidth)
        right = screenWidth - 1;
    if (bottom > screenHeight)
        bottom = screenHeight - 1;
    MoveWindow(right - w, bottom - h, w, h, TRUE);
    Invalidate(TRUE);
    // Shown without activation, so the focus stays where the user is working.
    ShowWindow(SW_SHOWNOACTIVATE);
    if (m_nTimerId == -1)
        m_nTimerId = static_cast<int>(SetTimer(1, delay, nullptr));
}

void CHelpTipDlg::HideTip()
{
    if (m_nTimerId == -1)
        return;
    ShowWindow(SW_HIDE);
    KillTimer(m_nTimerId);
    m_nTimerId = -1;
}

void CHelpTipDlg::OnTimer(UINT_PTR id)
{
    if (id == 1)
        HideTip();
}

void CHelpTipDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    {
        Gdiplus::Graphics graphics(dc.GetSafeHdc());
        Gdiplus::SolidBrush brush(m_clrFill);
        graphics.FillRectangle(&brush, Gdiplus::Rect(client.left, client.top, client.Width(), client.Height()));
    }
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(m_clrText.GetR(), m_clrText.GetG(), m_clrText.GetB()));
    CRect text = m_rcText;
    dc.DrawText(m_strTip, &text, 0);
}
