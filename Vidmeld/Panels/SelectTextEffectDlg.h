// "Select Text Effect": an empty dialog painted with the application's
// gradient; its OK and Cancel do nothing.
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CSelectTextEffectDlg : public CDialog {
public:
    explicit CSelectTextEffectDlg(CWnd* parent = nullptr);

    void OnOK() override {}
    void OnCancel() override {}

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};
