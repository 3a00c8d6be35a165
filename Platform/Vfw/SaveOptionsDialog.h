// The compression options dialog that AVISaveOptions shows for a video
// stream when no other chooser is installed.
#pragma once

#include "Vfw.h"

constexpr int kAviOptionsCompressor = 1001;
constexpr int kAviOptionsQuality = 1002;
constexpr int kAviOptionsKeyFrames = 1003;

// Modeless (its owner destroys it); OK fills the options.
HWND CreateAviSaveOptionsDialog(HWND parent, AVICOMPRESSOPTIONS* options);
// Modal: true for OK, with the options filled.
bool RunAviSaveOptionsDialog(HWND parent, AVICOMPRESSOPTIONS* options);
