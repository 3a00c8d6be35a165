// The manager's life cycle, accessors, and the track and clip arrays.
#include "QorProjManager.h"

#include "ProjectTime.h"
#include "ReUse/Guid.h"
#include "ReUse/QorMan/SurveyList.h"
#include "ReUse/TextFiles.h"

#include "Platform/Kernel/AfxTime.h"

#include <algorithm>

// Holds the open project's timelines in memory and edits them: each timeline has tracks, each
// track has clips with a start and duration in ms. Index lookups go from the current timeline to
// track to clip and yield null, 0 or -1 when a step fails; the array editors, DeleteClip aside,
// take the timeline to change as a pointer. They save nothing, notify no view and take no undo
// snapshot. They also leave the timeline's cached length alone, so UpdateTimelineLength must run
// after an edit before GetTimelineDuration reflects it. Returned pointers lead into vectors, so do
// not keep one across an insert or removal.
const char* const kCalloutKindTextBox = "8E9DD123_5DE4_4116_B854_BF0950FD0026";
const char* const kCalloutKindPicture = "8E9DD123_5DE4_4116_B854_BF0950FD0028";

namespace {

// In ms. This is a floor for the value UpdateTimelineLength returns, not for the length it caches.
constexpr int64_t kShortestReportedLength = 120000;

// "Untitled" followed by the local time as "%Y-%m-%d_%H%M%S".
CString UntitledProjectName()
{
    // The time stops at whole seconds, so two calls within the same second give the same name.
    return CString("Untitled") + CTime::GetCurrentTime().Format("%Y-%m-%d_%H%M%S");
}

// A GUID text without its dashes.
CString PlainGuid()
{
    CString guid = NewGuidString();
    guid.Remove('-');
    return guid;
}

// The quiz list file is a survey list.
BOOL WriteQuizListFile(const CString& path, const std::vector<QuizItem>& quizzes)
{
    return SaveSurveyList(path, quizzes) ? TRUE : FALSE;
}

// The token depends on whether the track has clips, so this must run after the clip vector has
// changed, not before.
void SyncClipArrayToken(TrackItem& track)
{
    track.record.SetClipArrayToken(SlotToken(track.record.ClipArrayToken(), !track.clips.empty()));
}

} // namespace

CQorProjManager::CQorProjManager()
    : m_media(&DefaultMediaServices()),
      m_effects(&DefaultFrameEffectServices()),
      m_cursorCodec(&DefaultCursorPictureCodec()),
      m_messenger(&DefaultViewMessenger()),
      m_quizListWriter(WriteQuizListFile)
{
    ResetState();
    // These arrays hold pointers to this object's own members, in the column order of the table.
    // They stay valid because the manager cannot be copied.
    for (CStringArray* column : {&m_shapeIds, &m_shapeSecondColumn, &m_shapePaths})
        m_shapeColumns.Add(column);
    for (CStringArray& column : m_secondTable)
        m_secondTableColumns.Add(&column);
    m_undoLimit = 10;
}

CQorProjManager::~CQorProjManager() = default;

void CQorProjManager::SetMediaServices(MediaServices* services)
{
    // Null selects the default, so the pointer is never null and GetMediaServices can dereference
    // it unchecked. The manager does not own the object.
    m_media = services ? services : &DefaultMediaServices();
}

void CQorProjManager::SetFrameEffects(FrameEffectServices* effects)
{
    m_effects = effects ? effects : &DefaultFrameEffectServices();
}

void CQorProjManager::SetCursorPictureCodec(CursorPictureCodec* codec)
{
    m_cursorCodec = codec ? codec : &DefaultCursorPictureCodec();
}

void CQorProjManager::SetViewMessenger(ViewMessenger* messenger)
{
    m_messenger = messenger ? messenger : &DefaultViewMessenger();
}

void CQorProjManager::SetQuizListWriter(QuizListWriter writer)
{
    // Calling an empty std::function throws, so an empty writer is replaced here and not tested
    // for at each save.
    m_quizListWriter = writer ? std::move(writer) : QuizListWriter(WriteQuizListFile);
}

// Puts names, paths, selection and canvas size back to their start values and empties the live
// timelines. It closes no reader and keeps the decoration lists and the undo and redo stacks;
// CloseProject deals with those.
void CQorProjManager::ResetState()
{
    m_projectName = UntitledProjectName();
    // The name must be set first, as it serves as both folder and file name:
    // "Untitled2030-01-31_120000" gives a folder of that name under Proj, with
    // "Untitled2030-01-31_120000.vdproj" in it. The program folder is read now, so a later change
    // to it does not move these paths.
    SetProjectPaths(m_programFolder + "\\Proj\\" + m_projectName, m_projectName);
    m_currentZoomPan = -1;
    m_spareFlag = 0;
    m_stillFrameFlags[0] = m_stillFrameFlags[1] = 1;
    m_playStateFlag = 1;
    m_firstActiveCallout = m_lastActiveCallout = -1;
    m_selectedCallout = m_selectedCaption = -1;
    m_firstActiveCaption = m_lastActiveCaption = -1;
    m_currentMarker = -1;
    m_openedClip = m_selectedQuiz = m_selectedCursorEffect = -1;
    m_currentTime = 0;
    m_currentTimeline = 0;
    m_currentTrack = 0;
    m_committedTime = -1;
    m_committedTimeline = -1;
    m_committedTrack = -1;
    m_cachedFrame.reset();
    m_canvasWidth = 640;
    m_canvasHeight = 360;
    m_timelineSet.header.Clear();
    m_timelineSet.timelines.clear();
}

void CQorProjManager::SetProjectPaths(const CString& projectFolder, const CString& projectName)
{
    m_projectFolder = projectFolder;
    m_projectName = projectName;
    CString base = projectFolder + "\\" + projectName;
    m_timelinePath = base + ".vdproj";
    m_calloutPath = base + ".cot";
    m_captionPath = base + ".cap";
    m_zoomPanPath = base + ".spe";
    m_cursorEffectPath = base + ".cse";
    m_quizPath = base + ".sqz";
    m_markerPath = base + ".mrk";
    m_transitionPath = base + ".tsn";
}

void CQorProjManager::CloseProject()
{
    // Snapshots go before the live set because they share its readers. FreeTimelineSet with flag 1
    // closes just the readers that the live set alone still holds, so a remaining snapshot would
    // keep them open.
    FreeRedoSnapshots();
    FreeUndoSnapshots();
    // Has to come before m_zoomPans is cleared, since flag 1 also releases the key data inside
    // those entries.
    FreeTimelineSet(m_timelineSet, 1);
    m_zoomPans.clear();
    m_cursorPictures.clear();
    m_callouts.clear();
    m_markers.clear();
    m_cursorEffects.clear();
    m_transitions.clear();
    m_clipBinItems.clear();
    m_captions.clear();
    m_secondCaptions.clear();
    m_pairs.clear();
    m_quizzes.clear();
    m_cachedFrame.reset();
}

void CQorProjManager::CreateDefaultTimeline()
{
    TimelineItem timeline;
    TimelineRecord& record = timeline.record;
    record.SetFramesPerSecond(15.0f);
    record.SetWidth(640);
    record.SetHeight(480);
    record.SetChannels(2);
    record.SetSampleRate(44100);
    // Reads back the channel count set above, so it must follow SetChannels: 2 channels give 16.
    record.SetBitsPerSample(record.Channels() * 8);
    const struct {
        int8_t kind;
        const char* name;
    } tracks[] = {{kTrackVideo, "Track1"}, {kTrackAudio, "Track2"}};
    for (const auto& t : tracks) {
        TrackItem& track = timeline.tracks.emplace_back();
        track.record.SetKind(t.kind);
        track.record.SetName(t.name);
    }
    // Must equal the number of rows in the table above.
    record.SetTrackCount(2);
    m_timelineSet.timelines.clear();
    m_timelineSet.timelines.push_back(std::move(timeline));
    m_timelineSet.header.SetCount(1);
    // Comes last because the live set at this moment becomes the state that undo returns to.
    ResetUndoHistory();
}

TimelineItem* CQorProjManager::GetCurrentTimeline()
{
    if (m_currentTimeline < 0 || static_cast<size_t>(m_currentTimeline) >= m_timelineSet.timelines.size())
        return nullptr;
    return &m_timelineSet.timelines[static_cast<size_t>(m_currentTimeline)];
}

TrackItem* CQorProjManager::GetTrack(int track)
{
    TimelineItem* timeline = GetCurrentTimeline();
    if (!timeline || track < 0 || static_cast<size_t>(track) >= timeline->tracks.size())
        return nullptr;
    return &timeline->tracks[static_cast<size_t>(track)];
}

ClipItem* CQorProjManager::GetClip(int track, int clip)
{
    TrackItem* t = GetTrack(track);
    if (!t || clip < 0 || static_cast<size_t>(clip) >= t->clips.size())
        return nullptr;
    return &t->clips[static_cast<size_t>(clip)];
}

int CQorProjManager::GetClipCount(int track)
{
    TrackItem* t = GetTrack(track);
    return t ? static_cast<int>(t->clips.size()) : 0;
}

int CQorProjManager::FindLastTrackOfKind(int8_t kind)
{
    TimelineItem* timeline = GetCurrentTimeline();
    if (!timeline)
        return -1;
    // Testing i before lowering it lets the unsigned index stop at 0 without wrapping. With video,
    // audio, video tracks, a search for video gives 2.
    for (size_t i = timeline->tracks.size(); i-- > 0;)
        if (timeline->tracks[i].record.Kind() == kind)
            return static_cast<int>(i);
    return -1;
}

int CQorProjManager::CountTracksOfKind(int8_t kind)
{
    TimelineItem* timeline = GetCurrentTimeline();
    if (!timeline)
        return 0;
    return static_cast<int>(std::count_if(timeline->tracks.begin(), timeline->tracks.end(),
                                          [kind](const TrackItem& t) { return t.record.Kind() == kind; }));
}

int CQorProjManager::FindClipIndexAt(int track, int64_t time)
{
    TrackItem* t = GetTrack(track);
    if (!t)
        return -1;
    for (size_t i = 0; i < t->clips.size(); ++i) {
        const ClipRecord& r = t->clips[i].record;
        // The start is inside the clip and the end is not: a clip at 1000 lasting 500 covers 1000
        // to 1499, and 1500 belongs to the next one. A clip of zero duration is never found.
        if (r.Start() <= time && AddTimes(r.Start(), r.Duration()) > time)
            return static_cast<int>(i);
    }
    return -1;
}

ClipItem* CQorProjManager::FindClipAt(int track, int64_t time)
{
    // A miss passes -1 on to GetClip, which turns it into null.
    return GetClip(track, FindClipIndexAt(track, time));
}

TrackItem* CQorProjManager::InsertTrack(int position, int8_t kind, TimelineItem* timeline)
{
    if (!timeline || timeline->tracks.size() >= TimelineSet::kMaxTracks)
        return nullptr;
    TrackItem track;
    track.record.SetIdentifier(PlainGuid());
    track.record.SetKind(kind);
    track.record.SetInsertedMark(255);
    track.record.SetZoomPanIndex(-1);
    // A negative position inserts at the front, one past the end appends. Tracks from here on move
    // up by one index, and indices stored elsewhere, such as m_currentTrack, are not adjusted.
    size_t at = std::clamp<size_t>(position < 0 ? 0 : static_cast<size_t>(position), 0, timeline->tracks.size());
    auto inserted = timeline->tracks.insert(timeline->tracks.begin() + static_cast<std::ptrdiff_t>(at), std::move(track));
    timeline->record.SetTrackCount(static_cast<int8_t>(timeline->tracks.size()));
    return &*inserted;
}

void CQorProjManager::RemoveTrack(int position, TimelineItem* timeline)
{
    if (!timeline || position < 0 || static_cast<size_t>(position) >= timeline->tracks.size())
        return;
    timeline->tracks.erase(timeline->tracks.begin() + position);
    timeline->record.SetTrackCount(static_cast<int8_t>(timeline->tracks.size()));
    timeline->record.SetTrackArrayToken(SlotToken(timeline->record.TrackArrayToken(), !timeline->tracks.empty()));
}

void CQorProjManager::InsertClipIntoTrack(int track, TimelineItem* timeline, ClipItem clip)
{
    if (!timeline || track < 0 || static_cast<size_t>(track) >= timeline->tracks.size())
        return;
    TrackItem& t = timeline->tracks[static_cast<size_t>(track)];
    std::vector<ClipItem>& clips = t.clips;
    // The new clip takes the place of the first clip that ends after its
    // start (and that clip's start); it and every later clip move back by
    // the duration of the clip placed before them.
    size_t at = clips.size();
    for (size_t i = 0; i < clips.size(); ++i) {
        // A clip that ends exactly at the new start is passed over, so the new clip lands behind
        // it.
        if (AddTimes(clips[i].record.Start(), clips[i].record.Duration()) > clip.record.Start()) {
            at = i;
            break;
        }
    }
    // When no clip ends after the new start, the clip is appended with its own start and
    // m_currentClip stays as it was.
    if (at < clips.size()) {
        m_currentClip = static_cast<int>(at);
        // With clips at 0 (1000 long) and 1000 (2000 long), a 500 ms clip asked for at 1200 takes
        // index 1 and start 1000, and the old second clip moves to 1500.
        clip.record.SetStart(clips[at].record.Start());
        int64_t next = AddTimes(clip.record.Start(), clip.record.Duration());
        // Starts are laid end to end from the new clip on, so gaps between the later clips close
        // as well.
        for (size_t i = at; i < clips.size(); ++i) {
            clips[i].record.SetStart(next);
            next = AddTimes(next, clips[i].record.Duration());
        }
    }
    clips.insert(clips.begin() + static_cast<std::ptrdiff_t>(at), std::move(clip));
    t.record.SetClipCount(static_cast<int32_t>(clips.size()));
    SyncClipArrayToken(t);
}

void CQorProjManager::ExtendClipAt(int track, TimelineItem* timeline, int64_t time, int64_t amount)
{
    if (!timeline || track < 0 || static_cast<size_t>(track) >= timeline->tracks.size())
        return;
    for (ClipItem& clip : timeline->tracks[static_cast<size_t>(track)].clips) {
        // Relies on the clips being sorted by start.
        if (clip.record.Start() > time)
            break;
        // The time must be the clip's exact start; a time inside the clip changes nothing. Source
        // length and duration grow together, while later clips keep their starts.
        if (clip.record.Start() == time) {
            clip.record.SetSourceLength(AddTimes(clip.record.SourceLength(), amount));
            clip.record.SetDuration(AddTimes(clip.record.Duration(), amount));
        }
    }
}

BOOL CQorProjManager::RemoveClipAt(int track, TimelineItem* timeline, int clip)
{
    if (!timeline || track < 0 || static_cast<size_t>(track) >= timeline->tracks.size())
        return FALSE;
    TrackItem& t = timeline->tracks[static_cast<size_t>(track)];
    if (t.clips.empty() || clip < 0 || static_cast<size_t>(clip) >= t.clips.size())
        return FALSE;
    // Read before the erase, because the followers move forward by this amount.
    int64_t duration = t.clips[static_cast<size_t>(clip)].record.Duration();
    t.clips.erase(t.clips.begin() + clip);
    // After the erase this index is the clip that followed. Removing a 500 ms clip at 1000 brings
    // the one at 1500 to 1000.
    for (size_t i = static_cast<size_t>(clip); i < t.clips.size(); ++i)
        t.clips[i].record.SetStart(t.clips[i].record.Start() - duration);
    t.record.SetClipCount(static_cast<int32_t>(t.clips.size()));
    SyncClipArrayToken(t);
    return TRUE;
}

BOOL CQorProjManager::DeleteClip(int track, int clip)
{
    ClipItem* c = GetClip(track, clip);
    if (!c)
        return FALSE;
    // The reader closes with the last clip that uses it.
    if (c->reader && c->reader.use_count() == 1)
        c->reader->Close();
    // Drops this clip's share even when the reader stays open for another holder, such as an undo
    // snapshot.
    c->reader.reset();
    return RemoveClipAt(track, GetCurrentTimeline(), clip);
}

BOOL CQorProjManager::DeleteClipAtTime(int track, TimelineItem* timeline, const TimelineRowItem& item)
{
    if (!timeline || track < 0 || static_cast<size_t>(track) >= timeline->tracks.size())
        return FALSE;
    const std::vector<ClipItem>& clips = timeline->tracks[static_cast<size_t>(track)].clips;
    // Only the item's start is compared, not its identifier or kind; the first clip with that
    // start goes.
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i].record.Start() == item.start)
            return RemoveClipAt(track, timeline, static_cast<int>(i));
    return FALSE;
}

int64_t CQorProjManager::GetTrackLength(int track)
{
    TrackItem* t = GetTrack(track);
    int64_t length = 0;
    if (t)
        for (const ClipItem& clip : t->clips)
            length = AddTimes(length, clip.record.Duration());
    return length;
}

int64_t CQorProjManager::UpdateTimelineLength()
{
    TimelineItem* timeline = GetCurrentTimeline();
    if (!timeline || timeline->tracks.empty())
        return kShortestReportedLength;
    int64_t longest = 0;
    for (size_t i = 0; i < timeline->tracks.size(); ++i)
        longest = std::max(longest, GetTrackLength(static_cast<int>(i)));
    // The true length is cached and the raised one returned: a longest track of 45000 stores 45000
    // and returns 120000.
    timeline->record.SetCachedLength(longest);
    return std::max(longest, kShortestReportedLength);
}

int64_t CQorProjManager::GetTimelineDuration()
{
    TimelineItem* timeline = GetCurrentTimeline();
    if (!timeline)
        return 0;
    // A negative cached length is corrected in the record itself, not just in the result. Nothing
    // is recomputed from the clips here.
    if (timeline->record.CachedLength() < 0)
        timeline->record.SetCachedLength(0);
    return timeline->record.CachedLength();
}

void CQorProjManager::LoadSecondTextTable(const CString& path)
{
    // The loader fills the two m_secondTable arrays through the pointers that the constructor
    // stored.
    LoadTabTable(path, m_secondTableColumns);
}
