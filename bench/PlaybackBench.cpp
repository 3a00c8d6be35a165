// A 10-second 1280 x 720 timeline of two picture tracks, the second as
// picture-in-picture at 20, 20, 60, 60 percent, produced through the play
// clock (frame callback only, 15 frames per second): seconds per produced
// frame, paired with the still-frame compositor alone composing the same
// frame times (the clock's own cost per frame), and paired with the ffmpeg
// tool scaling the second picture to 768 x 432 and laying it over the first
// in BGRA, per frame of a 300-frame run on one filter thread.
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

// Production (A) against the still-frame compositor (B), per frame.
void ProductionVersusStillFrames(benchmark::State& state)
{
    GdiplusSession session;
    Production production;
    paired::Report(state, [&] { return production.Produce(); }, [&] { return production.Compose(); }, 5);
    state.counters["frames"] = production.Frames();
}

// Production (A) against the ffmpeg overlay chain (B), per frame.
void ProductionVersusFfmpegOverlay(benchmark::State& state)
{
    GdiplusSession session;
    Production production;
    const std::vector<std::string> tool{"ffmpeg", "-nostdin", "-v", "error", "-filter_threads", "1", "-loop", "1",
                                        "-i", production.A(), "-loop", "1", "-i", production.B(), "-filter_complex",
                                        "[1]scale=768:432[p];[0][p]overlay=256:144,format=bgra", "-frames:v",
                                        std::to_string(kToolFrames), "-f", "null", "-"};
    if (paired::TimeProcess(tool) < 0) {
        state.SkipWithError("the ffmpeg tool is missing");
        for (auto _ : state) {
        }
        return;
    }
    paired::Report(state, [&] { return production.Produce(); },
                   [&] { return paired::TimeProcess(tool) / kToolFrames; }, 5);
}

} // namespace

BENCHMARK(ProductionVersusStillFrames)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ProductionVersusFfmpegOverlay)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
