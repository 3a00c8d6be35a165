// The WAV appender of the AVI writer over arbitrary bytes taken as a WAV
// file: the chunk walk, the format checks and the sound stream written.
#include "fuzz/FuzzSupport.h"

#include "ReUse/AVI/AVIFileManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string wav = fuzzing::WriteScratchFile("in.wav", data, size);
    const std::string avi = fuzzing::ScratchFile("out.avi");
    std::remove(avi.c_str());
    if (AviWriter* writer = OpenAviWriter(avi.c_str(), 40, nullptr)) {
        AppendWavToAvi(writer, wav.c_str(), SND_FILENAME);
        AppendWavToAvi(writer, wav.c_str(), SND_FILENAME);
        CloseAviWriter(writer);
    }
    return 0;
}
