/*
 * Keeps a size factor and a pixel size in step while the user types. Each change handler reads the
 * fields with UpdateData, works out the dependent sizes, writes them back and selects the matching
 * radio button. The handlers and OnInitDialog share m_bRefreshing, so the dialog's own writes do
 * not start another round. OnOK stores the radio, check box and list choices, which DoDataExchange
 * leaves out.
 */
#include "Vidmeld/CxImageDlg/DlgResample.h"

#include "Vidmeld/Shell/NumberFields.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>
#include <cmath>

namespace {

// The list index becomes resampleMethod, so the order matters: 3 is "Bicubic (hard)".
const char* const kMethods[] = {"Nearest neighbour", "Bilinear (pixel corner)", "Bilinear 2 (pixel center)",
                                "Bicubic (hard)",    "Bicubic 2 (soft)",        "BSpline (blur)",
                                "Lanzcos (sharp)",   "Hermite"};

} // namespace

BEGIN_MESSAGE_MAP(CDlgResample, CBaseSkinDlg)
    ON_CONTROL(EN_CHANGE, IDC_RESAMPLE_FACTOR, OnFactorChanged)
    ON_CONTROL(EN_CHANGE, IDC_RESAMPLE_WIDTH, OnWidthChanged)
    ON_CONTROL(EN_CHANGE, IDC_RESAMPLE_HEIGHT, OnHeightChanged)
    ON_BN_CLICKED(IDC_RESAMPLE_KEEPRATIO, OnWidthChanged)
END_MESSAGE_MAP()

CDlgResample::CDlgResample(CWnd* parent) : CBaseSkinDlg(IDD_FILTER_RESAMPLE, parent)
{
    m_strTitle.LoadString(IDS_FILTERDLG_RESAMPLE);
}

void CDlgResample::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, IDC_RESAMPLE_METHOD, m_cmbMethod);
    // The sizes go to 32-bit records, the factor's too.
    DDX_Text(dx, IDC_RESAMPLE_FACTOR, resampleFactor);
    // Bounds the factor so that its product with the longer side fits in 32 bits: a side of 1000
    // pixels allows about 2147483.6. The 1 in the list prevents a division by zero while both
    // sizes are 0.
    const double longestFactor = INT32_MAX / double(std::max({1, imageWidth, imageHeight}));
    DDV_MinMaxDouble(dx, resampleFactor, -longestFactor, longestFactor);
    DDX_Text(dx, IDC_RESAMPLE_WIDTH, resampleWidth);
    DDV_MinMaxUInt(dx, resampleWidth, 0, INT32_MAX);
    DDX_Text(dx, IDC_RESAMPLE_HEIGHT, resampleHeight);
    DDV_MinMaxUInt(dx, resampleHeight, 0, INT32_MAX);
}

BOOL CDlgResample::OnInitDialog()
{
    // Raised before the base call, so that filling the edits cannot run the change handlers.
    m_bRefreshing = true;
    CBaseSkinDlg::OnInitDialog();
    m_btnOk.SetIcon(IDI_FILTER_GREEN, CxTargetButton::kIconLeft);
    m_btnCancel.SetIcon(IDI_FILTER_RED, CxTargetButton::kIconLeft);
    for (const char* item : kMethods)
        m_cmbMethod.AddString(item);
    m_cmbMethod.SetCurSel(resampleMethod);
    CheckDlgButton(IDC_RESAMPLE_KEEPRATIO, resampleKeepRatio ? BST_CHECKED : BST_UNCHECKED);
    SetMode(resampleSizeMode == 1 ? IDC_RESAMPLE_BYFACTOR : IDC_RESAMPLE_BYPIXEL);
    m_bRefreshing = false;
    return TRUE;
}

void CDlgResample::SetMode(int radio) { CheckRadioButton(IDC_RESAMPLE_BYFACTOR, IDC_RESAMPLE_BYPIXEL, radio); }

void CDlgResample::OnFactorChanged()
{
    if (m_bRefreshing)
        return;
    CString text;
    GetDlgItemText(IDC_RESAMPLE_FACTOR, text);
    // "1.", "1.0" and an empty box are on their way to a number.
    const bool typing = text.IsEmpty() || text.Right(1) == "." || (text.Find('.') >= 0 && text.Right(1) == "0");
    if (!typing && UpdateData(TRUE)) {
        // The sign is dropped for the sizes: 0.5 and -0.5 both turn 640 x 480 into 320 x 240.
        resampleWidth = static_cast<UINT>(HeldInt32(std::fabs(resampleFactor) * imageWidth));
        resampleHeight = static_cast<UINT>(HeldInt32(std::fabs(resampleFactor) * imageHeight));
        m_bRefreshing = true;
        SetDlgItemInt(IDC_RESAMPLE_WIDTH, resampleWidth, FALSE);
        SetDlgItemInt(IDC_RESAMPLE_HEIGHT, resampleHeight, FALSE);
        m_bRefreshing = false;
    }
    // Runs for unfinished text too; only the sizes wait for a complete number.
    SetMode(IDC_RESAMPLE_BYFACTOR);
}

// Also answers a click on the keep-ratio box, so ticking it fits the height to the current width.
void CDlgResample::OnWidthChanged()
{
    if (m_bRefreshing)
        return;
    if (IsDlgButtonChecked(IDC_RESAMPLE_KEEPRATIO) == BST_CHECKED && UpdateData(TRUE) && aspectRatio != 0.0f) {
        // The ratio is width over height: 320 at 4:3 gives 240 plus the half added for rounding.
        resampleHeight = static_cast<UINT>(HeldInt32(resampleWidth / aspectRatio + 0.5f));
        m_bRefreshing = true;
        SetDlgItemInt(IDC_RESAMPLE_HEIGHT, resampleHeight, FALSE);
        m_bRefreshing = false;
    }
    SetMode(IDC_RESAMPLE_BYPIXEL);
}

void CDlgResample::OnHeightChanged()
{
    if (m_bRefreshing)
        return;
    if (IsDlgButtonChecked(IDC_RESAMPLE_KEEPRATIO) == BST_CHECKED && UpdateData(TRUE)) {
        // The inverse of the step in OnWidthChanged; a multiplication needs no test for a zero
        // ratio.
        resampleWidth = static_cast<UINT>(HeldInt32(resampleHeight * aspectRatio + 0.5f));
        m_bRefreshing = true;
        SetDlgItemInt(IDC_RESAMPLE_WIDTH, resampleWidth, FALSE);
        m_bRefreshing = false;
    }
    SetMode(IDC_RESAMPLE_BYPIXEL);
}

void CDlgResample::OnOK()
{
    resampleSizeMode = IsDlgButtonChecked(IDC_RESAMPLE_BYFACTOR) == BST_CHECKED ? 1 : 0;
    resampleKeepRatio = IsDlgButtonChecked(IDC_RESAMPLE_KEEPRATIO) == BST_CHECKED ? 1 : 0;
    // No selection is -1, which would turn into 255 in a uint8_t, so it falls back to the first
    // method.
    resampleMethod = static_cast<uint8_t>(m_cmbMethod.GetCurSel() < 0 ? 0 : m_cmbMethod.GetCurSel());
    CBaseSkinDlg::OnOK();
}
