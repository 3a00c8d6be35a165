/*
 * Keeps one format text between runs. Opening fills the control from the stored section, and Ok
 * reads it back and writes it; the text is kept as it stands, without a check.
 */
#include "Vidmeld/Production/EncodeOptions_MovDlg.h"

#include "ReUse/IniSettings.h"
#include "Vidmeld/Production/ProductionFiles.h"
#include "Vidmeld/res/resource.h"

namespace {

constexpr const char* kMovSection = "EncodeOptions_Mov";

} // namespace

CEncodeOptions_MovDlg::CEncodeOptions_MovDlg(CWnd* parent) : CDialog(IDD_ENCODE_MOV, parent) {}

void CEncodeOptions_MovDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_MOV_CURRENT, m_strCurrentFormat);
}

BOOL CEncodeOptions_MovDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // When no section is stored yet, the member's initial value stays shown.
    if (SectionPresent(ProdConfigPath(), kMovSection))
        LoadSettings();
    return TRUE;
}

void CEncodeOptions_MovDlg::LoadSettings()
{
    const CString file = ProdConfigPath();
    m_strCurrentFormat = GetIniString(file, kMovSection, "dangqiangeshi");
    UpdateData(FALSE);
}

void CEncodeOptions_MovDlg::SaveSettings()
{
    UpdateData(TRUE);
    const CString file = ProdConfigPath();
    WriteIniString(file, kMovSection, "dangqiangeshi", m_strCurrentFormat);
}

void CEncodeOptions_MovDlg::OnOK()
{
    // Saved first, while the controls can still be read.
    SaveSettings();
    CDialog::OnOK();
}
