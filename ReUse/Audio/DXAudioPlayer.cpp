// The media-file sound player.
#include "DXAudioPlayer.h"

#include "Platform/Kernel/KernelHandle.h"
#include "ReUse/FileManager.h"
#include "ReUse/kvtFFMpeg/MediaReader.h"

#include <cstring>
#include <deque>

namespace {

// Plays a media file's sound by a feeder thread that reads PCM pieces from a source and keeps a
// few of them queued on a wave device. Init creates the event by which the device wakes the
// feeder, so it must precede Open. Open hands the source to a new thread, and EndPlayback stops
// and joins that thread before the device is reset or closed. The device stays open between files
// until Release.
constexpr size_t kPiecesAhead = 4;
constexpr int64_t kPieceUs = 250000;

// The media reader's sound: the file converted to 44100 Hz stereo through
// its temporary WAV file, read piece by piece.
class ReaderSoundSource : public MediaSoundSource {
public:
    ~ReaderSoundSource() override { m_reader.DeleteTempWav(); }
    bool Open(const char* path) override
    {
        m_reader.InitFFmpeg("");
        return m_reader.ExtractAudioToWav(path, nullptr, 44100, 2) == 1;
    }
    size_t Read(std::vector<uint8_t>& pcm) override
    {
        uint8_t* buffer = nullptr;
        int bytes = 0;
        m_reader.ReadAudio(0, 0, kPieceUs, 0, &buffer, &bytes, nullptr);
        // A missing buffer is reported as 0 bytes, which Feed takes as the end of the sound.
        if (!buffer)
            return 0;
        pcm.assign(buffer, buffer + std::max(bytes, 0));
        delete[] buffer;
        return pcm.size();
    }

private:
    CMediaReader m_reader;
};

std::mutex g_factoryLock;
std::function<std::unique_ptr<MediaSoundSource>()> g_factory;

// The device must be done with the header, since its memory is released right after it is
// unprepared.
void FreeHeader(HWAVEOUT device, WAVEHDR* header)
{
    waveOutUnprepareHeader(device, header, sizeof(WAVEHDR));
    delete[] header->lpData;
    delete header;
}

} // namespace

std::unique_ptr<MediaSoundSource> MakeMediaSoundSource()
{
    std::function<std::unique_ptr<MediaSoundSource>()> factory;
    {
        std::lock_guard lock(g_factoryLock);
        // The factory is copied under the lock and called outside it, so it may itself call
        // SetMediaSoundSourceFactory without deadlock.
        factory = g_factory;
    }
    return factory ? factory() : std::make_unique<ReaderSoundSource>();
}

// An empty function brings back the built-in reader source.
void SetMediaSoundSourceFactory(std::function<std::unique_ptr<MediaSoundSource>()> factory)
{
    std::lock_guard lock(g_factoryLock);
    g_factory = std::move(factory);
}

CDXAudioPlayer::CDXAudioPlayer() = default;

CDXAudioPlayer::~CDXAudioPlayer() { Release(); }

HRESULT CDXAudioPlayer::Init()
{
    // An auto-reset event: each wait that succeeds clears it. A repeated Init keeps the existing
    // one.
    if (!m_doneEvent)
        m_doneEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_initialised = m_doneEvent != nullptr;
    return m_initialised ? S_OK : E_FAIL;
}

HRESULT CDXAudioPlayer::Open(CString path)
{
    if (!m_initialised || !FileExists(path))
        return E_FAIL;
    std::unique_ptr<MediaSoundSource> source = MakeMediaSoundSource();
    // The new source is opened before the old playback ends, so a file that cannot be opened
    // leaves the current sound running.
    if (!source || !source->Open(path))
        return E_FAIL;
    EndPlayback();
    if (!m_device) {
        // The layout matches the 44100 Hz stereo the reader source asks for: 4 bytes a frame,
        // 176400 a second.
        WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
        if (waveOutOpen(&m_device, WAVE_MAPPER, &format, DWORD_PTR(m_doneEvent), 0, CALLBACK_EVENT) !=
            MMSYSERR_NOERROR) {
            m_device = nullptr;
            return E_FAIL;
        }
    }
    // Lifts a pause left from the previous sound, which would otherwise hold back the new one.
    waveOutRestart(m_device);
    // The flags are reset before the thread starts, because Feed leaves its loop as soon as it
    // sees m_quit.
    m_quit = false;
    m_finished = false;
    m_framesQueued = 0;
    m_feeder = std::thread(&CDXAudioPlayer::Feed, this, std::move(source));
    m_playing = 1;
    return S_OK;
}

void CDXAudioPlayer::Feed(std::unique_ptr<MediaSoundSource> source)
{
    std::deque<WAVEHDR*> inFlight;
    std::vector<uint8_t> piece;
    bool more = true;
    while (!m_quit) {
        // Buffers finish in the order they were written, so checking the front is enough.
        while (!inFlight.empty() && (inFlight.front()->dwFlags & WHDR_DONE)) {
            FreeHeader(m_device, inFlight.front());
            inFlight.pop_front();
        }
        if (more && inFlight.size() < kPiecesAhead) {
            size_t bytes = source->Read(piece);
            // Only whole frames are queued: 10 bytes become 8, and fewer than 4 count as the end.
            bytes -= bytes % 4;
            if (bytes == 0) {
                more = false;
                continue;
            }
            auto* header = new WAVEHDR{};
            header->lpData = new char[bytes];
            memcpy(header->lpData, piece.data(), bytes);
            header->dwBufferLength = DWORD(bytes);
            waveOutPrepareHeader(m_device, header, sizeof(WAVEHDR));
            // A refused piece ends the reading, but pieces already queued still play out.
            if (waveOutWrite(m_device, header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
                FreeHeader(m_device, header);
                more = false;
                continue;
            }
            inFlight.push_back(header);
            m_framesQueued += bytes / 4;
            continue;
        }
        // Finished means that the last queued piece has played; a stop through m_quit does not set
        // it.
        if (!more && inFlight.empty()) {
            m_finished = true;
            break;
        }
        // Several completions can merge into one signal, so the 50 ms limit makes sure the flags
        // are looked at again.
        WaitForSingleObject(m_doneEvent, 50);
    }
    // Stopping: every header comes back at once.
    if (!inFlight.empty())
        waveOutReset(m_device);
    for (WAVEHDR* header : inFlight)
        FreeHeader(m_device, header);
}

void CDXAudioPlayer::EndPlayback()
{
    // The flag is set before the event, so the woken feeder sees it at its next loop test.
    m_quit = true;
    if (m_doneEvent)
        SetEvent(m_doneEvent);
    if (m_feeder.joinable())
        m_feeder.join();
    if (m_device)
        waveOutReset(m_device);
}

int CDXAudioPlayer::Pause()
{
    // The feeder keeps running during a pause and just waits once its queue is full.
    if (m_initialised && m_device)
        waveOutPause(m_device);
    return 1;
}

int CDXAudioPlayer::Run()
{
    if (m_initialised && m_device)
        waveOutRestart(m_device);
    return 1;
}

int CDXAudioPlayer::Stop()
{
    if (m_initialised) {
        EndPlayback();
        m_playing = 0;
    }
    return 1;
}

void CDXAudioPlayer::Release()
{
    EndPlayback();
    if (m_device) {
        waveOutClose(m_device);
        m_device = nullptr;
    }
    if (m_doneEvent) {
        CloseHandle(m_doneEvent);
        m_doneEvent = nullptr;
    }
    m_initialised = false;
}

int CDXAudioPlayer::GetState() { return 0; }

int CDXAudioPlayer::PollState() { return m_initialised ? 0 : 1; }
