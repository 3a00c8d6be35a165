// Graph data extraction: a small picture and the settings of the extraction
// dialog, with the four axis ranges as any float a typed text can give
// (infinities, NaN, the extremes). The input's first bytes are the depth
// (1, 4, 8 or 24 bits), the width and height (1 .. 32), the flags, the
// threshold, the colour and the four ranges; the rest fills the palette and
// the pixels. The ranges the dialog refuses (GraphRangeError) are refused
// here too; every other extraction gives one line per column found.
#include "fuzz/FuzzSupport.h"

#include "Vidmeld/CxImageDlg/GraphDataExtraction.h"

#include <cstdlib>
#include <cstring>

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    float Float()
    {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= uint32_t(Byte()) << (8 * i);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in{data, size};
    const int depths[4] = {1, 4, 8, 24};
    const int bpp = depths[in.Byte() % 4];
    const int width = 1 + in.Byte() % 32, height = 1 + in.Byte() % 32;
    GraphDataSettings settings;
    const uint8_t flags = in.Byte();
    settings.grayMode = flags & 1;
    settings.outMinMax = (flags >> 1) & 1;
    settings.outAverage = (flags >> 2) & 1;
    settings.logX = (flags >> 3) & 1;
    settings.logY = (flags >> 4) & 1;
    settings.threshold = in.Byte();
    settings.matchColour = RGB(in.Byte(), in.Byte(), in.Byte());
    settings.xMin = in.Float();
    settings.xMax = in.Float();
    settings.yMin = in.Float();
    settings.yMax = in.Float();

    ImageKit::KitImage picture;
    if (!picture.Create(width, height, bpp))
        return 0;
    if (bpp <= 8)
        for (int i = 0; i < (1 << bpp); ++i)
            picture.SetPaletteColor(i, RGBQUAD{in.Byte(), in.Byte(), in.Byte(), 0});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (bpp <= 8)
                picture.SetPixelIndex(x, y, BYTE(in.Byte() % (1 << bpp)));
            else
                picture.SetPixelColor(x, y, RGBQUAD{in.Byte(), in.Byte(), in.Byte(), 0});
        }
    if (GraphRangeError(settings))
        return 0;
    const GraphData result = ExtractGraphData(picture, settings);
    if (result.points < 0 || result.points > width)
        std::abort();
    return 0;
}
