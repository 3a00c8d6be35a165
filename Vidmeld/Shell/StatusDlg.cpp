/*
 * Paints the whole client area in one colour, taken from m_clrFill at each paint.
 */
#include "Vidmeld/Shell/StatusDlg.h"

#include "ReUse/GdiDrawing/ShapePainter.h"
#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CStatusDlg, CDialog)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CStatusDlg::CStatusDlg(CWnd* parent) : CDialog(IDD_STATUS, parent) {}

BOOL CStatusDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    return TRUE;
}

void CStatusDlg::OnPaint()
{
    // CPaintDC also validates the update region; without it WM_PAINT would keep coming.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    DrawShape(&dc, m_clrFill, m_clrFill, 0, &client);
}
