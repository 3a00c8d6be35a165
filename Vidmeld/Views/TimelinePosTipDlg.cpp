/*
 * Draws one centred line of text on a filled background in a small popup; SetText stores the text
 * and OnPaint draws it on the next repaint.
 */
#include "Vidmeld/Views/TimelinePosTipDlg.h"

#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CTimelinePosTipDlg, CDialog)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CTimelinePosTipDlg::CTimelinePosTipDlg(CWnd* parent) : CDialog(IDD_TIMELINEPOSTIP, parent) {}

BOOL CTimelinePosTipDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_nOpacity != 255) {
        // The layered style must be set before the alpha. The default 115 gives 255 - 115 = 140,
        // so larger values make the tip fainter.
        ModifyStyleEx(0, WS_EX_LAYERED | WS_EX_TRANSPARENT);
        ::SetLayeredWindowAttributes(m_hWnd, 0, static_cast<BYTE>(255 - m_nOpacity), LWA_ALPHA);
    }
    ::SetForegroundWindow(m_hWnd);
    return TRUE;
}

void CTimelinePosTipDlg::SetText(const CString& text)
{
    m_strText = text;
    // Before creation the text is just kept for the first paint.
    if (GetSafeHwnd())
        Invalidate(TRUE);
}

void CTimelinePosTipDlg::OnPaint()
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
    dc.DrawText(m_strText, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}
