/*
 * Erases the dialog with the application's dialog background and a border in the skinned dialogs'
 * colour, falling back to the framework's erase when there is no application object.
 */
#include "Vidmeld/Shell/PickColorDlg.h"

#include "Vidmeld/Shell/BaseSkinDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CPickColorDlg, CDialog)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CPickColorDlg::CPickColorDlg(CWnd *parent) : CDialog(IDD_PICKCOLOR, parent) {}

BOOL CPickColorDlg::OnEraseBkgnd(CDC *dc) {
  CQorEditorApp *app = QorApp();
  if (!app)
    return CDialog::OnEraseBkgnd(dc);
  app->FillDialogBackground(this, dc);
  CRect client;
  GetClientRect(&client);
  Gdiplus::Graphics graphics(dc->GetSafeHdc());
  // The pen is centred on the client edge, so about half its width shows.
  Gdiplus::Pen border(CBaseSkinDlg::BorderColour(), 2.0f);
  graphics.DrawRectangle(&border, Gdiplus::Rect(client.left, client.top, client.Width(), client.Height()));
  return TRUE;
}
