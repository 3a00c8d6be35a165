// The parameters of Decrease Bpp: the target depth, a standard or optimised
// palette, error diffusion, and the number of colours (limited or the
// depth's whole palette).
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"

#include <cstdint>

class CDlgDecBpp : public CBaseSkinDlg {
public:
    explicit CDlgDecBpp(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    uint8_t decreaseBppTarget = 0;
    uint8_t decreaseBppQuantize = 0;
    uint8_t decreaseBppErrorDiffusion = 0;
    uint8_t decreaseBppLimitColours = 0;
    long decreaseBppColours = 0;

    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
