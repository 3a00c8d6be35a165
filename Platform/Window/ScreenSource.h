// What screen contexts show: the windows composed in memory, or the real
// display's pixels while the windows are presented on one.
#pragma once

#include "Platform/Kernel/WinTypes.h"

// Fills 32-bit top-down rows from a real display; false when it could not.
using DisplayGrabber = bool (*)(BYTE* bits, int width, int height, int stride);
// The presentation installs its grabber while it shows the windows; null
// goes back to composing them in memory.
void SetDisplayGrabber(DisplayGrabber grabber);

namespace winsys {

// The screen refresher of the GDI: the display's grab, else the composition.
void RefreshScreen(BYTE* bits, int width, int height, int stride);

} // namespace winsys
