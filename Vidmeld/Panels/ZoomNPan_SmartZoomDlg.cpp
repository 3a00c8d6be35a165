/*
 * Only passes its template's id and parent on to CDialog.
 */
#include "Vidmeld/Panels/ZoomNPan_SmartZoomDlg.h"

#include "Vidmeld/res/resource.h"

CZoomNPan_SmartZoomDlg::CZoomNPan_SmartZoomDlg(CWnd* parent) : CDialog(IDD_ZOOMNPAN_SMARTZOOM, parent) {}
