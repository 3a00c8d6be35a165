// Whole-row pixel conversions between the 24- and 32-bit layouts that the
// bitmap transfers, the GDI+ layer and the recording writer share. Rows are
// blue-green-red bytes; 32-bit rows carry a fourth byte (alpha or unused).
#pragma once

#include "Platform/Kernel/WinTypes.h"

namespace PixelRows {

// 32-bit pixels to 24-bit ones: the fourth byte is dropped.
void Pack32To24(const BYTE* in, BYTE* out, int width);
// 24-bit pixels to 32-bit ones with a fourth byte of 0.
void Expand24To32(const BYTE* in, BYTE* out, int width);
// 32-bit pixels composed over opaque black into 24-bit ones: straight
// alpha gives round(colour x alpha / 255), premultiplied alpha keeps the
// colour but never above the alpha. Opaque pixels copy as they are.
void OverBlack32To24(const BYTE* in, BYTE* out, int width, bool premultiplied);

} // namespace PixelRows
