// Settings reads: GetIniString of each of 1,000 keys in a file that holds
// them all, against reading the same file whole 1,000 times (the file
// access every uncached read pays).
#include "ReUse/IniSettings.h"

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

} // namespace

BENCHMARK_MAIN();
