// The wave layer on the file sink (exact, test-driven) and on SDL's disk
// driver (real device timing): completion order, zero-length headers,
// reset, pause and restart, callbacks that write from inside themselves,
// the mixer's volume and wave input.
#include "Platform/WinMM/MMSystem.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Drives the wave output, wave input and mixer calls the way a client would and checks results,
// header flags, callback order and the exact samples produced. Most tests run on a file sink that
// advances only when WaveSinkRender asks for a number of frames, so they can stop in the middle of
// a buffer and look at the flags. Record logs callbacks into a locked list, while Refill requeues
// its header from inside the callback. The last test instead runs against SDL's disk driver in
// real time, so it polls with a deadline and finds its samples by searching the output file.
struct Events {
    std::mutex lock;
    std::vector<std::pair<UINT, WAVEHDR*>> seen;
    // Returns a copy under the lock and leaves the list as it is, so a second call sees the
    // earlier events again.
    std::vector<std::pair<UINT, WAVEHDR*>> Take()
    {
        std::lock_guard guard(lock);
        return seen;
    }
};

// The instance value given to waveOutOpen is the address of an Events, which must therefore
// outlive the device. WOM_OPEN and WOM_CLOSE are recorded with a null header.
void CALLBACK Record(HANDLE, UINT message, DWORD_PTR instance, DWORD_PTR header, DWORD_PTR)
{
    auto* events = reinterpret_cast<Events*>(instance);
    std::lock_guard guard(events->lock);
    events->seen.emplace_back(message, reinterpret_cast<WAVEHDR*>(header));
}

WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits)
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = bits;
    // Bytes per frame: 2 channels of 16 bits give 4, mono 8-bit gives 1. It has to be set before
    // the byte rate below, which for 44100 Hz stereo 16-bit comes to 176400.
    format.nBlockAlign = WORD(channels * bits / 8);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    return format;
}

// The shutdown in TearDown runs even when an ASSERT has left the test early, so a device left open
// by a failed test does not reach the next one.
class WaveLayer : public ::testing::Test {
protected:
    void SetUp() override { WaveSinkUseFile(""); }
    void TearDown() override { WinMMShutdown(); }
};

// Neighbouring samples differ by one, so a lost, repeated or swapped piece of a buffer shows up in
// a plain comparison.
std::vector<short> Ramp(size_t samples, short start)
{
    std::vector<short> data(samples);
    for (size_t i = 0; i < samples; ++i)
        data[i] = short(start + short(i));
    return data;
}

TEST_F(WaveLayer, HeadersCompleteInOrderAndZeroLengthAtOnce)
{
    Events events;
    HWAVEOUT out = nullptr;
    const WAVEFORMATEX format = Pcm(2, 44100, 16);
    ASSERT_EQ(MMSYSERR_NOERROR,
              waveOutOpen(&out, WAVE_MAPPER, &format, DWORD_PTR(&Record), DWORD_PTR(&events), CALLBACK_FUNCTION));
    std::vector<short> a = Ramp(200, 1), b = Ramp(100, 1000);
    WAVEHDR empty{}, first{}, second{};
    char none = 0;
    empty.lpData = &none;
    first.lpData = reinterpret_cast<LPSTR>(a.data());
    first.dwBufferLength = DWORD(a.size() * 2);
    second.lpData = reinterpret_cast<LPSTR>(b.data());
    second.dwBufferLength = DWORD(b.size() * 2);
    for (WAVEHDR* h : {&empty, &first, &second})
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutPrepareHeader(out, h, sizeof(WAVEHDR)));
    // Has data but never went through waveOutPrepareHeader, so the write must be refused. It must
    // not produce a callback either, which the event count at the end confirms.
    WAVEHDR unprepared{};
    unprepared.lpData = &none;
    EXPECT_EQ(WAVERR_UNPREPARED, waveOutWrite(out, &unprepared, sizeof(WAVEHDR)));
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutWrite(out, &empty, sizeof(WAVEHDR)));
    // No frame has been rendered yet, so the empty header can only have completed by being queued,
    // not by output moving past it.
    ASSERT_TRUE(WaveOutWaitIdle(5000));
    EXPECT_TRUE(empty.dwFlags & WHDR_DONE) << "a zero-length header completes at once";
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutWrite(out, &first, sizeof(WAVEHDR)));
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutWrite(out, &second, sizeof(WAVEHDR)));
    // A queued header belongs to the device even before its first frame is played. The refused
    // close leaves the handle usable, and the rest of the test depends on that.
    EXPECT_EQ(WAVERR_STILLPLAYING, waveOutUnprepareHeader(out, &first, sizeof(WAVEHDR)));
    EXPECT_EQ(WAVERR_STILLPLAYING, waveOutClose(out));
    WaveSinkRender(60); // the first header holds 100 stereo frames, the second 50
    ASSERT_TRUE(WaveOutWaitIdle(5000));
    EXPECT_FALSE(first.dwFlags & WHDR_DONE);
    // Now 120 frames are out: the first header ended at frame 100 and the second is 20 frames into
    // its 50.
    WaveSinkRender(60);
    ASSERT_TRUE(WaveOutWaitIdle(5000));
    EXPECT_TRUE(first.dwFlags & WHDR_DONE);
    EXPECT_TRUE(second.dwFlags & WHDR_INQUEUE);
    WaveSinkRender(100);
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutClose(out));
    const auto seen = events.Take();
    // Open, three completions and close. The refused write and the refused close added nothing.
    ASSERT_EQ(5u, seen.size());
    EXPECT_EQ(std::make_pair(UINT(WOM_OPEN), (WAVEHDR*)nullptr), seen[0]);
    EXPECT_EQ(std::make_pair(UINT(WOM_DONE), &empty), seen[1]);
    EXPECT_EQ(std::make_pair(UINT(WOM_DONE), &first), seen[2]);
    EXPECT_EQ(std::make_pair(UINT(WOM_DONE), &second), seen[3]);
    EXPECT_EQ(std::make_pair(UINT(WOM_CLOSE), (WAVEHDR*)nullptr), seen[4]);
    // The played bytes are both buffers in order, then silence.
    const std::vector<short> played = WaveSinkRendered();
    // 60 + 60 + 100 frames in stereo make 440 samples. The buffers supply 200 + 100 of them, so
    // the last 140 are silence.
    ASSERT_EQ(440u, played.size());
    std::vector<short> expected = a;
    expected.insert(expected.end(), b.begin(), b.end());
    expected.resize(440, 0);
    EXPECT_EQ(expected, played);
}

TEST_F(WaveLayer, ResetPauseAndRestart)
{
    HWAVEOUT out = nullptr;
    const WAVEFORMATEX format = Pcm(1, 22050, 8);
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL));
    // 8-bit PCM is unsigned with silence at 128, so 192 lies 64 above it and becomes 64 << 8 =
    // 16384 in the 16-bit output. Both headers can share the buffer because playing only reads it.
    std::vector<unsigned char> tone(50, 128 + 64);
    WAVEHDR h1{}, h2{};
    for (WAVEHDR* h : {&h1, &h2}) {
        h->lpData = reinterpret_cast<LPSTR>(tone.data());
        h->dwBufferLength = DWORD(tone.size());
        h->dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP; // no loop count: plays once
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutPrepareHeader(out, h, sizeof(WAVEHDR)));
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutWrite(out, h, sizeof(WAVEHDR)));
    }
    // Pausing after the writes keeps both headers queued. The 40 frames rendered meanwhile must
    // consume no source data, or the count of played frames below would be off.
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutPause(out));
    WaveSinkRender(40);
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutRestart(out));
    WaveSinkRender(60); // 22050 Hz mono 8-bit: each source frame twice, on both channels
    const std::vector<short> played = WaveSinkRendered();
    // 40 paused and 60 playing frames in stereo give 200 samples, the first 80 of them silent. At
    // two output frames per source frame, the 60 playing frames use up 30 source frames.
    ASSERT_EQ(200u, played.size());
    for (size_t i = 0; i < 80; ++i)
        ASSERT_EQ(0, played[i]) << "paused output is silent at " << i;
    for (size_t i = 80; i < 200; ++i)
        ASSERT_EQ(64 << 8, played[i]) << i;
    EXPECT_FALSE(h1.dwFlags & WHDR_DONE) << "30 of 50 frames played";
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutReset(out));
    // An exact comparison: reset must clear WHDR_INQUEUE and set WHDR_DONE while leaving the
    // prepared and loop flags alone. The second header, which had not started, is completed as
    // well.
    EXPECT_EQ(WHDR_DONE | WHDR_PREPARED | WHDR_BEGINLOOP | WHDR_ENDLOOP, h1.dwFlags);
    EXPECT_TRUE(h2.dwFlags & WHDR_DONE);
    EXPECT_EQ(MMSYSERR_NOERROR, waveOutUnprepareHeader(out, &h1, sizeof(WAVEHDR)));
    EXPECT_EQ(MMSYSERR_NOERROR, waveOutClose(out));
    EXPECT_EQ(MMSYSERR_INVALHANDLE, waveOutWrite(out, &h2, sizeof(WAVEHDR)));
}

struct Cycler {
    HWAVEOUT out = nullptr;
    WAVEHDR headers[2]{};
    std::vector<short> data = std::vector<short>(64, 7);
    // Atomic so the test's loop can poll it even when callbacks run on another thread.
    std::atomic<int> cycles{0};
};

void CALLBACK Refill(HANDLE device, UINT message, DWORD_PTR instance, DWORD_PTR param, DWORD_PTR)
{
    auto* cycler = reinterpret_cast<Cycler*>(instance);
    auto* header = reinterpret_cast<WAVEHDR*>(param);
    // Messages other than WOM_DONE carry no header to refill. Once 1000 cycles are reached,
    // completions are ignored, which lets the queue drain and the test end.
    if (message != WOM_DONE || cycler->cycles.load() >= 1000)
        return;
    ++cycler->cycles;
    HWAVEOUT out = static_cast<HWAVEOUT>(device);
    waveOutUnprepareHeader(out, header, sizeof(WAVEHDR));
    // Each third cycle queues an empty header, which completes without any rendering, so a write
    // made inside a callback leads straight to another completion. The others hold 64 samples, or
    // 32 stereo frames.
    header->dwBufferLength = cycler->cycles % 3 == 0 ? 0 : DWORD(cycler->data.size() * 2);
    waveOutPrepareHeader(out, header, sizeof(WAVEHDR));
    waveOutWrite(out, header, sizeof(WAVEHDR));
}

TEST_F(WaveLayer, CallbackWritesFromInsideItselfWithoutDeadlock)
{
    Cycler cycler;
    const WAVEFORMATEX format = Pcm(2, 44100, 16);
    ASSERT_EQ(MMSYSERR_NOERROR,
              waveOutOpen(&cycler.out, WAVE_MAPPER, &format, DWORD_PTR(&Refill), DWORD_PTR(&cycler), CALLBACK_FUNCTION));
    // The length is left at zero, so these first writes complete at once and the callbacks start
    // the cycle before anything is rendered.
    for (WAVEHDR& h : cycler.headers) {
        h.lpData = reinterpret_cast<LPSTR>(cycler.data.data());
        waveOutPrepareHeader(cycler.out, &h, sizeof(WAVEHDR));
        waveOutWrite(cycler.out, &h, sizeof(WAVEHDR));
    }
    // The step limit turns a stalled queue into a failed count instead of an endless loop. The 667
    // non-empty refills of 32 frames need about 21,344 frames, or 1,334 steps of 16, well below
    // 5000.
    for (int step = 0; step < 5000 && cycler.cycles.load() < 1000; ++step)
        WaveSinkRender(16);
    EXPECT_EQ(1000, cycler.cycles.load());
    ASSERT_TRUE(WaveOutWaitIdle(5000));
    // The last refills may still be queued, and a close would then report WAVERR_STILLPLAYING.
    // Completions caused by the reset pass through Refill without being requeued.
    waveOutReset(cycler.out);
    EXPECT_EQ(MMSYSERR_NOERROR, waveOutClose(cycler.out));
}

TEST_F(WaveLayer, MixerVolumeScalesOutput)
{
    ASSERT_EQ(1u, mixerGetNumDevs());
    HMIXER mixer = nullptr;
    ASSERT_EQ(MMSYSERR_NOERROR, mixerOpen(&mixer, 0, 0, 0, CALLBACK_WINDOW));
    // The control is found in two steps: the speaker line by its component type, then that line's
    // volume control by its type. The ID obtained this way is what the set call needs.
    MIXERLINEA line{};
    line.cbStruct = sizeof(line);
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    ASSERT_EQ(MMSYSERR_NOERROR,
              mixerGetLineInfoA(HMIXEROBJ(mixer), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE));
    MIXERCONTROLA control{};
    MIXERLINECONTROLSA controls{};
    controls.cbStruct = sizeof(controls);
    controls.dwLineID = line.dwLineID;
    controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    controls.cControls = 1;
    controls.cbmxctrl = sizeof(control);
    controls.pamxctrl = &control;
    ASSERT_EQ(MMSYSERR_NOERROR, mixerGetLineControlsA(HMIXEROBJ(mixer), &controls,
                                                      MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE));
    EXPECT_EQ(0u, control.Bounds.dwMinimum);
    EXPECT_EQ(65535u, control.Bounds.dwMaximum);
    MIXERCONTROLDETAILS_UNSIGNED value{32767};
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof(details);
    details.dwControlID = control.dwControlID;
    // One channel means a single value that applies to the whole line, so only one
    // MIXERCONTROLDETAILS_UNSIGNED is passed.
    details.cChannels = 1;
    details.cbDetails = sizeof(value);
    details.paDetails = &value;
    ASSERT_EQ(MMSYSERR_NOERROR, mixerSetControlDetails(HMIXEROBJ(mixer), &details, MIXER_OBJECTF_HMIXER));
    EXPECT_EQ(MMSYSERR_NOERROR, mixerClose(mixer));
    EXPECT_EQ(MMSYSERR_INVALHANDLE, mixerClose(mixer));

    // The device is opened after the mixer handle is closed, so the check below also shows that
    // the volume outlasts the handle that set it.
    HWAVEOUT out = nullptr;
    const WAVEFORMATEX format = Pcm(2, 44100, 16);
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL));
    std::vector<short> loud(20, -30000);
    WAVEHDR h{};
    h.lpData = reinterpret_cast<LPSTR>(loud.data());
    h.dwBufferLength = DWORD(loud.size() * 2);
    waveOutPrepareHeader(out, &h, sizeof(h));
    waveOutWrite(out, &h, sizeof(h));
    WaveSinkRender(10);
    // The exact quotient is about -14999.8. Rounding down would give -15000, so the test fixes the
    // direction of rounding for negative samples.
    EXPECT_EQ(-14999, WaveSinkRendered()[0]); // -30000 * 32767 / 65535, toward zero
    waveOutClose(out);
}

// The real device path on SDL's disk driver: what was played lands in the
// driver's file, in order, among the device's silence.
TEST(WaveLayerDisk, PlaysThroughTheDiskDriverAndRecordsFromIt)
{
    testfiles::TempFolder folder;
    const std::string played = testfiles::HostSpelling(folder.File("out.raw"));
    const std::string recorded = testfiles::HostSpelling(folder.File("in.raw"));
    // This test does not use the fixture, so it drops earlier state itself. The variables must be
    // set before the next wave call starts SDL audio, because SDL reads them when it picks its
    // driver.
    WinMMShutdown();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
    setenv("SDL_DISKAUDIOFILEIN", recorded.c_str(), 1);
    std::vector<short> input(4000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = short(i * 7 + 1);
    {
        // The stream is a temporary that closes at the end of the statement, so all 8000 bytes are
        // in the file before the input device opens it.
        std::ofstream(recorded, std::ios::binary).write(reinterpret_cast<const char*>(input.data()), 8000);
    }
    ASSERT_EQ(1u, waveOutGetNumDevs());

    HANDLE done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HWAVEOUT out = nullptr;
    const WAVEFORMATEX format = Pcm(2, 44100, 16);
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutOpen(&out, WAVE_MAPPER, &format, DWORD_PTR(done), 0, CALLBACK_EVENT));
    // 4410 stereo frames are a tenth of a second at 44100 Hz, so the ten-second deadline below
    // matters only when playback is stuck.
    std::vector<short> ramp = Ramp(4410 * 2, 100);
    WAVEHDR h{};
    h.lpData = reinterpret_cast<LPSTR>(ramp.data());
    h.dwBufferLength = DWORD(ramp.size() * 2);
    waveOutPrepareHeader(out, &h, sizeof(h));
    waveOutWrite(out, &h, sizeof(h));
    const auto start = std::chrono::steady_clock::now();
    while (!(h.dwFlags & WHDR_DONE) && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(h.dwFlags & WHDR_DONE);
    waveOutUnprepareHeader(out, &h, sizeof(h));
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutClose(out));
    // Closed only after the device, which holds the event as its callback target until
    // waveOutClose.
    CloseHandle(done);

    // Wave input reads the driver's input file.
    HWAVEIN in = nullptr;
    ASSERT_EQ(MMSYSERR_NOERROR, waveInOpen(&in, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL));
    std::vector<char> buffers[2] = {std::vector<char>(4000), std::vector<char>(4000)};
    WAVEHDR ih[2]{};
    for (int i = 0; i < 2; ++i) {
        ih[i].lpData = buffers[i].data();
        ih[i].dwBufferLength = 4000;
        ASSERT_EQ(MMSYSERR_NOERROR, waveInPrepareHeader(in, &ih[i], sizeof(WAVEHDR)));
        ASSERT_EQ(MMSYSERR_NOERROR, waveInAddBuffer(in, &ih[i], sizeof(WAVEHDR)));
    }
    ASSERT_EQ(MMSYSERR_NOERROR, waveInStart(in));
    const auto recordStart = std::chrono::steady_clock::now();
    // Buffers fill in the order they were added, so waiting for the second one covers the first
    // too.
    while (!(ih[1].dwFlags & WHDR_DONE) && std::chrono::steady_clock::now() - recordStart < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(ih[1].dwFlags & WHDR_DONE);
    EXPECT_EQ(4000u, ih[0].dwBytesRecorded);
    // The first 4000 bytes of the file must be in the first buffer and the next 4000 in the
    // second, so nothing is lost at the start or between buffers.
    EXPECT_EQ(0, memcmp(buffers[0].data(), input.data(), 4000));
    EXPECT_EQ(0, memcmp(buffers[1].data(), reinterpret_cast<char*>(input.data()) + 4000, 4000));
    EXPECT_EQ(MMSYSERR_NOERROR, waveInReset(in));
    EXPECT_EQ(MMSYSERR_NOERROR, waveInClose(in));
    WinMMShutdown();

    // Read after the shutdown, when the driver has let go of the file and its contents are
    // complete.
    const testfiles::Bytes bytes = testfiles::ReadBytes(CString(played));
    std::vector<short> samples(bytes.size() / 2);
    memcpy(samples.data(), bytes.data(), samples.size() * 2);
    // How much silence the device wrote before the ramp depends on timing, so the ramp is searched
    // for and not expected at a fixed offset.
    auto at = std::search(samples.begin(), samples.end(), ramp.begin(), ramp.end());
    EXPECT_NE(samples.end(), at) << "the ramp is in the driver's file, whole and in order";

    // Without a usable driver there is no device.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(0u, waveOutGetNumDevs());
    EXPECT_EQ(0u, mixerGetNumDevs());
    HMIXER mixer = nullptr;
    EXPECT_EQ(MMSYSERR_BADDEVICEID, mixerOpen(&mixer, 0, 0, 0, 0));
    EXPECT_EQ(MMSYSERR_NODRIVER, waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL));
    WinMMShutdown();
    // The environment belongs to the whole process, so the bad driver name would otherwise stay in
    // force for tests that run later.
    unsetenv("SDL_AUDIODRIVER");
}

} // namespace
