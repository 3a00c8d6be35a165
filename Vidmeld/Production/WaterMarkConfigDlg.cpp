/*
 * Edits the picture watermark's settings and stores them in the production settings file.
 * OnInitDialog loads them if their section exists. OnCancel and OnClose both save before handing
 * over to the base class, so leaving by either route keeps the changes. LoadSettings and
 * SaveSettings must use the same key for each member.
 */
#include "Vidmeld/Production/WaterMarkConfigDlg.h"

#include "ReUse/IniSettings.h"
#include "Vidmeld/Production/ProductionFiles.h"
#include "Vidmeld/res/resource.h"

namespace {

constexpr const char* kWaterMarkSection = "WaterMarkConfig";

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
    // With no stored section the members keep their initial values: options off and texts empty.
    if (SectionPresent(ProdConfigPath(), kWaterMarkSection))
        LoadSettings();
    return TRUE;
}

void CWaterMarkConfigDlg::LoadSettings()
{
    const CString file = ProdConfigPath();
    m_strImageFile = GetIniString(file, kWaterMarkSection, "tupianwenjian");
    m_nEmboss = GetIniInt(file, kWaterMarkSection, "shiyongfudiaoxiaoguo");
    m_nUseTransparentColour = GetIniInt(file, kWaterMarkSection, "shiyongtoumingse");
    m_nZoom = GetIniInt(file, kWaterMarkSection, "suofangtupian");
    m_nKeepAspect = GetIniInt(file, kWaterMarkSection, "baochigaokuanbi");
    m_nSmooth = GetIniInt(file, kWaterMarkSection, "shiyongpinghuasuofang");
    // Depth is stored under "IDC_ED" and transparency under "shendu". SaveSettings uses the same
    // pairing, so a key changed in one method must be changed in the other.
    m_strDepth = GetIniString(file, kWaterMarkSection, "IDC_ED");
    m_strTransparency = GetIniString(file, kWaterMarkSection, "shendu");
    UpdateData(FALSE);
}

void CWaterMarkConfigDlg::SaveSettings()
{
    // Brings the controls' current contents into the members, which are what gets written.
    UpdateData(TRUE);
    const CString file = ProdConfigPath();
    WriteIniString(file, kWaterMarkSection, "tupianwenjian", m_strImageFile);
    // The five options are written as 0 or 1, whatever nonzero value a member holds.
    WriteIniInt(file, kWaterMarkSection, "shiyongfudiaoxiaoguo", m_nEmboss ? 1 : 0);
    WriteIniInt(file, kWaterMarkSection, "shiyongtoumingse", m_nUseTransparentColour ? 1 : 0);
    WriteIniInt(file, kWaterMarkSection, "suofangtupian", m_nZoom ? 1 : 0);
    WriteIniInt(file, kWaterMarkSection, "baochigaokuanbi", m_nKeepAspect ? 1 : 0);
    WriteIniInt(file, kWaterMarkSection, "shiyongpinghuasuofang", m_nSmooth ? 1 : 0);
    WriteIniString(file, kWaterMarkSection, "IDC_ED", m_strDepth);
    WriteIniString(file, kWaterMarkSection, "shendu", m_strTransparency);
}

void CWaterMarkConfigDlg::OnCancel()
{
    // Saved before the base class ends the dialog, while the controls can still be read.
    SaveSettings();
    CBaseSkinDlg::OnCancel();
}

void CWaterMarkConfigDlg::OnClose()
{
    // Same order as in OnCancel: the controls are read before the base class handles the close.
    SaveSettings();
    CBaseSkinDlg::OnClose();
}
