// The layer dialog: a captioned dialog with OK and Cancel on the panel
// background.
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CLayerDlg : public CDialog {
public:
    explicit CLayerDlg(CWnd* parent = nullptr);

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};
