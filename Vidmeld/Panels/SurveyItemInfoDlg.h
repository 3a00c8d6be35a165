// The question dialog: one question of a survey or quiz with its answers,
// edited in place in the project's quiz list. It finds the survey and the
// question, and their rows in the page's tree, by position; a new question
// gets its row under the survey's row. Whenever it ends (OK, Cancel,
// Escape or the caption band's "x") it rewrites the quiz list file.
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"

#include "Platform/Afx/AfxCommonControls.h"
#include "ReUse/kvtTimeline/ProjectModel.h"

class CQorProjManager;
class CNewTreeListCtrl;

class CSurveyItemInfoDlg : public CBaseSkinDlg {
public:
    explicit CSurveyItemInfoDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnClose() override;

    // The survey being edited, or null when its position is not in the list.
    QuizItem* Record();
    // The question being edited, or null.
    QuizQuestionItem* Question();

    // Empties the boxes and, unless the survey's last question has no text
    // yet, appends an empty question with its row and edits it.
    void NewQuestion();
    // The question's text from its box; the quiz list file rewritten (false,
    // after the failure text, when it could not be).
    bool Save();
    void OnAddAnswer();
    void OnDeleteAnswer();
    void OnEditAnswer();
    void OnAnswerUp();
    void OnAnswerDown();
    void OnStyleAndFeedback();

    CxSkinButton_VideoEditor m_btnNewQuestion;
    CxSkinButton_VideoEditor m_btnSave;
    CxSkinButton_VideoEditor m_btnAdd;
    CxSkinButton_VideoEditor m_btnDel;
    CxSkinButton_VideoEditor m_btnEdit;
    CxSkinButton_VideoEditor m_btnUp;
    CxSkinButton_VideoEditor m_btnDown;
    CxSkinButton_VideoEditor m_btnStyle;
    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;
    CListCtrl m_listAnswers;

    // The context the page sets before the run.
    CQorProjManager* m_pProjManager = nullptr;
    CString m_strQuizFile;
    int m_nRecord = -1;
    // -1: a new question.
    int m_nQuestion = -1;
    CNewTreeListCtrl* m_pTree = nullptr;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    // The question's text follows its box as it is typed.
    afx_msg void OnQuestionChanged();
    HTREEITEM QuestionRow();
    int SelectedAnswer();
    void SwapAnswers(int row, int other);
    void SetQuestionBox(const CString& text);
    DECLARE_MESSAGE_MAP()

private:
    bool m_bSettingBox = false;
};
