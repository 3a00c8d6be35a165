#include "Vidmeld/Production/WaterMarkConfigDlg.h"

#include "ReUse/IniSettings.h"
#include "Vidmeld/Production/ProductionFiles.h"
#include "Vidmeld/res/resource.h"

namespace {

constexpr const char* kSection = "WaterMarkConfig";

} // namespace

CWaterMarkConfigDlg::CWaterMarkConfigDlg(CWnd* parent) : CBaseSkinDlg(IDD_WATERMARKCONFIG, parent) {}

void CWaterMarkConfigDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Text(dx, IDC_WMARK_FILE, m_strImageFile);
    DDX_Check(dx, IDC_WMARK_EMBOSS, m_nEmboss);
    DDX_Check(dx, IDC_WMARK_USETRANSP, m_nUseTransparentColour);
    DDX_Check(dx, IDC_WMARK_ZOOM, m_nZoom);
    DDX_Check(dx, IDC_WMARK_ASPECT, m_nKeepAspect);
    DDX_Check(dx, IDC_WMARK_SMOOTH, m_nSmooth);
    DDX_Text(dx, IDC_WMARK_DEPTH, m_strDepth);
    DDX_Text(dx, IDC_WMARK_TRANSPARENCY, m_strTransparency);
}

BOOL CWaterMarkConfigDlg::OnInitDialog()
{
    m_strTitle.LoadString(IDS_WATERMARK_TITLE);
    CBaseSkinDlg::OnInitDialog();
    if (SectionPresent(ProdConfigPath(), kSection))
        LoadSettings();
    return TRUE;
}

void CWaterMarkConfigDlg::LoadSettings()
{
    const CString file = ProdConfigPath();
    m_strImageFile = GetIniString(file, kSection, "tupianwenjian");
    m_nEmboss = GetIniInt(file, kSection, "shiyongfudiaoxiaoguo");
    m_nUseTransparentColour = GetIniInt(file, kSection, "shiyongtoumingse");
    m_nZoom = GetIniInt(file, kSection, "suofangtupian");
    m_nKeepAspect = GetIniInt(file, kSection, "baochigaokuanbi");
    m_nSmooth = GetIniInt(file, kSection, "shiyongpinghuasuofang");
    m_strDepth = GetIniString(file, kSection, "IDC_ED");
    m_strTransparency = GetIniString(file, kSection, "shendu");
    UpdateData(FALSE);
}

void CWaterMarkConfigDlg::SaveSettings()
{
    UpdateData(TRUE);
    const CString file = ProdConfigPath();
    WriteIniString(file, kSection, "tupianwenjian", m_strImageFile);
    WriteIniInt(file, kSection, "shiyongfudiaoxiaoguo", m_nEmboss ? 1 : 0);
    WriteIniInt(file, kSection, "shiyongtoumingse", m_nUseTransparentColour ? 1 : 0);
    WriteIniInt(file, kSection, "suofangtupian", m_nZoom ? 1 : 0);
    WriteIniInt(file, kSection, "baochigaokuanbi", m_nKeepAspect ? 1 : 0);
    WriteIniInt(file, kSection, "shiyongpinghuasuofang", m_nSmooth ? 1 : 0);
    WriteIniString(file, kSection, "IDC_ED", m_strDepth);
    WriteIniString(file, kSection, "shendu", m_strTransparency);
}

void CWaterMarkConfigDlg::OnCancel()
{
    SaveSettings();
    CBaseSkinDlg::OnCancel();
}

void CWaterMarkConfigDlg::OnClose()
{
    SaveSettings();
    CBaseSkinDlg::OnClose();
}
