// CopyFileRange of a 200 MB file against the system's cp of the same file,
// both as whole processes: this program started again to run the copy,
// and /usr/bin/cp. The two take turns in one run; the median ratio of the
// turns is reported (also their CPU time, from the children's usage).
#include "ReUse/FileManager.h"

#include "bench/Paired.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr size_t kFileSize = 200u * 1024 * 1024;
constexpr const char* kCopyTask = "--copy-file-range";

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

double ChildrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One copy as a whole process into a target that does not exist yet (so
// neither side pays for the other's leftovers); its wall time, and its CPU
// time added to *cpu.
double CopyProcess(const std::vector<std::string>& arguments, const std::string& target, double* cpu)
{
    fs::remove(target);
    // Dirty pages left by earlier turns (or by anyone) are written out
    // before the clock starts, so that no turn pays for another's writeback.
    sync();
    const double before = ChildrenCpuSeconds();
    const double seconds = paired::TimeProcess(arguments);
    *cpu += ChildrenCpuSeconds() - before;
    return seconds;
}

void BM_CopyFileRangeVsCp(benchmark::State& state)
{
    const std::string ours = (Files().folder / "copy_range.bin").string();
    const std::string cp = (Files().folder / "copy_cp.bin").string();
    const std::string self = paired::SelfPath();
    double ourCpu = 0, cpCpu = 0;
    int turns = 0;
    bool failed = false;
    paired::Report(
        state,
        [&] {
            ++turns;
            const double s = CopyProcess({self, kCopyTask, Files().source, ours}, ours, &ourCpu);
            failed = failed || s < 0 || fs::file_size(ours) != kFileSize;
            return s;
        },
        [&] {
            const double s = CopyProcess({"/usr/bin/cp", Files().source, cp}, cp, &cpCpu);
            failed = failed || s < 0;
            return s;
        },
        // Both copies hold the source's bytes.
        [&] {
            const std::string source = paired::FileBytes(Files().source);
            return paired::AllOf({paired::SameBytes(paired::FileBytes(ours), source, "bytes as the source"),
                                  paired::SameBytes(paired::FileBytes(cp), source, "bytes as the source")});
        },
        paired::Startup::Both, 15);
    if (failed)
        state.SkipWithError("a copy failed");
    state.counters["cpu_ratio"] = cpCpu > 0 ? ourCpu / cpCpu : 0;
    state.SetBytesProcessed(static_cast<int64_t>(turns) * kFileSize);
}

BENCHMARK(BM_CopyFileRangeVsCp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // The copy task of the timed child process.
    if (argc == 4 && std::strcmp(argv[1], kCopyTask) == 0)
        return CopyFileRange(argv[3], 0, argv[2], 0, static_cast<LONG>(kFileSize)) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    Files();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
