/*
 * Ties the class to its template and leaves all behaviour to CDialog.
 */
#include "Vidmeld/Shell/ClipPropertyDlg.h"

#include "Vidmeld/res/resource.h"

CClipPropertyDlg::CClipPropertyDlg(CWnd* parent) : CDialog(IDD_CLIPPROPERTY, parent) {}
