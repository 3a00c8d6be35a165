/*
 * Derives slopes and angles from the pixel shifts whenever a shift is edited. Recompute reads all
 * the fields, calculates and writes them all back, with m_bRefreshing keeping that write from
 * calling it again.
 */
#include "Vidmeld/CxImageDlg/DlgSkew.h"

#include "Vidmeld/Shell/NumberFields.h"
#include "Vidmeld/res/resource.h"

#include <cmath>
#include <numbers>

BEGIN_MESSAGE_MAP(CDlgSkew, CBaseSkinDlg)
    ON_CONTROL(EN_CHANGE, IDC_SKEW_X, Recompute)
    ON_CONTROL(EN_CHANGE, IDC_SKEW_Y, Recompute)
END_MESSAGE_MAP()

CDlgSkew::CDlgSkew(CWnd* parent) : CBaseSkinDlg(IDD_FILTER_SKEW, parent)
{
    m_strTitle.LoadString(IDS_FILTERDLG_SKEW);
}

void CDlgSkew::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_TextInt32(dx, IDC_SKEW_PIVOTX, skewPivotX);
    DDX_TextInt32(dx, IDC_SKEW_PIVOTY, skewPivotY);
    DDX_Text(dx, IDC_SKEW_X, skewX);
    DDX_Text(dx, IDC_SKEW_Y, skewY);
    DDX_Text(dx, IDC_SKEW_ANGLEX, angleX);
    DDX_Text(dx, IDC_SKEW_ANGLEY, angleY);
    DDX_Text(dx, IDC_SKEW_SLOPEX, skewGainX);
    DDX_Text(dx, IDC_SKEW_SLOPEY, skewGainY);
    DDX_Check(dx, IDC_SKEW_INTERPOLATE, skewInterpolate);
}

BOOL CDlgSkew::OnInitDialog()
{
    // Holds Recompute off while the base call is still filling the edits.
    m_bRefreshing = true;
    CBaseSkinDlg::OnInitDialog();
    m_btnOk.SetIcon(IDI_FILTER_GREEN, CxTargetButton::kIconLeft);
    m_btnCancel.SetIcon(IDI_FILTER_RED, CxTargetButton::kIconLeft);
    m_bRefreshing = false;
    // Replaces the initial slopes and angles with ones that fit the shifts and picture size, which
    // the caller must set beforehand.
    Recompute();
    return TRUE;
}

void CDlgSkew::Recompute()
{
    if (m_bRefreshing || !UpdateData(TRUE))
        return;
    // A shift of 100 over a width of 100 gives slope 1 and an angle of 45 degrees; a zero size
    // gives 0 instead of a division by zero.
    skewGainX = imageWidth ? skewX / static_cast<float>(imageWidth) : 0.0f;
    skewGainY = imageHeight ? skewY / static_cast<float>(imageHeight) : 0.0f;
    angleX = static_cast<float>(std::atan(skewGainX) * 180.0 / std::numbers::pi);
    angleY = static_cast<float>(std::atan(skewGainY) * 180.0 / std::numbers::pi);
    m_bRefreshing = true;
    UpdateData(FALSE);
    m_bRefreshing = false;
}
