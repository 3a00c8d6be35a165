// 60 s of stereo 16-bit sound played through the wave layer on SDL's disk
// driver (without its real-time delay), against writing the same bytes to
// a file: CPU time of the whole process (the layer's and SDL's threads
// included) per turn. The sides take turns; the median ratio is reported
// (A: the layer, B: the plain write).
#include "Platform/WinMM/MMSystem.h"

#include "bench/Paired.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr size_t kFrames = 44100 * 60;

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct Scratch {
    Scratch()
    {
        folder = fs::temp_directory_path() / ("waveoutbench_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        samples.resize(kFrames * 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = short((i * 37) & 0x3FFF);
        device = (folder / "disk.raw").string();
        plain = (folder / "plain.raw").string();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", device.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
    }
    ~Scratch() { fs::remove_all(folder); }
    fs::path folder;
    std::vector<short> samples;
    std::string device, plain;
};

Scratch& Files()
{
    static Scratch scratch;
    return scratch;
}

double PlayThroughLayer()
{
    const double start = ProcessCpuSeconds();
    HANDLE done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HWAVEOUT out = nullptr;
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    if (waveOutOpen(&out, WAVE_MAPPER, &format, DWORD_PTR(done), 0, CALLBACK_EVENT) != MMSYSERR_NOERROR)
        return -1;
    WAVEHDR header{};
    header.lpData = reinterpret_cast<LPSTR>(Files().samples.data());
    header.dwBufferLength = DWORD(Files().samples.size() * 2);
    waveOutPrepareHeader(out, &header, sizeof(header));
    waveOutWrite(out, &header, sizeof(header));
    while (!(header.dwFlags & WHDR_DONE))
        WaitForSingleObject(done, 20);
    waveOutUnprepareHeader(out, &header, sizeof(header));
    waveOutClose(out); // the last stream closes the device and its file
    CloseHandle(done);
    return ProcessCpuSeconds() - start;
}

double WritePlain()
{
    const double start = ProcessCpuSeconds();
    FILE* file = fopen(Files().plain.c_str(), "wb");
    const size_t chunk = 4096;
    for (size_t i = 0; i < Files().samples.size(); i += chunk)
        fwrite(&Files().samples[i], sizeof(short), std::min(chunk, Files().samples.size() - i), file);
    fclose(file);
    return ProcessCpuSeconds() - start;
}

void BM_LayerOnDiskDriverVsFileWrite(benchmark::State& state)
{
    Files();
    // The disk driver's file holds the sound the plain write wrote (the
    // driver may pad its last buffer with silence).
    paired::Report(
        state, PlayThroughLayer, WritePlain,
        [] {
            const std::string played = paired::FileBytes(Files().device), plain = paired::FileBytes(Files().plain);
            return paired::SameBytes(played.substr(0, plain.size()), plain, "sound bytes");
        },
        paired::Startup::Neither, 7);
}

BENCHMARK(BM_LayerOnDiskDriverVsFileWrite)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
