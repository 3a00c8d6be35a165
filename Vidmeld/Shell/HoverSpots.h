// The hot spots of a page (menu icons, tool buttons): each redrawn as the
// cursor enters or leaves it, its hint shown beneath it as the cursor
// enters, and the page's hover timer started while the cursor is over one
// so that the page hears when it has left.
#pragma once

#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/ResourceText.h"

#include <vector>

// A spot and its hint: a resource text (hintId) or a text the page keeps
// (hint), read only as the cursor enters the spot.
struct HoverSpot {
    const CRect* rect;
    UINT hintId = 0;
    const CString* hint = nullptr;
    CString Hint() const { return hint ? *hint : LoadText(hintId); }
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

// The hover timer's tick is CQorEditorApp::TrackHover.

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
            ShowSpotHint(page, spot.Hint(), *spot.rect);
        inside = inside || is;
    }
    if (inside && hoverTimer == -1)
        hoverTimer = static_cast<int>(page->SetTimer(timerId, 80, nullptr));
    lastMouse = point;
}
