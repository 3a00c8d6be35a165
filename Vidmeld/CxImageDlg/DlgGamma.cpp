/*
 * Edits one shared gamma and three per channel, all four exchanged as text whichever mode is
 * picked. The mode itself is outside the exchange: opening sets the radio from gammaPerChannel and
 * OK reads it back.
 */
#include "Vidmeld/CxImageDlg/DlgGamma.h"

#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CDlgGamma, CBaseSkinDlg)
END_MESSAGE_MAP()

CDlgGamma::CDlgGamma(CWnd* parent) : CBaseSkinDlg(IDD_FILTER_GAMMA, parent)
{
    m_strTitle.LoadString(IDS_FILTERDLG_GAMMA);
}

void CDlgGamma::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Text(dx, IDC_GAMMA_VALUE, gamma);
    DDX_Text(dx, IDC_GAMMA_RED, gammaRed);
    DDX_Text(dx, IDC_GAMMA_GREEN, gammaGreen);
    DDX_Text(dx, IDC_GAMMA_BLUE, gammaBlue);
}

BOOL CDlgGamma::OnInitDialog()
{
    CBaseSkinDlg::OnInitDialog();
    // Only 1 opens on independent; any other value opens on linked.
    CheckRadioButton(IDC_GAMMA_LINKED, IDC_GAMMA_INDEPENDENT,
                     gammaPerChannel == 1 ? IDC_GAMMA_INDEPENDENT : IDC_GAMMA_LINKED);
    return TRUE;
}

void CDlgGamma::OnOK()
{
    gammaPerChannel = IsDlgButtonChecked(IDC_GAMMA_INDEPENDENT) == BST_CHECKED ? 1 : 0;
    CBaseSkinDlg::OnOK();
}
