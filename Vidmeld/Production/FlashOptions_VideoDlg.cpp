/*
 * Keeps the Flash video choices in step between the page's controls, the public members and the
 * application's production config file. LoadSettings fills the members from the file and pushes
 * them to the controls; SaveSettings pulls the controls into the members and writes them back.
 * Both use the same section and keys, so a key changed in one must be changed in the other.
 */
#include "Vidmeld/Production/FlashOptions_VideoDlg.h"

#include "ReUse/IniSettings.h"
#include "Vidmeld/Production/ProductionFiles.h"
#include "Vidmeld/res/resource.h"

namespace {

constexpr const char* kFlashVideoSection = "FlashOptions_Video";

} // namespace

CFlashOptions_VideoDlg::CFlashOptions_VideoDlg(CWnd* parent) : CDialog(IDD_FLASH_VIDEO, parent) {}

void CFlashOptions_VideoDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_CBString(dx, IDC_FLASH_VIDEO_RATE, m_strFrameRate);
    DDX_Text(dx, IDC_FLASH_VIDEO_KEYFRAME, m_nKeyFrameInterval);
    DDX_Check(dx, IDC_FLASH_VIDEO_QUALITYMODE, m_nQualityPrior);
    DDX_Check(dx, IDC_FLASH_VIDEO_BITRATEMODE, m_nBitRatePrior);
    DDX_Text(dx, IDC_FLASH_VIDEO_QUALITY, m_strQuality);
    DDX_Text(dx, IDC_FLASH_VIDEO_BITRATE, m_strBitRate);
}

BOOL CFlashOptions_VideoDlg::OnInitDialog()
{
    // The rates are added before the base call and LoadSettings, whose transfers to the controls
    // need the list filled to select a rate such as "15".
    for (const char* rate : {"1", "2", "3", "5", "6", "10", "15", "30"})
        SendDlgItemMessage(IDC_FLASH_VIDEO_RATE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rate));
    CDialog::OnInitDialog();
    LoadSettings();
    return TRUE;
}

void CFlashOptions_VideoDlg::LoadSettings()
{
    const CString file = ProdConfigPath();
    m_strFrameRate = GetIniString(file, kFlashVideoSection, "zhenlv");
    m_nKeyFrameInterval = GetIniInt(file, kFlashVideoSection, "guanjianzhengjiange");
    // Any nonzero number counts as checked, so a stored 2 becomes 1 here and is written back as 1.
    m_nQualityPrior = GetIniInt(file, kFlashVideoSection, "adzhiliangyouxian") ? 1 : 0;
    m_nBitRatePrior = GetIniInt(file, kFlashVideoSection, "adbitelvyouxian") ? 1 : 0;
    m_strQuality = GetIniString(file, kFlashVideoSection, "zhiliang");
    m_strBitRate = GetIniString(file, kFlashVideoSection, "bitelv");
    UpdateData(FALSE);
}

void CFlashOptions_VideoDlg::SaveSettings()
{
    // Without this transfer first, the file would get the members' old values instead of what the
    // controls show.
    UpdateData(TRUE);
    const CString file = ProdConfigPath();
    WriteIniString(file, kFlashVideoSection, "zhenlv", m_strFrameRate);
    WriteIniInt(file, kFlashVideoSection, "guanjianzhengjiange", m_nKeyFrameInterval);
    WriteIniInt(file, kFlashVideoSection, "adzhiliangyouxian", m_nQualityPrior ? 1 : 0);
    WriteIniInt(file, kFlashVideoSection, "adbitelvyouxian", m_nBitRatePrior ? 1 : 0);
    WriteIniString(file, kFlashVideoSection, "zhiliang", m_strQuality);
    WriteIniString(file, kFlashVideoSection, "bitelv", m_strBitRate);
}
