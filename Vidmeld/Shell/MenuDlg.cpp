/*
 * Lays out one rectangle per text, sizes the popup to fit them and holds the mouse capture until a
 * choice or an outside press ends the dialog. Painting and hit testing share those rectangles, so
 * the texts and ids must be filled before the dialog opens.
 */
#include "Vidmeld/Shell/MenuDlg.h"

#include "Platform/Afx/AfxGdi.h"
#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CMenuDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CMenuDlg::CMenuDlg(CWnd* parent) : CDialog(IDD_MENUDLG, parent) {}

BOOL CMenuDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CRect client;
    GetClientRect(&client);
    m_rcInner = CRect(client.left + 10, client.top + 20, client.right - 20, client.bottom - 10);
    m_rcItems.clear();
    for (INT_PTR i = 0; i < m_arrTexts.GetSize(); ++i) {
        // Items start every 40 pixels: with the inner top at 20 they span 20 to 50, 60 to 90 and
        // 100 to 130.
        const int top = m_rcInner.top + int(i) * (kItemHeight + kItemGap);
        m_rcItems.emplace_back(m_rcInner.left, top, m_rcInner.right, top + kItemHeight);
    }
    CRect window;
    GetWindowRect(&window);
    const int last = m_rcItems.empty() ? m_rcInner.top : m_rcItems.back().bottom;
    // Three items ending at 130 give a window 180 high.
    window.bottom = window.top + last + 50;
    MoveWindow(&window);
    m_rcFrame = CRect(0, 0, window.Width(), window.Height());
    // Capture brings presses outside the popup to OnLButtonDown, which closes the list on them.
    SetCapture();
    return TRUE;
}

void CMenuDlg::OnPaint()
{
    using namespace Gdiplus;
    CPaintDC dc(this);
    {
        Graphics graphics(dc.GetSafeHdc());
        LinearGradientBrush frame(Rect(m_rcFrame.left, m_rcFrame.top, m_rcFrame.Width(), m_rcFrame.Height()),
                                  m_clrFrameTop, m_clrFrameBottom, LinearGradientModeVertical);
        graphics.FillRectangle(&frame, m_rcFrame.left, m_rcFrame.top, m_rcFrame.Width(), m_rcFrame.Height());
        for (const CRect& item : m_rcItems) {
            // The item clipped to rounded corners (10 x 10 arcs).
            GraphicsPath corners;
            const int d = 10;
            // The four arcs run clockwise from the top left; the path joins them with straight
            // edges.
            corners.AddArc(item.left, item.top, d, d, 180, 90);
            corners.AddArc(item.right - d, item.top, d, d, 270, 90);
            corners.AddArc(item.right - d, item.bottom - d, d, d, 0, 90);
            corners.AddArc(item.left, item.bottom - d, d, d, 90, 90);
            corners.CloseFigure();
            graphics.SetClip(&corners);
            LinearGradientBrush face(Rect(item.left, item.top, item.Width(), item.Height()), m_clrItemTop,
                                     m_clrItemBottom, LinearGradientModeVertical);
            graphics.FillRectangle(&face, item.left, item.top, item.Width(), item.Height());
            graphics.ResetClip();
        }
    }
    dc.SetBkMode(TRANSPARENT);
    for (size_t i = 0; i < m_rcItems.size(); ++i) {
        CRect item = m_rcItems[i];
        dc.DrawText(m_arrTexts[INT_PTR(i)], &item, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

void CMenuDlg::OnLButtonUp(UINT flags, CPoint point)
{
    for (size_t i = 0; i < m_rcItems.size(); ++i) {
        if (!m_rcItems[i].PtInRect(point))
            continue;
        // The receiver handles the command before the popup closes, since SendMessage waits. An
        // item without an id sends nothing but still ends with IDOK.
        if (m_hReceiver && INT_PTR(i) < m_arrIds.GetSize())
            ::SendMessageA(m_hReceiver, WM_COMMAND, m_arrIds[INT_PTR(i)], 0);
        ReleaseCapture();
        EndDialog(IDOK);
        return;
    }
    // A release in a gap between items leaves the list open.
    Default();
}

void CMenuDlg::OnLButtonDown(UINT flags, CPoint point)
{
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(point)) {
        ReleaseCapture();
        EndDialog(IDCANCEL);
        return;
    }
    Default();
}
