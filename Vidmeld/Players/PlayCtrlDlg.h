// A control bar for a player: four areas and six buttons laid out in its
// template. Its handlers do nothing of their own and it paints nothing;
// nothing in the program constructs it.
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CPlayCtrlDlg : public CDialog {
public:
    explicit CPlayCtrlDlg(CWnd* parent = nullptr);

    CRect m_rcAreas[4];
    CRect m_rcButtons[6];

protected:
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()
};
