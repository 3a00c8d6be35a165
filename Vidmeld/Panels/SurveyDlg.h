// The survey and quiz page: the open project's surveys and quizzes in start
// order as root rows of a tree list (name and start in seconds), each with
// its questions as child rows, with Add survey, Add Quiz, Add Question,
// Edit, Del, Del all, Up and Down from its menu. Rows stand for the records
// by position and are rebuilt from the list after every change; every change
// rewrites the project's ".sqz" quiz list file.
#pragma once

#include "ReUse/Control/TreeList/TLFrame.h"
#include "Vidmeld/Panels/DecorPage.h"
#include "Vidmeld/Shell/xSkinButton_VideoEditor.h"

// What a tree row stands for: its kind (CSurveyDlg::RowKind) and its record
// by position, the survey's index in the quiz list and, on a question row,
// the question's index in that survey (else -1).
struct SurveyRowData {
    int32_t kind = 0;
    int record = -1;
    int question = -1;
};

class CSurveyDlg : public CDecorPage {
public:
    // The two kinds of rows: a survey or quiz, and a question.
    enum RowKind { kSurveyRow = 10, kQuestionRow = 11 };

    explicit CSurveyDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void RebuildRows() override;

    // kind 0 a survey, 1 a quiz: the answer type and settings dialogs, then
    // the record at the current time in start order.
    void OnAddSurvey(int kind);
    void OnAddQuestion();
    void OnEdit();
    void OnDelete();
    void OnDeleteAll();
    void OnMove(int step);

    CNewTreeListCtrl& Tree() { return m_treeFrame.m_tree; }
    // The selected row's data; false when no row is selected.
    bool SelectedRow(SurveyRowData& row);

    CxSkinButton_VideoEditor m_btnUp;
    CxSkinButton_VideoEditor m_btnDown;
    CTLFrame m_treeFrame;
    // The quiz list file; the project's ".sqz" when none is set.
    CString m_strQuizFile;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void DoDataExchange(CDataExchange* dx) override;
    CString QuizFile() const;
    // Rewrites the page's list file; false, after the failure text, when
    // it could not be written (it keeps its earlier contents).
    bool SaveList();
    // Runs the question dialog on a survey; a question left without text
    // at its end is dropped.
    void RunQuestionDialog(int record, int question);
    void SelectRow(int record, int question);

    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};
