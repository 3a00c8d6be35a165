// The Flash video page: frame rate, key frame interval, the quality or bit
// rate mode with its value, in section "FlashOptions_Video" of
// "\prodconfig.dat". The mode radios are kept under "adzhiliangyouxian" and
// "adbitelvyouxian".
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CFlashOptions_VideoDlg : public CDialog {
public:
    explicit CFlashOptions_VideoDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void LoadSettings();
    void SaveSettings();

    CString m_strFrameRate = "15";
    int m_nKeyFrameInterval = 5;
    int m_nQualityPrior = 0;
    int m_nBitRatePrior = 0;
    CString m_strQuality;
    CString m_strBitRate;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override {}
    void OnCancel() override {}
};
