// Ratios of two sides measured in one run: the sides take turns (A, B, A,
// B, ...), each turn timed on its own, and the ratio of every pair of turns
// goes into a median, so that load from elsewhere on the machine touches
// both sides alike. A side times itself and returns seconds, so that it can
// leave its preparation out of the timed region: single-threaded work in
// this process by the wall clock or the thread's CPU clock, whole processes
// (this benchmark started again with a task of its own, or an outside tool)
// by the wall clock.
#pragma once

#include "tests/support/ProcessRun.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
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

// Runs the pair once as the benchmark's only iteration and reports the
// median ratio and the median times of both sides (in milliseconds).
inline void Report(benchmark::State& state, const std::function<double()>& a, const std::function<double()>& b,
                   int rounds = 9)
{
    Result result;
    for (auto _ : state)
        result = Run(a, b, rounds);
    state.counters["ratio_median"] = result.ratio;
    state.counters["ratio_min"] = *std::min_element(result.ratios.begin(), result.ratios.end());
    state.counters["ratio_max"] = *std::max_element(result.ratios.begin(), result.ratios.end());
    state.counters["A_ms"] = result.a * 1e3;
    state.counters["B_ms"] = result.b * 1e3;
    state.counters["rounds"] = rounds;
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
// writing of files are left out (both started by argument vector).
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
        return std::max(with - base, 1e-6);
    }

private:
    std::vector<std::string> m_with, m_without;
};

} // namespace paired
