// The MP3 engine's locating run and the splicer: the input is an MP3 file,
// located at several times, read as segments and appended to a copy of
// itself; the engine's tag handling of the first frame and of ID3 tags in
// the stream runs on the way.
#include "fuzz/FuzzSupport.h"

#include "ReUse/Audio/MP3/Mad/Mp3Splice.h"
#include "mp3engine/Mp3Engine.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize)
{
    const std::string file = fuzzing::WriteScratchFile("in.mp3", input, inputSize);
    const std::string track = fuzzing::WriteScratchFile("track.mp3", input, inputSize);
    for (double t : {0.0, 0.05, 1.0})
        LocateMp3Frame(file.c_str(), t);
    unsigned char* buffer = nullptr;
    ReadMp3Segment(file.c_str(), 0.02, 0.5, &buffer);
    delete[] buffer;
    InsertMp3Segment(file.c_str(), track.c_str());
    GetMp3Duration(file.c_str());
    // A full decode to the null sound output, with the tags read first.
    std::string name = file;
    char a0[] = "progfile", a1[] = "-Q", a2[] = "-o", a3[] = "null:";
    char* play[] = {a0, a1, a2, a3, name.data(), nullptr};
    Mp3EnginePlayLast(5, play);
    return 0;
}
