// The timeline file of a project: the image reader, and the manager's load
// with the lengths and lookups that sum what the file holds, then a save.
#include "fuzz/FuzzSupport.h"

#include "ReUse/kvtTimeline/QorProjManager.h"
#include "ReUse/kvtTimeline/TimelineFile.h"

#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TimelineSet set;
    if (ReadTimelineImage(data, size, set))
        WriteTimelineImage(set);

    const std::string file = fuzzing::WriteScratchFile("in.vdproj", data, size);
    CQorProjManager manager;
    if (manager.LoadTimeline(CString(file.c_str()))) {
        manager.UpdateTimelineLength();
        manager.GetTimelineDuration();
        if (TimelineItem* timeline = manager.GetCurrentTimeline()) {
            const int tracks = static_cast<int>(timeline->tracks.size());
            for (int track = 0; track < tracks && track < 64; ++track) {
                manager.GetTrackLength(track);
                for (int64_t time : {int64_t(0), int64_t(1000), std::numeric_limits<int64_t>::max(),
                                     std::numeric_limits<int64_t>::min()})
                    manager.FindClipIndexAt(track, time);
                manager.GetMediaFileNameAtTime(500);
            }
        }
        manager.SaveTimelineAs(CString(fuzzing::ScratchFile("out.vdproj").c_str()));
    }
    return 0;
}
