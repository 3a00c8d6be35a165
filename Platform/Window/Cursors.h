// Cursors made from cursor-file images held in memory, and copies of
// cursors. The window system keeps no picture for them: a cursor is a
// handle that the input layer can set, copy and destroy.
#pragma once

#include "Platform/Window/WinUser.h"

#ifndef LR_DEFAULTCOLOR
#define LR_DEFAULTCOLOR 0x00000000
#endif

// A cursor (icon FALSE) or icon from the bits of one image of a cursor or
// icon file: for a cursor the hotspot (two 16-bit words) comes first, then
// a 40-byte bitmap info header with its pixels or a whole PNG picture.
// Null, with ERROR_INVALID_PARAMETER, for bits that hold neither.
HICON CreateIconFromResourceEx(PBYTE bits, DWORD size, BOOL icon, DWORD version, int width, int height,
                               UINT flags);
// A new cursor or icon handle like the given one (owned by the caller),
// or null for a handle that is no cursor or icon.
HICON CopyIcon(HICON icon);
