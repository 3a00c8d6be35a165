// The target depth of Increase Bpp: 4, 8 or 24 bits.
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"

#include <cstdint>

// Carries the target depth into and out of the dialog: the caller may set it before opening, and
// OK rewrites it.
class CDlgIncBpp : public CBaseSkinDlg {
public:
    explicit CDlgIncBpp(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // The initial 0 opens on 24 bits.
    uint8_t increaseBppTarget = 0;

    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
