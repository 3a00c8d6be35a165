// The playlist of a playback: one chain of play items per track with clips
// still to come, then one item per non-empty decoration list, each holding a
// private copy of that list.
#include "AVPlayer.h"
#include "ProjectTime.h"
#include "QorProjManager.h"

#include "Platform/Kernel/WinFile.h"
#include "ReUse/FolderPaths.h"

#include <cstring>

namespace {

// Unlike the media code's check of the same name, this one takes a whole path, compares with the
// dot kept and counts an exe in every case.
bool IsOwnRecordingExtension(const CString& path)
{
    CString ext = GetFileExtension(path);
    ext.MakeLower();
    return ext == ".trc" || ext == ".tav" || ext == ".exe";
}

} // namespace

// Appends to out without clearing it. The items are made with new and handed over as raw pointers,
// and nothing here frees them. They also point into the manager's tracks and clips, which must
// stay in place while the items are in use.
void CQorProjManager::BuildPlaylist(std::vector<PlayItem*>* out)
{
    TimelineItem* timeline = GetCurrentTimeline();
    if (!timeline || !out)
        return;
    // Written as a negated >= so that NaN is caught along with zero and negative rates; all of
    // them become 15.
    if (!(timeline->record.FramesPerSecond() >= 0.0001f))
        timeline->record.SetFramesPerSecond(15.0f);
    for (size_t i = 0; i < timeline->tracks.size(); ++i) {
        PlayItem* head = BuildTrackItems(&timeline->tracks[i]);
        if (!head)
            continue;
        for (PlayItem* item = head; item; item = item->next)
            item->trackIndex = static_cast<int32_t>(i);
        int64_t end = AddTimes(head->start, head->length);
        // Playback may begin inside the first clip. With a clip from 4000 to 10000 and the current
        // time 5000 the position is 5000; at 3000 it stays at the clip's start.
        if (head->start <= m_currentTime && m_currentTime < end)
            head->position = m_currentTime;
        head->decorationCursor = -1;
        head->finished = 0;
        head->decodedToEnd = 0;
        out->push_back(head);
    }
    // Decorations follow the tracks in this order, and a list without items adds nothing.
    for (int8_t kind : {int8_t(kTrackCallout), int8_t(kTrackCaption), int8_t(kTrackCursorEffect), int8_t(kTrackQuiz)})
        if (PlayItem* item = BuildDecorationItem(kind))
            out->push_back(item);
}

// Returns the first item of a linked chain, or null when the track is a marker track or has
// nothing left to play. All items of the chain share one frame queue, owned by the first.
PlayItem* CQorProjManager::BuildTrackItems(TrackItem* track)
{
    TimelineItem* timeline = GetCurrentTimeline();
    if (!track || !timeline || track->record.Kind() == kTrackMarker || track->clips.empty())
        return nullptr;
    const int8_t kind = track->record.Kind();
    auto queue = std::make_unique<FrameQueue>();
    PlayItem* head = nullptr;
    PlayItem* last = nullptr;
    // The track's effect items, drawn on its played frames.
    ZoomPanItem* effects = nullptr;
    int entry = track->record.ZoomPanIndex();
    // The index comes from RelinkZoomPanIndices; -1 or a value past the end means no effects. The
    // pointer goes into m_zoomPans, so that list must not grow or shrink while the items are in
    // use.
    if (entry >= 0 && static_cast<size_t>(entry) < m_zoomPans.size())
        effects = &m_zoomPans[static_cast<size_t>(entry)];
    for (ClipItem& clip : track->clips) {
        // Done before the skip below, so clips that are already over lose their old frame too.
        clip.lastFrame.reset();
        // A clip that ends exactly now is over: one from 0 to 5000 is skipped at 5000.
        if (AddTimes(clip.record.Start(), clip.record.Duration()) <= m_currentTime)
            continue;
        auto* item = new PlayItem();
        CString path = clip.record.MediaPath();
        // Copies at most one byte less than the buffer holds. OpenRecordingForPlayback reads the
        // path from here, so it has to be set before that call.
        std::strncpy(item->path, path.GetString(), sizeof(item->path) - 1);
        item->clip = &clip;
        item->queue = queue.get();
        // Null for the first item; each later item points to itself.
        item->chainLink = last ? item : nullptr;
        item->previous = last;
        if (last)
            last->next = item;
        else
            head = item;
        last = item;

        const int8_t media = clip.record.MediaKind();
        if (kind == kTrackVideo && (media == kMediaVideo || media == kMediaImage)) {
            // The header comes from the timeline and not from the clip, so all items of the chain
            // carry the same one.
            std::memcpy(item->videoHeader.Bytes(), timeline->record.Bytes() + TimelineRecord::kVideoHeaderOffset,
                        QorVideoHeader::kSize);
            item->flags[0] = 0;
            item->flags[2] = 0;
            item->effectEntry = effects;
            if (media == kMediaVideo && IsOwnRecordingExtension(path)) {
                item->nextRecordingFrame = -1;
                item->ownRecording = 1;
                OpenRecordingForPlayback(item, m_tempFolder);
            }
        } else if (kind == kTrackAudio && (media == kMediaVideo || media == kMediaAudio)) {
            std::memcpy(item->audioHeader.Bytes(), timeline->record.Bytes() + 116, QorAudioHeader::kSize);
            item->flags[1] = 0;
            // Marks audio that is taken out of a video file.
            item->flags[3] = media == kMediaVideo ? 1 : 0;
            item->ownRecording = IsOwnRecordingExtension(path) ? 1 : 0;
        }
        item->kind = kind;
        item->start = clip.record.Start();
        item->position = clip.record.Start();
        item->length = clip.record.Duration();
        item->inPoint = clip.record.InPoint();
        item->sourceLength = clip.record.SourceLength();
        // Points into the clip's optional settings, or is null when the clip has none.
        item->videoSettings = clip.videoSettings ? &*clip.videoSettings : nullptr;
        item->reader = clip.reader;
    }
    // Ownership moves to the first item. With no item left, the queue is freed on return.
    if (head)
        head->ownedQueue = std::move(queue);
    return head;
}

// Copies the list of the given kind, so later edits of the manager's lists do not reach a running
// playback. A kind without a case here leaves the copy empty and gives null.
PlayItem* CQorProjManager::BuildDecorationItem(int8_t kind)
{
    if (kind == kTrackMarker)
        return nullptr;
    auto copy = std::make_unique<DecorationCopy>();
    bool empty = true;
    switch (kind) {
    case kTrackCaption:
        copy->captions = m_captions;
        // The motion progress is written while playing: a state of its own.
        for (CaptionItem& caption : copy->captions)
            if (caption.motion)
                caption.motion = std::make_shared<MotionState>(*caption.motion);
        empty = copy->captions.empty();
        break;
    case kTrackCallout:
        copy->callouts = m_callouts;
        empty = copy->callouts.empty();
        break;
    case kTrackCursorEffect:
        copy->cursorEffects = m_cursorEffects;
        empty = copy->cursorEffects.empty();
        break;
    case kTrackQuiz:
        copy->quizzes = m_quizzes;
        // Points at the vector inside the copy. Moving the unique_ptr below does not move the
        // object it owns, so the pointer stays valid.
        copy->quizHolder.quizzes = &copy->quizzes;
        empty = copy->quizzes.empty();
        break;
    default:
        break;
    }
    if (empty)
        return nullptr;
    auto* item = new PlayItem();
    item->ownedQueue = std::make_unique<FrameQueue>();
    item->queue = item->ownedQueue.get();
    item->queue->first = new FrameNode();
    // The queue takes the copy and the item owns the queue, so the lists live as long as the item.
    item->queue->decoration = std::move(copy);
    item->kind = kind;
    item->start = 0;
    item->position = 0;
    return item;
}

// Fills the item with what its recording holds: first headers, frame table, player settings with
// their following blocks, and cursor pictures. If the stream tables cannot be read or hold no
// video, the item is left unchanged.
void CQorProjManager::OpenRecordingForPlayback(PlayItem* item, const CString& tempFolder)
{
    if (!item)
        return;
    const char* path = item->path;
    QorFileDirectory directory;
    std::vector<QorAudioHeader> audio;
    std::vector<QorVideoHeader> video;
    // Only a plain recording (header mode -1) whose tables read gives data.
    if (!ReadQorStreamTables(path, directory, audio, video) || video.empty())
        return;
    item->recordingVideoHeader = video.front();
    if (!audio.empty())
        item->recordingAudioHeader = audio.front();
    item->frameDataPosition = static_cast<int32_t>(kQorFrameDataPosition);
    std::vector<int32_t> table;
    // A table that cannot be read or is empty leaves the item's table empty, and the rest is still
    // read.
    if (ReadQorFrameOffsetTable(path, table) && !table.empty())
        item->frameTable = std::move(table);
    else
        item->frameTable.clear();

    int64_t position = LocateQorPlayerSettings(path, CString());
    if (position >= 0) {
        auto settings = std::make_unique<QorPlayerSettings>();
        auto info = std::make_unique<QorUserInfo>();
        auto caption = std::make_unique<QorTimeCaption>();
        // The three blocks are read as a chain through one position variable, each only after the
        // one before it succeeded. Blocks read before a failure are kept: settings can be present
        // without user info, and both without the caption.
        if (ReadQorPlayerSettingsBlock(path, position, *settings, item->settingsPicture)) {
            item->playerSettings = std::move(settings);
            if (ReadQorUserInfoBlock(path, position, *info, item->overlayPicture)) {
                item->userInfo = std::move(info);
                if (ReadQorTailBlock(path, position, *caption))
                    item->timeCaption = std::move(caption);
            }
        }
    }
    // The extraction below dereferences all three lists, so missing ones are made first. This also
    // runs for recordings without player settings.
    if (!item->cursorPictures)
        item->cursorPictures = std::make_unique<QorPictureList>();
    if (!item->markerPictures)
        item->markerPictures = std::make_unique<QorPictureList>();
    if (!item->cursorStyles)
        item->cursorStyles = std::make_unique<std::vector<QorCursorStyleEntry>>();
    ExtractQorCursors(path, *item->cursorPictures, *item->markerPictures, *item->cursorStyles);
    (void)tempFolder;
}
