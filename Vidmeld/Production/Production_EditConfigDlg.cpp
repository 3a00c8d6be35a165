/*
 * Fills the format page's lists, keeps its fields in a section of the production settings file and
 * opens the option dialog for the chosen format. The formats come from an enciphered text with one
 * format per line: the first TAB field is the list entry, the second the text shown for it. The
 * format's row serves as its number: it finds the line, is what gets saved and picks the option
 * dialog. OnInitDialog has to fill the lists, then load the saved values, then refresh the format
 * text.
 */
#include "Vidmeld/Production/Production_EditConfigDlg.h"

#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "ReUse/IniSettings.h"
#include "ReUse/StringManager.h"
#include "Vidmeld/Production/EncodeOptions_AviDlg.h"
#include "Vidmeld/Production/EncodeOptions_GifDlg.h"
#include "Vidmeld/Production/EncodeOptions_M4vDlg.h"
#include "Vidmeld/Production/EncodeOptions_MovDlg.h"
#include "Vidmeld/Production/EncodeOptions_Mp3Dlg.h"
#include "Vidmeld/Production/EncodeOptions_WmvDlg.h"
#include "Vidmeld/Production/EndodeOptions_Mp4Dlg.h"
#include "Vidmeld/Production/EnodeOptions_RmDlg.h"
#include "Vidmeld/Production/FlashOptionsDlg.h"
#include "Vidmeld/Production/ProductionFiles.h"
#include "Vidmeld/res/resource.h"

#include <memory>

namespace {

constexpr const char* kEditConfigSection = "Production_EditConfig";

const char* const kAudioFormats[] = {
    "11025 Hz, Mono, 8 kbps",    "11025 Hz, Stereo, 16 kbps", "16000 Hz, Mono, 16 kbps",   "16000 Hz, Stereo, 24 kbps",
    "22050 Hz, Mono, 24 kbps",   "22050 Hz, Stereo, 32 kbps", "22050 Hz, Stereo, 48 kbps", "32000 Hz, Mono, 32 kbps",
    "32000 Hz, Stereo, 48 kbps", "32000 Hz, Stereo, 64 kbps", "44100 Hz, Mono, 48 kbps",   "44100 Hz, Mono, 64 kbps",
    "44100 Hz, Stereo, 64 kbps", "44100 Hz, Stereo, 96 kbps", "44100 Hz, Stereo, 112 kbps", "44100 Hz, Stereo, 128 kbps",
    "44100 Hz, Stereo, 160 kbps", "44100 Hz, Stereo, 192 kbps"};
const char* const kPlayerSizes[] = {"iPod Low (320 x 240)", "iPod Medium (320 x 240)", "iPod High (320 x 240)",
                                    "iPone (480 x 320)"};

} // namespace

BEGIN_MESSAGE_MAP(CProduction_EditConfigDlg, CDialog)
    ON_CONTROL(CBN_SELENDOK, IDC_EDITCFG_FORMAT, OnFormatChanged)
    ON_BN_CLICKED(IDC_EDITCFG_PARAMETERS, OnParameters)
END_MESSAGE_MAP()

CProduction_EditConfigDlg::CProduction_EditConfigDlg(CWnd* parent) : CDialog(IDD_PRODUCTION_EDITCONFIG, parent) {}

void CProduction_EditConfigDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_EDITCFG_NAME, m_strName);
    DDX_Text(dx, IDC_EDITCFG_DESCRIPTION, m_strDescription);
    DDX_Check(dx, IDC_EDITCFG_MP3, m_nCreateMp3);
    // With no row chosen the index is -1, which SaveSettings and OnFormatChanged both allow for.
    DDX_CBIndex(dx, IDC_EDITCFG_FORMAT, m_nFormat);
    DDX_Text(dx, IDC_EDITCFG_FORMATTEXT, m_strFormatText);
}

BOOL CProduction_EditConfigDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (const char* item : kAudioFormats)
        SendDlgItemMessage(IDC_EDITCFG_AUDIOLIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    for (const char* item : kPlayerSizes)
        SendDlgItemMessage(IDC_EDITCFG_IPODLIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    // Starts empty, whatever an earlier creation of the window left here.
    m_arrFormatLines.RemoveAll();
    ReadEncryptedTextLines(ProductionFile("\\avfor.dat"), "\r\n", m_arrFormatLines);
    for (int i = 0; i < m_arrFormatLines.GetSize(); ++i) {
        CStringArray fields;
        SplitString(m_arrFormatLines[i], "\t", fields);
        if (fields.GetSize())
            SendDlgItemMessage(IDC_EDITCFG_FORMAT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(fields[0].GetString()));
    }
    m_nFormat = 0;
    // Comes after the rows are added, because only an existing row can be selected.
    UpdateData(FALSE);
    // Without a saved section the page keeps the values its members already have.
    if (SectionPresent(ProdConfigPath(), kEditConfigSection))
        LoadSettings();
    // A selection made by code sends no CBN_SELENDOK, so the text for the format is refreshed
    // here.
    OnFormatChanged();
    return TRUE;
}

void CProduction_EditConfigDlg::LoadSettings()
{
    const CString file = ProdConfigPath();
    m_strName = GetIniString(file, kEditConfigSection, "peizhimingcheng");
    m_strDescription = UnescapeSettingText(GetIniString(file, kEditConfigSection, "miaoshu"));
    m_nCreateMp3 = GetIniInt(file, kEditConfigSection, "tongshishengchengMP");
    m_nFormat = GetIniInt(file, kEditConfigSection, "wenjiangeshi");
    // Must follow the assignments: OnInitDialog goes on to OnFormatChanged, whose UpdateData(TRUE)
    // would otherwise replace the loaded values with the old contents of the controls.
    UpdateData(FALSE);
}

void CProduction_EditConfigDlg::SaveSettings()
{
    // Fetches what was typed since the last exchange; without it old member values would be saved.
    UpdateData(TRUE);
    const CString file = ProdConfigPath();
    WriteIniString(file, kEditConfigSection, "peizhimingcheng", m_strName);
    // A settings value ends at the line break, so the two lines "a" and "b" are written as a\r\nb
    // with the breaks spelled out as escapes.
    WriteIniString(file, kEditConfigSection, "miaoshu", EscapeSettingText(m_strDescription));
    WriteIniInt(file, kEditConfigSection, "tongshishengchengMP", m_nCreateMp3 ? 1 : 0);
    // No selection is saved as 0, the first format.
    WriteIniInt(file, kEditConfigSection, "wenjiangeshi", m_nFormat < 0 ? 0 : m_nFormat);
}

void CProduction_EditConfigDlg::OnFormatChanged()
{
    UpdateData(TRUE);
    // Besides -1, a saved number can lie past the end when the format text has fewer lines or
    // could not be read; the shown text then stays as it is.
    if (m_nFormat < 0 || m_nFormat >= m_arrFormatLines.GetSize())
        return;
    CStringArray fields;
    SplitString(m_arrFormatLines[m_nFormat], "\t", fields);
    // A line without a second field leaves the previous text in place.
    if (fields.GetSize() >= 2) {
        m_strFormatText = fields[1];
        UpdateData(FALSE);
    }
}

void CProduction_EditConfigDlg::OnParameters()
{
    // Asks the control directly, so the members are not touched.
    const int format = static_cast<int>(SendDlgItemMessage(IDC_EDITCFG_FORMAT, CB_GETCURSEL));
    if (format < 0)
        return;
    // Owns the dialog until DoModal has returned and the method ends.
    std::unique_ptr<CDialog> options;
    // The cases are rows of the format list, so a change to the order of the format lines needs
    // the same change here. Rows 0 to 2 share one dialog, and a row above 10 opens nothing.
    switch (format) {
    case 0: case 1: case 2: options = std::make_unique<CEndodeOptions_Mp4Dlg>(this); break;
    case 3: options = std::make_unique<CFlashOptionsDlg>(this); break;
    case 4: options = std::make_unique<CEncodeOptions_WmvDlg>(this); break;
    case 5: options = std::make_unique<CEncodeOptions_MovDlg>(this); break;
    case 6: options = std::make_unique<CEncodeOptions_AviDlg>(this); break;
    case 7: options = std::make_unique<CEncodeOptions_M4vDlg>(this); break;
    case 8: options = std::make_unique<CEncodeOptions_Mp3Dlg>(this); break;
    case 9: options = std::make_unique<CEnodeOptions_RmDlg>(this); break;
    case 10: options = std::make_unique<CEncodeOptions_GifDlg>(this); break;
    default: return;
    }
    options->DoModal();
}
