// The survey settings dialog and the answer numbering list.
#include "Vidmeld/Panels/Survey_SurveySettingsDlg.h"

#include "Vidmeld/res/resource.h"

// Provides the numbering choices for the settings dialogs and runs the survey settings dialog
// itself. The string ids must be consecutive and in numbering order, because the position in the
// combo box is the value the dialogs exchange. The dialog's members carry the settings in and out,
// and the feedback box follows the check box both at the start and on each click.
void FillSurveyNumberings(CWnd* dialog, int comboId)
{
    for (UINT id = IDS_SURVEY_NUMBERING0; id <= IDS_SURVEY_NUMBERING6; ++id) {
        CString text;
        text.LoadString(id);
        dialog->SendDlgItemMessage(comboId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
    }
}

BEGIN_MESSAGE_MAP(CSurvey_SurveySettingsDlg, CBaseSkinDlg)
    ON_BN_CLICKED(IDC_SURVEYSET_SHOWFEEDBACK, OnShowFeedback)
END_MESSAGE_MAP()

CSurvey_SurveySettingsDlg::CSurvey_SurveySettingsDlg(CWnd* parent) : CBaseSkinDlg(IDD_SURVEY_SETTINGS, parent) {}

void CSurvey_SurveySettingsDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Text(dx, IDC_SURVEYSET_NAME, m_strName);
    DDX_Text(dx, IDC_SURVEYSET_FEEDBACK, m_strFeedback);
    DDX_Check(dx, IDC_SURVEYSET_SHOWFEEDBACK, m_bShowFeedback);
    DDX_CBIndex(dx, IDC_SURVEYSET_NUMBERING, m_nNumbering);
}

BOOL CSurvey_SurveySettingsDlg::OnInitDialog()
{
    m_strTitle.LoadString(IDS_SURVEYSET_TITLE);
    // The entries come before the base initialisation, so that the exchange finds an entry to
    // select for m_nNumbering.
    FillSurveyNumberings(this, IDC_SURVEYSET_NUMBERING);
    CBaseSkinDlg::OnInitDialog();
    if (CWnd* name = GetDlgItem(IDC_SURVEYSET_NAME))
        name->EnableWindow(m_bNameEditable);
    CheckDlgButton(IDC_SURVEYSET_DEFAULT, m_bShowFeedback ? BST_CHECKED : BST_UNCHECKED);
    OnShowFeedback();
    return TRUE;
}

void CSurvey_SurveySettingsDlg::OnShowFeedback()
{
    // Fetches the new check state along with the other boxes, so that writing everything back
    // below loses no typed name or numbering. Unchecking discards the feedback text, and checking
    // again brings back an empty box.
    UpdateData(TRUE);
    if (CWnd* feedback = GetDlgItem(IDC_SURVEYSET_FEEDBACK))
        feedback->EnableWindow(m_bShowFeedback);
    if (!m_bShowFeedback)
        m_strFeedback.Empty();
    UpdateData(FALSE);
}

void CSurvey_SurveySettingsDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}
