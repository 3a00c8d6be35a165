// The title-clip editor: the clip's name, text, font, text and back
// colours, back picture, alignment and text rectangle, read back by its
// opener after OK.
#pragma once

#include "ReUse/Control/ColorSelectButton/XBColorPicker.h"

#include "Platform/Afx/AfxDialog.h"
#include "Platform/Kernel/WinFont.h"

class CTitleClip_Edit : public CDialog {
public:
    explicit CTitleClip_Edit(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    CXBColorPicker m_btnTextColour;
    CXBColorPicker m_btnBackColour;
    CString m_strName;
    CString m_strText;
    CString m_strBackImage;
    int m_nAlign = -1;
    int m_nHeight = 0;
    int m_nWidth = 0;
    int m_nX = 0;
    int m_nY = 0;
    LOGFONTA m_font{};
    COLORREF m_clrText = RGB(255, 255, 255);
    COLORREF m_clrBack = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnBrowse();
    afx_msg void OnFont();
    DECLARE_MESSAGE_MAP()
};
