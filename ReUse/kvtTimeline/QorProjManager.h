// The project manager: holds the open video project (its timelines with
// tracks and clips, and the decoration lists), reads and writes the files of
// the project folder, and tells the registered views of every change.
// Windows own no project data: they read and change the records held here
// and ask the manager to save and to notify.
#pragma once

#include "ProjectMessages.h"
#include "ProjectModel.h"

#include "Platform/Kernel/AfxColl.h"

#include <functional>
#include <map>
#include <string>

// A timeline pane item: the start, identifier and kind of the record
// behind a row's item.
struct TimelineRowItem {
    int64_t start = 0;
    int32_t identifier = 0;
    int8_t kind = 0;
};

// An item visible at the current time, as the item-position canvas holds
// it: it finds its record again (a clip by track and start, a callout or
// caption by start and identifier) and finds nothing once it is gone.
struct VisibleItemRef {
    enum What { kClip, kCallout, kCaption };
    What what = kClip;
    int track = -1;
    int64_t start = 0;
    int32_t identifier = 0;
};

struct PlayItem;

// Kind identifiers of the two callouts that are not shapes.
extern const char* const kCalloutKindTextBox;
extern const char* const kCalloutKindPicture;

class CQorProjManager {
public:
    CQorProjManager();
    virtual ~CQorProjManager();
    CQorProjManager(const CQorProjManager&) = delete;
    CQorProjManager& operator=(const CQorProjManager&) = delete;

    // Neighbouring services (ProjectServices.h tells the defaults; null puts
    // the default back). The objects must outlive the manager.
    void SetMediaServices(MediaServices* services);
    void SetFrameEffects(FrameEffectServices* effects);
    void SetCursorPictureCodec(CursorPictureCodec* codec);
    void SetViewMessenger(ViewMessenger* messenger);
    // The writer that rewrites the quiz list file; SaveSurveyList unless
    // another is given (an empty one puts that back).
    using QuizListWriter = std::function<BOOL(const CString& path, const std::vector<QuizItem>& quizzes)>;
    void SetQuizListWriter(QuizListWriter writer);

    // Life cycle.
    void ResetState();
    // Names the project: its folder, its timeline file and list file paths.
    void SetProjectPaths(const CString& projectFolder, const CString& projectName);
    void CloseProject();
    void CreateDefaultTimeline();

    // Accessors: null, 0 or -1 for an index out of range or a missing item.
    TimelineSet& GetTimelineSet() { return m_timelineSet; }
    TimelineItem* GetCurrentTimeline();
    TrackItem* GetTrack(int track);
    TrackItem* GetCurrentTrack() { return GetTrack(m_currentTrack); }
    ClipItem* GetClip(int track, int clip);
    ClipItem* GetCurrentClip() { return GetClip(m_currentTrack, m_currentClip); }
    int GetClipCount(int track);
    int FindLastTrackOfKind(int8_t kind);
    int FindTrackOfKind(int8_t kind) { return FindLastTrackOfKind(kind); }
    int CountTracksOfKind(int8_t kind);
    ClipItem* FindClipAt(int track, int64_t time);
    int FindClipIndexAt(int track, int64_t time);

    // Track and clip arrays.
    TrackItem* InsertTrack(int position, int8_t kind, TimelineItem* timeline);
    void RemoveTrack(int position, TimelineItem* timeline);
    void InsertClipIntoTrack(int track, TimelineItem* timeline, ClipItem clip);
    void ExtendClipAt(int track, TimelineItem* timeline, int64_t time, int64_t amount);
    BOOL DeleteClip(int track, int clip);
    BOOL RemoveClipAt(int track, TimelineItem* timeline, int clip);
    BOOL DeleteClipAtTime(int track, TimelineItem* timeline, const TimelineRowItem& item);

    // Lengths: a track's length is the sum of its clips' durations.
    int64_t GetTrackLength(int track);
    int64_t UpdateTimelineLength();
    int64_t GetTimelineDuration();

    // The frame effects in use (the installed ones or the default).
    FrameEffectServices& GetFrameEffects() { return *m_effects; }
    // The media services in use (the installed ones or the default).
    MediaServices& GetMediaServices() { return *m_media; }

    // Editing the clips of the current timeline.
    ClipItem* SplitClipAt(int track, int* clipIndex, int64_t time);
    ClipItem* SplitClip(int timeline, int track, int* clipIndex, int64_t time);
    BOOL TrimClip(int track, int clip, int64_t newEnd);
    // destination holds a plain copy of source: gives it its own reader,
    // pictures and run-time objects (never the cached frame).
    void CopyClip(const ClipItem& source, ClipItem& destination);
    void LoadClipThumbnail(ClipItem& clip);
    // The cached length, at least 120000 (0 without a timeline).
    int64_t GetTimelineLength();
    int64_t FindInsertTime(int64_t time, int track, TimelineItem* timeline, int flag);
    void AddClipAtCurrentTime(const CString& path, const ClipItem& record);
    void AddVideoClip(int kind, const ClipItem& record, int64_t start, const CString& path, int64_t inPoint,
                      int64_t length);
    void AddAudioClip(int kind, const ClipItem& record, int64_t start, const CString& path, int64_t inPoint,
                      int64_t length);
    BOOL NewProjectFromMedia(const CString& path);
    // As NewProjectFromMedia, then a quiz track is appended and the
    // recording's survey list becomes the (emptied) quiz list.
    BOOL NewProjectFromRecording(const CString& path);
    // A new default project holding the clip (on the first track of its
    // kind) and, for a video clip, its sound: the sound file's first record
    // (cut to the clip's duration) when the clip's file has no second
    // record, else that record when it is audio. secondPath is not read.
    BOOL NewProjectFromClip(const ClipItem& clip, const CString& soundPath, const CString& secondPath);
    // With flag 1: the file's probed clips at the current time on the
    // current track; a movie put on a video track brings its sound onto
    // the first audio track, under its picture.
    BOOL AddMediaFile(int flag, const CString& path);
    // AddClipAtCurrentTime for each record in order.
    void AddClipList(const std::vector<ClipItem>& records, const CString& path);
    BOOL DeleteItemAndSave(const CString& workFolder, const TimelineRowItem& item);
    void ReleaseFramesAt(int64_t time);
    ClipItem* MoveClip(int track, int clip, int destTrack, int position, BOOL copy);
    ClipItem* InsertClipRange(int track, int clip, int64_t rangeStart, int64_t rangeEnd, int destTrack, int position);
    // The items of a track kind visible at the current time (kind 7: the
    // callouts); the rectangle (percent) and rotation of each through the
    // accessors below, which find nothing once the item is gone.
    void CollectVisibleRects(std::vector<VisibleItemRef>& list, int kind);
    void CollectVisibleItems(std::vector<VisibleItemRef>& list, int kind);
    std::optional<PercentRect> GetVisibleRect(const VisibleItemRef& item);
    BOOL SetVisibleRect(const VisibleItemRef& item, const PercentRect& rect);
    std::optional<int32_t> GetVisibleRotation(const VisibleItemRef& item);
    BOOL SetVisibleRotation(const VisibleItemRef& item, int32_t degrees);

    // Offered editing operations (no caller in the program yet).
    // The clip's media path; "" without a timeline or when the first track
    // has no clips.
    CString GetClipPath(int track, int clip);
    // The effect id, name and (a copy of the) parameter block of key into
    // key number keyIndex of the current track's zoom-and-pan entry.
    void SetZoomPanKeyEffect(const ZoomPanKeyItem& key, int keyIndex);
    // A video clip's tail picture: the frame one frame period short of the
    // source's end (3000 / fps ms for a clip that reaches it).
    void GrabClipTail(ClipItem& clip);
    // The tail of the video clip added last, at its remembered end.
    void GrabLastClipTail();
    // Reads the callout shape table (tab-separated) into its columns.
    void LoadShapeTable(const CString& path);
    // Empties the project: snapshots, timelines and decoration lists.
    void ResetProject();
    void AddClipOnTrackOfItsKind(const CString& path, const ClipItem& record);

    // Undo and redo snapshots.
    BOOL PushUndoSnapshot();
    BOOL Undo();
    BOOL Redo();
    void CopyTimelineSet(const TimelineSet& source, TimelineSet& destination);
    // Releases the set's clips, tracks and timelines and empties it. With
    // flag 1 (the live set) each reader this set alone holds is closed
    // first, and the parameter blocks and keys of every zoom-and-pan entry
    // go too (the entries stay); with flag 0 (a snapshot) the readers,
    // shared with the live clips, stay open.
    void FreeTimelineSet(TimelineSet& set, int flag);
    // Releases only the timeline, track and clip arrays, closing no reader;
    // with flag 1 also the zoom-and-pan key data as above.
    void FreeTimelineArrays(TimelineSet& set, int flag);
    void FreeRedoSnapshots();
    // Forgets the snapshots; the live set becomes the state undo returns to.
    void ResetUndoHistory();

    // Media.
    static int GetMediaType(const CString& path);
    BOOL ProbeMediaFile(const CString& path, std::vector<ClipItem>& clips);
    BOOL ProbeAudioFile(const CString& path, std::vector<ClipItem>& clips);
    // The same through the outside transcoder.
    BOOL ProbeMediaFileByTool(const CString& path, std::vector<ClipItem>& clips);
    BOOL ProbeAudioFileByTool(const CString& path, std::vector<ClipItem>& clips);
    ReaderPtr FindReaderByPath(int track, const CString& path);
    PicturePtr GetClipFrame(int track, TimelineItem* timeline, int clip, int64_t sourceTime);
    PicturePtr GrabClipFrame(int track, TimelineItem* timeline, int clip, int64_t sourceTime);
    PicturePtr GetClipFrameAt(int track, int clip, int64_t sourceTime);
    PicturePtr GetClipImageAt(int track, int clip, int64_t sourceTime);
    PicturePtr GetTrackFrameAt(int track, int& clipIndex, int64_t time, BOOL useOpenReader, BOOL decode);
    // Reads a tab-separated file into the two columns of the second text table.
    void LoadSecondTextTable(const CString& path);
    // The frame of a clip's media at a source time, or of a track's media at
    // a timeline time, written to a picture file through the outside
    // transcoder; the last also reads back the picture's size.
    BOOL ExtractClipFrameToFile(int track, int clip, int64_t sourceTime, const CString& outputFile);
    BOOL ExtractTrackFrameToFile(int track, int64_t time, const CString& outputFile);
    BOOL GetTrackFrameSize(int track, int64_t time, const CString& outputFile, int& width, int& height);

    // The playlist of a playback (QorProjManagerPlaylist.cpp): one chain of
    // play items per track that has a clip still to come (from the current
    // time on), then one item per non-empty decoration list (callouts,
    // captions, cursor effects, quizzes), appended to out. The caller owns
    // the items (PlayItemList).
    void BuildPlaylist(std::vector<PlayItem*>* out);
    // The head of the new chain of a track, or null.
    PlayItem* BuildTrackItems(TrackItem* track);
    // A new item holding a private copy of the list of a decoration kind
    // (7, 5, 8, 9), or null when that list is empty.
    PlayItem* BuildDecorationItem(int8_t kind);
    // Fills the item's recording fields (headers, frame-offset table,
    // player-window blocks, cursor tables) from its file.
    void OpenRecordingForPlayback(PlayItem* item, const CString& tempFolder);
    // The view windows' messenger in use.
    ViewMessenger& GetViewMessenger() { return *m_messenger; }

    // The timeline file.
    // Saving the timeline (and the clip bin's list) first copies the media
    // of the temporary folder that it names into the folder of the saved
    // file, and names the copy from then on: the temporary folder goes when
    // the program ends.
    BOOL SaveTimeline() { return SaveTimelineAs(m_timelinePath); }
    BOOL SaveTimelineAs(const CString& path);
    // The copy's path (made once) for a file of the temporary folder; any
    // other path as it is.
    CString KeepTemporaryMedia(const CString& path, const CString& projectFolder);
    BOOL LoadTimeline(const CString& path);

    // Timed lists: sorted by start, found by (start, identifier).
    template <class Item> static int FindRecordByKey(const std::vector<Item>& list, int64_t start, int32_t identifier);
    template <class Item> static int FindInsertIndex(const std::vector<Item>& list, int64_t start);
    int InsertMarker(const CString& path, std::vector<MarkerItem>& list, int64_t start, MarkerItem marker);
    int InsertCaption(const CString& path, std::vector<CaptionItem>& list, int64_t start, const CaptionItem& caption);
    int InsertCursorEffect(std::vector<CursorEffectItem>& list, int64_t start, const CursorEffectItem& effect);
    int InsertCallout(const CString& path, std::vector<CalloutItem>& list, int64_t start, const CalloutItem& callout);
    int InsertCalloutSorted(CalloutItem callout, int64_t start, const CString& path, std::vector<CalloutItem>& list);
    int InsertQuizItem(std::vector<QuizItem>& list, int64_t start, const QuizItem& quiz);

    // List files.
    BOOL LoadCallouts(const CString& path, std::vector<CalloutItem>& list);
    BOOL SaveCallouts(const CString& path, const std::vector<CalloutItem>& list);
    BOOL LoadTransitions(const CString& path, std::vector<TransitionRecord>& list);
    BOOL SaveTransitions(const CString& path, const std::vector<TransitionRecord>& list);
    BOOL LoadPairList(const CString& path, std::vector<PairRecord>& list);
    BOOL SavePairList(const CString& path, const std::vector<PairRecord>& list);
    // The pair list takes no inserts: always 0, nothing changes.
    int InsertPairRecord(const CString& path, const PairRecord& record);
    // Further pair list operations; like the insert they change nothing,
    // and each returns 1 (nothing calls them in the program).
    int AppendPairRecord(const CString& path, const PairRecord& record);
    int ReplacePairRecord(const CString& path, const PairRecord& record);
    int RemovePairRecord(const CString& path, const PairRecord& record);
    BOOL LoadCursorEffects(const CString& path, const CString& tempFile, std::vector<CursorEffectItem>& list);
    BOOL SaveCursorEffects(const CString& path, const CString& workFolder, std::vector<CursorEffectItem>& list);
    BOOL LoadCaptions(const CString& path, std::vector<CaptionItem>& list);
    BOOL SaveCaptions(const CString& path, const std::vector<CaptionItem>& list);
    BOOL LoadMarkers(const CString& path, std::vector<MarkerItem>& list);
    BOOL SaveMarkers(const CString& path, const std::vector<MarkerItem>& list);
    BOOL LoadClipBin(const CString& path, std::vector<ClipBinItem>& list);
    BOOL SaveClipBin(const CString& path, const std::vector<ClipBinItem>& list);
    BOOL LoadZoomPan(const CString& path, std::vector<ZoomPanItem>& list);
    BOOL SaveZoomPan(const CString& path, std::vector<ZoomPanItem>& list);

    // Zoom-and-pan entries (one per track at most) and their keys.
    int AddZoomPanKey(int effectId, const CString& name);
    int InsertZoomPanKey(const ZoomPanKeyItem& key, int64_t start, ZoomPanItem* entry);
    BOOL DeleteZoomPanKey(int key, ZoomPanItem* entry);
    int GetCurrentZoomPanIndex() { return FindZoomPanEntryIndex(m_currentTrack); }
    int FindZoomPanEntryIndex(int track);
    void RelinkZoomPanIndices();

    // Removes the clip or list record behind a timeline row's item and
    // rewrites its file; FALSE when the file could not be written (it then
    // keeps its old contents).
    BOOL DeleteDecorationItem(int track, TimelineItem* timeline, const TimelineRowItem& item,
                              const CString& timelinePath, const CString& workFolder);

    // Views.
    int AddView(HWND window);
    int RemoveView(HWND window);
    int NotifyViews(UINT message, WPARAM wParam, LPARAM lParam);
    void NotifyDecorChanged() { NotifyViews(kMsgDecorChanged, 0, 0); }
    void NotifySelectionCommitted() { NotifyViews(kMsgSelectionCommitted, 0, 0); }
    void SelectTrackZoomPan();
    void NotifyZoomPanSelected() { NotifyViews(kMsgZoomPanSelected, 0, 0); }
    void NotifyTrackSelected(int itemKind) { NotifyViews(kMsgTrackItemOpened, static_cast<WPARAM>(itemKind), 0); }
    void NotifyClipBinChanged() { NotifyViews(kMsgClipBinChanged, 0, 0); }
    void AddMarker();
    void CommitSelection();
    // The file name, and the folder, of the media of the first track's clip
    // under the time; empty when no clip is there.
    CString GetMediaFileNameAtTime(int64_t time);
    CString GetMediaFolderAtTime(int64_t time);

    // ---- The project, read and changed by the panes ----
    CString m_timelinePath;
    CString m_projectName;
    CString m_projectFolder;
    CString m_calloutPath;
    CString m_captionPath;
    CString m_zoomPanPath;
    CString m_cursorEffectPath;
    CString m_quizPath;
    CString m_markerPath;
    CString m_transitionPath;
    int m_currentZoomPan = -1;
    // The key of the current zoom-and-pan entry whose parameters are edited.
    int m_currentZoomPanKey = 0;
    int m_spareFlag = 0;
    int m_stillFrameFlags[2] = {1, 1};
    int m_playStateFlag = 1;
    std::vector<CalloutItem> m_callouts;
    std::vector<MarkerItem> m_markers;
    std::vector<CursorEffectItem> m_cursorEffects;
    std::vector<TransitionRecord> m_transitions;
    std::vector<ClipBinItem> m_clipBinItems;
    std::vector<MediaLibItem> m_mediaLibItems;
    std::vector<CaptionItem> m_captions;
    std::vector<CaptionItem> m_secondCaptions;
    std::vector<PairRecord> m_pairs;
    std::vector<ZoomPanItem> m_zoomPans;
    std::vector<QuizItem> m_quizzes;
    int m_firstActiveCallout = -1;
    int m_lastActiveCallout = -1;
    int m_selectedCallout = -1;
    int m_selectedCaption = -1;
    int m_firstActiveCaption = -1;
    int m_lastActiveCaption = -1;
    int m_currentMarker = -1;
    int m_openedClip = -1;
    int m_selectedQuiz = -1;
    int m_selectedCursorEffect = -1;
    int64_t m_currentTime = 0;
    int m_currentTimeline = 0;
    int m_currentTrack = 0;
    int m_currentClip = 0;
    int64_t m_committedTime = -1;
    int m_committedTimeline = -1;
    int m_committedTrack = -1;
    PicturePtr m_cachedFrame;
    CString m_tempFramePath;
    CString m_tempFolder;
    CString m_programFolder;
    int m_canvasWidth = 640;
    int m_canvasHeight = 360;
    RECT m_spareRect = {0, 0, 0, 0};
    // The video clip adder's last clip: its working copy (valid only while
    // the adder runs), its index, its end position and its media path.
    ClipItem* m_lastAddedClip = nullptr;
    int m_lastAddedClipIndex = 0;
    int64_t m_lastAddedClipEnd = 0;
    CString m_lastAddedClipPath;
    // The callout shape table (identifier, second column, SVG path data).
    CStringArray m_shapeIds;
    CStringArray m_shapeSecondColumn;
    CStringArray m_shapePaths;
    CStringArray m_secondTable[2];
    // The columns of the two tables in order, as the tab-table loader fills
    // them (pointers to the text arrays above).
    CPtrArray m_shapeColumns;
    CPtrArray m_secondTableColumns;
    // The transitions the storyboard offers: display names, and the names
    // written into transition records (row i of one is row i of the other).
    CStringArray m_transitionNames;
    CStringArray m_transitionRecordNames;
    std::vector<HWND> m_views;
    TimelineSet m_timelineSet;
    std::vector<CursorPicturePtr> m_cursorPictures;
    int m_undoLimit = 10;
    std::vector<TimelineSet> m_undoStack;
    std::vector<TimelineSet> m_redoStack;
    // The state before the oldest undo snapshot.
    TimelineSet m_undoBase;

private:
    void OpenClipMedia(ClipItem& clip, std::map<std::string, ReaderPtr>& trackReaders);
    void MakeClipPictures(ClipItem& clip);
    void EmptyDecorationListsForLoad();
    BOOL ProbeMedia(const CString& path, std::vector<ClipItem>& clips, bool byTool);
    void CollectVisible(std::vector<VisibleItemRef>& list, int kind);
    ClipItem* FindVisibleClip(const VisibleItemRef& item);
    CalloutItem* FindVisibleCallout(const VisibleItemRef& item);
    CaptionItem* FindVisibleCaption(const VisibleItemRef& item);
    void RestoreSnapshot(const TimelineSet& snapshot);
    // Frees every undo snapshot (flag 0) and the state before the oldest.
    void FreeUndoSnapshots();
    // The record of the first track's clip under the time, or null.
    const ClipRecord* FirstTrackClipAt(int64_t time);

    MediaServices* m_media;
    FrameEffectServices* m_effects;
    CursorPictureCodec* m_cursorCodec;
    ViewMessenger* m_messenger;
    QuizListWriter m_quizListWriter;
};

template <class Item> int CQorProjManager::FindRecordByKey(const std::vector<Item>& list, int64_t start, int32_t identifier)
{
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& record = list[i].record;
        if (record.template I64<0>() == start && (identifier <= 0 || record.template I32<8>() == identifier))
            return static_cast<int>(i);
    }
    return -1;
}

// The position after the records that start at the same time (so equal
// starts keep their insertion order), else before the first later record;
// -1 to append.
template <class Item> int CQorProjManager::FindInsertIndex(const std::vector<Item>& list, int64_t start)
{
    size_t i = 0;
    while (i < list.size() && list[i].record.template I64<0>() < start)
        ++i;
    while (i < list.size() && list[i].record.template I64<0>() == start)
        ++i;
    return i < list.size() ? static_cast<int>(i) : -1;
}
