// Cursors and icons with their pictures: made from cursor-file images held
// in memory, from bitmaps, or drawn by the window system for the system
// cursors and icons; copies of them; drawing them into device contexts.
#pragma once

#include "Platform/Window/WinUser.h"

#include <memory>
#include <vector>

#ifndef LR_DEFAULTCOLOR
#define LR_DEFAULTCOLOR 0x00000000
#endif

// The picture of a cursor or icon: straight-alpha 0xAARRGGBB pixels, rows
// top-down, and the hotspot (0, 0 for icons unless made otherwise).
struct CursorPicture {
    int width = 0;
    int height = 0;
    POINT hotspot{0, 0};
    std::vector<DWORD> argb;
};

// A cursor (icon FALSE) or icon from the bits of one image of a cursor or
// icon file: for a cursor the hotspot (two 16-bit words) comes first, then
// a 40-byte bitmap info header with its pixels and mask, or a whole PNG
// picture. Null, with ERROR_INVALID_PARAMETER, for bits that hold neither.
HICON CreateIconFromResourceEx(PBYTE bits, DWORD size, BOOL icon, DWORD version, int width, int height,
                               UINT flags);
// A new cursor or icon handle like the given one (owned by the caller),
// or null for a handle that is no cursor or icon.
HICON CopyIcon(HICON icon);
// A new cursor or icon from a picture (owned by the caller).
HICON CreateCursorFromPicture(const CursorPicture& picture, bool icon);
// The picture of a cursor or icon; null for a handle that is neither.
std::shared_ptr<const CursorPicture> GetCursorPicture(HCURSOR cursor);
