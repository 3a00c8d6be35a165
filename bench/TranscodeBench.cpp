// The transcoding engine against Debian's ffmpeg tool on the same command
// lines: an encode-bound line (a 10-second 1280x720 clip to MPEG-4), the
// same with one codec thread on each side, and a stream copy.
//
// The main figure compares like with like: the engine's command-line front
// (transcode_front, built beside this benchmark) as a whole process against
// /usr/bin/ffmpeg as a whole process, each given exactly the same arguments.
// Every iteration is one round that runs both, the side that goes first
// alternating from round to round (A B, B A, ...); the per-round ratios of
// wall time, CPU time (user + system of the child) and minor page faults
// are kept and their medians reported as counters and printed at the end.
// The engine should stay within 5% of the tool.
//
// Beside it, named as such, the in-process figure: the engine run inside
// this process (no start-up, libraries already loaded) against the tool
// process, also interleaved; it is not a like-for-like ratio.
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/kvtFFMpeg/FFMpeg.h"

#include "bench/Paired.h"
#include "tests/support/ProcessRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testfiles::RunTool;
using testfiles::SpawnTool;

constexpr const char* kTool = "/usr/bin/ffmpeg";

// The engine's front: bin/transcode_front of the build folder holding this
// benchmark (bench/TranscodeBench).
std::string FrontPath()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    const fs::path front = self.parent_path().parent_path() / "bin" / "transcode_front";
    return fs::exists(front) ? front.string() : std::string();
}

// The input clip, made once per process: 10 s of a 1280x720 test pattern at
// 25 fps with a stereo tone, MPEG-4 video and AAC sound in Matroska.
struct Clip {
    Clip()
    {
        folder = fs::temp_directory_path() / ("vmbench_transcode_" + std::to_string(getpid()));
        fs::create_directories(folder);
        input = (folder / "clip.mkv").string();
        ready = RunTool({kTool, "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                         "testsrc=size=1280x720:rate=25:duration=10", "-f", "lavfi", "-i",
                         "sine=frequency=440:sample_rate=44100:duration=10", "-ac", "2", "-c:v", "mpeg4", "-q:v",
                         "4", "-c:a", "aac", input}) == 0;
        front = FrontPath();
        InitFFmpegOnce("");
    }
    ~Clip() { fs::remove_all(folder); }
    std::string Out(const std::string& name) const { return (folder / name).string(); }
    fs::path folder;
    std::string input;
    std::string front;
    bool ready = false;
};

Clip& SharedClip()
{
    static Clip clip;
    return clip;
}

const char* const kCaseNames[] = {"encode mpeg4", "stream copy", "encode mpeg4, one thread"};

// The whole command line after the program name; the output is named by side.
std::vector<std::string> CommandLine(int which, const Clip& clip, const std::string& side)
{
    std::vector<std::string> args = {"-y", "-v", "error"};
    if (which == 2) {
        args.push_back("-threads");
        args.push_back("1");
    }
    args.push_back("-i");
    args.push_back(clip.input);
    if (which != 1) {
        for (const char* option : {"-c:v", "mpeg4", "-an"})
            args.push_back(option);
        if (which == 2) {
            args.push_back("-threads");
            args.push_back("1");
        }
        args.push_back(clip.Out("encoded_" + side + ".avi"));
    } else {
        for (const char* option : {"-c", "copy"})
            args.push_back(option);
        args.push_back(clip.Out("copied_" + side + ".mkv"));
    }
    return args;
}

struct Cost {
    double wall = 0;   // seconds
    double cpu = 0;    // seconds, user + system
    double faults = 0; // minor page faults
    bool ok = false;
};

double Seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Runs a program as a whole process (standard streams to /dev/null).
Cost RunProcess(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    Cost cost;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = SpawnTool(argv, true);
    if (pid == 0)
        return cost;
    int status = 0;
    rusage usage{};
    pid_t waited;
    while ((waited = wait4(pid, &status, 0, &usage)) < 0 && errno == EINTR) {
    }
    cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    cost.faults = static_cast<double>(usage.ru_minflt);
    cost.ok = waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return cost;
}

// Runs the engine inside this process.
Cost RunInProcess(const std::vector<std::string>& args)
{
    Cost cost;
    std::vector<std::string> texts = args;
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    CFFMpeg engine;
    cost.ok = engine.Main(static_cast<int>(argv.size()), argv.data()) == 0;
    cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    getrusage(RUSAGE_SELF, &after);
    cost.cpu = Seconds(after.ru_utime) + Seconds(after.ru_stime) - Seconds(before.ru_utime) - Seconds(before.ru_stime);
    cost.faults = static_cast<double>(after.ru_minflt - before.ru_minflt);
    return cost;
}

struct Ratios {
    std::vector<double> wall, cpu, faults;
};
// By case and kind (0 whole process, 1 in process).
std::map<std::pair<int, int>, Ratios> g_ratios;

// One round per iteration: the engine and the tool on the same arguments,
// the first side alternating; the ratios engine / tool are kept.
void Compare(benchmark::State& state, int which, bool inProcess)
{
    Clip& clip = SharedClip();
    if (!clip.ready || !GetFFApi()) {
        state.SkipWithError("the ffmpeg tool or the FFmpeg libraries are missing");
        return;
    }
    if (!inProcess && clip.front.empty()) {
        state.SkipWithError("transcode_front is not built beside this benchmark");
        return;
    }
    Ratios& ratios = g_ratios[{which, inProcess ? 1 : 0}];
    ratios = {};
    int round = 0;
    for (auto _ : state) {
        const std::vector<std::string> engineArgs = CommandLine(which, clip, "engine");
        const std::vector<std::string> toolArgs = CommandLine(which, clip, "tool");
        Cost engine, tool;
        auto runEngine = [&] { engine = inProcess ? RunInProcess(engineArgs) : RunProcess(clip.front, engineArgs); };
        auto runTool = [&] { tool = RunProcess(kTool, toolArgs); };
        if (round++ % 2 == 0) {
            runEngine();
            runTool();
        } else {
            runTool();
            runEngine();
        }
        if (!engine.ok || !tool.ok) {
            state.SkipWithError("a transcode failed");
            return;
        }
        ratios.wall.push_back(engine.wall / tool.wall);
        ratios.cpu.push_back(tool.cpu > 0 ? engine.cpu / tool.cpu : 0);
        ratios.faults.push_back(tool.faults > 0 ? engine.faults / tool.faults : 0);
    }
    // Both outputs of the last round as many frames and as long; the
    // ratios only over alike work.
    const std::string name = which == 1 ? "copied_" : "encoded_", extension = which == 1 ? ".mkv" : ".avi";
    const paired::VideoFacts ours = paired::ProbeVideo(clip.Out(name + "engine" + extension));
    const paired::VideoFacts theirs = paired::ProbeVideo(clip.Out(name + "tool" + extension));
    const paired::Verdict verdict =
        paired::Judge(paired::AllOf({paired::SameCount(ours.frames, theirs.frames, "frames"),
                                     paired::Near(ours.seconds, theirs.seconds, 0.04, "seconds")}),
                      paired::Startup::Both);
    // The in-process figure is shown beside the main one as what it is.
    state.SetLabel(inProcess && verdict.showRatio
                       ? verdict.label.substr(0, verdict.label.rfind(';')) + "; the tool's start-up only (in process)"
                       : verdict.label);
    if (!verdict.showRatio) {
        state.counters["unlike_work"] = 1;
        return;
    }
    state.counters["wall_ratio_median"] = paired::Median(ratios.wall);
    state.counters["cpu_ratio_median"] = paired::Median(ratios.cpu);
    state.counters["fault_ratio_median"] = paired::Median(ratios.faults);
}

void BM_EncodeWholeProcessVsTool(benchmark::State& state) { Compare(state, 0, false); }
void BM_CopyWholeProcessVsTool(benchmark::State& state) { Compare(state, 1, false); }
void BM_EncodeOneThreadWholeProcessVsTool(benchmark::State& state) { Compare(state, 2, false); }
void BM_EncodeInProcessVsToolProcess(benchmark::State& state) { Compare(state, 0, true); }
void BM_CopyInProcessVsToolProcess(benchmark::State& state) { Compare(state, 1, true); }
BENCHMARK(BM_EncodeWholeProcessVsTool)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyWholeProcessVsTool)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeOneThreadWholeProcessVsTool)->Iterations(9)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeInProcessVsToolProcess)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyInProcessVsToolProcess)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [key, ratios] : g_ratios) {
        if (ratios.wall.empty())
            continue;
        std::printf("%s, %s: median engine/tool over %zu rounds: wall %.3f, cpu %.3f, minor faults %.3f\n",
                    kCaseNames[key.first],
                    key.second ? "engine in process vs tool process (not like for like)"
                               : "whole process vs whole process",
                    ratios.wall.size(), paired::Median(ratios.wall), paired::Median(ratios.cpu), paired::Median(ratios.faults));
    }
    return 0;
}
