// The hint popup: one line of text on a filled rectangle, shown next to a
// hot spot for a while. The application object holds the one instance.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Platform/GdiPlus/GdiPlus.h"

class CHelpTipDlg : public CDialog {
public:
    explicit CHelpTipDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void SetColors(Gdiplus::Color fill, Gdiplus::Color text);
    void SetTipText(const CString& text);
    // Shows the popup with its left-top corner at the screen point, kept
    // on the screen; starts the hide timer unless one runs.
    void ShowAt(int x, int y, UINT delay);
    void HideTip();

    CString m_strTip;
    // A dark ground on which the light-blue text reads (on pale yellow it
    // was below 2:1).
    Gdiplus::Color m_clrFill{255, 48, 48, 48};
    Gdiplus::Color m_clrText{255, 77, 197, 255};
    CRect m_rcText;
    int m_nTimerId = -1;

protected:
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()
};
