// The zoom-and-pan page, a member of the task-page container without a window.
// Until its own work lands it stands in as a panel holding its owner's
// links.
#pragma once

#include "Vidmeld/Shell/TaskPageStandIn.h"
#include "Vidmeld/res/resource.h"

class CZoomNPanDlg : public CTaskPageStandIn {
public:
    explicit CZoomNPanDlg(CWnd* parent = nullptr) : CTaskPageStandIn(0, parent) {}

    // The page's commands the main window's menu reaches.
    void OnAdd() {}
    void RemoveSelected() {}
    void RemoveAll() {}
    void OnApplySmartZoomToClip() {}
    void OnApplySmartZoomToTimeline() {}
};
