// The parts of a packed device-independent bitmap (a 40-byte or longer
// BITMAPINFOHEADER, its colour table, then the pixel rows) that the colour
// quantizer and the colour count read, checked against the bytes given.
#pragma once

#include "Platform/Gdi/WinGdi.h"

#include <cstddef>

struct PackedDibRows {
    UINT width = 0;
    UINT height = 0;
    UINT bits = 0;
    UINT rowLength = 0;        // ((bits x width + 31) / 32) x 4
    UINT rowPadding = 0;       // rowLength - (bits x width + 7) / 8
    const BYTE* table = nullptr; // the colour table right after the header
    const BYTE* rows = nullptr;  // header size + biClrUsed x 4 bytes from the start
};

// False when the header is short or odd (no width or height, more than
// 65535 a side) or the rows or the colour table that 1, 4 and 8 bits read
// (2^bits entries; biClrUsed 0 means 2^bits) run past the bytes given.
// The height's sign (top-down rows) is ignored.
bool ReadPackedDib(const BYTE* dib, size_t size, PackedDibRows& out);
