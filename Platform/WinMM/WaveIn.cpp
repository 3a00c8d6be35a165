// Wave input: each open input stream records through an SDL2 capture device
// of its own format (SDL converts from what the driver delivers); recorded
// bytes fill the queued headers in order.
#include "WaveEngine.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace winmm {

namespace {

// Records sound into headers supplied by the application. Opening lists a stream here and starts
// its capture device; SDL's thread then copies bytes into the head header, and a full header is
// completed and reported through the stream's delivery thread. Opening, closing and shutdown hold
// g_captureLock and take the layer's lock inside it, while the header and start or stop calls need
// just the layer's lock. The list decides which handles are valid, so a stream leaves it before it
// is destroyed.
std::vector<Stream*> g_inputs;
// Serialises opening and closing capture devices.
std::mutex g_captureLock;

// A handle is the stream's address, but it is compared with the list before use, so a closed or
// made-up handle gives null. The caller must hold the layer's lock.
Stream* FindInput(HWAVEIN device)
{
    auto* stream = reinterpret_cast<Stream*>(device);
    return std::find(g_inputs.begin(), g_inputs.end(), stream) != g_inputs.end() ? stream : nullptr;
}

void SDLCALL Captured(void* user, Uint8* bytes, int length)
{
    std::lock_guard lock(Lock());
    auto* stream = static_cast<Stream*>(user);
    // The pointer is looked up before it is used, since shutdown may have emptied the list. Sound
    // that arrives before waveInStart is dropped.
    if (std::find(g_inputs.begin(), g_inputs.end(), stream) == g_inputs.end() || !stream->started)
        return;
    size_t used = 0;
    // One delivery may fill several headers; bytes left when the queue runs empty are dropped.
    while (used < size_t(length) && !stream->queue.empty()) {
        WAVEHDR* header = stream->queue.front();
        // With a 4096-byte buffer holding 3000 bytes and 2048 arriving, room is 1096: the header
        // is filled and completed, and the other 952 bytes go to the next one.
        const size_t room = header->dwBufferLength - header->dwBytesRecorded;
        const size_t take = std::min(room, size_t(length) - used);
        memcpy(header->lpData + header->dwBytesRecorded, bytes + used, take);
        header->dwBytesRecorded += DWORD(take);
        used += take;
        if (header->dwBytesRecorded >= header->dwBufferLength) {
            stream->queue.pop_front();
            Complete(stream, header, WIM_DATA);
        }
    }
}

// Returns the queued headers, the partly filled one with what it holds;
// with `all` false only a partly filled head is returned.
void ReturnHeaders(Stream* stream, bool all)
{
    while (!stream->queue.empty()) {
        WAVEHDR* header = stream->queue.front();
        if (!all && header->dwBytesRecorded == 0)
            break;
        stream->queue.pop_front();
        Complete(stream, header, WIM_DATA);
        // A stop returns one header at most; the untouched ones behind it stay queued for the next
        // start.
        if (!all)
            break;
    }
}

} // namespace

void ShutdownInputs()
{
    std::lock_guard capture(g_captureLock);
    std::vector<Stream*> streams;
    {
        std::lock_guard lock(Lock());
        // Emptying the list makes all input handles invalid at once and turns a late capture call
        // into a no-op.
        streams.swap(g_inputs);
    }
    for (Stream* stream : streams) {
        // Closed without the layer's lock, because SDL waits for a running Captured, which needs
        // that lock.
        if (stream->captureDevice)
            SDL_CloseAudioDevice(stream->captureDevice);
        std::unique_lock lock(Lock());
        for (WAVEHDR* header : stream->queue)
            header->dwFlags = (header->dwFlags & ~DWORD(WHDR_INQUEUE)) | WHDR_DONE;
        stream->queue.clear();
        // Undelivered messages are dropped: at shutdown the headers are marked done, but the
        // application is not called for them.
        stream->pending.clear();
        if (stream->hasThread) {
            stream->pending.push_back({0, nullptr});
            stream->wake.notify_one();
            // Shutdown may be called from this stream's own callback. A thread cannot join itself,
            // so the stream is left for DeliveryLoop to delete when the callback has returned.
            if (OnDeliveryThread(stream)) {
                stream->detached = true;
                stream->thread.detach();
                continue;
            }
            // The thread needs the lock to read the stop message, so joining with it held would
            // deadlock.
            lock.unlock();
            stream->thread.join();
        } else {
            lock.unlock();
        }
        delete stream;
    }
}

} // namespace winmm

using namespace winmm;

UINT waveInGetNumDevs()
{
    if (!AudioSubsystem())
        return 0;
    const int count = SDL_GetNumAudioDevices(1);
    // SDL returns a negative count when it cannot list the devices, though a default one may still
    // open. That case and an empty list are both reported as 1.
    return count < 0 ? 1 : UINT(std::max(count, 1));
}

MMRESULT waveInOpen(LPHWAVEIN device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags)
{
    if (const MMRESULT check = CheckOpen(deviceId, format); check != MMSYSERR_NOERROR)
        return check;
    if (!AudioSubsystem())
        return MMSYSERR_NODRIVER;
    // A format query ends before the handle pointer is checked, so it may pass a null one.
    if (flags & WAVE_FORMAT_QUERY)
        return MMSYSERR_NOERROR;
    if (!device)
        return MMSYSERR_INVALPARAM;
    std::lock_guard capture(g_captureLock);
    Stream* stream = NewStream(true, format, callback, instance, flags);
    SDL_AudioSpec want{};
    want.freq = int(format->nSamplesPerSec);
    want.format = format->wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = Uint8(format->nChannels);
    want.samples = 1024;
    want.callback = Captured;
    want.userdata = stream;
    SDL_AudioSpec have{};
    {
        std::lock_guard lock(Lock());
        // Listed before the device opens, so that the first Captured call finds its stream. It is
        // not started yet, so nothing is recorded.
        g_inputs.push_back(stream);
    }
    // Zero allowed changes makes SDL convert to the wanted format, so the bytes can be copied into
    // the headers as they come.
    stream->captureDevice = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (stream->captureDevice)
        SDL_PauseAudioDevice(stream->captureDevice, 0);
    std::lock_guard lock(Lock());
    // No delivery thread exists yet, so taking the stream off the list and deleting it is enough.
    if (!stream->captureDevice) {
        g_inputs.erase(std::find(g_inputs.begin(), g_inputs.end(), stream));
        delete stream;
        return MMSYSERR_NODRIVER;
    }
    // Must come before Post, which drops messages for a stream without a thread. The lock is held
    // to the end, so the handle is stored before the open callback can run.
    StartDelivery(stream);
    *device = reinterpret_cast<HWAVEIN>(stream);
    Post(stream, WIM_OPEN, nullptr);
    return MMSYSERR_NOERROR;
}

MMRESULT waveInClose(HWAVEIN device)
{
    std::lock_guard capture(g_captureLock);
    Stream* stream;
    {
        std::lock_guard lock(Lock());
        stream = FindInput(device);
        if (!stream)
            return MMSYSERR_INVALHANDLE;
        // Headers still queued block the close; waveInReset gives them back first.
        if (!stream->queue.empty())
            return WAVERR_STILLPLAYING;
        g_inputs.erase(std::find(g_inputs.begin(), g_inputs.end(), stream));
    }
    // Not under the layer's lock: closing waits for SDL's capture thread,
    // which takes that lock.
    SDL_CloseAudioDevice(stream->captureDevice);
    std::unique_lock lock(Lock());
    // This releases the lock and gives the stream up, so it must not be touched afterwards.
    FinishStream(stream, WIM_CLOSE, lock);
    return MMSYSERR_NOERROR;
}

MMRESULT waveInPrepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size)
{
    std::lock_guard lock(Lock());
    return PrepareHeader(FindInput(device), header, size);
}

MMRESULT waveInUnprepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size)
{
    std::lock_guard lock(Lock());
    return UnprepareHeader(FindInput(device), header, size);
}

MMRESULT waveInAddBuffer(HWAVEIN device, LPWAVEHDR header, UINT size)
{
    std::lock_guard lock(Lock());
    Stream* stream = FindInput(device);
    if (header && ValidHeader(header, size))
        header->dwBytesRecorded = 0;
    const MMRESULT queued = QueueHeader(stream, header, size);
    // A zero-length header has no room to record into, so it is taken off the tail again and
    // returned as done straight away.
    if (queued == MMSYSERR_NOERROR && header->dwBufferLength == 0) {
        stream->queue.pop_back();
        Complete(stream, header, WIM_DATA);
    }
    return queued;
}

MMRESULT waveInStart(HWAVEIN device)
{
    std::lock_guard lock(Lock());
    Stream* stream = FindInput(device);
    if (!stream)
        return MMSYSERR_INVALHANDLE;
    // The capture device has been running since the open; this flag alone lets Captured keep the
    // bytes.
    stream->started = true;
    return MMSYSERR_NOERROR;
}

MMRESULT waveInStop(HWAVEIN device)
{
    std::lock_guard lock(Lock());
    Stream* stream = FindInput(device);
    if (!stream)
        return MMSYSERR_INVALHANDLE;
    stream->started = false;
    ReturnHeaders(stream, false);
    return MMSYSERR_NOERROR;
}

MMRESULT waveInReset(HWAVEIN device)
{
    std::lock_guard lock(Lock());
    Stream* stream = FindInput(device);
    if (!stream)
        return MMSYSERR_INVALHANDLE;
    stream->started = false;
    // Headers that recorded nothing come back too, with a byte count of 0. The queue is then empty
    // and waveInClose can succeed.
    ReturnHeaders(stream, true);
    return MMSYSERR_NOERROR;
}

MMRESULT waveInGetErrorTextA(MMRESULT error, LPSTR text, UINT size) { return ErrorText(error, text, size); }
