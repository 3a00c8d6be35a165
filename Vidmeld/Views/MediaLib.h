// The media library page of the task-page container.
// Until its own work lands it stands in as a panel holding its owner's
// links.
#pragma once

#include "Vidmeld/Shell/TaskPageStandIn.h"
#include "Vidmeld/res/resource.h"

class CMediaLib : public CTaskPageStandIn {
public:
    explicit CMediaLib(CWnd* parent = nullptr) : CTaskPageStandIn(IDD_MEDIALIB, parent) {}
};
