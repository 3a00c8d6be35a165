// The kit image's JPEG 2000 decoder in memory (code streams and JP2
// files), and the packed DIB of what it read.
#include "fuzz/FuzzSupport.h"

#include "Platform/ImageKit/KitImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImageKit::KitImage image;
    if (image.Decode(data, size, ImageKit::kFormatJpeg2000))
        image.PackedDib();
    return 0;
}
