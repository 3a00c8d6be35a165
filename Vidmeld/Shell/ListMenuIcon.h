// The list-menu icon at the top-left corner of a task page: the panel
// background under it, drawn light while the cursor is over it, its hint
// shown as the cursor enters, the hover followed by a timer until the
// cursor has left, and a click on it opening the page's skin menu beside
// it. The page keeps the icon's place, the last cursor point and the
// timer; it hands them over with its messages.
#pragma once

#include "Vidmeld/Shell/HoverSpots.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/ResourceText.h"

struct ListMenuIcon {
    CRect& rect;
    CPoint& lastMouse;
    int& hoverTimer;
    UINT menuId;
    UINT hintId;
    UINT_PTR timerId;

    // The panel background and the icon.
    void Paint(CWnd* page, CDC* dc) const
    {
        if (CQorEditorApp* app = QorApp()) {
            app->FillPanelBackground(page, dc);
            if (rect.PtInRect(lastMouse))
                app->DrawListIconHot(dc, rect);
            else
                app->DrawListIcon(dc, rect);
        }
    }
    // The menu for a click on the icon; false for a click elsewhere.
    bool Click(CWnd* page, CPoint point) const
    {
        CQorEditorApp* app = QorApp();
        if (!rect.PtInRect(point) || !app)
            return false;
        app->m_dlgHelpTip.HideTip();
        CPoint at(rect.right, rect.bottom);
        page->ClientToScreen(&at);
        app->TrackSkinPopupMenu(at.x, at.y, menuId, page);
        return true;
    }
    void MouseMove(CWnd* page, CPoint point) const
    {
        TrackHoverSpots(page, point, lastMouse, hoverTimer, timerId, {{&rect, hintId}});
    }
    // The hover timer's tick; false for another timer.
    bool Tick(CWnd* page, UINT_PTR id) const
    {
        CQorEditorApp* app = QorApp();
        if (id != timerId || !app)
            return false;
        app->TrackHover(page, rect, &lastMouse, &hoverTimer);
        return true;
    }
};
