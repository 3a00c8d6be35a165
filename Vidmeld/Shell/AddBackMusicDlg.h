// The background music dialog of the timeline (nothing opens it): its
// buttons and the path edit are bound and do nothing; OK and Cancel end it.
#pragma once

#include "Platform/Afx/AfxBasicControls.h"
#include "Platform/Afx/AfxDialog.h"

class CAddBackMusicDlg : public CDialog {
public:
    static constexpr int kButtonCount = 7;

    explicit CAddBackMusicDlg(CWnd* parent = nullptr);

    // "Select", "Play background music", "Play merged sound", "Stop",
    // "From", "To", "Set".
    CButton m_buttons[kButtonCount];
    CString m_strPath;
    CButton m_btnAdd;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
