// Palette files: RIFF palettes and JASC text palettes of any length over
// tables of 16 and 256 entries.
#include "fuzz/FuzzSupport.h"

#include "Vidmeld/CxImageDlg/PaletteFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int entries : {16, 256}) {
        RGBQUAD palette[256] = {};
        ReadPaletteFile(data, size, palette, entries);
        WritePaletteFile(palette, entries);
    }
    return 0;
}
