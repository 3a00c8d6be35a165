/*
 * Ties the dialog to its IDD_OVERLAYPROPERTY template, with no further behaviour here.
 */
#include "Vidmeld/Panels/OverlayPropertyDlg.h"

#include "Vidmeld/res/resource.h"

COverlayPropertyDlg::COverlayPropertyDlg(CWnd* parent) : CDialog(IDD_OVERLAYPROPERTY, parent) {}
