// The question dialog: the question's text, its answers and their order.
#include "Vidmeld/Panels/SurveyItemInfoDlg.h"

#include "ReUse/Control/TreeList/NewTreeListCtrl.h"
#include "ReUse/QorMan/SurveyList.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Panels/Survey_AnwserItemInfoDlg.h"
#include "Vidmeld/Panels/Survey_SurveySettingsDlg.h"
#include "Vidmeld/Panels/WriteNotice.h"
#include "Vidmeld/res/resource.h"

#include <utility>

namespace {

// Shows one question's text and answers and writes each edit straight into the project's quiz
// list, so Cancel rolls nothing back. Handlers reach the data through Record and Question, which
// turn the two stored positions into pointers for the moment. The rows of the answer list match
// the question's answers index for index, so adding, deleting, editing and moving must change both
// sides. The file itself is written only by Save, which runs on the Save button, after an answer
// edit and when the dialog ends.
constexpr int kAnswerColumnWidth = 300;
constexpr int kShortenedGap = 5;

CString SurveyItemText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

} // namespace

BEGIN_MESSAGE_MAP(CSurveyItemInfoDlg, CBaseSkinDlg)
    ON_BN_CLICKED(IDC_SURVEYITEM_NEWQUESTION, NewQuestion)
    ON_BN_CLICKED(IDC_SURVEYITEM_SAVE, Save)
    ON_BN_CLICKED(IDC_SURVEYITEM_ADD, OnAddAnswer)
    ON_BN_CLICKED(IDC_SURVEYITEM_DEL, OnDeleteAnswer)
    ON_BN_CLICKED(IDC_SURVEYITEM_EDIT, OnEditAnswer)
    ON_BN_CLICKED(IDC_SURVEYITEM_UP, OnAnswerUp)
    ON_BN_CLICKED(IDC_SURVEYITEM_DOWN, OnAnswerDown)
    ON_BN_CLICKED(IDC_SURVEYITEM_STYLE, OnStyleAndFeedback)
    ON_CONTROL(EN_CHANGE, IDC_SURVEYITEM_QUESTION, OnQuestionChanged)
END_MESSAGE_MAP()

CSurveyItemInfoDlg::CSurveyItemInfoDlg(CWnd* parent) : CBaseSkinDlg(IDD_SURVEY_ITEMINFO, parent) {}

void CSurveyItemInfoDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_SURVEYITEM_NEWQUESTION, m_btnNewQuestion);
    DDX_Control(dx, IDC_SURVEYITEM_SAVE, m_btnSave);
    DDX_Control(dx, IDC_SURVEYITEM_ADD, m_btnAdd);
    DDX_Control(dx, IDC_SURVEYITEM_DEL, m_btnDel);
    DDX_Control(dx, IDC_SURVEYITEM_EDIT, m_btnEdit);
    DDX_Control(dx, IDC_SURVEYITEM_UP, m_btnUp);
    DDX_Control(dx, IDC_SURVEYITEM_DOWN, m_btnDown);
    DDX_Control(dx, IDC_SURVEYITEM_STYLE, m_btnStyle);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, IDC_SURVEYITEM_ANSWERS, m_listAnswers);
}

// Gives a pointer into the quiz vector, valid only until that vector changes size, so callers
// fetch it afresh instead of storing it. A missing project manager or a position outside the list
// gives null.
QuizItem* CSurveyItemInfoDlg::Record()
{
    if (!m_pProjManager || m_nRecord < 0 || m_nRecord >= static_cast<int>(m_pProjManager->m_quizzes.size()))
        return nullptr;
    return &m_pProjManager->m_quizzes[static_cast<size_t>(m_nRecord)];
}

// Builds on Record and checks the question's position in the same way. The pointer goes stale once
// a question is added or removed, as NewQuestion does with emplace_back.
QuizQuestionItem* CSurveyItemInfoDlg::Question()
{
    QuizItem* record = Record();
    if (!record || m_nQuestion < 0 || m_nQuestion >= static_cast<int>(record->questions.size()))
        return nullptr;
    return &record->questions[static_cast<size_t>(m_nQuestion)];
}

// Relies on the tree keeping its root rows in quiz list order and its child rows in question
// order, since the same two positions index both. Gives null without a live tree or when the
// survey's row is not found.
HTREEITEM CSurveyItemInfoDlg::QuestionRow()
{
    if (!m_pTree || !m_pTree->GetSafeHwnd())
        return nullptr;
    HTREEITEM recordRow = m_pTree->GetRootItemByIndex(m_nRecord);
    return recordRow ? m_pTree->GetChildByIndex(recordRow, m_nQuestion) : nullptr;
}

// Setting the text can make the edit box send EN_CHANGE at once. The flag makes OnQuestionChanged
// ignore that, otherwise NewQuestion's clearing of the box would blank the question that
// m_nQuestion still points at.
void CSurveyItemInfoDlg::SetQuestionBox(const CString& text)
{
    m_bSettingBox = true;
    SetDlgItemText(IDC_SURVEYITEM_QUESTION, text);
    m_bSettingBox = false;
}

BOOL CSurveyItemInfoDlg::OnInitDialog()
{
    m_strTitle = SurveyItemText(IDS_SURVEYITEM_TITLE);
    CBaseSkinDlg::OnInitDialog();
    m_listAnswers.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_listAnswers.InsertColumn(0, "", LVCFMT_LEFT, kAnswerColumnWidth);
    QuizItem* record = Record();
    if (record)
        SetDlgItemText(IDC_SURVEYITEM_NAME, record->name);
    if (record && record->record.QuestionType() == 2) {
        // A simple answer has no answer list: the dialog ends above it.
        CRect list, window;
        m_listAnswers.GetWindowRect(&list);
        GetWindowRect(&window);
        // Only the height changes, and the bottom edge ends 5 pixels above the list. With the
        // window's top at 100 and the list's top at 400, the new height is 400 - 5 - 100 = 295.
        SetWindowPos(nullptr, 0, 0, window.Width(), list.top - kShortenedGap - window.top, SWP_NOMOVE | SWP_NOZORDER);
    }
    // A negative position asks for a new question, and NewQuestion then replaces it with a real
    // index. Otherwise the boxes are filled from the stored question, answers in vector order so
    // that row i is answer i.
    if (m_nQuestion < 0) {
        NewQuestion();
    } else if (QuizQuestionItem* question = Question()) {
        SetQuestionBox(question->text);
        for (size_t i = 0; i < question->answers.size(); ++i)
            m_listAnswers.InsertItem(static_cast<int>(i), question->answers[i].text);
    }
    return TRUE;
}

// The box and list are emptied first, while m_nQuestion still names the previous question, whose
// text was already stored as it was typed. At most one trailing question without text is kept,
// because such a question is taken up again instead of another being appended.
void CSurveyItemInfoDlg::NewQuestion()
{
    SetQuestionBox(CString());
    if (m_listAnswers.GetSafeHwnd())
        m_listAnswers.DeleteAllItems();
    QuizItem* record = Record();
    if (!record)
        return;
    if (!record->questions.empty() && record->questions.back().text.IsEmpty()) {
        // The question without text is the one to fill.
        m_nQuestion = static_cast<int>(record->questions.size()) - 1;
        return;
    }
    // The old size is the index of the question about to be appended: with three questions that
    // all have text, m_nQuestion becomes 3 and the count stored in the record becomes 4.
    m_nQuestion = static_cast<int>(record->questions.size());
    record->questions.emplace_back();
    record->record.SetQuestionCount(static_cast<int32_t>(record->questions.size()));
    if (m_pTree && m_pTree->GetSafeHwnd())
        if (HTREEITEM recordRow = m_pTree->GetRootItemByIndex(m_nRecord)) {
            // The row goes in as the survey's last child, matching the question's place at the end
            // of the vector, which QuestionRow depends on.
            m_pTree->InsertItem("", -1, recordRow);
            m_pTree->Expand(recordRow, TVE_EXPAND);
        }
}

// Copies the box into the question on each change and keeps the stored text length and the tree
// row in step with it. Nothing is written to the file here.
void CSurveyItemInfoDlg::OnQuestionChanged()
{
    QuizQuestionItem* question = Question();
    if (m_bSettingBox || !question)
        return;
    CString text;
    GetDlgItemText(IDC_SURVEYITEM_QUESTION, text);
    question->text = text;
    question->record.SetTextLength(text.GetLength());
    if (HTREEITEM row = QuestionRow())
        m_pTree->SetItemText(row, 0, text);
}

// Takes the text from the box once more, then writes the whole quiz list, not just this question.
// The text is stored even when there is nothing to write to.
bool CSurveyItemInfoDlg::Save()
{
    if (QuizQuestionItem* question = Question()) {
        CString text;
        GetDlgItemText(IDC_SURVEYITEM_QUESTION, text);
        question->text = text;
        question->record.SetTextLength(text.GetLength());
    }
    // Without a project or a file name there is nothing to write, and that counts as success so
    // that OnOK can still close the dialog.
    if (!m_pProjManager || m_strQuizFile.IsEmpty())
        return true;
    return NoticeWrite(SaveSurveyList(m_strQuizFile, m_pProjManager->m_quizzes));
}

void CSurveyItemInfoDlg::OnOK()
{
    // A list that could not be written keeps the dialog open.
    if (Save())
        EndDialog(IDOK);
}

// Unlike OnOK, the dialog ends even when the write fails. The edits stay in the quiz list in
// memory either way.
void CSurveyItemInfoDlg::OnCancel()
{
    Save();
    EndDialog(IDCANCEL);
}

void CSurveyItemInfoDlg::OnClose()
{
    Save();
    CBaseSkinDlg::OnClose();
}

// A result of 0 or more promises that Question is not null and that the row is a valid answer
// index, so callers index without checking again. On -1 the user has already been told to select
// an item.
int CSurveyItemInfoDlg::SelectedAnswer()
{
    QuizQuestionItem* question = Question();
    const int row = m_listAnswers.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0 || !question || row >= static_cast<int>(question->answers.size())) {
        AfxMessageBox(SurveyItemText(IDS_SELECT_ITEM), MB_OK);
        return -1;
    }
    return row;
}

void CSurveyItemInfoDlg::OnAddAnswer()
{
    QuizQuestionItem* question = Question();
    if (!question)
        return;
    CSurvey_AnwserItemInfoDlg dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    QuizAnswerItem answer;
    answer.text = dialog.m_strText;
    // An answer with default feedback is stored with both texts empty. Empty feedback is what
    // OnEditAnswer later reads as the default choice.
    if (!dialog.m_bDefaultFeedback) {
        answer.feedback = dialog.m_strFeedback;
        answer.detail = dialog.m_strDetail;
    }
    question->answers.push_back(answer);
    question->record.SetAnswerCount(static_cast<uint8_t>(question->answers.size()));
    m_listAnswers.InsertItem(m_listAnswers.GetItemCount(), answer.text);
}

// The answer and its list row go together, and the stored count follows, so the later rows still
// match their answers. The file is not rewritten at this point.
void CSurveyItemInfoDlg::OnDeleteAnswer()
{
    const int row = SelectedAnswer();
    if (row < 0 || AfxMessageBox(SurveyItemText(IDS_SURVEY_DELETE_SELECTED), MB_YESNO) != IDYES)
        return;
    QuizQuestionItem* question = Question();
    question->answers.erase(question->answers.begin() + row);
    question->record.SetAnswerCount(static_cast<uint8_t>(question->answers.size()));
    m_listAnswers.DeleteItem(row);
}

void CSurveyItemInfoDlg::OnEditAnswer()
{
    const int row = SelectedAnswer();
    if (row < 0)
        return;
    CSurvey_AnwserItemInfoDlg dialog(this);
    {
        // The reference lives only in this block, so none is held while the nested dialog runs.
        // The answer is looked up again after it closes.
        const QuizAnswerItem& answer = Question()->answers[static_cast<size_t>(row)];
        dialog.m_strText = answer.text;
        dialog.m_bDefaultFeedback = answer.feedback.IsEmpty() ? 1 : 0;
        dialog.m_strFeedback = answer.feedback;
        dialog.m_strDetail = answer.detail;
    }
    if (dialog.DoModal() != IDOK)
        return;
    QuizAnswerItem& answer = Question()->answers[static_cast<size_t>(row)];
    answer.text = dialog.m_strText;
    answer.feedback = dialog.m_bDefaultFeedback ? CString() : dialog.m_strFeedback;
    answer.detail = dialog.m_bDefaultFeedback ? CString() : dialog.m_strDetail;
    m_listAnswers.SetItemText(row, 0, answer.text);
    Save();
}

// Swaps two neighbours in the vector and then rewrites both list rows from it. A target outside
// the list is ignored: moving row 0 up gives -1, and moving row 2 of three down gives 3.
void CSurveyItemInfoDlg::SwapAnswers(int row, int other)
{
    QuizQuestionItem* question = Question();
    if (other < 0 || other >= static_cast<int>(question->answers.size()))
        return;
    std::swap(question->answers[static_cast<size_t>(row)], question->answers[static_cast<size_t>(other)]);
    m_listAnswers.SetItemText(row, 0, question->answers[static_cast<size_t>(row)].text);
    m_listAnswers.SetItemText(other, 0, question->answers[static_cast<size_t>(other)].text);
    // The selection follows the moved answer, so repeated clicks on Up or Down carry the same
    // answer further.
    m_listAnswers.SetItemState(row, 0, LVIS_SELECTED);
    m_listAnswers.SetItemState(other, LVIS_SELECTED, LVIS_SELECTED);
}

void CSurveyItemInfoDlg::OnAnswerUp()
{
    const int row = SelectedAnswer();
    if (row >= 0)
        SwapAnswers(row, row - 1);
}

void CSurveyItemInfoDlg::OnAnswerDown()
{
    const int row = SelectedAnswer();
    if (row >= 0)
        SwapAnswers(row, row + 1);
}

void CSurveyItemInfoDlg::OnStyleAndFeedback()
{
    QuizItem* record = Record();
    QuizQuestionItem* question = Question();
    if (!record || !question)
        return;
    CSurvey_SurveySettingsDlg dialog(this);
    dialog.m_strName = record->name;
    dialog.m_strFeedback = question->feedback;
    // The check box starts from whether the question has feedback text, not from a stored flag.
    dialog.m_bShowFeedback = question->feedback.IsEmpty() ? 0 : 1;
    dialog.m_nNumbering = question->record.Numbering();
    if (dialog.DoModal() != IDOK)
        return;
    // The question is looked up again after the modal run, and the results are dropped if its
    // position no longer holds one.
    question = Question();
    if (!question)
        return;
    question->record.SetNumbering(static_cast<uint8_t>(dialog.m_nNumbering));
    question->record.SetShowFeedback(dialog.m_bShowFeedback);
    question->feedback = dialog.m_strFeedback;
    // The stored length must be set after the new feedback text is in place, since it is taken
    // from that text.
    question->record.SetFeedbackLength(question->feedback.GetLength());
}
