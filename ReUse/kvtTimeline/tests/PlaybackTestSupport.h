// Shared pieces of the playback tests: media whose frames carry their index
// and whose sound is a generated tone or ramp, a wave output whose own
// thread pulls the blocks and keeps the sound, a thread-safe view
// messenger, and a fixture with a project and a compositor.
#pragma once

#include "PictureTestSupport.h"
#include "Platform/Gdi/DibSection.h"
#include "ProjectTestSupport.h"

#include "ReUse/kvtTimeline/PlaybackFlags.h"
#include "ReUse/kvtTimeline/ProjPlayer.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Gdi/WinGdi.h"
#include "Platform/Kernel/WinClock.h"
#include "ReUse/Audio/AudioManager.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace playtest {

using namespace projtest;

// A frame's index in its colour: red = index % 200 + 40, green = index / 200
// + 40, blue 0x80 (never black).
inline Gdiplus::ARGB IndexColour(int index)
{
    // Frame 450 gives red 450 % 200 + 40 = 90 and green 450 / 200 + 40 = 42. The index has to stay
    // below 43200, where green would pass 255 and run into the red bits.
    return 0xFF000000u | (uint32_t(index % 200 + 40) << 16) | (uint32_t(index / 200 + 40) << 8) | 0x80u;
}

// Undoes IndexColour and gives -1 for a colour it could not have made, such as the opaque black of
// a black frame.
inline int IndexOfColour(Gdiplus::ARGB colour)
{
    int r = int((colour >> 16) & 0xFF), g = int((colour >> 8) & 0xFF), b = int(colour & 0xFF);
    if (b != 0x80 || r < 40 || g < 40)
        return -1;
    // Red 90 and green 42 give (42 - 40) * 200 + (90 - 40) = 450 again.
    return (g - 40) * 200 + (r - 40);
}

inline int IndexAt(Gdiplus::Bitmap* frame, int x, int y)
{
    Gdiplus::Color c;
    frame->GetPixel(x, y, &c);
    return IndexOfColour(c.GetValue());
}

// The tests fill this as an aggregate, by position, so a new field placed before the tone would
// shift their values.
struct FakeMediaFile {
    double fps = 30;
    int frames = 100000;
    // Indexes of frames that come out opaque black, or are passed over when the caller asks to
    // skip black.
    std::set<int> black;
    // Sound: 0 none; above 0 a sine tone of that frequency; -1 a ramp whose
    // sample n (from the source's start) is n % 1000 + 1 on every channel.
    int tone = 0;
    int width = 64;
    int height = 36;
    // Each frame waits until this is set (or playback stops).
    std::atomic<bool>* gate = nullptr;
};

// A reader of a FakeMediaFile; logs the sound parts asked for.
class IndexedReader : public ClipReader {
public:
    // The file description is copied, but the log and its lock are borrowed from the PlaybackMedia
    // that opened the reader, which must outlive it.
    IndexedReader(const FakeMediaFile& file, std::vector<int64_t>* parts, std::mutex* lock)
        : m_file(file), m_parts(parts), m_lock(lock)
    {
    }
    bool IsOwnRecording() const override { return false; }
    void Close() override {}
    // One reader serves either pictures or sound. Until ExtractAudioToWav succeeds, a seek picks a
    // frame, for example 500 ms at 30 fps gives frame 15; afterwards it moves the sound position,
    // so the extraction has to come first.
    void Seek(int64_t ms) override
    {
        if (m_sound)
            m_soundMs = double(ms);
        else
            m_next = int(std::llround(double(ms) * m_file.fps / 1000.0));
    }
    PicturePtr NextFrame(int stream) override { return NextFrame(stream, false); }
    PicturePtr NextFrame(int, bool skipBlack) override
    {
        if (m_file.gate)
            while (!m_file.gate->load()) {
                // Without this check a closed gate would hold the calling thread for good, and a
                // stop that joins that thread would never return.
                if (PlaybackStopFlag.load())
                    return nullptr;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        for (;;) {
            if (m_next >= m_file.frames)
                return nullptr;
            // The index moves on even for a skipped frame: with frames 0 and 1 black, the first
            // call that skips black returns frame 2.
            int index = m_next++;
            bool black = m_file.black.count(index) > 0;
            if (black && skipBlack)
                continue;
            return picturetest::Picture(
                picturetest::Solid(m_file.width, m_file.height, black ? 0xFF000000u : IndexColour(index)));
        }
    }
    BOOL ExtractAudioToWav(int rate, int channels) override
    {
        // A file without a tone refuses here, and the reader stays a picture reader.
        if (m_file.tone == 0)
            return FALSE;
        m_sound = true;
        m_rate = rate;
        m_channels = channels;
        return TRUE;
    }
    // Makes the sound instead of reading it, and always delivers the full part asked for: the fake
    // sound has no end, so only the caller's limit ends it.
    BOOL ReadAudio(int, int64_t limitUs, std::vector<uint8_t>& pcm, int64_t& delivered) override
    {
        const int64_t ms = limitUs / 1000;
        {
            // The log is shared by all readers of one PlaybackMedia, which may run on different
            // threads; the rest of the method touches only this reader's own state.
            std::lock_guard lock(*m_lock);
            m_parts->push_back(ms);
        }
        // Counting from the source's start lets the ramp or tone run on without a break from one
        // part to the next. A seek to 1000 ms at 44100 Hz makes the first sample number 44100.
        const int64_t first = int64_t(m_soundMs * m_rate / 1000.0);
        const int64_t frames = ms * m_rate / 1000;
        pcm.assign(size_t(frames) * m_channels * 2, 0);
        auto* out = reinterpret_cast<int16_t*>(pcm.data());
        for (int64_t n = 0; n < frames; ++n) {
            int16_t v = m_file.tone < 0
                            ? int16_t((first + n) % 1000 + 1)
                            : int16_t(8000 * std::sin(2 * M_PI * m_file.tone * double(first + n) / m_rate));
            for (int c = 0; c < m_channels; ++c)
                out[n * m_channels + c] = v;
        }
        // The next part starts where this one ended, so parts read in a row need no seek.
        m_soundMs += double(ms);
        delivered = ms;
        return TRUE;
    }

private:
    FakeMediaFile m_file;
    std::vector<int64_t>* m_parts;
    std::mutex* m_lock;
    int m_next = 0;
    bool m_sound = false;
    int m_rate = 0;
    int m_channels = 0;
    double m_soundMs = 0;
};

// Serves readers of the files a test has described; its other services report failure or give no
// picture. All readers write to one list of sound parts, in the order of their calls.
class PlaybackMedia : public MediaServices {
public:
    ReaderPtr OpenReader(const CString& path, bool, const CString&) override
    {
        std::lock_guard lock(m_lock);
        ++opened;
        auto it = files.find(std::string(path.GetString()));
        // An unknown path still gets a reader, but one with no frames and no tone, so NextFrame
        // gives null and the sound extraction fails.
        FakeMediaFile none;
        none.frames = 0;
        return std::make_shared<IndexedReader>(it != files.end() ? it->second : none, &parts, &m_lock);
    }
    BOOL ReadRecordingStreams(const CString&, MediaProbe&) override { return FALSE; }
    BOOL GetVideoFileInfo(const CString&, MediaProbe&) override { return FALSE; }
    BOOL GetAudioFileInfo(const CString&, MediaProbe&) override { return FALSE; }
    PicturePtr GrabFrame(const CString&, ClipReader*, int, int64_t) override { return nullptr; }
    PicturePtr SeekAndGrab(ClipReader*, int, int64_t) override { return nullptr; }
    // Returns a copy made under the lock, because a decoder thread may add a part while the test
    // looks.
    std::vector<int64_t> Parts()
    {
        std::lock_guard lock(m_lock);
        return parts;
    }

    // Tests fill this without the lock, so it has to be complete before a playback thread can open
    // a reader.
    std::map<std::string, FakeMediaFile> files;
    int opened = 0;
    std::vector<int64_t> parts;

private:
    std::mutex m_lock;
};

// What a sink received, kept beyond the wave output's life.
struct SinkRecord {
    std::mutex lock;
    std::vector<int16_t> pcm; // interleaved
    int channels = 0;
    int rate = 0;
    int pauses = 0;
    int queued = 0; // blocks pushed
    // Counts single samples and not frames: one second of stereo at 44100 Hz is 88200.
    size_t samples()
    {
        std::lock_guard guard(lock);
        return pcm.size();
    }
};

// A wave output whose own thread pulls blocks through the data request,
// at their real duration or as fast as it can.
class SinkOutput : public PlaybackWaveOutput {
public:
    SinkOutput(std::shared_ptr<SinkRecord> record, bool realTime) : m_record(std::move(record)), m_realTime(realTime)
    {
    }
    // The thread must be joined before its std::thread member goes, since destroying a joinable
    // one ends the process.
    ~SinkOutput() override { Stop(); }
    void SetDataRequest(DataRequest request, void* context) override
    {
        m_request = request;
        m_context = context;
    }
    int Open(AudioPcmBlock* format) override
    {
        m_format = *format;
        std::lock_guard guard(m_record->lock);
        m_record->channels = int(format->channels);
        m_record->rate = int(format->rate);
        return 1;
    }
    void StartOutput() override
    {
        // Without a data request there is nothing to pull, and the sound can only come in through
        // QueueBlock. A second start while the thread exists does nothing.
        if (!m_request || m_thread.joinable())
            return;
        // Cleared before the thread starts, so an output that was stopped can be started again.
        m_stop = false;
        m_thread = std::thread([this] { Pull(); });
    }
    void Stop() override
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    void MarkStopped() override {}
    // Counts the pauses asked for; the pulling itself goes on.
    void SetPauseInterval(int) override
    {
        std::lock_guard guard(m_record->lock);
        ++m_record->pauses;
    }
    void ClearPauseInterval() override {}
    // Takes over the sound of a pushed block. It releases each channel's buffer and the array of
    // pointers with free, so they must come from malloc, but it leaves the block structure itself
    // to the caller.
    void QueueBlock(AudioPcmBlock* block) override
    {
        std::lock_guard guard(m_record->lock);
        ++m_record->queued;
        for (uint32_t i = 0; i < block->frames; ++i)
            for (uint32_t c = 0; c < block->channels; ++c)
                m_record->pcm.push_back(reinterpret_cast<int16_t*>(block->buffers[c])[i]);
        for (uint32_t c = 0; c < block->channels; ++c)
            free(block->buffers[c]);
        free(block->buffers);
    }

private:
    // The same head goes into each request, so the data source finds the previous block's buffers
    // in it. A negative result ends the thread; zero means that nothing is ready yet, and it asks
    // again after 2 ms.
    void Pull()
    {
        AudioPcmBlock head = m_format;
        head.buffers = nullptr;
        head.frames = 0;
        while (!m_stop) {
            int n = m_request(&head, m_context);
            if (n < 0)
                break;
            if (n == 0 || !head.buffers) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            {
                // Held only while copying, so a test can read the record while this thread waits
                // or asks for the next block.
                std::lock_guard guard(m_record->lock);
                for (int i = 0; i < n; ++i)
                    for (uint32_t c = 0; c < head.channels; ++c)
                        m_record->pcm.push_back(reinterpret_cast<int16_t*>(head.buffers[c])[i]);
            }
            // A block of 441000 frames at 44100 Hz holds the thread for 10000 ms of clock time.
            // The wait also watches the stop flag, or Stop could have to sit through the whole
            // block.
            if (m_realTime) {
                // The block's time on the platform's clock (the test's, when it runs one).
                const uint64_t until = CurrentClock().NowMs() + uint64_t(n) * 1000 / std::max(1u, head.rate);
                while (!m_stop && CurrentClock().NowMs() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        // No further request follows that could take the last buffers back, so they are released
        // here.
        if (head.buffers) {
            for (uint32_t c = 0; c < head.channels; ++c)
                free(head.buffers[c]);
            free(head.buffers);
        }
    }

    std::shared_ptr<SinkRecord> m_record;
    bool m_realTime;
    AudioPcmBlock m_format{};
    DataRequest m_request = nullptr;
    void* m_context = nullptr;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class SinkFactory : public PlaybackWaveOutputFactory {
public:
    // Every output made here writes to the same record, which a test can still read after the
    // output is gone. The real-time choice is copied at this point, so it has to be set before the
    // output is created.
    std::unique_ptr<PlaybackWaveOutput> Create() override { return std::make_unique<SinkOutput>(record, realTime); }
    std::shared_ptr<SinkRecord> record = std::make_shared<SinkRecord>();
    bool realTime = false;
};

// Records every message; safe from the clock's thread.
class LockedMessenger : public ViewMessenger {
public:
    struct Message {
        HWND window;
        UINT id;
        WPARAM wParam;
        LPARAM lParam;
    };
    // Any handle counts as a window, so tests can use made-up ones.
    BOOL IsWindow(HWND) override { return TRUE; }
    LRESULT Send(HWND window, UINT id, WPARAM wParam, LPARAM lParam) override
    {
        std::lock_guard guard(m_lock);
        messages.push_back({window, id, wParam, lParam});
        m_changed.notify_all();
        return 0;
    }
    std::vector<Message> Messages()
    {
        std::lock_guard guard(m_lock);
        return messages;
    }
    // Waits (at most the time) until a message with this wParam came.
    bool WaitFor(WPARAM wParam, std::chrono::milliseconds most)
    {
        std::unique_lock guard(m_lock);
        // The list is searched before the first wait, so a message that has already come counts
        // too. To wait for a new one with the same wParam, call Clear first.
        return m_changed.wait_for(guard, most, [&] {
            for (const Message& m : messages)
                if (m.id == kMsgPlayPosition && m.wParam == wParam)
                    return true;
            return false;
        });
    }
    void Clear()
    {
        std::lock_guard guard(m_lock);
        messages.clear();
    }
    std::vector<Message> messages;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
};

// A platform clock that moves only when the test moves it; a sleep on it
// waits a little real time and moves nothing (a thread that waits for the
// clock's time waits for the test).
class SteppedClock : public PlatformClock {
public:
    uint64_t NowMs() override { return m_now.load(); }
    void SleepMs(DWORD) override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
    void Advance(uint64_t milliseconds) { m_now += milliseconds; }

private:
    std::atomic<uint64_t> m_now{1000};
};

// Installs a clock for the life of the scope.
class ClockScope {
public:
    // Keeps only the address, so the clock must outlive the scope. The end of a scope sets null
    // and not the clock that was there before, so scopes should not be nested.
    explicit ClockScope(PlatformClock& clock) { SetPlatformClock(&clock); }
    ~ClockScope() { SetPlatformClock(nullptr); }
};

// Polls a condition (at most the time).
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds most)
{
    // Real time, not the platform clock: under a SteppedClock, which stands still by itself, the
    // limit would otherwise never be reached.
    auto until = std::chrono::steady_clock::now() + most;
    // The condition is checked before the time, so it gets at least one try even with a limit of
    // zero.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A memory device context with a W x H 32-bit bitmap, black.
struct MemorySurface {
    MemorySurface(int w, int h)
    {
        dc.CreateCompatibleDC(nullptr);
        const BITMAPINFO info = TopDownDibInfo32(w, h);
        void* bits = nullptr;
        bitmap = ::CreateDIBSection(dc.GetSafeHdc(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // The former bitmap is kept because a device context must have it back before the new one
        // can be deleted.
        old = ::SelectObject(dc.GetSafeHdc(), bitmap);
    }
    // The order matters: GDI does not delete a bitmap that is still selected into a device
    // context.
    ~MemorySurface()
    {
        ::SelectObject(dc.GetSafeHdc(), old);
        ::DeleteObject(bitmap);
    }
    COLORREF At(int x, int y) { return ::GetPixel(dc.GetSafeHdc(), x, y); }
    CDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

// What a production hands over, collected on the clock and audio threads.
struct Produced {
    std::mutex lock;
    std::vector<int64_t> positions;
    std::vector<std::unique_ptr<Gdiplus::Bitmap>> frames;
    int nullFrames = 0;
    std::thread::id frameThread;
    bool keepFrames = true;
    // Runs while the lock is held, so it must not call Ended or take the lock itself; the mutex is
    // not recursive and the thread would block on itself.
    std::function<void(int64_t, Gdiplus::Bitmap*)> onFrame;
    struct Sound {
        int64_t position;
        std::vector<uint8_t> pcm;
        int last;
    };
    std::vector<Sound> sounds;

    static void Frame(int64_t position, CProjPlayer*, void* context, Gdiplus::Bitmap* frame)
    {
        auto* self = static_cast<Produced*>(context);
        std::lock_guard guard(self->lock);
        self->frameThread = std::this_thread::get_id();
        // A call without a frame marks the end of the production. It is only counted, and this
        // count is what Ended looks at.
        if (!frame) {
            ++self->nullFrames;
            return;
        }
        self->positions.push_back(position);
        if (self->onFrame)
            self->onFrame(position, frame);
        // The frame is cloned so that it stays usable after the callback returns. With keepFrames
        // off a long production stores only the positions.
        if (self->keepFrames)
            self->frames.emplace_back(frame->Clone(0, 0, int(frame->GetWidth()), int(frame->GetHeight()),
                                                   PixelFormat32bppARGB));
    }
    static void Sound(int64_t position, CProjPlayer*, void* context, int32_t bytes, const uint8_t* pcm, int32_t last,
                      int32_t)
    {
        auto* self = static_cast<Produced*>(context);
        std::lock_guard guard(self->lock);
        self->sounds.push_back({position, std::vector<uint8_t>(pcm, pcm + bytes), last});
    }
    bool Ended()
    {
        std::lock_guard guard(lock);
        return nullFrames > 0;
    }
};

// Owns a whole player with fake media, messages and wave output. Members go in reverse order, so
// the player and the manager are destroyed before the fakes they point to.
class PlaybackFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::Ok, Gdiplus::GdiplusStartup(&m_token, &input, nullptr));
        // Both flags are global and outlive a test, so one that ended with the stop flag set would
        // otherwise stop the next one's playback.
        PlaybackStopFlag = 0;
        PlaybackPauseFlag = 0;
        manager.SetMediaServices(&media);
        manager.SetViewMessenger(&messenger);
        manager.CreateDefaultTimeline();
        player.m_project = &manager;
        player.m_clock.m_waveFactory = &sink;
    }
    void TearDown() override
    {
        // Playback has to stop before GDI+ shuts down, since its threads may still be working on
        // bitmaps.
        player.Stop();
        Gdiplus::GdiplusShutdown(m_token);
    }

    TimelineItem& Timeline() { return *manager.GetCurrentTimeline(); }
    // Appends the track at the end, so the indexes of the existing tracks stay valid.
    int AddTrack(int8_t kind)
    {
        int at = int(Timeline().tracks.size());
        manager.InsertTrack(at, kind, &Timeline());
        return at;
    }
    ClipItem& AddPicture(int track, PicturePtr picture, int64_t start, int64_t duration)
    {
        ClipItem clip;
        clip.record.SetMediaKind(kMediaImage);
        clip.record.SetStart(start);
        clip.record.SetDuration(duration);
        clip.record.SetSourceLength(duration);
        clip.record.SetMediaPath("picture.png");
        clip.picture = std::move(picture);
        clip.videoSettings.emplace();
        return Push(track, std::move(clip));
    }
    // A media clip; kind 0 video file, 1 audio file.
    ClipItem& AddMedia(int track, const char* path, int8_t kind, int64_t start, int64_t duration, float fps = 30,
                       int64_t inPoint = 0)
    {
        ClipItem clip;
        clip.record.SetMediaKind(kind);
        clip.record.SetStart(start);
        clip.record.SetDuration(duration);
        clip.record.SetSourceLength(duration);
        clip.record.SetInPoint(inPoint);
        clip.record.SetMediaPath(path);
        clip.mediaInfo.bytes.assign(100, 0);
        // The frame rate is a float at byte 20 of the media header; memcpy writes it without
        // asking for alignment in the byte vector.
        std::memcpy(clip.mediaInfo.bytes.data() + 20, &fps, 4);
        return Push(track, std::move(clip));
    }
    // The returned reference holds only until the next clip goes onto the same track, because the
    // vector may then move its clips. A clip added to another track leaves it valid.
    ClipItem& Push(int track, ClipItem clip)
    {
        std::vector<ClipItem>& clips = Timeline().tracks[size_t(track)].clips;
        clips.push_back(std::move(clip));
        // Keeps the timeline's length in step with its clips, so the tests can read the duration
        // right after adding one.
        manager.UpdateTimelineLength();
        return clips.back();
    }
    void SetFps(float fps) { Timeline().record.SetFramesPerSecond(fps); }
    // Plays in production into a W x H frame (frame and sound callbacks).
    BOOL Produce(Produced& produced, int w = 64, int h = 36, bool sound = false)
    {
        // The callbacks and their context must be in place before PlayToDC starts the playback.
        // The collected result has to live until the playback has ended or been stopped, since the
        // callbacks write into it.
        player.m_notify = 0;
        player.m_frameCallback = &Produced::Frame;
        player.m_soundCallback = sound ? &Produced::Sound : nullptr;
        player.m_callbackContext = &produced;
        player.m_clock.m_consumerReady = 1;
        CRect rect(0, 0, w, h);
        return player.PlayToDC(&target.dc, &rect, nullptr);
    }

    ULONG_PTR m_token = 0;
    PlaybackMedia media;
    LockedMessenger messenger;
    SinkFactory sink;
    CQorProjManager manager;
    CProjPlayer player;
    MemorySurface target{640, 480};
};

} // namespace playtest
