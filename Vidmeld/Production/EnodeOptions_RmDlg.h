// The RM option dialog: two-pass encoding, in section "EnodeOptions_Rm" of
// "\prodconfig.dat" (the section's name is spelt so in the file).
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CEnodeOptions_RmDlg : public CDialog {
public:
    explicit CEnodeOptions_RmDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void LoadSettings();
    void SaveSettings();

    int m_nTwoPass = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
};
