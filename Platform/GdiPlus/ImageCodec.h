// The lists of image encoders and decoders, as GDI+ hands them out: BMP,
// JPEG, GIF, TIFF and PNG can be written; those and icons can be read.
// The caller asks for the count and byte size first, then passes a buffer
// of that size.
#pragma once

#include "Platform/GdiPlus/GdiPlusTypes.h"

namespace Gdiplus {

Status GetImageEncodersSize(UINT* numEncoders, UINT* size);
Status GetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders);
Status GetImageDecodersSize(UINT* numDecoders, UINT* size);
Status GetImageDecoders(UINT numDecoders, UINT size, ImageCodecInfo* decoders);

} // namespace Gdiplus
