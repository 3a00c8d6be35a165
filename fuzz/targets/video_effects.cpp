// Every video effect (ids 0 to 106) on parameter blocks as a project file stores
// them: byte 0 picks the id, bytes 1 and 2 the frame size (1 to 64 each),
// bytes 3 to 6 the effect rectangle (signed, around the frame), and the
// rest is the block.
#include "fuzz/FuzzSupport.h"

#include "Vidmeld/Effects/VideoEffectManager.h"

#include "Platform/GdiPlus/GdiPlus.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 7)
        return 0;
    static const CVideoEffectManager manager;
    const int id = data[0] % kVideoEffectCount;
    const int width = data[1] % 64 + 1, height = data[2] % 64 + 1;
    const int left = static_cast<int8_t>(data[3]), top = static_cast<int8_t>(data[4]);
    CRect rect(left, top, static_cast<int8_t>(data[5]) + width, static_cast<int8_t>(data[6]) + height);
    const std::vector<uint8_t> block(data + 7, data + size);
    Gdiplus::Bitmap frame(width, height, PixelFormat32bppARGB);
    Gdiplus::Bitmap* pointer = &frame;
    manager.RenderEffect(id, nullptr, &rect, &pointer, &block);
    // Effect 93 with an odd type swaps width and height.
    const bool swapped = id == 93 && frame.GetWidth() == UINT(height) && frame.GetHeight() == UINT(width);
    if (pointer != &frame || (!swapped && (frame.GetWidth() != UINT(width) || frame.GetHeight() != UINT(height))))
        std::abort();
    return 0;
}
