/*
 * Shows a child dialog whose one visible content is the panel background painted by the
 * application object.
 */
#include "Vidmeld/DataManDlg.h"

#include "Vidmeld/QorEditor.h"
#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CDataManDlg, CDialog)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CDataManDlg::CDataManDlg(CWnd* parent) : CDialog(IDD_DATAMAN, parent) {}

BOOL CDataManDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    return TRUE;
}

void CDataManDlg::OnPaint()
{
    // Constructing the paint DC validates the update region, so it comes before the application
    // check; otherwise WM_PAINT would keep coming back.
    CPaintDC dc(this);
    if (CQorEditorApp* app = QorApp())
        app->FillPanelBackground(this, &dc);
}
