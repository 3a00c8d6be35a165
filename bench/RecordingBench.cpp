// The recording format on screen-like content of 1920x1080.
//
// Writing, as ratios of turns taken in one run (median of the rounds): the
// producer's path (AddFrameFromBitmap of GDI+ bitmaps) against compress2 at
// level 1 of the same frames, and AddFramePixels against compress2 of
// exactly the buffers the writer compresses (key frames whole, patch lists
// of the others). The frames, a desktop with a text editor being typed
// into, a dialog dragged across and the pointer dragging it, are built
// before any timing; each call is timed by the thread's CPU clock.
//
// Reading, on 300 frames of a static desktop with small changes (a moving
// pointer-sized box and a growing line of typed text), is compared the same
// way with uncompress of the compress2 streams of those frames; the file size
// with FFmpeg's screen codec (zmbv in AVI) on the same frames when the
// ffmpeg program is installed.
#include "Platform/GdiPlus/GdiPlus.h"
#include "ReUse/FrameDiff.h"
#include "ReUse/QorMan/QorDecoder.h"
#include "ReUse/QorMan/QorEncoder.h"

#include "bench/Paired.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kStride = kWidth * 3;
constexpr int kFrameSize = kStride * kHeight;
constexpr int kFrames = 300;

// Produces frame i of the sequence into a buffer kept between calls.
class ScreenSequence {
public:
    ScreenSequence() : m_base(kFrameSize), m_frame(kFrameSize)
    {
        std::mt19937 rng(42);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = &m_base[size_t(y) * kStride + 3 * x];
                const bool title = y < 30;
                const bool text = (y % 18) > 4 && (y % 18) < 14 && x > 40 && x < 1400 && (rng() % 3) == 0;
                p[0] = title ? 120 : text ? 30 : uint8_t(235 - (x / 480) * 8);
                p[1] = title ? 60 : text ? 30 : 235;
                p[2] = title ? 20 : text ? 30 : 240;
            }
    }
    const uint8_t* Frame(int i)
    {
        m_frame = m_base;
        // Typed text grows along one line; a 24x24 box moves across the screen.
        for (int x = 100; x < 100 + 4 * i && x < kWidth; ++x)
            for (int y = 600; y < 612; ++y)
                if ((x * 7 + y) % 5 < 2)
                    Set(x, y, 0, 0, 0);
        const int bx = (i * 13) % (kWidth - 24);
        const int by = 300 + (i * 5) % 400;
        for (int y = by; y < by + 24; ++y)
            for (int x = bx; x < bx + 24; ++x)
                Set(x, y, 255, 255, 255);
        return m_frame.data();
    }

private:
    void Set(int x, int y, uint8_t b, uint8_t g, uint8_t r)
    {
        uint8_t* p = &m_frame[size_t(y) * kStride + 3 * x];
        p[0] = b;
        p[1] = g;
        p[2] = r;
    }
    std::vector<uint8_t> m_base;
    std::vector<uint8_t> m_frame;
};

std::string TempPath(const char* name)
{
    return (std::filesystem::temp_directory_path() / (std::string("vidmeld-bench-") + std::to_string(getpid()) + name))
        .string();
}

// A recording of the screen's size at 10 frames a second.
QorRecordInfo RecordingOf(const std::string& path)
{
    QorRecordInfo info;
    info.outputPath = path.c_str();
    info.framesPerSecond = 10;
    info.width = kWidth;
    info.height = kHeight;
    info.outputRect = CRect(0, 0, kWidth, kHeight);
    return info;
}

void WriteRecording(const std::string& path)
{
    ScreenSequence sequence;
    CQorEncoder encoder;
    encoder.Open(RecordingOf(path));
    for (int i = 0; i < kFrames; ++i)
        encoder.AddFramePixels(sequence.Frame(i), kFrameSize);
    encoder.Close();
}

// ------------------------------------------------------------ writing, paired

// A recorded screen, frame by frame: a desktop with icons, a text editor
// whose last line is being typed, a dialog dragged across the screen and
// the pointer dragging it. Frames are 24-bit rows, top row first.
class RecordedScreen {
public:
    static constexpr int kCount = 24;

    RecordedScreen() : m_desktop(kFrameSize)
    {
        std::mt19937 rng(7);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                Put(m_desktop.data(), x, y, uint8_t(90 + y / 20), uint8_t(60 + x / 30), uint8_t(40 + y / 30));
        // Icons down the left edge, a task bar along the bottom.
        for (int i = 0; i < 8; ++i)
            Box(m_desktop.data(), 24, 24 + i * 96, 48, 48, uint8_t(rng()), uint8_t(rng()), uint8_t(rng()));
        Box(m_desktop.data(), 0, kHeight - 40, kWidth, 40, 48, 48, 48);
        // The editor: a white page with lines of glyph-like marks.
        Window(m_desktop.data(), 200, 80, 1300, 900, rng, 40);
        m_frames.reserve(kCount);
        for (int i = 0; i < kCount; ++i)
            m_frames.push_back(Build(i, rng));
    }
    const uint8_t* Frame(int i) const { return m_frames[size_t(i)].data(); }

    // Frame i as a 32-bit straight-alpha GDI+ bitmap, as the producer
    // composes its frames (built outside any timed region).
    std::unique_ptr<Gdiplus::Bitmap> Bitmap(int i) const
    {
        auto bitmap = std::make_unique<Gdiplus::Bitmap>(kWidth, kHeight, PixelFormat32bppARGB);
        Gdiplus::BitmapData data{};
        Gdiplus::Rect all(0, 0, kWidth, kHeight);
        bitmap->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data);
        const uint8_t* frame = Frame(i);
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* out = static_cast<uint8_t*>(data.Scan0) + size_t(y) * data.Stride;
            const uint8_t* in = frame + size_t(y) * kStride;
            for (int x = 0; x < kWidth; ++x) {
                out[4 * x] = in[3 * x], out[4 * x + 1] = in[3 * x + 1], out[4 * x + 2] = in[3 * x + 2];
                out[4 * x + 3] = 255;
            }
        }
        bitmap->UnlockBits(&data);
        return bitmap;
    }

private:
    static void Put(uint8_t* f, int x, int y, uint8_t b, uint8_t g, uint8_t r)
    {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
            return;
        uint8_t* p = f + size_t(y) * kStride + 3 * size_t(x);
        p[0] = b, p[1] = g, p[2] = r;
    }
    static void Box(uint8_t* f, int x0, int y0, int w, int h, uint8_t b, uint8_t g, uint8_t r)
    {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                Put(f, x, y, b, g, r);
    }
    // A window: title bar, white client area, rows of text-like marks.
    static void Window(uint8_t* f, int x0, int y0, int w, int h, std::mt19937& rng, int lines)
    {
        Box(f, x0, y0, w, 28, 160, 90, 30);
        Box(f, x0, y0 + 28, w, h - 28, 255, 255, 255);
        for (int line = 0; line < lines && 40 + line * 20 < h - 10; ++line)
            Text(f, x0 + 12, y0 + 40 + line * 20, int(rng() % unsigned(w - 60)) + 20, rng);
    }
    static void Text(uint8_t* f, int x0, int y0, int w, std::mt19937& rng)
    {
        for (int x = x0; x < x0 + w; x += 8) {
            if (rng() % 6 == 0)
                continue; // a space
            for (int y = y0; y < y0 + 11; ++y)
                for (int dx = 0; dx < 6; ++dx)
                    if ((rng() & 3) == 0)
                        Put(f, x + dx, y, 20, 20, 20);
        }
    }
    std::vector<uint8_t> Build(int i, std::mt19937& rng) const
    {
        std::vector<uint8_t> f = m_desktop;
        std::mt19937 typed(3);
        // The typed line grows by a few characters a frame.
        Text(f.data(), 212, 80 + 40 + 42 * 20, 8 * 3 * i, typed);
        // The dialog is dragged right and down; the pointer holds its title bar.
        const int dx = 700 + 14 * i, dy = 300 + 5 * i;
        std::mt19937 dialog(11);
        Window(f.data(), dx, dy, 520, 360, dialog, 12);
        const int px = dx + 200, py = dy + 12;
        for (int y = 0; y < 19; ++y)
            for (int x = 0; x <= y / 2 + 1 && x < 12; ++x)
                Put(f.data(), px + x, py + y, x == 0 || x == y / 2 + 1 ? 0 : 255, 0, x == 0 ? 0 : 255);
        (void)rng;
        return f;
    }

    std::vector<uint8_t> m_desktop;
    std::vector<std::vector<uint8_t>> m_frames;
};

const RecordedScreen& Screen()
{
    static const RecordedScreen screen;
    return screen;
}

// One turn of the writer: a fresh recording, each frame added and timed
// on its own (opening, closing and any frame building are not timed). A
// warm recording has had its first frame added once before the timed
// frames, so that the writer's buffers of a recording are in place, as
// compress2's output buffer is on the other side.
template <class AddFrame>
double TimeWriter(AddFrame add, bool warm)
{
    const std::string path = TempPath("-paired.trc");
    CQorEncoder encoder;
    encoder.Open(RecordingOf(path));
    if (warm)
        add(encoder, 0);
    double seconds = 0;
    for (int i = 0; i < RecordedScreen::kCount; ++i)
        seconds += add(encoder, i);
    encoder.Close();
    std::filesystem::remove(path);
    return seconds;
}

// compress2 at level 1 of each buffer, into room for zlib's worst case.
double TimeCompress(const std::vector<std::pair<const uint8_t*, size_t>>& buffers)
{
    static std::vector<uint8_t> out;
    double seconds = 0;
    for (const auto& [data, size] : buffers) {
        uLongf room = compressBound(uLong(size));
        if (out.size() < room)
            out.resize(room);
        seconds += paired::CpuTime([&] { compress2(out.data(), &room, data, uLong(size), 1); });
        benchmark::DoNotOptimize(out.data());
    }
    return seconds;
}

// The buffers the writer compresses for the frames of the screen: a frame
// that becomes a key frame whole, the patch list of a frame against its key
// frame; nothing for an unchanged frame. Also the kinds, to check them
// against the writer's. The replay starts where a warm recording stands:
// with the first frame as its key frame.
struct WriterBuffers {
    std::vector<std::vector<uint8_t>> patches;
    std::vector<std::pair<const uint8_t*, size_t>> buffers;
    std::vector<QorFrameKind> kinds;
};

const WriterBuffers& BuffersOfTheWriter()
{
    static const WriterBuffers result = [] {
        WriterBuffers w;
        const uint8_t* key = Screen().Frame(0);
        w.patches.reserve(RecordedScreen::kCount);
        for (int i = 0; i < RecordedScreen::kCount; ++i) {
            const uint8_t* frame = Screen().Frame(i);
            if (key && std::memcmp(key, frame, kFrameSize) == 0) {
                w.kinds.push_back(kQorUnchangedFrame);
                continue;
            }
            std::vector<uint8_t> patch(DiffFrameOutputCapacity(kFrameSize, kQorDiffStrips, kQorDiffSubBlocks) + 1);
            int reported = 0;
            if (key && DiffFrameBuffers(kFrameSize, key, frame, kQorDiffStrips, kQorDiffSubBlocks, patch.data(),
                                        &reported)) {
                patch.resize(size_t(reported));
                w.patches.push_back(std::move(patch));
                w.buffers.emplace_back(w.patches.back().data(), w.patches.back().size());
                w.kinds.push_back(kQorPatchFrame);
            } else {
                key = frame;
                w.buffers.emplace_back(frame, size_t(kFrameSize));
                w.kinds.push_back(kQorKeyFrame);
            }
        }
        return w;
    }();
    return result;
}

// A: the producer's path, AddFrameFromBitmap of 32-bit GDI+ bitmaps; B:
// compress2 level 1 of the same frames, whole.
void BM_AddFrameFromBitmapVsCompress2(benchmark::State& state)
{
    std::vector<std::pair<const uint8_t*, size_t>> frames;
    for (int i = 0; i < RecordedScreen::kCount; ++i)
        frames.emplace_back(Screen().Frame(i), size_t(kFrameSize));
    paired::Report(
        state,
        [] {
            return TimeWriter([](CQorEncoder& encoder, int i) {
                auto bitmap = Screen().Bitmap(i);
                return paired::CpuTime([&] { encoder.AddFrameFromBitmap(bitmap.get()); });
            }, false);
        },
        [&] { return TimeCompress(frames); },
        // Every frame through both (the writer's own kinds are checked by the
        // pair below).
        [&] { return paired::SameCount(RecordedScreen::kCount, (long long)frames.size(), "frames"); },
        paired::Startup::Neither, 9);
}

// A: AddFramePixels of the 24-bit frames; B: compress2 level 1 of exactly
// the buffers the writer compresses for them.
void BM_AddFramePixelsVsCompress2OfItsBuffers(benchmark::State& state)
{
    const WriterBuffers& buffers = BuffersOfTheWriter();
    std::vector<QorFrameKind> kinds;
    paired::Report(
        state,
        [&] {
            return TimeWriter([&](CQorEncoder& encoder, int i) {
                const double seconds =
                    paired::CpuTime([&] { encoder.AddFramePixels(Screen().Frame(i), kFrameSize); });
                if (i + 1 == RecordedScreen::kCount)
                    kinds = encoder.FrameKinds();
                return seconds;
            }, true);
        },
        [&] { return TimeCompress(buffers.buffers); },
        // The writer made the frames the replayed buffers stand for (its
        // first kind is that of the untimed warm-up frame).
        [&] {
            const bool same = kinds.size() == buffers.kinds.size() + 1 &&
                              std::equal(buffers.kinds.begin(), buffers.kinds.end(), kinds.begin() + 1);
            return paired::SameCount(same ? (long long)buffers.kinds.size() : 0, (long long)buffers.kinds.size(),
                                     "frames of the same kinds");
        },
        paired::Startup::Neither, 11);
    state.counters["key_frames"] = double(std::count(kinds.begin(), kinds.end(), kQorKeyFrame));
}

BENCHMARK(BM_AddFrameFromBitmapVsCompress2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AddFramePixelsVsCompress2OfItsBuffers)->Unit(benchmark::kMillisecond)->Iterations(1);

// ------------------------------------------------------------ reading

std::vector<std::vector<uint8_t>> CompressAll(double* totalBytes)
{
    ScreenSequence sequence;
    std::vector<std::vector<uint8_t>> out(kFrames);
    std::vector<uint8_t> buffer(compressBound(kFrameSize));
    double total = 0;
    for (int i = 0; i < kFrames; ++i) {
        uLongf size = uLongf(buffer.size());
        compress2(buffer.data(), &size, sequence.Frame(i), kFrameSize, 1);
        out[i].assign(buffer.begin(), buffer.begin() + size);
        total += double(size);
    }
    if (totalBytes)
        *totalBytes = total;
    return out;
}

// A: reading every frame of a recording the play clock's way (one run with
// a key cache kept across frames); B: uncompress of the compress2 streams
// of the same frames. Turns taken in one run, the median ratio reported.
void BM_ReadRecordingVsUncompress(benchmark::State& state)
{
    const std::string path = TempPath("-read.trc");
    WriteRecording(path);
    CQorDecoder decoder;
    decoder.m_path = path.c_str();
    decoder.Reset();
    decoder.Open();
    const auto compressed = CompressAll(nullptr);
    std::vector<uint8_t> frame(kFrameSize);
    long long rendered = 0, inflated = 0;
    paired::Report(
        state,
        [&] {
            rendered = 0;
            return paired::CpuTime([&] {
                QorKeyCache cache;
                QorFile file;
                for (int i = 0; i < kFrames; ++i) {
                    std::vector<QorRenderedFrame> out;
                    QorRenderRequest request;
                    request.path = path.c_str();
                    request.file = &file;
                    request.video = decoder.Header().video;
                    request.table = &decoder.FrameTable();
                    request.firstIndex = i;
                    request.count = 1;
                    request.cache = &cache;
                    request.output = &out;
                    rendered += RenderQorFrames(request);
                }
            });
        },
        [&] {
            inflated = 0;
            return paired::CpuTime([&] {
                for (const auto& c : compressed) {
                    uLongf size = kFrameSize;
                    inflated += uncompress(frame.data(), &size, c.data(), uLong(c.size())) == Z_OK;
                    benchmark::DoNotOptimize(frame.data());
                }
            });
        },
        [&] { return paired::SameCount(rendered, inflated, "frames"); }, paired::Startup::Neither, 5);
    std::filesystem::remove(path);
}

// The same frames through the ffmpeg program as zmbv in AVI (run once).
void BM_ZmbvFileSize(benchmark::State& state)
{
    const std::string path = TempPath(".avi");
    double bytes = 0;
    for (auto _ : state) {
        int in[2];
        if (pipe(in) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        pid_t pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            close(in[0]);
            close(in[1]);
            const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
            execlp("ffmpeg", "ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgr24", "-s", size.c_str(),
                   "-r", "10", "-i", "-", "-c:v", "zmbv", path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        ScreenSequence sequence;
        for (int i = 0; i < kFrames; ++i) {
            const uint8_t* frame = sequence.Frame(i);
            for (size_t done = 0; done < size_t(kFrameSize);) {
                ssize_t n = write(in[1], frame + done, kFrameSize - done);
                if (n <= 0)
                    break;
                done += size_t(n);
            }
        }
        close(in[1]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !std::filesystem::exists(path)) {
            state.SkipWithError("ffmpeg with zmbv is not available");
            return;
        }
        bytes = double(std::filesystem::file_size(path));
    }
    state.counters["file_MB"] = bytes / 1e6;
    std::filesystem::remove(path);
}

} // namespace

BENCHMARK(BM_ReadRecordingVsUncompress)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ZmbvFileSize)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
