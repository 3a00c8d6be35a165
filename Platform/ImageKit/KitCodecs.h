// The kit's codecs in memory: JPEG through libjpeg and JPEG 2000 through
// libopenjp2 (what they write and read is described at KitImage::Encode
// and KitImage::Decode). Internal to the kit.
#pragma once

#include "Platform/ImageKit/KitImage.h"

#include <string>
#include <vector>

namespace ImageKit {

bool EncodeKitJpeg(const KitImage& image, std::vector<BYTE>& out, std::string& error);
bool DecodeKitJpeg(const BYTE* data, size_t size, KitImage& image, ExifInfo& exif, std::string& error);
bool EncodeKitJpeg2000(const KitImage& image, std::vector<BYTE>& out, std::string& error);
bool DecodeKitJpeg2000(const BYTE* data, size_t size, KitImage& image, std::string& error);

} // namespace ImageKit
