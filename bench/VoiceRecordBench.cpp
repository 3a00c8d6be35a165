// The voice-recording dialog's run against Debian's ffmpeg tool: 60 s of a
// 440 Hz lavfi tone to a stereo 44.1 kHz MP3 with the dialog's argument
// vector (time limit included). The dialog's side is its recording run on
// this thread, its sound device mapped by the engine's device table to the
// tone; the tool's side is /usr/bin/ffmpeg given the same vector with the
// tone as its input, less the same run with a limit of 0 s (its start-up,
// which the dialog in its running program does not pay; shown beside).
// Checked in the run: both recordings within 2 % in size. CPU time on both sides (user and system time of this
// process and of the child), the sides taking turns, the median of the
// per-round ratios reported. The run should stay within 1.1x of the tool.
// The dialog's side counts the whole process's CPU time, so that a thread
// the libraries start counts too.
#include "ReUse/Audio/DXAudioRecord/AudioCapDlg.h"
#include "ReUse/kvtFFMpeg/DeviceInput.h"
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/kvtFFMpeg/FFApi.h"

#include "bench/Paired.h"
#include "tests/support/ProcessRun.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kTool = "/usr/bin/ffmpeg";
constexpr const char* kTone = "sine=frequency=440:sample_rate=44100";
constexpr int64_t kLimitMs = 60000;

std::string Output(const char* side)
{
    return (fs::temp_directory_path() / ("voicerecordbench-" + std::to_string(getpid()) + "-" + side + ".mp3"))
        .string();
}

double Seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

double ProcessSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// The dialog's run on this thread; its CPU seconds, negative when it failed.
double DialogRun()
{
    const std::vector<std::string> arguments =
        CAudioCapDlg::BuildArguments("Bench Microphone", 2, 44100, kLimitMs, Output("dialog").c_str());
    CFFMpeg engine;
    const double start = ProcessSeconds();
    const int result = CAudioCapDlg::RunRecording(engine, arguments);
    const double seconds = ProcessSeconds() - start;
    return result == 0 ? seconds : -1;
}

// The tool on the same vector, its input the tone itself, for `limit`
// (0: an empty run, its start-up alone); the child's CPU seconds.
double ToolRunFor(const std::string& limit)
{
    std::vector<std::string> argv = {kTool};
    for (std::string argument : CAudioCapDlg::BuildArguments("", 2, 44100, kLimitMs, Output("tool").c_str()))
        argv.push_back(argument);
    argv[3] = "lavfi";
    argv[5] = kTone;
    for (size_t i = 1; i + 1 < argv.size(); ++i)
        if (argv[i] == "-t")
            argv[i + 1] = limit;
    const pid_t pid = testfiles::SpawnTool(argv, true);
    if (pid == 0)
        return -1;
    int status = 0;
    rusage usage{};
    pid_t waited;
    while ((waited = wait4(pid, &status, 0, &usage)) < 0 && errno == EINTR) {
    }
    if (waited != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// The tool's run less its empty run (its start-up: kept for the report),
// as the dialog runs in a process already started.
std::vector<double> g_toolStartups;

double ToolRun()
{
    const double empty = ToolRunFor("0");
    const double full = ToolRunFor(std::to_string(kLimitMs / 1000));
    if (empty < 0 || full < 0)
        return -1;
    g_toolStartups.push_back(empty);
    return std::max(full - empty, 1e-6);
}

// The two recordings' sizes: the same vector, so the same rate and length.
paired::Likeness SameRecording()
{
    std::error_code error;
    const double ours = double(fs::file_size(Output("dialog"), error)) / 1e3;
    const double tool = error ? 0 : double(fs::file_size(Output("tool"), error)) / 1e3;
    return paired::Near(ours, error ? 0 : tool, 0.02 * tool + 1, "recording kB");
}

void BM_VoiceRecordingDialogRunVsTool(benchmark::State& state)
{
    InitFFmpegOnce("");
    if (!GetFFApi() || !fs::exists(kTool)) {
        state.SkipWithError("the ffmpeg tool or the FFmpeg libraries are missing");
        return;
    }
    SetDeviceInputHook([](std::string& format, std::string& name) {
        format = "lavfi";
        name = kTone;
        return true;
    });
    paired::Report(state, DialogRun, ToolRun, SameRecording, paired::Startup::Subtracted, 5);
    state.counters["B_startup_ms"] = paired::Median(g_toolStartups) * 1e3;
    SetDeviceInputHook(nullptr);
    for (const char* side : {"dialog", "tool"})
        fs::remove(Output(side));
}
BENCHMARK(BM_VoiceRecordingDialogRunVsTool)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
