/*
 * Offers a fixed list of bit rates and an include flag, and keeps both in the settings file. The
 * page loads while it is being created and has an empty OnOK, so saving happens when the enclosing
 * dialog calls SaveSettings.
 */
#include "Vidmeld/Production/FlashOptions_AudioDlg.h"

#include "ReUse/IniSettings.h"
#include "Vidmeld/Production/ProductionFiles.h"
#include "Vidmeld/res/resource.h"

namespace {

constexpr const char* kFlashAudioSection = "FlashOptions_Audio";

} // namespace

CFlashOptions_AudioDlg::CFlashOptions_AudioDlg(CWnd* parent) : CDialog(IDD_FLASH_AUDIO, parent) {}

void CFlashOptions_AudioDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_FLASH_AUDIO_INCLUDE, m_nIncludeAudio);
    DDX_CBString(dx, IDC_FLASH_AUDIO_BITRATE, m_strBitRate);
}

BOOL CFlashOptions_AudioDlg::OnInitDialog()
{
    // The list is filled before the base call, whose data exchange selects the entry matching
    // m_strBitRate; with an empty list there would be nothing to match.
    for (const char* rate : {"6", "8", "10", "12", "16", "20", "24", "28", "32", "40", "48", "56", "64", "80",
                             "96", "112", "128", "144", "160", "192", "224", "256", "320", "384", "448", "512",
                             "768", "1024"})
        SendDlgItemMessage(IDC_FLASH_AUDIO_BITRATE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rate));
    CDialog::OnInitDialog();
    // Runs without testing for the section, so what is read from the file replaces the default
    // "56".
    LoadSettings();
    return TRUE;
}

void CFlashOptions_AudioDlg::LoadSettings()
{
    const CString file = ProdConfigPath();
    m_nIncludeAudio = GetIniInt(file, kFlashAudioSection, "baokuoyinpin");
    m_strBitRate = GetIniString(file, kFlashAudioSection, "bitelv");
    UpdateData(FALSE);
}

void CFlashOptions_AudioDlg::SaveSettings()
{
    UpdateData(TRUE);
    const CString file = ProdConfigPath();
    WriteIniInt(file, kFlashAudioSection, "baokuoyinpin", m_nIncludeAudio ? 1 : 0);
    WriteIniString(file, kFlashAudioSection, "bitelv", m_strBitRate);
}
