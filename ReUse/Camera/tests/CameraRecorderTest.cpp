// The camera recorder: its argument vectors, and a recording from test
// sources that stand in for the camera and the microphone through the
// engine's device table.
#include "ReUse/Camera/CameraRecorder.h"
#include "ReUse/kvtFFMpeg/DeviceInput.h"
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/kvtFFMpeg/FFApi.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace {

// Checks the recorder at two levels: first the argument vector built from a CameraRecordInfo, then
// whole runs of Record through the engine. No camera or microphone is needed, because a device
// input hook rewrites the format and name of each input just before it is opened. The finished
// recording is judged from outside by ffprobe. The hook is set through a free function and not on
// the recorder, so each test that sets it also clears it.
TEST(CameraRecorder, ArgumentTable)
{
    struct Case {
        int choice;
        const char* rate;
    };
    // Choice 0 must give 25 frames a second, 1 give 15 and 7 give 5. The rate stands before the
    // first "-i", which makes it an option of the camera input and not of the output.
    for (const Case& c : {Case{0, "25"}, Case{1, "15"}, Case{7, "5"}}) {
        CameraRecordInfo info;
        info.frameRateChoice = c.choice;
        // The blanks in the path and in the sound device's name check that each stays one element
        // of the vector, with no quotes added.
        info.outputPath = "C:\\My Videos\\cam 1.mp4";
        info.videoDevice = 2;
        info.width = 320;
        info.height = 240;
        const auto plain = CCameraRecorder::BuildArguments(info);
        EXPECT_EQ((std::vector<std::string>{"-r", c.rate, "-f", "vfwcap", "-i", "2", "-s", "320x240", "-pix_fmt",
                                            "yuv420p", "C:\\My Videos\\cam 1.mp4"}),
                  plain);
        // The same info is used again with sound switched on, so the only difference is the second
        // input: eight more elements between the camera's "-i 2" and the output's "-s", 11 + 8 =
        // 19.
        info.recordSound = 1;
        info.channels = 1;
        info.sampleRate = 22050;
        info.soundDevice = "Microphone (USB Audio)";
        const auto sound = CCameraRecorder::BuildArguments(info);
        // An assertion on the count comes first, so a missing or extra argument stops the test
        // with a plain number before the long vectors are compared.
        ASSERT_EQ(19u, sound.size());
        EXPECT_EQ((std::vector<std::string>{"-r", c.rate, "-f", "vfwcap", "-i", "2", "-f", "dshow", "-ac", "1", "-ar",
                                            "22050", "-i", "audio=Microphone (USB Audio)", "-s", "320x240",
                                            "-pix_fmt", "yuv420p", "C:\\My Videos\\cam 1.mp4"}),
                  sound);
    }
}

TEST(CameraRecorder, RecordsTestSourcesThroughTheDeviceTable)
{
    InitFFmpegOnce("");
    if (!GetFFApi())
        GTEST_SKIP() << "no FFmpeg libraries";
    // The camera and the microphone: test sources as numbered pictures and
    // raw sound, in formats that take the device options ("-r", "-ac",
    // "-ar") as the capture devices do.
    testfiles::TempFolder folder;
    const std::string rawVideo = testfiles::HostSpelling(folder.File("camera%03d.png"));
    const std::string rawSound = testfiles::HostSpelling(folder.File("microphone.pcm"));
    // 25 pictures a second for 2 seconds make 50 numbered files, the number of frames the
    // recording is expected to hold at the end.
    ASSERT_EQ(0, testfiles::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc=size=320x240:rate=25:duration=2", rawVideo}));
    // Raw sound has no header to tell its rate or channels. They are made here as 22050 Hz mono,
    // and the info below has to ask for the same values.
    ASSERT_EQ(0, testfiles::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "sine=frequency=440:sample_rate=22050:duration=2", "-f", "s16le", "-ac", "1",
                                     rawSound}));
    // The lambda holds references to rawVideo and rawSound, so it has to be cleared while they
    // still exist. It also checks the name the recorder asked for: "0" for the camera, since
    // videoDevice is left at its default, and the "audio=" prefix for the microphone.
    SetDeviceInputHook([&](std::string& format, std::string& name) {
        const bool camera = format == "vfwcap";
        EXPECT_EQ(camera ? "0" : "audio=Built-in Microphone", name);
        format = camera ? "image2" : "s16le";
        name = camera ? rawVideo : rawSound;
        return true;
    });
    CameraRecordInfo info;
    info.outputPath = folder.File("cam record.mkv");
    info.width = 320;
    info.height = 240;
    info.recordSound = 1;
    info.channels = 1;
    info.sampleRate = 22050;
    info.soundDevice = "Built-in Microphone";
    CCameraRecorder recorder;
    std::string log;
    recorder.Engine().SetLogSink([&](int level, const char* text) {
        // Lower levels are more severe in FFmpeg, and 24 is its warning level. Warnings and errors
        // are kept, to be shown if the recording fails.
        if (level <= 24)
            log += text;
    });
    EXPECT_TRUE(recorder.Record(info)) << log;
    SetDeviceInputHook(nullptr);
    const std::string path = testfiles::HostSpelling(info.outputPath);
    // Only width, height and the sound settings were set above. The 25/1 rate therefore comes from
    // the default frame rate choice, and yuv420p from the recorder's own arguments.
    const auto video = testfiles::RunToolCapturing(
        {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
         "stream=width,height,pix_fmt,r_frame_rate:format=duration", "-of", "default=nw=1", path},
        STDOUT_FILENO);
    EXPECT_NE(std::string::npos, video.text.find("width=320")) << video.text;
    EXPECT_NE(std::string::npos, video.text.find("height=240")) << video.text;
    EXPECT_NE(std::string::npos, video.text.find("pix_fmt=yuv420p")) << video.text;
    EXPECT_NE(std::string::npos, video.text.find("r_frame_rate=25/1")) << video.text;
    const auto audio = testfiles::RunToolCapturing({"ffprobe", "-v", "error", "-select_streams", "a:0",
                                                    "-show_entries", "stream=sample_rate,channels", "-of",
                                                    "default=nw=1", path},
                                                   STDOUT_FILENO);
    EXPECT_NE(std::string::npos, audio.text.find("sample_rate=22050")) << audio.text;
    EXPECT_NE(std::string::npos, audio.text.find("channels=1")) << audio.text;
    // With "-count_frames" ffprobe decodes the stream and counts what it reads, so the 50 is the
    // number of frames really in the file and not a figure from a header.
    const auto frames = testfiles::RunToolCapturing({"ffprobe", "-v", "error", "-count_frames", "-select_streams",
                                                     "v:0", "-show_entries", "stream=nb_read_frames", "-of",
                                                     "default=nw=1", path},
                                                    STDOUT_FILENO);
    EXPECT_NE(std::string::npos, frames.text.find("nb_read_frames=50")) << frames.text;
}

TEST(CameraRecorder, AFailedRunIsReported)
{
    InitFFmpegOnce("");
    if (!GetFFApi())
        GTEST_SKIP() << "no FFmpeg libraries";
    // The input is sent to lavfi under the name of a filter that does not exist, so the opening
    // fails inside the engine. Record has to turn that into FALSE instead of ending the process.
    SetDeviceInputHook([](std::string& format, std::string& name) {
        format = "lavfi";
        name = "no_such_source_filter";
        return true;
    });
    testfiles::TempFolder folder;
    CameraRecordInfo info;
    info.outputPath = folder.File("never.mkv");
    CCameraRecorder recorder;
    recorder.Engine().SetLogSink([](int, const char*) {});
    EXPECT_FALSE(recorder.Record(info));
    SetDeviceInputHook(nullptr);
}

} // namespace
