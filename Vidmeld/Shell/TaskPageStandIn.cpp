/*
 * Fills the page with the application's panel background, or paints nothing when there is no
 * application object.
 */
#include "Vidmeld/Shell/TaskPageStandIn.h"

#include "Vidmeld/Shell/QorEditor.h"

BEGIN_MESSAGE_MAP(CTaskPageStandIn, CDialog)
    ON_WM_PAINT()
END_MESSAGE_MAP()

void CTaskPageStandIn::OnPaint()
{
    // Constructed even when nothing is drawn, because it validates the update region.
    CPaintDC dc(this);
    if (CQorEditorApp* app = QorApp())
        app->FillPanelBackground(this, &dc);
}
