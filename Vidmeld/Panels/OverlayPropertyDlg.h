// "Overlay property": an empty dialog whose OK does nothing; Cancel ends it.
#pragma once

#include "Platform/Afx/AfxDialog.h"

class COverlayPropertyDlg : public CDialog {
public:
    explicit COverlayPropertyDlg(CWnd* parent = nullptr);

    void OnOK() override {}
};
