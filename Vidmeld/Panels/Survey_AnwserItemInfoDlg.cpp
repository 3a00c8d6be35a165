// The answer dialog.
#include "Vidmeld/Panels/Survey_AnwserItemInfoDlg.h"

#include "Vidmeld/res/resource.h"

// Collects one answer's texts and whether it uses default or personal feedback. The caller fills
// the members before DoModal and reads them after IDOK. The two radio buttons decide whether the
// feedback and detail boxes can be used, and each switch passes the boxes through the members and
// back.
BEGIN_MESSAGE_MAP(CSurvey_AnwserItemInfoDlg, CBaseSkinDlg)
    ON_BN_CLICKED(IDC_ANSWERINFO_DEFAULT, OnDefaultFeedback)
    ON_BN_CLICKED(IDC_ANSWERINFO_PERSONAL, OnPersonalFeedback)
END_MESSAGE_MAP()

CSurvey_AnwserItemInfoDlg::CSurvey_AnwserItemInfoDlg(CWnd* parent) : CBaseSkinDlg(IDD_SURVEY_ANSWERINFO, parent) {}

void CSurvey_AnwserItemInfoDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Text(dx, IDC_ANSWERINFO_TEXT, m_strText);
    DDX_Text(dx, IDC_ANSWERINFO_FEEDBACK, m_strFeedback);
    DDX_Text(dx, IDC_ANSWERINFO_DETAIL, m_strDetail);
}

BOOL CSurvey_AnwserItemInfoDlg::OnInitDialog()
{
    m_strTitle.LoadString(IDS_ANSWERINFO_TITLE);
    // EM_LIMITTEXT limits typing only, not text set by the program, so longer feedback is cut
    // before it reaches the box: 200 characters become 127.
    if (m_strFeedback.GetLength() > kMaxFeedback)
        m_strFeedback = m_strFeedback.Left(kMaxFeedback);
    CBaseSkinDlg::OnInitDialog();
    SendDlgItemMessage(IDC_ANSWERINFO_FEEDBACK, EM_LIMITTEXT, kMaxFeedback, 0);
    if (m_bDefaultFeedback) {
        CheckRadioButton(IDC_ANSWERINFO_DEFAULT, IDC_ANSWERINFO_PERSONAL, IDC_ANSWERINFO_DEFAULT);
        OnDefaultFeedback();
    } else {
        CheckRadioButton(IDC_ANSWERINFO_DEFAULT, IDC_ANSWERINFO_PERSONAL, IDC_ANSWERINFO_PERSONAL);
        OnPersonalFeedback();
    }
    return TRUE;
}

void CSurvey_AnwserItemInfoDlg::OnDefaultFeedback()
{
    // Reads the boxes first so that answer text already typed survives the UpdateData(FALSE)
    // below, which rewrites all three boxes from the members.
    UpdateData(TRUE);
    m_strFeedback.Empty();
    m_strDetail.Empty();
    for (int id : {IDC_ANSWERINFO_FEEDBACK, IDC_ANSWERINFO_DETAIL})
        if (CWnd* box = GetDlgItem(id))
            box->EnableWindow(FALSE);
    UpdateData(FALSE);
}

void CSurvey_AnwserItemInfoDlg::OnPersonalFeedback()
{
    UpdateData(TRUE);
    for (int id : {IDC_ANSWERINFO_FEEDBACK, IDC_ANSWERINFO_DETAIL})
        if (CWnd* box = GetDlgItem(id))
            box->EnableWindow(TRUE);
    UpdateData(FALSE);
}

void CSurvey_AnwserItemInfoDlg::OnOK()
{
    m_bDefaultFeedback = IsDlgButtonChecked(IDC_ANSWERINFO_DEFAULT) ? 1 : 0;
    // When the exchange fails, the dialog stays open and the caller sees no result yet.
    if (!UpdateData(TRUE))
        return;
    if (m_strFeedback.GetLength() > kMaxFeedback)
        m_strFeedback = m_strFeedback.Left(kMaxFeedback);
    EndDialog(IDOK);
}
