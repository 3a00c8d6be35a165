// Our image decoders through the codec entry (BMP, ICO/CUR, GIF, PNG,
// JPEG, TIFF by their signatures), and the device-independent bitmap form
// of resources and icons.
#include "fuzz/FuzzSupport.h"

#include "Platform/GdiPlus/Codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Gdiplus::Internal::ImageData image;
    Gdiplus::Internal::DecodeImage(data, size, image);
    Gdiplus::Internal::ImageData dib;
    Gdiplus::Internal::DecodeDib(data, size, 0, false, dib);
    Gdiplus::Internal::ImageData masked;
    Gdiplus::Internal::DecodeDib(data, size, 0, true, masked);
    return 0;
}
