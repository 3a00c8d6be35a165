/*
 * Keeps the extra-outputs page's four check boxes and the output size in a section of the
 * production settings file, and fills width and height from a list of ready sizes. UpdateData
 * carries values between controls and members: saving begins with it, loading ends with it, and
 * choosing a size needs it both ways. Width and height stay texts throughout, as the wizard joins
 * them into a preset's size field.
 */
#include "Vidmeld/Production/Production_OthersDlg.h"

#include "ReUse/IniSettings.h"
#include "ReUse/StringManager.h"
#include "Vidmeld/Production/ProductionFiles.h"
#include "Vidmeld/res/resource.h"

namespace {

constexpr const char* kOthersSection = "Production_Others";

// The spaces around the x matter: OnSizeChosen splits at " x ", so an entry such as "80x60" would
// set neither width nor height.
const char* const kSizes[] = {"80 x 60",    "160 x 120",  "176 x 144",  "208 x 176",  "220 x 176",  "240 x 180",
                              "320 x 180",  "320 x 200",  "320 x 240",  "352 x 240",  "352 x 288",  "400 x 240",
                              "400 x 300",  "480 x 272",  "480 x 320",  "480 x 360",  "512 x 384",  "640 x 360",
                              "640 x 480",  "720 x 480",  "720 x 576",  "800 x 600",  "1024 x 768", "1280 x 720",
                              "1280 x 1024", "1600 x 1200"};

} // namespace

BEGIN_MESSAGE_MAP(CProduction_OthersDlg, CDialog)
    ON_CONTROL(CBN_SELENDOK, IDC_OTHERS_SIZES, OnSizeChosen)
    ON_BN_CLICKED(IDC_OTHERS_SETVIDEO, OnSetVideo)
    ON_BN_CLICKED(IDC_OTHERS_SETCOURSES, OnSetCourses)
    ON_BN_CLICKED(IDC_OTHERS_SETWATERMARK, OnSetWaterMark)
    ON_BN_CLICKED(IDC_OTHERS_SETWEB, OnSetWeb)
END_MESSAGE_MAP()

CProduction_OthersDlg::CProduction_OthersDlg(CWnd* parent)
    : CDialog(IDD_PRODUCTION_OTHERS, parent), m_dlgProjectInfo(this), m_dlgScorm(this), m_dlgWaterMark(this),
      m_dlgShowInWeb(this)
{
}

void CProduction_OthersDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // The first exchange ties the member to the button.
    DDX_Control(dx, IDC_OTHERS_BACKCOLOR, m_btnBackColor);
    DDX_Check(dx, IDC_OTHERS_INCLUDEVIDEO, m_nIncludeVideo);
    DDX_Check(dx, IDC_OTHERS_COURSES, m_nCreateCourses);
    DDX_Check(dx, IDC_OTHERS_WATERMARK, m_nShowWaterMark);
    DDX_Check(dx, IDC_OTHERS_WEBPAGES, m_nCreateWebPages);
    DDX_Text(dx, IDC_OTHERS_WIDTH, m_strWidth);
    DDX_Text(dx, IDC_OTHERS_HEIGHT, m_strHeight);
    DDX_CBString(dx, IDC_OTHERS_SIZES, m_strSize);
}

BOOL CProduction_OthersDlg::OnInitDialog()
{
    // Added before the base call, which sends the members to the controls, so that a size held in
    // m_strSize can be found among the rows.
    for (const char* size : kSizes)
        SendDlgItemMessage(IDC_OTHERS_SIZES, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(size));
    CDialog::OnInitDialog();
    // Without a saved section the page keeps the member values that the base call has just shown.
    if (SectionPresent(ProdConfigPath(), kOthersSection))
        LoadSettings();
    return TRUE;
}

void CProduction_OthersDlg::LoadSettings()
{
    const CString file = ProdConfigPath();
    m_nIncludeVideo = GetIniInt(file, kOthersSection, "baokuoshipinheban");
    m_nCreateCourses = GetIniInt(file, kOthersSection, "shengchengdianzijiaoxue");
    m_nShowWaterMark = GetIniInt(file, kOthersSection, "xianshishuiyin");
    m_nCreateWebPages = GetIniInt(file, kOthersSection, "shengchengxianshishipin");
    m_strWidth = GetIniString(file, kOthersSection, "kuan");
    m_strHeight = GetIniString(file, kOthersSection, "gao");
    // Shows the loaded values; otherwise the next UpdateData(TRUE) would overwrite them with the
    // old contents of the controls. The size list's own choice is not saved, only width and
    // height.
    UpdateData(FALSE);
}

void CProduction_OthersDlg::SaveSettings()
{
    // The controls hold the latest input, so they are read before anything is written.
    UpdateData(TRUE);
    const CString file = ProdConfigPath();
    // Stores exactly 0 or 1, even if a check box reports its third state, 2.
    WriteIniInt(file, kOthersSection, "baokuoshipinheban", m_nIncludeVideo ? 1 : 0);
    WriteIniInt(file, kOthersSection, "shengchengdianzijiaoxue", m_nCreateCourses ? 1 : 0);
    WriteIniInt(file, kOthersSection, "xianshishuiyin", m_nShowWaterMark ? 1 : 0);
    WriteIniInt(file, kOthersSection, "shengchengxianshishipin", m_nCreateWebPages ? 1 : 0);
    WriteIniString(file, kOthersSection, "kuan", m_strWidth);
    WriteIniString(file, kOthersSection, "gao", m_strHeight);
}

// Splits the size text into the two edits: "640 x 480" gives width "640" and height "480".
void CProduction_OthersDlg::OnSizeChosen()
{
    // Also collects the other controls, or the UpdateData(FALSE) at the end would reset check
    // boxes changed since the last exchange.
    UpdateData(TRUE);
    if (m_strSize.IsEmpty())
        return;
    CStringArray fields;
    SplitString(m_strSize, " x ", fields);
    // A text without the separator gives fewer than two parts and leaves width and height
    // unchanged.
    if (fields.GetSize() >= 2) {
        m_strWidth = fields[0];
        m_strHeight = fields[1];
    }
    UpdateData(FALSE);
}
