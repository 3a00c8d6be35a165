/*
 * Builds the dialog on its IDD_PIP template and handles no messages itself.
 */
#include "Vidmeld/Panels/PIPDlg.h"

#include "Vidmeld/res/resource.h"

CPIPDlg::CPIPDlg(CWnd* parent) : CDialog(IDD_PIP, parent) {}
