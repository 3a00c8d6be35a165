/*
 * Builds the dialog from its template and adds no behaviour to CDialog.
 */
#include "Vidmeld/Shell/StartDlg.h"

#include "Vidmeld/res/resource.h"

CStartDlg::CStartDlg(CWnd* parent) : CDialog(IDD_START, parent) {}
