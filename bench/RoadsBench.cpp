// The roads' speed, each pair in interleaved rounds with the median ratio
// (bench/Paired.h):
// - The picture road through the windows: the built program started on a
//   private X display and driven by xdotool (New "VGA", a picture imported
//   into the clip bin and put on the layers, Produce and share as an
//   800 x 600 PNG) from its launch to the PNG on disk, less the loader's
//   fixed pauses and the driver's own waits, against the same steps' calls
//   in this process without windows (the bin's thumbnail, a 640 x 480
//   document, the picture as a layer, the export).
// - A project of two 5 s 1280 x 720 clips with sound and a caption produced
//   to MP4 with the MP4 profile's encoders by the producer (a process: this
//   benchmark started again with a task), against the ffmpeg tool joining
//   the same clips, drawing the same caption's text and encoding the same
//   MP4.
#include "Platform/GdiPlus/GdiPlus.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/MediaManager.h"
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/kvtTimeline/AVProducer.h"
#include "ReUse/kvtTimeline/PlaybackFlags.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Production/DeviceProfiles.h"
#include "Vidmeld/Views/AddToLayers.h"
#include "tests/support/ProgramDriving.h"
#include "tests/support/XvfbDisplay.h"

#include "bench/Paired.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr const char* kProduceMp4Task = "--produce-mp4";
// The loader's fixed pauses at start (1000 + 1300 + 2000 + 1500 + 1000 ms)
// and the driver's own waits (the produce submenu's two hovers).
constexpr double kLoaderPauses = 6.8, kDriverWaits = 0.6;
constexpr const char* kCaptionText = "Roads bench";

// A folder of the benchmark's files, removed at its end.
struct RoadsBenchFolder {
    RoadsBenchFolder() : path(fs::temp_directory_path() / ("vmbench_roads_" + std::to_string(getpid())))
    {
        fs::create_directories(path);
    }
    ~RoadsBenchFolder() { fs::remove_all(path); }
    fs::path path;
};

// done() polled every 5 ms for at most `limit` (the tests' 100 ms would
// round every step of the timed road).
bool RoadsBenchWait(const std::function<bool()>& done, milliseconds limit = milliseconds(20000))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(milliseconds(5));
    }
    return true;
}

// A click repeated while the program does not answer within 3 s.
bool RoadsBenchClick(int x, int y, const std::function<bool()>& done)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        programdriving::Do({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
        if (RoadsBenchWait(done, milliseconds(3000)))
            return true;
    }
    return false;
}

// The picture road through the program's windows: seconds from launch to
// the PNG on disk, less the pauses; negative when a step failed.
double PictureRoadThroughWindows(const fs::path& program, const fs::path& picture, const fs::path& output)
{
    using programdriving::Do;
    const programdriving::Screen screen(1280, 800);
    const auto fileDialog = [&] { return screen.ColourAt(600, 255) == programdriving::WalkScreen::kDialogCaption; };
    const auto typeIntoFileDialog = [&](const fs::path& path) {
        Do({"mousemove", "639", "502", "click", "1", "type", "--delay", "1", path.string()});
        return RoadsBenchClick(804, 502, [&] { return !fileDialog(); });
    };
    fs::remove(output);
    const auto start = paired::Clock::now();
    const pid_t pid = programdriving::StartProgram(program);
    bool ok = pid != 0 && RoadsBenchWait([&] { return screen.ColourAt(98, 115) == 0xA2A2A2; }, milliseconds(40000)) &&
              RoadsBenchClick(88, 20, screen.Changes({467, 265, 811, 535})) &&
              RoadsBenchClick(779, 346, screen.Changes({573, 356, 789, 462})) &&
              RoadsBenchClick(590, 402, screen.Changes({572, 366, 661, 386})) &&
              RoadsBenchClick(661, 503, [&] { return screen.ColourAt(640, 600) == 0xFFFFFF; });
    if (ok) {
        const auto imported = screen.Changes({5, 134, 164, 239});
        ok = RoadsBenchClick(72, 113, fileDialog) && typeIntoFileDialog(picture) && RoadsBenchWait(imported) &&
             RoadsBenchClick(84, 185, screen.Changes({5, 135, 164, 235})) &&
             RoadsBenchClick(124, 113, screen.Changes({1113, 140, 1280, 300})) &&
             RoadsBenchClick(18, 18, screen.Changes({36, 36, 216, 134})) &&
             RoadsBenchClick(119, 71, screen.Changes({233, 57, 393, 105}));
    }
    if (ok) {
        const auto dialogShown = screen.Changes({490, 299, 790, 501});
        Do({"mousemove", "300", "70", "sleep", "0.3", "mousemove", "314", "68", "sleep", "0.3", "click", "1"});
        ok = RoadsBenchWait(dialogShown) && RoadsBenchClick(742, 354, screen.Changes({603, 362, 753, 418})) &&
             RoadsBenchClick(615, 384, screen.Changes({603, 345, 735, 362}));
    }
    if (ok) {
        for (const auto& [y, value] : {std::pair{387, 800}, std::pair{420, 600}})
            Do({"mousemove", "647", std::to_string(y), "click", "1", "key", "End", "BackSpace", "BackSpace",
                "BackSpace", "BackSpace", "BackSpace", "type", "--delay", "1", std::to_string(value)});
        ok = RoadsBenchClick(587, 476, fileDialog) && typeIntoFileDialog(output) &&
             RoadsBenchWait([&] { return fs::exists(output); });
    }
    const double seconds = paired::Since(start);
    if (pid)
        testfiles::EndTool(pid);
    return ok ? seconds - kLoaderPauses - kDriverWaits : -1;
}

// The same steps' calls in this process: seconds, negative on failure.
double PictureRoadByCalls(const fs::path& picture, const fs::path& output)
{
    fs::remove(output);
    const auto start = paired::Clock::now();
    const CString path(picture.string().c_str());
    std::unique_ptr<Gdiplus::Image> loaded(LoadImageFile(path));
    std::unique_ptr<Gdiplus::Image> thumbnail(loaded ? loaded->GetThumbnailImage(60, 60, nullptr, nullptr) : nullptr);
    auto document = std::make_unique<CVidmeldProjMan>();
    document->AttachShapeLibrary();
    document->m_nWidth = 640;
    document->m_nHeight = 480;
    document->m_crBackground = 0xFFFFFFFF;
    g_arrVidmeldProjMans.Add(document.get());
    g_pCurVidmeldProjMan = document.get();
    const bool ok = thumbnail && AddFileToLayers(path, nullptr, nullptr) &&
                    document->ExportImage(output.string().c_str(), 1, 800, 600) == 0;
    const double seconds = paired::Since(start);
    g_arrVidmeldProjMans.RemoveAll();
    g_pCurVidmeldProjMan = nullptr;
    return ok && fs::exists(output) ? seconds : -1;
}

void BM_PictureRoadWindowsVsCalls(benchmark::State& state)
{
    if (testfiles::RunTool({"which", "Xvfb", "xdotool"}) != 0) {
        state.SkipWithError("Xvfb or xdotool is missing");
        return;
    }
    RoadsBenchFolder folder;
    const fs::path program = programdriving::CopyProgramFolder(VM_PROGRAM_DIR, folder.path / "program");
    const fs::path picture = folder.path / "program" / "Datas" / "samples" / "bars.png";
    testfiles::XvfbDisplay display(1280, 800);
    if (!display.Ready() || !OpenX11Grab()) {
        state.SkipWithError("Xvfb could not start");
        return;
    }
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    bool failed = false;
    const auto failedIfNegative = [&](double seconds) {
        failed = failed || seconds < 0;
        return std::max(seconds, 1e-6);
    };
    paired::Report(
        state, [&] { return failedIfNegative(PictureRoadThroughWindows(program, picture, folder.path / "walk.png")); },
        [&] { return failedIfNegative(PictureRoadByCalls(picture, folder.path / "calls.png")); }, 5);
    Gdiplus::GdiplusShutdown(token);
    CloseX11Grab();
    if (failed)
        state.SkipWithError("a round failed");
}
BENCHMARK(BM_PictureRoadWindowsVsCalls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The MP4 profile's defaults at 1280 x 720, 25 frames a second, 44100 Hz
// stereo, into `output`; false when the profiles cannot be read.
bool Mp4Settings(const char* output, OutputSettings* settings)
{
    std::vector<DeviceProfile> profiles;
    if (!LoadDeviceProfiles(CString((fs::path(VM_PROGRAM_DIR) / "datas/format01.dat").string()), profiles))
        return false;
    for (const DeviceProfile& p : profiles) {
        if (p.name != "MP4")
            continue;
        CopySettingText(settings->videoEncoder, p.defaultVideoEncoder);
        CopySettingText(settings->audioEncoder, p.defaultAudioEncoder);
        settings->framesPerSecond = 25;
        settings->width = 1280;
        settings->height = 720;
        settings->videoBitRate = std::atoi(p.defaultVideoBitRate) / 1000;
        settings->sampleRate = 44100;
        settings->channels = 2;
        settings->audioBitRate = std::atoi(p.defaultAudioBitRate) / 1000;
        CopySettingText(settings->outputPath, output);
        return true;
    }
    return false;
}

// The timed child: the two clips one after the other and the caption from
// 1 s to 4 s, produced to folder/out.mp4 with its sound. 0 when written.
int ProduceMp4(const char* folder, const char* first, const char* second)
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
        manager.m_currentTrack = 0;
        manager.m_currentTime = 0;
        const bool added = manager.AddMediaFile(1, first);
        manager.m_currentTrack = 0;
        manager.m_currentTime = 5000;
        const bool addedToo = manager.AddMediaFile(1, second);
        CaptionItem caption;
        caption.record.SetStart(1000);
        caption.record.SetDuration(3000);
        caption.text = kCaptionText;
        caption.motion = std::make_shared<MotionState>();
        manager.m_captions.push_back(caption);
        manager.GetCurrentTimeline()->record.SetCachedLength(10000);

        CAVProducer producer;
        producer.m_project = &manager;
        producer.m_strProgramFolder = folder;
        producer.m_strTempFolder = folder;
        const std::string output = std::string(folder) + "/out.mp4";
        fs::remove(output);
        OutputSettings settings;
        if (added && addedToo && Mp4Settings(output.c_str(), &settings) && producer.StartProduce(&settings) == 1) {
            for (int i = 0; i < 12000 && producer.IsProducing(); ++i)
                std::this_thread::sleep_for(milliseconds(10));
            producer.m_player.Stop();
            result = producer.LastResult() == 1 && producer.MuxAudio() == 0 && fs::exists(output) ? 0 : 1;
        }
    }
    Gdiplus::GdiplusShutdown(token);
    return result;
}

void BM_ProduceMp4VsTool(benchmark::State& state)
{
    RoadsBenchFolder folder;
    const std::string first = (folder.path / "first.mp4").string(), second = (folder.path / "second.mp4").string();
    for (const auto& [path, source] : {std::pair{first, "testsrc2"}, std::pair{second, "smptebars"}})
        if (testfiles::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                std::string(source) + "=size=1280x720:rate=25:duration=5", "-f", "lavfi", "-i",
                                "sine=frequency=440:sample_rate=44100:duration=5", "-ac", "2", "-c:v", "libx264",
                                "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path}) != 0) {
            state.SkipWithError("the ffmpeg tool could not make the clips");
            return;
        }
    OutputSettings settings;
    if (!Mp4Settings("", &settings)) {
        state.SkipWithError("the MP4 profile cannot be read");
        return;
    }
    const std::string self = paired::SelfPath();
    const std::vector<std::string> producer = {self, kProduceMp4Task, folder.path.string(), first, second};
    const std::string caption = std::string("drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf:text='") +
                                kCaptionText + "':fontsize=48:fontcolor=white:x=(w-tw)/2:y=h-120:enable='between(t,1,4)'";
    const std::vector<std::string> tool = {
        "/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-y", "-i", first, "-i", second, "-filter_complex",
        "[0:v][0:a][1:v][1:a]concat=n=2:v=1:a=1[v][a];[v]" + caption + "[out]", "-map", "[out]", "-map", "[a]",
        "-r", "25", "-s", "1280x720", "-c:v", "libx264", "-b:v", std::to_string(settings.videoBitRate) + "k",
        "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", std::to_string(settings.audioBitRate) + "k", "-ar", "44100",
        "-ac", "2", (folder.path / "tool.mp4").string()};
    bool failed = false;
    const auto timed = [&](const std::vector<std::string>& arguments) {
        const double seconds = paired::TimeProcess(arguments);
        failed = failed || seconds < 0;
        return std::max(seconds, 1e-6);
    };
    paired::Report(state, [&] { return timed(producer); }, [&] { return timed(tool); }, 5);
    state.counters["video_kbps"] = settings.videoBitRate;
    if (failed)
        state.SkipWithError("a run failed");
}
BENCHMARK(BM_ProduceMp4VsTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], kProduceMp4Task) == 0)
        return ProduceMp4(argv[2], argv[3], argv[4]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
