// The sample output module: a wave-output player driven by command records
// (initialise, configure, play, stop, finish). Each play command's
// fixed-point samples are packed with the converter of the configured
// sample size into one of two large buffers, handed to the wave output in
// turn when a buffer holds close to one second of sound.
#pragma once

#include "Platform/Kernel/AfxString.h"
#include "Platform/WinMM/MMSystem.h"
#include "ReUse/Audio/PcmConversion.h"

#include <atomic>
#include <mutex>
#include <vector>

enum AudioCommandType {
    AUDIO_COMMAND_INIT = 0,
    AUDIO_COMMAND_CONFIG = 1,
    AUDIO_COMMAND_PLAY = 2,
    AUDIO_COMMAND_STOP = 3,
    AUDIO_COMMAND_FINISH = 4,
};

struct AudioCommand {
    int type = 0;
    union {
        struct {
            int word;
        } init;
        struct {
            int channels;
            int rate;
            int bits;
        } config;
        struct {
            int frames;
            const int32_t* left;
            const int32_t* right; // null for one channel
            int mode;             // 0 round, 1 dither
            AudioClipStats* stats;
        } play;
        struct {
            int flush;
        } stop;
    };
    AudioCommand() : config{0, 0, 0} { play = {0, nullptr, nullptr, 0, nullptr}; }
};

// Stores the type and clears the fields; play defaults to dither with no
// statistics.
void InitAudioCommand(AudioCommand* command, int type);

class CAudioPlayerWin32 {
public:
    // The most sample frames packed in one step; larger play commands are
    // packed in steps of this size.
    static constexpr int kMaxFramesPerStep = 6912;
    static constexpr unsigned kMinBufferBytes = 384000;

    CAudioPlayerWin32();
    virtual ~CAudioPlayerWin32();

    int Command(AudioCommand* command);
    int Init();
    int Config(int channels, int rate, int bits);
    int Play(AudioCommand* command);
    int Stop(AudioCommand* command);
    int SetPause(int pause);
    int Flush();
    int Finish();
    void CloseIfOpen();
    // From any thread: drops the queued sound and makes the waits of Play,
    // Flush and Finish end at once; Play then fails until the next Init.
    void Abort();
    static CString ErrorText(MMRESULT error);

    // For tests: the bytes a buffer may hold for the configured format.
    unsigned BufferCapacity() const { return unsigned(m_buffers[0].pcm.size()); }
    int OpenedForTest() const { return m_opened; }

private:
    struct WaveOutBuffer {
        WAVEHDR header{};
        HANDLE event = nullptr;
        int playing = 0;
        DWORD length = 0;
        std::vector<uint8_t> pcm;
    };
    static void CALLBACK DeviceCallback(HANDLE device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                        DWORD_PTR param2);
    int WaitForBuffer(WaveOutBuffer& buffer);
    int SendBuffer(WaveOutBuffer& buffer);
    void RaisePriority();
    void RestorePriority();

    // Changes of the device handle, and Abort's use of it from another
    // thread, take this lock.
    void CloseDevice();
    std::mutex m_deviceLock;
    std::atomic<int> m_aborted{0};
    int m_opened = 0;
    HWAVEOUT m_device = nullptr;
    PcmPacker m_packer = nullptr;
    int m_rate = 0;
    int m_bytesPerSample = 0;
    int m_current = 0;
    int m_paused = 0;
    int m_priorityRaised = 0;
    int m_savedNice = 0;
    WaveOutBuffer m_buffers[2];
};
