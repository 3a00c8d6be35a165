// The program's start-up on a private virtual display (Xvfb, 1600 x 900),
// from a copy of its program folder with the language already chosen:
// from launch to the first window on the screen, and to the main window
// with its panes, against the loader's fixed pauses alone (6.8 s, a
// process that sleeps them), the two started in turns. Reported: the time
// beyond the pauses (start-up minus the paired pauses), the time to the
// first window, their medians and spread over the rounds. Each program run
// ends through SIGTERM, which must end it with status 0.
#include "Platform/Window/X11Grab.h"
#include "ReUse/IniSettings.h"
#include "Vidmeld/Shell/QorEditor.h"

#include "bench/Paired.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1600, kHeight = 900;
constexpr int kRounds = 5;
constexpr double kPauses = 6.8; // the loader's sleeps: 1000 + 1300 + 2000 + 1500 + 1000 ms

// A few pixels of the screen: the clip bin's panel grey in the left
// column and the status pane's grey along the bottom tell the main window;
// five points across the screen tell the first window.
class Screen {
public:
    static constexpr int kPoints = 7;
    bool Grab()
    {
        for (int i = 0; i < kPoints; ++i)
            if (!GrabX11Area(kAt[i][0], kAt[i][1], m_pixels[i], 1, 1, 4))
                return false;
        return true;
    }
    int Grey(int i) const
    {
        const unsigned char* p = m_pixels[i];
        return p[0] == p[1] && p[1] == p[2] ? p[0] : -1;
    }
    bool MainWindow() const { return Grey(0) == 162 && Grey(1) == 140; }
    bool Differs(const Screen& other) const
    {
        return std::memcmp(m_pixels, other.m_pixels, sizeof m_pixels) != 0;
    }

private:
    static constexpr int kAt[kPoints][2] = {{98, 49 + 46 + 20},          {kWidth / 2, kHeight - 5},
                                            {kWidth / 2, kHeight / 2},  {kWidth / 4, kHeight / 4},
                                            {3 * kWidth / 4, kHeight / 4}, {kWidth / 4, 3 * kHeight / 4},
                                            {3 * kWidth / 4, 3 * kHeight / 4}};
    unsigned char m_pixels[kPoints][4] = {};
};

// A private Xvfb for the benchmark's process.
class Display {
public:
    Display()
    {
        for (int number = 160 + getpid() % 30; number < 250 && !m_pid; ++number) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            if (fs::exists(socket) || fs::exists("/tmp/.X" + std::to_string(number) + "-lock"))
                continue;
            const std::string name = ":" + std::to_string(number);
            m_pid = testfiles::SpawnTool({"Xvfb", name, "-screen", "0",
                                          std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24",
                                          "-nolisten", "tcp"},
                                         true);
            for (int i = 0; i < 500 && m_pid && !fs::exists(socket); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (m_pid && fs::exists(socket)) {
                setenv("DISPLAY", name.c_str(), 1);
                m_ready = OpenX11Grab();
            }
        }
    }
    ~Display()
    {
        CloseX11Grab();
        if (m_pid) {
            kill(m_pid, SIGTERM);
            testfiles::WaitForTool(m_pid);
        }
    }
    bool Ready() const { return m_ready; }

private:
    pid_t m_pid = 0;
    bool m_ready = false;
};

// A copy of the built program and its data, the language chosen.
fs::path CopyProgram(const fs::path& built, const fs::path& to)
{
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(built)) {
        const std::string name = entry.path().filename().string();
        if (name == "vidmeld" || entry.is_directory() || entry.path().extension() == ".dat")
            fs::copy(entry.path(), to / name, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    const CString settings = CString((to / "LogConfig.dat").string().c_str());
    CQorEditorApp::WriteDefaultSettings(settings);
    WriteIniInt(settings, "LogConfig", "ShowLangSel", 0);
    return to / "vidmeld";
}

struct StartTimes {
    double firstWindow = -1;
    double mainWindow = -1;
    int status = -1;
};

// One start of the program: the screen is watched until the main window
// shows its panes (the clip bin's panel grey in the left column, the status
// pane's grey along the bottom), then SIGTERM ends it.
StartTimes StartOnce(const fs::path& program)
{
    StartTimes times;
    Screen empty, now;
    empty.Grab();
    const auto start = paired::Clock::now();
    const pid_t pid = testfiles::SpawnTool({program.string()}, true);
    if (!pid)
        return times;
    while (paired::Since(start) < 30) {
        now.Grab();
        if (times.firstWindow < 0 && now.Differs(empty))
            times.firstWindow = paired::Since(start);
        if (now.MainWindow()) {
            times.mainWindow = paired::Since(start);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGTERM);
    times.status = testfiles::WaitForTool(pid);
    return times;
}

void BM_StartupBeyondThePauses(benchmark::State& state)
{
    const fs::path built = fs::path(paired::SelfPath()).parent_path().parent_path() / "bin";
    if (!fs::exists(built / "vidmeld")) {
        state.SkipWithError("the program is missing (build the vidmeld target)");
        return;
    }
    Display display;
    if (!display.Ready()) {
        state.SkipWithError("Xvfb could not start");
        return;
    }
    const fs::path folder = fs::temp_directory_path() / ("vidmeld-startup-" + std::to_string(getpid()));
    const fs::path program = CopyProgram(built, folder);
    std::vector<double> beyond, first, total;
    bool statusZero = true;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            const StartTimes times = StartOnce(program);
            const double pauses =
                paired::Time([] { testfiles::RunTool({"sleep", std::to_string(kPauses)}); });
            if (times.mainWindow < 0) {
                state.SkipWithError("the main window did not show within 30 s");
                break;
            }
            statusZero = statusZero && times.status == 0;
            total.push_back(times.mainWindow);
            first.push_back(times.firstWindow);
            beyond.push_back(times.mainWindow - pauses);
        }
    }
    fs::remove_all(folder);
    if (beyond.empty())
        return;
    // Every start reached the main window and ended well on SIGTERM: the
    // program's rounds stand against as many runs of the pauses.
    const paired::Verdict verdict =
        paired::Judge(paired::AllOf({paired::SameCount((long long)beyond.size(), kRounds, "starts to the main window"),
                                     paired::SameCount(statusZero, 1, "ends with status 0")}),
                      paired::Startup::Both);
    state.SetLabel(verdict.label);
    if (!verdict.showRatio) {
        state.counters["unlike_work"] = 1;
        return;
    }
    using paired::Median;
    state.counters["beyond_pauses_s"] = Median(beyond);
    state.counters["beyond_min_s"] = *std::min_element(beyond.begin(), beyond.end());
    state.counters["beyond_max_s"] = *std::max_element(beyond.begin(), beyond.end());
    state.counters["to_main_window_s"] = Median(total);
    state.counters["first_window_s"] = Median(first);
    state.counters["first_window_max_s"] = *std::max_element(first.begin(), first.end());
    state.counters["sigterm_status_0"] = statusZero ? 1 : 0;
}

} // namespace

BENCHMARK(BM_StartupBeyondThePauses)->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();
