// A borderless picture-in-picture dialog without controls: four texts and
// the plain OK and Cancel.
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CPIPDlg : public CDialog {
public:
    explicit CPIPDlg(CWnd* parent = nullptr);

    CString m_strTexts[4];
};
