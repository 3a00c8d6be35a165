/*
 * Only the angle goes through DoDataExchange as a value. The two lists and the check box are
 * attached there as controls, set from the fields in OnInitDialog once the base call has made them
 * usable, and read back in OnOK before the base closes the dialog.
 */
#include "Vidmeld/CxImageDlg/DlgRotate.h"

#include "Vidmeld/res/resource.h"

namespace {

// The index is the stored method. With a single bilinear entry, "Bicubic (hard)" is 2 here but 3
// in the resample dialog.
const char* const kMethods[] = {"Nearest neighbour", "Bilinear",       "Bicubic (hard)", "Bicubic 2 (soft)",
                                "BSpline (blur)",    "Lanzcos (sharp)", "Hermite"};
// The index is stored as rotateOverflow: "Wrap" is 3 and "Transparent" 6.
const char* const kOverflows[] = {"Background (or [0,0] color)", "Background (or Black)", "Background (or White)",
                                  "Wrap", "Repeat", "Mirror", "Transparent"};

} // namespace

BEGIN_MESSAGE_MAP(CDlgRotate, CBaseSkinDlg)
END_MESSAGE_MAP()

CDlgRotate::CDlgRotate(CWnd* parent) : CBaseSkinDlg(IDD_FILTER_ROTATE, parent)
{
    m_strTitle.LoadString(IDS_FILTERDLG_ROTATE);
}

void CDlgRotate::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, IDC_ROTATE_METHOD, m_cmbMethod);
    DDX_Control(dx, IDC_ROTATE_OVERFLOW, m_cmbOverflow);
    DDX_Control(dx, IDC_ROTATE_KEEPSIZE, m_chkKeepSize);
    DDX_Text(dx, IDC_ROTATE_ANGLE, rotateAngle);
}

BOOL CDlgRotate::OnInitDialog()
{
    CBaseSkinDlg::OnInitDialog();
    for (const char* item : kMethods)
        m_cmbMethod.AddString(item);
    for (const char* item : kOverflows)
        m_cmbOverflow.AddString(item);
    // The lists must be filled first, because an index can only be selected once its entry exists.
    m_cmbMethod.SetCurSel(rotateMethod);
    m_cmbOverflow.SetCurSel(rotateOverflow);
    m_chkKeepSize.SetCheck(rotateKeepSize ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void CDlgRotate::OnOK()
{
    rotateMethod = m_cmbMethod.GetCurSel();
    rotateOverflow = m_cmbOverflow.GetCurSel();
    rotateKeepSize = m_chkKeepSize.GetCheck() == BST_CHECKED ? 1 : 0;
    CBaseSkinDlg::OnOK();
}
