// The quiz settings dialog: a quiz's name, answer numbering and feedback,
// with the scoring, right and wrong answer texts and what a wrong answer
// does (shown and edited here; the quiz list file keeps none of them).
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"

class CSurvey_QuizSettings : public CBaseSkinDlg {
public:
    explicit CSurvey_QuizSettings(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;
    CString m_strName;
    int m_nNumbering = 0;
    int m_bScore = 0;
    int m_bShowFeedback = 0;
    CString m_strRightText;
    CString m_strWrongText;
    CString m_strFeedback;
    // 0 the video goes on after a wrong answer, 1 it goes to m_strGotoTime.
    uint8_t m_nWrongAction = 0;
    CString m_strGotoTime;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
