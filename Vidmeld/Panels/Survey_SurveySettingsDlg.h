// The survey settings dialog: a survey's name, answer numbering and
// feedback shown after all questions; opened for a question (from "Style
// and feedback") it gives the question's numbering and feedback.
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"

// Fills a combo box with the seven answer numberings, "a.,b.,c.,..." to
// none, in index order.
void FillSurveyNumberings(CWnd* dialog, int comboId);

class CSurvey_SurveySettingsDlg : public CBaseSkinDlg {
public:
    explicit CSurvey_SurveySettingsDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;
    CString m_strName;
    CString m_strFeedback;
    int m_bShowFeedback = 0;
    int m_nNumbering = 0;
    int m_bNameEditable = 1;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    // The feedback box follows the check box: off, it is emptied and
    // disabled.
    afx_msg void OnShowFeedback();
    DECLARE_MESSAGE_MAP()
};
