/*
 * Reads two numbers from edits and paints them as colours. The test button stores the values and
 * requests a repaint, and painting uses the stored members, so a failed conversion leaves the
 * picture as it was.
 */
#include "Vidmeld/Shell/ColorTestDlg.h"

#include "Platform/Afx/AfxGdi.h"
#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CColorTestDlg, CDialog)
    ON_WM_PAINT()
    ON_BN_CLICKED(IDC_COLORTEST_TEST, OnTest)
END_MESSAGE_MAP()

CColorTestDlg::CColorTestDlg(CWnd* parent) : CDialog(IDD_COLORTEST, parent) {}

void CColorTestDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_COLORTEST_VALUE1, m_nColor1);
    DDX_Text(dx, IDC_COLORTEST_VALUE2, m_nColor2);
}

void CColorTestDlg::OnTest()
{
    if (UpdateData(TRUE))
        Invalidate();
}

void CColorTestDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    const int width = client.Width(), height = client.Height();
    dc.FillSolidRect(client.left + 80, client.top + 80, width - 90, height - 90, COLORREF(m_nColor1 & 0xFFFFFF));
    // Painted second, it covers the first rectangle from row 120 down, leaving a 40-pixel strip of
    // the first colour.
    dc.FillSolidRect(client.left + 80, client.top + 120, width - 90, height - 80, COLORREF(m_nColor2 & 0xFFFFFF));
}
