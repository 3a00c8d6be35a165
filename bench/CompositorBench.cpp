// A still frame of 1280 x 720 composed from two video tracks of pictures,
// the second as picture-in-picture at 20, 20, 60, 60 percent (the default
// frame effects: the overlay drawn scaled into its target), per frame, paired
// with the ffmpeg tool scaling the second picture to 768 x 432 and laying it
// over the first at 256, 144 in BGRA, per frame of a 300-frame run on one
// filter thread.
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/kvtTimeline/GdiplusPictures.h"
#include "ReUse/kvtTimeline/ProjPlayer.h"

#include "Platform/Gdi/WinGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Window/AfxGdi.h"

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
    Scene()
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
        AddPicture(0, A(), false);
        AddPicture(1, B(), true);
        m_player.m_project = &m_manager;

        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = kWidth;
        info.bmiHeader.biHeight = -kHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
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
    void AddPicture(int track, const std::string& path, bool pip)
    {
        ClipItem clip;
        clip.record.SetMediaKind(kMediaImage);
        clip.record.SetDuration(60000);
        clip.record.SetSourceLength(60000);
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

BENCHMARK(StillFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(StillFrameVersusFfmpegOverlay)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
