// The colourise parameters: hue and saturation with a blend (HSL), a shift
// of red, green and blue (RGB), or a solarize level (Solarize), with a
// colour chooser that fills all of them from one colour.
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"

#include <cstdint>

class CDlgColorize : public CBaseSkinDlg {
public:
    explicit CDlgColorize(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    uint8_t colorizeMode = 0; // 1 HSL, 2 solarize, else RGB
    uint8_t colorizeHue = 0;
    uint8_t colorizeSaturation = 0;
    uint8_t colorizeBlend = 50;
    long shiftRed = 0;
    long shiftGreen = 0;
    long shiftBlue = 0;
    uint8_t solarizeLevel = 0;
    uint8_t solarizeLinked = 0;

    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;
    CxSkinButton_VideoEditor m_btnColors;

    // Fills the fields from a chosen colour (what "Colors..." does on OK).
    void TakeColour(COLORREF colour);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnColors();
    DECLARE_MESSAGE_MAP()
};
