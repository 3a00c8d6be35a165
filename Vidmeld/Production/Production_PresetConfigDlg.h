// "Customizing video configuration": an Ok and Cancel dialog without
// fields, ready for a caller.
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CProduction_PresetConfigDlg : public CDialog {
public:
    explicit CProduction_PresetConfigDlg(CWnd* parent = nullptr);
};
