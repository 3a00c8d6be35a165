// The quiz settings dialog.
#include "Vidmeld/Panels/Survey_QuizSettings.h"

#include "Vidmeld/Panels/Survey_SurveySettingsDlg.h"
#include "Vidmeld/res/resource.h"

// Edits a quiz's settings through its members: the caller fills them before DoModal and reads them
// after IDOK. DoDataExchange moves all of them except the wrong answer action, which OnOK takes
// from the radio buttons.
BEGIN_MESSAGE_MAP(CSurvey_QuizSettings, CBaseSkinDlg)
END_MESSAGE_MAP()

CSurvey_QuizSettings::CSurvey_QuizSettings(CWnd* parent) : CBaseSkinDlg(IDD_SURVEY_QUIZSETTINGS, parent) {}

void CSurvey_QuizSettings::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Text(dx, IDC_QUIZSET_NAME, m_strName);
    DDX_CBIndex(dx, IDC_QUIZSET_NUMBERING, m_nNumbering);
    DDX_Check(dx, IDC_QUIZSET_SCORE, m_bScore);
    DDX_Check(dx, IDC_QUIZSET_SHOWFEEDBACK, m_bShowFeedback);
    DDX_Text(dx, IDC_QUIZSET_RIGHTTEXT, m_strRightText);
    DDX_Text(dx, IDC_QUIZSET_WRONGTEXT, m_strWrongText);
    DDX_Text(dx, IDC_QUIZSET_FEEDBACK, m_strFeedback);
    DDX_Text(dx, IDC_QUIZSET_GOTOTIME, m_strGotoTime);
}

BOOL CSurvey_QuizSettings::OnInitDialog()
{
    m_strTitle.LoadString(IDS_QUIZSET_TITLE);
    // The combo box must have its entries before the base class loads the members into the
    // controls, since selecting index m_nNumbering in an empty combo box fails.
    FillSurveyNumberings(this, IDC_QUIZSET_NUMBERING);
    CBaseSkinDlg::OnInitDialog();
    CheckDlgButton(IDC_QUIZSET_DEFAULT, BST_CHECKED);
    CheckRadioButton(IDC_QUIZSET_CONTINUE, IDC_QUIZSET_GOTOFRAME, IDC_QUIZSET_CONTINUE);
    return TRUE;
}

void CSurvey_QuizSettings::OnOK()
{
    // If neither button is checked, m_nWrongAction keeps its value.
    if (IsDlgButtonChecked(IDC_QUIZSET_CONTINUE))
        m_nWrongAction = 0;
    else if (IsDlgButtonChecked(IDC_QUIZSET_GOTOFRAME))
        m_nWrongAction = 1;
    // A failed exchange keeps the dialog open, and the next OK reads the action again.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}
