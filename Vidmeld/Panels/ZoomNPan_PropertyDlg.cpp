#include "Vidmeld/Panels/ZoomNPan_PropertyDlg.h"

#include "Vidmeld/Shell/NumberFields.h"
#include "Vidmeld/res/resource.h"

#include <cfloat>
#include <cstdint>

CZoomNPan_PropertyDlg::CZoomNPan_PropertyDlg(CWnd* parent) : CDialog(IDD_ZOOMNPAN_PROPERTY, parent) {}

void CZoomNPan_PropertyDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // Texts that are no numbers read as 0; numbers past the key's int32 rate
    // and float tilt are refused.
    DDX_Text(dx, IDC_ZNP_RATE, m_strRate);
    if (dx->m_bSaveAndValidate)
        CheckedIntegerText(dx, m_strRate, INT32_MIN, INT32_MAX);
    DDX_Text(dx, IDC_ZNP_TILT, m_strTilt);
    if (dx->m_bSaveAndValidate)
        CheckedNumberText(dx, m_strTilt, -FLT_MAX, FLT_MAX);
}
