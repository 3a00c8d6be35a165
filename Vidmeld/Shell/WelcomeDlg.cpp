/*
 * Draws the welcome window in the skin's colours by handing background erasing and control
 * colouring to the application object, with CDialog's own result when QorApp returns null.
 */
#include "Vidmeld/Shell/WelcomeDlg.h"

#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CWelcomeDlg, CDialog)
ON_COMMAND(1000, OnNothing)
ON_COMMAND(1001, OnNothing)
ON_COMMAND(1002, OnNothing)
ON_COMMAND(1003, OnNothing)
ON_COMMAND(IDC_WELCOME_SHOWAGAIN, OnNothing)
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CWelcomeDlg::CWelcomeDlg(CWnd *parent) : CDialog(IDD_WELCOME, parent) {}

void CWelcomeDlg::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_WELCOME_CLOSE, m_btnClose);
  DDX_Control(dx, IDC_WELCOME_RECORD, m_btnRecord);
  DDX_Control(dx, IDC_WELCOME_DUB, m_btnDub);
  DDX_Control(dx, IDC_WELCOME_PPT, m_btnPpt);
  DDX_Control(dx, IDC_WELCOME_IMPORT, m_btnImport);
}

BOOL CWelcomeDlg::OnEraseBkgnd(CDC *dc) {
  CQorEditorApp *app = QorApp();
  if (!app)
    return CDialog::OnEraseBkgnd(dc);
  app->FillDialogBackground(this, dc);
  // A nonzero result reports the background as erased, so painting does not erase it again.
  return TRUE;
}

HBRUSH CWelcomeDlg::OnCtlColor(CDC *dc, CWnd *window, UINT kind) {
  // The base call comes first, so there is a default brush to pass on or to return.
  HBRUSH brush = CDialog::OnCtlColor(dc, window, kind);
  CQorEditorApp *app = QorApp();
  return app ? app->CtlColorStatic(&brush, dc, kind) : brush;
}
