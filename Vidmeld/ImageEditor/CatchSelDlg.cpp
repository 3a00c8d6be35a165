/*
 * Offers the picture sources as radio buttons and turns the checked one into m_nSource on OK.
 */
#include "Vidmeld/ImageEditor/CatchSelDlg.h"

#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CCatchSelDlg, CBaseSkinDlg)
END_MESSAGE_MAP()

CCatchSelDlg::CCatchSelDlg(CWnd* parent) : CBaseSkinDlg(IDD_CATCHSEL, parent) {}

void CCatchSelDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
}

BOOL CCatchSelDlg::OnInitDialog()
{
    m_strTitle = "Select Image Source";
    CBaseSkinDlg::OnInitDialog();
    // The ids must be consecutive from screen to file, as CheckRadioButton clears that whole
    // range.
    CheckRadioButton(IDC_CATCHSEL_SCREEN, IDC_CATCHSEL_FILE, IDC_CATCHSEL_SCREEN);
    return TRUE;
}

void CCatchSelDlg::OnOK()
{
    // The file button is not queried: 3 stands when none of the other three is checked.
    m_nSource = 3;
    const int buttons[3] = {IDC_CATCHSEL_SCREEN, IDC_CATCHSEL_WEBCAM, IDC_CATCHSEL_VIDEO};
    for (int i = 0; i < 3; ++i)
        if (IsDlgButtonChecked(buttons[i])) {
            m_nSource = i;
            break;
        }
    EndDialog(IDOK);
}
