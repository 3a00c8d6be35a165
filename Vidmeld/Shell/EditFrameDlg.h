// The frame editing dialog of the timeline (nothing opens it): its four
// buttons are bound and do nothing; OK and Cancel end it.
#pragma once

#include "Platform/Afx/AfxBasicControls.h"
#include "Platform/Afx/AfxDialog.h"

class CEditFrameDlg : public CDialog {
public:
    static constexpr int kButtonCount = 4;

    explicit CEditFrameDlg(CWnd* parent = nullptr);

    // "Add", "Replace", "Edit", "Del".
    CButton m_buttons[kButtonCount];

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
