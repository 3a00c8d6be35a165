// A 10-second 1280 x 720 timeline of two picture tracks, the second as
// picture-in-picture at 20, 20, 60, 60 percent, produced through the play
// clock (frame callback only, 15 frames per second): seconds per produced
// frame, paired with the still-frame compositor alone composing the same
// frame times (the clock's own cost per frame), and paired with the ffmpeg
// tool scaling the second picture to 768 x 432 and laying it over the first,
// per frame of a 300-frame run on one filter thread, its pictures decoded
// and converted once (its start-up subtracted and shown beside).
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "Platform/Gdi/DibSection.h"
#include "ReUse/kvtTimeline/GdiplusPictures.h"
#include "ReUse/kvtTimeline/PlaybackFlags.h"
#include "ReUse/kvtTimeline/ProjPlayer.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Gdi/WinGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"

#include "bench/Paired.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int64_t kLength = 10000;
constexpr int kFrames = 150; // 10 s at 15 frames per second
constexpr int kToolFrames = 300;

// Diagonal bands of two colours.
void SaveBands(const std::string& path, Gdiplus::ARGB a, Gdiplus::ARGB b)
{
    Gdiplus::Bitmap bitmap(kWidth, kHeight, PixelFormat32bppARGB);
    Gdiplus::Graphics g(&bitmap);
    g.Clear(Gdiplus::Color(a));
    Gdiplus::SolidBrush brush{Gdiplus::Color(b)};
    for (int x = -kHeight; x < kWidth; x += 80) {
        Gdiplus::Point band[] = {{x, 0}, {x + 40, 0}, {x + 40 + kHeight, kHeight}, {x + kHeight, kHeight}};
        g.FillPolygon(&brush, band, 4);
    }
    SaveImageFile(&bitmap, "image/png", CString(path.c_str()));
}

class Production {
public:
    Production()
    {
        m_folder = std::filesystem::temp_directory_path() / ("playback-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        SaveBands(A(), 0xFF2040A0, 0xFFE0C020);
        SaveBands(B(), 0xFFA02020, 0xFF20A060);
        m_manager.CreateDefaultTimeline();
        TimelineItem& timeline = *m_manager.GetCurrentTimeline();
        timeline.record.SetWidth(kWidth);
        timeline.record.SetHeight(kHeight);
        m_manager.InsertTrack(1, kTrackVideo, &timeline);
        AddPicture(0, A(), false);
        AddPicture(1, B(), true);
        m_manager.UpdateTimelineLength();
        m_player.m_project = &m_manager;
        m_still.m_project = &m_manager;

        const BITMAPINFO info = TopDownDibInfo32(kWidth, kHeight);
        void* bits = nullptr;
        m_dc.CreateCompatibleDC(nullptr);
        m_bitmap = ::CreateDIBSection(m_dc.GetSafeHdc(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_bits = static_cast<const uint8_t*>(bits);
        m_old = ::SelectObject(m_dc.GetSafeHdc(), m_bitmap);
    }
    ~Production()
    {
        m_player.Stop();
        ::SelectObject(m_dc.GetSafeHdc(), m_old);
        ::DeleteObject(m_bitmap);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    std::string A() const { return (m_folder / "a.png").string(); }
    std::string B() const { return (m_folder / "b.png").string(); }
    std::string ToolFrame() const { return (m_folder / "tool.bgra").string(); }
    // The colours of the last still frame composed.
    std::string Colours() const { return paired::ColoursOf(m_bits, size_t(kWidth) * kHeight); }

    // Wall seconds per frame of a whole production, from PlayToDC to the
    // closing null frame.
    double Produce()
    {
        m_frames = 0;
        m_ended = false;
        m_player.m_notify = 0;
        m_player.m_frameCallback = &Production::OnFrame;
        m_player.m_callbackContext = this;
        m_player.m_clock.m_consumerReady = 1;
        m_manager.m_currentTime = 0;
        CRect rect(0, 0, kWidth, kHeight);
        double seconds = paired::Time([&] {
            m_player.PlayToDC(&m_dc, &rect, nullptr);
            std::unique_lock lock(m_lock);
            m_done.wait(lock, [&] { return m_ended; });
        });
        m_player.Stop();
        return m_frames ? seconds / m_frames : 0;
    }

    // Wall seconds per frame of the still-frame compositor at the same times.
    double Compose()
    {
        CRect rect(0, 0, kWidth, kHeight);
        return paired::Time([&] {
                   for (int i = 0; i < kFrames; ++i)
                       m_still.ComposeFrame(int64_t(i * (1000.0 / 15)), &m_dc, &rect, 1);
               }) /
               kFrames;
    }
    int Frames() const { return m_frames; }

private:
    static void OnFrame(int64_t, CProjPlayer*, void* context, Gdiplus::Bitmap* frame)
    {
        auto* self = static_cast<Production*>(context);
        std::lock_guard lock(self->m_lock);
        if (frame) {
            ++self->m_frames;
        } else {
            self->m_ended = true;
            self->m_done.notify_all();
        }
    }
    void AddPicture(int track, const std::string& path, bool pip)
    {
        ClipItem clip;
        clip.record.SetMediaKind(kMediaImage);
        clip.record.SetDuration(kLength);
        clip.record.SetSourceLength(kLength);
        clip.record.SetMediaPath(path.c_str());
        clip.picture = LoadClipPicture(CString(path.c_str()));
        ClipVideoSettings& settings = clip.videoSettings.emplace();
        if (pip) {
            settings.SetDestinationRect({20, 20, 60, 60});
            clip.pip.emplace();
        }
        clip.SyncSlots();
        m_manager.InsertClipIntoTrack(track, m_manager.GetCurrentTimeline(), std::move(clip));
    }

    std::filesystem::path m_folder;
    CQorProjManager m_manager;
    CProjPlayer m_player;
    CProjPlayer m_still;
    CDC m_dc;
    HBITMAP m_bitmap = nullptr;
    const uint8_t* m_bits = nullptr;
    HGDIOBJ m_old = nullptr;
    std::mutex m_lock;
    std::condition_variable m_done;
    int m_frames = 0;
    bool m_ended = false;
};

struct GdiplusSession {
    GdiplusSession()
    {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
    ~GdiplusSession() { Gdiplus::GdiplusShutdown(token); }
    ULONG_PTR token = 0;
};

// Production (A) against the still-frame compositor (B), per frame; both
// made every frame of the run.
void ProductionVersusStillFrames(benchmark::State& state)
{
    GdiplusSession session;
    Production production;
    paired::Report(
        state, [&] { return production.Produce(); }, [&] { return production.Compose(); },
        [&] { return paired::SameCount(production.Frames(), kFrames, "frames"); }, paired::Startup::Neither, 5);
    state.counters["frames"] = production.Frames();
}

// The tool's chain: both pictures decoded and converted to its own pixel
// format (yuv444p: no colour detail lost) once and repeated, the second
// scaled per frame and laid over the first; `frames` frames into `output`
// (raw BGRA), or none ("-").
std::vector<std::string> OverlayChain(const Production& production, int frames, const std::string& output)
{
    const std::string held = "format=yuv444p," + paired::LoopedOnce(frames);
    std::vector<std::string> tool{"ffmpeg", "-nostdin", "-v", "error", "-y", "-filter_threads", "1",
                                  "-i", production.A(), "-i", production.B(), "-filter_complex",
                                  "[0]" + held + "[a];[1]" + held +
                                      ",scale=768:432:flags=bilinear[p];[a][p]overlay=256:144:format=yuv444",
                                  "-frames:v", std::to_string(frames)};
    if (output == "-")
        tool.insert(tool.end(), {"-f", "null", "-"});
    else
        tool.insert(tool.end(), {"-pix_fmt", "bgra", "-f", "rawvideo", output});
    return tool;
}

// Production (A) against the ffmpeg overlay chain (B), per frame, the
// tool's run of one frame (its start-up) subtracted and shown beside.
// Checked: every frame produced, and the tool's frame within 30 dB of the
// compositor's.
void ProductionVersusFfmpegOverlay(benchmark::State& state)
{
    GdiplusSession session;
    Production production;
    const std::vector<std::string> tool = OverlayChain(production, kToolFrames, "-");
    const std::vector<std::string> empty = OverlayChain(production, 1, "-");
    if (paired::TimeProcess(empty) < 0) {
        state.SkipWithError("the ffmpeg tool is missing");
        for (auto _ : state) {
        }
        return;
    }
    std::vector<double> startups;
    const auto check = [&] {
        production.Compose();
        std::filesystem::remove(production.ToolFrame());
        paired::TimeProcess(OverlayChain(production, 1, production.ToolFrame()));
        const std::string frame = paired::FileBytes(production.ToolFrame());
        return paired::AllOf(
            {paired::SameCount(production.Frames(), kFrames, "frames produced"),
             paired::SamePixels(production.Colours(), paired::ColoursOf(frame.data(), frame.size() / 4), 30, "frame")});
    };
    paired::Report(
        state, [&] { return production.Produce(); },
        [&] {
            const double start = paired::TimeProcess(empty);
            startups.push_back(start);
            return std::max(paired::TimeProcess(tool) - start, 1e-6) / (kToolFrames - 1);
        },
        check, paired::Startup::Subtracted, 5);
    state.counters["B_startup_ms"] = paired::Median(startups) * 1e3;
}

} // namespace

BENCHMARK(ProductionVersusStillFrames)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ProductionVersusFfmpegOverlay)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
