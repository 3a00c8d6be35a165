// The dub dialog of the timeline (nothing opens it): its ten buttons are
// bound and do nothing; OK and Cancel end it.
#pragma once

#include "Platform/Afx/AfxBasicControls.h"
#include "Platform/Afx/AfxDialog.h"

class CAddAudioDlg : public CDialog {
public:
    static constexpr int kButtonCount = 10;

    explicit CAddAudioDlg(CWnd* parent = nullptr);

    // "Start recording", "Import", "Recording settings", "Manual settings",
    // "End of clip", "Replace", "Insert", "Append", "New", "Play".
    CButton m_buttons[kButtonCount];

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
