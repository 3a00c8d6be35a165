// Settings reads: GetIniString of each of 1,000 keys in a file that holds
// them all, against reading the same file whole 1,000 times (the file
// access every uncached read pays).
#include "ReUse/IniSettings.h"

#include "bench/Paired.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kKeys = 1000;

struct SettingsFile {
    SettingsFile()
    {
        folder = fs::temp_directory_path() / ("inibench_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        path = (folder / "globalconfig.dat").string();
        std::ofstream out(path, std::ios::binary);
        out << "; generated\r\n[Other]\r\nx=1\r\n\r\n[Settings]\r\n";
        for (int i = 0; i < kKeys; ++i) {
            keys.push_back("key" + std::to_string(i));
            out << keys.back() << "=value number " << i << "\r\n";
        }
    }
    ~SettingsFile() { fs::remove_all(folder); }

    fs::path folder;
    std::string path;
    std::vector<std::string> keys;
};

void BM_GetIniString1000Keys(benchmark::State& state)
{
    SettingsFile settings;
    for (auto _ : state) {
        for (const std::string& key : settings.keys)
            benchmark::DoNotOptimize(GetIniString(settings.path.c_str(), "Settings", key.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_GetIniString1000Keys)->Unit(benchmark::kMillisecond);

void BM_ReadWholeFile1000Times(benchmark::State& state)
{
    SettingsFile settings;
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        for (int i = 0; i < kKeys; ++i) {
            int fd = ::open(settings.path.c_str(), O_RDONLY | O_CLOEXEC);
            while (::read(fd, buffer.data(), buffer.size()) > 0) {
            }
            ::close(fd);
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_ReadWholeFile1000Times)->Unit(benchmark::kMillisecond);

// The two as a pair (A: the reads of the keys, B: the whole-file reads),
// on this thread's CPU clock. Checked: every key's value found, and the
// file read as often as there are keys.
void BM_GetIniStringVsWholeFileReads(benchmark::State& state)
{
    SettingsFile settings;
    std::vector<char> buffer(1 << 16);
    long long found = 0, reads = 0;
    paired::Report(
        state,
        [&] {
            found = 0;
            return paired::CpuTime([&] {
                for (size_t i = 0; i < settings.keys.size(); ++i)
                    found += std::string(GetIniString(settings.path.c_str(), "Settings", settings.keys[i].c_str()).GetString()) ==
                             "value number " + std::to_string(i);
            });
        },
        [&] {
            reads = 0;
            return paired::CpuTime([&] {
                for (int i = 0; i < kKeys; ++i) {
                    int fd = ::open(settings.path.c_str(), O_RDONLY | O_CLOEXEC);
                    while (::read(fd, buffer.data(), buffer.size()) > 0) {
                    }
                    reads += ::close(fd) == 0;
                    benchmark::DoNotOptimize(buffer.data());
                }
            });
        },
        [&] { return paired::SameCount(found, reads, "keys"); }, paired::Startup::Neither, 9);
}
BENCHMARK(BM_GetIniStringVsWholeFileReads)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
