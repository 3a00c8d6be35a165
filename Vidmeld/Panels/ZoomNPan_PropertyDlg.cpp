#include "Vidmeld/Panels/ZoomNPan_PropertyDlg.h"

#include "Vidmeld/res/resource.h"

CZoomNPan_PropertyDlg::CZoomNPan_PropertyDlg(CWnd* parent) : CDialog(IDD_ZOOMNPAN_PROPERTY, parent) {}

void CZoomNPan_PropertyDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_ZNP_RATE, m_strRate);
    DDX_Text(dx, IDC_ZNP_TILT, m_strTilt);
}

CZoomNPan_SmartZoomDlg::CZoomNPan_SmartZoomDlg(CWnd* parent) : CDialog(IDD_ZOOMNPAN_SMARTZOOM, parent) {}
