// A whole transcode through the in-process engine against Debian's ffmpeg
// tool on the same command lines, one after the other in one run: an
// encode-bound line (a 10-second 1280x720 clip to MPEG-4) and a stream copy.
// After the benchmarks the engine-to-tool time ratios are printed (the
// engine should stay within 10% of the tool).
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/kvtFFMpeg/FFMpeg.h"

#include "tests/support/ProcessRun.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testfiles::RunTool;

// The input clip, made once per process: 10 s of a 1280x720 test pattern at
// 25 fps with a stereo tone, MPEG-4 video and AAC sound in Matroska.
struct Clip {
    Clip()
    {
        folder = fs::temp_directory_path() / ("vmbench_transcode_" + std::to_string(getpid()));
        fs::create_directories(folder);
        input = (folder / "clip.mkv").string();
        ready = RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                         "testsrc=size=1280x720:rate=25:duration=10", "-f", "lavfi", "-i",
                         "sine=frequency=440:sample_rate=44100:duration=10", "-ac", "2", "-c:v", "mpeg4", "-q:v",
                         "4", "-c:a", "aac", input}) == 0;
        InitFFmpegOnce("");
    }
    ~Clip() { fs::remove_all(folder); }
    std::string Out(const char* name) const { return (folder / name).string(); }
    fs::path folder;
    std::string input;
    bool ready = false;
};

Clip& SharedClip()
{
    static Clip clip;
    return clip;
}

// The command lines after the input, by case.
std::vector<std::string> CaseOptions(int which, const Clip& clip)
{
    if (which == 0)
        return {"-c:v", "mpeg4", "-an", clip.Out("encoded.avi")};
    return {"-c", "copy", clip.Out("copied.mkv")};
}
const char* const kCaseNames[] = {"encode mpeg4", "stream copy"};

// Mean seconds per run, by case and runner (0 engine, 1 tool).
std::map<std::pair<int, int>, double> g_seconds;

void Measure(benchmark::State& state, int which, int runner)
{
    Clip& clip = SharedClip();
    if (!clip.ready || !GetFFApi()) {
        state.SkipWithError("the ffmpeg tool or the FFmpeg libraries are missing");
        return;
    }
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        std::vector<std::string> args = {"-y", "-i", clip.input};
        for (const std::string& option : CaseOptions(which, clip))
            args.push_back(option);
        const auto start = std::chrono::steady_clock::now();
        int result;
        if (runner == 0) {
            CFFMpeg engine;
            std::vector<char*> argv;
            for (std::string& arg : args)
                argv.push_back(arg.data());
            result = engine.Main(static_cast<int>(argv.size()), argv.data());
        } else {
            std::vector<std::string> tool = {"ffmpeg", "-nostdin", "-v", "error"};
            tool.insert(tool.end(), args.begin(), args.end());
            result = RunTool(tool);
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
        if (result != 0) {
            state.SkipWithError("the transcode failed");
            return;
        }
    }
    if (runs)
        g_seconds[{which, runner}] = total / runs;
}

void BM_EncodeEngine(benchmark::State& state) { Measure(state, 0, 0); }
void BM_EncodeTool(benchmark::State& state) { Measure(state, 0, 1); }
void BM_CopyEngine(benchmark::State& state) { Measure(state, 1, 0); }
void BM_CopyTool(benchmark::State& state) { Measure(state, 1, 1); }
BENCHMARK(BM_EncodeEngine)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeTool)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyEngine)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyTool)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (int which = 0; which < 2; ++which) {
        auto engine = g_seconds.find({which, 0});
        auto tool = g_seconds.find({which, 1});
        if (engine != g_seconds.end() && tool != g_seconds.end() && tool->second > 0)
            std::printf("%s: engine %.3f s, tool %.3f s, ratio %.3f\n", kCaseNames[which], engine->second,
                        tool->second, engine->second / tool->second);
    }
    return 0;
}
