// The GIF option dialog: play times, system colours and dithering, in
// section "EncodeOptions_Gif" of "\prodconfig.dat".
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CEncodeOptions_GifDlg : public CDialog {
public:
    explicit CEncodeOptions_GifDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void LoadSettings();
    void SaveSettings();

    CString m_strPlayTimes;
    int m_nSystemColours = 0;
    int m_nLessDithering = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
};
