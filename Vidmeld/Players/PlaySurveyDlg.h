// The quiz window shown while a playback stands still at a survey or quiz:
// the title, one question at a time with its answers as radio buttons,
// check boxes or a text field, and three painted buttons (previous, next,
// commit). The answers stay in the question records; the commit hides the
// window and lets the playback go on.
#pragma once

#include "ReUse/kvtTimeline/ProjectModel.h"

#include "Platform/Afx/AfxBasicControls.h"
#include "Platform/Afx/AfxDialog.h"
#include "Platform/Kernel/AfxColl.h"

#include <functional>
#include <memory>
#include <vector>

class CPlaySurveyDlg : public CDialog {
public:
    enum AnswerKind { kRadio = 0, kCheck = 1, kText = 2 };
    static constexpr UINT kFirstControlId = 15001;
    static constexpr UINT_PTR kHoverTimer = 200;

    struct AnswerControl {
        int question = 0;
        int kind = 0;
        UINT id = 0;
        CRect rect;
        std::unique_ptr<CWnd> control;
    };

    explicit CPlaySurveyDlg(CWnd* parent = nullptr);
    ~CPlaySurveyDlg() override;

    BOOL ShowSurvey(QuizItem* survey);
    void EnableChildWindows(BOOL enable);
    // 0 previous, 1 next, 2 commit.
    void OnNavigate(int button);
    void StoreAnswers();
    void DestroyAnswerControls();
    void CreateAnswerControls();
    void PlaceAnswerControls();
    void DrawQuestionPage(CDC* dc);
    // Draws the text's lines cut to the rectangle's width from y on and
    // returns the new y.
    int DrawWrappedText(CDC* dc, const CString& text, int y, const CRect& rect);
    // The pieces one line is drawn in: k = bytes x average width / width
    // (at least 1) pieces of equal length, the last taking the rest; a
    // piece never ends inside a multi-byte character.
    static std::vector<CString> WrapLine(const CString& line, int averageCharWidth, int width);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // Called after the commit button (the recording player resumes).
    std::function<void()> m_onCommit;

    CString m_strText;
    std::vector<AnswerControl> m_answerControls;
    int m_nMargin = 20;
    CRect m_rcContent;
    int m_nY = 0;
    BOOL m_bMouseDown = FALSE;
    int m_nButtonCount = 3;
    CRect m_rcButtons[3];
    CStringArray m_buttonTexts;
    COLORREF m_clrBack[2] = {RGB(114, 114, 114), RGB(114, 114, 114)};
    QuizItem* m_pSurvey = nullptr;
    int m_nQuestion = -1;
    CPoint m_ptMouse;
    int m_nHoverTimer = -1;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind);
    DECLARE_MESSAGE_MAP()

private:
    QuizQuestionItem* CurrentQuestion();
    void EnsureAnswerStates(QuizQuestionItem& question);
    int ButtonAt(CPoint point) const;
};

// The quiz window behind the compositor's QuizWindow interface; install
// with InstallQuizWindowServices(&PlaySurveyQuizWindows()).
QuizWindowServices& PlaySurveyQuizWindows();
