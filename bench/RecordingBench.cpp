// The recording format on screen-like content: 300 frames of 1920x1080, a
// static desktop with small changes per frame (a moving pointer-sized box
// and a growing line of typed text).
//
// Writing is compared with compress2 at level 1 of the same frames alone
// (the floor a zlib-based writer cannot beat), reading with uncompress of
// those streams alone; the file size is compared with FFmpeg's screen codec
// (zmbv in AVI) on the same frames when the ffmpeg program is installed.
#include "ReUse/QorMan/QorDecoder.h"
#include "ReUse/QorMan/QorEncoder.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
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

void WriteRecording(const std::string& path)
{
    ScreenSequence sequence;
    CQorEncoder encoder;
    QorRecordInfo info;
    info.outputPath = path.c_str();
    info.framesPerSecond = 10;
    info.width = kWidth;
    info.height = kHeight;
    info.outputRect = CRect(0, 0, kWidth, kHeight);
    encoder.Open(info);
    for (int i = 0; i < kFrames; ++i)
        encoder.AddFramePixels(sequence.Frame(i), kFrameSize);
    encoder.Close();
}

void BM_WriteRecording(benchmark::State& state)
{
    const std::string path = TempPath(".trc");
    for (auto _ : state)
        WriteRecording(path);
    state.counters["file_MB"] = double(std::filesystem::file_size(path)) / 1e6;
    state.counters["frames_per_s"] = benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::remove(path);
}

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

void BM_Compress2Floor(benchmark::State& state)
{
    double total = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(CompressAll(&total));
    state.counters["output_MB"] = total / 1e6;
    state.counters["frames_per_s"] = benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ReadRecording(benchmark::State& state)
{
    const std::string path = TempPath("-read.trc");
    WriteRecording(path);
    CQorDecoder decoder;
    decoder.m_path = path.c_str();
    decoder.Reset();
    decoder.Open();
    for (auto _ : state) {
        // The play clock's way: one run with a key cache kept across frames.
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
            benchmark::DoNotOptimize(RenderQorFrames(request));
        }
    }
    state.counters["frames_per_s"] = benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::remove(path);
}

void BM_UncompressFloor(benchmark::State& state)
{
    const auto compressed = CompressAll(nullptr);
    std::vector<uint8_t> frame(kFrameSize);
    for (auto _ : state)
        for (const auto& c : compressed) {
            uLongf size = kFrameSize;
            uncompress(frame.data(), &size, c.data(), uLong(c.size()));
            benchmark::DoNotOptimize(frame.data());
        }
    state.counters["frames_per_s"] = benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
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

BENCHMARK(BM_WriteRecording)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Compress2Floor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadRecording)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UncompressFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZmbvFileSize)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
