/*
 * Replaces the tracker's own drawing with a repaint request and a mouse move, for m_pOwner or,
 * without one, the window passed in.
 */
#include "Vidmeld/ImageEditor/RectTracker_CatchScreen.h"

#include "Vidmeld/ImageEditor/CatchScreenDlg.h"

void CRectTracker_CatchScreen::DrawTrackerRect(LPCRECT, CWnd*, CDC*, CWnd* window)
{
    CWnd* target = m_pOwner ? m_pOwner : window;
    if (!target || !target->GetSafeHwnd())
        return;
    if (m_pOwner)
        m_pOwner->InvalidateOutsideHint();
    else
        target->Invalidate(TRUE);
    CPoint cursor;
    ::GetCursorPos(&cursor);
    // WM_MOUSEMOVE carries client coordinates.
    target->ScreenToClient(&cursor);
    target->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(cursor.x, cursor.y));
}
