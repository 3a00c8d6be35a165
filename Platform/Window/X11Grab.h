// A connection of our own to a real X11 display while the windows are
// presented there: the root window's pixels for screen contexts, and the
// hot keys grabbed on the root window. Kept apart: the X headers' names
// clash with the window system's.
#pragma once

#include "Platform/Kernel/WinTypes.h"

#include <utility>
#include <vector>

// Keeps Xlib from ending the process when a connection to the display
// breaks (the display went away): the break is noted instead, and the
// connection's calls do nothing from then on. For the presentation's
// connection (an Xlib Display*); our own is watched as it opens.
void WatchX11Connection(void* display);
// Whether a watched connection has broken.
bool X11ConnectionLost();
// Makes a call into the display's libraries that is left at once when a
// connection breaks inside it (also one the call opens, not yet watched):
// the libraries would otherwise go on with the answers that failed (some
// use them unchecked, some wait for an event without end). The call must be
// plain C code that holds nothing of ours (no lock, no object to destroy);
// the broken connection is not used again (the libraries may hold its
// lock). False when the connection broke, before or inside the call.
bool CallLeftOnConnectionBreak(void (*call)(void*), void* context);

// Opens our own connection to $DISPLAY; false when there is none.
bool OpenX11Grab();
void CloseX11Grab();
// Fills 32-bit top-down rows from the root window's top-left corner.
bool GrabX11Screen(BYTE* bits, int width, int height, int stride);
// The same from a point of the root window (a small area is cheap to ask).
bool GrabX11Area(int left, int top, BYTE* bits, int width, int height, int stride);

// Hot keys on the same connection: the keys (MOD_* bits, virtual key) are
// grabbed on the root window, so that they reach us while another
// program's window has the focus; keys that were grabbed before and are
// not in the list are let go. Keys another client holds stay ungrabbed.
void SetX11HotKeyGrabs(const std::vector<std::pair<UINT, UINT>>& keys);
// The next grabbed key that was pressed, if one is waiting.
bool NextX11HotKey(UINT* modifiers, UINT* virtualKey);
