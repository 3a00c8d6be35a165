/*
 * Handles WM_PAINT by filling the client area through the application object.
 */
#include "Vidmeld/Panels/SelectTextEffectDlg.h"

#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CSelectTextEffectDlg, CDialog)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CSelectTextEffectDlg::CSelectTextEffectDlg(CWnd* parent) : CDialog(IDD_SELECTTEXTEFFECT, parent) {}

void CSelectTextEffectDlg::OnPaint()
{
    // CPaintDC validates the update region even without an application object, so WM_PAINT does
    // not keep coming back.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (CQorEditorApp* app = QorApp())
        app->FillGradient(&dc, client);
}
