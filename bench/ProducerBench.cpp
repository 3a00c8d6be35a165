// The producer against Debian's ffmpeg tool on the same frames, whole
// process against whole process (this benchmark starts itself again with a
// task), in interleaved rounds with the median ratio (bench/Paired.h): a
// 10 s 1280x720 project of two tracks (a picture and a stereo tone)
// produced at 25 fps to an own recording (zlib frames and MP3 sound)
// through the play clock and the recording writer, against the tool's
// overlay of the same picture over black into "-c:v zmbv" (zlib frames)
// with MP3 sound, its picture decoded once. Checked in the run: both
// outputs hold as many frames.
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/QorMan/QorDecoder.h"
#include "ReUse/MediaManager.h"
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/kvtTimeline/AVProducer.h"
#include "ReUse/kvtTimeline/GdiplusPictures.h"

#include "bench/Paired.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* kProduceTask = "--produce-recording";

// The picture and the tone, made once per process.
struct Inputs {
    Inputs()
    {
        folder = fs::temp_directory_path() / ("vmbench_producer_" + std::to_string(getpid()));
        fs::create_directories(folder);
        picture = (folder / "picture.png").string();
        tone = (folder / "tone.wav").string();
        ready = testfiles::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                    "testsrc2=size=1280x720:rate=1:duration=1", "-frames:v", "1", picture}) == 0 &&
                testfiles::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                    "sine=frequency=440:sample_rate=44100:duration=10", "-ac", "2", tone}) == 0;
    }
    ~Inputs() { fs::remove_all(folder); }
    fs::path folder;
    std::string picture, tone;
    bool ready = false;
};

Inputs& SharedInputs()
{
    static Inputs inputs;
    return inputs;
}

// The timed child: the project built and produced to folder/out.trc. 0
// when the recording was written.
int ProduceRecording(const char* folder, const char* picturePath, const char* tonePath)
{
    InitFFmpegOnce("");
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    int result = 1;
    {
        CQorProjManager manager;
        manager.SetMediaServices(&MediaEngineServices());
        manager.CreateDefaultTimeline();
        TimelineItem& timeline = *manager.GetCurrentTimeline();
        timeline.record.SetWidth(1280);
        timeline.record.SetHeight(720);
        timeline.record.SetFramesPerSecond(25);
        ClipItem clip;
        clip.record.SetMediaKind(kMediaImage);
        clip.record.SetDuration(10000);
        clip.record.SetSourceLength(10000);
        clip.record.SetMediaPath(picturePath);
        clip.picture = std::make_shared<GdiplusClipPicture>(std::unique_ptr<Gdiplus::Image>(LoadImageFile(picturePath)));
        clip.videoSettings.emplace();
        timeline.tracks[0].clips.push_back(std::move(clip));
        manager.m_currentTrack = manager.FindLastTrackOfKind(kTrackAudio);
        manager.AddMediaFile(1, tonePath);
        timeline.record.SetCachedLength(10000);

        CAVProducer producer;
        producer.m_project = &manager;
        producer.m_strProgramFolder = folder;
        producer.m_strTempFolder = folder;
        const std::string output = std::string(folder) + "/out.trc";
        fs::remove(output);
        PlaySettingsOverride settings;
        settings.framesPerSecond = 25;
        settings.width = 1280;
        settings.height = 720;
        settings.sampleRate = 44100;
        settings.channels = 2;
        settings.audioBitRate = 128;
        std::strncpy(settings.outputPath, output.c_str(), sizeof(settings.outputPath) - 1);
        if (producer.StartProduce(&settings)) {
            for (int i = 0; i < 12000 && producer.IsProducing(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            producer.m_player.Stop();
            result = !producer.IsProducing() && fs::exists(output) ? 0 : 1;
        }
    }
    Gdiplus::GdiplusShutdown(token);
    return result;
}

void BM_RecordingVsToolZmbv(benchmark::State& state)
{
    Inputs& inputs = SharedInputs();
    if (!inputs.ready) {
        state.SkipWithError("the ffmpeg tool is missing");
        return;
    }
    const std::string self = paired::SelfPath();
    const std::string folder = inputs.folder.string();
    const std::vector<std::string> producer = {self, kProduceTask, folder, inputs.picture, inputs.tone};
    const std::vector<std::string> tool = {"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                           "color=black:s=1280x720:r=25:d=10", "-framerate", "25",
                                           "-i", inputs.picture, "-i", inputs.tone, "-filter_complex",
                                           // The picture decoded once and repeated.
                                           "[1:v]" + paired::LoopedOnce(250) + ",setpts=N/25/TB[p];[0:v][p]overlay=shortest=1",
                                           "-t", "10", "-c:v", "zmbv", "-c:a",
                                           "libmp3lame", "-b:a", "128k", (inputs.folder / "tool.avi").string()};
    bool failed = false;
    paired::Report(
        state,
        [&] {
            const double s = paired::TimeProcess(producer);
            failed = failed || s < 0;
            return s;
        },
        [&] {
            const double s = paired::TimeProcess(tool);
            failed = failed || s < 0;
            return s;
        },
        [&] {
            CQorDecoder recording;
            recording.m_path = (inputs.folder / "out.trc").c_str();
            recording.m_tempFolder = folder.c_str();
            const long long ours = recording.Open() == 1 ? recording.FrameCount() : 0;
            recording.Close();
            return paired::SameCount(ours, paired::ProbeVideo((inputs.folder / "tool.avi").string()).frames, "frames");
        },
        paired::Startup::Both, 5);
    if (failed)
        state.SkipWithError("a run failed");
}
BENCHMARK(BM_RecordingVsToolZmbv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], kProduceTask) == 0)
        return ProduceRecording(argv[2], argv[3], argv[4]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
