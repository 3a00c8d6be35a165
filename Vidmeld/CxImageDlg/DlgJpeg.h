// The JPEG compression trial's quality and codec: standard JPEG or
// JPEG 2000.
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"

class CDlgJpeg : public CBaseSkinDlg {
public:
    explicit CDlgJpeg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    float jpegQuality = 0.0f; // 0 to 100
    int jpegFormat = 0;       // 0 JPEG, 1 JPEG 2000

    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
