// The base of the program's dialogs: a borderless dialog that paints its
// own frame (background, 2-pixel border, caption band with the logo and a
// title, the "-", "?" and "x" caption buttons, and a darker band along the
// bottom behind the dialog's buttons). The caption band drags the window.
// A dialog shown as a page inside another window sets m_bNoCaption and
// gets only the background.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Vidmeld/Shell/xSkinButton_VideoEditor.h"

// Command ids of the caption buttons.
enum : UINT { kCaptionMinimizeId = 61001, kCaptionCloseId = 61002, kCaptionHelpId = 61003 };

class CBaseSkinDlg : public CDialog {
public:
    CBaseSkinDlg(UINT templateId, CWnd* parent = nullptr);
    ~CBaseSkinDlg() override = default;

    BOOL OnInitDialog() override;

    virtual void DrawSkin(CDC* dc);
    virtual void OnPaint();
    virtual HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind);
    virtual LRESULT OnNcHitTest(CPoint screen);
    virtual void OnMinimize();
    virtual void OnHelp();
    virtual void OnClose();

    // The caption buttons' rectangles for a client width.
    static CRect MinimizeButtonRect(int clientRight);
    static CRect HelpButtonRect(int clientRight);
    static CRect CloseButtonRect(int clientRight);
    // The border and bottom-band colour: the dialog background less 40.
    static Gdiplus::Color BorderColour();

    CxSkinButton_VideoEditor m_btnMinimize;
    CxSkinButton_VideoEditor m_btnClose;
    CxSkinButton_VideoEditor m_btnHelp;
    CRect m_rcCaption;
    CString m_strTitle;
    BOOL m_bNoCaption = FALSE;
    CRect m_rcBottomBand;
    BOOL m_bShowBottomBand = TRUE;
    int m_nBandMarginTop = 20;
    int m_nBandMarginBottom = 20;

protected:
    afx_msg void OnSize(UINT type, int cx, int cy);
    int CaptionHeight() const;
    DECLARE_MESSAGE_MAP()
};
