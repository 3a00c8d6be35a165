#include "Vidmeld/Shell/QorSliderCtrlDlg.h"

#include "Vidmeld/res/resource.h"

CQorSliderCtrlDlg::CQorSliderCtrlDlg(CWnd *parent)
    : CDialog(IDD_QORSLIDERCTRL, parent) {}
