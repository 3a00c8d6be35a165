// Shared pieces of the voice-recording tests: sound inputs that stand in
// for devices (a lavfi source behind the engine's device table), and what
// the outside tools say of a recorded file.
#pragma once

#include "Platform/Window/TestDriver.h"
#include "ReUse/kvtFFMpeg/DeviceInput.h"
#include "tests/support/ProcessRun.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace voicetest {

// Waits (real time, bounded) for a condition while the driver serves messages.
template <typename Done> bool WaitFor(WindowTestDriver& driver, Done done, int seconds = 20)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        driver.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// While it lives, the sound inputs are the listed names and every "dshow"
// sound input opens the lavfi source (the last one set), every camera
// ("video=...") a 640 x 480 test pattern; the sound names opened are kept.
class HookedSoundInputs {
public:
    explicit HookedSoundInputs(std::vector<std::string> names,
                               std::string source = "sine=frequency=440:sample_rate=44100")
        : m_state(std::make_shared<State>())
    {
        m_state->source = std::move(source);
        SetSoundInputLister([names] { return names; });
        SetDeviceInputHook([state = m_state](std::string& format, std::string& name) {
            if (format != "dshow")
                return false;
            format = "lavfi";
            if (name.rfind("video=", 0) == 0) {
                name = "testsrc=size=640x480:rate=25";
                return true;
            }
            std::lock_guard lock(state->lock);
            state->opened.push_back(name);
            name = state->source;
            return true;
        });
    }
    ~HookedSoundInputs()
    {
        SetSoundInputLister(nullptr);
        SetDeviceInputHook(nullptr);
    }
    HookedSoundInputs(const HookedSoundInputs&) = delete;
    HookedSoundInputs& operator=(const HookedSoundInputs&) = delete;

    void SetSource(const std::string& source)
    {
        std::lock_guard lock(m_state->lock);
        m_state->source = source;
    }
    std::vector<std::string> Opened() const
    {
        std::lock_guard lock(m_state->lock);
        return m_state->opened;
    }

private:
    struct State {
        std::mutex lock;
        std::string source;
        std::vector<std::string> opened;
    };
    std::shared_ptr<State> m_state;
};

// An engine progress hook (owner: a std::atomic<int64_t>) that keeps the
// sound position, in microseconds, reported after each piece of input.
inline void NoteRecordedPosition(int, int, int, int, float, float, int64_t, int64_t position, int64_t, void* owner)
{
    static_cast<std::atomic<int64_t>*>(owner)->store(position);
}

// A 440 Hz tone that keeps the pace of real time (it never ends by itself).
inline std::string PacedTone() { return "sine=frequency=440:sample_rate=44100,arealtime"; }

// Seconds of a media file as ffprobe reports them; -1 when it cannot.
inline double ProbeSeconds(const std::string& path)
{
    const auto out = testfiles::RunToolCapturing(
        {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path}, STDOUT_FILENO);
    return out.status == 0 && !out.text.empty() ? std::atof(out.text.c_str()) : -1;
}

// The first channel of 16-bit interleaved samples.
inline std::vector<int16_t> FirstChannel(const std::string& bytes, int channels)
{
    std::vector<int16_t> samples(bytes.size() / 2 / size_t(channels));
    for (size_t i = 0; i < samples.size(); ++i)
        std::memcpy(&samples[i], bytes.data() + i * 2 * size_t(channels), 2);
    return samples;
}

// A file's sound decoded by ffmpeg to 44100 Hz mono 16-bit samples.
inline std::vector<int16_t> DecodeMono(const std::string& path)
{
    const auto out = testfiles::RunToolCapturing(
        {"ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-ac", "1", "-ar", "44100", "-"}, STDOUT_FILENO);
    return FirstChannel(out.text, 1);
}

// The frequency of a tone: rising zero crossings per second at 44100 Hz
// within its audible stretches; 0 when it holds no sound. A stretch ends
// where the sound stops for longer than a tone's crossing takes (a wave
// output that ran dry under load played silence there), so a gap neither
// adds to nor takes from the tone's periods.
inline double ToneFrequency(const std::vector<int16_t>& samples)
{
    constexpr size_t kGap = 64; // quiet samples that end a stretch (1.5 ms)
    const auto audible = [&](size_t i) { return std::abs(samples[i]) >= 1000; };
    int periods = 0;
    size_t span = 0;
    for (size_t i = 0; i < samples.size();) {
        while (i < samples.size() && !audible(i))
            ++i;
        const size_t first = i;
        size_t last = i;
        for (size_t quiet = 0; i < samples.size() && quiet < kGap; ++i) {
            quiet = audible(i) ? 0 : quiet + 1;
            if (audible(i))
                last = i;
        }
        int crossings = 0;
        size_t from = 0, to = 0;
        for (size_t k = first + 1; k <= last && k < samples.size(); ++k)
            if (samples[k - 1] < 0 && samples[k] >= 0) {
                if (!crossings)
                    from = k;
                to = k;
                ++crossings;
            }
        if (crossings > 1) {
            periods += crossings - 1;
            span += to - from;
        }
    }
    return span ? periods * 44100.0 / double(span) : 0;
}

} // namespace voicetest
