/*
 * Registers the pane's window with the application's project manager at initialisation and fills
 * its client area with m_clrFill when it paints.
 */
#include "Vidmeld/ImageEditor/LayerManDlg.h"

#include "ReUse/GdiDrawing/ShapePainter.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CLayerManDlg, CDialog)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CLayerManDlg::CLayerManDlg(CWnd* parent) : CDialog(IDD_LAYERMAN, parent) {}

BOOL CLayerManDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Registration needs m_hWnd, which the constructor does not have yet.
    if (CQorEditorApp* app = QorApp())
        app->m_projManager.AddView(m_hWnd);
    return TRUE;
}

void CLayerManDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    DrawShape(&dc, m_clrFill, m_clrFill, 0, &client);
}
