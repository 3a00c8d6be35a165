// Ratios of two sides measured in one run: the sides take turns (A, B, A,
// B, ...), each turn timed on its own, and the ratio of every pair of turns
// goes into a median, so that load from elsewhere on the machine touches
// both sides alike. A side times itself and returns seconds, so that it can
// leave its preparation out of the timed region: single-threaded work in
// this process by the wall clock or the thread's CPU clock, whole processes
// (this benchmark started again with a task of its own, or an outside tool)
// by the wall clock. Every pair also checks, once its rounds are over, that
// both sides did the same work (bench/Fairness.h): a pair over unlike work
// shows no ratio.
#pragma once

#include "bench/Fairness.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "tests/support/ProcessRun.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace paired {

using Clock = std::chrono::steady_clock;

inline double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

inline double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// CPU seconds (user and system) of every thread of this process, for work
// that this thread hands to others and waits for.
inline double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Wall-clock seconds taken by a call.
template <class F>
double Time(F&& call)
{
    const auto start = Clock::now();
    call();
    return Since(start);
}

// Seconds of this thread's CPU time (user and system) taken by a call of
// work done on this thread alone: on a machine shared with other work, time
// the scheduler gives to others does not count against either side.
template <class F>
double CpuTime(F&& call)
{
    const double start = ThreadSeconds();
    call();
    return ThreadSeconds() - start;
}

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Result {
    double ratio = 0; // median of the per-round ratios A / B
    double a = 0;     // median seconds of side A
    double b = 0;
    std::vector<double> ratios;
};

// `rounds` rounds of one turn of A and one of B (B first on odd rounds), after
// one untimed warm-up turn of each.
inline Result Run(const std::function<double()>& a, const std::function<double()>& b, int rounds)
{
    a();
    b();
    std::vector<double> as, bs;
    Result result;
    for (int round = 0; round < rounds; ++round) {
        double ta, tb;
        if (round % 2) {
            tb = b();
            ta = a();
        } else {
            ta = a();
            tb = b();
        }
        as.push_back(ta);
        bs.push_back(tb);
        result.ratios.push_back(tb > 0 ? ta / tb : 0);
    }
    result.ratio = Median(result.ratios);
    result.a = Median(as);
    result.b = Median(bs);
    return result;
}

// Runs the pair once as the benchmark's only iteration, then asks `check`
// whether both sides' last outputs are alike: over alike work it reports
// the median ratio, its spread and the median times of both sides (in
// milliseconds); over unlike work "unlike work" and no ratio. The label
// says what was compared and where start-up is.
inline void Report(benchmark::State& state, const std::function<double()>& a, const std::function<double()>& b,
                   const std::function<Likeness()>& check, Startup startup, int rounds = 9)
{
    Result result;
    for (auto _ : state)
        result = Run(a, b, rounds);
    const Verdict verdict = Judge(check(), startup);
    state.SetLabel(verdict.label);
    state.counters["A_ms"] = result.a * 1e3;
    state.counters["B_ms"] = result.b * 1e3;
    state.counters["rounds"] = rounds;
    if (!verdict.showRatio) {
        state.counters["unlike_work"] = 1;
        return;
    }
    state.counters["ratio_median"] = result.ratio;
    state.counters["ratio_min"] = *std::min_element(result.ratios.begin(), result.ratios.end());
    state.counters["ratio_max"] = *std::max_element(result.ratios.begin(), result.ratios.end());
}

// A picture file decoded as the program decodes it, in 32-bit BGRA rows
// (width * 4 bytes a row, the top row first); empty when it gives no
// picture.
inline std::string PictureRows(const std::string& path)
{
    std::unique_ptr<Gdiplus::Image> image(LoadImageFile(CString(path.c_str())));
    auto* bitmap = dynamic_cast<Gdiplus::Bitmap*>(image.get());
    if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok)
        return {};
    const int w = int(bitmap->GetWidth()), h = int(bitmap->GetHeight());
    Gdiplus::BitmapData data{};
    Gdiplus::Rect all(0, 0, w, h);
    if (bitmap->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return {};
    std::string rows;
    rows.reserve(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        rows.append(static_cast<const char*>(data.Scan0) + ptrdiff_t(y) * data.Stride, size_t(w) * 4);
    bitmap->UnlockBits(&data);
    return rows;
}

// The ffmpeg tool's filter that repeats the first picture of its input
// `frames` times, so that the input is read and decoded once.
inline std::string LoopedOnce(int frames)
{
    return "loop=loop=" + std::to_string(frames - 1) + ":size=1:start=0";
}

// A media file's first video stream as ffprobe counts it: its frames, the
// file's duration in seconds and x264's option line (empty when none).
struct VideoFacts {
    long long frames = 0;
    double seconds = 0;
    std::string x264;
};

inline VideoFacts ProbeVideo(const std::string& path)
{
    VideoFacts facts;
    const testfiles::ToolOutput out = testfiles::RunToolCapturing(
        {"ffprobe", "-v", "error", "-count_packets", "-select_streams", "v:0", "-show_entries",
         "stream=nb_read_packets:format=duration", "-of", "default=noprint_wrappers=1", path},
        STDOUT_FILENO, std::chrono::milliseconds(60000));
    for (size_t at = 0; at < out.text.size();) {
        const size_t end = std::min(out.text.find('\n', at), out.text.size());
        const std::string line = out.text.substr(at, end - at);
        if (line.rfind("nb_read_packets=", 0) == 0)
            facts.frames = std::atoll(line.c_str() + 16);
        else if (line.rfind("duration=", 0) == 0)
            facts.seconds = std::atof(line.c_str() + 9);
        at = end + 1;
    }
    facts.x264 = X264Options(FileBytes(path));
    return facts;
}

// Two encodes alike: as many frames, the same duration (within a frame at
// 25 a second) and the same x264 options.
inline Likeness SameEncode(const std::string& ours, const std::string& theirs)
{
    const VideoFacts a = ProbeVideo(ours), b = ProbeVideo(theirs);
    return AllOf({SameCount(a.frames, b.frames, "frames"), Near(a.seconds, b.seconds, 0.04, "seconds"),
                  SameSettings(a.x264, b.x264, "x264 options")});
}

// The absolute path of this program, for starting it again.
inline std::string SelfPath()
{
    std::vector<char> buffer(4096);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return n > 0 ? std::string(buffer.data(), size_t(n)) : std::string();
}

// Wall-clock seconds of a whole process, from its start to its end;
// negative when it failed.
inline double TimeProcess(const std::vector<std::string>& arguments)
{
    const auto start = Clock::now();
    const int status = testfiles::RunTool(arguments);
    const double seconds = Since(start);
    return status == 0 ? seconds : -1;
}

// CPU seconds (user and system, all threads) of a whole process, and its
// wall-clock seconds in `wall`; negative when it failed.
inline double ProcessCpuTime(const std::vector<std::string>& arguments, double* wall = nullptr)
{
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    const double seconds = TimeProcess(arguments);
    getrusage(RUSAGE_CHILDREN, &after);
    if (wall)
        *wall = seconds;
    if (seconds < 0)
        return -1;
    auto total = [](const rusage& r) {
        return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    };
    return total(after) - total(before);
}

// An outside tool's cost of an operation: the command with it less the
// same command without it, so that the tool's start-up and its reading and
// writing of files are left out (both started by argument vector). The
// subtracted runs are kept, to be shown beside the ratio.
class ToolOperation {
public:
    ToolOperation(std::vector<std::string> with, std::vector<std::string> without)
        : m_with(std::move(with)), m_without(std::move(without))
    {
    }
    bool Works() const { return TimeProcess(m_with) >= 0 && TimeProcess(m_without) >= 0; }
    double operator()() const
    {
        const double base = TimeProcess(m_without);
        const double with = TimeProcess(m_with);
        m_bases.push_back(base);
        return std::max(with - base, 1e-6);
    }
    // The median seconds of the empty runs subtracted so far.
    double StartupSeconds() const { return Median(m_bases); }

private:
    std::vector<std::string> m_with, m_without;
    mutable std::vector<double> m_bases;
};

// A pair against a tool's operation: its empty run subtracted and shown
// beside the ratio (B_startup_ms).
inline void Report(benchmark::State& state, const std::function<double()>& a, const ToolOperation& tool,
                   const std::function<Likeness()>& check, int rounds = 9)
{
    Report(state, a, std::cref(tool), check, Startup::Subtracted, rounds);
    state.counters["B_startup_ms"] = tool.StartupSeconds() * 1e3;
}

} // namespace paired
