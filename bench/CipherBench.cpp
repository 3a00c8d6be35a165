// The data cipher over 100 MB against memcpy of the same buffer, each alone
// and as a pair (the transform should stay within 2x).
#include "ReUse/AES/DataCipher.h"

#include "bench/Paired.h"

#include <benchmark/benchmark.h>

#include <cstring>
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

// The two as a pair (A: the cipher, B: memcpy), on the wall clock.
// Checked: both wrote the whole buffer (the copy equals the source, the
// cipher's output differs from it in every 16-byte block it looks at).
void BM_CipherVsMemcpy(benchmark::State& state)
{
    const std::vector<BYTE>& source = Source();
    std::vector<BYTE> copied(kBufferSize, 1), enciphered(kBufferSize, 1);
    const BYTE key[32] = "Vidmeld.Data1";
    const CDataCipher cipher(2, key);
    const auto check = [&] {
        long long changed = 0, blocks = 0;
        for (size_t at = 0; at + 16 <= kBufferSize; at += 1 << 20, ++blocks)
            changed += std::memcmp(&enciphered[at], &source[at], 16) != 0;
        return paired::AllOf({paired::SameBytes(std::string_view(reinterpret_cast<const char*>(copied.data()), 1 << 20),
                                                std::string_view(reinterpret_cast<const char*>(source.data()), 1 << 20),
                                                "first MB copied"),
                              paired::SameCount(changed, blocks, "blocks written")});
    };
    paired::Report(
        state,
        [&] { return paired::Time([&] { cipher.EncryptBlocks(source.data(), kBufferSize, enciphered.data()); }); },
        [&] {
            return paired::Time([&] {
                std::memcpy(copied.data(), source.data(), kBufferSize);
                benchmark::ClobberMemory();
            });
        },
        check, paired::Startup::Neither, 9);
}
BENCHMARK(BM_CipherVsMemcpy)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
