// The dither method: ten radios, the method index the engine takes.
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"

#include <cstdint>

class CDlgDither : public CBaseSkinDlg {
public:
    // The radio of each method, in method order.
    static const int kRadios[10];

    explicit CDlgDither(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    uint8_t ditherMethod = 0;

    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
