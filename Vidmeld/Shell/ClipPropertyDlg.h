// The clip properties dialog of the timeline (nothing opens it): an empty
// template that OK and Cancel end.
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CClipPropertyDlg : public CDialog {
public:
    explicit CClipPropertyDlg(CWnd* parent = nullptr);
};
