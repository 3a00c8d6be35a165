// The image-filter page of the task-page container.
// Until its own work lands it stands in as a panel holding its owner's
// links.
#pragma once

#include "Vidmeld/Shell/TaskPageStandIn.h"
#include "Vidmeld/res/resource.h"

class CImageFilterDlg : public CTaskPageStandIn {
public:
    explicit CImageFilterDlg(CWnd* parent = nullptr) : CTaskPageStandIn(IDD_IMAGEFILTER, parent) {}
};
