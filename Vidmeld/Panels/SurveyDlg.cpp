// The survey and quiz page: its tree and its commands.
#include "Vidmeld/Panels/SurveyDlg.h"

#include "Platform/Kernel/WinFile.h"
#include "ReUse/QorMan/SurveyList.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Panels/SurveyItemInfoDlg.h"
#include "Vidmeld/Panels/Survey_AnwserTypeDlg.h"
#include "Vidmeld/Panels/Survey_QuizSettings.h"
#include "Vidmeld/Panels/Survey_SurveySettingsDlg.h"
#include "Vidmeld/Panels/WriteNotice.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>
#include <utility>

namespace {

// The gap kept around the tree and the button column, both when the page opens and in OnSize.
constexpr int kMargin = 15;
constexpr int kNameWidth = 280;
constexpr int kStartWidth = 140;

// Turns milliseconds into seconds with two decimals: 1500 gives 1.50.
CString SurveyStart(int64_t ms)
{
    CString text;
    text.Format("%.2f", static_cast<double>(ms) / 1000.0);
    return text;
}

// The values a settings dialog gives a survey or quiz.
struct SurveySettings {
    CString name;
    int numbering = 0;
    int showFeedback = 0;
    CString feedback;
};

// The settings dialog of the kind (1 the quiz dialog, else the survey
// dialog) from the values; false unless it ends with OK.
bool RunSurveySettings(int kind, SurveySettings& values, CWnd* parent)
{
    if (kind == 1) {
        CSurvey_QuizSettings dialog(parent);
        dialog.m_strName = values.name;
        dialog.m_nNumbering = values.numbering;
        dialog.m_bShowFeedback = values.showFeedback;
        dialog.m_strFeedback = values.feedback;
        if (dialog.DoModal() != IDOK)
            return false;
        // The values are replaced only after OK, so a cancelled dialog leaves the caller's copy as
        // it was.
        values = {dialog.m_strName, dialog.m_nNumbering, dialog.m_bShowFeedback, dialog.m_strFeedback};
        return true;
    }
    CSurvey_SurveySettingsDlg dialog(parent);
    dialog.m_strName = values.name;
    dialog.m_nNumbering = values.numbering;
    dialog.m_bShowFeedback = values.showFeedback;
    dialog.m_strFeedback = values.feedback;
    if (dialog.DoModal() != IDOK)
        return false;
    values = {dialog.m_strName, dialog.m_nNumbering, dialog.m_bShowFeedback, dialog.m_strFeedback};
    return true;
}

// Writes the strings and the lengths kept in the record together, so that they agree. Question
// type, start time and questions are left alone, which lets OnEdit use this on an existing quiz.
void StoreSurveySettings(QuizItem& quiz, int kind, const SurveySettings& values)
{
    quiz.record.SetKind(kind);
    quiz.name = values.name;
    quiz.record.SetNameLength(values.name.GetLength());
    // Clamped before it is narrowed to a byte: 9 becomes 6, and -1 becomes 0 instead of 255.
    quiz.record.SetNumbering(static_cast<uint8_t>(std::clamp(values.numbering, 0, 6)));
    quiz.record.SetShowFeedback(values.showFeedback);
    quiz.feedback = values.feedback;
    quiz.record.SetFeedbackLength(values.feedback.GetLength());
}

} // namespace

BEGIN_MESSAGE_MAP(CSurveyDlg, CDecorPage)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CSurveyDlg::CSurveyDlg(CWnd* parent) : CDecorPage(IDD_SURVEY, IDR_SURVEY_MENU, IDS_SURVEY_MENU, parent)
{
    const int headerImage[5] = {IDB_HEADER_SORT, 16, 10, static_cast<int>(RGB(0, 0, 0)), 0};
    const int treeImage[5] = {IDB_TREE_ITEMS, 16, 10, static_cast<int>(RGB(255, 255, 255)), TVSIL_NORMAL};
    std::copy(std::begin(headerImage), std::end(headerImage), m_treeFrame.m_headerImage);
    std::copy(std::begin(treeImage), std::end(treeImage), m_treeFrame.m_treeImage);
    Tree().SetHeaderColor(180, 180, 180, 0);
    Tree().m_wndHeader.m_crText = RGB(255, 255, 255);
}

void CSurveyDlg::DoDataExchange(CDataExchange* dx)
{
    CDecorPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_SURVEY_UP, m_btnUp);
    DDX_Control(dx, IDC_SURVEY_DOWN, m_btnDown);
}

BOOL CSurveyDlg::OnInitDialog()
{
    CDecorPage::OnInitDialog();
    CRect client, up;
    GetClientRect(&client);
    // The base class call has already run the exchange, so the up button has a window to measure.
    // Its top and left edge fix the tree's opening place.
    m_btnUp.GetWindowRect(&up);
    ScreenToClient(&up);
    m_treeFrame.AttachToDlgItem(IDC_SURVEY_TREE, this,
                                CRect(client.left + kMargin, up.top, up.left - kMargin, client.bottom - kMargin));
    Tree().InsertColumn(0, LoadText(IDS_COLUMN_NAME), LVCFMT_LEFT, kNameWidth);
    Tree().InsertColumn(1, LoadText(IDS_CAPTIONS_START), LVCFMT_LEFT, kStartWidth);
    RebuildRows();
    return TRUE;
}

// A path set on the page wins over the project manager's. The result can be empty, which SaveList
// takes as nothing to write.
CString CSurveyDlg::QuizFile() const
{
    if (!m_strQuizFile.IsEmpty() || !m_pProjManager)
        return m_strQuizFile;
    return m_pProjManager->m_quizPath;
}

// Writes the whole list, not just the changed record. Having no manager or no path counts as
// success.
bool CSurveyDlg::SaveList()
{
    const CString path = QuizFile();
    if (!m_pProjManager || path.IsEmpty())
        return true;
    return NoticeWrite(SaveSurveyList(path, m_pProjManager->m_quizzes));
}

// Turns the tree selection into list indexes: a root row is a survey, a child row a question of
// its parent. The third child of the second root gives record 1 and question 2. This relies on
// RebuildRows inserting rows in list order. The indexes are checked against the list, because the
// tree can still show rows that were just removed; row may already be filled in when the result is
// false.
bool CSurveyDlg::SelectedRow(SurveyRowData& row)
{
    HTREEITEM selected = Tree().GetSafeHwnd() ? Tree().GetSelectedItem() : nullptr;
    if (!selected || !m_pProjManager)
        return false;
    HTREEITEM parent = Tree().GetParentItem(selected);
    row.kind = parent ? kQuestionRow : kSurveyRow;
    row.record = Tree().GetItemIndex(parent ? parent : selected);
    row.question = parent ? Tree().GetItemIndex(selected) : -1;
    const auto& list = m_pProjManager->m_quizzes;
    if (row.record < 0 || row.record >= static_cast<int>(list.size()))
        return false;
    return !parent ||
           (row.question >= 0 && row.question < static_cast<int>(list[static_cast<size_t>(row.record)].questions.size()));
}

// A question of -1 selects the survey row itself. If the row is not found, the selection stays as
// it is.
void CSurveyDlg::SelectRow(int record, int question)
{
    HTREEITEM row = Tree().GetRootItemByIndex(record);
    if (row && question >= 0)
        row = Tree().GetChildByIndex(row, question);
    if (row)
        Tree().SelectItem(row);
}

void CSurveyDlg::RebuildRows()
{
    if (!Tree().GetSafeHwnd())
        return;
    SurveyRowData row;
    // The selection is kept as indexes because the item handles do not outlive DeleteAllItems.
    // After a deletion the old tree is checked against the shortened list: removing record 1 of
    // three selects the record that moved up into its place, while removing record 2, the last,
    // selects nothing.
    const bool selected = SelectedRow(row);
    Tree().DeleteAllItems();
    if (!m_pProjManager)
        return;
    for (const QuizItem& quiz : m_pProjManager->m_quizzes) {
        // Inside the loop this name is a tree handle and hides the index data declared above,
        // which is used again after the loop.
        HTREEITEM row = Tree().InsertItem(quiz.name);
        Tree().SetItemText(row, 1, SurveyStart(quiz.record.Time()));
        for (const QuizQuestionItem& item : quiz.questions)
            Tree().InsertItem(item.text, -1, row);
        if (!quiz.questions.empty())
            Tree().Expand(row, TVE_EXPAND);
    }
    if (selected)
        SelectRow(row.record, row.question);
}

// Asks for the answer type first and then for the settings; cancelling either one leaves the list
// untouched. Kind 1 makes a quiz and 0 a survey.
void CSurveyDlg::OnAddSurvey(int kind)
{
    if (!m_pProjManager)
        return;
    CSurvey_AnwserTypeDlg type(this);
    if (type.DoModal() == IDCANCEL)
        return;
    SurveySettings values;
    if (!RunSurveySettings(kind, values, this))
        return;
    QuizItem quiz;
    quiz.record.SetQuestionType(static_cast<uint8_t>(type.m_nType));
    StoreSurveySettings(quiz, kind, values);
    const int64_t now = m_pProjManager->m_currentTime;
    // The returned index, not a tree handle, finds the new row again once RebuildRows has replaced
    // all rows.
    const int index = m_pProjManager->InsertQuizItem(m_pProjManager->m_quizzes, now, quiz);
    SaveList();
    RebuildRows();
    SelectRow(index, -1);
    m_pProjManager->CommitSelection();
}

// Opens the question dialog on the project's own list; a question of -1 comes from OnAddQuestion,
// where none is chosen yet. The manager is used without a check, so callers must first have a
// valid selected row.
void CSurveyDlg::RunQuestionDialog(int record, int question)
{
    CSurveyItemInfoDlg dialog(this);
    dialog.m_pProjManager = m_pProjManager;
    dialog.m_strQuizFile = QuizFile();
    dialog.m_nRecord = record;
    dialog.m_nQuestion = question;
    dialog.m_pTree = &Tree();
    dialog.DoModal();
    // The size is tested again because the list can change while the modal dialog runs.
    if (record < static_cast<int>(m_pProjManager->m_quizzes.size())) {
        QuizItem& quiz = m_pProjManager->m_quizzes[static_cast<size_t>(record)];
        // A last question left without text is dropped and the count in the record corrected, so
        // no blank row appears in the tree.
        if (!quiz.questions.empty() && quiz.questions.back().text.IsEmpty()) {
            quiz.questions.pop_back();
            quiz.record.SetQuestionCount(static_cast<int32_t>(quiz.questions.size()));
        }
    }
    RebuildRows();
}

void CSurveyDlg::OnAddQuestion()
{
    SurveyRowData row;
    // A failed selection is passed on as -1. A selected question works too, since its record is
    // the survey it belongs to and the new question goes there.
    if (!RequireRow(SelectedRow(row) ? row.record : -1))
        return;
    RunQuestionDialog(row.record, -1);
}

void CSurveyDlg::OnEdit()
{
    SurveyRowData row;
    if (!RequireRow(SelectedRow(row) ? row.record : -1))
        return;
    auto [kind, record, question] = row;
    if (kind == kQuestionRow) {
        RunQuestionDialog(record, question);
        return;
    }
    auto& list = m_pProjManager->m_quizzes;
    // Every kind other than 1 is edited with the survey dialog and stored back as 0.
    const int quizKind = list[static_cast<size_t>(record)].record.Kind() == 1 ? 1 : 0;
    SurveySettings values{list[static_cast<size_t>(record)].name, list[static_cast<size_t>(record)].record.Numbering(),
                          list[static_cast<size_t>(record)].record.ShowFeedback(),
                          list[static_cast<size_t>(record)].feedback};
    // The modal dialog runs its own message loop, so the index is checked again before it is used
    // on the list.
    if (!RunSurveySettings(quizKind, values, this) || record >= static_cast<int>(list.size()))
        return;
    // The record is taken out before the search, so it is not compared with itself and the index
    // found fits the shortened list.
    QuizItem quiz = std::move(list[static_cast<size_t>(record)]);
    list.erase(list.begin() + record);
    StoreSurveySettings(quiz, quizKind, values);
    // Back at the current time, after the records that start there too.
    const int64_t now = m_pProjManager->m_currentTime;
    quiz.record.SetTime(now);
    // With starts 1000, 2000, 2000 and 3000 and a current time of 2000, this finds index 3.
    const auto at = std::upper_bound(list.begin(), list.end(), now,
                                     [](int64_t t, const QuizItem& item) { return t < item.record.Time(); });
    // The index is computed before the insertion, which invalidates the iterator.
    const int index = static_cast<int>(at - list.begin());
    list.insert(at, std::move(quiz));
    SaveList();
    RebuildRows();
    SelectRow(index, -1);
}

void CSurveyDlg::OnDelete()
{
    SurveyRowData row;
    if (!RequireRow(SelectedRow(row) ? row.record : -1))
        return;
    auto [kind, record, question] = row;
    if (AfxMessageBox(LoadText(IDS_SURVEY_DELETE_SELECTED), MB_YESNO) != IDYES)
        return;
    auto& list = m_pProjManager->m_quizzes;
    // The message box lets other messages run, so the index is checked once more.
    if (record >= static_cast<int>(list.size()))
        return;
    QuizItem& quiz = list[static_cast<size_t>(record)];
    // The survey branch tests the kind itself, so a question index that no longer fits deletes
    // nothing instead of the whole survey.
    if (kind == kQuestionRow && question < static_cast<int>(quiz.questions.size())) {
        quiz.questions.erase(quiz.questions.begin() + question);
        // The record keeps its own question count, which must follow the vector's size.
        quiz.record.SetQuestionCount(static_cast<int32_t>(quiz.questions.size()));
    } else if (kind == kSurveyRow) {
        list.erase(list.begin() + record);
    }
    SaveList();
    RebuildRows();
    m_pProjManager->CommitSelection();
}

void CSurveyDlg::OnDeleteAll()
{
    if (!m_pProjManager)
        return;
    FreeSurveyList(m_pProjManager->m_quizzes);
    const CString path = QuizFile();
    // The file is removed rather than rewritten empty. A file that does not exist is skipped, so
    // that it does not count as a failed deletion.
    if (!path.IsEmpty() && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
        NoticeWrite(DeleteFileA(path));
    RebuildRows();
    m_pProjManager->CommitSelection();
}

// Swaps the selected row with its neighbour; a step of -1 moves it up and 1 down. Questions stay
// within their survey. At either end it returns before saving, so the file is not rewritten for
// nothing.
void CSurveyDlg::OnMove(int step)
{
    SurveyRowData row;
    if (!RequireRow(SelectedRow(row) ? row.record : -1))
        return;
    auto [kind, record, question] = row;
    auto& list = m_pProjManager->m_quizzes;
    if (kind == kSurveyRow) {
        const int other = record + step;
        if (other < 0 || other >= static_cast<int>(list.size()))
            return;
        std::swap(list[static_cast<size_t>(record)], list[static_cast<size_t>(other)]);
        // The index follows the moved row, so SelectRow keeps it selected and a repeated press
        // moves it further.
        record = other;
    } else {
        auto& questions = list[static_cast<size_t>(record)].questions;
        const int other = question + step;
        if (other < 0 || other >= static_cast<int>(questions.size()))
            return;
        std::swap(questions[static_cast<size_t>(question)], questions[static_cast<size_t>(other)]);
        question = other;
    }
    SaveList();
    RebuildRows();
    SelectRow(record, question);
}

// Menu entries and buttons share their handlers. Handled commands still go on to the base page
// afterwards.
BOOL CSurveyDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case ID_SURVEY_ADDSURVEY:
    case IDC_SURVEY_ADDSURVEY: OnAddSurvey(0); break;
    case ID_SURVEY_ADDQUIZ:
    case IDC_SURVEY_ADDQUIZ: OnAddSurvey(1); break;
    case ID_SURVEY_ADDQUESTION:
    case IDC_SURVEY_ADDQUESTION: OnAddQuestion(); break;
    case ID_SURVEY_EDIT:
    case IDC_SURVEY_EDIT: OnEdit(); break;
    case ID_SURVEY_DEL:
    case IDC_SURVEY_DEL: OnDelete(); break;
    case ID_SURVEY_DELALL:
    case IDC_SURVEY_DELALL: OnDeleteAll(); break;
    case ID_SURVEY_UP:
    case IDC_SURVEY_UP: OnMove(-1); break;
    case ID_SURVEY_DOWN:
    case IDC_SURVEY_DOWN: OnMove(1); break;
    case IDC_SURVEY_TREE:
        // A command message from the tree updates this button, which needs a selected row to work
        // on.
        if (CWnd* button = GetDlgItem(IDC_SURVEY_ADDQUESTION))
            button->EnableWindow(Tree().GetSafeHwnd() && Tree().GetSelectedItem());
        break;
    default: break;
    }
    return CDecorPage::OnCommand(wParam, lParam);
}

void CSurveyDlg::OnSize(UINT, int, int)
{
    Default();
    CRect client;
    GetClientRect(&client);
    m_rcMenuIcon.SetRect(client.left, client.top, client.left + 24, client.top + 24);
    // WM_SIZE can arrive before the exchange has attached the buttons; then only the icon
    // rectangle is set.
    if (!m_btnUp.GetSafeHwnd())
        return;
    CRect up;
    m_btnUp.GetWindowRect(&up);
    ScreenToClient(&up);
    // In a client from 0 to 600 with buttons 80 wide, left is 600 - 15 - 80 = 505 and the tree
    // below becomes 505 - 15 - 15 = 475 wide.
    const int width = up.Width(), left = client.right - kMargin - width;
    // The loop needs the ids from IDC_SURVEY_UP to IDC_SURVEY_DELALL to be one ascending range; a
    // button outside it would not move along. Ids without a control are skipped. Each button keeps
    // its top and height but takes the up button's width.
    for (int id = IDC_SURVEY_UP; id <= IDC_SURVEY_DELALL; ++id)
        if (CWnd* button = GetDlgItem(id)) {
            CRect place;
            button->GetWindowRect(&place);
            ScreenToClient(&place);
            button->MoveWindow(left, place.top, width, place.Height(), TRUE);
        }
    if (m_treeFrame.GetSafeHwnd())
        m_treeFrame.MoveWindow(client.left + kMargin, m_rcMenuIcon.bottom + 10, left - kMargin - (client.left + kMargin),
                               client.bottom - kMargin - (m_rcMenuIcon.bottom + 10), TRUE);
}
