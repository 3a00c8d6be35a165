// The frame-difference encoder on a 1920 x 1080 24-bit frame pair with 1% of
// the pixels changed in one area, against a plain memcmp of the two frames
// (the physical floor: both frames read once), each alone and as a pair.
#include "ReUse/FrameDiff.h"

#include "bench/Paired.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kStride = kWidth * 3;
constexpr int kLength = kStride * kHeight;

struct FramePair {
    std::vector<BYTE> reference;
    std::vector<BYTE> current;
    FramePair() : reference(kLength), current()
    {
        for (int i = 0; i < kLength; ++i)
            reference[i] = static_cast<BYTE>(i * 2654435761u >> 24);
        current = reference;
        // 1% of the pixels: a 192 x 108 area (a small window that changed).
        for (int y = 500; y < 500 + 108; ++y)
            for (int x = 900 * 3; x < (900 + 192) * 3; ++x)
                current[y * kStride + x] ^= 0x5A;
    }
};

const FramePair& Frames()
{
    static FramePair pair;
    return pair;
}

void BM_DiffFrameBuffers(benchmark::State& state)
{
    const FramePair& f = Frames();
    std::vector<BYTE> out(DiffFrameOutputCapacity(kLength, 16, 20));
    int reported = 0;
    for (auto _ : state) {
        int result = DiffFrameBuffers(kLength, f.reference.data(), f.current.data(), 16, 20, out.data(), &reported);
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
    state.counters["patch_bytes"] = reported;
    state.SetBytesProcessed(int64_t(state.iterations()) * kLength * 2);
}
BENCHMARK(BM_DiffFrameBuffers)->Unit(benchmark::kMicrosecond);

void BM_MemcmpFloor(benchmark::State& state)
{
    // memcmp stops at the first difference, so the floor compares the
    // reference with an equal copy: both frames read to the end.
    const FramePair& f = Frames();
    static const std::vector<BYTE> copy = f.reference;
    for (auto _ : state) {
        int result = std::memcmp(f.reference.data(), copy.data(), kLength);
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kLength * 2);
}
BENCHMARK(BM_MemcmpFloor)->Unit(benchmark::kMicrosecond);

// The two as a pair (A: the encoder, B: the floor), 20 calls a turn on this
// thread's CPU clock. Checked: both read the two whole frames (the floor
// finds them equal; the encoder's patch holds the changed area at least).
void BM_DiffVsMemcmpFloor(benchmark::State& state)
{
    const FramePair& f = Frames();
    static const std::vector<BYTE> copy = f.reference;
    std::vector<BYTE> out(DiffFrameOutputCapacity(kLength, 16, 20));
    int reported = 0, same = -1;
    paired::Report(
        state,
        [&] {
            return paired::CpuTime([&] {
                for (int i = 0; i < 20; ++i)
                    benchmark::DoNotOptimize(
                        DiffFrameBuffers(kLength, f.reference.data(), f.current.data(), 16, 20, out.data(), &reported));
            });
        },
        [&] {
            return paired::CpuTime([&] {
                for (int i = 0; i < 20; ++i)
                    same = std::memcmp(f.reference.data(), copy.data(), kLength);
            });
        },
        [&] {
            return paired::AllOf({paired::SameCount(reported >= 192 * 108 * 3, same == 0, "frames compared whole"),
                                  paired::SameCount(kLength, (long long)copy.size(), "bytes a frame")});
        },
        paired::Startup::Neither);
}
BENCHMARK(BM_DiffVsMemcmpFloor)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
