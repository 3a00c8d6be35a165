// The sound recording settings form: sample bits, frequency, source and
// device lists, the recording volume (kept as a text in section
// "SoundSettings" of the program's "globalconfig.dat") and the speaker box.
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CSoundSettingsDlg : public CDialog {
public:
    explicit CSoundSettingsDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void LoadSettings();
    void SaveSettings();

    CString m_strSettingsFile;
    CString m_strVolume;
    BOOL m_bQuietSpeaker = FALSE;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
