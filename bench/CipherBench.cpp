// The data cipher over 100 MB against memcpy of the same buffer. The run ends
// with the ratio of the two times (the transform should stay within 2x).
#include "ReUse/AES/DataCipher.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr size_t kBufferSize = 100u * 1024 * 1024;

std::vector<BYTE>& Source()
{
    static std::vector<BYTE> buffer = [] {
        std::vector<BYTE> bytes(kBufferSize);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<BYTE>(i * 131 + (i >> 9));
        return bytes;
    }();
    return buffer;
}

void BM_Memcpy(benchmark::State& state)
{
    const std::vector<BYTE>& source = Source();
    std::vector<BYTE> target(kBufferSize, 1);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), kBufferSize);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferSize);
}

void BM_Cipher(benchmark::State& state)
{
    const std::vector<BYTE>& source = Source();
    std::vector<BYTE> target(kBufferSize, 1);
    const BYTE key[32] = "Vidmeld.Data1";
    const CDataCipher cipher(2, key);
    for (auto _ : state) {
        cipher.EncryptBlocks(source.data(), kBufferSize, target.data());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferSize);
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cipher)->Unit(benchmark::kMillisecond)->UseRealTime();

// Console output plus the real time per iteration of each benchmark.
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
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto copy = reporter.times.find("BM_Memcpy/real_time");
    const auto cipher = reporter.times.find("BM_Cipher/real_time");
    if (copy != reporter.times.end() && cipher != reporter.times.end() && copy->second > 0)
        std::printf("cipher / memcpy time ratio over 100 MB: %.2f\n", cipher->second / copy->second);
    return 0;
}
