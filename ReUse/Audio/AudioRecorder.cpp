// The wave-input recorder, the planar mixer and the mixer-line helpers of
// CAudioManager.
#include "AudioManager.h"
#include "ADMixerManager.h"

#include "Platform/Kernel/KernelHandle.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Records the default wave input through two buffers that circulate between the device and
// OnRecordData, which can append their samples to a WAV file before queuing them again.
// SetRecordParams comes before OpenRecord, because the window set there decides whether device
// messages go to that window or to WaveInProc; StartRecord then hands over the buffers. A stop
// flag ends the circulation so that CloseRecord can drain and close the device. The planar mixer
// and the mixer-line helpers share no state with the recorder.
constexpr DWORD kRecordBufferBytes = 16384;

} // namespace

// The caller owns the result in *out and releases each channel buffer and then the pointer array
// with free; with a null out the mix is discarded here.
int CAudioManager::MixPcmBuffersPlanar(int count, BYTE*** inputs, DWORD* sizes, int* channels, int bits,
                                       DWORD* outSize, BYTE*** out)
{
    DWORD largest = 0;
    for (int i = 0; i < count; ++i)
        if (inputs && inputs[i])
            largest = std::max(largest, sizes[i]);
    const DWORD bps = DWORD(std::max(bits / 8, 1));
    const DWORD outChannels = bps;
    const DWORD channelBytes = largest / bps;
    auto** mixed = static_cast<BYTE**>(calloc(outChannels, sizeof(BYTE*)));
    for (DWORD c = 0; c < outChannels; ++c)
        mixed[c] = static_cast<BYTE*>(calloc(1, std::max<DWORD>(channelBytes, 1)));
    // MixPcmInto saturates after every input, so the order of inputs can matter: samples 30000,
    // 10000 and -10000 give 32767 after the second and 22767 at the end.
    if (bits == 16) {
        // Each channel mixed as 16-bit samples with the rule of MixPcmBuffers.
        for (int i = 0; i < count; ++i) {
            if (!inputs || !inputs[i])
                continue;
            // Without a channels array each input is taken to have one channel; channels beyond
            // the output's count are not mixed.
            const int inputChannels = channels ? std::min<int>(channels[i], int(outChannels)) : 1;
            for (int c = 0; c < inputChannels; ++c)
                if (inputs[i][c])
                    MixPcmInto(mixed[c], channelBytes, inputs[i][c], std::min(channelBytes, sizes[i] / bps), 16);
        }
    }
    if (outSize)
        *outSize = largest;
    if (out) {
        *out = mixed;
    } else {
        for (DWORD c = 0; c < outChannels; ++c)
            free(mixed[c]);
        free(mixed);
    }
    return 1;
}

int CAudioManager::SetRecordParams(LPCSTR wavPath, BOOL writeFile, HWND window)
{
    m_recordPath = wavPath ? wavPath : "";
    m_recordWrite = writeFile;
    m_recordWindow = window;
    return 1;
}

int CAudioManager::OpenRecord(int channels, int rate, int bits)
{
    // An open device is kept with the format it was opened with; the new arguments are ignored
    // until CloseRecord.
    if (m_recordDevice)
        return 1;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = WORD(channels);
    format.nSamplesPerSec = DWORD(rate);
    format.wBitsPerSample = WORD(bits);
    // Bytes per frame: 2 channels of 16 bits give 4, and at 44100 Hz the average becomes 176400
    // bytes a second.
    format.nBlockAlign = WORD(channels * bits / 8);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    const MMRESULT opened =
        m_recordWindow ? waveInOpen(&m_recordDevice, WAVE_MAPPER, &format, DWORD_PTR(m_recordWindow), 0, CALLBACK_WINDOW)
                       : waveInOpen(&m_recordDevice, WAVE_MAPPER, &format, DWORD_PTR(&CAudioManager::WaveInProc),
                                    DWORD_PTR(this), CALLBACK_FUNCTION);
    if (opened != MMSYSERR_NOERROR) {
        m_recordDevice = nullptr;
        return 0;
    }
    m_recordFormat = AudioPcmBlock{};
    m_recordFormat.channels = uint32_t(channels);
    m_recordFormat.bits = uint32_t(bits);
    m_recordFormat.rate = uint32_t(rate);
    return 1;
}

int CAudioManager::StartRecord()
{
    if (!m_recordDevice)
        return 0;
    m_recordStop = 0;
    for (WAVEHDR& header : m_recordHeaders) {
        // Buffers are allocated once per recording session and kept until FreeRecordBuffers, so a
        // second StartRecord on the same device reuses them.
        if (!header.lpData) {
            header = WAVEHDR{};
            header.lpData = static_cast<LPSTR>(calloc(1, kRecordBufferBytes));
            header.dwBufferLength = kRecordBufferBytes;
        }
        waveInPrepareHeader(m_recordDevice, &header, sizeof(WAVEHDR));
        waveInAddBuffer(m_recordDevice, &header, sizeof(WAVEHDR));
    }
    return waveInStart(m_recordDevice) == MMSYSERR_NOERROR ? 1 : 0;
}

void CALLBACK CAudioManager::WaveInProc(HANDLE, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
{
    auto* self = reinterpret_cast<CAudioManager*>(instance);
    if (self && message == WIM_DATA && param1)
        self->OnRecordData(reinterpret_cast<WAVEHDR*>(param1));
}

int CAudioManager::OnRecordData(WAVEHDR* header)
{
    const DWORD align = m_recordFormat.channels * (m_recordFormat.bits / 8);
    int written = 1;
    // The test on align also protects the division below when no format is set. A trailing partial
    // frame is dropped: with align 4, 16383 recorded bytes become 4095 frames and 16380 bytes.
    if (header->dwBytesRecorded >= align && align && m_recordWrite && !m_recordPath.empty()) {
        // The recorded bytes reach the writer as frames in per-channel buffers.
        AudioPcmBlock block = m_recordFormat;
        block.frames = header->dwBytesRecorded / align;
        block.bytes = block.frames * align;
        SplitChannels(&block, reinterpret_cast<const BYTE*>(header->lpData));
        written = AppendWavData(m_recordFile, m_recordPath.c_str(), &block);
        FreePcmBlock(&block, 0);
        free(block.buffers);
    }
    // While stopping, the buffer must not go back, or waveInReset would be followed by a device
    // that still holds a queued buffer and refuses to close.
    if (!m_recordStop)
        AddRecordBuffer(header);
    return written;
}

int CAudioManager::AddRecordBuffer(WAVEHDR* header)
{
    if (!m_recordDevice || !header)
        return 0;
    header->dwBytesRecorded = 0;
    return waveInAddBuffer(m_recordDevice, header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR ? 1 : 0;
}

int CAudioManager::StopRecord()
{
    if (m_recordFile) {
        CloseHandle(m_recordFile);
        m_recordFile = nullptr;
    }
    m_recordStop = 1;
    if (!m_recordDevice)
        return 1;
    waveInReset(m_recordDevice);
    return CloseRecord();
}

int CAudioManager::CloseRecord()
{
    if (!m_recordDevice)
        return 1;
    // Delivers what is pending (the last partial buffer among it), then closes.
    m_recordStop = 1;
    // The reset returns all queued buffers, which waveInClose requires; their memory is freed only
    // after the close.
    waveInReset(m_recordDevice);
    const MMRESULT closed = waveInClose(m_recordDevice);
    m_recordDevice = nullptr;
    FreeRecordBuffers();
    return closed == MMSYSERR_NOERROR ? 1 : 0;
}

int CAudioManager::FreeRecordBuffers()
{
    for (WAVEHDR& header : m_recordHeaders) {
        free(header.lpData);
        header = WAVEHDR{};
    }
    return 1;
}

BOOL CAudioManager::DumpMixerInputLines(UINT mixerId)
{
    HMIXER mixer = nullptr;
    if (mixerOpen(&mixer, mixerId, 0, 0, 0) != MMSYSERR_NOERROR)
        return FALSE;
    MIXERLINEA line;
    MIXERCONTROLA control{};
    const BOOL found = CADMixerManager::FindVolumeControl(mixer, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, &line, &control);
    // The line structure starts uninitialised and is read only after a successful search.
    if (found)
        printf("\r\n%s [%s]: %x\r\n", line.szName, line.szShortName, unsigned(line.dwComponentType));
    mixerClose(mixer);
    return found;
}

BOOL CAudioManager::SetMixerVolume(UINT mixerId)
{
    HMIXER mixer = nullptr;
    if (mixerOpen(&mixer, mixerId, 0, 0, 0) != MMSYSERR_NOERROR)
        return FALSE;
    MIXERLINEA line;
    MIXERCONTROLA control{};
    DWORD value = 0;
    BOOL result = FALSE;
    // The value is read before it is changed and written back; if the search or the read fails,
    // nothing is written and the answer stays FALSE.
    if (CADMixerManager::FindVolumeControl(mixer, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, &line, &control) &&
        CADMixerManager::ControlValue(mixer, control.dwControlID, &value, false)) {
        value = uint16_t(value + 4096);
        result = CADMixerManager::ControlValue(mixer, control.dwControlID, &value, true);
    }
    mixerClose(mixer);
    return result;
}
