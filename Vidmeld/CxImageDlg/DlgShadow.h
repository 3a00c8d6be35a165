// The shadow's displacement, smoothing radius, intensity, whether it
// follows the lightness, and its colour over a background colour.
#pragma once

#include "Vidmeld/CxImageDlg/xTargetButton.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

#include <cstdint>

class CDlgShadow : public CBaseSkinDlg {
public:
    explicit CDlgShadow(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

    long shadowOffsetX = 0;
    long shadowOffsetY = 0;
    uint8_t shadowRadius = 0;    // 0 to 20
    uint8_t shadowIntensity = 0; // 0 to 255
    int shadowRelative = 0;
    COLORREF shadowColour = 0;
    COLORREF shadowBackground = 0;

    CxTargetButton m_btnOk;
    CxTargetButton m_btnCancel;
    CxTargetButton m_btnColour;
    CxTargetButton m_btnBackground;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnColour();
    void OnBackground();
    DECLARE_MESSAGE_MAP()
};
