/*
 * Keeps a show flag and a position choice. The choice travels as a list index, not as text, so the
 * file holds a number whose meaning depends on the order of the entries.
 */
#include "Vidmeld/Production/FlashOptions_CaptionDlg.h"

#include "ReUse/IniSettings.h"
#include "Vidmeld/Production/ProductionFiles.h"
#include "Vidmeld/res/resource.h"

namespace {

constexpr const char* kFlashCaptionSection = "FlashOptions_Caption";

} // namespace

CFlashOptions_CaptionDlg::CFlashOptions_CaptionDlg(CWnd* parent) : CDialog(IDD_FLASH_CAPTION, parent) {}

void CFlashOptions_CaptionDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_FLASH_CAPTION_SHOW, m_nShowCaption);
    DDX_CBIndex(dx, IDC_FLASH_CAPTION_TYPE, m_nCaptionType);
}

BOOL CFlashOptions_CaptionDlg::OnInitDialog()
{
    // Index 0 shows captions on the video, index 1 below it; reordering the entries would change
    // what stored numbers mean. The list must be filled before the base call sets the selection.
    for (const char* type : {"显示在视频上", "显示在视频下"})
        SendDlgItemMessage(IDC_FLASH_CAPTION_TYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(type));
    CDialog::OnInitDialog();
    LoadSettings();
    return TRUE;
}

void CFlashOptions_CaptionDlg::LoadSettings()
{
    const CString file = ProdConfigPath();
    m_nShowCaption = GetIniInt(file, kFlashCaptionSection, "xianshizimu");
    m_nCaptionType = GetIniInt(file, kFlashCaptionSection, "zimuleixing");
    UpdateData(FALSE);
}

void CFlashOptions_CaptionDlg::SaveSettings()
{
    UpdateData(TRUE);
    const CString file = ProdConfigPath();
    WriteIniInt(file, kFlashCaptionSection, "xianshizimu", m_nShowCaption ? 1 : 0);
    // No selection is -1 and is stored as 0.
    WriteIniInt(file, kFlashCaptionSection, "zimuleixing", m_nCaptionType < 0 ? 0 : m_nCaptionType);
}
