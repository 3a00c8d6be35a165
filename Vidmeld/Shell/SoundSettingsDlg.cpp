/*
 * Moves the recording volume between the dialog's fields and the program's settings file.
 * LoadSettings reads the text and pushes it to the controls, and SaveSettings pulls the controls
 * back and writes it. Both need the dialog's window to exist, since they go through UpdateData.
 */
#include "Vidmeld/Shell/SoundSettingsDlg.h"

#include "Platform/Window/ListControls.h"
#include "ReUse/FolderPaths.h"
#include "ReUse/IniSettings.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

CSoundSettingsDlg::CSoundSettingsDlg(CWnd* parent) : CDialog(IDD_SOUNDSETTINGS, parent)
{
    const CQorEditorApp* app = QorApp();
    // The application's folder is used when it is set; with no application object or an empty
    // folder, GetProgramFolder supplies it.
    m_strSettingsFile =
        (app && !app->m_strProgramFolder.IsEmpty() ? app->m_strProgramFolder : GetProgramFolder()) + "\\globalconfig.dat";
}

void CSoundSettingsDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_SOUND_VOLUMETEXT, m_strVolume);
    DDX_Check(dx, IDC_SOUND_QUIETPC, m_bQuietSpeaker);
}

BOOL CSoundSettingsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SendDlgItemMessage(IDC_SOUND_VOLUME, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    return TRUE;
}

void CSoundSettingsDlg::LoadSettings()
{
    m_strVolume = GetIniString(m_strSettingsFile, "SoundSettings", "100");
    UpdateData(FALSE);
}

void CSoundSettingsDlg::SaveSettings()
{
    // The controls must be read first, or the text last loaded would be written back.
    UpdateData(TRUE);
    WriteIniString(m_strSettingsFile, "SoundSettings", "100", m_strVolume);
}
