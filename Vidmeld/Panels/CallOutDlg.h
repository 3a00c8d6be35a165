// The callouts page, a member of the task-page container without a window.
// Until its own work lands it stands in as a panel holding its owner's
// links.
#pragma once

#include "Vidmeld/Shell/TaskPageStandIn.h"
#include "Vidmeld/res/resource.h"

class CCallOutDlg : public CTaskPageStandIn {
public:
    explicit CCallOutDlg(CWnd* parent = nullptr) : CTaskPageStandIn(0, parent) {}
};
