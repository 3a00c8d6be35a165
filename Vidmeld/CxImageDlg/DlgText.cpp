/*
 * The text goes through DoDataExchange, while the font and its colour are changed together by the
 * font chooser.
 */
#include "Vidmeld/CxImageDlg/DlgText.h"

#include "Platform/Afx/AfxCommonDialogs.h"
#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CDlgText, CBaseSkinDlg)
    ON_BN_CLICKED(IDC_TEXT_FONT, OnFont)
END_MESSAGE_MAP()

CDlgText::CDlgText(CWnd* parent) : CBaseSkinDlg(IDD_FILTER_TEXT, parent)
{
    m_strTitle.LoadString(IDS_FILTERDLG_TEXT);
}

void CDlgText::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, IDC_TEXT_FONT, m_btnFont);
    DDX_Control(dx, IDC_TEXT_COLOUR, m_btnColour);
    DDX_Control(dx, IDC_TEXT_BACKCOLOUR, m_btnBackColour);
    DDX_Text(dx, IDC_TEXT_TEXT, textToolText);
}

void CDlgText::OnFont()
{
    // CF_EFFECTS adds the colour choice to the font dialog, so one chooser serves both fields.
    CFontDialog chooser(&textToolFont, CF_EFFECTS | CF_SCREENFONTS, nullptr, this);
    // Must be set before DoModal for the chooser to open on the present colour.
    chooser.m_cf.rgbColors = textToolColour;
    if (chooser.DoModal() != IDOK)
        return;
    // Reached only on OK; cancelling keeps the old font and colour.
    chooser.GetCurrentFont(&textToolFont);
    textToolColour = chooser.GetColor();
}
