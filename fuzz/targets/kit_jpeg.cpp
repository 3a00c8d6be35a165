// The kit image's JPEG decoder in memory (with its EXIF walk), and the
// packed DIB of what it read.
#include "fuzz/FuzzSupport.h"

#include "Platform/ImageKit/KitImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImageKit::KitImage image;
    if (image.Decode(data, size, ImageKit::kFormatJpeg))
        image.PackedDib();
    return 0;
}
