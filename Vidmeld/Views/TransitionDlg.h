// The transition kind dialog: "Transitions between clips" or
// "Transitions in clip" and a "Del" button, with Ok and Cancel. Nothing
// in the program opens it.
#pragma once

#include "Platform/Afx/AfxBasicControls.h"
#include "Platform/Afx/AfxDialog.h"

class CTransitionDlg : public CDialog {
public:
    explicit CTransitionDlg(CWnd* parent = nullptr);

    CButton m_btnBetween;
    CButton m_btnInClip;
    CButton m_btnDel;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
