/*
 * Draws a folder path in a filled field whose ground is derived from the application's text
 * colour, so that text and ground are chosen together.
 */
#include "Vidmeld/Production/OutputFolderField.h"

#include "Platform/Gdi/TextCheck.h"
#include "Vidmeld/Shell/QorEditor.h"

COLORREF OutputFieldText()
{
    const CQorEditorApp* app = QorApp();
    // Black stands in when there is no application object.
    return app ? app->m_clrText : RGB(0, 0, 0);
}

COLORREF OutputFieldGround() { return textcheck::ReadableGround(kOutputFieldFill, OutputFieldText()); }

void DrawOutputFolderField(CDC& dc, const CRect& box, const CString& folder)
{
    dc.FillSolidRect(&box, OutputFieldGround());
    // Mode and colour are put back afterwards because the context is the caller's.
    const int mode = dc.SetBkMode(TRANSPARENT);
    const COLORREF old = dc.SetTextColor(OutputFieldText());
    CRect text = box;
    text.left += 4;
    text.right -= 2;
    dc.DrawText(folder, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_PATH_ELLIPSIS);
    dc.SetTextColor(old);
    dc.SetBkMode(mode);
}
