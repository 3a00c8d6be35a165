// PCM wave output with a block queue (see AudioManager.h).
#include "AudioManager.h"
#include "ADMixerManager.h"

#include "Platform/Kernel/KernelHandle.h"
#include "Platform/Kernel/WinClock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Device headers and mutex of one playing object. The headers live here rather than in the object,
// and a slot belongs to its owner from TakeSlot until the owner is destroyed.
struct OutputSlot {
    WAVEHDR first{};
    WAVEHDR second{};
    HANDLE mutex = nullptr;
    const CAudioManager* owner = nullptr;
};

// Guards the taking and giving back of slots. The owner then uses its own slot without this lock.
std::mutex g_slotLock;
OutputSlot g_slots[CAudioManager::kSlotCount];

// Waits for a slot mutex when the slot has one (queue mode has none).
struct SlotMutexHold {
    HANDLE mutex;
    explicit SlotMutexHold(HANDLE m) : mutex(m)
    {
        if (mutex)
            WaitForSingleObject(mutex, INFINITE);
    }
    ~SlotMutexHold()
    {
        if (mutex)
            ReleaseMutex(mutex);
    }
};

// Returns a sample as signed 16-bit. 8-bit samples are unsigned around 128, so 0 becomes -32768,
// 128 becomes 0 and 255 becomes 32512. 16-bit samples are read low byte first.
inline int16_t Sample16(const uint8_t* buffer, uint32_t bits, uint32_t index)
{
    if (bits == 8)
        return int16_t((int(buffer[index]) - 128) << 8);
    return int16_t(uint16_t(buffer[2 * index] | (buffer[2 * index + 1] << 8)));
}

} // namespace

CAudioManager::CAudioManager()
{
    m_buffers[0] = static_cast<BYTE*>(calloc(1, kBufferBytes));
    m_buffers[1] = static_cast<BYTE*>(calloc(1, kBufferBytes));
}

CAudioManager::~CAudioManager()
{
    CloseRecord();
    // An owner that forgot Stop must not leave the device calling back into
    // a destroyed object.
    if (m_opened)
        Stop(1);
    {
        std::lock_guard lock(g_slotLock);
        // The slot is given back only here, not in Stop, so an object keeps the same slot when it
        // is stopped and started again.
        if (m_slot >= 0) {
            g_slots[m_slot].first = WAVEHDR{};
            g_slots[m_slot].second = WAVEHDR{};
            g_slots[m_slot].owner = nullptr;
        }
    }
    // An object destroyed without Stop still frees what it queued.
    if (m_head) {
        // This call frees everything except the head structure itself, which is why the head is
        // freed separately.
        ReleaseBuffersAndArrays(m_head);
        free(m_head);
    }
    free(m_buffers[0]);
    free(m_buffers[1]);
}

void CAudioManager::SlotMutexName(int slot, char* name, size_t size) { snprintf(name, size, "ADPL%d", slot + 1); }

// The caller must hold g_slotLock. Both the data pointer and the owner are tested, because a slot
// just taken has an owner but no buffer yet.
int CAudioManager::FindFreeSlot()
{
    for (int i = 0; i < kSlotCount; ++i)
        if (!g_slots[i].first.lpData && !g_slots[i].owner)
            return i;
    return -1;
}

// Takes the first free slot for good (the search and the taking under one
// lock); false when all 20 are taken.
bool CAudioManager::TakeSlot()
{
    if (m_slot >= 0)
        return true;
    std::lock_guard lock(g_slotLock);
    const int slot = FindFreeSlot();
    if (slot < 0)
        return false;
    // Setting the owner is what reserves the slot until PrimeHeaders fills in the buffers.
    g_slots[slot].owner = this;
    g_slots[slot].first = WAVEHDR{};
    g_slots[slot].second = WAVEHDR{};
    m_slot = slot;
    return true;
}

// Stores the format even when the device is already open; in that case the device is kept and the
// call succeeds.
int CAudioManager::Open(AudioPcmBlock* format)
{
    m_pauseInterval = 0;
    if (!format)
        return 0;
    m_format = *format;
    if (m_opened)
        return 1;
    // The device always takes 16-bit samples; 8-bit blocks are widened.
    if ((format->bits != 8 && format->bits != 16) || format->channels < 1 || format->channels > 2)
        return 0;
    WAVEFORMATEX wave{};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = WORD(format->channels);
    wave.nSamplesPerSec = format->rate;
    wave.wBitsPerSample = 16;
    // Two bytes per sample and channel: 44100 Hz stereo gives a block size of 4 and 176400 bytes
    // per second.
    wave.nBlockAlign = WORD(wave.nChannels * 2);
    wave.nAvgBytesPerSec = wave.nSamplesPerSec * wave.nBlockAlign;
    if (waveOutOpen(&m_device, WAVE_MAPPER, &wave, DWORD_PTR(&CAudioManager::WaveOutProc), DWORD_PTR(this),
                    CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
        m_device = nullptr;
        return 0;
    }
    // Nothing runs a refill loop of its own, so a reopened object is idle.
    m_idle = 1;
    m_opened = 1;
    return 1;
}

// Opens the device without a callback, for use with WriteBlock. The format comes from an earlier
// Open call, which stores it even when it then fails. Only 16-bit formats are taken, since nothing
// widens the samples on this path.
int CAudioManager::OpenPlain(DWORD_PTR, DWORD_PTR)
{
    if (m_opened)
        return 1;
    if (m_format.bits != 16 || m_format.channels < 1 || m_format.channels > 2)
        return 0;
    WAVEFORMATEX wave{WAVE_FORMAT_PCM, WORD(m_format.channels), m_format.rate, m_format.rate * m_format.channels * 2,
                      WORD(m_format.channels * 2), 16, 0};
    if (waveOutOpen(&m_device, WAVE_MAPPER, &wave, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        // Stops a sound started through PlaySound, which may be holding the device, before the one
        // retry.
        sndPlaySoundA(nullptr, 0);
        if (waveOutOpen(&m_device, WAVE_MAPPER, &wave, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
            m_device = nullptr;
            return 0;
        }
    }
    m_idle = 1;
    m_opened = 1;
    return 1;
}

// Plays the first channel buffer directly, without a copy, so the caller must keep it alive until
// the device is done with it. Returns 0 while the previous block is still queued.
int CAudioManager::WriteBlock(AudioPcmBlock* block)
{
    if (!m_device || !block || !block->buffers || !block->buffers[0])
        return 0;
    if (m_spare.dwFlags & WHDR_INQUEUE)
        return 0;
    // A header must be unprepared before its pointer and length change. On the first call the
    // header is still blank and this has no effect.
    waveOutUnprepareHeader(m_device, &m_spare, sizeof(WAVEHDR));
    m_spare = WAVEHDR{};
    m_spare.lpData = reinterpret_cast<LPSTR>(block->buffers[0]);
    m_spare.dwBufferLength = block->bytes;
    waveOutPrepareHeader(m_device, &m_spare, sizeof(WAVEHDR));
    return waveOutWrite(m_device, &m_spare, sizeof(WAVEHDR)) == MMSYSERR_NOERROR ? 1 : 0;
}

// Hands both headers to the device once; m_primed keeps later calls from submitting headers
// already in use. With two of them, one can play while the other is refilled. The lengths stay 0
// here, and CopyAndSubmit sets the real length when it has data.
void CAudioManager::PrimeHeaders()
{
    if (m_primed || m_slot < 0 || !m_device)
        return;
    OutputSlot& slot = g_slots[m_slot];
    slot.first = WAVEHDR{};
    slot.second = WAVEHDR{};
    slot.first.lpData = reinterpret_cast<LPSTR>(m_buffers[0]);
    slot.second.lpData = reinterpret_cast<LPSTR>(m_buffers[1]);
    slot.first.dwFlags = slot.second.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    m_primed = true;
    waveOutPrepareHeader(m_device, &slot.first, sizeof(WAVEHDR));
    waveOutPrepareHeader(m_device, &slot.second, sizeof(WAVEHDR));
    waveOutWrite(m_device, &slot.first, sizeof(WAVEHDR));
    waveOutWrite(m_device, &slot.second, sizeof(WAVEHDR));
}

// Starts the mode in which m_needData supplies the samples. The head block made here has no
// frames, so the first Refill finds it used up and asks for data at once.
void CAudioManager::StartOutput()
{
    if (!TakeSlot())
        return; // all 20 slots are taken: the stream stays silent
    char name[32];
    SlotMutexName(m_slot, name, sizeof(name));
    // Stop closes this mutex, so it is created again at the next start.
    if (!g_slots[m_slot].mutex)
        g_slots[m_slot].mutex = CreateMutexA(nullptr, FALSE, name);
    if (!m_primed) {
        // The headers are not in use: new buffers are safe.
        free(m_buffers[0]);
        free(m_buffers[1]);
        m_buffers[0] = static_cast<BYTE*>(calloc(1, kBufferBytes));
        m_buffers[1] = static_cast<BYTE*>(calloc(1, kBufferBytes));
    }
    if (!m_head) {
        auto* head = static_cast<AudioPcmBlock*>(calloc(1, sizeof(AudioPcmBlock)));
        *head = m_format;
        // Only the format fields are wanted; the copied pointers belong to the caller's block.
        head->next = head->queueHead = nullptr;
        head->buffers = nullptr;
        head->frames = head->readPos = 0;
        m_head = head;
    }
    // Clears what the last Stop left behind; otherwise Refill would return at once.
    m_stopRequest = 0;
    m_ended = 0;
    PrimeHeaders();
}

// Queues a copy of the block structure but not of its samples. The channel buffers and the array
// that points to them pass to the queue, which releases them with free, so they must come from
// malloc or calloc and the caller must not free them.
void CAudioManager::QueueBlock(AudioPcmBlock* block)
{
    if (!block || !TakeSlot())
        return;
    auto* copy = static_cast<AudioPcmBlock*>(calloc(1, sizeof(AudioPcmBlock)));
    *copy = *block;
    copy->next = nullptr;
    copy->readPos = 0;
    {
        std::lock_guard lock(m_refillLock);
        if (m_head) {
            m_tail->next = copy;
            m_tail = copy;
        } else {
            m_head = m_tail = copy;
            copy->queueHead = copy;
        }
    }
    m_ended = 0;
    PrimeHeaders();
}

// An object without a slot (the 21st, or one opened plainly) still closes
// its device.
int CAudioManager::Stop(int)
{
    if (!m_opened)
        return 1;
    OutputSlot* slot = m_slot >= 0 ? &g_slots[m_slot] : nullptr;
    {
        SlotMutexHold hold(slot ? slot->mutex : nullptr);
        m_stopRequest = 1;
    }
    // RefillLoop sets m_idle when it leaves, and the device must not be closed under it.
    while (!m_idle)
        Sleep(50);
    // A refill in progress ends before the reset; later ones see the request.
    { std::lock_guard lock(m_refillLock); }
    // The reset returns the queued headers through WOM_DONE, whose handler takes m_refillLock, so
    // that lock must not be held here. Unpreparing has to follow the reset, since a header still
    // in the queue cannot be unprepared.
    waveOutReset(m_device);
    if (slot && slot->first.lpData)
        waveOutUnprepareHeader(m_device, &slot->first, sizeof(WAVEHDR));
    if (slot && slot->second.lpData)
        waveOutUnprepareHeader(m_device, &slot->second, sizeof(WAVEHDR));
    waveOutUnprepareHeader(m_device, &m_spare, sizeof(WAVEHDR));
    m_primed = false;
    MarkStopped();
    // Closing fails while buffers are queued, so it comes after the reset.
    waveOutClose(m_device);
    m_device = nullptr;
    ReleaseQueue();
    // The mutex goes last because the WOM_CLOSE callback sent by waveOutClose still takes it.
    if (slot && slot->mutex) {
        CloseHandle(slot->mutex);
        slot->mutex = nullptr;
    }
    m_opened = 0;
    return 1;
}

// Sets the flags that end the waits: m_ended ends the wait for a new block, and an interval of 0
// ends a pause.
int CAudioManager::MarkStopped()
{
    m_ended = 1;
    m_pauseInterval = 0;
    return 1;
}

// A value above 0 pauses the copying until it is cleared. The number is the sleep between two
// checks, not the length of the pause.
int CAudioManager::SetPauseInterval(int milliseconds)
{
    m_pauseInterval = milliseconds;
    return 1;
}

int CAudioManager::ClearPauseInterval()
{
    m_pauseInterval = 0;
    return 1;
}

// Reports done while up to two blocks remain, the one being read and one after it: two blocks give
// 1, three give 0.
int CAudioManager::IsQueueDone()
{
    std::lock_guard lock(m_refillLock);
    return (!m_head || !m_head->next || !m_head->next->next) ? 1 : 0;
}

// Frees the chain from block on, but leaves the structure of m_head to the caller.
void CAudioManager::ReleaseBuffersAndArrays(AudioPcmBlock* block)
{
    while (block) {
        AudioPcmBlock* next = block->next;
        FreePcmBlock(block, 0);
        free(block->buffers);
        block->buffers = nullptr;
        if (block != m_head)
            free(block);
        block = next;
    }
}

// Silences both output buffers and empties the queue. Stop calls it after closing the device, when
// no callback can still be reading them.
int CAudioManager::ReleaseQueue()
{
    memset(m_buffers[0], 0, kBufferBytes);
    memset(m_buffers[1], 0, kBufferBytes);
    {
        std::lock_guard lock(m_refillLock);
        if (m_head) {
            ReleaseBuffersAndArrays(m_head);
            free(m_head);
        }
        m_head = m_tail = nullptr;
    }
    m_idle = 0;
    return 1;
}

// Frees the channel buffers but leaves the pointer array and the structure of the given block to
// the caller. With chain set, the blocks after it are freed completely.
void CAudioManager::FreePcmBlock(AudioPcmBlock* block, int chain)
{
    if (!block || !block->buffers)
        return;
    for (uint32_t c = 0; c < block->channels; ++c) {
        free(block->buffers[c]);
        block->buffers[c] = nullptr;
    }
    if (chain && block->next) {
        FreePcmBlock(block->next, 1);
        free(block->next->buffers);
        free(block->next);
        block->next = nullptr;
    }
}

void CALLBACK CAudioManager::WaveOutProc(HANDLE device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                         DWORD_PTR param2)
{
    auto* self = reinterpret_cast<CAudioManager*>(instance);
    if (!self || (message != WOM_DONE && message != WOM_CLOSE))
        return;
    {
        const HANDLE mutex = self->m_slot >= 0 ? g_slots[self->m_slot].mutex : nullptr;
        SlotMutexHold hold(mutex);
        // The done callback runs before the refill and with the slot mutex held.
        if (message == WOM_DONE && self->m_bufferDone)
            self->m_bufferDone(self->m_bufferDoneUser);
        // Records the message for RefillLoop, which picks it up under the same mutex.
        self->m_lastDevice = device;
        self->m_lastMessage = message;
        self->m_lastInstance = instance;
        self->m_lastParam1 = param1;
        self->m_lastParam2 = param2;
    }
    // The refill runs after the mutex is released. It can sleep through a pause, and Stop needs
    // the mutex to set the request that ends that pause.
    if (message == WOM_DONE && param1)
        self->Refill(reinterpret_cast<WAVEHDR*>(param1));
}

void CAudioManager::Refill(WAVEHDR* header)
{
    std::lock_guard lock(m_refillLock);
    // The whole buffer is cleared first, so no old samples are heard if no data comes.
    memset(header->lpData, 0, kBufferBytes);
    if (m_stopRequest)
        return; // stopping: nothing more is asked for or resubmitted
    waveOutUnprepareHeader(m_device, header, sizeof(WAVEHDR));
    AudioPcmBlock* head = m_head;
    if (!head)
        return;
    if (head->readPos >= head->frames) {
        head->frames = 0;
        head->readPos = 0;
        if (m_needData) {
            // The callback refills the head block in place while m_refillLock is held. A negative
            // result ends the stream, and the header is not submitted again.
            if (m_needData(head, m_needDataUser) < 0) {
                m_ended = 1;
                return;
            }
        }
    }
    if (head->readPos >= head->frames || !head->buffers) {
        // Nothing came: the silent buffer goes back unchanged in length.
        if (!m_stopRequest) {
            waveOutPrepareHeader(m_device, header, sizeof(WAVEHDR));
            waveOutWrite(m_device, header, sizeof(WAVEHDR));
        }
        return;
    }
    CopyAndSubmit(header, head);
}

// Fills the header with interleaved 16-bit samples from the head block and submits it. The caller
// holds m_refillLock and has made sure that unread frames are left.
void CAudioManager::CopyAndSubmit(WAVEHDR* header, AudioPcmBlock* head)
{
    // The device's channel count; a never-opened object copies the block's own.
    const uint32_t formatChannels = m_format.channels ? m_format.channels : head->channels;
    const uint32_t channels = std::max<uint32_t>(1, std::min<uint32_t>(formatChannels, 2));
    const uint32_t left = head->frames - head->readPos;
    const uint32_t count = std::min<uint32_t>(left, kRefillFrames);
    // For example, 1000 stereo frames take 1000 * 2 * 2 = 4000 bytes.
    header->dwBufferLength = DWORD(uint64_t(count) * channels * 2);
    auto* out = reinterpret_cast<uint8_t*>(header->lpData);
    uint32_t i = 0;
    for (; i < count; ++i) {
        // The pause is checked at every frame, so it can begin in the middle of a buffer, which is
        // held back until the pause ends.
        while (m_pauseInterval > 0) {
            if (m_ended || m_stopRequest) {
                // The frames copied so far count as read, although this buffer is not submitted.
                head->readPos += i;
                return;
            }
            Sleep(DWORD(m_pauseInterval.load()));
        }
        for (uint32_t k = 0; k < channels; ++k) {
            // A device channel the block does not have gets silence: a mono block on a stereo
            // device fills only the first channel.
            const uint8_t* source = k < head->channels ? head->buffers[k] : nullptr;
            const int16_t sample = source ? Sample16(source, head->bits, head->readPos + i) : 0;
            // Frame 3 of channel 1 in stereo goes to bytes 14 and 15, low byte first.
            out[i * 2 * channels + 2 * k] = uint8_t(sample & 0xFF);
            out[i * 2 * channels + 2 * k + 1] = uint8_t((uint16_t(sample) >> 8) & 0xFF);
        }
    }
    head->readPos += i;
    if (i > 0 && !m_stopRequest) {
        waveOutPrepareHeader(m_device, header, sizeof(WAVEHDR));
        waveOutWrite(m_device, header, sizeof(WAVEHDR));
    }
}

// The queue-walking refill: a used-up head gives way to the next block (the
// old one is freed with its channel buffers); without a next block it waits
// in 20 ms steps until one is queued or the stream ends or stops.
void CALLBACK CAudioManager::WaveOutProcQueued(HANDLE, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                               DWORD_PTR)
{
    auto* self = reinterpret_cast<CAudioManager*>(instance);
    if (!self)
        return;
    auto* header = reinterpret_cast<WAVEHDR*>(param1);
    if (message == WOM_CLOSE) {
        self->m_ended = 1;
        if (header)
            waveOutUnprepareHeader(self->m_device, header, sizeof(WAVEHDR));
        return;
    }
    if (message == WOM_DONE && header)
        self->QueuedRefill(header);
}

// Holds m_refillLock except while sleeping, and looks at the head afresh after each sleep because
// the queue may have changed.
void CAudioManager::QueuedRefill(WAVEHDR* header)
{
    std::unique_lock lock(m_refillLock);
    for (;;) {
        AudioPcmBlock* head = m_head;
        if (!head)
            return;
        if (head->readPos < head->frames && head->buffers)
            break;
        // A used-up block is freed only when another follows, so the last one stays as the place
        // where QueueBlock appends.
        if (head->next) {
            m_head = head->next;
            if (m_tail == head)
                m_tail = m_head;
            FreePcmBlock(head, 0);
            free(head->buffers);
            free(head);
            continue;
        }
        // A stop also ends the wait: Stop waits for the refill to finish.
        if (m_ended || m_stopRequest)
            return;
        // QueueBlock needs this lock to add the block being waited for.
        lock.unlock();
        Sleep(20);
        lock.lock();
    }
    CopyAndSubmit(header, m_head);
}

// Handles the messages recorded by WaveOutProc on the caller's thread until the device closes or a
// stop is requested. m_idle is 0 for that time, which makes Stop wait for the loop to leave.
int CAudioManager::RefillLoop()
{
    m_idle = 0;
    for (;;) {
        UINT message = 0;
        DWORD_PTR param1 = 0;
        {
            SlotMutexHold hold(m_slot >= 0 ? g_slots[m_slot].mutex : nullptr);
            message = m_lastMessage;
            param1 = m_lastParam1;
            // Each recorded message is handled once.
            m_lastMessage = 0;
            m_lastParam1 = 0;
        }
        if (message == WOM_CLOSE || m_stopRequest)
            break;
        // Refilled outside the slot mutex, since the refill may wait a long time for data.
        if (message == WOM_DONE && param1)
            QueuedRefill(reinterpret_cast<WAVEHDR*>(param1));
        else
            Sleep(10);
    }
    m_idle = 1;
    return 1;
}

// Reads the raw volume of the recording line through a mixer handle of its own, closed on success
// and failure alike. The value is left unchanged when the line or its control is not found.
BOOL CAudioManager::GetMixerLineVolume(UINT mixerId, DWORD* value)
{
    HMIXER mixer = nullptr;
    if (!value || mixerOpen(&mixer, mixerId, 0, 0, 0) != MMSYSERR_NOERROR)
        return FALSE;
    MIXERLINEA line;
    MIXERCONTROLA control{};
    const BOOL result = CADMixerManager::FindVolumeControl(mixer, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, &line, &control) &&
                        CADMixerManager::ControlValue(mixer, control.dwControlID, value, false);
    mixerClose(mixer);
    return result;
}
