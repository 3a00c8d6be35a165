/*
 * Ties the dialog to its template IDD_TUTORIAL; CDialog does the rest.
 */
#include "Vidmeld/Shell/TutorialDlg.h"

#include "Vidmeld/res/resource.h"

CTutorialDlg::CTutorialDlg(CWnd* parent) : CDialog(IDD_TUTORIAL, parent) {}
