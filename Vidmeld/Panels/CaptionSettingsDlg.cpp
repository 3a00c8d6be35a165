// The caption display settings dialog: its controls and choices.
#include "Vidmeld/Panels/CaptionSettingsDlg.h"

#include "Platform/Afx/AfxCommonDialogs.h"
#include "ReUse/FileDialogs.h"
#include "Vidmeld/res/resource.h"

namespace {

// Lets the user edit caption display choices held in the dialog's public members. The caller fills
// the members before DoModal and reads them after IDOK. Combo choices travel as indexes, so the
// order of these strings must match the numbering given at m_nTransparency, m_nAlign and
// m_nPosition. Text and indexes move through DoDataExchange, the colours are copied by hand, and
// the font comes from its own dialog.
const char* const kCaptionTransparencies[] = {"不透明", "半透明", "全透明"};
const char* const kAlignments[] = {"靠左", "居中", "靠右"};
const char* const kPositions[] = {"在视频上", "在视频下"};

template <size_t N>
void FillCaptionSettingsCombo(CWnd* dialog, int id, const char* const (&items)[N])
{
    for (const char* item : items)
        dialog->SendDlgItemMessage(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
}

} // namespace

BEGIN_MESSAGE_MAP(CCaptionSettingsDlg, CDialog)
    ON_BN_CLICKED(IDC_CAPTIONSET_FONT, OnFont)
    ON_BN_CLICKED(IDC_CAPTIONSET_BROWSE, OnBrowseBackImage)
END_MESSAGE_MAP()

CCaptionSettingsDlg::CCaptionSettingsDlg(CWnd* parent) : CDialog(IDD_CAPTIONSETTINGS, parent) {}

void CCaptionSettingsDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_CAPTIONSET_TEXTCOLOUR, m_btnTextColour);
    DDX_Control(dx, IDC_CAPTIONSET_BACKCOLOUR, m_btnBackColour);
    DDX_Text(dx, IDC_CAPTIONSET_TYPES, m_strTypes);
    DDX_CBIndex(dx, IDC_CAPTIONSET_TRANSPARENCY, m_nTransparency);
    DDX_Text(dx, IDC_CAPTIONSET_BACKIMAGE, m_strBackImage);
    DDX_CBIndex(dx, IDC_CAPTIONSET_ALIGN, m_nAlign);
    DDX_CBIndex(dx, IDC_CAPTIONSET_POSITION, m_nPosition);
}

BOOL CCaptionSettingsDlg::OnInitDialog()
{
    // The combos are filled before the base call, because that call runs the data exchange that
    // selects the stored indexes; in an empty combo the selection would fail.
    FillCaptionSettingsCombo(this, IDC_CAPTIONSET_TRANSPARENCY, kCaptionTransparencies);
    FillCaptionSettingsCombo(this, IDC_CAPTIONSET_ALIGN, kAlignments);
    FillCaptionSettingsCombo(this, IDC_CAPTIONSET_POSITION, kPositions);
    CDialog::OnInitDialog();
    CString title;
    title.LoadString(IDS_CAPTIONSET_TITLE);
    SetWindowText(title);
    // The colour buttons are attached by the exchange in the base call, so they can take their
    // colours only after it.
    m_btnTextColour.SetColor(m_crText);
    m_btnBackColour.SetColor(m_crBack);
    return TRUE;
}

void CCaptionSettingsDlg::OnFont()
{
    // A weight of 0 means no font has been chosen yet; the font dialog then opens with its own
    // defaults instead of a zero-filled font.
    CFontDialog dialog(m_font.lfWeight != 0 ? &m_font : nullptr, CF_SCREENFONTS | CF_EFFECTS, nullptr, this);
    if (dialog.DoModal() == IDOK)
        dialog.GetCurrentFont(&m_font);
}

void CCaptionSettingsDlg::OnBrowseBackImage()
{
    char path[MAX_PATH] = "";
    if (!ShowOpenFileDialog(GetSafeHwnd(), "Bmp(*.Bmp)\0*.Bmp\0", path, sizeof path, FALSE))
        return;
    m_strBackImage = path;
    // Only this one control is refreshed. A full UpdateData(FALSE) would overwrite edits in the
    // other controls that have not been read back yet.
    SetDlgItemText(IDC_CAPTIONSET_BACKIMAGE, m_strBackImage);
}

void CCaptionSettingsDlg::OnOK()
{
    // Read while the buttons still exist, before the base call collects the other controls and
    // ends the dialog.
    m_crText = m_btnTextColour.GetColor();
    m_crBack = m_btnBackColour.GetColor();
    CDialog::OnOK();
}
