/*
 * Edits how the production plays in a web page and stores the choices in the global settings file.
 * OnInitDialog loads them if their section exists, and OnOK saves them before closing. Cancelling
 * writes nothing and leaves the members as they were.
 */
#include "Vidmeld/Production/ShowInWebConfigDlg.h"

#include "ReUse/IniSettings.h"
#include "Vidmeld/Production/ProductionFiles.h"
#include "Vidmeld/res/resource.h"

namespace {

constexpr const char* kShowInWebSection = "ShowInWebConfig";

} // namespace

CShowInWebConfigDlg::CShowInWebConfigDlg(CWnd* parent) : CDialog(IDD_SHOWINWEBCONFIG, parent) {}

void CShowInWebConfigDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_WEBCFG_CONTROLS, m_nShowControls);
    DDX_Check(dx, IDC_WEBCFG_PLAYAFTER, m_nPlayAfterShowing);
    DDX_Text(dx, IDC_WEBCFG_TITLE, m_strTitle);
}

BOOL CShowInWebConfigDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // With no stored section, the controls keep the member values that the base call has just
    // shown.
    if (SectionPresent(GlobalConfigPath(), kShowInWebSection))
        LoadSettings();
    return TRUE;
}

void CShowInWebConfigDlg::LoadSettings()
{
    const CString file = GlobalConfigPath();
    m_nShowControls = GetIniInt(file, kShowInWebSection, "xianshibofangkongzhi");
    m_nPlayAfterShowing = GetIniInt(file, kShowInWebSection, "wangyexianshihoubo");
    m_strTitle = GetIniString(file, kShowInWebSection, "biaoti");
    UpdateData(FALSE);
}

void CShowInWebConfigDlg::SaveSettings()
{
    UpdateData(TRUE);
    const CString file = GlobalConfigPath();
    // Check box states are stored as 0 or 1, whatever nonzero value the member holds.
    WriteIniInt(file, kShowInWebSection, "xianshibofangkongzhi", m_nShowControls ? 1 : 0);
    WriteIniInt(file, kShowInWebSection, "wangyexianshihoubo", m_nPlayAfterShowing ? 1 : 0);
    WriteIniString(file, kShowInWebSection, "biaoti", m_strTitle);
}

void CShowInWebConfigDlg::OnOK()
{
    SaveSettings();
    CDialog::OnOK();
}
