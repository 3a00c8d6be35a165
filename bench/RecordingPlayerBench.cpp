// The recording player's frame rebuild at 1920 x 1080: for a run of frames
// (a key frame, then patch frames over it) inflate, lay the patches over the
// frame pixels and take the frame's picture, against the same work done
// plainly: zlib's uncompress of every frame's data, the key frame straight
// into the picture's rows and each patch frame's row patches copied into
// them. Paired: both sides take turns in one run, ratio = rebuild / plain.
#include "Vidmeld/Players/PlayerWinDlg.h"
#include "Vidmeld/Players/tests/RecordingFixtures.h"
#include "bench/Paired.h"

#include "Platform/GdiPlus/GdiPlus.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPatchFrames = 14;

struct Frames {
    QorVideoHeader video;
    recfix::Bytes key;
    std::vector<recfix::Bytes> patches;
    size_t frameSize = 0;

    Frames()
    {
        video.SetWidth(kWidth);
        video.SetHeight(kHeight);
        const int stride = QorRowStride(kWidth);
        frameSize = size_t(stride) * kHeight;
        video.SetFrameSize(static_cast<int32_t>(frameSize));
        // A desktop-like picture: flat areas with some texture.
        recfix::Bytes pixels(frameSize);
        for (size_t i = 0; i < frameSize; ++i)
            pixels[i] = static_cast<uint8_t>(((i / 3) % kWidth < 400 ? 40 : 220) + ((i * 2654435761u) >> 30));
        key = recfix::Deflate(pixels);
        // Each patch frame changes a 300 x 40 area (a window being typed in)
        // in 40 row patches.
        for (int f = 0; f < kPatchFrames; ++f) {
            std::vector<recfix::Patch> rows;
            for (int y = 0; y < 40; ++y) {
                recfix::Patch p;
                p.offset = (200 + f * 20 + y) * stride + 600 * 3;
                p.count = 300 * 3;
                p.bytes.resize(p.count);
                for (int i = 0; i < p.count; ++i)
                    p.bytes[i] = static_cast<uint8_t>((i * 7 + y * 13 + f) & 0xFF);
                rows.push_back(std::move(p));
            }
            patches.push_back(recfix::Deflate(recfix::PatchData(rows)));
        }
    }
};

const Frames& TheFrames()
{
    static Frames frames;
    return frames;
}

// The pictures each side's last turn finished (the key frame and every
// patch frame).
long long g_rebuilt = 0, g_patched = 0;

double Rebuild()
{
    const Frames& f = TheFrames();
    CRecordingFrameBuffers buffers;
    buffers.Allocate(f.video);
    long long made = 0;
    const double seconds = paired::CpuTime([&] {
        buffers.InflateKeyFrame(f.key.data(), f.key.size());
        std::shared_ptr<Gdiplus::Bitmap> picture = buffers.Picture();
        made += picture != nullptr;
        for (const recfix::Bytes& patch : f.patches) {
            buffers.ApplyPatchFrame(patch.data(), patch.size());
            picture = buffers.Picture();
            made += picture != nullptr;
        }
    });
    g_rebuilt = made;
    return seconds;
}

double InflateAndPatch()
{
    const Frames& f = TheFrames();
    std::vector<uint8_t> picture(f.frameSize), patches(f.frameSize);
    long long made = 0;
    const double seconds = paired::CpuTime([&] {
        uLongf size = static_cast<uLongf>(picture.size());
        made += uncompress(picture.data(), &size, f.key.data(), static_cast<uLong>(f.key.size())) == Z_OK;
        for (const recfix::Bytes& patch : f.patches) {
            size = static_cast<uLongf>(patches.size());
            made += uncompress(patches.data(), &size, patch.data(), static_cast<uLong>(patch.size())) == Z_OK;
            // Each patch: offset and count (32-bit, little-endian), then its bytes.
            for (size_t at = 0; at + 8 <= size;) {
                uint32_t offset, count;
                std::memcpy(&offset, &patches[at], 4);
                std::memcpy(&count, &patches[at + 4], 4);
                at += 8;
                if (count > size - at || size_t(offset) + count > picture.size())
                    break;
                std::memcpy(&picture[offset], &patches[at], count);
                at += count;
            }
            benchmark::DoNotOptimize(picture.data());
        }
    });
    g_patched = made;
    return seconds;
}

void BM_RecordingFrameRebuildVsInflateAndPatch(benchmark::State& state)
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    TheFrames();
    paired::Report(
        state, Rebuild, InflateAndPatch, [] { return paired::SameCount(g_rebuilt, g_patched, "frames"); },
        paired::Startup::Neither, 9);
    Gdiplus::GdiplusShutdown(token);
}
BENCHMARK(BM_RecordingFrameRebuildVsInflateAndPatch)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
