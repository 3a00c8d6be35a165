// Start-up cost of the in-process transcoding engine against Debian's ffmpeg
// tool: parsing a command line of two inputs and one output and opening its
// files (probing both inputs, creating the output), on the same small files.
// The tool's figure is a whole process run of "ffmpeg -i a -i b -f null -"
// on inputs of a fraction of a second, so it is nearly all start-up.
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/kvtFFMpeg/FFMpeg.h"

#include "bench/Paired.h"
#include "tests/support/ProcessRun.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testfiles::RunTool;

// Two small inputs made once per process: a video file and a sound file.
struct Inputs {
    Inputs()
    {
        folder = fs::temp_directory_path() / ("vmbench_engine_" + std::to_string(getpid()));
        fs::create_directories(folder);
        video = (folder / "video.mkv").string();
        sound = (folder / "sound.wav").string();
        ready = RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                     "testsrc=size=320x240:rate=25:duration=0.2", "-c:v", "mpeg4", video}) == 0 &&
                RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=0.2", sound}) == 0;
        InitFFmpegOnce("");
    }
    ~Inputs() { fs::remove_all(folder); }
    fs::path folder;
    std::string video, sound;
    bool ready = false;
};

Inputs& SharedInputs()
{
    static Inputs inputs;
    return inputs;
}

int ParseAndOpen(CFFMpeg& engine, const Inputs& inputs)
{
    std::vector<std::string> args = {"-y", "-i", inputs.video, "-i", inputs.sound, "-f", "null", "-"};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    engine.Options().ResetGlobals(&engine.Globals());
    int result = engine.ParseAndOpenFiles(static_cast<int>(argv.size()), argv.data(), ParseInputsAndOutputs);
    engine.CleanupRun();
    return result;
}

void BM_EngineParseAndOpenFreshEngine(benchmark::State& state)
{
    Inputs& inputs = SharedInputs();
    if (!inputs.ready || !GetFFApi()) {
        state.SkipWithError("the ffmpeg tool or the FFmpeg libraries are missing");
        return;
    }
    for (auto _ : state) {
        CFFMpeg engine;
        if (ParseAndOpen(engine, inputs) != 0) {
            state.SkipWithError("the command line did not open");
            return;
        }
    }
}
BENCHMARK(BM_EngineParseAndOpenFreshEngine)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EngineParseAndOpenSameEngine(benchmark::State& state)
{
    Inputs& inputs = SharedInputs();
    if (!inputs.ready || !GetFFApi()) {
        state.SkipWithError("the ffmpeg tool or the FFmpeg libraries are missing");
        return;
    }
    CFFMpeg engine;
    for (auto _ : state) {
        if (ParseAndOpen(engine, inputs) != 0) {
            state.SkipWithError("the command line did not open");
            return;
        }
    }
}
BENCHMARK(BM_EngineParseAndOpenSameEngine)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FFmpegToolRun(benchmark::State& state)
{
    Inputs& inputs = SharedInputs();
    if (!inputs.ready) {
        state.SkipWithError("the ffmpeg tool is missing");
        return;
    }
    for (auto _ : state) {
        if (RunTool({"ffmpeg", "-nostdin", "-v", "error", "-i", inputs.video, "-i", inputs.sound, "-f", "null", "-"}) != 0) {
            state.SkipWithError("the ffmpeg tool failed");
            return;
        }
    }
}
BENCHMARK(BM_FFmpegToolRun)->Unit(benchmark::kMillisecond)->UseRealTime();

// The process start of the tool alone, for scale.
void BM_FFmpegToolVersion(benchmark::State& state)
{
    for (auto _ : state) {
        if (RunTool({"ffmpeg", "-version"}) != 0) {
            state.SkipWithError("the ffmpeg tool is missing");
            return;
        }
    }
}
BENCHMARK(BM_FFmpegToolVersion)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two as a pair: a fresh engine's parse and open against the tool's
// run less its "-version" run (the process start it pays and the engine in
// this process does not; shown beside). Checked: both opened the two inputs.
void BM_EngineParseAndOpenVsToolRun(benchmark::State& state)
{
    Inputs& inputs = SharedInputs();
    const paired::ToolOperation tool(
        {"ffmpeg", "-nostdin", "-v", "error", "-i", inputs.video, "-i", inputs.sound, "-f", "null", "-"},
        {"ffmpeg", "-version"});
    if (!inputs.ready || !GetFFApi() || !tool.Works()) {
        state.SkipWithError("the ffmpeg tool or the FFmpeg libraries are missing");
        return;
    }
    long long opened = 0;
    paired::Report(
        state,
        [&] {
            CFFMpeg engine;
            int result = -1;
            const double seconds = paired::Time([&] { result = ParseAndOpen(engine, inputs); });
            opened = result == 0 ? 2 : 0;
            return seconds;
        },
        tool, [&] { return paired::SameCount(opened, tool.Works() ? 2 : 0, "inputs opened"); }, 15);
}
BENCHMARK(BM_EngineParseAndOpenVsToolRun)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
