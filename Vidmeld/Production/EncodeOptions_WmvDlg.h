// The WMV option dialog: the image quality, in section "EncodeOptions_Wmv"
// of "\prodconfig.dat".
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CEncodeOptions_WmvDlg : public CDialog {
public:
    explicit CEncodeOptions_WmvDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void LoadSettings();
    void SaveSettings();

    CString m_strQuality;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
};
