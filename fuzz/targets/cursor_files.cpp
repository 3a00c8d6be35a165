// The window layer's icon, cursor and animated cursor file readers: the
// input as a file loaded as an icon, as a cursor and through
// LoadCursorFromFileA, with the pictures read back.
#include "fuzz/FuzzSupport.h"

#include "Platform/Window/Cursors.h"
#include "Platform/Window/ResourceLoaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzing::WriteScratchFile("in.ani", data, size);
    for (UINT type : {IMAGE_ICON, IMAGE_CURSOR}) {
        if (HANDLE image = LoadImageA(nullptr, path.c_str(), type, 0, 0, LR_LOADFROMFILE)) {
            GetCursorPicture(static_cast<HCURSOR>(image));
            DestroyIcon(static_cast<HICON>(image));
        }
    }
    if (HCURSOR cursor = LoadCursorFromFileA(path.c_str())) {
        GetCursorPicture(cursor);
        DestroyCursor(cursor);
    }
    return 0;
}
