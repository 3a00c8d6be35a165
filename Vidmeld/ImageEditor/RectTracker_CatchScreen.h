// The selection tracker of the screenshot tool: instead of drawing its own
// rubber band it repaints the tool and sends it a mouse move, so that the
// selection, the information box and the hint follow a drag.
#pragma once

#include "Platform/Afx/AfxCommonControls.h"

class CCatchScreenDlg;

class CRectTracker_CatchScreen : public CRectTracker {
public:
    CRectTracker_CatchScreen() = default;
    CRectTracker_CatchScreen(LPCRECT rect, UINT style) : CRectTracker(rect, style) {}

    void DrawTrackerRect(LPCRECT rect, CWnd* clipTo, CDC* dc, CWnd* window) override;

    CCatchScreenDlg* m_pOwner = nullptr;
};
