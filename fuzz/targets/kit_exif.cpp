// The EXIF record of JPEG data: the walk over the marker segments and the
// camera's APP1 block read through libexif.
#include "fuzz/FuzzSupport.h"

#include "Platform/ImageKit/KitExif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImageKit::ExifInfo info;
    ImageKit::ReadJpegExif(data, size, info);
    return 0;
}
