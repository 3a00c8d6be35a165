// The smart-zoom dialog of the zoom-and-pan page: three check boxes and Ok
// and Cancel; it binds and stores nothing, and nothing reads its answer.
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CZoomNPan_SmartZoomDlg : public CDialog {
public:
    explicit CZoomNPan_SmartZoomDlg(CWnd* parent = nullptr);
};
