/*
 * Asks for the output's name and folder and keeps them in the production settings file. The
 * constructor sets defaults, OnInitDialog replaces them once a stored section exists, and
 * SaveSettings, called from outside the class, reads the controls and writes them back.
 */
#include "Vidmeld/Production/Production_SaveasDlg.h"

#include "ReUse/FileDialogs.h"
#include "ReUse/FolderPaths.h"
#include "ReUse/IniSettings.h"
#include "Vidmeld/Production/ProductionFiles.h"
#include "Vidmeld/res/resource.h"

namespace {

constexpr const char* kSaveasSection = "Production_Saveas";

} // namespace

BEGIN_MESSAGE_MAP(CProduction_SaveasDlg, CDialog)
    ON_BN_CLICKED(IDC_SAVEAS_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CProduction_SaveasDlg::CProduction_SaveasDlg(CWnd* parent) : CDialog(IDD_PRODUCTION_SAVEAS, parent)
{
    m_strName.LoadString(IDS_UNTITLED);
    // A system drive letter C gives "C:\" as the starting folder.
    m_strFolder.Format("%c:\\", GetSystemDriveLetter());
}

void CProduction_SaveasDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_SAVEAS_NAME, m_strName);
    DDX_Text(dx, IDC_SAVEAS_FOLDER, m_strFolder);
}

BOOL CProduction_SaveasDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Without a stored section the constructor's defaults stay on show.
    if (SectionPresent(ProdConfigPath(), kSaveasSection))
        LoadSettings();
    return TRUE;
}

void CProduction_SaveasDlg::LoadSettings()
{
    const CString file = ProdConfigPath();
    m_strName = GetIniString(file, kSaveasSection, "shipinmingcheng");
    m_strFolder = GetIniString(file, kSaveasSection, "baocundao");
    UpdateData(FALSE);
}

void CProduction_SaveasDlg::SaveSettings()
{
    UpdateData(TRUE);
    const CString file = ProdConfigPath();
    WriteIniString(file, kSaveasSection, "shipinmingcheng", m_strName);
    WriteIniString(file, kSaveasSection, "baocundao", m_strFolder);
}

void CProduction_SaveasDlg::OnBrowse()
{
    char folder[MAX_PATH] = {};
    if (!BrowseForFolder(nullptr, "", folder))
        return;
    // Fetches a name typed but not yet read; otherwise the UpdateData(FALSE) below would put the
    // old name back.
    UpdateData(TRUE);
    m_strFolder = folder;
    UpdateData(FALSE);
}
