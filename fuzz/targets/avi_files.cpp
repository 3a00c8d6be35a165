// The AVI reader over arbitrary bytes: the file information, the frame
// reader of the first video stream (uncompressed and "msvc" frames), the
// BMP dump of a frame, the duration, and the streams copied into a new
// file by the append tool.
#include "fuzz/FuzzSupport.h"

#include "ReUse/AVI/AVIFileManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzing::WriteScratchFile("in.avi", data, size);
    {
        CAVI reader;
        reader.Error(0);
        if (reader.Open(path.c_str()))
            for (int n = 0; n < 3; ++n)
                reader.ReadFrame(n);
    }
    AviVideoCursor cursor;
    if (OpenAviVideo(path.c_str(), cursor)) {
        cursor.position = cursor.length > 1 ? cursor.length - 1 : cursor.position;
        SaveAviFrameAsBmp(cursor, fuzzing::ScratchFile("frame.bmp").c_str());
        CloseAviVideo(cursor);
    }
    GetAviDurationSeconds(path.c_str());
    const std::string copy = fuzzing::ScratchFile("copy.avi");
    std::remove(copy.c_str());
    AppendAviFile(copy.c_str(), path.c_str());
    return 0;
}
