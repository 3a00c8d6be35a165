// The compositor's play controls: Play builds the playlist and starts the
// play clock with the owner's callbacks bridged; Stop, Pause and Resume.
#include "ProjPlayer.h"

#include "PlaybackFlags.h"

#include "Platform/Afx/AfxGdi.h"

#include <cstring>

BOOL CProjPlayer::Play(HDC* target, const CRect* rect, const PlaySettingsOverride* override)
{
    if (!m_project)
        return FALSE;
    m_project->m_playStateFlag = 0;
    m_project->NotifyViews(kMsgPlayPosition, kPlayPositionPlaying,
                           static_cast<LPARAM>(static_cast<int32_t>(m_project->m_currentTime)));
    if (rect)
        m_targetRect = *rect;
    // The previous playback ends before its items go.
    m_clock.Stop();
    m_playlist.FreeAll();
    m_playing = 1;
    m_project->m_tempFolder = m_texts[3];
    TimelineItem* timeline = m_project->GetCurrentTimeline();
    if (!timeline) {
        m_playing = 0;
        return FALSE;
    }
    m_project->BuildPlaylist(&m_playlist);
    if (m_playlist.empty()) {
        m_playing = 0;
        return FALSE;
    }
    const int64_t now = m_project->m_currentTime;
    const int64_t length = m_project->GetTimelineDuration();
    timeline->record.SetPlayStart(static_cast<int32_t>(now));
    timeline->record.SetPlayEnd(static_cast<int32_t>(now) + static_cast<int32_t>(length));

    PlayItem master;
    master.start = now;
    master.end = length;
    master.position = now;
    std::memcpy(master.videoHeader.Bytes(), timeline->record.Bytes() + TimelineRecord::kVideoHeaderOffset,
                QorVideoHeader::kSize);
    std::memcpy(master.audioHeader.Bytes(), timeline->record.Bytes() + 116, QorAudioHeader::kSize);
    if (override) {
        if (override->framesPerSecond >= 0.0001f)
            master.videoHeader.SetFramesPerSecond(override->framesPerSecond);
        if (override->width > 0 && override->height > 0) {
            master.videoHeader.SetWidth(override->width);
            master.videoHeader.SetHeight(override->height);
        }
        if (override->sampleRate > 0)
            master.audioHeader.SetSampleRate(override->sampleRate);
        if (override->channels > 0)
            master.audioHeader.SetChannels(override->channels);
    }

    m_startTime = now;
    m_clock.m_quizParent = m_hasParent ? m_parentWindow : nullptr;
    m_clock.m_folders[0] = m_texts[2];
    m_clock.m_folders[1] = m_texts[3];
    m_clock.m_target = target ? *target : nullptr;
    m_clock.m_targetRect = rect ? *rect : CRect();
    m_clock.m_notify = m_notify;
    m_clock.m_frameCallback = m_frameCallback ? &CProjPlayer::OnPlayerFrame : nullptr;
    m_clock.m_soundCallback = m_soundCallback ? &CProjPlayer::OnPlayerAudio : nullptr;
    m_clock.m_callbackContext = this;
    m_clock.m_effectsCallback = &CProjPlayer::OnPlayerEffects;
    m_clock.m_effectsContext = this;
    m_clock.m_maskCallback = &CProjPlayer::OnPlayerMask;
    m_clock.m_maskContext = this;
    m_clock.m_views = m_project->m_views;
    m_clock.m_project = m_project;
    // Own recordings' sound: the owner's decoder, else the media services'.
    if (!m_clock.m_mp3Decoder)
        m_clock.m_mp3Decoder = m_project->GetMediaServices().RecordingSoundDecoder();
    m_clock.m_quizServices = m_quizServices;
    m_clock.m_transitions = m_transitions;
    m_clock.m_calloutPictures = m_calloutPictures;

    m_clock.Prepare(master, m_playlist);
    if (!m_clock.Start()) {
        m_playing = 0;
        return FALSE;
    }
    return TRUE;
}

BOOL CProjPlayer::PlayToDC(CDC* dc, const CRect* rect, const PlaySettingsOverride* override)
{
    HDC handle = dc ? dc->GetSafeHdc() : nullptr;
    return Play(&handle, rect, override);
}

void CProjPlayer::Stop()
{
    m_playing = 0;
    PlaybackStopFlag = 1;
    const bool fromPlayback = m_clock.OnPlaybackThread();
    StopCalloutThread();
    m_clock.Stop();
    // The items hold the readers the clock's threads decode from: they go
    // only once every thread has been joined. A Stop from one of those
    // threads (the owner's callback ending a run) cannot join itself, and
    // another thread's Stop may still be joining the decoding thread when
    // it returns: its items go at the next Play, at a Stop from outside or
    // with this object.
    if (!fromPlayback && !m_clock.IsRunning())
        m_playlist.FreeAll();
    if (m_project) {
        m_project->m_playStateFlag = 1;
        m_project->NotifyViews(kMsgPlayPosition, kPlayPositionStopped, 0);
    }
}

void CProjPlayer::Pause()
{
    m_playing = 0;
    m_clock.Pause();
}

void CProjPlayer::Resume()
{
    m_playing = 1;
    m_clock.Resume();
}

void CProjPlayer::OnPlayerFrame(int64_t position, void* context, Gdiplus::Bitmap* frame)
{
    auto* self = static_cast<CProjPlayer*>(context);
    if (self && self->m_frameCallback)
        self->m_frameCallback(position, self, self->m_callbackContext, frame);
}

void CProjPlayer::OnPlayerAudio(int64_t position, void* context, int32_t byteCount, const uint8_t* pcm, int32_t last,
                                int32_t reserved)
{
    auto* self = static_cast<CProjPlayer*>(context);
    if (self && self->m_soundCallback)
        self->m_soundCallback(position, self, self->m_callbackContext, byteCount, pcm, last, reserved);
}

// The effect items of a played frame's track are drawn by the per-clip
// routine that still frames use (the item carries its track's entry), so
// that played and still frames agree; nothing more is drawn here.
void CProjPlayer::OnPlayerEffects(int64_t, Gdiplus::Bitmap**, PlayItem*, void*) {}

void CProjPlayer::OnPlayerMask(Gdiplus::Graphics* graphics, Gdiplus::Image* frame, const CRect* target,
                               const PipMaskSettings* mask, void* context)
{
    auto* self = static_cast<CProjPlayer*>(context);
    if (!self || !self->m_project)
        return;
    self->m_project->GetFrameEffects().DrawMask(graphics, target, frame, mask);
}
