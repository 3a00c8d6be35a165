// The answer type dialog.
#include "Vidmeld/Panels/Survey_AnwserTypeDlg.h"

#include "Vidmeld/res/resource.h"

// Asks for the answer type and leaves it in m_nType for the caller to read after IDOK. The
// selection type is checked at the start, whatever m_nType holds, and Cancel leaves m_nType
// unchanged.
BEGIN_MESSAGE_MAP(CSurvey_AnwserTypeDlg, CBaseSkinDlg)
END_MESSAGE_MAP()

CSurvey_AnwserTypeDlg::CSurvey_AnwserTypeDlg(CWnd* parent) : CBaseSkinDlg(IDD_SURVEY_ANSWERTYPE, parent) {}

void CSurvey_AnwserTypeDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
}

BOOL CSurvey_AnwserTypeDlg::OnInitDialog()
{
    m_strTitle.LoadString(IDS_ANSWERTYPE_TITLE);
    CBaseSkinDlg::OnInitDialog();
    CheckRadioButton(IDC_ANSWERTYPE_SELECTION, IDC_ANSWERTYPE_SIMPLE, IDC_ANSWERTYPE_SELECTION);
    return TRUE;
}

void CSurvey_AnwserTypeDlg::OnOK()
{
    // Only the other two buttons are tested, so 0 also covers the case where neither is checked.
    m_nType = IsDlgButtonChecked(IDC_ANSWERTYPE_FILLING) ? 1 : IsDlgButtonChecked(IDC_ANSWERTYPE_SIMPLE) ? 2 : 0;
    EndDialog(IDOK);
}
