// An empty child dialog class without a template of its own.
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CSkinBaseDlg_Child : public CDialog {
public:
    CSkinBaseDlg_Child(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent) {}
};
