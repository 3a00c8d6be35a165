// The voice-recording dialog's second recording path: the default sound
// input through the wave input, appended to a WAV file and, when asked,
// heard at once through the wave output.
#pragma once

#include "Platform/Kernel/AfxString.h"
#include "Platform/WinMM/MMSystem.h"
#include "ReUse/Audio/AudioManager.h"

#include <atomic>
#include <mutex>
#include <vector>

class CWaveInputPath {
public:
    CWaveInputPath() = default;
    ~CWaveInputPath();
    CWaveInputPath(const CWaveInputPath&) = delete;
    CWaveInputPath& operator=(const CWaveInputPath&) = delete;

    // Opens the input in the format and starts it; wavPath empty writes no
    // file. FALSE when the input (or the audition output) cannot be opened.
    BOOL Start(int channels, int rate, int bits, const CString& wavPath, BOOL audition);
    // Pause keeps the input open and takes nothing; Resume takes again.
    void Pause();
    void Resume();
    void Stop();
    BOOL IsRunning() const { return m_input != nullptr; }
    BOOL IsPaused() const { return m_paused.load(); }

private:
    static void CALLBACK InputProc(HANDLE device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                   DWORD_PTR param2);
    void OnData(WAVEHDR* header);

    static constexpr int kBufferCount = 4;
    HWAVEIN m_input = nullptr;
    WAVEHDR m_headers[kBufferCount]{};
    std::vector<char> m_buffers[kBufferCount];
    AudioPcmBlock m_format{};
    CString m_wavPath;
    HANDLE m_wavFile = nullptr;
    CAudioManager m_writer;
    CAudioManager m_audition;
    BOOL m_auditioning = FALSE;
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_stopping{false};
    // Held by the input callback while it writes, and by Stop as it closes the file.
    std::mutex m_lock;
};
