// Every video effect (ids 0 to 106) at 1280 x 720 (default block, whole frame, one
// thread): each id against a memcpy of the frame, and where the operation
// has a counterpart, against ImageMagick's convert and libvips's vips doing
// it on a raw frame. An outside tool's cost is the command with the
// operation less the same command without it (shown beside). Checked in the
// run: against memcpy, a frame of as many pixels; against a tool, its
// output frame within the counterpart's PSNR bound of ours (25 dB; 12 dB
// where both sides draw random numbers).
//
//   VideoEffectBench --benchmark_filter=Memcpy/    ratios to memcpy
//   VideoEffectBench --benchmark_filter=MemcpyCpu  the same by CPU time
//   VideoEffectBench --benchmark_filter=Convert    ratios to convert
//   VideoEffectBench --benchmark_filter=Vips       ratios to vips
#include "Vidmeld/Effects/VideoEffects.h"

#include "Platform/Kernel/CRand.h"

#include "bench/Paired.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 4;

std::vector<BYTE> FramePixels()
{
    std::vector<BYTE> pixels(kFrameBytes);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            BYTE* p = &pixels[(size_t(y) * kWidth + x) * 4];
            p[0] = BYTE(x * 3), p[1] = BYTE(y * 2), p[2] = BYTE(x ^ y), p[3] = 255;
        }
    return pixels;
}

const std::vector<BYTE>& Source()
{
    static const std::vector<BYTE> pixels = FramePixels();
    return pixels;
}

void Refill(Gdiplus::Bitmap& frame)
{
    Gdiplus::BitmapData data;
    Gdiplus::Rect all(0, 0, kWidth, kHeight);
    if (frame.LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return;
    std::memcpy(data.Scan0, Source().data(), kFrameBytes);
    frame.UnlockBits(&data);
}

// One effect call on a fresh frame, in seconds of the wall clock (or of
// this thread's CPU clock when asked: the effects run on the calling
// thread, and on a loaded machine that clock leaves others' work out).
class OurEffect {
public:
    explicit OurEffect(int id, bool cpuClock = false)
        : m_id(id), m_cpuClock(cpuClock), m_block(m_manager.DefaultEffectParams(id))
    {
    }
    double operator()()
    {
        // Effect 93 turns the frame: start again from a frame of the size.
        if (m_frame->GetWidth() != UINT(kWidth) || m_frame->GetHeight() != UINT(kHeight))
            m_frame = std::make_unique<Gdiplus::Bitmap>(kWidth, kHeight, PixelFormat32bppARGB);
        Refill(*m_frame);
        Gdiplus::Bitmap* pointer = m_frame.get();
        CRect rect(0, 0, kWidth, kHeight);
        const std::vector<uint8_t>* block = m_block.empty() ? nullptr : &m_block;
        auto call = [&] { m_manager.RenderEffect(m_id, nullptr, &rect, &pointer, block); };
        return m_cpuClock ? paired::CpuTime(call) : paired::Time(call);
    }
    // The colours of the last frame made (blue, green, red).
    std::string Colours() const
    {
        Gdiplus::BitmapData data;
        Gdiplus::Rect all(0, 0, int(m_frame->GetWidth()), int(m_frame->GetHeight()));
        if (m_frame->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
            return {};
        std::string colours;
        for (UINT y = 0; y < data.Height; ++y)
            colours += paired::ColoursOf(static_cast<const BYTE*>(data.Scan0) + ptrdiff_t(y) * data.Stride, data.Width);
        m_frame->UnlockBits(&data);
        return colours;
    }
    long long Pixels() const { return (long long)m_frame->GetWidth() * m_frame->GetHeight(); }

private:
    int m_id;
    bool m_cpuClock;
    CVideoEffectManager m_manager;
    std::vector<uint8_t> m_block;
    std::unique_ptr<Gdiplus::Bitmap> m_frame = std::make_unique<Gdiplus::Bitmap>(kWidth, kHeight, PixelFormat32bppARGB);
};

double CopyFrame(bool cpuClock = false)
{
    static std::vector<BYTE> target(kFrameBytes);
    auto copy = [] {
        std::memcpy(target.data(), Source().data(), kFrameBytes);
        benchmark::DoNotOptimize(target.data());
    };
    return cpuClock ? paired::CpuTime(copy) : paired::Time(copy);
}

// The floor's check: the effect wrote a frame as large as the copy.
paired::Likeness SameFrameSize(const OurEffect& effect)
{
    return paired::SameCount(effect.Pixels(), kFrameBytes / 4, "pixels");
}

void Memcpy(benchmark::State& state)
{
    OurEffect effect(int(state.range(0)));
    paired::Report(state, [&] { return effect(); }, [] { return CopyFrame(); }, [&] { return SameFrameSize(effect); },
                   paired::Startup::Neither, 9);
}
BENCHMARK(Memcpy)->DenseRange(0, kVideoEffectCount - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same by this thread's CPU clock, for a machine busy with other work.
void MemcpyCpu(benchmark::State& state)
{
    OurEffect effect(int(state.range(0)), true);
    paired::Report(state, [&] { return effect(); }, [] { return CopyFrame(true); },
                   [&] { return SameFrameSize(effect); }, paired::Startup::Neither, 9);
}
BENCHMARK(MemcpyCpu)->DenseRange(0, kVideoEffectCount - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ outside tools

struct RawFiles {
    std::string folder = "/tmp/vidmeld-videoeffectbench-" + std::to_string(getpid());
    RawFiles()
    {
        std::filesystem::create_directories(folder);
        std::vector<BYTE> rgba = Source();
        for (size_t i = 0; i < rgba.size(); i += 4)
            std::swap(rgba[i], rgba[i + 2]);
        std::ofstream(folder + "/frame.rgba", std::ios::binary)
            .write(reinterpret_cast<const char*>(rgba.data()), std::streamsize(rgba.size()));
        // The same frame as a vips image, read and written by vips itself.
        paired::TimeProcess({"vips", "rawload", folder + "/frame.rgba", folder + "/frame.v", std::to_string(kWidth),
                             std::to_string(kHeight), "4"});
    }
    ~RawFiles()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

const RawFiles& Raw()
{
    static const RawFiles files;
    return files;
}

using paired::ToolOperation;

std::vector<std::string> ConvertCommand(const std::vector<std::string>& operation)
{
    std::vector<std::string> c = {"convert", "-size", std::to_string(kWidth) + "x" + std::to_string(kHeight),
                                  "-depth", "8", "rgba:" + Raw().folder + "/frame.rgba"};
    c.insert(c.end(), operation.begin(), operation.end());
    c.push_back("rgba:" + Raw().folder + "/out.rgba");
    return c;
}

struct Counterpart {
    int id;
    std::vector<std::string> convert; // operation arguments
    std::vector<std::string> vips;    // a vips command line (the input and output are added), or empty
    double minDb = 25;                // the outputs' likeness asked
};

// A tool's raw RGBA output as colours (blue, green, red).
std::string ToolColours(const std::string& rgbaPath)
{
    std::string rgba = paired::FileBytes(rgbaPath);
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        std::swap(rgba[i], rgba[i + 2]);
    return paired::ColoursOf(rgba.data(), rgba.size() / 4);
}

const std::vector<Counterpart>& Counterparts()
{
    static const std::vector<Counterpart> table = {
        {1, {"-attenuate", "0.3", "+noise", "Uniform", "-colorspace", "gray"}, {}, 12},
        {5, {"-crop", "256x108+64+36", "+repage", "-resize", "1280x720!"}, {}},
        {12, {"-colorspace", "gray"}, {"colourspace", "b-w"}},
        {14, {"-threshold", "50%"}, {}},
        {44, {"-channel", "RGB", "-negate"}, {"invert"}},
        {45, {"-equalize"}, {"hist_equal"}},
        {49, {"-morphology", "Convolve", "3x3:-1,-1,-1,-1,8,-1,-1,-1,-1"}, {}},
        {51, {"-blur", "0x10.7"}, {"gaussblur", "10.7"}},
        {54, {"-emboss", "1"}, {}},
        {60, {"-flop"}, {"flip", "horizontal"}},
        {61, {"-flip"}, {"flip", "vertical"}},
        {62, {"-rotate", "180"}, {"rot", "d180"}},
        {65, {"-distort", "DePolar", "0"}, {}},
        {66, {"-implode", "-0.5"}, {}},
        {67, {"-implode", "-0.5"}, {}},
        {68, {"-swirl", "180"}, {}},
        {71, {"-brightness-contrast", "-20x0"}, {}},
        {81, {"-brightness-contrast", "80x0"}, {}},
        {82, {"-attenuate", "0.3", "+noise", "Uniform"}, {}, 12},
        {83, {"-spread", "5"}, {}, 12},
        {88, {"-background", "black", "-wave", "10x30"}, {}},
        {90, {"-sketch", "0x2+120"}, {}},
        {92, {"-flip"}, {"flip", "vertical"}},
        {93, {"-rotate", "90"}, {"rot", "d90"}},
        {94, {"-distort", "Affine", "0,0 240,0  1279,0 400,0  0,719 0,240"}, {"affine", "0.125 -0.333 0.333 0.125"}},
        {95, {"-shear", "6x-6"}, {}},
        {96, {"-resize", "896x504!", "-background", "black", "-gravity", "southeast", "-extent", "1280x720"},
         {"resize", "0.7"}},
        {97, {"-distort", "SRT", "30"}, {"rotate", "30"}},
        {99, {"-resize", "2560x1440!", "-gravity", "center", "-extent", "1280x720"}, {"resize", "2"}},
        {101, {"-swirl", "180"}, {}},
        {104, {"-distort", "DePolar", "0"}, {}},
        {106, {"-shave", "20x20", "-bordercolor", "magenta", "-border", "20"}, {}},
    };
    return table;
}

void Convert(benchmark::State& state)
{
    const Counterpart& c = Counterparts()[size_t(state.range(0))];
    state.counters["id"] = c.id;
    ToolOperation tool(ConvertCommand(c.convert), ConvertCommand({}));
    if (!tool.Works()) {
        state.SkipWithError("convert did not run");
        return;
    }
    OurEffect effect(c.id);
    paired::Report(
        state, [&] { return effect(); }, tool,
        [&] { return paired::SamePixels(effect.Colours(), ToolColours(Raw().folder + "/out.rgba"), c.minDb, "frame"); },
        5);
}
BENCHMARK(Convert)->DenseRange(0, 31)->Iterations(1)->Unit(benchmark::kMillisecond);

void Vips(benchmark::State& state)
{
    const Counterpart& c = Counterparts()[size_t(state.range(0))];
    state.counters["id"] = c.id;
    if (c.vips.empty()) {
        state.SkipWithError("no vips counterpart");
        return;
    }
    const std::string in = Raw().folder + "/frame.v", out = Raw().folder + "/out.v";
    std::vector<std::string> with = {"vips", c.vips[0], in, out};
    with.insert(with.end(), c.vips.begin() + 1, c.vips.end());
    ToolOperation tool(with, {"vips", "copy", in, out});
    if (!tool.Works()) {
        state.SkipWithError("vips did not run");
        return;
    }
    OurEffect effect(c.id);
    const auto check = [&] {
        const std::string raw = Raw().folder + "/out.raw";
        paired::TimeProcess({"vips", "rawsave", out, raw});
        return paired::SamePixels(effect.Colours(), ToolColours(raw), c.minDb, "frame");
    };
    paired::Report(state, [&] { return effect(); }, tool, check, 5);
}
BENCHMARK(Vips)->DenseRange(0, 31)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
