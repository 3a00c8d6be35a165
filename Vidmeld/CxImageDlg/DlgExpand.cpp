/*
 * Edits a new canvas size or the margins to add, together with the fill colour. Touching a size,
 * ratio or centring control checks the new-dimension radio, and typing a margin checks the enlarge
 * one. With the ratio kept, a change of width or height recomputes the other through the members
 * and UpdateData. m_bRefreshing marks the dialog's own writes to the fields, so that the change
 * notices they raise aren't taken as typing.
 */
#include "Vidmeld/CxImageDlg/DlgExpand.h"

#include "Platform/Afx/AfxCommonDialogs.h"
#include "Vidmeld/Shell/NumberFields.h"
#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CDlgExpand, CBaseSkinDlg)
    ON_CONTROL(EN_CHANGE, IDC_EXPAND_WIDTH, OnWidthChanged)
    ON_BN_CLICKED(IDC_EXPAND_KEEPRATIO, OnWidthChanged)
    ON_CONTROL(EN_CHANGE, IDC_EXPAND_HEIGHT, OnHeightChanged)
    ON_BN_CLICKED(IDC_EXPAND_CENTREH, OnCentreClicked)
    ON_BN_CLICKED(IDC_EXPAND_CENTREV, OnCentreClicked)
    ON_CONTROL(EN_CHANGE, IDC_EXPAND_LEFT, OnMarginChanged)
    ON_CONTROL(EN_CHANGE, IDC_EXPAND_RIGHT, OnMarginChanged)
    ON_CONTROL(EN_CHANGE, IDC_EXPAND_TOP, OnMarginChanged)
    ON_CONTROL(EN_CHANGE, IDC_EXPAND_BOTTOM, OnMarginChanged)
    ON_BN_CLICKED(IDC_EXPAND_COLOUR, OnColour)
END_MESSAGE_MAP()

CDlgExpand::CDlgExpand(CWnd* parent) : CBaseSkinDlg(IDD_FILTER_EXPAND, parent)
{
    m_strTitle.LoadString(IDS_FILTERDLG_EXPAND);
}

void CDlgExpand::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, IDC_EXPAND_COLOUR, m_btnColour);
    DDX_TextInt32(dx, IDC_EXPAND_WIDTH, canvasWidth);
    DDX_TextInt32(dx, IDC_EXPAND_HEIGHT, canvasHeight);
    DDX_TextInt32(dx, IDC_EXPAND_LEFT, canvasLeft);
    DDX_TextInt32(dx, IDC_EXPAND_RIGHT, canvasRight);
    DDX_TextInt32(dx, IDC_EXPAND_TOP, canvasTop);
    DDX_TextInt32(dx, IDC_EXPAND_BOTTOM, canvasBottom);
}

BOOL CDlgExpand::OnInitDialog()
{
    // The base call fills the edits, and their EN_CHANGE would run the handlers before the stored
    // mode and boxes are set.
    m_bRefreshing = true;
    CBaseSkinDlg::OnInitDialog();
    m_btnOk.SetIcon(IDI_FILTER_GREEN, CxTargetButton::kIconLeft);
    m_btnCancel.SetIcon(IDI_FILTER_RED, CxTargetButton::kIconLeft);
    m_btnColour.SetFaceColor(canvasColour);
    m_btnColour.SetToolTipText("click to select a new color");
    CheckRadioButton(IDC_EXPAND_NEWDIM, IDC_EXPAND_ENLARGE, canvasMode == 1 ? IDC_EXPAND_ENLARGE : IDC_EXPAND_NEWDIM);
    CheckDlgButton(IDC_EXPAND_CENTREH, canvasCentreH ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_EXPAND_CENTREV, canvasCentreV ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_EXPAND_KEEPRATIO, canvasKeepRatio ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_EXPAND_USEBACK, canvasUseImageBackground ? BST_CHECKED : BST_UNCHECKED);
    m_bRefreshing = false;
    return TRUE;
}

void CDlgExpand::OnWidthChanged()
{
    if (m_bRefreshing)
        return;
    // aspectRatio is width over height, so 0 can't be used as the divisor. Clicking the ratio box
    // also lands here, which makes the height follow the width.
    if (IsDlgButtonChecked(IDC_EXPAND_KEEPRATIO) == BST_CHECKED && UpdateData(TRUE) && aspectRatio != 0.0f) {
        // The added half rounds to the nearest pixel: a width of 100 at ratio 1.5 gives 66.67 +
        // 0.5, so 67.
        canvasHeight = HeldInt32(canvasWidth / aspectRatio + 0.5f);
        // UpdateData(FALSE) writes the edits again. Unguarded, the height's EN_CHANGE would
        // compute the width anew, and a margin's would check the enlarge radio.
        m_bRefreshing = true;
        UpdateData(FALSE);
        m_bRefreshing = false;
    }
    CheckRadioButton(IDC_EXPAND_NEWDIM, IDC_EXPAND_ENLARGE, IDC_EXPAND_NEWDIM);
}

void CDlgExpand::OnHeightChanged()
{
    if (m_bRefreshing)
        return;
    if (IsDlgButtonChecked(IDC_EXPAND_KEEPRATIO) == BST_CHECKED && UpdateData(TRUE)) {
        // The inverse of the step in OnWidthChanged; a multiplication needs no test for a zero
        // ratio.
        canvasWidth = HeldInt32(canvasHeight * aspectRatio + 0.5f);
        m_bRefreshing = true;
        UpdateData(FALSE);
        m_bRefreshing = false;
    }
    CheckRadioButton(IDC_EXPAND_NEWDIM, IDC_EXPAND_ENLARGE, IDC_EXPAND_NEWDIM);
}

// Setting a box with CheckDlgButton sends no click, so this needs no m_bRefreshing test.
void CDlgExpand::OnCentreClicked() { CheckRadioButton(IDC_EXPAND_NEWDIM, IDC_EXPAND_ENLARGE, IDC_EXPAND_NEWDIM); }

void CDlgExpand::OnMarginChanged()
{
    if (!m_bRefreshing)
        CheckRadioButton(IDC_EXPAND_NEWDIM, IDC_EXPAND_ENLARGE, IDC_EXPAND_ENLARGE);
}

void CDlgExpand::OnColour()
{
    CColorDialog chooser(canvasColour, CC_FULLOPEN | CC_ANYCOLOR, this);
    if (chooser.DoModal() != IDOK)
        return;
    // Taken into the member at once; OnOK has no part in storing the colour.
    canvasColour = chooser.GetColor();
    m_btnColour.SetFaceColor(canvasColour);
    m_btnColour.Invalidate(TRUE);
}

void CDlgExpand::OnOK()
{
    // The radios and boxes are outside DoDataExchange, so they are read by hand before the dialog
    // closes.
    canvasMode = IsDlgButtonChecked(IDC_EXPAND_ENLARGE) == BST_CHECKED ? 1 : 0;
    canvasCentreH = IsDlgButtonChecked(IDC_EXPAND_CENTREH) == BST_CHECKED ? 1 : 0;
    canvasCentreV = IsDlgButtonChecked(IDC_EXPAND_CENTREV) == BST_CHECKED ? 1 : 0;
    canvasKeepRatio = IsDlgButtonChecked(IDC_EXPAND_KEEPRATIO) == BST_CHECKED ? 1 : 0;
    canvasUseImageBackground = IsDlgButtonChecked(IDC_EXPAND_USEBACK) == BST_CHECKED ? 1 : 0;
    CBaseSkinDlg::OnOK();
}
