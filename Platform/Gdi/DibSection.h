// DIB sections for the layers built on this one.
#pragma once

#include "Platform/Gdi/WinGdi.h"

// A DIB section as CreateDIBSection makes it (DIB_RGB_COLORS, no file
// mapping), but with its pixels left as the allocator gives them: for a
// caller that writes every byte of every row before anyone reads them.
HBITMAP CreateDIBSectionForOverwrite(const BITMAPINFO* info, void** bits);

// A DIB section as CreateDIBSection makes it (DIB_RGB_COLORS), on rows that
// the caller stores at `bits`, laid out as the header says: they are
// neither cleared nor freed with the section and must outlive it. With
// `fourthBytesFree` the caller reads back only the colours of its 32-bit
// rows, so drawing may leave any value in their fourth bytes.
HBITMAP CreateDIBSectionOnBits(const BITMAPINFO* info, void* bits, bool fourthBytesFree = false);

// The header of a 32-bit top-down BI_RGB DIB of width x height.
inline BITMAPINFO TopDownDibInfo32(int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}
