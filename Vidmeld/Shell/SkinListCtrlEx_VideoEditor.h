// The report list of the application's panels: the skinned report list
// with a flat grey header, white heading text and 16-pixel rows.
#pragma once

#include "ReUse/Control/SkinListEx/SkinListCtrlEx.h"

class CSkinListCtrlEx_VideoEditor : public CSkinListCtrlEx {
public:
    CSkinListCtrlEx_VideoEditor();
    ~CSkinListCtrlEx_VideoEditor() override = default;
};
