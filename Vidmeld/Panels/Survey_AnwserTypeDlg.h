// The answer type dialog: whether a new survey or quiz asks for a choice
// among answers (0), a filled-in text (1, not offered) or a simple answer
// (2).
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"

class CSurvey_AnwserTypeDlg : public CBaseSkinDlg {
public:
    explicit CSurvey_AnwserTypeDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;
    int m_nType = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
