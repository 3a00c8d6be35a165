// The status pane along the bottom of the main window: a plain fill.
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CStatusDlg : public CDialog {
public:
    explicit CStatusDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

    COLORREF m_clrFill = RGB(140, 140, 140);

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};
