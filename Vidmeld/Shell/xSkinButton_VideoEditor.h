// The button of the application's dialogs and panes: the skin button in
// the application's grey scheme with shaded-band backgrounds.
#pragma once

#include "ReUse/Control/Button/xSkinButton.h"

class CxSkinButton_VideoEditor : public CxSkinButton {
public:
    CxSkinButton_VideoEditor();
    ~CxSkinButton_VideoEditor() override = default;
};
