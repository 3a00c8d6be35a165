/*
 * Keeps the image quality as text between runs. Opening sets the slider's limits, then shows the
 * stored quality if there is a section; Ok reads the text control back and writes it to the file.
 */
#include "Vidmeld/Production/EncodeOptions_WmvDlg.h"

#include "ReUse/IniSettings.h"
#include "Vidmeld/Production/ProductionFiles.h"
#include "Vidmeld/res/resource.h"

namespace {

constexpr const char* kWmvSection = "EncodeOptions_Wmv";

} // namespace

CEncodeOptions_WmvDlg::CEncodeOptions_WmvDlg(CWnd* parent) : CDialog(IDD_ENCODE_WMV, parent) {}

void CEncodeOptions_WmvDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_WMV_QUALITY, m_strQuality);
}

BOOL CEncodeOptions_WmvDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The low word is the minimum and the high word the maximum, so positions run from 1 to 100;
    // TRUE redraws the slider.
    SendDlgItemMessage(IDC_WMV_SLIDER, TBM_SETRANGE, TRUE, MAKELPARAM(1, 100));
    if (SectionPresent(ProdConfigPath(), kWmvSection))
        LoadSettings();
    return TRUE;
}

void CEncodeOptions_WmvDlg::LoadSettings()
{
    const CString file = ProdConfigPath();
    m_strQuality = GetIniString(file, kWmvSection, "tuxiangzhiliang");
    UpdateData(FALSE);
}

void CEncodeOptions_WmvDlg::SaveSettings()
{
    UpdateData(TRUE);
    const CString file = ProdConfigPath();
    WriteIniString(file, kWmvSection, "tuxiangzhiliang", m_strQuality);
}

void CEncodeOptions_WmvDlg::OnOK()
{
    SaveSettings();
    CDialog::OnOK();
}
