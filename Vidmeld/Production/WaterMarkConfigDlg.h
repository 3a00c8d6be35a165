// The picture watermark settings: picture file, emboss, transparent colour,
// scaling, depth and transparency, in section "WaterMarkConfig" of
// "\prodconfig.dat". The dialog has no OK: what it shows is written when it
// ends (Escape or the close box).
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"

class CWaterMarkConfigDlg : public CBaseSkinDlg {
public:
    explicit CWaterMarkConfigDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void LoadSettings();
    void SaveSettings();
    void OnClose() override;

    CString m_strImageFile;
    int m_nEmboss = 0;
    int m_nUseTransparentColour = 0;
    int m_nZoom = 0;
    int m_nKeepAspect = 0;
    int m_nSmooth = 0;
    CString m_strDepth;
    CString m_strTransparency;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnCancel() override;
};
