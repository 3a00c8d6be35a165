/*
 * Edits three GIF options and keeps them between runs. Opening reads the stored section into the
 * members and then the controls; Ok goes the other way, from controls to members to file. Closing
 * with anything but Ok writes nothing.
 */
#include "Vidmeld/Production/EncodeOptions_GifDlg.h"

#include "ReUse/IniSettings.h"
#include "Vidmeld/Production/ProductionFiles.h"
#include "Vidmeld/res/resource.h"

namespace {

constexpr const char* kGifSection = "EncodeOptions_Gif";

} // namespace

CEncodeOptions_GifDlg::CEncodeOptions_GifDlg(CWnd* parent) : CDialog(IDD_ENCODE_GIF, parent) {}

void CEncodeOptions_GifDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_GIF_PLAYTIMES, m_strPlayTimes);
    DDX_Check(dx, IDC_GIF_SYSCOLORS, m_nSystemColours);
    DDX_Check(dx, IDC_GIF_DITHER, m_nLessDithering);
}

BOOL CEncodeOptions_GifDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Without a stored section the members' defaults stay, which the base call has already put in
    // the controls.
    if (SectionPresent(ProdConfigPath(), kGifSection))
        LoadSettings();
    return TRUE;
}

void CEncodeOptions_GifDlg::LoadSettings()
{
    const CString file = ProdConfigPath();
    m_strPlayTimes = GetIniString(file, kGifSection, "bofangcishu");
    m_nSystemColours = GetIniInt(file, kGifSection, "baokuoxitongyanse");
    m_nLessDithering = GetIniInt(file, kGifSection, "jianshaoyansedoudong");
    UpdateData(FALSE);
}

void CEncodeOptions_GifDlg::SaveSettings()
{
    UpdateData(TRUE);
    const CString file = ProdConfigPath();
    WriteIniString(file, kGifSection, "bofangcishu", m_strPlayTimes);
    // The check state is stored as 0 or 1, so a state of 2 is written as 1.
    WriteIniInt(file, kGifSection, "baokuoxitongyanse", m_nSystemColours ? 1 : 0);
    WriteIniInt(file, kGifSection, "jianshaoyansedoudong", m_nLessDithering ? 1 : 0);
}

void CEncodeOptions_GifDlg::OnOK()
{
    SaveSettings();
    CDialog::OnOK();
}
