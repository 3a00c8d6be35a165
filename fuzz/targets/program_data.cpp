// Enciphered program data: texts, pictures and cursors read through the
// program data key, and the whole-file and range forms of the cipher. The
// first input byte picks the reader.
#include "fuzz/FuzzSupport.h"

#include "ReUse/EncryptAppDataManager_VideoEditor.h"

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Window/Cursors.h"
#include "Platform/Window/WinUser.h"
#include "ReUse/AES/AesManager.h"

#include <memory>

// Runs one reader per input over a scratch file that holds the selected bytes, with the selector
// modulo 5 choosing the case. GDI+ is started before any case because the image reader hands back
// a GDI+ object. Whatever a reader returns is released within its own case, since the process
// calls this function many times.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize)
{
    // The static initializer runs on the first call only, so later inputs share one GDI+ session.
    static const ULONG_PTR token = [] {
        ULONG_PTR t = 0;
        Gdiplus::GdiplusStartupInput startup;
        Gdiplus::GdiplusStartup(&t, &startup, nullptr);
        return t;
    }();
    (void)token;
    const fuzzing::Selected in = fuzzing::Select(input, inputSize);
    const CString path(fuzzing::WriteScratchFile("in.dat", in.data, in.size).c_str());
    switch (in.selector % 5) {
    case 0: {
        CString text;
        ReadEncryptedText(path, text);
        CStringArray lines;
        ReadEncryptedTextLines(path, "\r\n", lines);
        break;
    }
    case 1: {
        std::unique_ptr<Gdiplus::Image> image(LoadEncryptedImage(path));
        break;
    }
    case 2:
        if (HCURSOR cursor = LoadEncryptedCursor(path))
            DestroyCursor(cursor);
        break;
    case 3: {
        void* buffer = nullptr;
        int length = 0;
        // The buffer is freed only after a successful call, and through a BYTE pointer because
        // delete[] cannot work on void*. The second call reuses both variables.
        if (DecryptFileData(path, GetDataFileKey(), 3, 40, &buffer, &length))
            delete[] static_cast<BYTE*>(buffer);
        if (DecryptFileData(path, GetDataFileKey(), 0, 0, &buffer, &length))
            delete[] static_cast<BYTE*>(buffer);
        break;
    }
    // Only remainder 4 lands here, for example a selector of 9.
    default:
        DecryptDataFileToFile(path, CString(fuzzing::ScratchFile("plain.out").c_str()));
        break;
    }
    return 0;
}
