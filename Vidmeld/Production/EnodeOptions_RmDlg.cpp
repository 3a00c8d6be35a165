/*
 * Keeps one check box between runs. Opening reads the stored flag into the member and the box, and
 * Ok writes the box back.
 */
#include "Vidmeld/Production/EnodeOptions_RmDlg.h"

#include "ReUse/IniSettings.h"
#include "Vidmeld/Production/ProductionFiles.h"
#include "Vidmeld/res/resource.h"

namespace {

constexpr const char* kRmSection = "EnodeOptions_Rm";

} // namespace

CEnodeOptions_RmDlg::CEnodeOptions_RmDlg(CWnd* parent) : CDialog(IDD_ENCODE_RM, parent) {}

void CEnodeOptions_RmDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_RM_TWOPASS, m_nTwoPass);
}

BOOL CEnodeOptions_RmDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // With no stored section LoadSettings is skipped and the box stays at the member's default, 0.
    if (SectionPresent(ProdConfigPath(), kRmSection))
        LoadSettings();
    return TRUE;
}

void CEnodeOptions_RmDlg::LoadSettings()
{
    const CString file = ProdConfigPath();
    m_nTwoPass = GetIniInt(file, kRmSection, "shiyongercibianma");
    UpdateData(FALSE);
}

void CEnodeOptions_RmDlg::SaveSettings()
{
    UpdateData(TRUE);
    const CString file = ProdConfigPath();
    // Any non-zero check state is stored as 1.
    WriteIniInt(file, kRmSection, "shiyongercibianma", m_nTwoPass ? 1 : 0);
}

void CEnodeOptions_RmDlg::OnOK()
{
    SaveSettings();
    CDialog::OnOK();
}
