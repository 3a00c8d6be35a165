/*
 * Builds the dialog from the IDD_LAYER template and leaves painting its background to the
 * application object, when there is one.
 */
#include "Vidmeld/ImageEditor/LayerDlg.h"

#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CLayerDlg, CDialog)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CLayerDlg::CLayerDlg(CWnd* parent) : CDialog(IDD_LAYER, parent) {}

void CLayerDlg::OnPaint()
{
    CPaintDC dc(this);
    if (CQorEditorApp* app = QorApp())
        app->FillPanelBackground(this, &dc);
}
