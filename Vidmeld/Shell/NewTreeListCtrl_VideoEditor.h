// The application's tree list: the tree list with a flat light-grey header.
#pragma once

#include "ReUse/Control/TreeList/NewTreeListCtrl.h"

class CNewTreeListCtrl_VideoEditor : public CNewTreeListCtrl {
public:
    CNewTreeListCtrl_VideoEditor();
    ~CNewTreeListCtrl_VideoEditor() override = default;
};
