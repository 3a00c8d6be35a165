// One clip of PCM sound in memory with its RIFF WAVE headers: loaded from
// and saved to a WAV file, played once on the wave mapper, or mixed with a
// second clip of the same format.
#pragma once

#include "Platform/WinMM/MMSystem.h"

#include <atomic>
#include <cstdint>

#pragma pack(push, 1)
struct WaveRiffHeader {
    char id[4];
    uint32_t size;
    char form[4];
};
struct WaveFormatChunk {
    char id[4];
    uint32_t size;
    uint16_t formatTag;
    uint16_t channels;
    uint32_t sampleRate;
    uint32_t bytesPerSecond;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
};
#pragma pack(pop)
static_assert(sizeof(WaveRiffHeader) == 12 && sizeof(WaveFormatChunk) == 24);

class CWavePlayer {
public:
    CWavePlayer();
    ~CWavePlayer();
    CWavePlayer(const CWavePlayer&) = delete;
    CWavePlayer& operator=(const CWavePlayer&) = delete;

    int LoadFile(LPCSTR path);
    int SaveFile(LPCSTR path);
    int OpenDevice(WORD channels, DWORD sampleRate, WORD bits);
    int Close();
    int Play();
    int Pause();
    int Stop();
    int MixIn(CWavePlayer* other);

    void SetFormat(const WaveFormatChunk* format) { m_format = *format; }
    // The player owns what it holds (freed with free); SetData(nullptr)
    // hands a buffer back to the caller.
    void SetData(BYTE* data) { m_samples = data; }
    void SetDataSize(DWORD size) { m_sampleBytes = size; }
    BYTE* GetData() const { return m_samples; }
    DWORD GetDataSize() const { return m_sampleBytes; }
    BOOL HasData() const { return m_samples != nullptr; }
    BOOL IsStopped() const { return m_stopped.load(); }
    WORD GetChannels() const { return m_format.channels; }
    DWORD GetSampleRate() const { return m_format.sampleRate; }
    WORD GetBits() const { return m_format.bitsPerSample; }

private:
    static void CALLBACK WaveOutProc(HANDLE device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                     DWORD_PTR param2);

    WaveRiffHeader m_riff{};
    WaveFormatChunk m_format{};
    BYTE* m_samples = nullptr;
    DWORD m_sampleBytes = 0;
    HWAVEOUT m_device = nullptr;
    WAVEHDR m_header{};
    std::atomic<int> m_stopped{1};
    std::atomic<int> m_paused{0};
};
