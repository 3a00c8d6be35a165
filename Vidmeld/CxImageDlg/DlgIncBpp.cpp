/*
 * Lets the user pick a target depth by radio button: opening selects the radio that fits
 * increaseBppTarget and OK stores the chosen depth back in it.
 */
#include "Vidmeld/CxImageDlg/DlgIncBpp.h"

#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CDlgIncBpp, CBaseSkinDlg)
END_MESSAGE_MAP()

CDlgIncBpp::CDlgIncBpp(CWnd* parent) : CBaseSkinDlg(IDD_FILTER_INCBPP, parent)
{
    m_strTitle.LoadString(IDS_FILTERDLG_INCBPP);
}

void CDlgIncBpp::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
}

BOOL CDlgIncBpp::OnInitDialog()
{
    CBaseSkinDlg::OnInitDialog();
    // Any value other than 4 or 8, the initial 0 included, opens on 24.
    const int radio = increaseBppTarget == 4 ? IDC_INCBPP_4 : increaseBppTarget == 8 ? IDC_INCBPP_8 : IDC_INCBPP_24;
    CheckRadioButton(IDC_INCBPP_4, IDC_INCBPP_24, radio);
    return TRUE;
}

void CDlgIncBpp::OnOK()
{
    increaseBppTarget = IsDlgButtonChecked(IDC_INCBPP_4) ? 4 : IsDlgButtonChecked(IDC_INCBPP_8) ? 8 : 24;
    CBaseSkinDlg::OnOK();
}
