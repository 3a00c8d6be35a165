// The settings of playing the production in web pages: playing controls,
// playing after the page shows, and the page title, in section
// "ShowInWebConfig" of "\globalconfig.dat".
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CShowInWebConfigDlg : public CDialog {
public:
    explicit CShowInWebConfigDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void LoadSettings();
    void SaveSettings();

    int m_nShowControls = 0;
    int m_nPlayAfterShowing = 0;
    CString m_strTitle;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
};
