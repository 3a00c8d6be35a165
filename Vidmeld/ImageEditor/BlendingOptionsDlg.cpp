/*
 * Shows the layer style dialog, whose content is a child dialog placed inside the skinned frame.
 */
#include "Vidmeld/ImageEditor/BlendingOptionsDlg.h"

#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CBlendingOptionsDlg, CBaseSkinDlg)
END_MESSAGE_MAP()

CBlendingOptionsDlg::CBlendingOptionsDlg(CWnd* parent)
    : CBaseSkinDlg(IDD_BLENDING_OPTIONS, parent), m_dlgGeneral(nullptr)
{
}

void CBlendingOptionsDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
}

BOOL CBlendingOptionsDlg::OnInitDialog()
{
    m_strTitle = "Layer Style";
    CBaseSkinDlg::OnInitDialog();
    // Needs this dialog's window as its parent.
    m_dlgGeneral.Create(IDD_BLENDING_GENERAL, this);
    CRect client;
    GetClientRect(&client);
    const int top = CaptionHeight() + 1;
    // The child ends one pixel above the bottom band, or above the client area's lower edge when
    // no band is shown.
    const int bottom = m_bShowBottomBand && !m_rcBottomBand.IsRectEmpty() ? m_rcBottomBand.top - 1 : client.bottom - 1;
    m_dlgGeneral.MoveWindow(0, top, client.Width(), bottom - top, FALSE);
    m_dlgGeneral.ShowWindow(SW_SHOW);
    return TRUE;
}
