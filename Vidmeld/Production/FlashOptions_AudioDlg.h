// The Flash audio page: whether the sound is included and its bit rate, in
// section "FlashOptions_Audio" of "\prodconfig.dat".
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CFlashOptions_AudioDlg : public CDialog {
public:
    explicit CFlashOptions_AudioDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void LoadSettings();
    void SaveSettings();

    int m_nIncludeAudio = 0;
    CString m_strBitRate = "56";

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override {}
    void OnCancel() override {}
};
