/*
 * Moves the dialog's four check states, two sensitivity texts and nine buttons between controls
 * and members through a single exchange routine.
 */
#include "Vidmeld/Panels/AudioEditDlg.h"

#include "Vidmeld/res/resource.h"

CAudioEditDlg::CAudioEditDlg(CWnd* parent) : CDialog(IDD_AUDIOEDIT, parent) {}

// Runs in both directions: dx decides whether members fill the controls or the controls are read
// back, so one list serves loading and saving.
void CAudioEditDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_AUDIOEDIT_NOISE, m_bRemoveNoise);
    DDX_Check(dx, IDC_AUDIOEDIT_REMOVECLIPAUDIO, m_bRemoveClipAudio);
    DDX_Check(dx, IDC_AUDIOEDIT_CLICKS, m_bRemoveClicks);
    DDX_Check(dx, IDC_AUDIOEDIT_OPTIMIZE, m_bOptimizeSound);
    // The sensitivities stay plain text; no number parsing or range check happens here.
    DDX_Text(dx, IDC_AUDIOEDIT_NOISE_SENSITIVITY, m_strNoiseSensitivity);
    DDX_Text(dx, IDC_AUDIOEDIT_CLICKS_SENSITIVITY, m_strClickSensitivity);
    DDX_Control(dx, IDC_AUDIOEDIT_PLAYOLD, m_btnPlayOld);
    DDX_Control(dx, IDC_AUDIOEDIT_PLAYNEW, m_btnPlayNew);
    DDX_Control(dx, IDC_AUDIOEDIT_MALE, m_btnMaleSound);
    DDX_Control(dx, IDC_AUDIOEDIT_FEMALE, m_btnFemaleSound);
    DDX_Control(dx, IDC_AUDIOEDIT_FADEIN, m_btnFadeIn);
    DDX_Control(dx, IDC_AUDIOEDIT_FADEOUT, m_btnFadeOut);
    DDX_Control(dx, IDC_AUDIOEDIT_MUTE, m_btnMute);
    DDX_Control(dx, IDC_AUDIOEDIT_MANUALNOISE, m_btnManualNoise);
    DDX_Control(dx, IDC_AUDIOEDIT_RECOVERY, m_btnRecovery);
}
