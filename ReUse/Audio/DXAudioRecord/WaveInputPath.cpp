// The wave-input recording path (see WaveInputPath.h).
#include "ReUse/Audio/DXAudioRecord/WaveInputPath.h"

#include "Platform/Kernel/KernelHandle.h"

#include <cstdlib>

namespace {

// About a twentieth of a second per buffer, as the capture graph asked.
DWORD BufferBytes(const AudioPcmBlock& format)
{
    // Channels times bytes per sample. At 44100 Hz, 16-bit stereo this is 4, and 2205 frames make
    // a buffer of 8820 bytes.
    const DWORD frameBytes = format.channels * (format.bits / 8);
    const DWORD bytes = DWORD(0.05 * format.rate) * frameBytes;
    // A rate below 20 truncates to zero frames, so the buffer then holds one frame.
    return bytes ? bytes : frameBytes;
}

} // namespace

// The input's callback holds a pointer to this object, so the input has to close before the
// members go.
CWaveInputPath::~CWaveInputPath() { Stop(); }

BOOL CWaveInputPath::Start(int channels, int rate, int bits, const CString& wavPath, BOOL audition)
{
    // Ends a running recording first, while its headers, buffers and file still belong to it.
    Stop();
    m_format = AudioPcmBlock{};
    m_format.channels = uint32_t(channels);
    m_format.rate = uint32_t(rate);
    m_format.bits = uint32_t(bits);
    m_wavPath = wavPath;
    // Stop leaves this set, and OnData would not queue any buffer again.
    m_stopping = false;
    m_paused = false;
    // If the output does not open, recording goes on unheard.
    m_auditioning = audition && m_audition.Open(&m_format);

    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = WORD(channels);
    format.nSamplesPerSec = DWORD(rate);
    format.wBitsPerSample = WORD(bits);
    format.nBlockAlign = WORD(channels * bits / 8);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    if (waveInOpen(&m_input, WAVE_MAPPER, &format, DWORD_PTR(&CWaveInputPath::InputProc), DWORD_PTR(this),
                   CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
        m_input = nullptr;
        if (m_auditioning)
            m_audition.Stop();
        m_auditioning = FALSE;
        return FALSE;
    }
    const DWORD bytes = BufferBytes(m_format);
    for (int i = 0; i < kBufferCount; ++i) {
        // Sized before lpData is taken, since assign may move the storage.
        m_buffers[i].assign(bytes, 0);
        m_headers[i] = WAVEHDR{};
        m_headers[i].lpData = m_buffers[i].data();
        m_headers[i].dwBufferLength = bytes;
        waveInPrepareHeader(m_input, &m_headers[i], sizeof(WAVEHDR));
        waveInAddBuffer(m_input, &m_headers[i], sizeof(WAVEHDR));
    }
    return waveInStart(m_input) == MMSYSERR_NOERROR;
}

void CWaveInputPath::Pause()
{
    if (m_input) {
        m_paused = true;
        waveInStop(m_input);
    }
}

void CWaveInputPath::Resume()
{
    if (m_input) {
        m_paused = false;
        waveInStart(m_input);
    }
}

void CWaveInputPath::Stop()
{
    if (!m_input)
        return;
    // The input hands back what it holds (written still), then no more.
    m_stopping = true;
    // Called without m_lock, because the buffers handed back go through OnData, which takes it.
    waveInReset(m_input);
    waveInClose(m_input);
    {
        // Waits for an OnData still writing; a later one finds m_input null and leaves the file
        // alone.
        std::lock_guard lock(m_lock);
        m_input = nullptr;
        if (m_wavFile) {
            CloseHandle(m_wavFile);
            m_wavFile = nullptr;
        }
    }
    // Comes after the input closes, so no further block is queued to the output.
    if (m_auditioning)
        m_audition.Stop();
    m_auditioning = FALSE;
}

void CALLBACK CWaveInputPath::InputProc(HANDLE, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
{
    // The instance value is the this pointer that Start gave to waveInOpen.
    auto* self = reinterpret_cast<CWaveInputPath*>(instance);
    if (self && message == WIM_DATA && param1)
        self->OnData(reinterpret_cast<WAVEHDR*>(param1));
}

void CWaveInputPath::OnData(WAVEHDR* header)
{
    std::lock_guard lock(m_lock);
    if (!m_input)
        return;
    const DWORD frameBytes = m_format.channels * (m_format.bits / 8);
    if (frameBytes && header->dwBytesRecorded >= frameBytes) {
        AudioPcmBlock block = m_format;
        // Rounds down to whole frames: 8822 bytes at 4 per frame give 2205 frames, and the last 2
        // bytes are dropped.
        block.frames = header->dwBytesRecorded / frameBytes;
        block.bytes = block.frames * frameBytes;
        m_writer.SplitChannels(&block, reinterpret_cast<const BYTE*>(header->lpData));
        if (!m_wavPath.IsEmpty())
            m_writer.AppendWavData(m_wavFile, m_wavPath, &block);
        if (m_auditioning) {
            m_audition.QueueBlock(&block); // the queue takes the channel buffers
        } else {
            // Without audition nobody takes over the channel buffers, so they are freed here, then
            // the array that held them.
            CAudioManager::FreePcmBlock(&block, 0);
            free(block.buffers);
        }
    }
    // Requeuing during Stop would feed the input buffers while it is being emptied.
    if (!m_stopping) {
        header->dwBytesRecorded = 0;
        waveInAddBuffer(m_input, header, sizeof(WAVEHDR));
    }
}
