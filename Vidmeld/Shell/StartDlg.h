// A plain dialog with OK and Cancel that nothing opens.
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CStartDlg : public CDialog {
public:
    explicit CStartDlg(CWnd* parent = nullptr);
};
