// The title-clip editor.
#include "Vidmeld/Panels/TitleClip_Edit.h"

#include "ReUse/FileDialogs.h"
#include "Vidmeld/Panels/ImageEffectConfigDlg.h"
#include "Vidmeld/res/resource.h"

#include "Platform/Afx/AfxCommonDialogs.h"

BEGIN_MESSAGE_MAP(CTitleClip_Edit, CDialog)
    ON_BN_CLICKED(IDC_TITLEEDIT_BROWSE, OnBrowse)
    ON_BN_CLICKED(IDC_TITLEEDIT_FONT, OnFont)
END_MESSAGE_MAP()

CTitleClip_Edit::CTitleClip_Edit(CWnd* parent) : CDialog(IDD_TITLECLIP_EDIT, parent) {}

// Works both ways: UpdateData(FALSE) fills the controls and UpdateData(TRUE) reads them. The two
// colours are not part of it, so OnInitDialog and OnOK carry them by hand.
void CTitleClip_Edit::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_TITLEEDIT_TEXTCOLOUR, m_btnTextColour);
    DDX_Control(dx, IDC_TITLEEDIT_BACKCOLOUR, m_btnBackColour);
    DDX_Text(dx, IDC_TITLEEDIT_NAME, m_strName);
    DDX_Text(dx, IDC_TITLEEDIT_TEXT, m_strText);
    DDX_Text(dx, IDC_TITLEEDIT_BACKIMAGE, m_strBackImage);
    DDX_CBIndex(dx, IDC_TITLEEDIT_ALIGN, m_nAlign);
    DDX_Text(dx, IDC_TITLEEDIT_HEIGHT, m_nHeight);
    DDX_Text(dx, IDC_TITLEEDIT_WIDTH, m_nWidth);
    DDX_Text(dx, IDC_TITLEEDIT_X, m_nX);
    DDX_Text(dx, IDC_TITLEEDIT_Y, m_nY);
}

BOOL CTitleClip_Edit::OnInitDialog()
{
    // The alignments a caption knows, so that the box offers a choice.
    for (const char* name : CImageEffectConfigDlg::kAlignmentNames)
        SendDlgItemMessage(IDC_TITLEEDIT_ALIGN, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    // The base call selects row m_nAlign through DDX_CBIndex, so the names must already be in the
    // box. It also attaches the colour buttons, which therefore get their colours afterwards.
    CDialog::OnInitDialog();
    m_btnTextColour.SetColor(m_clrText);
    m_btnBackColour.SetColor(m_clrBack);
    return TRUE;
}

void CTitleClip_Edit::OnBrowse()
{
    char path[MAX_PATH] = "";
    if (!ShowOpenFileDialog(GetSafeHwnd(), "Bmp(*.Bmp)\0*.bmp\0", path, sizeof path, FALSE))
        return;
    // Takes in what has been typed so far; otherwise the UpdateData(FALSE) below would put the old
    // values back over it.
    UpdateData(TRUE);
    m_strBackImage = path;
    UpdateData(FALSE);
}

void CTitleClip_Edit::OnFont()
{
    CFontDialog dialog(nullptr, CF_SCREENFONTS | CF_EFFECTS, nullptr, this);
    // m_font changes only when the font dialog is confirmed.
    if (dialog.DoModal() == IDOK)
        dialog.GetCurrentFont(&m_font);
}

void CTitleClip_Edit::OnOK()
{
    // A number field that does not parse makes this fail, and the editor stays open.
    if (!UpdateData(TRUE))
        return;
    m_clrText = m_btnTextColour.GetColor();
    m_clrBack = m_btnBackColour.GetColor();
    EndDialog(IDOK);
}
