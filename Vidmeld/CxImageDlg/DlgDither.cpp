/*
 * Shows one radio per dither method and stores the chosen one's position in kRadios as
 * ditherMethod, so the table's order defines the method numbers and reordering it changes what a
 * stored number means.
 */
#include "Vidmeld/CxImageDlg/DlgDither.h"

#include "Vidmeld/res/resource.h"

const int CDlgDither::kRadios[10] = {IDC_DITHER_FLOYD,  IDC_DITHER_ORDERED, IDC_DITHER_BURKES,  IDC_DITHER_STUCKI,
                                     IDC_DITHER_JARVIS, IDC_DITHER_SIERRA,  IDC_DITHER_STEVENSON, IDC_DITHER_BAYER4,
                                     IDC_DITHER_BAYER8, IDC_DITHER_BAYER16};

BEGIN_MESSAGE_MAP(CDlgDither, CBaseSkinDlg)
END_MESSAGE_MAP()

CDlgDither::CDlgDither(CWnd* parent) : CBaseSkinDlg(IDD_FILTER_DITHER, parent)
{
    m_strTitle.LoadString(IDS_FILTERDLG_DITHER);
}

void CDlgDither::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
}

BOOL CDlgDither::OnInitDialog()
{
    CBaseSkinDlg::OnInitDialog();
    // A number outside 0 to 9 opens as method 0.
    const int method = ditherMethod >= 1 && ditherMethod <= 9 ? ditherMethod : 0;
    for (int i = 0; i < 10; ++i)
        CheckDlgButton(kRadios[i], i == method ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void CDlgDither::OnOK()
{
    // This value stands if no radio is checked.
    ditherMethod = 0;
    for (int i = 0; i < 10; ++i)
        if (IsDlgButtonChecked(kRadios[i]) == BST_CHECKED)
            ditherMethod = static_cast<uint8_t>(i);
    CBaseSkinDlg::OnOK();
}
