// The play clock's prepared files: the input after its first byte is an own
// recording that the clock turns into numbered frame pictures (the first
// byte picks the in-point and the length asked for), the way it prepares a
// project's recordings before playing; every picture folder it leaves is
// removed again.
#include "fuzz/FuzzSupport.h"

#include "ReUse/kvtTimeline/AVPlayer.h"
#include "ReUse/kvtTimeline/ProjectRecords.h"

#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzzing::Selected in = fuzzing::Select(data, size);
    const std::string recording = fuzzing::WriteScratchFile("take.trc", in.data, in.size);
    const std::string folder = fuzzing::ScratchFile("prepared");
    std::filesystem::create_directories(folder);
    const int64_t inPoints[4] = {0, 150, -1, std::numeric_limits<int64_t>::max()};
    const int64_t lengths[4] = {1000, 1, 0, 400};
    PlayItem item;
    std::snprintf(item.path, sizeof item.path, "%s", recording.c_str());
    item.kind = kTrackVideo;
    item.ownRecording = 1;
    item.inPoint = inPoints[in.selector % 4];
    item.length = lengths[in.selector / 4 % 4];
    {
        CAVPlayer clock;
        clock.m_folders[1] = folder.c_str();
        clock.m_playlist = {&item};
        clock.m_entryKinds = {kTrackVideo};
        clock.PrepareFrameFiles();
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
