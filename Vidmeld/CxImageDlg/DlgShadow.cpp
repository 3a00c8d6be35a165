/*
 * The numbers and the relative flag are moved by DoDataExchange, so no OnOK is needed here. The
 * two colours take another path: OnInitDialog paints them on their buttons, and a click passes the
 * field and its button to a shared helper that updates both together.
 */
#include "Vidmeld/CxImageDlg/DlgShadow.h"

#include "Platform/Afx/AfxCommonDialogs.h"
#include "Vidmeld/CxImageDlg/FilterDlgExchange.h"
#include "Vidmeld/Shell/NumberFields.h"
#include "Vidmeld/res/resource.h"

namespace {

// Offers a colour; on OK it becomes the button's face.
void ChooseShadowColour(CWnd* owner, COLORREF& colour, CxTargetButton& button)
{
    // Opens on the present colour; cancelling leaves both the field and the button as they were.
    CColorDialog chooser(colour, CC_FULLOPEN | CC_ANYCOLOR, owner);
    if (chooser.DoModal() != IDOK)
        return;
    // The reference is the dialog's own field, so the colour changes at once, before the shadow
    // dialog is confirmed. A caller should use it only after IDOK.
    colour = chooser.GetColor();
    button.SetFaceColor(colour);
    button.Invalidate(TRUE);
}

} // namespace

BEGIN_MESSAGE_MAP(CDlgShadow, CBaseSkinDlg)
    ON_BN_CLICKED(IDC_SHADOW_COLOUR, OnColour)
    ON_BN_CLICKED(IDC_SHADOW_BACKGROUND, OnBackground)
END_MESSAGE_MAP()

CDlgShadow::CDlgShadow(CWnd* parent) : CBaseSkinDlg(IDD_FILTER_SHADOW, parent)
{
    m_strTitle.LoadString(IDS_FILTERDLG_SHADOW);
}

void CDlgShadow::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, IDC_SHADOW_COLOUR, m_btnColour);
    DDX_Control(dx, IDC_SHADOW_BACKGROUND, m_btnBackground);
    DDX_TextInt32(dx, IDC_SHADOW_OFFSETX, shadowOffsetX);
    DDX_TextInt32(dx, IDC_SHADOW_OFFSETY, shadowOffsetY);
    // The smoothing radius alone gets a narrower range here, 0 to 20.
    DDX_Byte(dx, IDC_SHADOW_RADIUS, shadowRadius, 0, 20);
    DDX_Byte(dx, IDC_SHADOW_INTENSITY, shadowIntensity);
    DDX_Check(dx, IDC_SHADOW_RELATIVE, shadowRelative);
}

BOOL CDlgShadow::OnInitDialog()
{
    CBaseSkinDlg::OnInitDialog();
    m_btnOk.SetIcon(IDI_FILTER_GREEN, CxTargetButton::kIconLeft);
    m_btnCancel.SetIcon(IDI_FILTER_RED, CxTargetButton::kIconLeft);
    m_btnColour.SetFaceColor(shadowColour);
    m_btnBackground.SetFaceColor(shadowBackground);
    return TRUE;
}

void CDlgShadow::OnColour() { ChooseShadowColour(this, shadowColour, m_btnColour); }

void CDlgShadow::OnBackground() { ChooseShadowColour(this, shadowBackground, m_btnBackground); }
