/*
 * Collects the target depth, palette kind, error diffusion and colour count for a colour
 * reduction. Of these the count alone goes through the data exchange; OnInitDialog sets the radios
 * and boxes from the members, and OnOK reads them back and then fits the count to the chosen
 * depth.
 */
#include "Vidmeld/CxImageDlg/DlgDecBpp.h"

#include "Vidmeld/res/resource.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CDlgDecBpp, CBaseSkinDlg)
END_MESSAGE_MAP()

CDlgDecBpp::CDlgDecBpp(CWnd* parent) : CBaseSkinDlg(IDD_FILTER_DECBPP, parent)
{
    m_strTitle.LoadString(IDS_FILTERDLG_DECBPP);
}

void CDlgDecBpp::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Text(dx, IDC_DECBPP_COLOURS, decreaseBppColours);
    // MFC expects the range check right after the exchange of the same field, so that a failure
    // puts the focus back there.
    DDV_MinMaxLongLong(dx, decreaseBppColours, 2, 256);
}

BOOL CDlgDecBpp::OnInitDialog()
{
    if (!decreaseBppLimitColours)
        decreaseBppColours = 256;
    CBaseSkinDlg::OnInitDialog();
    // A target other than 8 or 4, such as the initial 0, opens as 1 bit.
    const int bpp = decreaseBppTarget == 8 ? IDC_DECBPP_8 : decreaseBppTarget == 4 ? IDC_DECBPP_4 : IDC_DECBPP_1;
    CheckRadioButton(IDC_DECBPP_1, IDC_DECBPP_8, bpp);
    CheckRadioButton(IDC_DECBPP_STANDARD, IDC_DECBPP_OPTIMIZED,
                     decreaseBppQuantize ? IDC_DECBPP_OPTIMIZED : IDC_DECBPP_STANDARD);
    CheckDlgButton(IDC_DECBPP_ERRORDIFFUSION, decreaseBppErrorDiffusion ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_DECBPP_LIMIT, decreaseBppLimitColours ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void CDlgDecBpp::OnOK()
{
    decreaseBppTarget = IsDlgButtonChecked(IDC_DECBPP_8) ? 8 : IsDlgButtonChecked(IDC_DECBPP_4) ? 4 : 1;
    decreaseBppQuantize = IsDlgButtonChecked(IDC_DECBPP_OPTIMIZED) == BST_CHECKED ? 1 : 0;
    decreaseBppErrorDiffusion = IsDlgButtonChecked(IDC_DECBPP_ERRORDIFFUSION) == BST_CHECKED ? 1 : 0;
    decreaseBppLimitColours = IsDlgButtonChecked(IDC_DECBPP_LIMIT) == BST_CHECKED ? 1 : 0;
    // A count out of range has had its prompt; the depth's palette size
    // then caps it (limited) or replaces it.
    UpdateData(TRUE);
    const long most = decreaseBppTarget == 8 ? 256 : decreaseBppTarget == 4 ? 16 : 2;
    // At 4 bits a limited count of 100 becomes 16 and one of 10 stays; without the limit both
    // become 16.
    decreaseBppColours = decreaseBppLimitColours ? std::min(decreaseBppColours, most) : most;
    UpdateData(FALSE);
    EndDialog(IDOK);
}
