/*
 * Edits the flood fill's settings in a window that closes as a modal dialog without a parent and
 * as a modeless one with it. The exchange moves tolerance, opacity and the selection flag, while
 * the colour goes through TakeColour, which keeps the value and the button's face in step.
 */
#include "Vidmeld/CxImageDlg/DlgFloodFill.h"

#include "Platform/Afx/AfxCommonDialogs.h"
#include "Vidmeld/CxImageDlg/FilterDlgExchange.h"
#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CDlgFloodFill, CBaseSkinDlg)
    ON_BN_CLICKED(IDC_FILL_COLOUR, OnColour)
END_MESSAGE_MAP()

CDlgFloodFill::CDlgFloodFill(CWnd* parent) : CBaseSkinDlg(IDD_FILTER_FLOODFILL, parent), m_pOwner(parent)
{
    m_strTitle.LoadString(IDS_FILTERDLG_FLOODFILL);
}

void CDlgFloodFill::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, IDC_FILL_COLOUR, m_btnColour);
    DDX_Byte(dx, IDC_FILL_TOLERANCE, fillTolerance);
    DDX_Byte(dx, IDC_FILL_OPACITY, fillOpacity);
    DDX_Check(dx, IDC_FILL_SELECT, fillSelect);
}

BOOL CDlgFloodFill::OnInitDialog()
{
    CBaseSkinDlg::OnInitDialog();
    TakeColour(fillColour);
    return TRUE;
}

// Without a parent the && stops before Create, so the result is FALSE and no window appears.
BOOL CDlgFloodFill::CreateTool() { return m_pOwner && Create(IDD_FILTER_FLOODFILL, m_pOwner); }

void CDlgFloodFill::TakeColour(COLORREF colour)
{
    fillColour = colour;
    m_btnColour.SetFillColors(colour, colour, colour, colour, colour);
    if (m_btnColour.GetSafeHwnd())
        m_btnColour.Invalidate(TRUE);
}

void CDlgFloodFill::OnColour()
{
    CColorDialog chooser(fillColour, CC_FULLOPEN | CC_ANYCOLOR, this);
    if (chooser.DoModal() == IDOK)
        TakeColour(chooser.GetColor());
}

void CDlgFloodFill::OnOK()
{
    // EndDialog, the way a modal dialog closes, would only hide a modeless window, so one with an
    // owner is destroyed instead.
    if (!m_pOwner) {
        CBaseSkinDlg::OnOK();
        return;
    }
    // A field that fails its exchange keeps the window open.
    if (UpdateData(TRUE))
        DestroyWindow();
}

void CDlgFloodFill::OnCancel()
{
    if (m_pOwner)
        DestroyWindow();
    else
        CBaseSkinDlg::OnCancel();
}
