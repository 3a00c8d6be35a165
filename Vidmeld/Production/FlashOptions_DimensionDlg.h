// The Flash dimension page: the frame and video sizes, in section
// "FlashOptions_Dimension" of "\prodconfig.dat".
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CFlashOptions_DimensionDlg : public CDialog {
public:
    explicit CFlashOptions_DimensionDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void LoadSettings();
    void SaveSettings();

    CString m_strFrameWidth;
    CString m_strFrameHeight;
    CString m_strVideoWidth;
    CString m_strVideoHeight;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override {}
    void OnCancel() override {}
};
