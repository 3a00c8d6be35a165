// The task page's base: painting with the panel background.

#include "Vidmeld/Shell/TaskPageBase.h"

#include "Vidmeld/Shell/QorEditor.h"

BEGIN_MESSAGE_MAP(CTaskPageBase, CDialog)
    ON_WM_PAINT()
END_MESSAGE_MAP()

void CTaskPageBase::OnPaint()
{
    CPaintDC dc(this);
    if (CQorEditorApp* app = QorApp())
        app->FillPanelBackground(this, &dc);
}
