// The MOV option dialog: the current format text, in section
// "EncodeOptions_Mov" of "\prodconfig.dat".
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CEncodeOptions_MovDlg : public CDialog {
public:
    explicit CEncodeOptions_MovDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void LoadSettings();
    void SaveSettings();

    CString m_strCurrentFormat;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
};
