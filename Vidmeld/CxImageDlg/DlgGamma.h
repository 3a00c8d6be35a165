// The gamma correction: one value for linked channels or one per channel.
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"

#include <cstdint>

class CDlgGamma : public CBaseSkinDlg {
public:
    explicit CDlgGamma(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    float gamma = 0.0f;
    float gammaRed = 0.0f;
    float gammaGreen = 0.0f;
    float gammaBlue = 0.0f;
    uint8_t gammaPerChannel = 0;

    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
