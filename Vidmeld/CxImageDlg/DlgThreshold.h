// The threshold level, whether colours below it stay, and three statistics
// of the picture that the caller measures: its mean lightness and its
// optimal thresholds without and with a contrast mask.
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"

#include <cstdint>

class CDlgThreshold : public CBaseSkinDlg {
public:
    explicit CDlgThreshold(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    uint8_t thresholdLevel = 0;
    uint8_t thresholdPreserveColours = 0;
    uint8_t meanLightness = 0;
    long optimalThreshold = 0;
    long optimalThresholdMasked = 0;

    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
