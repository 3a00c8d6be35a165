// The roads' speed, each pair in interleaved rounds with the median ratio
// (bench/Paired.h):
// - The picture road through the windows: the built program started on a
//   private X display and driven by xdotool (New "VGA", a picture imported
//   into the clip bin and put on the layers, Produce and share as an
//   800 x 600 PNG), timed as the program's own time: from its launch to its
//   main window less the loader's fixed pauses and the start's settling
//   pump, and from each input's delivery (xdotool has returned) to the
//   program's answer on the screen or on disk, summed; the driver's own
//   time (starting xdotool, its pauses, typing) is left out and given beside
//   (A_wall_less_pauses_ms: launch to the PNG less the loader's pauses);
//   the start's settling pump is counted (no constant is taken off).
//   Against the same steps' calls without windows, run as a process of
//   their own (this benchmark started again with a task), so that both
//   sides start a program and load its libraries: the start's work that
//   needs no window (settings, skins, language module, media engine, the
//   main window's project and data files), then the bin's thumbnail, a
//   640 x 480 document, the picture as a layer, the export. Beside: the
//   same calls made in this process (ratio_median_in_process; B_start_ms
//   their start's share). Checked in the run: both exported pictures alike.
// - A project of two 5 s 1280 x 720 picture clips, a tone under them and a
//   caption produced to MP4 with the MP4 profile's encoders by the producer
//   (a process: this benchmark started again with a task), against the
//   ffmpeg tool joining the same pictures (each decoded once), drawing the same caption's text
//   over them and encoding the same MP4 with the tone: x264 with the
//   settings the producer's encode session gives it (the profile's video
//   bit rate, at most a second's bits in any second; the run checks that both outputs hold
//   as many frames, as long, with the same x264 settings line), AAC at the profile's audio rate.
// - The compositor's project (two 10 s 1280 x 720 picture tracks, the second
//   as picture-in-picture at 20, 20, 60, 60 percent, 25 frames a second)
//   produced to MP4 by the producer, against the ffmpeg tool laying the same
//   pictures, read and converted to yuv420p once and repeated, over each other and
//   encoding them with the same x264 settings (checked: as many frames, as long,
//   the same settings line x264 writes into each output), whole process
//   against whole process, by the wall clock with each side's CPU time
//   beside.
#include "Platform/GdiPlus/GdiPlus.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/MediaManager.h"
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/kvtTimeline/AVProducer.h"
#include "ReUse/kvtTimeline/GdiplusPictures.h"
#include "ReUse/kvtTimeline/PlaybackFlags.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Panels/CaptionFont.h"
#include "Vidmeld/Effects/FrameEffects.h"
#include "Vidmeld/Production/DeviceProfiles.h"
#include "Vidmeld/Shell/AppServices.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/Views/AddToLayers.h"
#include "tests/support/ProgramDriving.h"
#include "tests/support/XvfbDisplay.h"

#include "bench/Paired.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr const char* kProduceMp4Task = "--produce-mp4";
constexpr const char* kProducePipMp4Task = "--produce-pip-mp4";
constexpr const char* kPictureRoadCallsTask = "--picture-road-calls";
// The loader's fixed pauses at start (1000 + 1300 + 2000 + 1500 + 1000 ms).
constexpr double kLoaderPauses = 6.8;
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

// The seconds the program took to answer, over a round of the road.
double g_roadsBenchAnswering = 0;

// done() polled every 2 ms for at most `limit`, from the input just given:
// the time goes to g_roadsBenchAnswering.
bool RoadsBenchWait(const std::function<bool()>& done, milliseconds limit = milliseconds(20000))
{
    const auto start = paired::Clock::now();
    const auto deadline = start + limit;
    bool answered = true;
    while (!done()) {
        if (paired::Clock::now() > deadline) {
            answered = false;
            break;
        }
        std::this_thread::sleep_for(milliseconds(2));
    }
    g_roadsBenchAnswering += paired::Since(start);
    return answered;
}

// Clicks the program missed and were given again, over the whole run.
int g_roadsBenchRepeatedClicks = 0;

// A click repeated while the program does not answer within 3 s.
bool RoadsBenchClick(int x, int y, const std::function<bool()>& done)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        g_roadsBenchRepeatedClicks += attempt > 0;
        programdriving::Send({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
        if (RoadsBenchWait(done, milliseconds(3000)))
            return true;
    }
    return false;
}

// The seconds of each part of the timed road (the program's own time),
// round by round, and the launch to the PNG less the loader's pauses.
struct RoadsBenchPhases {
    std::vector<double> start, newPicture, layers, produce, wall;
};

// The picture road through the program's windows: the program's own
// seconds (its start less the loader's pauses, and each input to its
// answer); negative when a step failed. Its parts go to *phases.
double PictureRoadThroughWindows(const fs::path& program, const fs::path& picture, const fs::path& output,
                                 RoadsBenchPhases* phases)
{
    using programdriving::Send;
    const programdriving::Screen screen(1280, 800);
    const auto fileDialog = [&] { return screen.ColourAt(600, 255) == programdriving::WalkScreen::kDialogCaption; };
    const auto typeIntoFileDialog = [&](const fs::path& path) {
        Send({"mousemove", "639", "502", "click", "1", "type", "--delay", "1", path.string()});
        return RoadsBenchClick(804, 502, [&] { return !fileDialog(); });
    };
    fs::remove(output);
    g_roadsBenchAnswering = 0;
    const auto start = paired::Clock::now();
    const pid_t pid = programdriving::StartProgram(program);
    bool ok = pid != 0 && RoadsBenchWait([&] { return screen.ColourAt(98, 115) == 0xA2A2A2; }, milliseconds(40000));
    g_roadsBenchAnswering -= kLoaderPauses;
    double mark = 0;
    const auto phase = [&](std::vector<double>& into) {
        into.push_back(g_roadsBenchAnswering - mark);
        mark = g_roadsBenchAnswering;
    };
    phase(phases->start);
    ok = ok && RoadsBenchClick(88, 20, screen.Changes({467, 265, 811, 535})) &&
              RoadsBenchClick(779, 346, screen.Changes({573, 356, 789, 462})) &&
              RoadsBenchClick(590, 402, screen.Changes({572, 366, 661, 386})) &&
              RoadsBenchClick(661, 503, [&] { return screen.ColourAt(640, 600) == 0xFFFFFF; });
    phase(phases->newPicture);
    if (ok) {
        const auto imported = screen.Changes({5, 134, 164, 239});
        ok = RoadsBenchClick(72, 113, fileDialog) && typeIntoFileDialog(picture) && RoadsBenchWait(imported) &&
             RoadsBenchClick(84, 185, screen.Changes({5, 135, 164, 235})) &&
             RoadsBenchClick(124, 113, screen.Changes({1113, 140, 1280, 300}));
        phase(phases->layers);
        ok = ok && RoadsBenchClick(18, 18, screen.Changes({36, 36, 216, 134})) &&
             RoadsBenchClick(119, 71, screen.Changes({233, 57, 393, 105}));
    }
    if (ok) {
        const auto dialogShown = screen.Changes({490, 299, 790, 501});
        Send({"mousemove", "300", "70", "sleep", "0.3", "mousemove", "314", "68", "sleep", "0.3", "click", "1"});
        ok = RoadsBenchWait(dialogShown) && RoadsBenchClick(742, 354, screen.Changes({603, 362, 753, 418})) &&
             RoadsBenchClick(615, 384, screen.Changes({603, 345, 735, 362}));
    }
    if (ok) {
        for (const auto& [y, value] : {std::pair{387, 800}, std::pair{420, 600}})
            Send({"mousemove", "647", std::to_string(y), "click", "1", "key", "End", "BackSpace", "BackSpace",
                "BackSpace", "BackSpace", "BackSpace", "type", "--delay", "1", std::to_string(value)});
        ok = RoadsBenchClick(587, 476, fileDialog) && typeIntoFileDialog(output) &&
             RoadsBenchWait([&] { return fs::exists(output); });
    }
    phase(phases->produce);
    phases->wall.push_back(paired::Since(start) - kLoaderPauses);
    if (pid)
        testfiles::EndTool(pid);
    return ok ? g_roadsBenchAnswering : -1;
}

// The same steps' calls in this process: seconds, negative on failure;
// *startSeconds gets the start's share.
double PictureRoadByCalls(const fs::path& programFolder, const fs::path& picture, const fs::path& output,
                          double* startSeconds)
{
    fs::remove(output);
    const auto start = paired::Clock::now();
    // The start without its windows, as the program makes it: the
    // application's steps before its first window (settings, skins,
    // language module), the media engine, the main window's object (its
    // project; never created as a window) and its data files.
    CQorEditorApp app;
    app.m_fnProgramFolder = [&] { return CString(programFolder.string().c_str()); };
    app.PrepareProgram();
    app.m_fnStartEngine(app.m_strProgramFolder);
    auto mainWindow = std::make_unique<CQorEditorDlg>(nullptr);
    mainWindow->LoadCalloutShapes();
    mainWindow->LoadCaptionImagesAndTips();
    *startSeconds = paired::Since(start);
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
    mainWindow.reset();
    app.ExitInstance(); // the language module let go
    return ok && fs::exists(output) ? seconds : -1;
}

// The timed child of the picture road's pairing: the same steps' calls in
// a process of their own, into `output`. 0 when written.
int PictureRoadCalls(const char* programFolder, const char* picture, const char* output)
{
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    double start = 0;
    const double seconds = PictureRoadByCalls(programFolder, picture, output, &start);
    Gdiplus::GdiplusShutdown(token);
    return seconds < 0 ? 1 : 0;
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
    RoadsBenchPhases phases;
    const std::vector<std::string> calls = {paired::SelfPath(), kPictureRoadCallsTask, program.parent_path().string(),
                                            picture.string(), (folder.path / "calls.png").string()};
    // Each round's sides in order, for the ratios beside.
    std::vector<double> sideA, sideB, sideBInProcess, sideBStart;
    paired::Report(
        state,
        [&] {
            sideA.push_back(
                failedIfNegative(PictureRoadThroughWindows(program, picture, folder.path / "walk.png", &phases)));
            return sideA.back();
        },
        [&] {
            sideB.push_back(failedIfNegative(paired::TimeProcess(calls)));
            double start = 0;
            sideBInProcess.push_back(failedIfNegative(
                PictureRoadByCalls(program.parent_path(), picture, folder.path / "calls.png", &start)));
            sideBStart.push_back(start);
            return sideB.back();
        },
        // Both roads' pictures, decoded.
        [&] {
            return paired::SamePixels(paired::PictureRows((folder.path / "walk.png").string()),
                                      paired::PictureRows((folder.path / "calls.png").string()), 40, "exported picture");
        },
        paired::Startup::Both, 5);
    std::vector<double> inProcess;
    for (size_t i = 0; i < sideA.size() && i < sideBInProcess.size(); ++i)
        inProcess.push_back(sideA[i] / sideBInProcess[i]);
    state.counters["ratio_median_in_process"] = paired::Median(inProcess);
    state.counters["B_in_process_ms"] = paired::Median(sideBInProcess) * 1e3;
    state.counters["B_start_ms"] = paired::Median(sideBStart) * 1e3;
    // Where side A's time goes: its parts' medians, and the clicks that
    // had to be given again.
    for (const auto& [name, values] :
         {std::pair{"A_start_ms", &phases.start}, {"A_new_ms", &phases.newPicture}, {"A_layers_ms", &phases.layers},
          {"A_produce_ms", &phases.produce}, {"A_wall_less_pauses_ms", &phases.wall}})
        state.counters[name] = paired::Median(*values) * 1e3;
    state.counters["A_repeated_clicks"] = g_roadsBenchRepeatedClicks;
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
    DeviceProfileList profiles;
    if (!LoadDeviceProfiles(CString((fs::path(VM_PROGRAM_DIR) / "Datas/format01.dat").string()), profiles))
        return false;
    for (const DeviceProfile& p : profiles) {
        if (p.name != "MP4")
            continue;
        CopySettingText(settings->videoEncoder, ProfileString(p.defaultVideoEncoder));
        CopySettingText(settings->audioEncoder, ProfileString(p.defaultAudioEncoder));
        settings->framesPerSecond = 25;
        settings->width = 1280;
        settings->height = 720;
        settings->videoBitRate = LeadingInt(ProfileString(p.defaultVideoBitRate)) / 1000;
        settings->sampleRate = 44100;
        settings->channels = 2;
        settings->audioBitRate = LeadingInt(ProfileString(p.defaultAudioBitRate)) / 1000;
        CopySettingText(settings->outputPath, output);
        return true;
    }
    return false;
}

// The video rate the producer's encode session gives x264, as the ffmpeg
// tool's arguments: the profile's rate, at most a second's bits in any
// second.
std::vector<std::string> ToolVideoRate(const OutputSettings& settings)
{
    const std::string rate = std::to_string(settings.videoBitRate) + "k";
    return {"-b:v", rate, "-maxrate:v", rate, "-bufsize:v", rate};
}

// A picture clip of a video track from `start` for `duration` ms; with
// `pip`, picture-in-picture at 20, 20, 60, 60 percent of the frame.
void AddRoadsBenchPicture(TimelineItem& timeline, size_t track, const char* path, int64_t start,
                          int64_t duration = 5000, bool pip = false)
{
    ClipItem clip;
    clip.record.SetMediaKind(kMediaImage);
    clip.record.SetStart(start);
    clip.record.SetDuration(duration);
    clip.record.SetSourceLength(duration);
    clip.record.SetMediaPath(path);
    clip.picture = std::make_shared<GdiplusClipPicture>(std::unique_ptr<Gdiplus::Image>(LoadImageFile(path)));
    ClipVideoSettings& settings = clip.videoSettings.emplace();
    if (pip) {
        settings.SetDestinationRect({20, 20, 60, 60});
        clip.pip.emplace();
    }
    clip.SyncSlots();
    timeline.tracks[track].clips.push_back(std::move(clip));
}

// The timed child: the two pictures one after the other for 5 s each, the
// tone under them and the caption from 1 s to 4 s, produced to
// folder/out.mp4 with its sound (the folder, as the program folder, holds
// the encoder's template "sample.mp4"). 0 when written.
int ProduceMp4(const char* folder, const char* first, const char* second, const char* tone)
{
    InitFFmpegOnce("");
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    int result = 1;
    {
        // The project with the services the program gives its own.
        CQorProjManager manager;
        CFrameEffects effects;
        InstallApplicationServices(manager, effects);
        manager.CreateDefaultTimeline();
        TimelineItem& timeline = *manager.GetCurrentTimeline();
        timeline.record.SetWidth(1280);
        timeline.record.SetHeight(720);
        timeline.record.SetFramesPerSecond(25);
        AddRoadsBenchPicture(timeline, 0, first, 0);
        AddRoadsBenchPicture(timeline, 0, second, 5000);
        manager.m_currentTime = 0;
        manager.m_currentTrack = manager.FindLastTrackOfKind(kTrackAudio);
        const bool added = manager.AddMediaFile(1, tone);
        // The caption as the captions page adds its first one: white in the
        // device's default font, in the lower part of the frame.
        CaptionItem caption;
        TextEffectRecord text;
        text.SetFillColour(0xFFFFFF);
        text.SetOutlineColour(0xFFFFFF);
        LOGFONTA font{};
        ::GetObject(::GetStockObject(DEVICE_DEFAULT_FONT), sizeof font, &font);
        StoreLogFont(text, font);
        text.SetRect({10, 80, 80, 10});
        caption.record.SetTextEffect(text);
        caption.record.SetStart(1000);
        caption.record.SetDuration(3000);
        caption.text = kCaptionText;
        caption.motion = std::make_shared<MotionState>();
        manager.m_captions.push_back(caption);
        timeline.record.SetCachedLength(10000);

        CAVProducer producer;
        producer.m_project = &manager;
        producer.m_strProgramFolder = folder;
        producer.m_strTempFolder = folder;
        const std::string output = std::string(folder) + "/out.mp4";
        fs::remove(output);
        OutputSettings settings;
        if (added && Mp4Settings(output.c_str(), &settings) && producer.StartProduce(&settings) == 1) {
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
    const std::string first = (folder.path / "first.png").string(), second = (folder.path / "second.png").string(),
                      tone = (folder.path / "tone.wav").string();
    bool made = true;
    for (const auto& [path, source] : {std::pair{first, "testsrc2"}, std::pair{second, "smptebars"}})
        made = made && testfiles::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                           std::string(source) + "=size=1280x720:rate=1:duration=1", "-frames:v",
                                           "1", path}) == 0;
    made = made && testfiles::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                       "sine=frequency=440:sample_rate=44100:duration=10", "-ac", "2", tone}) == 0;
    if (!made) {
        state.SkipWithError("the ffmpeg tool could not make the inputs");
        return;
    }
    // The encoder's template of the MP4 output, from the program folder.
    fs::copy_file(fs::path(VM_PROGRAM_DIR) / "sample.mp4", folder.path / "sample.mp4");
    OutputSettings settings;
    if (!Mp4Settings("", &settings)) {
        state.SkipWithError("the MP4 profile cannot be read");
        return;
    }
    const std::string self = paired::SelfPath();
    const std::vector<std::string> producer = {self, kProduceMp4Task, folder.path.string(), first, second, tone};
    const std::string caption = std::string("drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf:text='") +
                                kCaptionText + "':fontsize=24:fontcolor=white:box=1:boxcolor=black:boxborderw=30:x=140:y=h-130:"
                                "enable='between(t,1,4)'";
    // Each picture decoded once and repeated for its 5 s.
    const std::string held = paired::LoopedOnce(125) + ",setpts=N/25/TB";
    std::vector<std::string> tool = {
        "/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-y", "-framerate", "25", "-i", first, "-framerate", "25", "-i",
        second, "-i", tone, "-filter_complex",
        "[0:v]" + held + "[a];[1:v]" + held + "[b];[a][b]concat=n=2:v=1:a=0[v];[v]" + caption + "[out]", "-map",
        "[out]", "-map", "2:a", "-t", "10", "-c:v", "libx264", "-pix_fmt", "yuv420p"};
    const std::vector<std::string> videoRate = ToolVideoRate(settings);
    tool.insert(tool.end(), videoRate.begin(), videoRate.end());
    tool.insert(tool.end(), {"-c:a", "aac", "-b:a", std::to_string(settings.audioBitRate) + "k",
                             (folder.path / "tool.mp4").string()});
    bool failed = false;
    const auto timed = [&](const std::vector<std::string>& arguments) {
        const double seconds = paired::TimeProcess(arguments);
        failed = failed || seconds < 0;
        return std::max(seconds, 1e-6);
    };
    paired::Report(
        state, [&] { return timed(producer); }, [&] { return timed(tool); },
        [&] { return paired::SameEncode((folder.path / "out.mp4").string(), (folder.path / "tool.mp4").string()); },
        paired::Startup::Both, 5);
    if (failed)
        state.SkipWithError("a run failed");
}
BENCHMARK(BM_ProduceMp4VsTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The timed child of the picture-in-picture pairing: the two pictures as
// two tracks for 10 s, the second as picture-in-picture, produced to
// folder/pip.mp4 (the folder, as the program folder, holds the encoder's
// template "sample.mp4"). 0 when written.
int ProducePipMp4(const char* folder, const char* first, const char* second)
{
    InitFFmpegOnce("");
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    int result = 1;
    {
        CQorProjManager manager;
        CFrameEffects effects;
        InstallApplicationServices(manager, effects);
        manager.CreateDefaultTimeline();
        TimelineItem& timeline = *manager.GetCurrentTimeline();
        timeline.record.SetWidth(1280);
        timeline.record.SetHeight(720);
        timeline.record.SetFramesPerSecond(25);
        manager.InsertTrack(1, kTrackVideo, &timeline);
        AddRoadsBenchPicture(timeline, 0, first, 0, 10000);
        AddRoadsBenchPicture(timeline, 1, second, 0, 10000, true);
        timeline.record.SetCachedLength(10000);

        CAVProducer producer;
        producer.m_project = &manager;
        producer.m_strProgramFolder = folder;
        producer.m_strTempFolder = folder;
        const std::string output = std::string(folder) + "/pip.mp4";
        fs::remove(output);
        OutputSettings settings;
        if (Mp4Settings(output.c_str(), &settings) && producer.StartProduce(&settings) == 1) {
            for (int i = 0; i < 12000 && producer.IsProducing(); ++i)
                std::this_thread::sleep_for(milliseconds(10));
            producer.m_player.Stop();
            result = producer.LastResult() == 1 && producer.MuxAudio() == 0 && fs::exists(output) ? 0 : 1;
        }
    }
    Gdiplus::GdiplusShutdown(token);
    return result;
}

// The raw BGRA frame of a picture file.
bool SaveRoadsBenchRaw(const std::string& picture, const std::string& raw)
{
    const std::string rows = paired::PictureRows(picture);
    std::ofstream out(raw, std::ios::binary);
    out.write(rows.data(), std::streamsize(rows.size()));
    return !rows.empty() && bool(out);
}

void BM_ProducePipMp4VsToolFromDecodedFrames(benchmark::State& state)
{
    RoadsBenchFolder folder;
    const std::string first = (folder.path / "first.png").string(), second = (folder.path / "second.png").string();
    bool made = true;
    for (const auto& [path, source] : {std::pair{first, "testsrc2"}, std::pair{second, "smptebars"}})
        made = made && testfiles::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                           std::string(source) + "=size=1280x720:rate=1:duration=1", "-frames:v",
                                           "1", path}) == 0;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    const std::string rawFirst = first + ".bgra", rawSecond = second + ".bgra";
    made = made && SaveRoadsBenchRaw(first, rawFirst) && SaveRoadsBenchRaw(second, rawSecond);
    Gdiplus::GdiplusShutdown(token);
    OutputSettings settings;
    if (!made || !Mp4Settings("", &settings)) {
        state.SkipWithError("the inputs or the MP4 profile could not be made");
        return;
    }
    fs::copy_file(fs::path(VM_PROGRAM_DIR) / "sample.mp4", folder.path / "sample.mp4");
    const std::vector<std::string> producer = {paired::SelfPath(), kProducePipMp4Task, folder.path.string(), first,
                                               second};
    // The tool: the same frames, the same overlay, x264 with the settings
    // the producer's encode session gives it (ToolVideoRate), no sound (the
    // project has none).
    std::vector<std::string> tool = {"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-y"};
    for (const std::string& raw : {rawFirst, rawSecond})
        tool.insert(tool.end(),
                    {"-f", "rawvideo", "-pix_fmt", "bgra", "-video_size", "1280x720", "-framerate", "25", "-i", raw});
    // Each picture read and converted once, the second scaled once to its
    // placement, as ours is, then repeated.
    const std::string looped = paired::LoopedOnce(250);
    tool.insert(tool.end(), {"-filter_complex",
                             "[0]format=yuv420p," + looped + "[a];[1]format=yuv420p,scale=768:432," + looped +
                                 "[p];[a][p]overlay=256:144:format=yuv420",
                             "-frames:v", "250", "-c:v", "libx264"});
    const std::vector<std::string> videoRate = ToolVideoRate(settings);
    tool.insert(tool.end(), videoRate.begin(), videoRate.end());
    tool.push_back((folder.path / "tool.mp4").string());
    bool failed = false;
    std::vector<double> cpu[2];
    const auto timed = [&](const std::vector<std::string>& arguments, int side) {
        double wall = 0;
        const double seconds = paired::ProcessCpuTime(arguments, &wall);
        failed = failed || seconds < 0;
        cpu[side].push_back(seconds);
        return std::max(wall, 1e-6);
    };
    paired::Report(
        state, [&] { return timed(producer, 0); }, [&] { return timed(tool, 1); },
        [&] { return paired::SameEncode((folder.path / "pip.mp4").string(), (folder.path / "tool.mp4").string()); },
        paired::Startup::Both, 7);
    state.counters["A_cpu_ms"] = paired::Median(cpu[0]) * 1e3;
    state.counters["B_cpu_ms"] = paired::Median(cpu[1]) * 1e3;
    std::vector<double> cpuRatios;
    for (size_t i = 0; i < cpu[0].size() && i < cpu[1].size(); ++i)
        cpuRatios.push_back(cpu[0][i] / std::max(cpu[1][i], 1e-6));
    if (state.counters.count("ratio_median")) {
        state.counters["cpu_ratio_median"] = paired::Median(cpuRatios);
        state.counters["cpu_ratio_min"] = *std::min_element(cpuRatios.begin(), cpuRatios.end());
        state.counters["cpu_ratio_max"] = *std::max_element(cpuRatios.begin(), cpuRatios.end());
    }
    if (failed)
        state.SkipWithError("a run failed");
}
BENCHMARK(BM_ProducePipMp4VsToolFromDecodedFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::strcmp(argv[1], kProduceMp4Task) == 0)
        return ProduceMp4(argv[2], argv[3], argv[4], argv[5]);
    if (argc == 5 && std::strcmp(argv[1], kProducePipMp4Task) == 0)
        return ProducePipMp4(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], kPictureRoadCallsTask) == 0)
        return PictureRoadCalls(argv[2], argv[3], argv[4]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
