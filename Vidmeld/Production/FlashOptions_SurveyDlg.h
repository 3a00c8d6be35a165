// The Flash survey page: the quiz windows' transparency, in section
// "FlashOptions_Survey" of "\prodconfig.dat".
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CFlashOptions_SurveyDlg : public CDialog {
public:
    explicit CFlashOptions_SurveyDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void LoadSettings();
    void SaveSettings();

    CString m_strTransparency;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override {}
    void OnCancel() override {}
};
