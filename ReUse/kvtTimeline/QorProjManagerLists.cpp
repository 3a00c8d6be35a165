// The decoration lists: sorted inserts, their files, the zoom-and-pan
// entries and keys, and the removal of the item behind a timeline row.
#include "QorProjManager.h"

#include "ReUse/FileManager.h"
#include "ReUse/FolderPaths.h"

#include "DecorationFiles.h"
#include "ProjectFileIO.h"

#include "ReUse/Guid.h"

namespace {

// A negative index means the end of the list. The returned value is where the item landed, so
// appending to a list of three returns 3. An index above the list's size is not checked, so the
// caller must keep it in range.
template <class Item> int InsertAt(std::vector<Item>& list, int index, Item item)
{
    if (index < 0) {
        list.push_back(std::move(item));
        return static_cast<int>(list.size()) - 1;
    }
    list.insert(list.begin() + index, std::move(item));
    return index;
}

// The position is searched with the start argument, not with the item's own field, so callers
// write the same start into the record first. A negative search result passes through to InsertAt
// and appends.
template <class Item> int InsertSorted(std::vector<Item>& list, int64_t start, Item item)
{
    int index = CQorProjManager::FindInsertIndex(list, start);
    return InsertAt(list, index, std::move(item));
}

BOOL Save(const CString& path, const ByteImage& image)
{
    return ReplaceProjectFile(path, image) ? TRUE : FALSE;
}

// Removes the record found by (start, identifier); true when one was found.
template <class Item> bool RemoveByKey(std::vector<Item>& list, int64_t start, int32_t identifier)
{
    // One call removes one record at most; another record with the same key stays in the list.
    int index = CQorProjManager::FindRecordByKey(list, start, identifier);
    if (index < 0)
        return false;
    list.erase(list.begin() + index);
    return true;
}

// The record carries a key count and an array token that mirror the key vector. Whatever adds or
// removes keys has to call this afterwards, or the record describes an array that no longer
// matches.
void SyncKeyArray(ZoomPanItem& entry)
{
    entry.record.SetKeyCount(static_cast<int32_t>(entry.keys.size()));
    entry.record.SetKeyArrayToken(SlotToken(entry.record.KeyArrayToken(), !entry.keys.empty()));
}

} // namespace

// The path is not used: the marker goes into the list as it stands in memory, with no load before
// and no save after. The marker is taken by value, so the caller's own object is not changed.
int CQorProjManager::InsertMarker(const CString&, std::vector<MarkerItem>& list, int64_t start, MarkerItem marker)
{
    marker.record.SetTime(start);
    return InsertSorted(list, start, std::move(marker));
}

// Only the list in memory changes; the caller saves it with SaveCaptions.
int CQorProjManager::InsertCaption(const CString& path, std::vector<CaptionItem>& list, int64_t start,
                                   const CaptionItem& caption)
{
    // An empty list is filled from the file first, so the new caption is sorted in among the
    // stored ones. The load result is ignored: when nothing can be read, the caption is simply the
    // first of the list.
    if (list.empty())
        LoadCaptions(path, list);
    // The caller's caption is const, so the start is set on a copy.
    CaptionItem copy = caption;
    copy.record.SetStart(start);
    return InsertSorted(list, start, std::move(copy));
}

// Works on a copy like the caption insert, but neither loads nor saves. The result is the index of
// the copy in the list.
int CQorProjManager::InsertCursorEffect(std::vector<CursorEffectItem>& list, int64_t start, const CursorEffectItem& effect)
{
    CursorEffectItem copy = effect;
    copy.record.SetStart(start);
    return InsertSorted(list, start, std::move(copy));
}

// Differs from the caption and cursor effect inserts in that the file is rewritten before it
// returns, through InsertCalloutSorted.
int CQorProjManager::InsertCallout(const CString& path, std::vector<CalloutItem>& list, int64_t start,
                                   const CalloutItem& callout)
{
    CalloutItem copy = callout;
    copy.record.SetStart(start);
    // Every callout inserted this way begins with this rectangle, whatever rectangle the caller's
    // record held.
    copy.record.SetRect({10, 10, 10, 10});
    return InsertCalloutSorted(std::move(copy), start, path, list);
}

// Loads the list when it is empty, inserts, then saves list and texts at once. The result gives
// the position in memory and says nothing about whether the save succeeded.
int CQorProjManager::InsertCalloutSorted(CalloutItem callout, int64_t start, const CString& path,
                                         std::vector<CalloutItem>& list)
{
    if (list.empty())
        LoadCallouts(path, list);
    // A start below 0 skips the search and puts the callout at the end.
    int index = start < 0 ? InsertAt(list, -1, std::move(callout)) : InsertSorted(list, start, std::move(callout));
    SaveCallouts(path, list);
    return index;
}

// The given start replaces the time in the copied quiz before the sorted insert. No file is read
// or written here.
int CQorProjManager::InsertQuizItem(std::vector<QuizItem>& list, int64_t start, const QuizItem& quiz)
{
    QuizItem copy = quiz;
    copy.record.SetTime(start);
    return InsertSorted(list, start, std::move(copy));
}

// The result depends on the callout list alone. The texts live in a second file whose path is
// derived from the first.
BOOL CQorProjManager::LoadCallouts(const CString& path, std::vector<CalloutItem>& list)
{
    FileImage image;
    // Callouts already in the list stay in front of those read now. With two present, first is 2
    // and the texts are matched from index 2 on.
    size_t first = list.size();
    if (!ReadProjectFile(path, image) || !ReadCalloutList(image.data(), image.size(), list))
        return FALSE;
    // The text file is optional: when it cannot be read, the callouts are kept without its texts
    // and the load still counts as done.
    FileImage texts;
    if (ReadProjectFile(CalloutTextsPath(path), texts))
        ReadCalloutTexts(texts.data(), texts.size(), list, first);
    return TRUE;
}

BOOL CQorProjManager::SaveCallouts(const CString& path, const std::vector<CalloutItem>& list)
{
    // The list and its texts are replaced together, the list last.
    return RewriteFilesTogether({{CalloutTextsPath(path), ProjectFileWriter(WriteCalloutTexts(list))},
                                 {path, ProjectFileWriter(WriteCalloutList(list))}});
}

// The && keeps the parser from running on an image that was not read, so FALSE stands for an
// unreadable file as well as for a list that does not parse.
BOOL CQorProjManager::LoadTransitions(const CString& path, std::vector<TransitionRecord>& list)
{
    FileImage image;
    return ReadProjectFile(path, image) && ReadTransitionList(image.data(), image.size(), list);
}

BOOL CQorProjManager::SaveTransitions(const CString& path, const std::vector<TransitionRecord>& list)
{
    return Save(path, WriteTransitionList(list));
}

BOOL CQorProjManager::LoadPairList(const CString& path, std::vector<PairRecord>& list)
{
    FileImage image;
    return ReadProjectFile(path, image) && ReadPairList(image.data(), image.size(), list);
}

BOOL CQorProjManager::SavePairList(const CString& path, const std::vector<PairRecord>& list)
{
    return Save(path, WritePairList(list));
}

int CQorProjManager::InsertPairRecord(const CString&, const PairRecord&)
{
    return 0;
}

int CQorProjManager::AppendPairRecord(const CString&, const PairRecord&)
{
    return 1;
}

int CQorProjManager::ReplacePairRecord(const CString&, const PairRecord&)
{
    return 1;
}

int CQorProjManager::RemovePairRecord(const CString&, const PairRecord&)
{
    return 1;
}

// Reads the records first and then decodes their pictures, since the file holds PNG bytes and not
// bitmaps. The same temporary file name is passed for each picture, one after the other.
BOOL CQorProjManager::LoadCursorEffects(const CString& path, const CString& tempFile, std::vector<CursorEffectItem>& list)
{
    FileImage image;
    // Marks where the new effects begin, so pictures of effects already in the list are not
    // decoded or registered a second time.
    size_t first = list.size();
    if (!ReadProjectFile(path, image) || !ReadCursorEffectList(image.data(), image.size(), list))
        return FALSE;
    for (size_t i = first; i < list.size(); ++i) {
        if (!list[i].picture)
            continue;
        list[i].picture->bitmap = m_cursorCodec->DecodePng(list[i].picture->png, tempFile);
        // The manager's own picture list is given the picture too; EmptyDecorationListsForLoad
        // clears it with the decoration lists.
        m_cursorPictures.push_back(list[i].picture);
    }
    return TRUE;
}

// The list is not const because encoding stores the PNG bytes in its pictures. A later save finds
// them filled and skips the encoder.
BOOL CQorProjManager::SaveCursorEffects(const CString& path, const CString& workFolder, std::vector<CursorEffectItem>& list)
{
    // Pictures made in this session are turned into PNG files once; those
    // read from the file keep their bytes.
    for (CursorEffectItem& item : list)
        if (item.picture && item.picture->png.empty() && item.picture->bitmap)
            item.picture->png = m_cursorCodec->EncodePng(item.picture->bitmap.get(), workFolder);
    // Written after the loop, so bytes encoded a moment ago are already in place for the writer.
    return Save(path, WriteCursorEffectList(list));
}

BOOL CQorProjManager::LoadCaptions(const CString& path, std::vector<CaptionItem>& list)
{
    FileImage image;
    return ReadProjectFile(path, image) && ReadCaptionList(image.data(), image.size(), list);
}

BOOL CQorProjManager::SaveCaptions(const CString& path, const std::vector<CaptionItem>& list)
{
    return Save(path, WriteCaptionList(list));
}

// Returns TRUE even when the file is missing or does not parse, so a caller cannot tell from the
// result whether markers were read; it has to look at the list.
BOOL CQorProjManager::LoadMarkers(const CString& path, std::vector<MarkerItem>& list)
{
    FileImage image;
    if (ReadProjectFile(path, image))
        ReadMarkerList(image.data(), image.size(), list);
    return TRUE;
}

BOOL CQorProjManager::SaveMarkers(const CString& path, const std::vector<MarkerItem>& list)
{
    return Save(path, WriteMarkerList(list));
}

// FALSE means the file could not be read. The parser's result is not passed on.
BOOL CQorProjManager::LoadClipBin(const CString& path, std::vector<ClipBinItem>& list)
{
    FileImage image;
    if (!ReadProjectFile(path, image))
        return FALSE;
    ReadClipBinList(image.data(), image.size(), list);
    return TRUE;
}

BOOL CQorProjManager::SaveClipBin(const CString& path, const std::vector<ClipBinItem>& list)
{
    // The saved list names copies of the temporary folder's files.
    std::vector<ClipBinItem> saved = list;
    // Copies go beside the file being saved, so saving under another folder puts them there.
    const CString folder = GetFolderOfPath(path);
    for (ClipBinItem& item : saved) {
        // Rewritten only when it changes: the record keeps its bytes.
        const CString kept = KeepTemporaryMedia(item.Path(), folder);
        if (kept != item.Path())
            item.SetPath(kept);
    }
    return Save(path, WriteClipBinList(saved));
}

// As with the clip bin, only an unreadable file gives FALSE. Tracks find their entries through
// links, so their indices need RelinkZoomPanIndices after the list changes.
BOOL CQorProjManager::LoadZoomPan(const CString& path, std::vector<ZoomPanItem>& list)
{
    FileImage image;
    if (!ReadProjectFile(path, image))
        return FALSE;
    ReadZoomPanList(image.data(), image.size(), list);
    return TRUE;
}

BOOL CQorProjManager::SaveZoomPan(const CString& path, std::vector<ZoomPanItem>& list)
{
    // Entries without a link or without keys are dropped first; the current
    // entry index follows its entry (-1 when it was dropped).
    bool ownList = &list == &m_zoomPans;
    // The link is remembered because the erase shifts positions. With entries A (no keys) and B
    // (current, index 1), A is dropped, B moves to 0 and the current index becomes 0.
    CString currentLink;
    if (ownList && m_currentZoomPan >= 0 && static_cast<size_t>(m_currentZoomPan) < list.size())
        currentLink = list[static_cast<size_t>(m_currentZoomPan)].record.Link();
    std::erase_if(list, [](const ZoomPanItem& entry) { return entry.record.Link().IsEmpty() || entry.keys.empty(); });
    BOOL saved = Save(path, WriteZoomPanList(list));
    // Runs whether or not the file was written, because the entries have already moved in memory.
    RelinkZoomPanIndices();
    if (ownList && m_currentZoomPan >= 0) {
        // Stays -1 if the loop below finds no entry with the remembered link, or if that link was
        // empty.
        m_currentZoomPan = -1;
        for (size_t i = 0; i < list.size() && !currentLink.IsEmpty(); ++i)
            if (list[i].record.Link() == currentLink)
                m_currentZoomPan = static_cast<int>(i);
    }
    return saved;
}

// Adds a key at the current time to the current entry, making that entry first when there is none.
// Only memory changes; SaveZoomPan writes the file.
int CQorProjManager::AddZoomPanKey(int effectId, const CString& name)
{
    // The index is checked against the size as well, so a stale value leads to a new entry instead
    // of an access past the end.
    if (m_currentZoomPan < 0 || static_cast<size_t>(m_currentZoomPan) >= m_zoomPans.size()) {
        CString link = NewGuidString();
        ZoomPanItem entry;
        entry.record.SetLink(link);
        m_zoomPans.push_back(std::move(entry));
        m_currentZoomPan = static_cast<int>(m_zoomPans.size()) - 1;
        // The track stores both values: the index for direct access and the link for finding the
        // entry again after the list has shifted.
        if (TrackItem* track = GetCurrentTrack()) {
            track->record.SetZoomPanIndex(m_currentZoomPan);
            track->record.SetZoomPanLink(link);
        }
    }
    ZoomPanKeyItem key;
    key.record.SetStart(m_currentTime);
    key.record.SetEffectName(name);
    key.record.SetEffectId(effectId);
    key.record.SetDuration(5000);
    key.params = std::make_shared<std::vector<uint8_t>>(m_effects->CreateDefaultEffectParams(effectId));
    // The record's size has to match the parameter bytes held beside it, so it is taken from the
    // vector just created.
    key.record.SetParamSize(static_cast<int32_t>(key.params->size()));
    // The entry's address is taken only now, because the push_back above may have moved the whole
    // vector.
    return InsertZoomPanKey(key, m_currentTime, &m_zoomPans[static_cast<size_t>(m_currentZoomPan)]);
}

// Keeps the keys sorted by start and returns the new key's index, or -1 without an entry.
int CQorProjManager::InsertZoomPanKey(const ZoomPanKeyItem& key, int64_t start, ZoomPanItem* entry)
{
    if (!entry)
        return -1;
    ZoomPanKeyItem copy = key;
    copy.record.SetStart(start);
    size_t at = 0;
    // The <= places a new key behind those with the same start. With keys at 0, 2000 and 5000, a
    // key at 2000 gets index 2.
    while (at < entry->keys.size() && entry->keys[at].record.Start() <= start)
        ++at;
    entry->keys.insert(entry->keys.begin() + static_cast<std::ptrdiff_t>(at), std::move(copy));
    SyncKeyArray(*entry);
    return static_cast<int>(at);
}

// Removing the last key leaves an entry without keys in the list; SaveZoomPan is what drops it.
BOOL CQorProjManager::DeleteZoomPanKey(int key, ZoomPanItem* entry)
{
    if (!entry || key < 0 || static_cast<size_t>(key) >= entry->keys.size())
        return FALSE;
    entry->keys.erase(entry->keys.begin() + key);
    SyncKeyArray(*entry);
    return TRUE;
}

// Goes by the track's link and not by its stored index, which is why RelinkZoomPanIndices can use
// it to repair that index. The result is -1 for an unknown track, an empty link or a link that no
// entry has.
int CQorProjManager::FindZoomPanEntryIndex(int track)
{
    TrackItem* t = GetTrack(track);
    if (!t)
        return -1;
    CString link = t->record.ZoomPanLink();
    // Without this check an empty link would match an entry whose own link is still empty.
    if (link.IsEmpty())
        return -1;
    for (size_t i = 0; i < m_zoomPans.size(); ++i)
        if (m_zoomPans[i].record.Link() == link)
            return static_cast<int>(i);
    return -1;
}

// Covers the tracks of the current timeline only. A track whose link matches nothing gets -1, and
// BuildTrackItems then plays it without effects.
void CQorProjManager::RelinkZoomPanIndices()
{
    TimelineItem* timeline = GetCurrentTimeline();
    if (!timeline)
        return;
    for (size_t i = 0; i < timeline->tracks.size(); ++i)
        timeline->tracks[i].record.SetZoomPanIndex(FindZoomPanEntryIndex(static_cast<int>(i)));
}

// Decides by the track first and by the row's kind second: a video or audio track loses a clip,
// otherwise the row's kind names the list. Each list is searched by the row's start and saved only
// if something was removed.
BOOL CQorProjManager::DeleteDecorationItem(int track, TimelineItem* timeline, const TimelineRowItem& item,
                                           const CString& timelinePath, const CString& workFolder)
{
    bool mediaTrack = false;
    // A missing timeline or a track number out of range counts as no media track, so rows that
    // belong to no track still reach the lists below.
    if (timeline && track >= 0 && static_cast<size_t>(track) < timeline->tracks.size()) {
        int8_t kind = timeline->tracks[static_cast<size_t>(track)].record.Kind();
        mediaTrack = kind == kTrackVideo || kind == kTrackAudio;
    }
    if (mediaTrack) {
        DeleteClipAtTime(track, timeline, item);
        return SaveTimelineAs(timelinePath);
    }
    // The list stays changed in memory when its file cannot be written:
    // the next save writes it.
    BOOL saved = TRUE;
    switch (item.kind) {
    case kTrackMarker:
        // When no record matches, the file is left alone and the result stays TRUE.
        if (RemoveByKey(m_markers, item.start, -1))
            saved = SaveMarkers(m_markerPath, m_markers);
        break;
    case kTrackCaption:
        if (RemoveByKey(m_captions, item.start, -1))
            saved = SaveCaptions(m_captionPath, m_captions);
        break;
    case kTrackCallout:
        // Callouts are looked up with the row's identifier too, so two callouts that start
        // together can be told apart; the other lists pass -1.
        if (RemoveByKey(m_callouts, item.start, item.identifier))
            saved = SaveCallouts(m_calloutPath, m_callouts);
        break;
    case kTrackCursorEffect:
        if (RemoveByKey(m_cursorEffects, item.start, -1))
            saved = SaveCursorEffects(m_cursorEffectPath, workFolder, m_cursorEffects);
        break;
    case kTrackQuiz:
        // Quizzes are saved through a writer that may not be set. Without one, the quiz is removed
        // in memory only and the result is still TRUE.
        if (RemoveByKey(m_quizzes, item.start, -1) && m_quizListWriter)
            saved = m_quizListWriter(m_quizPath, m_quizzes);
        break;
    default:
        break;
    }
    return saved;
}
