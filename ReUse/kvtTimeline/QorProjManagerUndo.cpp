// Undo and redo: deep copies of the timeline set taken after edits. An undo
// or a redo puts the project back to a snapshot (a copy of it), saves the
// timeline file and tells the views. Also the freeing of a timeline set,
// which snapshots and the closing of a project use.
#include "QorProjManager.h"

namespace {

PicturePtr ClonePicture(const PicturePtr& picture)
{
    return picture ? picture->Resized(picture->Width(), picture->Height()) : nullptr;
}

} // namespace

void CQorProjManager::CopyTimelineSet(const TimelineSet& source, TimelineSet& destination)
{
    // Records, blocks and media information are values; the reader and the
    // cached frame stay shared with the source.
    destination = source;
    for (TimelineItem& timeline : destination.timelines)
        for (TrackItem& track : timeline.tracks)
            for (ClipItem& clip : track.clips) {
                bool tailIsPicture = clip.tailPicture && clip.tailPicture == clip.picture;
                clip.picture = ClonePicture(clip.picture);
                clip.tailPicture = tailIsPicture ? clip.picture : ClonePicture(clip.tailPicture);
                clip.thumbnail = ClonePicture(clip.thumbnail);
                clip.transitionOutgoing = ClonePicture(clip.transitionOutgoing);
                clip.transitionIncoming = ClonePicture(clip.transitionIncoming);
                if (clip.pipMotion)
                    clip.pipMotion = std::make_shared<MotionState>(*clip.pipMotion);
                if (clip.pipMask)
                    clip.pipMask = std::make_shared<PipMaskSettings>(*clip.pipMask);
            }
}

void CQorProjManager::ResetUndoHistory()
{
    m_undoStack.clear();
    m_redoStack.clear();
    m_undoBase = TimelineSet();
    CopyTimelineSet(m_timelineSet, m_undoBase);
}

void CQorProjManager::FreeTimelineSet(TimelineSet& set, int flag)
{
    // A reader shared by clips of the set is closed by the last of them; one
    // held outside the set (by a snapshot or a play item) stays open.
    if (flag == 1)
        for (TimelineItem& timeline : set.timelines)
            for (TrackItem& track : timeline.tracks)
                for (ClipItem& clip : track.clips) {
                    if (clip.reader && clip.reader.use_count() == 1)
                        clip.reader->Close();
                    clip.reader.reset();
                }
    FreeTimelineArrays(set, flag);
}

void CQorProjManager::FreeTimelineArrays(TimelineSet& set, int flag)
{
    // The clips own their pictures and blocks: they go with the arrays.
    set.timelines.clear();
    set.header.Clear();
    if (flag == 1)
        for (ZoomPanItem& entry : m_zoomPans)
            entry.keys.clear();
}

void CQorProjManager::FreeUndoSnapshots()
{
    for (TimelineSet& snapshot : m_undoStack)
        FreeTimelineSet(snapshot, 0);
    m_undoStack.clear();
    FreeTimelineSet(m_undoBase, 0);
}

void CQorProjManager::ResetProject()
{
    FreeRedoSnapshots();
    FreeUndoSnapshots();
    FreeTimelineArrays(m_timelineSet, 1);
    m_zoomPans.clear();
    m_callouts.clear();
    m_markers.clear();
    m_cursorEffects.clear();
    m_transitions.clear();
    m_clipBinItems.clear();
    m_captions.clear();
    m_secondCaptions.clear();
    m_pairs.clear();
    m_cachedFrame.reset();
}

void CQorProjManager::FreeRedoSnapshots()
{
    m_redoStack.clear();
}

BOOL CQorProjManager::PushUndoSnapshot()
{
    FreeRedoSnapshots();
    TimelineSet snapshot;
    CopyTimelineSet(m_timelineSet, snapshot);
    m_undoStack.push_back(std::move(snapshot));
    while (m_undoLimit >= 0 && m_undoStack.size() > static_cast<size_t>(m_undoLimit)) {
        // The snapshot pushed out is the oldest state still reachable; the
        // state before it is freed.
        FreeTimelineSet(m_undoBase, 0);
        m_undoBase = std::move(m_undoStack.front());
        m_undoStack.erase(m_undoStack.begin());
    }
    return TRUE;
}

BOOL CQorProjManager::Undo()
{
    if (m_undoStack.empty())
        return FALSE;
    m_redoStack.push_back(std::move(m_undoStack.back()));
    m_undoStack.pop_back();
    RestoreSnapshot(m_undoStack.empty() ? m_undoBase : m_undoStack.back());
    return TRUE;
}

BOOL CQorProjManager::Redo()
{
    if (m_redoStack.empty())
        return FALSE;
    m_undoStack.push_back(std::move(m_redoStack.back()));
    m_redoStack.pop_back();
    RestoreSnapshot(m_undoStack.back());
    return TRUE;
}

void CQorProjManager::RestoreSnapshot(const TimelineSet& snapshot)
{
    TimelineSet live;
    CopyTimelineSet(snapshot, live);
    // A video clip whose reader was released gets a new one.
    for (TimelineItem& timeline : live.timelines)
        for (TrackItem& track : timeline.tracks)
            for (ClipItem& clip : track.clips)
                if (!clip.reader && clip.record.MediaKind() == kMediaVideo && !clip.record.MediaPath().IsEmpty()) {
                    bool own = clip.record.OwnRecording() != 0;
                    clip.reader = m_media->OpenReader(clip.record.MediaPath(), own, m_tempFolder);
                    if (clip.reader)
                        clip.reader->Seek(own ? 0 : clip.record.InPoint());
                }
    m_timelineSet = std::move(live);
    if (m_currentTimeline >= static_cast<int>(m_timelineSet.timelines.size()))
        m_currentTimeline = 0;
    TimelineItem* timeline = GetCurrentTimeline();
    if (!timeline || m_currentTrack >= static_cast<int>(timeline->tracks.size()))
        m_currentTrack = 0;
    m_cachedFrame.reset();
    UpdateTimelineLength();
    SaveTimeline();
    CommitSelection();
    NotifyViews(kMsgDecorChanged, 0, 0);
    NotifyViews(kMsgFirstTrackEdited, 0, 0);
}
