// "Edit audio": the older audio dialog's choices (noise and click removal
// with their sensitivities, removing the clip's audio, sound optimisation)
// and its buttons; OK keeps the choices, Cancel drops them.
#pragma once

#include "Platform/Afx/AfxBasicControls.h"
#include "Platform/Afx/AfxDialog.h"

class CAudioEditDlg : public CDialog {
public:
    explicit CAudioEditDlg(CWnd* parent = nullptr);

    int m_bRemoveNoise = 0;
    int m_bRemoveClipAudio = 0;
    int m_bRemoveClicks = 0;
    int m_bOptimizeSound = 0;
    CString m_strNoiseSensitivity;
    CString m_strClickSensitivity;
    CButton m_btnPlayOld;
    CButton m_btnPlayNew;
    CButton m_btnMaleSound;
    CButton m_btnFemaleSound;
    CButton m_btnFadeIn;
    CButton m_btnFadeOut;
    CButton m_btnMute;
    CButton m_btnManualNoise;
    CButton m_btnRecovery;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
