#include "Vidmeld/Shell/PickColorDlg.h"

#include "Vidmeld/res/resource.h"

CPickColorDlg::CPickColorDlg(CWnd *parent) : CDialog(IDD_PICKCOLOR, parent) {}
