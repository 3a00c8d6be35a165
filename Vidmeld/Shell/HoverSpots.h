// The hot spots of a page (menu icons, tool buttons): each redrawn as the
// cursor enters or leaves it, its hint shown beneath it as the cursor
// enters, and the page's hover timer started while the cursor is over one
// so that the page hears when it has left.
#pragma once

#include "Vidmeld/Shell/QorEditor.h"

#include <vector>

struct HoverSpot {
    const CRect* rect;
    CString hint;
};

// The hint beneath a spot of the page, for two seconds.
inline void ShowSpotHint(CWnd* page, const CString& text, const CRect& rect)
{
    CQorEditorApp* app = QorApp();
    if (!app || !app->m_dlgHelpTip.GetSafeHwnd())
        return;
    CPoint at(rect.left, rect.bottom + 1);
    page->ClientToScreen(&at);
    app->m_dlgHelpTip.SetTipText(text);
    app->m_dlgHelpTip.ShowAt(at.x, at.y, 2000);
}

// The hover timer's tick: the cursor read again, the spots it entered or
// left redrawn, the page's last cursor point updated. Whether the cursor
// was over a spot at the last point, and whether it is now.
struct HoverChange {
    bool wasInside, isInside;
};
inline HoverChange ReadHoverSpots(CWnd* page, CPoint& lastMouse, const std::vector<const CRect*>& spots)
{
    CPoint now;
    ::GetCursorPos(&now);
    page->ScreenToClient(&now);
    const CPoint before = lastMouse;
    lastMouse = now;
    HoverChange change{false, false};
    for (const CRect* spot : spots) {
        if (spot->PtInRect(before) != spot->PtInRect(now))
            page->InvalidateRect(spot, TRUE);
        change.wasInside = change.wasInside || spot->PtInRect(before);
        change.isInside = change.isInside || spot->PtInRect(now);
    }
    return change;
}

// The cursor moved to point (the page's last cursor point before it).
inline void TrackHoverSpots(CWnd* page, CPoint point, CPoint& lastMouse, int& hoverTimer, UINT_PTR timerId,
                            const std::vector<HoverSpot>& spots)
{
    bool inside = false;
    for (const HoverSpot& spot : spots) {
        const bool was = spot.rect->PtInRect(lastMouse) != FALSE, is = spot.rect->PtInRect(point) != FALSE;
        if (was != is)
            page->InvalidateRect(spot.rect, TRUE);
        if (is && !was)
            ShowSpotHint(page, spot.hint, *spot.rect);
        inside = inside || is;
    }
    if (inside && hoverTimer == -1)
        hoverTimer = static_cast<int>(page->SetTimer(timerId, 80, nullptr));
    lastMouse = point;
}
