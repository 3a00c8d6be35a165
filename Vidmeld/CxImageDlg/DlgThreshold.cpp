/*
 * Level and statistics are exchanged as numbers, and the preserve choice is handled by hand around
 * the base calls.
 */
#include "Vidmeld/CxImageDlg/DlgThreshold.h"

#include "Vidmeld/CxImageDlg/FilterDlgExchange.h"
#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CDlgThreshold, CBaseSkinDlg)
END_MESSAGE_MAP()

CDlgThreshold::CDlgThreshold(CWnd* parent) : CBaseSkinDlg(IDD_FILTER_THRESHOLD, parent)
{
    m_strTitle.LoadString(IDS_FILTERDLG_THRESHOLD);
}

void CDlgThreshold::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Byte(dx, IDC_THRESHOLD_LEVEL, thresholdLevel);
    // The statistics are shown by the first exchange, so the caller must fill them before opening
    // the dialog. They are also read back when the dialog saves.
    DDX_Byte(dx, IDC_THRESHOLD_MEAN, meanLightness);
    DDX_Text(dx, IDC_THRESHOLD_OPTIMAL, optimalThreshold);
    DDX_Text(dx, IDC_THRESHOLD_MASKED, optimalThresholdMasked);
}

BOOL CDlgThreshold::OnInitDialog()
{
    CBaseSkinDlg::OnInitDialog();
    // Set by hand because the field is a uint8_t, whereas DDX_Check works on an int.
    CheckDlgButton(IDC_THRESHOLD_PRESERVE, thresholdPreserveColours ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void CDlgThreshold::OnOK()
{
    thresholdPreserveColours = IsDlgButtonChecked(IDC_THRESHOLD_PRESERVE) == BST_CHECKED ? 1 : 0;
    CBaseSkinDlg::OnOK();
}
