/*
 * Fills the blend mode list and keeps the transparency number and its slider in step. Typing
 * raises EN_CHANGE, which moves the slider; dragging raises WM_HSCROLL, which rewrites the number.
 * Each handler writes only when the other control differs, so a change that comes back round finds
 * nothing left to do. DoDataExchange carries mode, percentage and slider position between the
 * controls and the members.
 */
#include "Vidmeld/ImageEditor/BlendingOptions_GeneralDlg.h"

#include "Platform/Afx/AfxListControls.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>

namespace {
constexpr char kSeparator[] = "--------------------------------";
}

// Separators are ordinary entries and take up an index: "Darken" is 3, not 2, and m_nBlendMode
// counts the same way.
const char* const CBlendingOptions_GeneralDlg::kBlendModes[28] = {
    "Normal",     "Dissolve",    kSeparator,     "Darken",       "Multiply",     "Color Burn", "Linear Burn",
    kSeparator,   "Lighten",     "Screen",       "Color Dodge",  "Linear Dodge", kSeparator,   "Overlay",
    "Soft Light", "Hard Light",  "Vivid Light",  "Linear Light", "Pin Light",    "Hard Mix",   kSeparator,
    "Difference", "Exclusion",   kSeparator,     "Hue",          "Saturation",   "Color",      "Luminosity"};

BEGIN_MESSAGE_MAP(CBlendingOptions_GeneralDlg, CBlendingOptionsPage)
    ON_CONTROL(CBN_SELENDOK, IDC_BLENDING_MODE, OnSelEndOkBlendMode)
    ON_CONTROL(EN_CHANGE, IDC_BLENDING_TRANSPARENCY, OnChangeTransparency)
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

CBlendingOptions_GeneralDlg::CBlendingOptions_GeneralDlg(CWnd* parent)
    : CBlendingOptionsPage(IDD_BLENDING_GENERAL, false, parent)
{
}

BOOL CBlendingOptions_GeneralDlg::OnInitDialog()
{
    // The entries go in before the base initialisation, whose data exchange can only select an
    // index that exists.
    for (const char* mode : kBlendModes)
        SendDlgItemMessage(IDC_BLENDING_MODE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(mode));
    const BOOL result = CBlendingOptionsPage::OnInitDialog();
    // No mode chosen yet draws as "Normal", and the list says so.
    if (m_nBlendMode < 0)
        SendDlgItemMessage(IDC_BLENDING_MODE, CB_SETCURSEL, 0, 0);
    return result;
}

void CBlendingOptions_GeneralDlg::OnChangeTransparency()
{
    // The slider follows the number typed, held to its range.
    BOOL read = FALSE;
    const UINT typed = GetDlgItemInt(IDC_BLENDING_TRANSPARENCY, &read, FALSE);
    // An empty field leaves read FALSE, so the slider stays put between digits.
    if (!read)
        return;
    // 250 typed moves the slider to 100 while the field keeps 250.
    const int position = static_cast<int>(std::min<UINT>(typed, 100));
    if (SendDlgItemMessage(IDC_BLENDING_SLIDER, TBM_GETPOS, 0, 0) != position)
        SendDlgItemMessage(IDC_BLENDING_SLIDER, TBM_SETPOS, TRUE, position);
}

void CBlendingOptions_GeneralDlg::OnHScroll(UINT, UINT, CScrollBar* bar)
{
    // The number follows the slider.
    CWnd* slider = GetDlgItem(IDC_BLENDING_SLIDER);
    if (!slider || !bar || bar->GetSafeHwnd() != slider->GetSafeHwnd())
        return;
    const int position = static_cast<int>(SendDlgItemMessage(IDC_BLENDING_SLIDER, TBM_GETPOS, 0, 0));
    BOOL read = FALSE;
    // GetDlgItemInt returns 0 for an unreadable field too, so read is tested as well: with the
    // slider at 0, an empty field still gets its "0".
    if (GetDlgItemInt(IDC_BLENDING_TRANSPARENCY, &read, FALSE) != static_cast<UINT>(position) || !read)
        SetDlgItemInt(IDC_BLENDING_TRANSPARENCY, static_cast<UINT>(position), FALSE);
}

void CBlendingOptions_GeneralDlg::DoDataExchange(CDataExchange* dx)
{
    CBlendingOptionsPage::DoDataExchange(dx);
    DDX_CBIndex(dx, IDC_BLENDING_MODE, m_nBlendMode);
    DDX_Text(dx, IDC_BLENDING_TRANSPARENCY, m_nTransparency);
    DDV_MinMaxUInt(dx, m_nTransparency, 0, 100);
    // The slider has no DDX routine and is read or set by hand. A failed range check throws, so a
    // save with 101 never gets here.
    if (dx->m_bSaveAndValidate)
        m_nSliderPos = static_cast<int>(SendDlgItemMessage(IDC_BLENDING_SLIDER, TBM_GETPOS, 0, 0));
    else
        SendDlgItemMessage(IDC_BLENDING_SLIDER, TBM_SETPOS, TRUE, m_nSliderPos);
}
