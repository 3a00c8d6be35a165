// The WAV clip player and mixer.
#include "WavePlayer.h"

#include "AudioManager.h"
#include "ReUse/FileManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

CWavePlayer::CWavePlayer() = default;

CWavePlayer::~CWavePlayer() { Close(); }

// Replaces the current clip, which is gone even when the new file is rejected. A result of 0 can
// also mean that only the device failed to open; the samples are loaded and kept in that case.
int CWavePlayer::LoadFile(LPCSTR path)
{
    Close();
    DWORD size = 0;
    // The first read passes no buffer and serves to learn the file size. Anything under 36 bytes
    // cannot hold both headers.
    if (!path || !ReadFileAt(path, nullptr, 0, 0, &size) || size < sizeof(WaveRiffHeader) + sizeof(WaveFormatChunk))
        return 0;
    std::vector<uint8_t> file(size);
    DWORD got = 0;
    if (!ReadFileAt(path, file.data(), 0, size, &got) || got != size)
        return 0;
    WaveRiffHeader riff;
    WaveFormatChunk format;
    memcpy(&riff, file.data(), sizeof(riff));
    memcpy(&format, file.data() + sizeof(riff), sizeof(format));
    // Three letters of the format id are compared, so its fourth character is free. Format tag 1
    // is plain PCM, the one kind accepted.
    if (memcmp(riff.form, "WAVE", 4) != 0 || memcmp(format.id, "fmt", 3) != 0 || format.formatTag != 1 ||
        format.size < 16)
        return 0;
    // The chunks after the format chunk (whatever its size), each bounded by
    // the file; every data chunk is joined in file order.
    std::vector<uint8_t> samples;
    // 12 bytes of RIFF header plus 8 of chunk header come before the format body, and odd bodies
    // are padded to even. Size 16 gives 36, size 17 gives 38. The 64-bit position cannot wrap on a
    // huge chunk size.
    uint64_t pos = 20 + uint64_t(format.size) + (format.size & 1);
    while (pos + 8 <= size) {
        uint32_t chunkSize;
        memcpy(&chunkSize, file.data() + pos + 4, 4);
        // A chunk that claims more than the file holds is cut to the bytes present; the step below
        // then passes the end and stops the loop.
        const uint64_t body = std::min<uint64_t>(chunkSize, size - (pos + 8));
        if (memcmp(file.data() + pos, "data", 4) == 0)
            samples.insert(samples.end(), file.data() + pos + 8, file.data() + pos + 8 + body);
        pos += 8 + uint64_t(chunkSize) + (chunkSize & 1);
    }
    m_riff = riff;
    m_format = format;
    if (!samples.empty()) {
        // Allocated with malloc because Close releases it with free.
        m_samples = static_cast<BYTE*>(malloc(samples.size()));
        memcpy(m_samples, samples.data(), samples.size());
        m_sampleBytes = DWORD(samples.size());
    }
    return OpenDevice(format.channels, format.sampleRate, format.bitsPerSample);
}

int CWavePlayer::SaveFile(LPCSTR path)
{
    DeleteFileA(path);
    WaveRiffHeader riff = m_riff;
    memcpy(riff.id, "RIFF", 4);
    memcpy(riff.form, "WAVE", 4);
    // The RIFF size leaves out its own 8-byte id and size: 44 + m_sampleBytes in the file, less 8.
    riff.size = 36 + m_sampleBytes;
    WaveFormatChunk format = m_format;
    memcpy(format.id, "fmt ", 4);
    // The written chunk is always the 16-byte form, even if the loaded one was longer, which keeps
    // the data chunk at offset 36.
    format.size = 16;
    std::vector<uint8_t> bytes(sizeof(riff) + sizeof(format) + 8 + m_sampleBytes);
    memcpy(bytes.data(), &riff, sizeof(riff));
    memcpy(bytes.data() + 12, &format, sizeof(format));
    memcpy(bytes.data() + 36, "data", 4);
    memcpy(bytes.data() + 40, &m_sampleBytes, 4);
    if (m_sampleBytes)
        memcpy(bytes.data() + 44, m_samples, m_sampleBytes);
    return WriteFileAt(path, bytes.data(), 0, DWORD(bytes.size()), nullptr) < 0 ? 0 : 1;
}

void CALLBACK CWavePlayer::WaveOutProc(HANDLE, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
{
    auto* self = reinterpret_cast<CWavePlayer*>(instance);
    if (message != WOM_DONE || !self)
        return;
    // Stop sets m_stopped before its reset, so both flags together mean a clip stopped while
    // paused; unpreparing is then left to Stop.
    if (!(self->m_stopped && self->m_paused))
        waveOutUnprepareHeader(self->m_device, reinterpret_cast<WAVEHDR*>(param1), sizeof(WAVEHDR));
    // The clip has played to its end: Play may start it again.
    if (!self->m_paused)
        self->m_stopped = 1;
}

int CWavePlayer::OpenDevice(WORD channels, DWORD sampleRate, WORD bits)
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = sampleRate;
    format.wBitsPerSample = bits;
    // Unsigned arithmetic: the values come from the file.
    format.nBlockAlign = WORD(uint32_t(channels) * bits / 8);
    format.nAvgBytesPerSec = sampleRate * format.nBlockAlign;
    const bool opened = waveOutOpen(&m_device, WAVE_MAPPER, &format, DWORD_PTR(&CWavePlayer::WaveOutProc),
                                    DWORD_PTR(this), CALLBACK_FUNCTION) == MMSYSERR_NOERROR;
    if (!opened)
        m_device = nullptr;
    m_paused = 0;
    m_stopped = 1;
    return opened ? 1 : 0;
}

// Resumes a paused clip, or queues the whole clip from its start when stopped. With no samples, or
// while already playing, it does nothing and returns 1.
int CWavePlayer::Play()
{
    if (!m_samples || (!m_stopped && !m_paused))
        return 1;
    bool ok;
    if (m_paused) {
        ok = waveOutRestart(m_device) == MMSYSERR_NOERROR;
    } else {
        m_header = WAVEHDR{};
        m_header.lpData = reinterpret_cast<LPSTR>(m_samples);
        m_header.dwBufferLength = m_sampleBytes;
        ok = waveOutPrepareHeader(m_device, &m_header, sizeof(m_header)) == MMSYSERR_NOERROR;
        if (ok) {
            m_stopped = 0;
            ok = waveOutWrite(m_device, &m_header, sizeof(m_header)) == MMSYSERR_NOERROR;
        }
    }
    m_paused = 0;
    m_stopped = 0;
    return ok ? 1 : 0;
}

int CWavePlayer::Pause()
{
    if (!m_samples || m_paused || m_stopped)
        return 1;
    m_paused = 1;
    return waveOutPause(m_device) == MMSYSERR_NOERROR ? 1 : 0;
}

int CWavePlayer::Stop()
{
    if (!m_samples || m_stopped)
        return 1;
    m_stopped = 1;
    if (waveOutReset(m_device) != MMSYSERR_NOERROR)
        return 0;
    waveOutUnprepareHeader(m_device, &m_header, sizeof(m_header));
    return 1;
}

int CWavePlayer::Close()
{
    int result = 1;
    // The clip is stopped first because waveOutClose refuses a device that still has a buffer
    // queued.
    if (Stop() == 1 && m_device) {
        if (waveOutClose(m_device) != MMSYSERR_NOERROR)
            result = 0;
    }
    m_device = nullptr;
    free(m_samples);
    m_samples = nullptr;
    m_sampleBytes = 0;
    return result;
}

// Needs two loaded, stopped clips with equal channels, rate and bits; otherwise it returns 0 and
// leaves both untouched. Being stopped matters because the device reads m_samples directly while
// playing.
int CWavePlayer::MixIn(CWavePlayer* other)
{
    if (!other || !m_samples || !m_stopped || !other->m_samples || !other->m_stopped ||
        m_format.channels != other->m_format.channels || m_format.sampleRate != other->m_format.sampleRate ||
        m_format.bitsPerSample != other->m_format.bitsPerSample)
        return 0;
    MixPcmInto(m_samples, m_sampleBytes, other->m_samples, other->m_sampleBytes, m_format.bitsPerSample);
    return 1;
}
