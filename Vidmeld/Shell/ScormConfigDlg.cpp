/*
 * Carries the package form's values between a settings file and the dialog's controls. The
 * constructor settles the file's path; LoadSettings reads the file into the members and the
 * controls, and SaveSettings goes the other way. Both work on live controls, so the window must
 * exist before either is called.
 */
#include "Vidmeld/Shell/ScormConfigDlg.h"

#include "ReUse/FolderPaths.h"
#include "ReUse/IniSettings.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

namespace {

constexpr const char* kScormSection = "ScormConfi";

} // namespace

CScormConfigDlg::CScormConfigDlg(CWnd* parent) : CDialog(IDD_SCORMCONFIG, parent)
{
    const CQorEditorApp* app = QorApp();
    // The application's folder is used once it is set; until then GetProgramFolder supplies it, so
    // the form does not depend on how far the start has got.
    m_strSettingsFile =
        (app && !app->m_strProgramFolder.IsEmpty() ? app->m_strProgramFolder : GetProgramFolder()) + "\\globalconfig.dat";
}

void CScormConfigDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_SCORM_TITLE, m_strTitle);
    DDX_Text(dx, IDC_SCORM_DESCRIPTION, m_strDescription);
    DDX_Text(dx, IDC_SCORM_SUBJECT, m_strSubject);
    DDX_Text(dx, IDC_SCORM_DURATION, m_strDuration);
}

void CScormConfigDlg::LoadSettings()
{
    m_strTitle = GetIniString(m_strSettingsFile, kScormSection, "biaoti");
    m_strDescription = GetIniString(m_strSettingsFile, kScormSection, "miaoshu");
    m_strSubject = GetIniString(m_strSettingsFile, kScormSection, "zhuti");
    m_strDuration = GetIniString(m_strSettingsFile, kScormSection, "keshishichang");
    CheckDlgButton(IDC_SCORM_COMPRESSED, GetIniBool(m_strSettingsFile, kScormSection, "shengchengyasuowenjian") ? 1 : 0);
    CheckDlgButton(IDC_SCORM_UNCOMPRESSED, GetIniBool(m_strSettingsFile, kScormSection, "shengchengjieyawenjian") ? 1 : 0);
    // FALSE copies the members into the edits, so it has to follow the four reads above.
    UpdateData(FALSE);
}

void CScormConfigDlg::SaveSettings()
{
    // TRUE fetches what the user typed; without it the file would get back the strings the members
    // held before.
    UpdateData(TRUE);
    WriteIniString(m_strSettingsFile, kScormSection, "biaoti", m_strTitle);
    WriteIniString(m_strSettingsFile, kScormSection, "miaoshu", m_strDescription);
    WriteIniString(m_strSettingsFile, kScormSection, "zhuti", m_strSubject);
    WriteIniString(m_strSettingsFile, kScormSection, "keshishichang", m_strDuration);
    WriteIniInt(m_strSettingsFile, kScormSection, "adshengchengyasuowenjian",
                IsDlgButtonChecked(IDC_SCORM_COMPRESSED) == BST_CHECKED ? 1 : 0);
    WriteIniInt(m_strSettingsFile, kScormSection, "adshengchengjieyawenjian",
                IsDlgButtonChecked(IDC_SCORM_UNCOMPRESSED) == BST_CHECKED ? 1 : 0);
}
