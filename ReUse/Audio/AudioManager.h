// PCM wave output with a block queue, and the WAV file helpers and PCM mixer
// that share its block type.
//
// Each CAudioManager owns one output stream on the wave mapper. It takes one
// of 20 process-wide output slots (a pair of wave headers and a named mutex
// "ADPL<n>") and keeps the device fed from its callback, which copies up to
// 10240 frames at a time from the head block of its queue into one of two
// fixed buffers; when the head block is used up it asks its owner for more
// through the need-data callback (a negative answer ends the stream).
//
// Samples reach the device as 16 bits: 8-bit blocks are widened, other
// widths are refused at Open. Memory of blocks and channel buffers is of
// the C allocator (malloc, calloc, free).
#pragma once

#include "Platform/Kernel/WinTypes.h"
#include "Platform/WinMM/MMSystem.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

struct AudioPcmBlock {
    uint32_t channels = 0;
    uint32_t bits = 0;
    uint32_t rate = 0;
    uint32_t frames = 0;
    uint32_t bytes = 0;
    // One buffer per channel (a WAV reader that keeps data interleaved puts
    // all of it in entry 0).
    uint8_t** buffers = nullptr;
    AudioPcmBlock* next = nullptr;
    AudioPcmBlock* queueHead = nullptr;
    uint32_t readPos = 0;
};

// Need-data callback: fills the head block in place and answers its frame
// count, 0 when nothing is ready yet, negative at the end of the sound.
typedef int (*AudioNeedDataProc)(AudioPcmBlock* head, void* user);
typedef void (*AudioBufferDoneProc)(DWORD user);

class CAudioManager {
public:
    static constexpr int kSlotCount = 20;
    static constexpr DWORD kBufferBytes = 41060;
    static constexpr DWORD kRefillFrames = 10240;

    CAudioManager();
    virtual ~CAudioManager();
    CAudioManager(const CAudioManager&) = delete;
    CAudioManager& operator=(const CAudioManager&) = delete;

    // ---- Output.
    void Init() {}
    int Open(AudioPcmBlock* format);
    void StartOutput();
    void QueueBlock(AudioPcmBlock* block);
    int Stop(int unused = 1);
    int MarkStopped();
    int SetPauseInterval(int milliseconds);
    int ClearPauseInterval();
    int IsQueueDone();
    int IsOpen() const { return m_opened.load(); }
    int ReleaseQueue();
    static void FreePcmBlock(AudioPcmBlock* block, int chain);
    static int FindFreeSlot();
    static void CALLBACK WaveOutProc(HANDLE device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                     DWORD_PTR param2);
    // A refill callback that walks the queue: a used-up head block gives way
    // to the next one; WOM_CLOSE sets the ended flag.
    static void CALLBACK WaveOutProcQueued(HANDLE device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                           DWORD_PTR param2);
    // For a thread of its own: handles the recorded device messages with the
    // queue-walking refill until WOM_CLOSE or a stop request, then sets the
    // idle flag (Stop waits for it). 1.
    int RefillLoop();

    // The owner stores both before StartOutput.
    AudioNeedDataProc m_needData = nullptr;
    void* m_needDataUser = nullptr;
    AudioBufferDoneProc m_bufferDone = nullptr;
    DWORD m_bufferDoneUser = 0;

    // Opens the default device for the format without callbacks (a second
    // try after stopping the system sound), for WriteBlock.
    int OpenPlain(DWORD_PTR callback, DWORD_PTR instance);
    // Prepares and writes the spare header over a block's interleaved data
    // (entry 0) with the block's byte count as length.
    int WriteBlock(AudioPcmBlock* block);

    int IsEnded() const { return m_ended.load(); }
    int GetSlot() const { return m_slot; }
    // The name of a slot's mutex: "ADPL" and slot + 1.
    static void SlotMutexName(int slot, char* name, size_t size);

    // ---- WAV files and PCM mixing.
    DWORD ReadWholeFile(LPCSTR path, BYTE** buffer);
    int LoadWavFile(LPCSTR path, AudioPcmBlock* block);
    int LoadWavFilePlanar(LPCSTR path, AudioPcmBlock* block);
    void SplitChannels(AudioPcmBlock* block, const BYTE* interleaved);
    // 4, or 0 when the header could not be written.
    int WriteWavHeader(LPCSTR path, AudioPcmBlock* block);
    // Appends the block's samples (a header first into an empty file) and
    // brings the header's sizes up to date; 1, or 0 when a write failed
    // (the file is then cut back to what it held before).
    int AppendWavData(HANDLE& file, LPCSTR path, AudioPcmBlock* block);
    int PlayWavFile(LPCSTR path);
    int MixPcmBuffers(int count, BYTE** inputs, DWORD* sizes, int* unused, int bits, DWORD* outSize,
                      BYTE** out);
    int ReadWavInfo(LPCSTR path, AudioPcmBlock* block);
    // The writers below answer 0 when the output could not be written
    // whole; an existing output is then left as it was.
    int ExtractWavData(LPCSTR path, LPCSTR rawPath, AudioPcmBlock* block);
    int CutWavFile(LPCSTR path, LPCSTR outputPath, float startSeconds, float endSeconds);
    int ScaleWavFile(LPCSTR path, LPCSTR outputPath, float gain);

    int MixPcmBuffersPlanar(int count, BYTE*** inputs, DWORD* sizes, int* channels, int bits, DWORD* outSize,
                            BYTE*** out);

    // ---- Wave-input recorder: records the default input into a WAV file
    // (appended piece by piece) or reports to a window.
    int SetRecordParams(LPCSTR wavPath, BOOL writeFile, HWND window);
    int OpenRecord(int channels, int rate, int bits);
    int StartRecord();
    static void CALLBACK WaveInProc(HANDLE device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                    DWORD_PTR param2);
    // Appends a recorded buffer to the WAV file; 0 when it could not be
    // written (the file keeps what it held).
    int OnRecordData(WAVEHDR* header);
    int AddRecordBuffer(WAVEHDR* header);
    int StopRecord();
    int CloseRecord();
    int FreeRecordBuffers();
    int PauseRecord() { return 1; }
    int ResumeRecord() { return 0; }

    // ---- Mixer lines of the recording destination (this system's mixer
    // has none: both answer FALSE).
    BOOL DumpMixerInputLines(UINT mixerId);
    BOOL SetMixerVolume(UINT mixerId);
    // The recording line's volume (its absolute value) into *value; FALSE
    // without a recording line. Setting raises it by 4096 like SetMixerVolume.
    BOOL GetMixerLineVolume(UINT mixerId, DWORD* value);
    BOOL SetMixerLineVolume(UINT mixerId) { return SetMixerVolume(mixerId); }

private:
    void ReleaseBuffersAndArrays(AudioPcmBlock* block);
    void Refill(WAVEHDR* header);
    void QueuedRefill(WAVEHDR* header);
    // Copies up to kRefillFrames frames of the head block into the header and
    // resubmits it when frames were copied and no stop is requested.
    void CopyAndSubmit(WAVEHDR* header, AudioPcmBlock* head);
    bool TakeSlot();
    void PrimeHeaders();

    AudioPcmBlock m_format{};
    AudioPcmBlock* m_head = nullptr;
    AudioPcmBlock* m_tail = nullptr;
    std::atomic<int> m_ended{1};
    std::atomic<int> m_opened{0};
    std::atomic<int> m_stopRequest{0};
    std::atomic<int> m_idle{1};
    std::atomic<int> m_pauseInterval{0};
    bool m_primed = false;
    // The last device message, recorded by the callback under the slot mutex.
    HANDLE m_lastDevice = nullptr;
    UINT m_lastMessage = 0;
    DWORD_PTR m_lastInstance = 0, m_lastParam1 = 0, m_lastParam2 = 0;
    int m_slot = -1;
    BYTE* m_buffers[2] = {nullptr, nullptr};
    HWAVEOUT m_device = nullptr;
    WAVEHDR m_spare{};
    // Held by a refill from its first look at the stop request to its write,
    // so Stop never races a refill that is resubmitting.
    std::mutex m_refillLock;
    DWORD m_headerBytes = 0;

    // The recorder.
    std::string m_recordPath;
    BOOL m_recordWrite = FALSE;
    HWND m_recordWindow = nullptr;
    HWAVEIN m_recordDevice = nullptr;
    WAVEHDR m_recordHeaders[2]{};
    AudioPcmBlock m_recordFormat{};
    HANDLE m_recordFile = nullptr;
    std::atomic<int> m_recordStop{0};
};

// Mixing rule shared with the clip player: every input adds its samples over
// its own length into out (16 bits as signed values, 8 bits about 128), with
// saturation.
void MixPcmInto(BYTE* out, DWORD outBytes, const BYTE* input, DWORD inputBytes, int bits);
