// The Flash caption page: whether captions show and where, in section
// "FlashOptions_Caption" of "\prodconfig.dat".
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CFlashOptions_CaptionDlg : public CDialog {
public:
    explicit CFlashOptions_CaptionDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void LoadSettings();
    void SaveSettings();

    int m_nShowCaption = 0;
    int m_nCaptionType = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override {}
    void OnCancel() override {}
};
