// Records a camera, and optionally a sound input, into a video file by
// running one command line of the in-process transcoding engine: video from
// a capture device by index, sound from a sound capture device by name
// (the engine's device table maps both to the devices of this system).
#pragma once

#include "Platform/Kernel/AfxString.h"
#include "ReUse/kvtFFMpeg/FFMpeg.h"

#include <string>
#include <vector>

// What a camera recording is made of (the fields of the recording
// description that the recorder reads).
struct CameraRecordInfo {
    CString outputPath;
    int recordSound = 0;      // non-zero adds the sound input
    int sampleRate = 44100;   // "-ar"
    int channels = 2;         // "-ac"
    CString soundDevice;      // name of the sound capture device
    int videoDevice = 0;      // index of the video capture device
    int width = 640;
    int height = 480;
    int frameRateChoice = 0;  // 0: 25 frames per second, 1: 15, other: 5
};

class CCameraRecorder {
public:
    CCameraRecorder();
    virtual ~CCameraRecorder();
    CCameraRecorder(const CCameraRecorder&) = delete;
    CCameraRecorder& operator=(const CCameraRecorder&) = delete;

    // Runs the whole recording on the calling thread: TRUE when the engine's
    // run ended normally, FALSE when it failed.
    BOOL Record(const CameraRecordInfo& info);

    // The argument vector of a recording (no program name): each value one
    // argument, so paths and device names with blanks stay whole.
    static std::vector<std::string> BuildArguments(const CameraRecordInfo& info);
    static int FrameRate(int choice) { return choice == 0 ? 25 : choice == 1 ? 15 : 5; }

    CFFMpeg& Engine() { return m_engine; }

private:
    CFFMpeg m_engine;
};
