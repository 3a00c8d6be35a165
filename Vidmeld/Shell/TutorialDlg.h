// A plain dialog with OK and Cancel that nothing opens.
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CTutorialDlg : public CDialog {
public:
    explicit CTutorialDlg(CWnd* parent = nullptr);
};
