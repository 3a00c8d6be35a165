/*
 * Ties the dialog to its template; no control is exchanged with a member.
 */
#include "Vidmeld/Production/EncodeOptions_M4vDlg.h"

#include "Vidmeld/res/resource.h"

CEncodeOptions_M4vDlg::CEncodeOptions_M4vDlg(CWnd* parent) : CDialog(IDD_ENCODE_M4V, parent) {}

void CEncodeOptions_M4vDlg::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }
