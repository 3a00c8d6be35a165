// CopyFileRange of a 200 MB file against the system's cp of the same file.
// The run ends with the ratio of the two times.
#include "ReUse/FileManager.h"

#include "tests/support/ProcessRun.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr size_t kFileSize = 200u * 1024 * 1024;

// A scratch folder holding the 200 MB source; removed at exit.
struct Scratch {
    Scratch()
    {
        folder = fs::temp_directory_path() / ("filecopybench_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        source = (folder / "source.bin").string();
        std::vector<char> block(1 << 20);
        std::ofstream out(source, std::ios::binary);
        for (size_t done = 0; done < kFileSize; done += block.size()) {
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = static_cast<char>((done + i) * 131 >> 7);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    ~Scratch() { fs::remove_all(folder); }
    fs::path folder;
    std::string source;
};

Scratch& Files()
{
    static Scratch scratch;
    return scratch;
}

// Both copies start without a target, so neither pays for the other's
// leftovers (cp truncates an existing target, CopyFileRange overwrites it).
void RemoveUntimed(benchmark::State& state, const std::string& target)
{
    state.PauseTiming();
    fs::remove(target);
    state.ResumeTiming();
}

void BM_CopyFileRange(benchmark::State& state)
{
    const std::string target = (Files().folder / "copy_range.bin").string();
    for (auto _ : state) {
        RemoveUntimed(state, target);
        if (!CopyFileRange(target.c_str(), 0, Files().source.c_str(), 0, static_cast<LONG>(kFileSize)))
            state.SkipWithError("CopyFileRange failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}

void BM_SystemCp(benchmark::State& state)
{
    const std::string target = (Files().folder / "copy_cp.bin").string();
    for (auto _ : state) {
        RemoveUntimed(state, target);
        if (testfiles::RunTool({"/bin/cp", Files().source, target}) != 0)
            state.SkipWithError("cp failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}

BENCHMARK(BM_CopyFileRange)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SystemCp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Files();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto ours = reporter.times.find("BM_CopyFileRange/min_time:2.000/real_time");
    const auto cp = reporter.times.find("BM_SystemCp/min_time:2.000/real_time");
    if (ours != reporter.times.end() && cp != reporter.times.end() && cp->second > 0)
        std::printf("CopyFileRange / cp time ratio over 200 MB: %.2f\n", ours->second / cp->second);
    return 0;
}
