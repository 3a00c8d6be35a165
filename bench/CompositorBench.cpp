// A still frame of 1280 x 720 composed from two video tracks of pictures,
// the second as picture-in-picture at 20, 20, 60, 60 percent (the default
// frame effects: the overlay drawn scaled into its target), per frame, paired
// with the ffmpeg tool scaling the second picture to 768 x 432 (bilinear)
// and laying it over the first at 256, 144, per frame of a 300-frame run on
// one filter thread, its two pictures read and converted to its own pixel
// format (yuv444p: no colour detail lost) once and repeated in memory (as
// our side keeps its decoded pictures): by CPU time (our thread against all
// of the tool's threads, less its run of one frame: its start-up, shown
// beside) with the wall times beside. Checked in the run: the tool's frame
// and ours within 30 dB. The same frame with each transition of the first track
// running (the previous clip's picture going to the incoming one), each
// effect timed alone, per frame against the frame budget of the default 15
// frames per second. The still frame also with 24-bit pictures (as photos
// decode), which the compositor keeps converted to 32 bits.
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
#include <fstream>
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
    // with a 3000 ms transition of that effect number. The pictures are
    // stored in `format`.
    explicit Scene(int effect = 0, Gdiplus::PixelFormat format = PixelFormat32bppARGB)
    {
        m_folder = std::filesystem::temp_directory_path() / ("compositor-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        auto a = Gradient(kWidth, kHeight, 0xFF2040A0, 0xFFE0C020);
        auto b = Gradient(kWidth, kHeight, 0xFFA02020, 0xFF20A060);
        std::unique_ptr<Gdiplus::Bitmap> storedA(a->Clone(0, 0, kWidth, kHeight, format)),
            storedB(b->Clone(0, 0, kWidth, kHeight, format));
        SaveImageFile(storedA.get(), "image/png", CString(A().c_str()));
        SaveImageFile(storedB.get(), "image/png", CString(B().c_str()));
        SaveRaw(*a, RawA());
        SaveRaw(*b, RawB());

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
        m_bits = static_cast<const uint8_t*>(bits);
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
    // The same pictures as raw BGRA frames.
    std::string RawA() const { return (m_folder / "a.bgra").string(); }
    std::string RawB() const { return (m_folder / "b.bgra").string(); }
    std::string ToolFrame() const { return (m_folder / "tool.bgra").string(); }
    // The colours of the last composed frame.
    std::string Colours() const { return paired::ColoursOf(m_bits, size_t(kWidth) * kHeight); }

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
    static void SaveRaw(Gdiplus::Bitmap& picture, const std::string& path)
    {
        Gdiplus::BitmapData data;
        Gdiplus::Rect all(0, 0, kWidth, kHeight);
        picture.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data);
        std::ofstream out(path, std::ios::binary);
        for (int y = 0; y < kHeight; ++y)
            out.write(static_cast<const char*>(data.Scan0) + ptrdiff_t(y) * data.Stride, kWidth * 4);
        picture.UnlockBits(&data);
    }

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
    const uint8_t* m_bits = nullptr;
    HGDIOBJ m_old = nullptr;
};

// The tool's seconds per frame of the same composition, from raw frames
// read once: CPU seconds (all its threads), the last run's wall-clock
// seconds in `wall`; and its first frame written raw, for the check.
class Overlay {
public:
    Overlay(const std::string& a, const std::string& b) : m_a(a), m_b(b) {}
    bool Works() const { return paired::TimeProcess(Arguments(1, "-")) >= 0; }
    // Less the same run of one frame (its start-up, kept in m_startups).
    double operator()(double* wall = nullptr)
    {
        double seconds = 0, startWall = 0;
        const double start = paired::ProcessCpuTime(Arguments(1, "-"), &startWall);
        const double cpu = paired::ProcessCpuTime(Arguments(kToolFrames, "-"), &seconds);
        m_startups.push_back(start);
        if (wall)
            *wall = (seconds - startWall) / (kToolFrames - 1);
        return std::max(cpu - start, 1e-6) / (kToolFrames - 1);
    }
    double StartupSeconds() const { return paired::Median(m_startups); }
    // The composed frame's colours (empty when the tool failed).
    std::string Colours(const std::string& path) const
    {
        std::filesystem::remove(path);
        if (paired::TimeProcess(Arguments(1, path)) < 0)
            return {};
        const std::string frame = paired::FileBytes(path);
        return paired::ColoursOf(frame.data(), frame.size() / 4);
    }

private:
    // `frames` frames into `output` (raw BGRA; "-" for none).
    std::vector<std::string> Arguments(int frames, const std::string& output) const
    {
        const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
        std::vector<std::string> arguments = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-filter_threads", "1"};
        for (const std::string& input : {m_a, m_b})
            arguments.insert(arguments.end(),
                             {"-f", "rawvideo", "-pix_fmt", "bgra", "-video_size", size, "-framerate", "25", "-i", input});
        // Each picture converted to the tool's own pixel format once and
        // repeated; the second scaled per frame, as ours is.
        const std::string loop = "format=yuv444p," + paired::LoopedOnce(frames);
        const std::string graph =
            "[0]" + loop + "[a];[1]" + loop + ",scale=768:432:flags=bilinear[p];[a][p]overlay=256:144:format=yuv444";
        arguments.insert(arguments.end(), {"-filter_complex", graph, "-frames:v", std::to_string(frames)});
        if (output == "-")
            arguments.insert(arguments.end(), {"-f", "null", "-"});
        else
            arguments.insert(arguments.end(), {"-pix_fmt", "bgra", "-f", "rawvideo", output});
        return arguments;
    }

    std::string m_a, m_b;
    std::vector<double> m_startups;
};

void StillFrameVersusFfmpegOverlay(benchmark::State& state)
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    {
        Scene scene;
        Overlay tool(scene.RawA(), scene.RawB());
        if (!tool.Works()) {
            state.SkipWithError("the ffmpeg tool is missing");
            for (auto _ : state) {
            }
        } else {
            std::vector<double> ourWalls, toolWalls;
            paired::Report(
                state,
                [&] {
                    ourWalls.push_back(scene.Compose());
                    return scene.Compose(true);
                },
                [&] {
                    double wall = 0;
                    const double cpu = tool(&wall);
                    toolWalls.push_back(wall);
                    return cpu;
                },
                [&] { return paired::SamePixels(scene.Colours(), tool.Colours(scene.ToolFrame()), 30, "frame"); },
                paired::Startup::Subtracted, 7);
            state.counters["B_startup_ms"] = tool.StartupSeconds() * 1e3;
            state.counters["A_wall_ms"] = paired::Median(ourWalls) * 1e3;
            state.counters["B_wall_ms"] = paired::Median(toolWalls) * 1e3;
        }
    }
    Gdiplus::GdiplusShutdown(token);
}

// The composition alone, per frame, in this thread's CPU time; with 24-bit
// pictures for a range of 24.
void StillFrame(benchmark::State& state)
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    {
        Scene scene(0, state.range(0) == 24 ? PixelFormat24bppRGB : PixelFormat32bppARGB);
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

BENCHMARK(StillFrame)->Arg(32)->Arg(24)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
// Every transition effect, each timed alone.
BENCHMARK(TransitionFrame)
    ->DenseRange(1, 44)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(StillFrameVersusFfmpegOverlay)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
