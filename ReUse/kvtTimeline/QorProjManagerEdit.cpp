// Editing the clips of the current timeline: split, trim, move, insert a
// range, copy, add media, delete, release frames, and the items visible at
// the current time for the item-position canvas.
#include "QorProjManager.h"

#include "GdiplusPictures.h"
#include "ProjectTime.h"

#include "Platform/Kernel/HeldInt.h"
#include "ReUse/FolderPaths.h"
#include "ReUse/QorMan/QorDecoder.h"
#include "ReUse/TextFiles.h"

#include <algorithm>
#include <cmath>

namespace {

// Side length of clip thumbnails, used for both width and height.
constexpr int kThumbnail = 60;
// Shortest duration TrimClip leaves a picture clip, and the length it raises shorter following
// clips to. Timeline times are in milliseconds, as the 1000.0 / fps frame length in AddVideoClip
// shows, so this is one second.
constexpr int64_t kShortestPictureClip = 1000;

// Tells own recordings from ordinary media by the extension alone, in any letter case. The answer
// is stored in the clip record and decides how its reader is opened and positioned.
bool IsOwnRecordingPath(const CString& path)
{
    CString ext = GetFileExtension(path);
    ext.MakeLower();
    return ext == ".trc" || ext == ".tav" || ext == ".exe";
}

// a x b / c with a 64-bit product (held to the int64 range) and a
// floating-point quotient, truncated; 0 for a divisor of 0.
int64_t ScaleTime(int64_t a, int64_t b, int64_t c)
{
    if (c == 0)
        return 0;
    int64_t product = 0;
    // The integer product is used as long as it fits; only an overflowing one is formed in
    // floating point. With a = 8000, b = 1000 and c = 4000 the product is 8000000 and the result
    // 2000.
    double p = __builtin_mul_overflow(a, b, &product) ? static_cast<double>(a) * static_cast<double>(b)
                                                      : static_cast<double>(product);
    double q = p / static_cast<double>(c);
    if (!std::isfinite(q))
        return 0;
    // Converting a double outside the int64 range is undefined behaviour, so the quotient is first
    // held to 9.0e18, just inside that range.
    return static_cast<int64_t>(std::clamp(q, -9.0e18, 9.0e18));
}

// a - b, held at the int64 limits instead of wrapping. An overflow with a negative b can only go
// upwards and one with a positive b only downwards, so the sign of b picks the limit.
int64_t SubTimes(int64_t a, int64_t b)
{
    int64_t d = 0;
    if (__builtin_sub_overflow(a, b, &d))
        return b < 0 ? INT64_MAX : INT64_MIN;
    return d;
}

// The track record carries its own clip count and a token for the clip array beside the vector.
// Call this after each insert into or erase from track.clips, or the record no longer agrees with
// the clips.
void SyncTrackCount(TrackItem& track)
{
    track.record.SetClipCount(static_cast<int32_t>(track.clips.size()));
    track.record.SetClipArrayToken(SlotToken(track.record.ClipArrayToken(), !track.clips.empty()));
}

} // namespace

ClipItem* CQorProjManager::SplitClipAt(int track, int* clipIndex, int64_t time)
{
    return SplitClip(m_currentTimeline, track, clipIndex, time);
}

// Cuts the clip that contains time into two adjoining clips on a video or audio track. Returns the
// second half, and clipIndex, if given, receives the index of the first. The result is nullptr if
// no clip has time strictly inside it. The returned pointer refers into the track's vector, so it
// lasts only until the clips are next inserted or erased.
ClipItem* CQorProjManager::SplitClip(int timelineIndex, int track, int* clipIndex, int64_t time)
{
    if (timelineIndex < 0 || static_cast<size_t>(timelineIndex) >= m_timelineSet.timelines.size())
        return nullptr;
    TimelineItem& timeline = m_timelineSet.timelines[static_cast<size_t>(timelineIndex)];
    if (track < 0 || static_cast<size_t>(track) >= timeline.tracks.size())
        return nullptr;
    TrackItem& t = timeline.tracks[static_cast<size_t>(track)];
    if (t.record.Kind() != kTrackVideo && t.record.Kind() != kTrackAudio)
        return nullptr;
    for (size_t i = 0; i < t.clips.size(); ++i) {
        ClipItem& clip = t.clips[i];
        int64_t start = clip.record.Start();
        int64_t end = AddTimes(start, clip.record.Duration());
        // Both comparisons are strict, so a cut exactly on a clip's edge is refused and neither
        // half can end up with no duration. This also keeps the divisor d above zero.
        if (!(start < time && time < end))
            continue;
        int64_t d = clip.record.Duration();
        int64_t s = clip.record.SourceLength();
        // Source length and timeline duration can differ, so the cut is scaled into the source. A
        // clip starting at 1000 with duration 4000 and source length 8000, cut at 2000, gives
        // first = 8000 x 1000 / 4000 = 2000. The second half then starts at 2000 with duration
        // 3000, an in point 2000 further on and source length 6000.
        int64_t first = ScaleTime(s, time - start, d);
        // The plain copy brings over all record fields and settings, but shares the objects held
        // by pointer. CopyClip then replaces those with the copy's own, so both steps are needed,
        // in this order.
        ClipItem second = clip;
        CopyClip(clip, second);
        clip.record.SetDuration(time - start);
        clip.record.SetSourceLength(first);
        second.record.SetStart(time);
        second.record.SetDuration(end - time);
        second.record.SetInPoint(AddTimes(clip.record.InPoint(), first));
        // Taking the remainder rather than scaling again makes the two source lengths add up to
        // exactly the old one, whatever truncation took from the first.
        second.record.SetSourceLength(s - first);
        second.SyncSlots();
        if (clipIndex)
            *clipIndex = static_cast<int>(i);
        // The insert may reallocate the vector, so the reference clip must not be used after this
        // point.
        auto inserted = t.clips.insert(t.clips.begin() + static_cast<std::ptrdiff_t>(i + 1), std::move(second));
        SyncTrackCount(t);
        return &*inserted;
    }
    return nullptr;
}

// Sets the end of a picture clip and shifts the clips after it on the same track; other media
// kinds are refused. With start 2000 and duration 5000, a new end of 4000 gives duration 2000 and
// moves the followers by -3000. A new end of 2500 would give 500, which is raised to 1000, so they
// move by -4000.
BOOL CQorProjManager::TrimClip(int track, int clip, int64_t newEnd)
{
    TrackItem* t = GetTrack(track);
    ClipItem* c = GetClip(track, clip);
    if (!t || !c || c->record.MediaKind() != kMediaImage)
        return FALSE;
    // The following clips move by the duration's actual change, after the
    // shortest length is applied, so that no clip overlaps the next.
    int64_t oldDuration = c->record.Duration();
    int64_t duration = std::max(SubTimes(newEnd, c->record.Start()), kShortestPictureClip);
    int64_t delta = SubTimes(duration, oldDuration);
    c->record.SetDuration(duration);
    for (size_t i = static_cast<size_t>(clip) + 1; i < t->clips.size(); ++i) {
        ClipRecord& r = t->clips[i].record;
        r.SetStart(AddTimes(r.Start(), delta));
        // A follower below the shortest length is stretched to it, and the growth joins delta so
        // that the clips behind it make room. With delta -3000 and a follower of 400, the clip
        // grows by 600 and later clips move by -2400 only.
        if (r.Duration() < kShortestPictureClip) {
            int64_t grow = SubTimes(kShortestPictureClip, r.Duration());
            r.SetDuration(kShortestPictureClip);
            delta = AddTimes(delta, grow);
        }
    }
    return TRUE;
}

// Gives destination its own reader, pictures and settings objects in place of those shared with
// source. Of the record it sets just the media path, so callers first assign the whole ClipItem
// and then call this. SplitClip, MoveClip and InsertClipRange all work that way.
void CQorProjManager::CopyClip(const ClipItem& source, ClipItem& destination)
{
    destination.record.SetMediaPath(source.record.MediaPath().GetString());
    // A reader has one read position, so two clips sharing it would disturb each other. The copy
    // therefore drops the shared one and opens its own, but only if the source has a reader open.
    destination.reader.reset();
    if (source.reader) {
        bool own = source.record.OwnRecording() != 0;
        // Own recordings are opened without a temp folder and are not moved to the in point; other
        // media get both.
        destination.reader = m_media->OpenReader(source.record.MediaPath(), own, own ? CString() : m_tempFolder);
        if (destination.reader && !own)
            destination.reader->Seek(source.record.InPoint());
    }
    // The last frame is not carried over. The tail picture is dropped here too and made anew only
    // in the branch for clips that are not pictures.
    destination.lastFrame.reset();
    destination.tailPicture.reset();
    if (source.record.MediaKind() == kMediaImage) {
        // Resizing a picture to its own width and height serves as a way to duplicate it. The same
        // is done below for the tail picture, the thumbnail and the transition pictures.
        destination.picture = source.picture ? source.picture->Resized(source.picture->Width(), source.picture->Height())
                                             : nullptr;
    } else {
        if (source.picture)
            destination.picture = source.picture->Resized(source.picture->Width(), source.picture->Height());
        if (source.tailPicture)
            destination.tailPicture =
                source.tailPicture->Resized(source.tailPicture->Width(), source.tailPicture->Height());
    }
    if (source.thumbnail)
        destination.thumbnail = source.thumbnail->Resized(source.thumbnail->Width(), source.thumbnail->Height());
    // The blocks are values (copied with the clip); the objects beside them
    // are the copy's own.
    if (source.pipMotion)
        destination.pipMotion = std::make_shared<MotionState>(*source.pipMotion);
    if (source.pipMask)
        destination.pipMask = std::make_shared<PipMaskSettings>(*source.pipMask);
    if (source.transitionOutgoing)
        destination.transitionOutgoing = source.transitionOutgoing->Resized(source.transitionOutgoing->Width(),
                                                                            source.transitionOutgoing->Height());
    if (source.transitionIncoming)
        destination.transitionIncoming = source.transitionIncoming->Resized(source.transitionIncoming->Width(),
                                                                            source.transitionIncoming->Height());
    destination.SyncSlots();
}

// Takes the frame at the clip's in point as its picture and shrinks it to the thumbnail. It needs
// an open reader and media info, and does nothing without them. If the grab fails, picture becomes
// null while the former thumbnail stays.
void CQorProjManager::LoadClipThumbnail(ClipItem& clip)
{
    if (!clip.reader || !clip.mediaInfo.IsPresent())
        return;
    clip.picture = m_media->SeekAndGrab(clip.reader.get(), clip.mediaInfo.StreamIndex(), clip.record.InPoint());
    // The cached frame belongs to the former position, so it is dropped along with the old
    // picture.
    clip.lastFrame.reset();
    if (clip.picture)
        clip.thumbnail = clip.picture->Resized(kThumbnail, kThumbnail);
}

// Length for showing the timeline, never below 120000 (two minutes) while a timeline exists: a
// cached 45000 gives 120000, a cached 300000 gives 300000. A negative cached length is also
// corrected to 0 in the record. Because of the minimum, an empty timeline can't be recognised from
// this value; DeleteItemAndSave uses GetTimelineDuration for that.
int64_t CQorProjManager::GetTimelineLength()
{
    TimelineItem* timeline = GetCurrentTimeline();
    if (!timeline)
        return 0;
    if (timeline->record.CachedLength() < 0)
        timeline->record.SetCachedLength(0);
    return std::max<int64_t>(timeline->record.CachedLength(), 120000);
}

// Finds where a clip may go on a track. With flag 0, a time inside a clip is moved to that clip's
// end: with a clip from 0 to 3000, time 1000 gives 3000. With another flag the time stays as it
// is. The result is -1 for a missing timeline or track, or when a clip without duration starts
// exactly at time.
int64_t CQorProjManager::FindInsertTime(int64_t time, int track, TimelineItem* timeline, int flag)
{
    if (!timeline || track < 0 || static_cast<size_t>(track) >= timeline->tracks.size())
        return -1;
    int64_t result = time;
    for (const ClipItem& clip : timeline->tracks[static_cast<size_t>(track)].clips) {
        int64_t start = clip.record.Start();
        int64_t duration = clip.record.Duration();
        if (duration > 0) {
            int64_t end = AddTimes(start, duration);
            // The test uses the requested time and not the result so far, so the search doesn't
            // hop on from one clip's end to the next. If several clips match, the last one
            // decides.
            if (start <= time && time < end && flag == 0)
                result = end;
        } else if (start == time) {
            result = -1;
        }
    }
    return result;
}

// Adds a probed record to the current track, provided the track suits its kind: sound on audio
// tracks, movies and pictures on video tracks. A record that doesn't match is passed over
// silently, and AddMediaFile relies on this when it offers both the picture and the sound of a
// movie.
void CQorProjManager::AddClipAtCurrentTime(const CString& path, const ClipItem& record)
{
    TimelineItem* timeline = GetCurrentTimeline();
    TrackItem* track = GetCurrentTrack();
    if (!timeline || !track)
        return;
    // Flag 1 keeps the current time even inside a clip; placing the clip among its neighbours is
    // left to InsertClipIntoTrack. The lower bound turns an answer of -1 into 0.
    int64_t t = std::max<int64_t>(FindInsertTime(m_currentTime, m_currentTrack, timeline, 1), 0);
    int8_t kind = record.record.MediaKind();
    if (kind == kMediaAudio && track->record.Kind() == kTrackAudio)
        AddAudioClip(kind, record, t, path, record.record.InPoint(), record.record.SourceLength());
    else if ((kind == kMediaVideo || kind == kMediaImage) && track->record.Kind() == kTrackVideo)
        AddVideoClip(kind, record, t, path, record.record.InPoint(), record.record.SourceLength());
}

// Builds a movie or picture clip, opens its media, takes its first picture and inserts it into the
// current track. For a movie it also leaves its end time, path and index in the m_lastAddedClip
// members, which GrabLastClipTail and AddMediaFile read afterwards.
void CQorProjManager::AddVideoClip(int kind, const ClipItem& record, int64_t start, const CString& path,
                                   int64_t inPoint, int64_t length)
{
    TimelineItem* timeline = GetCurrentTimeline();
    if (!timeline)
        return;
    ClipItem clip;
    clip.record.SetStart(start);
    clip.record.SetInPoint(inPoint);
    clip.record.SetMediaPath(path.GetString());
    if (kind == kMediaVideo) {
        clip.record.SetMediaKind(kMediaVideo);
        int64_t source = record.record.SourceLength();
        clip.record.SetSourceLength(source);
        clip.record.SetDuration(std::min(length, source));
        clip.mediaInfo = record.mediaInfo;
        bool own = IsOwnRecordingPath(path);
        clip.record.SetOwnRecording(own ? 1 : 0);
        clip.reader = m_media->OpenReader(path, own, m_tempFolder);
        // An own recording starts from its beginning, other media from the in point.
        if (clip.reader)
            clip.reader->Seek(own ? 0 : inPoint);
        clip.picture = m_media->SeekAndGrab(clip.reader.get(), clip.mediaInfo.StreamIndex(), inPoint);
        if (clip.picture)
            clip.thumbnail = clip.picture->Resized(kThumbnail, kThumbnail);
        int64_t end = AddTimes(inPoint, clip.record.Duration());
        int64_t sourceEnd = AddTimes(inPoint, source);
        float fps = clip.mediaInfo.FramesPerSecond();
        // A clip that runs to the end of its source has no frame at the end time itself, so the
        // time is put back by one frame. At 25 fps, with in point 0 and source length 10000, that
        // gives 10000 - 40 = 9960. The fps test also avoids a division by zero when the rate is
        // unknown.
        if (end >= sourceEnd && !own && fps > 0)
            end = AddTimes(sourceEnd, -HeldInt<int64_t>(1000.0 / fps));
        m_lastAddedClipEnd = end;
        m_lastAddedClipPath = path;
        // The index isn't known until the clip has been inserted, so it is marked as unset here
        // and looked up below.
        m_lastAddedClipIndex = -1;
        // The first movie gives the timeline its video header; once a width is set, later movies
        // leave it alone. The size test ensures that the media info holds a whole header before
        // its bytes are read.
        if (timeline->record.Width() <= 0 && clip.mediaInfo.bytes.size() >= TimelineRecord::kVideoHeaderSize)
            timeline->record.SetVideoHeader(clip.mediaInfo.bytes.data());
    } else {
        clip.record.SetMediaKind(kMediaImage);
        clip.record.SetSourceLength(length);
        clip.record.SetDuration(length);
        std::shared_ptr<GdiplusClipPicture> picture = LoadClipPicture(path);
        clip.picture = picture;
        if (picture) {
            clip.thumbnail = picture->Resized(kThumbnail, kThumbnail);
            // A still picture looks the same at its end as at its start, so both members share one
            // object.
            clip.tailPicture = picture;
        }
    }
    ClipVideoSettings& settings = clip.videoSettings.emplace();
    // Clips on tracks other than the first lie over the main picture. They get a smaller default
    // rectangle if the settings give none with an area, and picture-in-picture settings with the
    // first motion and mask names.
    if (m_currentTrack != 0) {
        PercentRect dest = settings.DestinationRect();
        if (!(dest.width > 0 && dest.height > 0))
            settings.SetDestinationRect({20, 20, 60, 60});
        ClipPipSettings& pip = clip.pip.emplace();
        pip.SetMotionName(m_effects->FirstMotionName().GetString());
        pip.SetMaskName(m_effects->FirstMaskName().GetString());
    }
    clip.SyncSlots();
    // The clip is moved into the track next and may land at any index. The reader's address
    // survives the move, so it is kept to recognise the clip afterwards.
    ClipReader* reader = clip.reader.get();
    InsertClipIntoTrack(m_currentTrack, timeline, std::move(clip));
    if (kind == kMediaVideo && GetCurrentTrack()) {
        const std::vector<ClipItem>& clips = GetCurrentTrack()->clips;
        for (size_t i = 0; i < clips.size(); ++i)
            if (clips[i].reader.get() == reader)
                m_lastAddedClipIndex = static_cast<int>(i);
    }
    UpdateTimelineLength();
}

// Builds a sound clip on the current track with volume and speed at 100. Unlike AddVideoClip it
// opens no reader and takes length for both source length and duration, so a caller shortens the
// sound by setting the record's source length.
void CQorProjManager::AddAudioClip(int kind, const ClipItem& record, int64_t start, const CString& path,
                                   int64_t inPoint, int64_t length)
{
    TimelineItem* timeline = GetCurrentTimeline();
    if (!timeline)
        return;
    ClipItem clip;
    clip.record.SetStart(start);
    clip.record.SetMediaKind(kind == kMediaVideo ? kMediaVideo : kMediaAudio);
    clip.record.SetAudioAdderMark(1);
    clip.record.SetInPoint(inPoint);
    clip.record.SetSourceLength(length);
    clip.record.SetDuration(length);
    clip.record.SetMediaPath(path.GetString());
    clip.mediaInfo = record.mediaInfo;
    ClipAudioSettings& audio = clip.audioSettings.emplace();
    audio.SetVolume(100);
    audio.SetSpeed(100);
    clip.SyncSlots();
    InsertClipIntoTrack(m_currentTrack, timeline, std::move(clip));
    UpdateTimelineLength();
    // The first sound gives the timeline its audio format; a bit depth already set is kept. The
    // size test matches the 68 bytes that are copied.
    if (timeline->record.BitsPerSample() <= 0 && record.mediaInfo.bytes.size() >= 68)
        timeline->record.CopyIn<116, 68>(record.mediaInfo.bytes.data());
}

// Replaces the open project with one made from a media file. The old project is closed before the
// file is probed, so on FALSE it is already gone and the new default timeline stays empty.
BOOL CQorProjManager::NewProjectFromMedia(const CString& path)
{
    CloseProject();
    CreateDefaultTimeline();
    std::vector<ClipItem> records;
    ProbeMediaFile(path, records);
    if (records.empty())
        return FALSE;
    AddClipAtCurrentTime(path, records[0]);
    TimelineItem* timeline = GetCurrentTimeline();
    // The timeline takes its frame rate from the movie, so that producing doesn't start from the
    // default rate.
    if (timeline && records[0].record.MediaKind() == kMediaVideo)
        timeline->record.SetFramesPerSecond(records[0].mediaInfo.FramesPerSecond());
    if (records.size() > 1 && records[1].record.MediaKind() == kMediaAudio)
        AddClipAtCurrentTime(path, records[1]);
    // Done last, so that the steps of building the project can't be undone one by one.
    ResetUndoHistory();
    return TRUE;
}

// Makes a project from a recording, then adds a quiz track behind the existing tracks. The quiz
// part runs even if the media part failed; the returned value tells only about the media part.
BOOL CQorProjManager::NewProjectFromRecording(const CString& path)
{
    const BOOL result = NewProjectFromMedia(path);
    m_quizzes.clear();
    if (TimelineItem* timeline = GetCurrentTimeline())
        InsertTrack(static_cast<int>(timeline->tracks.size()), kTrackQuiz, timeline);
    // The recording's survey list becomes the quiz list.
    CQorDecoder recording;
    recording.m_path = path;
    recording.m_tempFolder = m_tempFolder;
    // Without a configured temp folder the system's is used, and the current folder if that can't
    // be obtained.
    if (recording.m_tempFolder.IsEmpty()) {
        char buffer[MAX_PATH] = {};
        recording.m_tempFolder = GetTempPathA(MAX_PATH, buffer) > 0 ? buffer : ".";
    }
    recording.Reset();
    // The quiz list was cleared above, so it stays empty if the recording can't be opened.
    if (recording.Open())
        m_quizzes = recording.m_surveyList;
    recording.Close();
    return result;
}

// Adds a probed record at the current time with the first track of the
// record's kind (video or audio) as the current track for the add; the
// current track is restored afterwards.
void CQorProjManager::AddClipOnTrackOfItsKind(const CString& path, const ClipItem& record)
{
    TimelineItem* timeline = GetCurrentTimeline();
    if (!timeline)
        return;
    // Anything that isn't sound, still pictures included, goes to a video track.
    const int8_t wanted = record.record.MediaKind() == kMediaAudio ? kTrackAudio : kTrackVideo;
    for (size_t i = 0; i < timeline->tracks.size(); ++i) {
        if (timeline->tracks[i].record.Kind() != wanted)
            continue;
        // AddClipAtCurrentTime and the add methods below it take their track from m_currentTrack,
        // not from a parameter, so the member is switched for the duration of the call.
        const int saved = m_currentTrack;
        m_currentTrack = static_cast<int>(i);
        AddClipAtCurrentTime(path, record);
        m_currentTrack = saved;
        return;
    }
}

// Starts a new project holding a single clip. A movie also gets sound: its own if probing finds a
// sound stream as the second record, otherwise that of soundPath if this file exists. Other clips
// are added alone.
BOOL CQorProjManager::NewProjectFromClip(const ClipItem& clip, const CString& soundPath, const CString&)
{
    ResetProject();
    CreateDefaultTimeline();
    const CString path = clip.record.MediaPath();
    if (clip.record.MediaKind() != kMediaVideo) {
        AddClipOnTrackOfItsKind(path, clip);
        return TRUE;
    }
    AddClipOnTrackOfItsKind(path, clip);
    std::vector<ClipItem> records;
    ProbeMediaFile(path, records);
    if (records.size() < 2 && !soundPath.IsEmpty() && GetFileAttributesA(soundPath) != INVALID_FILE_ATTRIBUTES) {
        std::vector<ClipItem> sound;
        ProbeAudioFile(soundPath, sound);
        if (!sound.empty()) {
            ClipItem record = sound[0];
            // AddAudioClip takes the source length as the duration, so this makes the sound as
            // long as the picture.
            record.record.SetSourceLength(clip.record.Duration());
            AddClipOnTrackOfItsKind(soundPath, record);
        }
    } else if (records.size() >= 2 && records[1].record.MediaKind() == kMediaAudio) {
        ClipItem record = records[1];
        record.record.SetStart(clip.record.Start());
        AddClipOnTrackOfItsKind(path, record);
    }
    return TRUE;
}

// Adds a file to the current track at the current time; flag values other than 1 are refused. TRUE
// means that the file was handed on, not that a clip was added, since records that don't suit the
// track are passed over.
BOOL CQorProjManager::AddMediaFile(int flag, const CString& path)
{
    if (flag != 1)
        return FALSE;
    std::vector<ClipItem> records;
    int type = GetMediaType(path);
    if (type == kMediaAudio) {
        ProbeAudioFile(path, records);
    } else if (type == kMediaVideo) {
        ProbeMediaFile(path, records);
    } else {
        // Whatever isn't sound or a movie is treated as a still picture and shown for 5000, that
        // is five seconds.
        ClipItem picture;
        picture.record.SetMediaKind(kMediaImage);
        picture.record.SetSourceLength(5000);
        picture.record.SetMediaPath(path.GetString());
        records.push_back(std::move(picture));
    }
    const TrackItem* track = GetCurrentTrack();
    // Taken before the add, so that the growth of the track can show afterwards whether the
    // picture was really inserted.
    const bool onVideoTrack = track && track->record.Kind() == kTrackVideo;
    const size_t clipsBefore = track ? track->clips.size() : 0;
    AddClipList(records, path);
    // A movie's sound goes with its picture: a movie added to a video track
    // gets its sound on the first audio track, from the start the picture
    // got and as long as it, so that producing or playing the project
    // sounds it (the compositor sounds the audio tracks only).
    track = GetCurrentTrack();
    // The last added index may stem from an earlier add, so it is trusted only if the track has
    // grown and the index lies within it.
    if (type == kMediaVideo && onVideoTrack && records.size() >= 2 &&
        records[0].record.MediaKind() == kMediaVideo && records[1].record.MediaKind() == kMediaAudio && track &&
        track->clips.size() > clipsBefore && m_lastAddedClipIndex >= 0 &&
        static_cast<size_t>(m_lastAddedClipIndex) < track->clips.size()) {
        // Copied by value, because adding the sound changes the timeline's clips.
        const ClipRecord picture = track->clips[static_cast<size_t>(m_lastAddedClipIndex)].record;
        ClipItem sound = records[1];
        sound.record.SetInPoint(picture.InPoint());
        sound.record.SetSourceLength(picture.Duration());
        const int64_t savedTime = m_currentTime;
        const int savedClip = m_currentClip;
        // The add places clips at m_currentTime, so the picture's start is put there for the call.
        // The time and the current clip are restored afterwards, leaving the user's position and
        // selection as they were after the picture.
        m_currentTime = picture.Start();
        AddClipOnTrackOfItsKind(path, sound);
        m_currentTime = savedTime;
        m_currentClip = savedClip;
    }
    return TRUE;
}

// Offers each record at the same current time; AddClipAtCurrentTime keeps those that suit the
// current track.
void CQorProjManager::AddClipList(const std::vector<ClipItem>& records, const CString& path)
{
    for (const ClipItem& record : records)
        AddClipAtCurrentTime(path, record);
}

// Deletes a timeline item through DeleteDecorationItem and returns that call's result. On clip
// tracks the timeline length may have changed, so it is refreshed first, and the current time goes
// back to 0 once nothing is left to play.
BOOL CQorProjManager::DeleteItemAndSave(const CString& workFolder, const TimelineRowItem& item)
{
    TimelineItem* timeline = GetCurrentTimeline();
    const BOOL saved = DeleteDecorationItem(m_currentTrack, timeline, item, m_timelinePath, workFolder);
    TrackItem* track = GetCurrentTrack();
    if (track && (track->record.Kind() == kTrackVideo || track->record.Kind() == kTrackAudio)) {
        UpdateTimelineLength();
        if (GetTimelineDuration() == 0)
            m_currentTime = 0;
    }
    CommitSelection();
    return saved;
}

// Lets go of the cached frame and the reader of the clip under time on each video track.
void CQorProjManager::ReleaseFramesAt(int64_t time)
{
    TimelineItem* timeline = GetCurrentTimeline();
    if (!timeline)
        return;
    for (size_t i = 0; i < timeline->tracks.size(); ++i) {
        if (timeline->tracks[i].record.Kind() != kTrackVideo)
            continue;
        ClipItem* clip = FindClipAt(static_cast<int>(i), time);
        if (!clip)
            continue;
        clip->lastFrame.reset();
        // A reader that an undo snapshot still holds stays open for it.
        if (clip->reader && clip->reader.use_count() == 1)
            clip->reader->Close();
        // Drops this clip's hold on the reader in either case; a snapshot's hold keeps the object
        // alive.
        clip->reader.reset();
    }
}

// Moves a clip, or copies it if copyFlag is set, to an index on a track and returns it at its new
// place. When moving within one track, position counts the clips left after the removal: the first
// of three clips goes to the end with position 2.
ClipItem* CQorProjManager::MoveClip(int track, int clip, int destTrack, int position, BOOL copyFlag)
{
    TimelineItem* timeline = GetCurrentTimeline();
    TrackItem* source = GetTrack(track);
    ClipItem* c = GetClip(track, clip);
    if (!timeline || !source || !c || !GetTrack(destTrack))
        return nullptr;
    // Taken before the erase below, after which c no longer points to this clip.
    ClipItem moved = *c;
    if (copyFlag) {
        CopyClip(*c, moved);
    } else {
        // Closes the gap by laying the following clips end to end from the removed clip's start.
        // With clips at 0, 2000 and 5000, removing the second puts the third at 2000.
        int64_t next = c->record.Start();
        source->clips.erase(source->clips.begin() + clip);
        for (size_t i = static_cast<size_t>(clip); i < source->clips.size(); ++i) {
            source->clips[i].record.SetStart(next);
            next = AddTimes(next, source->clips[i].record.Duration());
        }
        SyncTrackCount(*source);
    }
    TrackItem& dest = *GetTrack(destTrack);
    if (position < 0 || static_cast<size_t>(position) > dest.clips.size())
        return nullptr;
    // The clip starts where the one before it ends, or at 0 when it becomes the first.
    int64_t start = 0;
    if (position > 0)
        start = AddTimes(dest.clips[static_cast<size_t>(position) - 1].record.Start(),
                         dest.clips[static_cast<size_t>(position) - 1].record.Duration());
    moved.record.SetStart(start);
    // Read before the insert, since moved is emptied by std::move; the later clips are shifted by
    // this amount.
    int64_t duration = moved.record.Duration();
    auto inserted = dest.clips.insert(dest.clips.begin() + position, std::move(moved));
    for (auto it = inserted + 1; it != dest.clips.end(); ++it)
        it->record.SetStart(AddTimes(it->record.Start(), duration));
    SyncTrackCount(dest);
    return &*inserted;
}

// Copies the part of a clip between the timeline times t1 and t2 in front of the clip at position
// on destTrack. The source clip keeps its length, and later clips on the destination move back by
// t2 - t1.
ClipItem* CQorProjManager::InsertClipRange(int track, int clip, int64_t t1, int64_t t2, int destTrack, int position)
{
    ClipItem* c = GetClip(track, clip);
    TrackItem* dest = GetTrack(destTrack);
    if (!c || !dest || t2 <= t1)
        return nullptr;
    // An empty track accepts position 0 only. Otherwise position must name an existing clip, whose
    // start the new one takes over, so this method doesn't append behind the last clip.
    if (dest->clips.empty() ? position != 0 : (position < 0 || static_cast<size_t>(position) >= dest->clips.size()))
        return nullptr;
    // The destination may be the source's own track, where the insert would invalidate c.
    // Everything needed from it is therefore copied or read beforehand.
    ClipItem range = *c;
    CopyClip(*c, range);
    int64_t s = c->record.SourceLength();
    int64_t d = c->record.Duration();
    int64_t length = SubTimes(t2, t1);
    range.record.SetStart(dest->clips.empty() ? 0 : dest->clips[static_cast<size_t>(position)].record.Start());
    range.record.SetDuration(length);
    // The range is scaled into the source as in SplitClip. For a clip with start 1000, duration
    // 4000, source length 8000 and in point 500, the range 2000 to 3000 gets in point 500 + 8000 x
    // 1000 / 4000 = 2500 and source length 2000.
    range.record.SetInPoint(AddTimes(c->record.InPoint(), ScaleTime(SubTimes(t1, c->record.Start()), s, d)));
    range.record.SetSourceLength(ScaleTime(length, s, d));
    auto inserted = dest->clips.insert(dest->clips.begin() + position, std::move(range));
    for (auto it = inserted + 1; it != dest->clips.end(); ++it)
        it->record.SetStart(AddTimes(it->record.Start(), length));
    SyncTrackCount(*dest);
    return &*inserted;
}

// Path of a clip's media, or an empty string if there is no such clip. It is also empty while the
// first track has no clips, whichever track is asked for.
CString CQorProjManager::GetClipPath(int track, int clip)
{
    TimelineItem* timeline = GetCurrentTimeline();
    if (!timeline || timeline->tracks.empty() || timeline->tracks[0].clips.empty())
        return CString();
    ClipItem* c = GetClip(track, clip);
    return c ? c->record.MediaPath() : CString();
}

// Gives a key of the current zoom and pan entry the effect of another key: id, name and
// parameters. The target's other fields stay unchanged.
void CQorProjManager::SetZoomPanKeyEffect(const ZoomPanKeyItem& key, int keyIndex)
{
    int entry = GetCurrentZoomPanIndex();
    if (entry < 0 || static_cast<size_t>(entry) >= m_zoomPans.size())
        return;
    std::vector<ZoomPanKeyItem>& keys = m_zoomPans[static_cast<size_t>(entry)].keys;
    if (keyIndex < 0 || static_cast<size_t>(keyIndex) >= keys.size())
        return;
    ZoomPanKeyItem& target = keys[static_cast<size_t>(keyIndex)];
    target.record.SetEffectId(key.record.EffectId());
    target.record.SetEffectName(key.record.EffectName().GetString());
    // The parameters are duplicated, so that a later change to one key doesn't show in the other.
    // The size in the record must follow the new block and is 0 without one.
    target.params = key.params ? std::make_shared<std::vector<uint8_t>>(*key.params) : nullptr;
    target.record.SetParamSize(target.params ? static_cast<int32_t>(target.params->size()) : 0);
}

// Takes the clip's last picture anew from its media, through the open reader or, without one,
// straight from the file.
void CQorProjManager::GrabClipTail(ClipItem& clip)
{
    clip.tailPicture.reset();
    int64_t end = AddTimes(clip.record.InPoint(), clip.record.Duration());
    int64_t sourceEnd = AddTimes(clip.record.InPoint(), clip.record.SourceLength());
    float fps = clip.mediaInfo.FramesPerSecond();
    // At the very end of the source the time is put back by three frames, where AddVideoClip uses
    // one. At 30 fps a source end of 10000 becomes 10000 - 100 = 9900.
    if (end >= sourceEnd && !clip.record.OwnRecording() && fps > 0)
        end = AddTimes(sourceEnd, -HeldInt<int64_t>(3000.0 / fps));
    int stream = clip.mediaInfo.StreamIndex();
    clip.tailPicture = clip.reader ? m_media->SeekAndGrab(clip.reader.get(), stream, end)
                                   : m_media->GrabFrame(clip.record.MediaPath(), nullptr, stream, end);
}

// Takes the tail picture of the clip AddVideoClip added last, at the end time worked out there.
// The track or its clips may have changed since, so the path is compared to make sure the index
// still leads to a clip of that file.
void CQorProjManager::GrabLastClipTail()
{
    ClipItem* clip = GetClip(m_currentTrack, m_lastAddedClipIndex);
    if (!clip || !clip->reader || clip->record.MediaPath().CompareNoCase(m_lastAddedClipPath) != 0)
        return;
    clip->tailPicture = m_media->SeekAndGrab(clip->reader.get(), clip->mediaInfo.StreamIndex(), m_lastAddedClipEnd);
}

void CQorProjManager::LoadShapeTable(const CString& path)
{
    // Emptied first, so that rows of a table loaded earlier don't remain.
    for (CStringArray* column : {&m_shapeIds, &m_shapeSecondColumn, &m_shapePaths})
        column->RemoveAll();
    LoadTabTable(path, m_shapeColumns);
}

// ---- Visible items ----

namespace {

// The start belongs to the item and the end doesn't. Of two adjoining clips, 0 to 2000 and 2000 to
// 4000, just the second is visible at 2000.
bool VisibleAt(int64_t start, int64_t duration, int64_t t)
{
    return start <= t && t < AddTimes(start, duration);
}

} // namespace

// Appends references to the items of one kind that are visible at the current time; the list isn't
// cleared first. A reference holds start and identifier rather than a pointer, and the FindVisible
// methods below turn it back into the item. For captions and callouts this also updates the first
// and last active indexes.
void CQorProjManager::CollectVisible(std::vector<VisibleItemRef>& list, int kind)
{
    TimelineItem* timeline = GetCurrentTimeline();
    int64_t t = m_currentTime;
    if (timeline) {
        for (size_t i = 0; i < timeline->tracks.size(); ++i) {
            const TrackItem& track = timeline->tracks[i];
            if (track.record.Kind() != kind)
                continue;
            // The first track is left out: its clips form the main picture, and only those on
            // higher tracks are placed as overlays.
            if (kind == kTrackVideo && i > 0) {
                for (const ClipItem& clip : track.clips) {
                    // Stopping at the first later start relies on the clips being in order of
                    // start time. The caption and callout loops below rely on the same order.
                    if (clip.record.Start() > t)
                        break;
                    if (VisibleAt(clip.record.Start(), clip.record.Duration(), t))
                        list.push_back({VisibleItemRef::kClip, static_cast<int>(i), clip.record.Start(), 0});
                }
            } else if (kind == kTrackCaption) {
                // Set back to -1 on each pass, so that both indexes stay unset when no caption is
                // visible.
                m_firstActiveCaption = m_lastActiveCaption = -1;
                for (size_t c = 0; c < m_captions.size(); ++c) {
                    const CaptionRecord& r = m_captions[c].record;
                    if (r.Start() > t)
                        break;
                    if (VisibleAt(r.Start(), r.Duration(), t)) {
                        // Captions and callouts live in lists of the project and not in a track,
                        // hence track -1. The identifier tells apart items with the same start.
                        list.push_back({VisibleItemRef::kCaption, -1, r.Start(), r.I32<8>()});
                        if (m_firstActiveCaption < 0)
                            m_firstActiveCaption = static_cast<int>(c);
                        m_lastActiveCaption = static_cast<int>(c);
                    }
                }
            }
        }
    }
    if (kind == kTrackCallout) {
        if (m_firstActiveCallout < 0 && !m_callouts.empty())
            m_firstActiveCallout = 0;
        // The search begins at the first active callout and not at the list's start, so callouts
        // before that index are not looked at.
        for (size_t c = static_cast<size_t>(std::max(m_firstActiveCallout, 0)); c < m_callouts.size(); ++c) {
            const CalloutRecord& r = m_callouts[c].record;
            if (r.Start() > t)
                break;
            if (VisibleAt(r.Start(), r.Duration(), t)) {
                list.push_back({VisibleItemRef::kCallout, -1, r.Start(), r.Identifier()});
                m_lastActiveCallout = static_cast<int>(c);
            }
        }
    }
}

void CQorProjManager::CollectVisibleRects(std::vector<VisibleItemRef>& list, int kind)
{
    CollectVisible(list, kind);
}

void CQorProjManager::CollectVisibleItems(std::vector<VisibleItemRef>& list, int kind)
{
    CollectVisible(list, kind);
}

// Resolves a clip reference by track and start time. Changing a clip's start makes older
// references miss it, so they have to be collected again after such an edit.
ClipItem* CQorProjManager::FindVisibleClip(const VisibleItemRef& ref)
{
    if (ref.what != VisibleItemRef::kClip)
        return nullptr;
    TrackItem* track = GetTrack(ref.track);
    if (!track)
        return nullptr;
    for (ClipItem& clip : track->clips)
        if (clip.record.Start() == ref.start)
            return &clip;
    return nullptr;
}

// Resolves a callout reference by start and identifier. The pointer refers into m_callouts and
// lasts only until that list changes.
CalloutItem* CQorProjManager::FindVisibleCallout(const VisibleItemRef& ref)
{
    if (ref.what != VisibleItemRef::kCallout)
        return nullptr;
    int i = FindRecordByKey(m_callouts, ref.start, ref.identifier);
    return i < 0 ? nullptr : &m_callouts[static_cast<size_t>(i)];
}

CaptionItem* CQorProjManager::FindVisibleCaption(const VisibleItemRef& ref)
{
    if (ref.what != VisibleItemRef::kCaption)
        return nullptr;
    int i = FindRecordByKey(m_captions, ref.start, ref.identifier);
    return i < 0 ? nullptr : &m_captions[static_cast<size_t>(i)];
}

// Rectangle of a visible item in percent. Each finder turns down references of another kind, so
// they can simply be tried in turn. There is no value if the item is gone or a clip has no video
// settings.
std::optional<PercentRect> CQorProjManager::GetVisibleRect(const VisibleItemRef& ref)
{
    if (ClipItem* clip = FindVisibleClip(ref))
        return clip->videoSettings ? std::optional<PercentRect>(clip->videoSettings->DestinationRect()) : std::nullopt;
    if (CalloutItem* callout = FindVisibleCallout(ref))
        return callout->record.Rect();
    if (CaptionItem* caption = FindVisibleCaption(ref))
        return caption->record.TextEffect().Rect();
    return std::nullopt;
}

// Counterpart of GetVisibleRect with the same lookup; FALSE means that nothing was changed.
BOOL CQorProjManager::SetVisibleRect(const VisibleItemRef& ref, const PercentRect& rect)
{
    if (ClipItem* clip = FindVisibleClip(ref)) {
        if (!clip->videoSettings)
            return FALSE;
        clip->videoSettings->SetDestinationRect(rect);
        return TRUE;
    }
    if (CalloutItem* callout = FindVisibleCallout(ref)) {
        callout->record.SetRect(rect);
        return TRUE;
    }
    if (CaptionItem* caption = FindVisibleCaption(ref)) {
        // This is a copy of the caption's text block, so the change takes effect only once the
        // block is stored back.
        TextEffectRecord text = caption->record.TextEffect();
        text.SetRect(rect);
        caption->record.SetTextEffect(text);
        return TRUE;
    }
    return FALSE;
}

std::optional<int32_t> CQorProjManager::GetVisibleRotation(const VisibleItemRef& ref)
{
    if (ClipItem* clip = FindVisibleClip(ref))
        return clip->videoSettings ? std::optional<int32_t>(clip->videoSettings->Rotation()) : std::nullopt;
    if (CalloutItem* callout = FindVisibleCallout(ref))
        return callout->record.Rotation();
    if (CaptionItem* caption = FindVisibleCaption(ref))
        return caption->record.Rotation();
    return std::nullopt;
}

// Stores the angle on whichever item the reference leads to. The value is passed on as given,
// without wrapping it into one turn here. A clip without video settings gives FALSE, as in
// SetVisibleRect.
BOOL CQorProjManager::SetVisibleRotation(const VisibleItemRef& ref, int32_t degrees)
{
    if (ClipItem* clip = FindVisibleClip(ref)) {
        if (!clip->videoSettings)
            return FALSE;
        clip->videoSettings->SetRotation(degrees);
        return TRUE;
    }
    if (CalloutItem* callout = FindVisibleCallout(ref)) {
        callout->record.SetRotation(degrees);
        return TRUE;
    }
    if (CaptionItem* caption = FindVisibleCaption(ref)) {
        caption->record.SetI32<340>(degrees);
        return TRUE;
    }
    return FALSE;
}
