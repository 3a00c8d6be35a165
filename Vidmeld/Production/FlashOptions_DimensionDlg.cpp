/*
 * Keeps two width and height pairs, one for the frame and one for the video. The values stay text
 * from control to file, with no conversion or range test here, so a reader of the file must parse
 * them and cope with odd input.
 */
#include "Vidmeld/Production/FlashOptions_DimensionDlg.h"

#include "ReUse/IniSettings.h"
#include "Vidmeld/Production/ProductionFiles.h"
#include "Vidmeld/res/resource.h"

namespace {

constexpr const char* kDimensionSection = "FlashOptions_Dimension";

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
    // Suffix 1 is the frame's pair and suffix 2 the video's; SaveSettings must use the same keys.
    m_strFrameWidth = GetIniString(file, kDimensionSection, "kuan1");
    m_strFrameHeight = GetIniString(file, kDimensionSection, "gao1");
    m_strVideoWidth = GetIniString(file, kDimensionSection, "kuan2");
    m_strVideoHeight = GetIniString(file, kDimensionSection, "gao2");
    UpdateData(FALSE);
}

void CFlashOptions_DimensionDlg::SaveSettings()
{
    // Fetches the edited texts first; without it the values from loading would be written back.
    UpdateData(TRUE);
    const CString file = ProdConfigPath();
    WriteIniString(file, kDimensionSection, "kuan1", m_strFrameWidth);
    WriteIniString(file, kDimensionSection, "gao1", m_strFrameHeight);
    WriteIniString(file, kDimensionSection, "kuan2", m_strVideoWidth);
    WriteIniString(file, kDimensionSection, "gao2", m_strVideoHeight);
}
