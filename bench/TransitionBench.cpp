// The transition renderer at 1280 x 720, as the compositor calls it: a
// fresh renderer per step, the from-picture on the output DC, one DrawStep
// of 100 and the memory picture deleted; the figure is the mean over the
// 100 steps. It is paired with memcpy of one 1280 x 720 32-bit frame, and
// with Debian's ffmpeg xfade filter where an effect has a counterpart: the
// tool's cost per frame is the run with xfade less the same run without
// it, divided by the frames, on one filter thread.
#include "Platform/Gdi/WinGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "ReUse/ImageSpecial/ImageSpecial.h"

#include "bench/Paired.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 4;
constexpr int kSteps = 100;
constexpr int kToolFrames = 100; // 4 seconds at 25 frames per second

// The output DC with the from-picture, and the to-picture.
class Frames {
public:
    Frames() : m_from(kFrameBytes / 4), m_to(kFrameBytes / 4)
    {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                m_from[size_t(y) * kWidth + x] = 0xFF000000u | uint32_t((x / 5) & 255) << 8 | uint32_t(y & 255);
                m_to[size_t(y) * kWidth + x] = 0xFF000000u | uint32_t(x & 255) << 16 | uint32_t((x + y) & 255);
            }
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_bits = static_cast<uint32_t*>(bits);
        m_old = SelectObject(m_dc, m_bitmap);
        m_picture = std::make_unique<Gdiplus::Bitmap>(kWidth, kHeight, kWidth * 4, PixelFormat32bppARGB,
                                                      reinterpret_cast<BYTE*>(m_to.data()));
    }
    ~Frames()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    void ShowFrom() { std::memcpy(m_bits, m_from.data(), kFrameBytes); }
    HDC Dc() { return m_dc; }
    Gdiplus::Image* To() { return m_picture.get(); }

private:
    std::vector<uint32_t> m_from, m_to;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    uint32_t* m_bits = nullptr;
    std::unique_ptr<Gdiplus::Bitmap> m_picture;
};

Frames& SharedFrames()
{
    static Frames frames;
    return frames;
}

// Seconds per step of one effect, averaged over its 100 steps.
double OurStep(int effect)
{
    Frames& frames = SharedFrames();
    const RECT rect{0, 0, kWidth, kHeight};
    double total = 0;
    for (int step = 0; step < kSteps; ++step) {
        frames.ShowFrom();
        HDC dc = frames.Dc();
        total += paired::Time([&] {
            CImageSpecial special;
            special.SetImages(&dc, frames.To(), rect);
            special.Init(2, effect, 10);
            special.DrawStep(kSteps, UINT(step));
            DeleteObject(special.m_hMemBitmap);
        });
    }
    return total / kSteps;
}

// Seconds of one memcpy of a frame (the mean of 100).
double FrameCopy()
{
    static std::vector<uint8_t> from(kFrameBytes, 7), to(kFrameBytes);
    const double seconds = paired::Time([&] {
        for (int k = 0; k < kSteps; ++k) {
            std::memcpy(to.data(), from.data(), kFrameBytes);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
    });
    return seconds / kSteps;
}

// ffmpeg's xfade per frame: the run with the transition less the same run
// that only converts and discards both inputs.
class Xfade {
public:
    explicit Xfade(const std::string& transition)
    {
        const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
        const std::string source = "testsrc2=s=" + size + ":r=25:d=" + std::to_string(kToolFrames / 25);
        const std::vector<std::string> head = {"ffmpeg", "-nostdin", "-v", "error", "-threads", "1",
                                               "-filter_threads", "1", "-filter_complex_threads", "1",
                                               "-f", "lavfi", "-i", source, "-f", "lavfi", "-i", source};
        m_with = head;
        m_with.insert(m_with.end(), {"-filter_complex",
                                     "[0]format=rgba[a];[1]format=rgba[b];[a][b]xfade=transition=" + transition +
                                         ":duration=" + std::to_string(kToolFrames / 25) + ":offset=0",
                                     "-f", "null", "-"});
        m_without = head;
        m_without.insert(m_without.end(), {"-filter_complex", "[0]format=rgba[a];[1]format=rgba,nullsink;[a]null",
                                           "-f", "null", "-"});
    }
    bool Works() const { return paired::TimeProcess(m_with) >= 0 && paired::TimeProcess(m_without) >= 0; }
    double operator()() const
    {
        const double base = paired::TimeProcess(m_without);
        const double with = paired::TimeProcess(m_with);
        return std::max(with - base, 1e-6) / kToolFrames;
    }

private:
    std::vector<std::string> m_with, m_without;
};

// The xfade counterpart of each effect that has one.
const std::map<int, std::string>& Counterparts()
{
    static const std::map<int, std::string> map = {
        {1, "wipeup"},       {2, "wipedown"},     {3, "wipeleft"},    {4, "wiperight"},   {5, "hlslice"},
        {6, "vuslice"},      {7, "dissolve"},     {8, "diagtr"},      {9, "diagbr"},      {10, "diagtl"},
        {11, "diagbl"},      {12, "horzclose"},   {13, "vertclose"},  {14, "horzopen"},   {15, "vertopen"},
        {16, "radial"},      {17, "radial"},      {22, "zoomin"},     {23, "zoomin"},     {24, "zoomin"},
        {25, "zoomin"},      {26, "zoomin"},      {33, "circleopen"}, {34, "circleclose"}, {35, "slideup"},
        {36, "slidedown"},   {37, "slideleft"},   {38, "slideright"}, {39, "slideleft"},  {40, "slidedown"},
        {41, "slideup"},     {42, "slideright"},  {43, "fade"},
    };
    return map;
}

// Both sides' figures are per frame of the same size.
paired::Likeness SameFrameSize()
{
    return paired::SameCount((long long)kWidth * kHeight, (long long)kFrameBytes / 4, "pixels a frame");
}

void VersusMemcpy(benchmark::State& state, int effect)
{
    paired::Report(state, [effect] { return OurStep(effect); }, FrameCopy, SameFrameSize, paired::Startup::Neither, 5);
}

void VersusXfade(benchmark::State& state, int effect)
{
    const Xfade tool(Counterparts().at(effect));
    if (!tool.Works()) {
        state.SkipWithError("the ffmpeg tool or its xfade filter is missing");
        for (auto _ : state) {
        }
        return;
    }
    paired::Report(
        state, [effect] { return OurStep(effect); }, std::cref(tool), SameFrameSize, paired::Startup::Subtracted, 3);
}

} // namespace

int main(int argc, char** argv)
{
    for (int effect = 1; effect <= 44; ++effect) {
        char name[64];
        std::snprintf(name, sizeof name, "Effect%02d_vs_memcpy", effect);
        benchmark::RegisterBenchmark(name, VersusMemcpy, effect)->Unit(benchmark::kMillisecond)->Iterations(1);
    }
    for (const auto& [effect, transition] : Counterparts()) {
        char name[64];
        std::snprintf(name, sizeof name, "Effect%02d_vs_xfade_%s", effect, transition.c_str());
        benchmark::RegisterBenchmark(name, VersusXfade, effect)->Unit(benchmark::kMillisecond)->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
