// Wave output: the streams, their callback threads, and the mix into the
// process's one SDL2 device or the file sink.
#include "WaveEngine.h"

#include "Platform/Window/WinUser.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace winmm {

namespace {

// Runs wave output and the stream machinery that input shares. A written header joins its stream's
// queue; FeedDevice or WaveSinkRender pulls frames through MixAll, which completes used headers
// and posts messages, and one DeliveryLoop thread per stream with a callback passes them to the
// application outside the lock. g_lock guards streams, queues, gain and sink data, and
// g_deviceLock guards the SDL device. Where both are needed g_deviceLock comes first, and g_lock
// must be free when the device is closed or a delivery thread is joined.
std::mutex g_lock;
std::condition_variable g_idle;
// Serialises opening and closing the SDL device against the stream list.
std::mutex g_deviceLock;
// The open output streams, guarded by g_lock. Being in this list is what makes a handle valid.
std::vector<Stream*> g_outputs;
SDL_AudioDeviceID g_device = 0;
// 65535 is full volume, where samples pass through unscaled.
DWORD g_gain = 65535;

// Written with both locks held, so holding either one is enough to read it.
bool g_sinkActive = false;
std::string g_sinkPath;
std::vector<short> g_sinkFrames;

std::function<void(HWAVEOUT, const WAVEHDR*)> g_writeObserver;

// Runs without g_lock, so a callback may write, reset or close from inside. The fields read here
// are set once in NewStream and do not change.
void Dispatch(Stream* stream, const Message& message)
{
    const HANDLE handle = stream;
    switch (stream->flags & CALLBACK_TYPEMASK) {
    case CALLBACK_FUNCTION:
        if (stream->callback)
            reinterpret_cast<LPWAVECALLBACK>(stream->callback)(handle, message.message, stream->instance,
                                                               reinterpret_cast<DWORD_PTR>(message.header), 0);
        break;
    case CALLBACK_WINDOW:
        if (stream->callback)
            PostMessageA(reinterpret_cast<HWND>(stream->callback), message.message,
                         reinterpret_cast<WPARAM>(handle), reinterpret_cast<LPARAM>(message.header));
        break;
    case CALLBACK_EVENT:
        // An event carries no message or header, so the application has to look at the header
        // flags itself.
        if (stream->callback)
            SetEvent(reinterpret_cast<HANDLE>(stream->callback));
        break;
    default:
        break;
    }
}

// The body of a stream's thread: delivers messages in the order they were posted until the close
// message or message 0.
void DeliveryLoop(Stream* stream)
{
    std::unique_lock lock(g_lock);
    for (;;) {
        // The test also covers messages posted before the thread first got here, whose notify
        // nobody was waiting for.
        stream->wake.wait(lock, [&] { return !stream->pending.empty(); });
        const Message message = stream->pending.front();
        stream->pending.pop_front();
        if (message.message == 0)
            break;
        // Set before the lock is released; otherwise WaveOutWaitIdle would see an empty message
        // queue and call the stream idle during its callback.
        stream->running = true;
        lock.unlock();
        Dispatch(stream, message);
        lock.lock();
        stream->running = false;
        g_idle.notify_all();
        // The close message is a stream's last, because the stream has left its list by then.
        if (message.message == WOM_CLOSE || message.message == WIM_CLOSE)
            break;
    }
    g_idle.notify_all();
    // Read after the callback has returned, since the callback itself may have closed the stream.
    // If it is not set, the thread that joins this one does the delete.
    const bool selfDelete = stream->detached;
    lock.unlock();
    if (selfDelete)
        delete stream;
}

// The caller must hold g_lock, and hold it for as long as it uses the result. An unknown handle is
// compared but not followed.
Stream* FindOutput(HWAVEOUT device)
{
    auto* stream = reinterpret_cast<Stream*>(device);
    return std::find(g_outputs.begin(), g_outputs.end(), stream) != g_outputs.end() ? stream : nullptr;
}

// Completes zero-length headers at the head of the queue.
void CompleteEmptyHeads(Stream* stream)
{
    // This covers anything shorter than one frame: with a block of 4 bytes, a 3-byte header is
    // done without being heard. MixStream relies on it to find a whole frame at the head.
    while (!stream->queue.empty() && stream->queue.front()->dwBufferLength < stream->blockAlign) {
        WAVEHDR* header = stream->queue.front();
        stream->queue.pop_front();
        stream->offset = 0;
        Complete(stream, header, WOM_DONE);
    }
}

inline int ReadSample(const uint8_t* p, int bits)
{
    // 8-bit samples are unsigned around 128 and are widened to 16 bits: 0 gives -32768, 128 gives
    // 0 and 255 gives 32512. 16-bit samples are put together from two bytes, low byte first, so
    // the data need not be aligned.
    return bits == 8 ? (int(p[0]) - 128) << 8 : int(int16_t(uint16_t(p[0] | (p[1] << 8))));
}

// Adds up to `frames` device frames of one stream into acc.
void MixStream(Stream* stream, int32_t* acc, DWORD frames)
{
    const int bits = stream->format.wBitsPerSample;
    const int channels = stream->format.nChannels;
    const uint64_t rate = stream->format.nSamplesPerSec;
    // From here on, a header at the head of the queue has at least one whole frame left at the
    // offset.
    CompleteEmptyHeads(stream);
    if (rate == kDeviceRate && bits == 16 && channels == 2) {
        // The device's own format: whole runs of frames at a time.
        DWORD i = 0;
        while (i < frames && !stream->queue.empty()) {
            WAVEHDR* header = stream->queue.front();
            // A frame is 4 bytes here. With 4096 bytes and an offset of 4000, 24 frames are left;
            // if 100 are wanted, these 24 are added, the header is done, and the next one goes on
            // at frame 24.
            const DWORD available = (header->dwBufferLength - stream->offset) / 4;
            const DWORD count = std::min(available, frames - i);
            const auto* bytes = reinterpret_cast<const uint8_t*>(header->lpData) + stream->offset;
            int32_t* out = acc + 2 * size_t(i);
            for (DWORD k = 0; k < 2 * count; ++k)
                out[k] += int16_t(uint16_t(bytes[2 * k] | (bytes[2 * k + 1] << 8)));
            i += count;
            stream->offset += count * 4;
            // A tail shorter than a frame counts as played: a 4098-byte header is done at offset
            // 4096.
            if (stream->offset + 4 > header->dwBufferLength) {
                stream->queue.pop_front();
                stream->offset = 0;
                Complete(stream, header, WOM_DONE);
                // The new head may itself be too short to hold a frame, so it is checked before
                // the loop reads it.
                CompleteEmptyHeads(stream);
            }
        }
        return;
    }
    for (DWORD i = 0; i < frames && !stream->queue.empty(); ++i) {
        WAVEHDR* header = stream->queue.front();
        const auto* frame = reinterpret_cast<const uint8_t*>(header->lpData) + stream->offset;
        const int left = ReadSample(frame, bits);
        // A mono sample goes to both sides; in stereo the right sample follows the left one, bits
        // / 8 bytes on.
        const int right = channels > 1 ? ReadSample(frame + bits / 8, bits) : left;
        acc[2 * i] += left;
        acc[2 * i + 1] += right;
        // Sample and hold: one source frame per kDeviceRate / rate device frames.
        stream->rateCarry += rate;
        // At 22050 Hz the carry reaches 44100 after two device frames, so each source frame is
        // heard twice. At 88200 Hz the loop steps twice per device frame and skips every other
        // source frame. The queue may run empty between steps, so it is tested each time, and the
        // remainder carries over into the next header.
        while (stream->rateCarry >= kDeviceRate && !stream->queue.empty()) {
            stream->rateCarry -= kDeviceRate;
            stream->offset += stream->blockAlign;
            if (stream->offset + stream->blockAlign > stream->queue.front()->dwBufferLength) {
                WAVEHDR* done = stream->queue.front();
                stream->queue.pop_front();
                stream->offset = 0;
                Complete(stream, done, WOM_DONE);
                CompleteEmptyHeads(stream);
            }
        }
    }
}

// Mixes `frames` device frames of every playing stream (under the lock).
void MixAll(int16_t* out, DWORD frames)
{
    // Streams are summed in 32 bits and clipped at the end, so loud streams can overlap without
    // wrapping. Where no stream adds anything, the zeros stay as silence.
    std::vector<int32_t> acc(size_t(frames) * kDeviceChannels, 0);
    for (Stream* stream : g_outputs)
        if (!stream->paused)
            MixStream(stream, acc.data(), frames);
    const int64_t gain = g_gain;
    if (gain == 65535) {
        for (size_t i = 0; i < acc.size(); ++i)
            out[i] = int16_t(std::clamp<int32_t>(acc[i], -32768, 32767));
        return;
    }
    for (size_t i = 0; i < acc.size(); ++i) {
        // Scaled before clipping and in 64 bits: two samples of 20000 sum to 40000, and a gain of
        // 32768 gives 20000, which needs no clipping. The product can exceed 32 bits.
        const int64_t v = int64_t(acc[i]) * gain / 65535;
        out[i] = int16_t(std::clamp<int64_t>(v, -32768, 32767));
    }
}

// Called on SDL's audio thread. A stereo 16-bit frame is 4 bytes, so a length of 4096 asks for
// 1024 frames, and the whole buffer is overwritten.
void SDLCALL FeedDevice(void*, Uint8* bytes, int length)
{
    std::lock_guard lock(g_lock);
    MixAll(reinterpret_cast<int16_t*>(bytes), DWORD(length) / (2 * kDeviceChannels));
}

// Opens the SDL device unless the sink replaces it (g_deviceLock held).
bool EnsureOutput()
{
    // An active sink counts as the output, so streams can open without an SDL device.
    if (g_sinkActive || g_device)
        return true;
    if (!AudioSubsystem())
        return false;
    SDL_AudioSpec want{};
    want.freq = int(kDeviceRate);
    want.format = AUDIO_S16LSB;
    want.channels = kDeviceChannels;
    want.samples = 1024;
    want.callback = FeedDevice;
    SDL_AudioSpec have{};
    // With no changes allowed SDL converts for the hardware, so FeedDevice can rely on the format
    // asked for.
    g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!g_device)
        return false;
    // SDL opens a device paused; FeedDevice is not called until this.
    SDL_PauseAudioDevice(g_device, 0);
    return true;
}

// Closes the SDL device when no stream is left (g_deviceLock held, g_lock not).
void ReleaseOutputIfUnused()
{
    bool unused;
    {
        // The lock is dropped before the close, because SDL waits for a running FeedDevice, which
        // needs it. The answer stays true meanwhile, as adding a stream takes g_deviceLock.
        std::lock_guard lock(g_lock);
        unused = g_outputs.empty();
    }
    if (unused && g_device) {
        SDL_CloseAudioDevice(g_device);
        g_device = 0;
    }
}

} // namespace

std::mutex& Lock() { return g_lock; }
std::condition_variable& IdleSignal() { return g_idle; }

void Post(Stream* stream, UINT message, WAVEHDR* header)
{
    // A stream opened without a callback has no thread to read messages, so they are dropped and
    // the header flags alone show progress.
    if (!stream->hasThread)
        return;
    stream->pending.push_back({message, header});
    stream->wake.notify_one();
}

// Called with g_lock held. The new thread stops at that lock in DeliveryLoop, so it cannot use the
// stream before the thread member is assigned.
void StartDelivery(Stream* stream)
{
    if ((stream->flags & CALLBACK_TYPEMASK) == CALLBACK_NULL)
        return;
    stream->hasThread = true;
    stream->thread = std::thread(DeliveryLoop, stream);
}

// Ask this before detaching: a detached std::thread no longer holds an id to compare.
bool OnDeliveryThread(const Stream* stream)
{
    return stream->hasThread && stream->thread.get_id() == std::this_thread::get_id();
}

void FinishStream(Stream* stream, UINT closeMessage, std::unique_lock<std::mutex>& lock)
{
    if (!stream->hasThread) {
        lock.unlock();
        delete stream;
        return;
    }
    // Queued behind any done messages still waiting, so the application gets those first.
    Post(stream, closeMessage, nullptr);
    // The callback is closing its own stream and cannot wait for itself. DeliveryLoop delivers the
    // close message after the callback returns and then deletes the stream.
    if (OnDeliveryThread(stream)) {
        stream->detached = true;
        stream->thread.detach();
        lock.unlock();
        return;
    }
    // The thread takes the lock between messages, so the join must wait without it.
    lock.unlock();
    stream->thread.join();
    delete stream;
}

void Complete(Stream* stream, WAVEHDR* header, UINT doneMessage)
{
    // The flags change before the message is queued, so a callback finds its header already done.
    // The caller must have taken the header off the queue first.
    header->dwFlags = (header->dwFlags & ~DWORD(WHDR_INQUEUE)) | WHDR_DONE;
    Post(stream, doneMessage, header);
}

bool ValidHeader(const WAVEHDR* header, UINT size) { return header && size >= sizeof(WAVEHDR); }

MMRESULT PrepareHeader(Stream* stream, WAVEHDR* header, UINT size)
{
    if (!stream)
        return MMSYSERR_INVALHANDLE;
    if (!ValidHeader(header, size) || !header->lpData)
        return MMSYSERR_INVALPARAM;
    // Preparing a header that is still queued succeeds and leaves its flags alone.
    if (!(header->dwFlags & WHDR_INQUEUE))
        header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT UnprepareHeader(Stream* stream, WAVEHDR* header, UINT size)
{
    if (!stream)
        return MMSYSERR_INVALHANDLE;
    if (!ValidHeader(header, size))
        return MMSYSERR_INVALPARAM;
    // A queued header's memory is still in use by the mixer or the recorder, so it cannot be
    // released yet.
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    header->dwFlags &= ~DWORD(WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

MMRESULT QueueHeader(Stream* stream, WAVEHDR* header, UINT size)
{
    if (!stream)
        return MMSYSERR_INVALHANDLE;
    if (!ValidHeader(header, size))
        return MMSYSERR_INVALPARAM;
    // The order decides the error: an unprepared header is reported as such before its queue state
    // is looked at.
    if (!(header->dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    // Done is cleared and prepared is kept, so a returned header can be queued again without
    // preparing it anew.
    header->dwFlags = (header->dwFlags & ~DWORD(WHDR_DONE)) | WHDR_INQUEUE;
    stream->queue.push_back(header);
    return MMSYSERR_NOERROR;
}

MMRESULT CheckOpen(UINT deviceId, const WAVEFORMATEX* format)
{
    // The mapper and id 0 both stand for the one device.
    if (deviceId != WAVE_MAPPER && deviceId != 0)
        return MMSYSERR_BADDEVICEID;
    if (!format)
        return MMSYSERR_INVALPARAM;
    // The mixing code depends on these limits: one or two channels of 8 or 16 bits give frames of
    // 1, 2 or 4 bytes, and the bounded rate is never zero.
    if (format->wFormatTag != WAVE_FORMAT_PCM || format->nChannels < 1 || format->nChannels > 2 ||
        (format->wBitsPerSample != 8 && format->wBitsPerSample != 16) || format->nSamplesPerSec < 1000 ||
        format->nSamplesPerSec > 384000)
        return WAVERR_BADFORMAT;
    return MMSYSERR_NOERROR;
}

MMRESULT ErrorText(MMRESULT error, LPSTR text, UINT size)
{
    if (!text || size == 0)
        return MMSYSERR_INVALPARAM;
    const char* message = nullptr;
    switch (error) {
    case MMSYSERR_NOERROR: message = "The command completed successfully."; break;
    case MMSYSERR_ERROR: message = "Undefined external error."; break;
    case MMSYSERR_BADDEVICEID: message = "A device ID has been used that is out of range for your system."; break;
    case MMSYSERR_ALLOCATED: message = "The specified device is already in use."; break;
    case MMSYSERR_INVALHANDLE: message = "The driver was called with an invalid handle."; break;
    case MMSYSERR_NODRIVER: message = "There is no driver installed on your system."; break;
    case MMSYSERR_NOMEM: message = "Not enough memory available for this task."; break;
    case MMSYSERR_NOTSUPPORTED: message = "This function is not supported."; break;
    case MMSYSERR_INVALFLAG: message = "An invalid flag was passed to a system function."; break;
    case MMSYSERR_INVALPARAM: message = "An invalid parameter was passed to a system function."; break;
    case WAVERR_BADFORMAT: message = "The specified format is not supported or cannot be translated."; break;
    case WAVERR_STILLPLAYING: message = "Cannot perform this operation while media data is still playing."; break;
    case WAVERR_UNPREPARED: message = "The wave header was not prepared."; break;
    // An unknown code still gets a text with its number, but the return value reports it as
    // unknown. snprintf cuts long texts to the buffer and ends them with a zero.
    default: snprintf(text, size, "Unknown error %u.", error); return MMSYSERR_BADERRNUM;
    }
    snprintf(text, size, "%s", message);
    return MMSYSERR_NOERROR;
}

Stream* NewStream(bool input, const WAVEFORMATEX* format, DWORD_PTR callback, DWORD_PTR instance, DWORD flags)
{
    auto* stream = new Stream;
    stream->input = input;
    stream->format = *format;
    stream->format.cbSize = 0;
    // Worked out from channels and bits, not taken from the caller's own block size: 2 channels of
    // 16 bits give 4 bytes.
    stream->blockAlign = DWORD(format->nChannels) * format->wBitsPerSample / 8;
    stream->callback = callback;
    stream->instance = instance;
    stream->flags = flags;
    return stream;
}

bool AudioSubsystem()
{
    // SDL counts initialisations, so testing first keeps repeated calls from adding to the count.
    return SDL_WasInit(SDL_INIT_AUDIO) || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

bool OutputAvailable()
{
    // Takes g_deviceLock itself, so code that already holds that lock must not call this.
    std::lock_guard device(g_deviceLock);
    return g_sinkActive || AudioSubsystem();
}

} // namespace winmm

using namespace winmm;

UINT waveOutGetNumDevs() { return OutputAvailable() ? 1 : 0; }

MMRESULT waveOutOpen(LPHWAVEOUT device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags)
{
    if (const MMRESULT check = CheckOpen(deviceId, format); check != MMSYSERR_NOERROR)
        return check;
    // The query is answered before g_deviceLock is taken below, since OutputAvailable locks it
    // too.
    if (flags & WAVE_FORMAT_QUERY)
        return OutputAvailable() ? MMSYSERR_NOERROR : MMSYSERR_NODRIVER;
    if (!device)
        return MMSYSERR_INVALPARAM;
    std::lock_guard deviceLock(g_deviceLock);
    if (!EnsureOutput())
        return MMSYSERR_NODRIVER;
    Stream* stream = NewStream(false, format, callback, instance, flags);
    // Held until the return, so neither the mixer nor the open callback can reach the stream
    // before its handle is stored.
    std::lock_guard lock(g_lock);
    g_outputs.push_back(stream);
    StartDelivery(stream);
    *device = reinterpret_cast<HWAVEOUT>(stream);
    Post(stream, WOM_OPEN, nullptr);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT device)
{
    std::lock_guard deviceLock(g_deviceLock);
    {
        std::unique_lock lock(g_lock);
        Stream* stream = FindOutput(device);
        if (!stream)
            return MMSYSERR_INVALHANDLE;
        // A paused stream with queued headers is refused too; waveOutReset empties the queue.
        if (!stream->queue.empty())
            return WAVERR_STILLPLAYING;
        g_outputs.erase(std::find(g_outputs.begin(), g_outputs.end(), stream));
        // Releases the lock and gives up the stream, so the pointer is dead after this line.
        FinishStream(stream, WOM_CLOSE, lock);
    }
    // Placed outside the block because it takes g_lock again.
    ReleaseOutputIfUnused();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size)
{
    std::lock_guard lock(g_lock);
    return PrepareHeader(FindOutput(device), header, size);
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size)
{
    std::lock_guard lock(g_lock);
    return UnprepareHeader(FindOutput(device), header, size);
}

MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size)
{
    std::lock_guard lock(g_lock);
    Stream* stream = FindOutput(device);
    const MMRESULT queued = QueueHeader(stream, header, size);
    if (queued != MMSYSERR_NOERROR)
        return queued;
    // The observer runs with g_lock held, so it must not call back into functions that take the
    // lock. It sees the header already queued.
    if (g_writeObserver)
        g_writeObserver(device, header);
    // Needed just when the new header is alone. Behind others, a short header waits its turn and
    // is completed when it reaches the head, which keeps the done messages in order.
    if (stream->queue.size() == 1)
        CompleteEmptyHeads(stream);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT device)
{
    std::lock_guard lock(g_lock);
    Stream* stream = FindOutput(device);
    if (!stream)
        return MMSYSERR_INVALHANDLE;
    // Headers are returned in the order they were written, a partly played one included, each with
    // its done message.
    while (!stream->queue.empty()) {
        WAVEHDR* header = stream->queue.front();
        stream->queue.pop_front();
        Complete(stream, header, WOM_DONE);
    }
    stream->offset = 0;
    // Drops the leftover fraction of a source frame, so the next header starts on a fresh step.
    // The paused state is left as it is.
    stream->rateCarry = 0;
    return MMSYSERR_NOERROR;
}

namespace {

MMRESULT SetPaused(HWAVEOUT device, bool paused)
{
    std::lock_guard lock(g_lock);
    Stream* stream = FindOutput(device);
    if (!stream)
        return MMSYSERR_INVALHANDLE;
    // MixAll passes over paused streams, so the queue, offset and carry stay put and playback
    // resumes at the same frame.
    stream->paused = paused;
    return MMSYSERR_NOERROR;
}

} // namespace

MMRESULT waveOutPause(HWAVEOUT device) { return SetPaused(device, true); }

MMRESULT waveOutRestart(HWAVEOUT device) { return SetPaused(device, false); }

MMRESULT waveOutGetErrorTextA(MMRESULT error, LPSTR text, UINT size) { return ErrorText(error, text, size); }

// A null name means stop in the Windows API and succeeds, as no sound is playing; a named sound
// reports failure.
BOOL sndPlaySoundA(LPCSTR sound, UINT flags) { return sound == nullptr ? TRUE : FALSE; }

DWORD WaveOutGetMasterGain()
{
    std::lock_guard lock(g_lock);
    return g_gain;
}

void WaveOutSetMasterGain(DWORD gain)
{
    std::lock_guard lock(g_lock);
    // The cap means the gain can lower the mix but not raise it.
    g_gain = std::min<DWORD>(gain, 65535);
}

void WaveSinkUseFile(const std::string& path)
{
    std::lock_guard deviceLock(g_deviceLock);
    // Done before g_lock is taken, because the close waits for FeedDevice, which needs that lock.
    if (g_device) {
        // From now on only the sink consumes the streams.
        SDL_CloseAudioDevice(g_device);
        g_device = 0;
    }
    std::lock_guard lock(g_lock);
    g_sinkActive = true;
    g_sinkPath = path;
    g_sinkFrames.clear();
    // Creates or empties the file now, since WaveSinkRender appends to it. With an empty path the
    // frames are kept in memory alone.
    if (!path.empty())
        if (FILE* file = fopen(path.c_str(), "wb"))
            fclose(file);
}

bool WaveOutWaitIdle(DWORD timeoutMs)
{
    std::unique_lock lock(g_lock);
    auto idle = [] {
        // Idle means that no listed stream has a callback running or a message waiting; queued
        // headers do not count.
        for (Stream* stream : g_outputs)
            if (stream->running || !stream->pending.empty())
                return false;
        return true;
    };
    // Returns false if the time runs out. Called from a stream's own callback it cannot succeed,
    // because that stream counts as running.
    return g_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), idle);
}

void WaveSinkRender(DWORD frames)
{
    // Lets callbacks finish first, so headers they write in reply to done messages are queued
    // before the mix. After five seconds it goes on regardless.
    WaveOutWaitIdle(5000);
    std::vector<int16_t> out(size_t(frames) * kDeviceChannels);
    std::string path;
    {
        std::lock_guard lock(g_lock);
        if (!g_sinkActive)
            return;
        MixAll(out.data(), frames);
        g_sinkFrames.insert(g_sinkFrames.end(), out.begin(), out.end());
        // Copied so that the file is written without holding the lock.
        path = g_sinkPath;
    }
    if (!path.empty())
        if (FILE* file = fopen(path.c_str(), "ab")) {
            // Raw interleaved samples without a header: 441 frames append 1764 bytes.
            fwrite(out.data(), sizeof(int16_t), out.size(), file);
            fclose(file);
        }
}

std::vector<short> WaveSinkRendered()
{
    std::lock_guard lock(g_lock);
    // The copy is made under the lock, so a render on another thread cannot change it halfway.
    return g_sinkFrames;
}

void WaveOutSetWriteObserver(std::function<void(HWAVEOUT, const WAVEHDR*)> observer)
{
    std::lock_guard lock(g_lock);
    g_writeObserver = std::move(observer);
}

void WinMMShutdown()
{
    // Inputs are shut down before any output lock is taken, since that step uses g_captureLock and
    // g_lock itself.
    ShutdownInputs();
    std::lock_guard deviceLock(g_deviceLock);
    std::vector<Stream*> streams;
    {
        std::lock_guard lock(g_lock);
        // With the list empty, output handles are invalid and a FeedDevice call in progress next
        // mixes silence.
        streams.swap(g_outputs);
        for (Stream* stream : streams) {
            for (WAVEHDR* header : stream->queue)
                header->dwFlags = (header->dwFlags & ~DWORD(WHDR_INQUEUE)) | WHDR_DONE;
            stream->queue.clear();
            if (stream->hasThread) {
                stream->pending.clear();
                // Message 0 replaces whatever was waiting, so the thread stops without delivering
                // done or close messages.
                stream->pending.push_back({0, nullptr});
                stream->wake.notify_one();
            }
        }
        g_sinkActive = false;
        g_sinkPath.clear();
        g_sinkFrames.clear();
        g_gain = 65535;
        g_writeObserver = nullptr;
    }
    // Works on the local list without g_lock, which the delivery threads need in order to see
    // their stop message and end.
    for (Stream* stream : streams) {
        if (stream->hasThread && stream->thread.joinable()) {
            // Shutdown was called from this stream's callback, so its thread is let go and
            // DeliveryLoop deletes the stream later.
            if (OnDeliveryThread(stream)) {
                std::lock_guard lock(g_lock);
                stream->detached = true;
                stream->thread.detach();
                continue;
            }
            stream->thread.join();
        }
        delete stream;
    }
    // Closed with g_lock free, so that a last FeedDevice call can finish.
    if (g_device) {
        SDL_CloseAudioDevice(g_device);
        g_device = 0;
    }
    if (SDL_WasInit(SDL_INIT_AUDIO))
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
