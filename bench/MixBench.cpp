// Mixing two 60 s stereo 16-bit WAV files into one: reading both, MixPcmBuffers
// and writing the result in this process, against sox -m of the same files
// (a whole process, less its run making an empty file: its start-up, shown
// beside). Checked in the run: both mixes as long. The sides take turns; the median ratio of the turns is
// reported (A: ours, B: sox).
#include "ReUse/Audio/AudioManager.h"
#include "ReUse/FileManager.h"

#include "bench/Paired.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kRate = 44100;
constexpr uint32_t kFrames = kRate * 60;

void WriteTone(const std::string& path, double frequency)
{
    std::vector<short> samples(size_t(kFrames) * 2);
    for (size_t i = 0; i < kFrames; ++i) {
        const short v = short(std::lround(24000 * std::sin(2 * M_PI * frequency * double(i) / kRate)));
        samples[2 * i] = v;
        samples[2 * i + 1] = short(-v);
    }
    CAudioManager manager;
    AudioPcmBlock block;
    block.channels = 2;
    block.bits = 16;
    block.rate = kRate;
    block.frames = kFrames;
    manager.WriteWavHeader(path.c_str(), &block);
    WriteFileAt(path.c_str(), samples.data(), 44, DWORD(samples.size() * 2), nullptr);
}

struct Scratch {
    Scratch()
    {
        folder = fs::temp_directory_path() / ("mixbench_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        a = (folder / "a.wav").string();
        b = (folder / "b.wav").string();
        WriteTone(a, 440);
        WriteTone(b, 660);
    }
    ~Scratch() { fs::remove_all(folder); }
    fs::path folder;
    std::string a, b;
};

Scratch& Files()
{
    static Scratch scratch;
    return scratch;
}

double MixOurs(const std::string& out)
{
    fs::remove(out);
    return paired::Time([&] {
        CAudioManager manager;
        AudioPcmBlock first, second;
        manager.LoadWavFile(Files().a.c_str(), &first);
        manager.LoadWavFile(Files().b.c_str(), &second);
        BYTE* inputs[2] = {first.buffers[0], second.buffers[0]};
        DWORD sizes[2] = {first.bytes, second.bytes};
        DWORD outSize = 0;
        BYTE* mixed = nullptr;
        manager.MixPcmBuffers(2, inputs, sizes, nullptr, 16, &outSize, &mixed);
        AudioPcmBlock result = first;
        manager.WriteWavHeader(out.c_str(), &result);
        WriteFileAt(out.c_str(), mixed, 44, outSize, nullptr);
        free(mixed);
        for (AudioPcmBlock* block : {&first, &second}) {
            CAudioManager::FreePcmBlock(block, 0);
            free(block->buffers);
        }
    });
}

void BM_MixPcmBuffersVsSox(benchmark::State& state)
{
    const std::string ours = (Files().folder / "ours.wav").string();
    const std::string sox = (Files().folder / "sox.wav").string();
    // sox's start-up taken out: its run making an empty file subtracted.
    const paired::ToolOperation tool(
        {"sox", "-D", "-m", "-v", "1", Files().a, "-v", "1", Files().b, sox},
        {"sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", (Files().folder / "empty.wav").string(), "trim", "0",
         "0"});
    paired::Report(
        state, [&] { return MixOurs(ours); }, tool,
        // Both mixes as long (their headers aside).
        [&] {
            return paired::Near(double(fs::file_size(ours)) / 1e3, double(fs::file_size(sox)) / 1e3, 1,
                                "kB of sound");
        },
        9);
}

BENCHMARK(BM_MixPcmBuffersVsSox)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
