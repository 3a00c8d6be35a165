// The media reader over arbitrary bytes taken as a media file: the open,
// picture grabs with and without the black skip, a seek, the stream
// values, and the sound conversion read in pieces. The first byte picks the
// file name's extension (which steers the libraries' probing) and the seek
// time.
#include "fuzz/FuzzSupport.h"

#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/kvtFFMpeg/MediaReader.h"

#include "Platform/GdiPlus/GdiPlus.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kExtensions[] = {".mp4", ".avi", ".mkv", ".ts", ".mov", ".wav", ".mp3", ".bin"};
    const fuzzing::Selected input = fuzzing::Select(data, size);
    const std::string path =
        fuzzing::WriteScratchFile(std::string("media") + kExtensions[input.selector % 8], input.data, input.size);
    InitFFmpegOnce("");

    CMediaReader reader;
    if (reader.Open(path.c_str()) == 1) {
        for (int stream = 0; stream < reader.GetStreamCount() && stream < 4; ++stream) {
            reader.GetStreamDurationMs(stream);
            delete[] reader.GetStreamCodecName(stream);
        }
        const int video = reader.GetFirstVideoStream();
        for (int i = 0; i < 4; ++i) {
            Gdiplus::Bitmap* bitmap = nullptr;
            reader.GrabFrame(video < 0 ? 0 : video, &bitmap, i == 1);
            delete bitmap;
        }
        reader.Seek(static_cast<double>((input.selector >> 3) * 100));
        Gdiplus::Bitmap* bitmap = nullptr;
        reader.GrabFrame(video < 0 ? 0 : video, &bitmap, 0);
        delete bitmap;
    }
    reader.Close();

    CMediaReader sound;
    if (sound.ExtractAudioToWav(path.c_str(), nullptr, 22050, 1) == 1) {
        for (int i = 0; i < 3; ++i) {
            uint8_t* buffer = nullptr;
            int bytes = 0;
            sound.ReadAudio(0, 0, 250000, 0, &buffer, &bytes, nullptr);
            delete[] buffer;
            if (!buffer)
                break;
        }
    }
    sound.DeleteTempWav();
    return 0;
}
