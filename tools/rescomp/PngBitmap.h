// PNG pictures turned into bitmap resources: the device-independent bitmap
// (header and bottom-up rows, no file header) the bitmap loaders read.
#pragma once

#include "Platform/Resource/ResourceFormat.h"

#include <string>

namespace rescomp {

// True when the bytes begin with the PNG signature.
bool IsPng(const res::Bytes& file);

// Decodes a PNG into a bitmap resource: 24-bit rows when every pixel is
// opaque, else 32-bit rows with their alpha (a BITMAPV5HEADER with
// bit-field masks, so the loaders keep the fourth byte as alpha). False with
// a reason in error for a damaged or unreadable picture.
bool PngToBitmapResource(const res::Bytes& png, res::Bytes& dib, std::string& error);

} // namespace rescomp
