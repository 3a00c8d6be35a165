// The answer dialog: one answer's text, and its own feedback and detail
// texts when "Personal feedback." is chosen. The feedback holds at most
// 127 bytes, what the quiz list file keeps of it.
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"

class CSurvey_AnwserItemInfoDlg : public CBaseSkinDlg {
public:
    static constexpr int kMaxFeedback = 127;

    explicit CSurvey_AnwserItemInfoDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;
    CString m_strText;
    CString m_strFeedback;
    CString m_strDetail;
    int m_bDefaultFeedback = 1;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    // Default: feedback and detail emptied and disabled; personal: enabled.
    afx_msg void OnDefaultFeedback();
    afx_msg void OnPersonalFeedback();
    DECLARE_MESSAGE_MAP()
};
