#include "Vidmeld/Production/FlashOptions_DimensionDlg.h"

#include "ReUse/IniSettings.h"
#include "Vidmeld/Production/ProductionFiles.h"
#include "Vidmeld/res/resource.h"

namespace {

constexpr const char* kSection = "FlashOptions_Dimension";

} // namespace

CFlashOptions_DimensionDlg::CFlashOptions_DimensionDlg(CWnd* parent) : CDialog(IDD_FLASH_DIMENSION, parent) {}

void CFlashOptions_DimensionDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_FLASH_DIM_FRAMEW, m_strFrameWidth);
    DDX_Text(dx, IDC_FLASH_DIM_FRAMEH, m_strFrameHeight);
    DDX_Text(dx, IDC_FLASH_DIM_VIDEOW, m_strVideoWidth);
    DDX_Text(dx, IDC_FLASH_DIM_VIDEOH, m_strVideoHeight);
}

BOOL CFlashOptions_DimensionDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LoadSettings();
    return TRUE;
}

void CFlashOptions_DimensionDlg::LoadSettings()
{
    const CString file = ProdConfigPath();
    m_strFrameWidth = GetIniString(file, kSection, "kuan1");
    m_strFrameHeight = GetIniString(file, kSection, "gao1");
    m_strVideoWidth = GetIniString(file, kSection, "kuan2");
    m_strVideoHeight = GetIniString(file, kSection, "gao2");
    UpdateData(FALSE);
}

void CFlashOptions_DimensionDlg::SaveSettings()
{
    UpdateData(TRUE);
    const CString file = ProdConfigPath();
    WriteIniString(file, kSection, "kuan1", m_strFrameWidth);
    WriteIniString(file, kSection, "gao1", m_strFrameHeight);
    WriteIniString(file, kSection, "kuan2", m_strVideoWidth);
    WriteIniString(file, kSection, "gao2", m_strVideoHeight);
}
