// The outside transcoder's report as the media operations read it: the
// stream lines and the input's duration (a video and an audio reading) and
// the length of the final report. The first input byte picks the reader.
#include "fuzz/FuzzSupport.h"

#include "ReUse/MediaManager.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize)
{
    const fuzzing::Selected in = fuzzing::Select(input, inputSize);
    const CString text(reinterpret_cast<const char*>(in.data), static_cast<int>(in.size));
    ClipRecord clip;
    std::vector<QorAudioHeader> audio;
    std::vector<QorVideoHeader> video;
    switch (in.selector % 3) {
    case 0:
        CMediaManager::ParseVideoLogText(text, &clip, &audio, &video);
        break;
    case 1:
        CMediaManager::ParseAudioLogText(text, &clip, &audio);
        break;
    case 2:
        if (CMediaManager::ParseReportLength(text) < -1)
            std::abort();
        break;
    }
    // Lengths are whole milliseconds of a real time, never negative.
    if (clip.SourceLength() < 0)
        std::abort();
    return 0;
}
