/*
 * Moves the frame size between two edit fields and the members, and refuses a width or height
 * outside 1 to 3000.
 */
#include "Vidmeld/Shell/VideoDemensionSettingDlg.h"

#include "Vidmeld/res/resource.h"

CVideoDemensionSettingDlg::CVideoDemensionSettingDlg(CWnd* parent) : CDialog(IDD_VIDEODIMENSION, parent) {}

void CVideoDemensionSettingDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_VIDEODIM_SIZES, m_cbSizes);
    DDX_Check(dx, IDC_VIDEODIM_ASPECT, m_bKeepAspect);
    DDX_Text(dx, IDC_VIDEODIM_HEIGHT, m_nHeight);
    // Each range check directly follows the DDX_Text of its own field, because a failed check
    // refers to the control exchanged last.
    DDV_MinMaxInt(dx, m_nHeight, 1, 3000);
    DDX_Text(dx, IDC_VIDEODIM_WIDTH, m_nWidth);
    DDV_MinMaxInt(dx, m_nWidth, 1, 3000);
}

BOOL CVideoDemensionSettingDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Items can be added once the base call has run DoDataExchange, which attaches m_cbSizes to
    // its control.
    m_cbSizes.AddString("640 x 480        Automatic");
    m_cbSizes.AddString("800 x 600        Recording Dimensions");
    m_cbSizes.AddString("640 x 360        Most Recent");
    return TRUE;
}
