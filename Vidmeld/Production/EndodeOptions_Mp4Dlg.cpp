/*
 * Ties the dialog to its template and exchanges no control with a member.
 */
#include "Vidmeld/Production/EndodeOptions_Mp4Dlg.h"

#include "Vidmeld/res/resource.h"

CEndodeOptions_Mp4Dlg::CEndodeOptions_Mp4Dlg(CWnd* parent) : CDialog(IDD_ENCODE_MP4, parent) {}

void CEndodeOptions_Mp4Dlg::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }
