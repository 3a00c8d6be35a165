/*
 * Streams fixed-point samples to a wave-out device through two alternating buffers. Init creates
 * the buffers' events, Config opens the device and picks the packer, Play fills the current buffer
 * and sends it when nearly full, and Flush or Finish sends the remainder and waits for it. The
 * device's completion callback sets a buffer's event, and WaitForBuffer consumes that event before
 * the memory is filled again, which is what paces the caller. Abort may come from another thread:
 * it raises a flag that the waits poll, and it shares a lock with the code that changes the device
 * handle.
 */
#include "ReUse/Audio/SampleOutput.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

void InitAudioCommand(AudioCommand* command, int type)
{
    *command = AudioCommand();
    // Set after the whole record is reset, since the assignment above would otherwise wipe the
    // type.
    command->type = type;
    if (type == AUDIO_COMMAND_PLAY) {
        command->play.mode = 1;
        command->play.stats = nullptr;
    }
}

CAudioPlayerWin32::CAudioPlayerWin32() {}

CAudioPlayerWin32::~CAudioPlayerWin32()
{
    // Closing comes before the events are released because the flush inside it waits on them.
    // After Finish the device is marked closed and the events are null, so neither step repeats.
    CloseIfOpen();
    for (auto& buffer : m_buffers)
        if (buffer.event)
            CloseHandle(buffer.event);
    RestorePriority();
}

// An unknown type is ignored and reported as 0, the same value as success. Otherwise the result is
// that of the called method, 0 or -1.
int CAudioPlayerWin32::Command(AudioCommand* command)
{
    switch (command->type) {
    case AUDIO_COMMAND_INIT:
        return Init();
    case AUDIO_COMMAND_CONFIG:
        return Config(command->config.channels, command->config.rate, command->config.bits);
    case AUDIO_COMMAND_PLAY:
        return Play(command);
    case AUDIO_COMMAND_STOP:
        return Stop(command);
    case AUDIO_COMMAND_FINISH:
        return Finish();
    default:
        return 0;
    }
}

CString CAudioPlayerWin32::ErrorText(MMRESULT error)
{
    char text[256];
    if (waveOutGetErrorTextA(error, text, sizeof text) != MMSYSERR_NOERROR)
        return CString("error getting error text");
    return CString(text);
}

// Raising the priority is tried; a refusal (no rights) is ignored.
void CAudioPlayerWin32::RaisePriority()
{
    // A second raise without a restore would save the already raised value as the original one, so
    // the flag blocks it.
    if (m_priorityRaised)
        return;
    const id_t thread = id_t(syscall(SYS_gettid));
    // getpriority may return -1 as a valid nice value, so errno is cleared first and is what tells
    // failure from success.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, thread);
    if (errno != 0)
        return;
    m_savedNice = nice;
    m_priorityRaised = 1;
    // A lower nice value means a higher priority, and -20 is the floor: 0 becomes -5, while -18
    // becomes -20 and not -23.
    setpriority(PRIO_PROCESS, thread, std::max(-20, nice - 5));
}

// The saved value is applied to the calling thread, so this has to run on the thread that called
// Init.
void CAudioPlayerWin32::RestorePriority()
{
    if (!m_priorityRaised)
        return;
    m_priorityRaised = 0;
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), m_savedNice);
}

void CAudioPlayerWin32::Abort()
{
    // The flag goes up before the reset, so a wait woken or polling from here on sees the abort.
    // The lock below keeps the handle from being closed between the null test and the reset.
    m_aborted = 1;
    std::lock_guard<std::mutex> lock(m_deviceLock);
    if (m_device)
        waveOutReset(m_device);
}

int CAudioPlayerWin32::Init()
{
    m_opened = 0;
    m_aborted = 0;
    for (int i = 0; i < 2; ++i) {
        // An event left from an earlier Init without a Finish is reused.
        if (m_buffers[i].event)
            continue;
        // Auto-reset and initially unset: each successful wait consumes one completion, so no
        // explicit reset is needed between uses.
        m_buffers[i].event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (!m_buffers[i].event) {
            // On failure the earlier events are closed and nulled, so that a later Init can create
            // them again and the destructor does not close them twice.
            for (int j = 0; j < i; ++j) {
                CloseHandle(m_buffers[j].event);
                m_buffers[j].event = nullptr;
            }
            return -1;
        }
    }
    for (auto& buffer : m_buffers) {
        buffer.playing = 0;
        buffer.length = 0;
        if (buffer.pcm.size() < kMinBufferBytes)
            buffer.pcm.assign(kMinBufferBytes, 0);
    }
    m_current = 0;
    RaisePriority();
    return 0;
}

void CALLBACK CAudioPlayerWin32::DeviceCallback(HANDLE, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                                DWORD_PTR)
{
    if (message != WOM_DONE || !param1)
        return;
    // SendBuffer stored the buffer's address in dwUser, which leads from the returned header back
    // to the event to set.
    auto* buffer = reinterpret_cast<WaveOutBuffer*>(reinterpret_cast<WAVEHDR*>(param1)->dwUser);
    if (buffer && buffer->event)
        SetEvent(buffer->event);
}

int CAudioPlayerWin32::Config(int channels, int rate, int bits)
{
    // Sound already packed belongs to the old format, so it is played out before the device is
    // closed and reopened.
    if (m_opened) {
        if (Flush() != 0)
            return -1;
        CloseDevice();
        m_opened = 0;
    }
    if (channels < 1 || channels > 2 || rate <= 0 || bits <= 0 || bits > 32)
        return -1;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = WORD(channels);
    format.nSamplesPerSec = DWORD(rate);
    // For two channels of 16 bits this gives 4 bytes per frame, and at 44100 Hz 176400 bytes per
    // second.
    format.nBlockAlign = WORD(channels * bits / 8);
    format.nAvgBytesPerSec = DWORD(rate) * format.nBlockAlign;
    format.wBitsPerSample = WORD(bits);
    HWAVEOUT device = nullptr;
    if (waveOutOpen(&device, WAVE_MAPPER, &format, DWORD_PTR(&DeviceCallback), DWORD_PTR(this),
                    CALLBACK_FUNCTION) != MMSYSERR_NOERROR)
        return -1;
    {
        std::lock_guard<std::mutex> lock(m_deviceLock);
        m_device = device;
    }
    m_opened = 1;
    switch (bits) {
    case 8: m_packer = PackPcmU8; break;
    case 16: m_packer = PackPcmS16Le; break;
    case 24: m_packer = PackPcmS24Le; break;
    case 32: m_packer = PackPcmS32Le; break;
    // Another size, such as 12 bits, may still open the device, but Play then returns -1 for lack
    // of a packer.
    default: m_packer = nullptr; break;
    }
    m_rate = rate;
    m_bytesPerSample = bits / 8;
    // Two channels of one second at this format, at least the usual size:
    // rates above 48 kHz at 32 bits get larger buffers instead of overflowing.
    const size_t need = std::max<size_t>(kMinBufferBytes, size_t(2) * size_t(rate) * size_t(m_bytesPerSample));
    for (auto& buffer : m_buffers)
        if (buffer.pcm.size() < need)
            buffer.pcm.assign(need, 0);
    return 0;
}

// Takes a buffer back from the device and unprepares its header. A buffer that was not sent
// returns 0 at once. Because the event stays set until a wait consumes it, a completion that
// arrives before this call is not lost.
int CAudioPlayerWin32::WaitForBuffer(WaveOutBuffer& buffer)
{
    if (!buffer.playing)
        return 0;
    // An abort resets the device, which gives every buffer back; the wait
    // polls so that an abort racing with a write still ends it.
    for (;;) {
        const DWORD wait = WaitForSingleObject(buffer.event, m_aborted ? 0 : 20);
        if (wait == WAIT_OBJECT_0)
            break;
        if (wait != WAIT_TIMEOUT)
            return -1;
        if (m_aborted) {
            // Abort's own reset may have run just before a write queued this buffer, so the reset
            // is repeated here. The loop goes round again only while the header is still marked as
            // queued.
            waveOutReset(m_device);
            if (WaitForSingleObject(buffer.event, 100) != WAIT_OBJECT_0 && (buffer.header.dwFlags & WHDR_INQUEUE))
                continue;
            break;
        }
    }
    buffer.playing = 0;
    if (waveOutUnprepareHeader(m_device, &buffer.header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
        return -1;
    return 0;
}

// Hands the filled part of a buffer to the device. From a successful write until WaitForBuffer
// succeeds, the device may read the header and the samples, so neither may be changed; playing
// records that state.
int CAudioPlayerWin32::SendBuffer(WaveOutBuffer& buffer)
{
    buffer.header = WAVEHDR{};
    buffer.header.lpData = reinterpret_cast<LPSTR>(buffer.pcm.data());
    buffer.header.dwBufferLength = buffer.length;
    buffer.header.dwUser = DWORD_PTR(&buffer);
    buffer.header.dwFlags = 0;
    if (waveOutPrepareHeader(m_device, &buffer.header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
        return -1;
    if (waveOutWrite(m_device, &buffer.header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
        waveOutUnprepareHeader(m_device, &buffer.header, sizeof(WAVEHDR));
        return -1;
    }
    buffer.playing = 1;
    return 0;
}

int CAudioPlayerWin32::Play(AudioCommand* command)
{
    // Playing lifts a pause; otherwise the wait below could block on a device that is standing
    // still.
    if (SetPause(0) != 0)
        return -1;
    if (!m_opened || !m_packer || m_aborted)
        return -1; // not configured, a sample size without a packer, or aborted
    if (command->play.mode != 0 && command->play.mode != 1)
        return 0;
    int done = 0;
    const int frames = std::max(0, command->play.frames);
    // The body runs at least once, so even a command with zero frames waits for an empty buffer
    // and applies the fill test.
    do {
        WaveOutBuffer& buffer = m_buffers[m_current];
        // Length 0 marks a buffer not yet started in this turn, which may still be with the
        // device. One with a length was already waited for and is simply appended to.
        if (buffer.length == 0 && WaitForBuffer(buffer) != 0)
            return -1;
        const int step = std::min(kMaxFramesPerStep, frames - done);
        if (step > 0) {
            const int32_t* right = command->play.right ? command->play.right + done : nullptr;
            buffer.length += m_packer(buffer.pcm.data() + buffer.length, unsigned(step),
                                      command->play.left + done, right, command->play.mode,
                                      command->play.stats);
        }
        done += step;
        const int64_t bps = m_bytesPerSample;
        // Sends once another full stereo step might not fit in one second of stereo. At 44100 Hz
        // and 16 bits the limit is 176400 bytes and a step is 27648: after five steps 138240 +
        // 27648 still fits, after six 165888 + 27648 does not, so the buffer goes out.
        if (int64_t(buffer.length) + 2 * kMaxFramesPerStep * bps > 2 * int64_t(m_rate) * bps) {
            if (SendBuffer(buffer) != 0)
                return -1;
            m_current ^= 1;
            // Zeroing the length makes the next pass wait until the device has returned this
            // buffer.
            m_buffers[m_current].length = 0;
        }
    } while (done < frames);
    return 0;
}

// Without flush this only pauses, keeping queued and partly filled buffers. With flush the reset
// returns the queued buffers, whose events the next WaitForBuffer consumes, and the partly filled
// one is dropped.
int CAudioPlayerWin32::Stop(AudioCommand* command)
{
    if (!command->stop.flush)
        return SetPause(1);
    if (!m_opened)
        return 0;
    if (waveOutReset(m_device) != MMSYSERR_NOERROR)
        return -1;
    m_buffers[m_current].length = 0;
    return 0;
}

int CAudioPlayerWin32::SetPause(int pause)
{
    if (pause && !m_paused) {
        if (m_opened && waveOutPause(m_device) != MMSYSERR_NOERROR)
            return -1;
    } else if (!pause && m_paused) {
        if (m_opened && waveOutRestart(m_device) != MMSYSERR_NOERROR)
            return -1;
    }
    // Recorded only after the device accepted the change, so a failed call can be tried again.
    // With no device open the state is just noted.
    m_paused = pause;
    return 0;
}

// Sends the partly filled buffer and waits for both. The pause is lifted first because a paused
// device would not finish them. After an abort the partial buffer is discarded instead of sent.
// Errors are remembered while the remaining steps still run.
int CAudioPlayerWin32::Flush()
{
    int result = SetPause(0);
    WaveOutBuffer& current = m_buffers[m_current];
    if (current.length > 0 && !m_aborted) {
        if (SendBuffer(current) != 0)
            result = -1;
        else
            m_current ^= 1;
    }
    for (auto& buffer : m_buffers)
        if (WaitForBuffer(buffer) != 0)
            result = -1;
    m_buffers[m_current].length = 0;
    return result;
}

int CAudioPlayerWin32::Finish()
{
    int result = 0;
    if (m_opened) {
        if (Flush() != 0)
            result = -1;
        {
            // Closing and nulling under one lock keeps Abort from resetting a handle that has just
            // been closed.
            std::lock_guard<std::mutex> lock(m_deviceLock);
            if (waveOutClose(m_device) != MMSYSERR_NOERROR)
                result = -1;
            m_device = nullptr;
        }
        m_opened = 0;
    }
    RestorePriority();
    for (auto& buffer : m_buffers) {
        if (buffer.event && !CloseHandle(buffer.event))
            result = -1;
        // Null tells Init to create the event again and the destructor to leave it alone.
        buffer.event = nullptr;
    }
    return result;
}

void CAudioPlayerWin32::CloseIfOpen()
{
    if (m_opened && Flush() == 0) {
        CloseDevice();
        m_opened = 0;
    }
}

void CAudioPlayerWin32::CloseDevice()
{
    std::lock_guard<std::mutex> lock(m_deviceLock);
    if (m_device)
        waveOutClose(m_device);
    m_device = nullptr;
}
