// DIB sections for the layers built on this one.
#pragma once

#include "Platform/Gdi/WinGdi.h"

// A DIB section as CreateDIBSection makes it (DIB_RGB_COLORS, no file
// mapping), but with its pixels left as the allocator gives them: for a
// caller that writes every byte of every row before anyone reads them.
HBITMAP CreateDIBSectionForOverwrite(const BITMAPINFO* info, void** bits);
