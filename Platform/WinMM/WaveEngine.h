// The shared state of the wave layer: the open streams, their callback
// threads and the process's one output.
#pragma once

#include "MMSystem.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace winmm {

// The output every stream is mixed into.
constexpr DWORD kDeviceRate = 44100;
constexpr int kDeviceChannels = 2;

struct Message {
    UINT message = 0; // 0: leave the delivery loop without calling back
    WAVEHDR* header = nullptr;
};

struct Stream {
    bool input = false;
    WAVEFORMATEX format{};
    DWORD blockAlign = 0;
    DWORD_PTR callback = 0;
    DWORD_PTR instance = 0;
    DWORD flags = 0;

    std::deque<WAVEHDR*> queue;
    DWORD offset = 0;        // bytes of the head header played or recorded
    uint64_t rateCarry = 0;  // resampling: accumulated source rate
    bool paused = false;     // output: waveOutPause
    bool started = false;    // input: between waveInStart and waveInStop
    uint32_t captureDevice = 0;

    std::deque<Message> pending;
    bool running = false;    // a callback is running
    bool detached = false;   // the delivery thread deletes the stream
    bool hasThread = false;
    std::condition_variable wake;
    std::thread thread;
};

// The one lock of the layer: streams, queues and pending messages.
std::mutex& Lock();
// Signalled whenever a stream's callback returns.
std::condition_variable& IdleSignal();

// Queues a callback message (under the lock).
void Post(Stream* stream, UINT message, WAVEHDR* header);
// Starts the stream's delivery thread when it has a callback.
void StartDelivery(Stream* stream);
// Ends a stream after its last message: delivers what is pending, then the
// close message, then deletes it (at once or from its own thread). Called
// with the lock held through `lock`, which it releases.
void FinishStream(Stream* stream, UINT closeMessage, std::unique_lock<std::mutex>& lock);
// Marks a header done and queues its done message (under the lock).
void Complete(Stream* stream, WAVEHDR* header, UINT doneMessage);
bool OnDeliveryThread(const Stream* stream);

// True when a header address and size can be used.
bool ValidHeader(const WAVEHDR* header, UINT size);
// The header steps shared by input and output, under the lock; a null
// stream stands for a handle that is not open.
MMRESULT PrepareHeader(Stream* stream, WAVEHDR* header, UINT size);
MMRESULT UnprepareHeader(Stream* stream, WAVEHDR* header, UINT size);
// Checks a header for waveOutWrite or waveInAddBuffer, marks it queued and
// appends it to the stream's queue.
MMRESULT QueueHeader(Stream* stream, WAVEHDR* header, UINT size);
// Checks an open call's device id and format.
MMRESULT CheckOpen(UINT deviceId, const WAVEFORMATEX* format);
// A new stream of the format and callback (not yet in any list).
Stream* NewStream(bool input, const WAVEFORMATEX* format, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT ErrorText(MMRESULT error, LPSTR text, UINT size);

// SDL's audio subsystem, initialised on its own (video stays as it is).
bool AudioSubsystem();
// True when output can be heard (the file sink or an SDL output driver).
bool OutputAvailable();
// Closes every input stream's capture (WinMMShutdown).
void ShutdownInputs();

} // namespace winmm
