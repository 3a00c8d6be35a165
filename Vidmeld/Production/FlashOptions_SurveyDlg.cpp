/*
 * Keeps one transparency text, loaded as the page is created and saved when the enclosing dialog
 * asks. The text is passed through unparsed in both directions.
 */
#include "Vidmeld/Production/FlashOptions_SurveyDlg.h"

#include "ReUse/IniSettings.h"
#include "Vidmeld/Production/ProductionFiles.h"
#include "Vidmeld/res/resource.h"

namespace {

constexpr const char* kSurveySection = "FlashOptions_Survey";

} // namespace

CFlashOptions_SurveyDlg::CFlashOptions_SurveyDlg(CWnd* parent) : CDialog(IDD_FLASH_SURVEY, parent) {}

void CFlashOptions_SurveyDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_FLASH_SURVEY_TRANSPARENCY, m_strTransparency);
}

BOOL CFlashOptions_SurveyDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LoadSettings();
    return TRUE;
}

void CFlashOptions_SurveyDlg::LoadSettings()
{
    const CString file = ProdConfigPath();
    m_strTransparency = GetIniString(file, kSurveySection, "toumingdu");
    UpdateData(FALSE);
}

void CFlashOptions_SurveyDlg::SaveSettings()
{
    // Refreshes the member from the control, so an edit made since loading reaches the file.
    UpdateData(TRUE);
    const CString file = ProdConfigPath();
    WriteIniString(file, kSurveySection, "toumingdu", m_strTransparency);
}
