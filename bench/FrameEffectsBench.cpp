// The per-frame effects at 1280 x 720: the clip colour adjustment with all
// four values and the picture-in-picture overlay with a mask cut-out and a
// colour key, each against a memcpy of the frame and against ImageMagick's
// convert doing the like on raw frames. The outside tool's cost is the
// command with the operation less the same command without it, so that its
// start-up and file reading and writing are left out (shown beside).
// Checked in the run: against memcpy, as many pixels a call; against the
// tool, its frame within 30 dB of ours.
#include "Vidmeld/Effects/FrameColourAdjust.h"
#include "Vidmeld/Effects/PipOverlay.h"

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
// Calls per timed turn on the in-process sides.
constexpr int kCalls = 10;

const ColourAdjustParams kValues{20, 15, 30, -25};

// A colourful opaque frame (or the composite below it), as rows of BGRA bytes.
std::vector<BYTE> FramePixels(int seed)
{
    std::vector<BYTE> pixels(kFrameBytes);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            BYTE* p = &pixels[(size_t(y) * kWidth + x) * 4];
            p[0] = BYTE((x + seed) * 3), p[1] = BYTE(y * 2 + seed), p[2] = BYTE((x ^ y) + seed), p[3] = 255;
            if ((x / 64 + y / 64) % 5 == 0)
                p[0] = 0, p[1] = 255, p[2] = 0; // some pure green for the key
        }
    return pixels;
}

// A mask black on its left half and white on its right half.
std::vector<BYTE> MaskPixels()
{
    std::vector<BYTE> pixels(kFrameBytes);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            BYTE* p = &pixels[(size_t(y) * kWidth + x) * 4];
            p[0] = p[1] = p[2] = x < kWidth / 2 ? 0 : 255, p[3] = 255;
        }
    return pixels;
}

// A frame's colours (blue, green, red).
std::string ColoursOf(Gdiplus::Bitmap& frame)
{
    Gdiplus::BitmapData data;
    Gdiplus::Rect all(0, 0, kWidth, kHeight);
    if (frame.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return {};
    std::string colours;
    for (int y = 0; y < kHeight; ++y)
        colours += paired::ColoursOf(static_cast<const BYTE*>(data.Scan0) + ptrdiff_t(y) * data.Stride, kWidth);
    frame.UnlockBits(&data);
    return colours;
}

// The tool's raw RGBA output as colours.
std::string ToolColours(const std::string& rgbaPath)
{
    std::string rgba = paired::FileBytes(rgbaPath);
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        std::swap(rgba[i], rgba[i + 2]);
    return paired::ColoursOf(rgba.data(), rgba.size() / 4);
}

std::unique_ptr<Gdiplus::Bitmap> NewBitmap(const std::vector<BYTE>& pixels)
{
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(kWidth, kHeight, PixelFormat32bppARGB);
    Gdiplus::BitmapData data;
    Gdiplus::Rect all(0, 0, kWidth, kHeight);
    bitmap->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data);
    for (int y = 0; y < kHeight; ++y)
        std::memcpy(static_cast<BYTE*>(data.Scan0) + size_t(y) * data.Stride, &pixels[size_t(y) * kWidth * 4],
                    size_t(kWidth) * 4);
    bitmap->UnlockBits(&data);
    return bitmap;
}

// The raw frames the outside tool reads (RGBA byte order), in a folder of
// this run removed when it ends.
struct RawFiles {
    std::string folder = "/tmp/vidmeld-effectsbench-" + std::to_string(getpid());
    RawFiles()
    {
        std::filesystem::create_directories(folder);
        Write("frame.rgba", FramePixels(0));
        Write("background.rgba", FramePixels(91));
        Write("mask.rgba", MaskPixels());
    }
    ~RawFiles()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    void Write(const char* name, std::vector<BYTE> bgra)
    {
        for (size_t i = 0; i < bgra.size(); i += 4)
            std::swap(bgra[i], bgra[i + 2]);
        std::ofstream(folder + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bgra.data()),
                                                                    std::streamsize(bgra.size()));
    }
    std::string In(const char* name) const { return "rgba:" + folder + "/" + name; }
    std::string Out() const { return "rgba:" + folder + "/out.rgba"; }
    std::string OutFile() const { return folder + "/out.rgba"; }
};

const RawFiles& Raw()
{
    static const RawFiles files;
    return files;
}

std::string ConvertProgram()
{
    return std::filesystem::exists("/usr/bin/convert") ? "/usr/bin/convert" : "convert";
}

using paired::ToolOperation;

// The tool's cost of an operation on the inputs (convert with the
// operation less convert without it).
ToolOperation ConvertOperation(const std::vector<std::string>& inputs, const std::vector<std::string>& operation,
                               const std::vector<std::string>& withoutOperation)
{
    std::vector<std::string> head = {ConvertProgram(), "-size", std::to_string(kWidth) + "x" + std::to_string(kHeight),
                                     "-depth", "8"};
    head.insert(head.end(), inputs.begin(), inputs.end());
    std::vector<std::string> with = head, without = head;
    with.insert(with.end(), operation.begin(), operation.end());
    with.push_back(Raw().Out());
    without.insert(without.end(), withoutOperation.begin(), withoutOperation.end());
    without.push_back(Raw().Out());
    return ToolOperation(std::move(with), std::move(without));
}

// Our colour adjustment, kCalls times on a fresh copy of the frame each.
class OurAdjustment {
public:
    OurAdjustment() : m_source(FramePixels(0)), m_frame(NewBitmap(m_source)) {}
    double operator()(int calls)
    {
        double total = 0;
        for (int i = 0; i < calls; ++i) {
            Refill();
            Gdiplus::Bitmap* frame = m_frame.get();
            total += paired::Time([&] { AdjustFrameColours(nullptr, nullptr, &frame, &kValues); });
        }
        return total;
    }
    std::string Colours() { return ColoursOf(*m_frame); }
    long long Pixels() const { return (long long)m_frame->GetWidth() * m_frame->GetHeight(); }

private:
    void Refill()
    {
        Gdiplus::BitmapData data;
        Gdiplus::Rect all(0, 0, kWidth, kHeight);
        m_frame->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data);
        std::memcpy(data.Scan0, m_source.data(), kFrameBytes);
        m_frame->UnlockBits(&data);
    }
    std::vector<BYTE> m_source;
    std::unique_ptr<Gdiplus::Bitmap> m_frame;
};

// Our overlay of a full-frame picture through the half-black mask and the
// green key onto a canvas, the composite so far as background.
class OurOverlay {
public:
    OurOverlay()
        : m_picture(FramePixels(0)), m_background(NewBitmap(FramePixels(91))), m_canvas(NewBitmap(FramePixels(91)))
    {
        m_masks.push_back(nullptr);
        m_masks.push_back(std::shared_ptr<Gdiplus::Image>(NewBitmap(MaskPixels()).release()));
        m_mask.SetMaskNumber(1);
        m_record.SetKeyColour(RGB(0, 255, 0));
        m_record.SetKeyLevel(10);
    }
    double operator()(int calls)
    {
        double total = 0;
        const CRect placement(0, 0, kWidth, kHeight);
        for (int i = 0; i < calls; ++i) {
            auto picture = NewBitmap(m_picture); // the callers pass a per-frame copy
            Gdiplus::Graphics target(m_canvas.get());
            total += paired::Time([&] {
                DrawPipOverlay(&target, &placement, picture.get(), &m_record, &m_mask, &m_masks, m_background.get());
            });
        }
        return total;
    }
    std::string Colours() { return ColoursOf(*m_canvas); }
    long long Pixels() const { return (long long)m_canvas->GetWidth() * m_canvas->GetHeight(); }

private:
    std::vector<BYTE> m_picture;
    std::unique_ptr<Gdiplus::Bitmap> m_background, m_canvas;
    MaskPictureList m_masks;
    PipMaskSettings m_mask;
    ClipPipSettings m_record;
};

// memcpy of one frame, kCalls times.
class FrameCopy {
public:
    FrameCopy() : m_from(FramePixels(3)), m_to(kFrameBytes) {}
    double operator()(int calls)
    {
        return paired::Time([&] {
            for (int i = 0; i < calls; ++i) {
                std::memcpy(m_to.data(), m_from.data(), kFrameBytes);
                benchmark::DoNotOptimize(m_to.data());
                benchmark::ClobberMemory();
            }
        });
    }

    long long Pixels() const { return (long long)(m_to.size() / 4); }

private:
    std::vector<BYTE> m_from, m_to;
};

ToolOperation ToolAdjustment()
{
    // Brightness and contrast, then saturation and hue (100 = unchanged; the
    // hue turn of 54 degrees is 30 in the tool's units above 100).
    return ConvertOperation({Raw().In("frame.rgba")}, {"-brightness-contrast", "8x15", "-modulate", "100,75,130"}, {});
}

ToolOperation ToolMaskComposite()
{
    // The picture over the background through the mask; without the
    // operation the tool keeps the background alone.
    return ConvertOperation({Raw().In("background.rgba"), Raw().In("frame.rgba"), Raw().In("mask.rgba")},
                         {"-composite"}, {"-delete", "1--1"});
}

// Our side kCalls times against as many frame copies.
template <class Ours> void AgainstMemcpy(benchmark::State& state)
{
    Ours ours;
    FrameCopy copy;
    paired::Report(
        state, [&] { return ours(kCalls); }, [&] { return copy(kCalls); },
        [&] { return paired::SameCount(ours.Pixels(), copy.Pixels(), "pixels a call"); }, paired::Startup::Neither);
}

// Our side once against the tool's cost of the operation.
template <class Ours> void AgainstTool(benchmark::State& state, const ToolOperation& tool)
{
    if (!tool.Works()) {
        state.SkipWithError("convert could not run");
        return;
    }
    Ours ours;
    paired::Report(
        state, [&] { return ours(1); }, tool,
        [&] { return paired::SamePixels(ours.Colours(), ToolColours(Raw().OutFile()), 30, "frame"); });
}

void BM_AdjustFrameColoursVsMemcpy(benchmark::State& state) { AgainstMemcpy<OurAdjustment>(state); }
void BM_AdjustFrameColoursVsConvert(benchmark::State& state) { AgainstTool<OurAdjustment>(state, ToolAdjustment()); }
void BM_DrawPipOverlayVsMemcpy(benchmark::State& state) { AgainstMemcpy<OurOverlay>(state); }
void BM_DrawPipOverlayVsConvert(benchmark::State& state) { AgainstTool<OurOverlay>(state, ToolMaskComposite()); }

BENCHMARK(BM_AdjustFrameColoursVsMemcpy)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AdjustFrameColoursVsConvert)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DrawPipOverlayVsMemcpy)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DrawPipOverlayVsConvert)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
