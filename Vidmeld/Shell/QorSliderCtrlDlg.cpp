/*
 * Fills the dialog's ground with the application object's panel painter, or leaves the erasing to
 * CDialog when there is no application object.
 */
#include "Vidmeld/Shell/QorSliderCtrlDlg.h"

#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CQorSliderCtrlDlg, CDialog)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CQorSliderCtrlDlg::CQorSliderCtrlDlg(CWnd *parent)
    : CDialog(IDD_QORSLIDERCTRL, parent) {}

BOOL CQorSliderCtrlDlg::OnEraseBkgnd(CDC *dc) {
  CQorEditorApp *app = QorApp();
  if (!app)
    return CDialog::OnEraseBkgnd(dc);
  app->FillPanelBackground(this, dc);
  return TRUE;
}
