// The owner information shown over a recording: a text with its font,
// colours and place, and an image with its place, transparency and
// transparent colour (picked from the preview), in section "UserInfoEdit" of
// "\globalconfig.dat". Cancel and Escape save; the close box does not.
#pragma once

#include "Platform/GdiPlus/GdiPlus.h"
#include "ReUse/Control/ColorSelectButton/XBColorPicker.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

#include <memory>

class CUserInfoEditDlg : public CBaseSkinDlg {
public:
    explicit CUserInfoEditDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void LoadSettings();
    void SaveSettings();
    void OnPaint() override;

    int m_nShowText = 0;
    CString m_strTextX = "0";
    CString m_strTextY = "0";
    CString m_strWidth = "10";
    CString m_strHeight = "10";
    CString m_strText;
    int m_nShowImage = 0;
    CString m_strImageX = "0";
    CString m_strImageY = "0";
    CString m_strInterval = "1";
    int m_nTransparency = 0;
    CString m_strImageFile;
    LOGFONT m_font{};
    COLORREF m_crFont = 0;
    COLORREF m_crBack = 0;
    COLORREF m_crTransparent = 0;
    CXBColorPicker m_btnBackColor;
    CXBColorPicker m_btnTransparentColor;
    std::unique_ptr<Gdiplus::Image> m_image;
    CRect m_rcImage;
    CRect m_rcImageSaved;
    int m_nScreenWidth = 0;
    int m_nScreenHeight = 0;
    BOOL m_bPicking = FALSE;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnCancel() override;
    afx_msg void OnCancelButton() { OnCancel(); }
    afx_msg void OnFont();
    afx_msg void OnSelectImage();
    afx_msg void OnSliderNotify(NMHDR* header, LRESULT* result);
    afx_msg void OnTextPosition();
    afx_msg void OnImagePosition();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    void SetCorner(int combo, CString& x, CString& y);
    void LoadPreview();
    COLORREF PixelAt(CPoint point);
    DECLARE_MESSAGE_MAP()
};
