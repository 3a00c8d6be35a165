/*
 * Stacks a picker over a settings panel, both created as child windows in OnInitDialog and placed
 * again by Layout on each resize.
 */
#include "Vidmeld/Panels/BlurDlg.h"

#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CBlurDlg, CDialog)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CBlurDlg::CBlurDlg(CWnd* parent) : CDialog(IDD_BLUR, parent) {}

BOOL CBlurDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_picker.m_clrBack1 = m_picker.m_clrBack2 = Gdiplus::Color(255, 114, 114, 114);
    m_picker.Create(IDD_SELECT, this);
    m_picker.ShowWindow(SW_SHOW);
    m_panel.Create(IDD_IMAGEEFFECTCONFIG, this);
    m_panel.ShowWindow(SW_SHOW);
    Layout();
    return TRUE;
}

void CBlurDlg::Layout()
{
    // Size messages can arrive before both children exist, so OnInitDialog calls Layout itself
    // once they do.
    if (!m_picker.GetSafeHwnd() || !m_panel.GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    // With a client height of 400 the cut is 400 * 3 / 4 - 20 = 280: the picker takes 280 pixels,
    // the panel the remaining 120.
    const int cut = client.top + client.Height() * 3 / 4 - 20;
    m_picker.MoveWindow(CRect(client.left, client.top, client.right, cut));
    m_panel.MoveWindow(CRect(client.left, cut, client.right, client.bottom));
}

void CBlurDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    Layout();
}
