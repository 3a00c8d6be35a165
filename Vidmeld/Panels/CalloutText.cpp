/*
 * Lets the user edit a text and pick its font, leaving both in public members that the caller
 * fills before the dialog opens and reads after OK.
 */
#include "Vidmeld/Panels/CalloutText.h"

#include "Platform/Afx/AfxCommonDialogs.h"
#include "Vidmeld/Panels/CalloutProperty.h"
#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CCalloutText, CBaseSkinDlg)
    ON_BN_CLICKED(IDC_CLTTEXT_SELECT, OnSelectFont)
END_MESSAGE_MAP()

CCalloutText::CCalloutText(CWnd* parent) : CBaseSkinDlg(IDD_CALLOUTTEXT, parent), m_font(StockSystemFont()) {}

void CCalloutText::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Text(dx, IDC_CLTTEXT_FONT, m_strFontText);
    DDX_Text(dx, IDC_CLTTEXT_TEXT, m_strText);
}

BOOL CCalloutText::OnInitDialog()
{
    m_strTitle.LoadString(IDS_CALLOUT_TEXTTITLE);
    // Set before the base call, whose exchange shows the members in the controls.
    if (m_strFontText.IsEmpty())
        m_strFontText = m_font.lfFaceName;
    return CBaseSkinDlg::OnInitDialog();
}

void CCalloutText::OnSelectFont()
{
    // Saves the typed text first; otherwise the UpdateData(FALSE) below would overwrite it with
    // the older member.
    UpdateData(TRUE);
    CFontDialog dialog(&m_font, CF_SCREENFONTS | CF_EFFECTS, nullptr, this);
    if (dialog.DoModal() != IDOK)
        return;
    dialog.GetCurrentFont(&m_font);
    m_strFontText = m_font.lfFaceName;
    UpdateData(FALSE);
}
