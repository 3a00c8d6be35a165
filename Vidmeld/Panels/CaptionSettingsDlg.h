// The caption display settings dialog: font, text and back colours, back
// transparency, back image, alignment and position of captions.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "ReUse/Control/ColorSelectButton/XBColorPicker.h"

class CCaptionSettingsDlg : public CDialog {
public:
    explicit CCaptionSettingsDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    // Takes the colours from the colour buttons and the rest from the
    // controls.
    void OnOK() override;

    CXBColorPicker m_btnTextColour;
    CXBColorPicker m_btnBackColour;
    CString m_strTypes;
    int m_nTransparency = 0; // 0 opaque, 1 half transparent, 2 fully transparent
    CString m_strBackImage;
    int m_nAlign = 0;    // 0 left, 1 centre, 2 right
    int m_nPosition = 0; // 0 on the video, 1 below the video
    // Zero-filled until a font is chosen (weight 0: none chosen yet).
    LOGFONT m_font{};
    COLORREF m_crText = RGB(255, 255, 255);
    COLORREF m_crBack = RGB(0, 0, 0);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnFont();
    afx_msg void OnBrowseBackImage();
    DECLARE_MESSAGE_MAP()
};
