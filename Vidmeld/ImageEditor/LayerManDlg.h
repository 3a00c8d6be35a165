// The layer manager pane: a plain child dialog, registered for the image
// document's notifications, that paints itself grey. The main window keeps
// one; no window is made for it yet.
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CLayerManDlg : public CDialog {
public:
    explicit CLayerManDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

    COLORREF m_clrFill = RGB(113, 113, 113);

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};
