#include "Vidmeld/ImageEditor/BlendingOptions_GeneralDlg.h"

#include "Vidmeld/res/resource.h"

namespace {
constexpr char kSeparator[] = "--------------------------------";
}

const char* const CBlendingOptions_GeneralDlg::kBlendModes[28] = {
    "Normal",     "Dissolve",    kSeparator,     "Darken",       "Multiply",     "Color Burn", "Linear Burn",
    kSeparator,   "Lighten",     "Screen",       "Color Dodge",  "Linear Dodge", kSeparator,   "Overlay",
    "Soft Light", "Hard Light",  "Vivid Light",  "Linear Light", "Pin Light",    "Hard Mix",   kSeparator,
    "Difference", "Exclusion",   kSeparator,     "Hue",          "Saturation",   "Color",      "Luminosity"};

BEGIN_MESSAGE_MAP(CBlendingOptions_GeneralDlg, CBlendingOptionsPage)
    ON_CONTROL(CBN_SELENDOK, IDC_BLENDING_MODE, OnSelEndOkBlendMode)
END_MESSAGE_MAP()

CBlendingOptions_GeneralDlg::CBlendingOptions_GeneralDlg(CWnd* parent)
    : CBlendingOptionsPage(IDD_BLENDING_GENERAL, false, parent)
{
}

BOOL CBlendingOptions_GeneralDlg::OnInitDialog()
{
    for (const char* mode : kBlendModes)
        SendDlgItemMessage(IDC_BLENDING_MODE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(mode));
    return CBlendingOptionsPage::OnInitDialog();
}

void CBlendingOptions_GeneralDlg::DoDataExchange(CDataExchange* dx)
{
    CBlendingOptionsPage::DoDataExchange(dx);
    DDX_CBIndex(dx, IDC_BLENDING_MODE, m_nBlendMode);
    DDX_Text(dx, IDC_BLENDING_TRANSPARENCY, m_nTransparency);
    DDV_MinMaxUInt(dx, m_nTransparency, 0, 100);
    if (dx->m_bSaveAndValidate)
        m_nSliderPos = static_cast<int>(SendDlgItemMessage(IDC_BLENDING_SLIDER, TBM_GETPOS, 0, 0));
    else
        SendDlgItemMessage(IDC_BLENDING_SLIDER, TBM_SETPOS, TRUE, m_nSliderPos);
}
