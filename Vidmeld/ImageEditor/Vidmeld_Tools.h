// The tools page of the task-page container.
// Until its own work lands it stands in as a panel holding its owner's
// links.
#pragma once

#include "Vidmeld/Shell/TaskPageStandIn.h"
#include "Vidmeld/res/resource.h"

class CVidmeld_Tools : public CTaskPageStandIn {
public:
    explicit CVidmeld_Tools(CWnd* parent = nullptr) : CTaskPageStandIn(IDD_TOOLS, parent) {}
};
