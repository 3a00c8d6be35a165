// The text to place with the page's text tool, its font and its colour.
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"

class CDlgText : public CBaseSkinDlg {
public:
    explicit CDlgText(CWnd* parent = nullptr);

    LOGFONTA textToolFont{};
    COLORREF textToolColour = 0;
    CString textToolText;

    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;
    CxSkinButton_VideoEditor m_btnFont;
    CxSkinButton_VideoEditor m_btnColour;
    CxSkinButton_VideoEditor m_btnBackColour;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnFont();
    DECLARE_MESSAGE_MAP()
};
