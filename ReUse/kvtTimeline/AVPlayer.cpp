// The play clock: Prepare and Start, the clock and render threads, Stop,
// Pause and Resume, and the wave output the clock feeds by default.
#include "AVPlayer.h"

#include "PlaybackFlags.h"
#include "ProjectMessages.h"
#include "QorProjManager.h"

#include "Platform/Kernel/HeldInt.h"
#include "Platform/Kernel/WinClock.h"
#include "Platform/Kernel/WinSync.h"
#include "Platform/Window/WinUser.h"
#include "ReUse/Audio/AudioManager.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cstring>

namespace {

// The sound card through the wave output of the audio subsystem.
class AudioManagerOutput : public PlaybackWaveOutput {
public:
    void SetDataRequest(DataRequest request, void* context) override
    {
        m_audio.m_needData = request;
        m_audio.m_needDataUser = context;
    }
    int Open(AudioPcmBlock* format) override { return m_audio.Open(format); }
    void StartOutput() override { m_audio.StartOutput(); }
    void Stop() override { m_audio.Stop(1); }
    void MarkStopped() override { m_audio.MarkStopped(); }
    void SetPauseInterval(int milliseconds) override { m_audio.SetPauseInterval(milliseconds); }
    void ClearPauseInterval() override { m_audio.ClearPauseInterval(); }
    void QueueBlock(AudioPcmBlock* block) override { m_audio.QueueBlock(block); }

private:
    CAudioManager m_audio;
};

class AudioManagerOutputFactory : public PlaybackWaveOutputFactory {
public:
    std::unique_ptr<PlaybackWaveOutput> Create() override { return std::make_unique<AudioManagerOutput>(); }
};

} // namespace

void PlaybackWaveOutput::SplitInterleaved(AudioPcmBlock* block, const uint8_t* interleaved)
{
    // The split does not touch the output: any object serves.
    CAudioManager splitter;
    splitter.SplitChannels(block, interleaved);
}

PlaybackWaveOutputFactory& DefaultPlaybackWaveOutputFactory()
{
    static AudioManagerOutputFactory factory;
    return factory;
}

std::mutex& FrameQueueLock()
{
    static std::mutex lock;
    return lock;
}

FrameQueue::~FrameQueue()
{
    FrameNode* node = first ? first : head;
    while (node) {
        FrameNode* next = node->next;
        delete node;
        node = next;
    }
}

void FrameQueue::Append(FrameNode* node)
{
    std::lock_guard lock(FrameQueueLock());
    node->previous = tail;
    node->next = nullptr;
    if (tail)
        tail->next = node;
    tail = node;
    if (!first)
        first = node;
    if (!head)
        head = node;
    count = count + 1;
}

FrameNode* FrameQueue::TakeHead()
{
    std::lock_guard lock(FrameQueueLock());
    FrameNode* node = head;
    if (!node)
        return nullptr;
    head = node->next;
    // Taken nodes leave the list: the taker frees them.
    if (first == node)
        first = head;
    if (tail == node)
        tail = nullptr;
    if (head)
        head->previous = nullptr;
    node->next = node->previous = nullptr;
    count = std::max(0, count - 1);
    return node;
}

PlayItem* FrameQueue::HeadOwner()
{
    std::lock_guard lock(FrameQueueLock());
    return head ? head->owner : nullptr;
}

PlayItem::PlayItem() = default;

PlayItem::~PlayItem()
{
    if (soundReader)
        soundReader->Close();
    if (reader && ownReader)
        reader->Close();
}

void PlayItem::CopyMasterFrom(const PlayItem& other)
{
    start = other.start;
    end = other.end;
    length = other.length;
    position = other.position.load();
    videoHeader = other.videoHeader;
    audioHeader = other.audioHeader;
}

void PlayItemList::FreeAll()
{
    for (PlayItem* head : *this) {
        PlayItem* item = head;
        while (item && item->previous)
            item = item->previous;
        // The head owns the track's queue: free it last.
        std::vector<PlayItem*> chain;
        for (; item; item = item->next)
            chain.push_back(item);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            delete *it;
    }
    clear();
}

CAVPlayer::CAVPlayer()
    : m_master(std::make_unique<PlayItem>()), m_outputBlock(std::make_unique<AudioPcmBlock>())
{
    m_stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_renderEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_renderStart = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_framesWanted = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_framesQueued = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

CAVPlayer::~CAVPlayer()
{
    // The views and the project may be gone already: nobody is told.
    m_views.clear();
    m_project = nullptr;
    Stop();
    CloseHandle(m_stopEvent);
    CloseHandle(m_renderEvent);
    CloseHandle(m_renderStart);
    CloseHandle(m_framesWanted);
    CloseHandle(m_framesQueued);
}

bool CAVPlayer::Stopping() const
{
    return m_stop.load() != 0 || PlaybackStopFlag.load() != 0;
}

bool CAVPlayer::SleepOrStop(int milliseconds)
{
    if (Stopping())
        return true;
    if (milliseconds > 0)
        WaitForSingleObject(m_stopEvent, static_cast<DWORD>(milliseconds));
    return Stopping();
}

bool CAVPlayer::WaitForClock(uint64_t dueMs)
{
    // Time is the platform's clock (tests run it themselves); the stop
    // ends the wait at once.
    PlatformClock& clock = CurrentClock();
    m_clockWaitsFor = dueMs;
    for (uint64_t now = clock.NowMs(); now < dueMs && !Stopping(); now = clock.NowMs())
        WaitForSingleObject(m_stopEvent, static_cast<DWORD>(std::min<uint64_t>(dueMs - now, kClockPollMs)));
    m_clockWaitsFor = 0;
    return Stopping();
}

void CAVPlayer::PumpOneMessage()
{
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, WM_USER - 1, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

float CAVPlayer::FramesPerSecond() const
{
    float fps = m_master->videoHeader.FramesPerSecond();
    return fps >= 0.0001f ? fps : 15.0f;
}

int CAVPlayer::Prepare(const PlayItem& master, const std::vector<PlayItem*>& playlist)
{
    m_playlist.clear();
    m_decodeList.clear();
    // The items of an earlier playback are gone: the surface shows none of these.
    m_surfaceClips.reset();
    m_master->CopyMasterFrom(master);
    m_decodeHorizon = static_cast<double>(m_master->start);
    m_soundHorizon = static_cast<double>(m_master->start);
    m_position = m_master->start;

    const int rate = m_master->audioHeader.SampleRate();
    const int channels = m_master->audioHeader.Channels();
    *m_outputBlock = AudioPcmBlock{};
    m_frameSoundBytes = 0;
    if (rate > 0 && channels > 0 && channels <= 8 && rate <= 384000) {
        // One video frame's worth of 16-bit sound.
        // (A project may give a rate of a ten-thousandth of a frame a second.)
        m_frameSoundBytes = HeldInt32(rate * channels * 2 / FramesPerSecond());
        if (m_frameSoundBytes > 0) {
            m_outputBlock->channels = static_cast<uint32_t>(channels);
            m_outputBlock->bits = 16;
            m_outputBlock->rate = static_cast<uint32_t>(rate);
            m_outputBlock->frames = static_cast<uint32_t>(m_frameSoundBytes / (2 * channels));
        }
    }
    m_entryKinds.clear();
    for (PlayItem* item : playlist) {
        m_playlist.push_back(item);
        m_decodeList.push_back(item);
        m_entryKinds.push_back(item ? item->kind : int8_t(0));
    }
    // The sound card is opened only for sound that goes there.
    if (m_frameSoundBytes > 0 && HasTrackKind(kTrackAudio) && !m_frameCallback) {
        if (!m_waveOutput)
            m_waveOutput = (m_waveFactory ? *m_waveFactory : DefaultPlaybackWaveOutputFactory()).Create();
        m_waveOutput->Stop();
        m_waveOutput->Open(m_outputBlock.get());
    }
    return 1;
}

BOOL CAVPlayer::HasTrackKind(int8_t kind) const
{
    // The entries' kinds are fixed at Prepare (a chain keeps its track's
    // kind): no thread reads an entry another one moves.
    return std::find(m_entryKinds.begin(), m_entryKinds.end(), kind) != m_entryKinds.end() ? TRUE : FALSE;
}

namespace {
// The player whose playback thread this is.
thread_local const CAVPlayer* t_threadOwner = nullptr;
} // namespace

void CAVPlayer::StartThread(void (CAVPlayer::*body)())
{
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::lock_guard lock(m_threadLock);
    PlaybackThread entry;
    entry.done = done;
    entry.thread = std::thread([this, body, done] {
        t_threadOwner = this;
        (this->*body)();
        SetEvent(done);
    });
    entry.id = entry.thread.get_id();
    m_threads.push_back(std::move(entry));
}

int CAVPlayer::Start()
{
    // Whatever ran before ends first.
    JoinThreads();
    m_stop = 0;
    PlaybackStopFlag = 0;
    PlaybackPauseFlag = 0;
    PlaybackProgress = 0;
    ResetEvent(m_stopEvent);
    ResetEvent(m_renderEvent);
    ResetEvent(m_renderStart);
    m_soundDecodedToEnd = 0;
    m_framesDone = 0;
    m_soundReadPosition = 0;
    m_renderSignals = 0;

    const bool hasVideo = HasTrackKind(kTrackVideo);
    const bool hasAudio = HasTrackKind(kTrackAudio) && m_frameSoundBytes > 0;
    if (!hasVideo && !HasTrackKind(kTrackAudio))
        return 0;
    m_hasVideo = hasVideo;
    m_hasAudio = hasAudio;

    if (hasVideo)
        StartThread(&CAVPlayer::FrameWorkerThread);
    if (hasAudio && (!hasVideo || m_soundCallback))
        StartThread(&CAVPlayer::AudioThread);
    if (hasAudio && !m_soundCallback && !m_frameCallback) {
        // The first sound before the clock starts (window messages go on).
        for (int waited = 0; waited < 3000 && !Stopping(); waited += 10) {
            {
                std::lock_guard lock(m_soundLock);
                if (!m_soundBlocks.empty())
                    break;
            }
            if (m_soundDecodedToEnd)
                break;
            PumpOneMessage();
            SleepOrStop(10);
        }
    }
    if (!m_frameCallback && hasVideo) {
        m_renderBusy = 0;
        StartThread(&CAVPlayer::RenderThread);
    }
    StartThread(&CAVPlayer::ClockThread);

    if (m_waveOutput) {
        m_waveOutput->SetDataRequest(nullptr, nullptr);
        if (hasAudio && !m_frameCallback) {
            m_waveOutput->SetDataRequest(&CAVPlayer::FeedAudioBlock, this);
            m_waveOutput->StartOutput();
        }
    }
    return 1;
}

void CAVPlayer::SendPosition(int64_t position, WPARAM wParam)
{
    ViewMessenger& messenger = m_project ? m_project->GetViewMessenger() : DefaultViewMessenger();
    for (HWND view : m_views)
        messenger.Send(view, kMsgPlayPosition, wParam, static_cast<LPARAM>(static_cast<int32_t>(position)));
}

void CAVPlayer::ClockThread()
{
    PlatformClock& clock = CurrentClock();
    const float step = 1000.0f / FramesPerSecond();
    const double end = static_cast<double>(m_master->end);
    double pos = static_cast<double>(m_master->start);
    m_position = m_master->start;
    m_renderPosition = m_master->start;
    const bool production = m_frameCallback != nullptr;

    if (production)
        while (!m_consumerReady.load() && !SleepOrStop(30)) {
        }
    if (m_hasVideo && !production)
        SetEvent(m_renderStart);

    // Ticks keep an absolute schedule: tick n is due at origin + n x step.
    double origin = static_cast<double>(clock.NowMs());
    int64_t ticks = 0;
    bool wasPaused = false;
    for (;;) {
        SetEvent(m_renderEvent);
        ++m_renderSignals;
        if (Stopping()) {
            if (m_notify)
                SendPosition(static_cast<int64_t>(pos), kPlayPositionStopped);
            break;
        }
        if (PlaybackPauseFlag.load()) {
            wasPaused = true;
            WaitForClock(clock.NowMs() + static_cast<uint64_t>(std::max(m_pauseSleep, 1)));
            continue;
        }
        if (wasPaused) {
            // The schedule goes on from the moment of resuming.
            origin = static_cast<double>(clock.NowMs()) - static_cast<double>(ticks) * step;
            wasPaused = false;
        }
        if (production && m_hasVideo)
            RenderNow();
        pos += step;
        // A position a rounding short of the end is the end: a timeline
        // of d ms at f frames per second has d x f / 1000 ticks.
        if (pos >= end || static_cast<double>(std::llround(pos)) >= end) {
            pos = end;
            m_position = static_cast<int64_t>(pos);
            PlaybackProgress = 100;
            break;
        }
        // Views get the position truncated; frames are chosen by the
        // nearest millisecond (the step is a fraction over the whole ms).
        m_renderPosition = std::llround(pos);
        m_position = static_cast<int64_t>(pos);
        if (m_notify)
            SendPosition(m_position, kPlayPositionPlaying);
        if (end > 0)
            PlaybackProgress = static_cast<int32_t>(m_position.load() * 100 / static_cast<int64_t>(end));
        ++ticks;
        const double due = origin + static_cast<double>(ticks) * step;
        const double ahead = due - static_cast<double>(clock.NowMs());
        // Production hands over frames as fast as the owner takes them.
        // The render event stays set: a reset right after the set could
        // make the render miss ticks; the render keeps its own pace by the
        // position.
        if (ahead > 30 && !production)
            WaitForClock(static_cast<uint64_t>(std::ceil(due)));
    }
    if (production && m_frameCallback)
        m_frameCallback(static_cast<int64_t>(pos), m_callbackContext, nullptr);
    Stop();
}

void CAVPlayer::RenderThread()
{
    WaitForSingleObject(m_renderStart, INFINITE);
    const double step = 1000.0 / FramesPerSecond();
    double next = static_cast<double>(m_master->start);
    const double end = static_cast<double>(m_master->end);
    while (!Stopping() && next < end) {
        // Each tick's frame once, when the clock has reached it.
        if (static_cast<double>(m_position.load()) < next || PlaybackPauseFlag.load()) {
            SleepOrStop(kClockPollMs);
            continue;
        }
        if (WaitForSingleObject(m_renderEvent, 30000) == WAIT_OBJECT_0 && !Stopping()) {
            // A paused clock keeps waking the render: the shown picture stays
            // (taking the next queued frame would move it on while the time
            // stands, over a frame the owner drew at a seek).
            if (PlaybackPauseFlag.load())
                continue;
            m_renderBusy = 1;
            RenderNow();
            m_renderBusy = 0;
            next += step;
        }
    }
    ReleaseQuizWindow();
}

void CAVPlayer::RenderNow()
{
    if (m_target || m_frameCallback)
        RenderPlaybackFrame();
}

bool CAVPlayer::AllFramesDecoded() const
{
    for (size_t i = 0; i < m_decodeList.size(); ++i) {
        if (m_entryKinds[i] != kTrackVideo)
            continue;
        PlayItem* item = m_decodeList[i];
        if (item && !(item->decodedToEnd && !item->next))
            return false;
    }
    return true;
}

void CAVPlayer::FrameWorkerThread()
{
    const bool production = m_frameCallback != nullptr;
    const int sleep = production ? 10 : static_cast<int>(1000 / FramesPerSecond());
    while (!Stopping()) {
        if (PlaybackPauseFlag.load()) {
            SleepOrStop(m_pauseSleep);
            continue;
        }
        DecodeRound();
        if (Stopping())
            break;
        // Sound for the wave output (production without a sound callback
        // has nowhere to send it).
        const bool soundHere = m_hasAudio && !m_soundCallback && !production;
        if (soundHere)
            DecodeAudioRound();
        // The render waiting for frames cuts the sleep short.
        HANDLE wake[] = {m_stopEvent, m_framesWanted};
        WaitForMultipleObjects(2, wake, FALSE, static_cast<DWORD>(sleep));
        if (Stopping())
            break;
        // Done when every clip's frames are decoded (the decode horizon
        // only counts rounds and may run ahead of a track's frames).
        if (AllFramesDecoded() && (!soundHere || m_soundDecodedToEnd.load()))
            break;
    }
    m_framesDone = 1;
    SetEvent(m_framesQueued);
}

void CAVPlayer::AudioThread()
{
    DecodeAudioRound();
}

void CAVPlayer::Pause()
{
    PlaybackPauseFlag = 1;
    if (m_waveOutput)
        m_waveOutput->SetPauseInterval(m_pauseSleep);
}

void CAVPlayer::Resume()
{
    PlaybackPauseFlag = 0;
    if (m_waveOutput)
        m_waveOutput->ClearPauseInterval();
}

bool CAVPlayer::IsRunning() const
{
    std::lock_guard lock(m_threadLock);
    return !m_threads.empty();
}

size_t CAVPlayer::WaitingSoundBlocks()
{
    std::lock_guard lock(m_soundLock);
    return m_soundBlocks.size();
}

bool CAVPlayer::OnPlaybackThread() const
{
    return t_threadOwner == this;
}

void CAVPlayer::JoinThreads()
{
    std::vector<PlaybackThread> joining;
    {
        std::lock_guard lock(m_threadLock);
        for (auto it = m_threads.begin(); it != m_threads.end();) {
            if (it->id == std::this_thread::get_id()) {
                ++it;
                continue;
            }
            joining.push_back(std::move(*it));
            it = m_threads.erase(it);
        }
    }
    for (PlaybackThread& entry : joining) {
        // Messages sent to this thread (a view's position, a quiz window)
        // are served while the thread ends.
        while (MsgWaitForMultipleObjects(1, &entry.done, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0) {
        }
        entry.thread.join();
        CloseHandle(entry.done);
    }
}

void CAVPlayer::FreeSoundBlocks()
{
    std::lock_guard lock(m_soundLock);
    for (AudioPcmBlock* block : m_soundBlocks)
        FreeBlock(block);
    m_soundBlocks.clear();
    m_soundBlockSizes.clear();
    for (const PushedBlock& pushed : m_pushedBlocks)
        FreeBlock(pushed.block);
    m_pushedBlocks.clear();
}

void CAVPlayer::FreeBlock(AudioPcmBlock* block)
{
    if (!block)
        return;
    if (block->buffers) {
        for (uint32_t c = 0; c < block->channels; ++c)
            free(block->buffers[c]);
        free(block->buffers);
    }
    free(block);
}

void CAVPlayer::Stop()
{
    const bool fromPlayback = OnPlaybackThread();
    // One Stop at a time; another thread's Stop is waited for while the
    // messages sent to this thread are served. A playback thread finding a
    // Stop under way leaves the ending to it.
    std::unique_lock lock(m_stopLock, std::try_to_lock);
    if (!lock.owns_lock()) {
        m_stop = 1;
        SetEvent(m_stopEvent);
        if (fromPlayback)
            return;
        while (!lock.try_lock())
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_SENDMESSAGE);
    }
    m_stop = 1;
    if (PlaybackStopFlag.load() == 0) {
        PlaybackStopFlag = 1;
        SendPosition(0, kPlayPositionStopped);
    }
    // Wake every waiter.
    SetEvent(m_stopEvent);
    SetEvent(m_renderEvent);
    SetEvent(m_renderStart);
    SetEvent(m_framesQueued);
    if (m_waveOutput) {
        m_waveOutput->MarkStopped();
        m_waveOutput->Stop();
        m_waveOutput.reset();
    }
    JoinThreads();
    m_frameCallback = nullptr;
    m_playlist.clear();
    m_decodeList.clear();
    m_entryKinds.clear();
    FreeSoundBlocks();
    if (!fromPlayback) {
        ReleaseQuizWindow();
        m_frameSurface.reset();
    }
}
