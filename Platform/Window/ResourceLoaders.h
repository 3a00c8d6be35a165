// Pictures from resource modules and files: bitmaps, icons and cursors.
// Bitmaps come back as 32-bit DIB sections; icons and cursors as the
// window system's cursor handles (Cursors.h).
#pragma once

#include "Platform/Resource/WinResource.h"
#include "Platform/Window/WinUser.h"

#ifndef IMAGE_BITMAP
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#endif

#ifndef LR_DEFAULTCOLOR
#define LR_DEFAULTCOLOR 0x00000000
#endif
#ifndef LR_LOADFROMFILE
#define LR_MONOCHROME 0x00000001
#define LR_LOADFROMFILE 0x00000010
#define LR_LOADTRANSPARENT 0x00000020
#define LR_DEFAULTSIZE 0x00000040
#define LR_CREATEDIBSECTION 0x00002000
#define LR_SHARED 0x00008000
#endif

// A bitmap resource of the module; null when there is none or it is damaged.
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);
// A bitmap, icon or cursor from the module, or with LR_LOADFROMFILE from
// the .bmp, .ico or .cur file that name gives (a cursor also from an
// animated .ani file: its first frame). For icons and cursors the
// image closest to cx x cy is taken (0 x 0: with LR_DEFAULTSIZE the
// system size, else the first image). A null module without
// LR_LOADFROMFILE gives the system icons and cursors.
HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags);
// A cursor from a .cur file, from the first frame of an animated .ani file,
// or from an icon file with its hotspot at the image's centre; the image
// closest to the system cursor size.
HCURSOR LoadCursorFromFileA(LPCSTR fileName);

namespace winsys {
// The icon or cursor group resource of a module (LoadIconA, LoadCursorA
// with a module).
HICON LoadIconFromModule(HINSTANCE instance, LPCSTR name, bool cursor, int cx, int cy);
} // namespace winsys
