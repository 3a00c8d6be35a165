// A still frame of 1280 x 720 composed from two video tracks of pictures,
// the second as picture-in-picture at 20, 20, 60, 60 percent (the default
// frame effects: the overlay drawn scaled into its target), per frame, paired
// with the ffmpeg tool scaling the second picture to 768 x 432 and laying it
// over the first at 256, 144 in BGRA, per frame of a 300-frame run on one
// filter thread. The same frame with a transition of the first track
// running (the previous clip's picture going to the incoming one), per frame
// against the frame budget of the default 15 frames per second, and paired
// with the frame without it.
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "Platform/Gdi/DibSection.h"
#include "ReUse/kvtTimeline/GdiplusPictures.h"
#include "ReUse/kvtTimeline/ProjPlayer.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Gdi/WinGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"

#include "bench/Paired.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kFrames = 30;
constexpr int kToolFrames = 300;
constexpr double kFrameBudget = 1.0 / 15; // seconds per frame at the timelines' default rate

std::unique_ptr<Gdiplus::Bitmap> Gradient(int w, int h, Gdiplus::ARGB from, Gdiplus::ARGB to)
{
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
    Gdiplus::Graphics g(bitmap.get());
    Gdiplus::LinearGradientBrush brush(Gdiplus::Point(0, 0), Gdiplus::Point(w, h), Gdiplus::Color(from),
                                       Gdiplus::Color(to));
    g.FillRectangle(&brush, 0, 0, w, h);
    return bitmap;
}

class Scene {
public:
    // effect: 0 none, else the first track's second clip starts at 1000 ms
    // with a 3000 ms transition of that effect number.
    explicit Scene(int effect = 0)
    {
        m_folder = std::filesystem::temp_directory_path() / ("compositor-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        auto a = Gradient(kWidth, kHeight, 0xFF2040A0, 0xFFE0C020);
        auto b = Gradient(kWidth, kHeight, 0xFFA02020, 0xFF20A060);
        SaveImageFile(a.get(), "image/png", CString(A().c_str()));
        SaveImageFile(b.get(), "image/png", CString(B().c_str()));

        m_manager.CreateDefaultTimeline();
        TimelineItem& timeline = *m_manager.GetCurrentTimeline();
        timeline.record.SetWidth(kWidth);
        timeline.record.SetHeight(kHeight);
        m_manager.InsertTrack(1, kTrackVideo, &timeline);
        if (effect) {
            AddPicture(0, A(), false, 0, 1000);
            AddPicture(0, B(), false, 1000, 59000, effect);
        } else {
            AddPicture(0, A(), false);
        }
        AddPicture(1, B(), true);
        m_player.m_project = &m_manager;

        const BITMAPINFO info = TopDownDibInfo32(kWidth, kHeight);
        void* bits = nullptr;
        m_dc.CreateCompatibleDC(nullptr);
        m_bitmap = ::CreateDIBSection(m_dc.GetSafeHdc(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_old = ::SelectObject(m_dc.GetSafeHdc(), m_bitmap);
    }
    ~Scene()
    {
        ::SelectObject(m_dc.GetSafeHdc(), m_old);
        ::DeleteObject(m_bitmap);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    std::string A() const { return (m_folder / "a.png").string(); }
    std::string B() const { return (m_folder / "b.png").string(); }

    // Seconds per composed frame, by the wall clock or this thread's CPU clock.
    double Compose(bool cpu = false)
    {
        CRect rect(0, 0, kWidth, kHeight);
        auto frames = [&] {
            for (int i = 0; i < kFrames; ++i)
                m_player.ComposeFrame(1000 + i * 66, &m_dc, &rect, 1);
        };
        return (cpu ? paired::CpuTime(frames) : paired::Time(frames)) / kFrames;
    }

private:
    void AddPicture(int track, const std::string& path, bool pip, int64_t start = 0, int64_t duration = 60000,
                    int effect = 0)
    {
        ClipItem clip;
        clip.record.SetMediaKind(kMediaImage);
        clip.record.SetStart(start);
        clip.record.SetDuration(duration);
        clip.record.SetSourceLength(duration);
        if (effect) {
            clip.transition.emplace();
            clip.transition->SetDuration(3000);
            clip.transition->SetEffectIndex(effect - 1);
        }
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
    CDC m_dc;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
};

// The tool's seconds per frame of the same composition.
class Overlay {
public:
    Overlay(const std::string& a, const std::string& b)
        : m_arguments{"ffmpeg", "-nostdin", "-v", "error", "-filter_threads", "1", "-loop", "1", "-i", a,
                      "-loop", "1", "-i", b, "-filter_complex",
                      "[1]scale=768:432[p];[0][p]overlay=256:144,format=bgra", "-frames:v",
                      std::to_string(kToolFrames), "-f", "null", "-"}
    {
    }
    bool Works() const { return paired::TimeProcess(m_arguments) >= 0; }
    double operator()() const { return paired::TimeProcess(m_arguments) / kToolFrames; }

private:
    std::vector<std::string> m_arguments;
};

void StillFrameVersusFfmpegOverlay(benchmark::State& state)
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    {
        Scene scene;
        Overlay tool(scene.A(), scene.B());
        if (!tool.Works()) {
            state.SkipWithError("the ffmpeg tool is missing");
            for (auto _ : state) {
            }
        } else {
            paired::Report(state, [&] { return scene.Compose(); }, std::cref(tool), 7);
        }
    }
    Gdiplus::GdiplusShutdown(token);
}

// The composition alone, per frame, in this thread's CPU time.
void StillFrame(benchmark::State& state)
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    {
        Scene scene;
        for (auto _ : state)
            state.SetIterationTime(scene.Compose(true));
    }
    Gdiplus::GdiplusShutdown(token);
}

// A frame with a transition running, per frame in this thread's CPU time;
// budget_ratio is that time over the frame budget.
void TransitionFrame(benchmark::State& state)
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    {
        Scene scene(static_cast<int>(state.range(0)));
        double total = 0;
        int runs = 0;
        for (auto _ : state) {
            double seconds = scene.Compose(true);
            state.SetIterationTime(seconds);
            total += seconds;
            ++runs;
        }
        state.counters["budget_ratio"] = runs ? total / runs / kFrameBudget : 0;
    }
    Gdiplus::GdiplusShutdown(token);
}

// The cross-fade frame (A) against the same frame without a transition (B).
void TransitionVersusStillFrame(benchmark::State& state)
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    {
        Scene plain, fading(43);
        paired::Report(state, [&] { return fading.Compose(true); }, [&] { return plain.Compose(true); }, 7);
    }
    Gdiplus::GdiplusShutdown(token);
}

BENCHMARK(StillFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
// Edge wipe, dissolve, stretch, iris, cross-fade and colour-matrix fade.
BENCHMARK(TransitionFrame)
    ->Arg(4)
    ->Arg(7)
    ->Arg(26)
    ->Arg(34)
    ->Arg(43)
    ->Arg(44)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(TransitionVersusStillFrame)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(StillFrameVersusFfmpegOverlay)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
