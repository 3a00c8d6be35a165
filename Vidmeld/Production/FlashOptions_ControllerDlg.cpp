/*
 * Exchanges eight controls with the members and keeps six of them in the file: four flags, the
 * thumbnail file and the link. The two lists take their texts in OnInitDialog before the first
 * exchange, and the stored values follow through LoadSettings. Saving reverses the path, controls
 * first and file second, and runs when the enclosing dialog calls it.
 */
#include "Vidmeld/Production/FlashOptions_ControllerDlg.h"

#include "ReUse/IniSettings.h"
#include "Vidmeld/Production/ProductionFiles.h"
#include "Vidmeld/res/resource.h"

namespace {

constexpr const char* kControllerSection = "FlashOptions_Controller";

} // namespace

CFlashOptions_ControllerDlg::CFlashOptions_ControllerDlg(CWnd* parent) : CDialog(IDD_FLASH_CONTROLLER, parent) {}

void CFlashOptions_ControllerDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_FLASH_CTRL_USE, m_nUseControls);
    DDX_Check(dx, IDC_FLASH_CTRL_PAUSE, m_nPauseAtStart);
    DDX_Check(dx, IDC_FLASH_CTRL_AUTOHIDE, m_nAutoHide);
    DDX_Check(dx, IDC_FLASH_CTRL_THUMB, m_nThumbnail);
    DDX_Text(dx, IDC_FLASH_CTRL_THUMBFILE, m_strThumbnailFile);
    DDX_Text(dx, IDC_FLASH_CTRL_LINK, m_strLink);
    DDX_CBIndex(dx, IDC_FLASH_CTRL_LOOK, m_nLook);
    DDX_CBIndex(dx, IDC_FLASH_CTRL_END, m_nEndOfPlaying);
}

BOOL CFlashOptions_ControllerDlg::OnInitDialog()
{
    // Filled before the base call, because selecting by index needs the entry to exist. Both
    // indexes start at 0: this single look, and stopping at the end.
    SendDlgItemMessage(IDC_FLASH_CTRL_LOOK, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("经典外观"));
    for (const char* end : {"停止", "跳到第一帧", "打开链接"})
        SendDlgItemMessage(IDC_FLASH_CTRL_END, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(end));
    CDialog::OnInitDialog();
    LoadSettings();
    return TRUE;
}

void CFlashOptions_ControllerDlg::LoadSettings()
{
    const CString file = ProdConfigPath();
    m_nUseControls = GetIniInt(file, kControllerSection, "shiyongbofangkongzhi");
    m_nPauseAtStart = GetIniInt(file, kControllerSection, "qidonghouzantingbo");
    m_nAutoHide = GetIniInt(file, kControllerSection, "zidongyincangkongzhi");
    // This key holds the flag and the longer one ending in "tu" the file name; they differ by two
    // letters, so a slip reads the wrong value.
    m_nThumbnail = GetIniInt(file, kControllerSection, "qidonghoudesuolue");
    m_strThumbnailFile = GetIniString(file, kControllerSection, "qidonghoudesuoluetu");
    m_strLink = GetIniString(file, kControllerSection, "http");
    UpdateData(FALSE);
}

void CFlashOptions_ControllerDlg::SaveSettings()
{
    UpdateData(TRUE);
    const CString file = ProdConfigPath();
    // Flags go out as 0 or 1 whatever the check state.
    WriteIniInt(file, kControllerSection, "shiyongbofangkongzhi", m_nUseControls ? 1 : 0);
    WriteIniInt(file, kControllerSection, "qidonghouzantingbo", m_nPauseAtStart ? 1 : 0);
    WriteIniInt(file, kControllerSection, "zidongyincangkongzhi", m_nAutoHide ? 1 : 0);
    WriteIniInt(file, kControllerSection, "qidonghoudesuolue", m_nThumbnail ? 1 : 0);
    WriteIniString(file, kControllerSection, "qidonghoudesuoluetu", m_strThumbnailFile);
    WriteIniString(file, kControllerSection, "http", m_strLink);
}
