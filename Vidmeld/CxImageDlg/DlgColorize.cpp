/*
 * Edits the colourise parameters, which are held as public members. The number fields travel
 * through the data exchange, while the mode radios and the linked box are set in OnInitDialog and
 * read back in OnOK. OnColors pulls the fields in and offers a colour built from them; TakeColour
 * then spreads the choice over the members before they are shown again.
 */
#include "Vidmeld/CxImageDlg/DlgColorize.h"

#include "Platform/Afx/AfxCommonDialogs.h"
#include "Platform/ImageKit/KitImage.h"
#include "Vidmeld/CxImageDlg/FilterDlgExchange.h"
#include "Vidmeld/Shell/NumberFields.h"
#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CDlgColorize, CBaseSkinDlg)
    ON_BN_CLICKED(IDC_COLORIZE_COLORS, OnColors)
END_MESSAGE_MAP()

CDlgColorize::CDlgColorize(CWnd* parent) : CBaseSkinDlg(IDD_FILTER_COLORIZE, parent)
{
    m_strTitle.LoadString(IDS_FILTERDLG_COLORIZE);
}

void CDlgColorize::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, IDC_COLORIZE_COLORS, m_btnColors);
    DDX_Byte(dx, IDC_COLORIZE_HUE, colorizeHue);
    DDX_Byte(dx, IDC_COLORIZE_SATURATION, colorizeSaturation);
    DDX_Byte(dx, IDC_COLORIZE_BLEND, colorizeBlend);
    DDX_TextInt32(dx, IDC_COLORIZE_RED, shiftRed);
    DDX_TextInt32(dx, IDC_COLORIZE_GREEN, shiftGreen);
    DDX_TextInt32(dx, IDC_COLORIZE_BLUE, shiftBlue);
    DDX_Byte(dx, IDC_COLORIZE_LIGHTNESS, solarizeLevel);
}

BOOL CDlgColorize::OnInitDialog()
{
    CBaseSkinDlg::OnInitDialog();
    const int radio = colorizeMode == 1   ? IDC_COLORIZE_HSL
                      : colorizeMode == 2 ? IDC_COLORIZE_SOLARIZE
                                          : IDC_COLORIZE_RGB;
    for (int id : {IDC_COLORIZE_HSL, IDC_COLORIZE_RGB, IDC_COLORIZE_SOLARIZE})
        CheckDlgButton(id, id == radio ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_COLORIZE_LINKED, solarizeLinked ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

// Sets the members without touching the controls, so the caller has to run UpdateData(FALSE) to
// show them. The blend keeps its value.
void CDlgColorize::TakeColour(COLORREF colour)
{
    const RGBQUAD rgb{GetBValue(colour), GetGValue(colour), GetRValue(colour), 0};
    // The HSL triple travels in an RGBQUAD, with hue in rgbRed and saturation in rgbGreen.
    const RGBQUAD hsl = ImageKit::RGBtoHSL(rgb);
    colorizeHue = hsl.rgbRed;
    colorizeSaturation = hsl.rgbGreen;
    shiftRed = rgb.rgbRed;
    shiftGreen = rgb.rgbGreen;
    shiftBlue = rgb.rgbBlue;
    // The weights add up to 1024, so the result stays within 0 to 255: white gives 255 and pure
    // red 306 * 255 / 1024 = 76.
    solarizeLevel = static_cast<uint8_t>((306 * rgb.rgbRed + 601 * rgb.rgbGreen + 117 * rgb.rgbBlue) / 1024);
}

void CDlgColorize::OnColors()
{
    if (!UpdateData(TRUE))
        return;
    COLORREF offered;
    if (IsDlgButtonChecked(IDC_COLORIZE_HSL) == BST_CHECKED) {
        // Hue and saturation alone don't make a colour, so a middle lightness of 128 goes in the
        // blue slot.
        const RGBQUAD rgb = ImageKit::HSLtoRGB(RGBQUAD{128, colorizeSaturation, colorizeHue, 0});
        offered = RGB(rgb.rgbRed, rgb.rgbGreen, rgb.rgbBlue);
    } else {
        // A shift may be negative or above 255; the mask keeps its low byte, so -1 offers 255 and
        // 300 offers 44.
        offered = RGB(shiftRed & 255, shiftGreen & 255, shiftBlue & 255);
    }
    CColorDialog chooser(offered, CC_FULLOPEN | CC_ANYCOLOR, this);
    if (chooser.DoModal() == IDOK)
        TakeColour(chooser.GetColor());
    UpdateData(FALSE);
}

void CDlgColorize::OnOK()
{
    colorizeMode = 0;
    if (IsDlgButtonChecked(IDC_COLORIZE_HSL) == BST_CHECKED)
        colorizeMode = 1;
    if (IsDlgButtonChecked(IDC_COLORIZE_SOLARIZE) == BST_CHECKED)
        colorizeMode = 2;
    solarizeLinked = IsDlgButtonChecked(IDC_COLORIZE_LINKED) == BST_CHECKED ? 1 : 0;
    CBaseSkinDlg::OnOK();
}
