// Pixels of a real X11 display's root window, for screen contexts while
// the windows are presented there. Kept apart: the X headers' names clash
// with the window system's.
#pragma once

#include "Platform/Kernel/WinTypes.h"

// Opens our own connection to $DISPLAY; false when there is none.
bool OpenX11Grab();
void CloseX11Grab();
// Fills 32-bit top-down rows from the root window's top-left corner.
bool GrabX11Screen(BYTE* bits, int width, int height, int stride);
// The same from a point of the root window (a small area is cheap to ask).
bool GrabX11Area(int left, int top, BYTE* bits, int width, int height, int stride);
