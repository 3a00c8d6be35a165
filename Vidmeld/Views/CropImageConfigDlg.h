// The crop settings canvas: a child window that shows a clip's picture
// under the title "Crop:" and lets the user drag the clip's crop rectangle
// (percent of the picture) over it. Its owner, the clip video settings
// dialog, hands in the rectangle and the picture, creates it from dialog
// 372 and hears of every edit through WM_USER+6001.
#pragma once

#include "Vidmeld/Views/GraphicDesignerBaseDlg.h"

class CCropImageConfigDlg : public CGraphicDesignerBaseDlg {
public:
    explicit CCropImageConfigDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnLButtonUp(UINT flags, CPoint point) override;
    // The grey ground, the title, the picture stretched over the canvas,
    // then the crop frame.
    void PaintCanvas(CDC* dc);

    CRect m_rcTitle;
    CString m_strTitle;
    Gdiplus::Image* m_pImage = nullptr; // set and owned by the owner

protected:
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};
