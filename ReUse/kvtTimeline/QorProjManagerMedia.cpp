// Media of clips: typing by extension, probing into clip records, readers
// and pictures, and the timeline file that holds the clips.
#include "QorProjManager.h"

#include "GdiplusPictures.h"
#include "ProjectFileIO.h"
#include "ProjectTime.h"
#include "TimelineFile.h"

#include "ReUse/FileManager.h"
#include "ReUse/FolderPaths.h"

#include <cmath>
#include <map>

namespace {

// Used for both width and height when MakeClipPictures makes a thumbnail.
constexpr int kThumbnailSize = 60;

// The text after the last "." of the path, lower-cased, without the dot;
// empty when the path has none.
CString LowerExtension(const CString& path)
{
    CString ext = GetFileExtension(path);
    if (!ext.IsEmpty())
        ext = ext.Mid(1);
    ext.MakeLower();
    return ext;
}

// Expects what LowerExtension returns: lower case and no dot. Probing counts an exe as a
// recording, while OpenClipMedia passes false and opens it as ordinary media.
bool IsOwnRecordingExtension(const CString& ext, bool withExe)
{
    return ext == "trc" || ext == "tav" || (withExe && ext == "exe");
}

// Milliseconds as a whole number, 0 for what is not a finite number in range.
int64_t WholeMilliseconds(double ms)
{
    // The limit lies just under the largest 64-bit integer, about 9.22e18, so the cast below stays
    // defined. NaN and infinity end here as 0.
    if (!std::isfinite(ms) || std::fabs(ms) > 9.0e18)
        return 0;
    // The cast cuts toward zero: 2999.9 becomes 2999.
    return static_cast<int64_t>(ms);
}

// Builds one clip for one stream. The media path is not set here, so whoever takes the clip has to
// add it.
ClipItem ProbedClip(int8_t kind, int64_t start, int64_t length, const std::vector<uint8_t>& header)
{
    ClipItem clip;
    clip.record.SetMediaKind(kind);
    clip.record.SetStart(start);
    clip.record.SetSourceLength(length);
    clip.mediaInfo.bytes = header;
    // Comes after the header bytes are stored, so the slots are synced with the media info in
    // place.
    clip.SyncSlots();
    return clip;
}

} // namespace

// Goes by the name alone and opens no file. "song.MP3" is audio because the extension is
// lower-cased first; whatever is in neither list, a missing extension included, counts as video.
int CQorProjManager::GetMediaType(const CString& path)
{
    CString ext = LowerExtension(path);
    for (const char* audio : {"wav", "mp3", "mpa", "aac", "wma"})
        if (ext == audio)
            return kMediaAudio;
    for (const char* image : {"bmp", "png", "jpg", "gif"})
        if (ext == image)
            return kMediaImage;
    return kMediaVideo;
}

BOOL CQorProjManager::ProbeMediaFile(const CString& path, std::vector<ClipItem>& clips)
{
    return ProbeMedia(path, clips, false);
}

BOOL CQorProjManager::ProbeMediaFileByTool(const CString& path, std::vector<ClipItem>& clips)
{
    return ProbeMedia(path, clips, true);
}

// Appends one clip per stream, video streams first. FALSE is kept for a path without a dot and for
// an own recording that cannot be used. An ordinary file that fails to probe gives TRUE with no
// clips added, so callers have to check the list.
BOOL CQorProjManager::ProbeMedia(const CString& path, std::vector<ClipItem>& clips, bool byTool)
{
    if (path.ReverseFind('.') < 0)
        return FALSE;
    MediaProbe probe;
    bool own = IsOwnRecordingExtension(LowerExtension(path), true);
    if (own) {
        // The order of these tests matters: front() may only be called once the header list is
        // known not to be empty. A recording whose first video header has a frame count of 0 is
        // refused.
        if (!m_media->ReadRecordingStreams(path, probe) || probe.videoHeaders.empty() ||
            ClipMediaInfo{probe.videoHeaders.front()}.Int32At(56) == 0)
            return FALSE;
    } else if (!(byTool ? m_media->GetVideoFileInfoByTool(m_programFolder, m_tempFolder, path, probe)
                        : m_media->GetVideoFileInfo(path, probe))) {
        return TRUE;
    }
    for (const std::vector<uint8_t>& bytes : probe.videoHeaders) {
        // Ordinary files have one start and length for all streams, taken from the probe. Own
        // recordings carry them in each stream's header.
        if (!own) {
            clips.push_back(ProbedClip(kMediaVideo, probe.start, probe.length, bytes));
            continue;
        }
        // Frame count over frames per second.
        ClipMediaInfo header{bytes};
        float fps = header.FramesPerSecond();
        // 300 frames at 15 per second give 20 seconds, stored as 20000. Without a positive rate
        // the length is 0, which avoids the division.
        int64_t length = fps > 0 ? WholeMilliseconds(header.Int32At(56) / static_cast<double>(fps) * 1000.0) : 0;
        clips.push_back(ProbedClip(kMediaVideo, header.Int32At(48), length, bytes));
    }
    for (const std::vector<uint8_t>& bytes : probe.audioHeaders) {
        if (!own) {
            clips.push_back(ProbedClip(kMediaAudio, probe.start, probe.length, bytes));
            continue;
        }
        // Duration in seconds as a float at 24.
        ClipMediaInfo header{bytes};
        // A header value of 2.5 seconds becomes 2500 milliseconds.
        clips.push_back(ProbedClip(kMediaAudio, header.Int32At(40), WholeMilliseconds(header.FloatAt(24) * 1000.0), bytes));
    }
    return TRUE;
}

// The clips start at 0 with the probed length. The result is TRUE even when the probe fails, so an
// unchanged list is the only sign of failure.
BOOL CQorProjManager::ProbeAudioFile(const CString& path, std::vector<ClipItem>& clips)
{
    MediaProbe probe;
    if (m_media->GetAudioFileInfo(path, probe))
        for (const std::vector<uint8_t>& header : probe.audioHeaders)
            clips.push_back(ProbedClip(kMediaAudio, 0, probe.length, header));
    return TRUE;
}

// Same result as ProbeAudioFile, but the probe is done by the tool, which is given the program and
// temporary folders.
BOOL CQorProjManager::ProbeAudioFileByTool(const CString& path, std::vector<ClipItem>& clips)
{
    MediaProbe probe;
    if (m_media->GetAudioFileInfoByTool(m_programFolder, m_tempFolder, path, probe))
        for (const std::vector<uint8_t>& header : probe.audioHeaders)
            clips.push_back(ProbedClip(kMediaAudio, 0, probe.length, header));
    return TRUE;
}

// The first clip with this path decides, ignoring case as OpenClipMedia does when it shares
// readers. The result can be null although a clip matched, when that clip has no open reader.
ReaderPtr CQorProjManager::FindReaderByPath(int track, const CString& path)
{
    TrackItem* t = GetTrack(track);
    if (!t)
        return nullptr;
    for (const ClipItem& clip : t->clips)
        if (clip.record.MediaPath().CompareNoCase(path) == 0)
            return clip.reader;
    return nullptr;
}

namespace {

// The last frame's time when the asked time is -1 or past the source: the
// end minus one frame period, in whole milliseconds.
int64_t ClampToLastFrame(const ClipItem& clip, int64_t sourceTime)
{
    // The in point is added because the asked time is counted in the source and not on the
    // timeline.
    int64_t end = AddTimes(clip.record.InPoint(), clip.record.SourceLength());
    // A time before the end passes through unchanged; -1 is singled out because it asks for the
    // last frame.
    if (sourceTime != -1 && sourceTime < end)
        return sourceTime;
    float fps = clip.mediaInfo.FramesPerSecond();
    double period = fps > 0 ? 1.0 / fps : 1.0;
    return WholeMilliseconds(static_cast<double>(end) - period);
}

// Checks both indices and returns null for a bad one. The pointer goes into the track's vector and
// holds only until clips are added or removed there.
ClipItem* ClipOf(TimelineItem* timeline, int track, int clip)
{
    if (!timeline || track < 0 || static_cast<size_t>(track) >= timeline->tracks.size())
        return nullptr;
    std::vector<ClipItem>& clips = timeline->tracks[static_cast<size_t>(track)].clips;
    if (clip < 0 || static_cast<size_t>(clip) >= clips.size())
        return nullptr;
    return &clips[static_cast<size_t>(clip)];
}

} // namespace

// Picks one of three ways to a frame: an own recording is grabbed by path with its reader passed
// along, other media with an open reader is seeked in that reader, and the rest is grabbed by path
// alone.
PicturePtr CQorProjManager::GetClipFrame(int track, TimelineItem* timeline, int clip, int64_t sourceTime)
{
    ClipItem* c = ClipOf(timeline, track, clip);
    if (!c)
        return nullptr;
    int stream = c->mediaInfo.StreamIndex();
    int64_t t = ClampToLastFrame(*c, sourceTime);
    if (c->record.OwnRecording())
        return m_media->GrabFrame(c->record.MediaPath(), c->reader.get(), stream, t);
    if (c->reader)
        return m_media->SeekAndGrab(c->reader.get(), stream, t);
    return m_media->GrabFrame(c->record.MediaPath(), nullptr, stream, t);
}

// Grabs by path in every case and never uses SeekAndGrab, unlike GetClipFrame.
PicturePtr CQorProjManager::GrabClipFrame(int track, TimelineItem* timeline, int clip, int64_t sourceTime)
{
    ClipItem* c = ClipOf(timeline, track, clip);
    if (!c)
        return nullptr;
    // An own recording receives the asked time as it is; for other media -1 and times past the end
    // become the last frame.
    int64_t t = c->record.OwnRecording() ? sourceTime : ClampToLastFrame(*c, sourceTime);
    return m_media->GrabFrame(c->record.MediaPath(), c->reader.get(), c->mediaInfo.StreamIndex(), t);
}

PicturePtr CQorProjManager::GetClipFrameAt(int track, int clip, int64_t sourceTime)
{
    return GetClipFrame(track, GetCurrentTimeline(), clip, sourceTime);
}

PicturePtr CQorProjManager::GetClipImageAt(int track, int clip, int64_t sourceTime)
{
    return GrabClipFrame(track, GetCurrentTimeline(), clip, sourceTime);
}

// Finds the clip under a timeline time and returns its frame. clipIndex is written only when a
// clip was found, so on null from an empty spot it keeps the caller's value.
PicturePtr CQorProjManager::GetTrackFrameAt(int track, int& clipIndex, int64_t time, BOOL useOpenReader, BOOL decode)
{
    int index = FindClipIndexAt(track, time);
    if (index < 0)
        return nullptr;
    clipIndex = index;
    ClipItem& clip = *GetClip(track, index);
    // Returns the last stored frame without decoding. It may be null, for one because
    // BuildTrackItems resets it when a playlist is made.
    if (!decode)
        return clip.lastFrame;
    // A picture clip's frame is its picture itself: the compositor only
    // reads it (its steps work on copies).
    if (clip.record.MediaKind() == kMediaImage)
        return clip.picture;
    // Turns timeline time into source time. A clip at 10000 with in point 2000, asked for 13000,
    // gives 5000.
    int64_t sourceTime = clip.record.InPoint() + (time - clip.record.Start());
    return useOpenReader ? GetClipFrame(track, GetCurrentTimeline(), index, sourceTime)
                         : GrabClipFrame(track, GetCurrentTimeline(), index, sourceTime);
}

// The source time goes to the extractor unclamped, unlike in GetClipFrame. An unknown clip gives
// FALSE before the tool is called.
BOOL CQorProjManager::ExtractClipFrameToFile(int track, int clip, int64_t sourceTime, const CString& outputFile)
{
    ClipItem* c = GetClip(track, clip);
    return c && m_media->ExtractFrameToFile(m_programFolder, m_tempFolder, c->record.MediaPath(), outputFile, sourceTime);
}

// Converts timeline time to source time as GetTrackFrameAt does; a time with no clip gives FALSE.
BOOL CQorProjManager::ExtractTrackFrameToFile(int track, int64_t time, const CString& outputFile)
{
    int index = FindClipIndexAt(track, time);
    if (index < 0)
        return FALSE;
    const ClipRecord& clip = GetClip(track, index)->record;
    return ExtractClipFrameToFile(track, index, clip.InPoint() + (time - clip.Start()), outputFile);
}

// Finds the size by extracting the frame and loading the file again. The file stays behind at
// outputFile, and width and height are written only on success.
BOOL CQorProjManager::GetTrackFrameSize(int track, int64_t time, const CString& outputFile, int& width, int& height)
{
    if (!ExtractTrackFrameToFile(track, time, outputFile))
        return FALSE;
    PicturePtr picture = LoadClipPicture(outputFile);
    if (!picture)
        return FALSE;
    width = picture->Width();
    height = picture->Height();
    return TRUE;
}

// Returns the path to store in a saved project: a fresh copy's path for an existing file of the
// temporary folder, otherwise the path unchanged.
CString CQorProjManager::KeepTemporaryMedia(const CString& path, const CString& projectFolder)
{
    // Files of the temporary folder (screenshots, snapshots, recorded
    // voices) go when the program ends: a saved project names a copy.
    CString temp = m_tempFolder;
    temp.Replace('/', '\\');
    CString lower = path;
    lower.Replace('/', '\\');
    // The length test comes before lower[temp.GetLength()] is read, so the index is in range. The
    // backslash test keeps "C:\Temp2\a.png" from counting as a file of "C:\Temp".
    if (temp.IsEmpty() || projectFolder.IsEmpty() || lower.GetLength() <= temp.GetLength() + 1 ||
        lower.Left(temp.GetLength()).CompareNoCase(temp) != 0 || lower[temp.GetLength()] != '\\' ||
        !FileExists(path))
        return path;
    const CString name = GetFileNameOfPath(lower);
    CString copy = projectFolder + "\\" + name;
    // Looks for a free name: if shot.png exists, shot_1.png is tried, then shot_2.png.
    for (int n = 1; FileExists(copy); ++n) {
        CString numbered;
        numbered.Format("%s\\%s_%d%s", projectFolder.GetString(), GetFileTitleOfPath(name).GetString(), n,
                        GetFileExtension(name).GetString());
        copy = numbered;
    }
    // TRUE makes CopyFileA fail rather than overwrite a file that has appeared since the check. If
    // the copy fails, the project keeps naming the original.
    return CopyFileA(path, copy, TRUE) ? copy : path;
}

// Goes through the clips of every timeline, not just the current one. The new paths are set in
// memory before the file is written and stay there if writing fails.
BOOL CQorProjManager::SaveTimelineAs(const CString& path)
{
    const CString folder = GetFolderOfPath(path);
    std::map<std::string, CString> copies; // one copy for the clips of one file
    for (TimelineItem& timeline : m_timelineSet.timelines)
        for (TrackItem& track : timeline.tracks)
            for (ClipItem& clip : track.clips) {
                const CString media = clip.record.MediaPath();
                // try_emplace reports whether the path is new, so a file used by five clips is
                // copied once and all five name that copy.
                auto [entry, isNew] = copies.try_emplace(media.str());
                if (isNew)
                    entry->second = KeepTemporaryMedia(media, folder);
                // Paths that did not change are not written back, so those records stay untouched.
                if (entry->second != media)
                    clip.record.SetMediaPath(entry->second);
            }
    return ReplaceProjectFile(path, WriteTimelineImage(m_timelineSet)) ? TRUE : FALSE;
}

// The map belongs to one track and is passed in by LoadTimeline for each of its clips.
void CQorProjManager::OpenClipMedia(ClipItem& clip, std::map<std::string, ReaderPtr>& trackReaders)
{
    // Clips of one track with the same media (ignoring case) share the
    // reader of the first of them.
    CString path = clip.record.MediaPath();
    CString key = path;
    key.MakeLower();
    auto [entry, isNew] = trackReaders.try_emplace(key.str());
    // An own recording decodes in the system's temporary folder (an empty
    // folder asks for it).
    if (isNew)
        entry->second = m_media->OpenReader(path, IsOwnRecordingExtension(LowerExtension(path), false), CString());
    clip.reader = entry->second;
    // The reader may be shared, so this position lasts only until the next clip seeks.
    // MakeClipPictures has to run before that.
    if (clip.reader)
        clip.reader->Seek(clip.record.InPoint());
}

// Relies on OpenClipMedia having just placed the reader at the in point: the next frame is then
// the clip's first one. If no frame can be had, picture and thumbnail stay as they were.
void CQorProjManager::MakeClipPictures(ClipItem& clip)
{
    // A picture clip shows its file again once its project is reopened.
    if (clip.record.MediaKind() == kMediaImage && !clip.mediaInfo.IsPresent()) {
        clip.picture = LoadClipPicture(clip.record.MediaPath());
        // A file that cannot be loaded leaves both picture and thumbnail null.
        clip.thumbnail = clip.picture ? clip.picture->Resized(kThumbnailSize, kThumbnailSize) : nullptr;
        return;
    }
    if (!clip.reader || !clip.mediaInfo.IsPresent())
        return;
    PicturePtr frame = clip.reader->NextFrame(clip.mediaInfo.StreamIndex());
    if (!frame)
        return;
    // Resizing to the same size stores a picture made from the frame instead of the reader's frame
    // itself.
    clip.picture = frame->Resized(frame->Width(), frame->Height());
    clip.thumbnail = clip.picture ? clip.picture->Resized(kThumbnailSize, kThumbnailSize) : nullptr;
}

// The zoom-and-pan entries are not among the lists emptied here.
void CQorProjManager::EmptyDecorationListsForLoad()
{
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
}

// Replaces the whole timeline set, opens the media and makes the pictures of video tracks.
// Decoration lists have to be loaded after this call, since it empties them.
BOOL CQorProjManager::LoadTimeline(const CString& path)
{
    FileImage image;
    TimelineSet loaded;
    // Reading goes into a local set, so a missing or damaged file returns FALSE with the open
    // project unchanged.
    if (!ReadProjectFile(path, image) || !ReadTimelineImage(image.data(), image.size(), loaded))
        return FALSE;
    m_timelineSet = std::move(loaded);
    for (TimelineItem& timeline : m_timelineSet.timelines) {
        // Declared outside the track loop, so it adds up over all video and audio tracks of the
        // timeline: tracks of 3000 and 5000 make 8000.
        int64_t sourceTotal = 0;
        for (TrackItem& track : timeline.tracks) {
            bool video = track.record.Kind() == kTrackVideo;
            bool audio = track.record.Kind() == kTrackAudio;
            // A new map for each track: readers are shared inside a track and not between tracks,
            // so one track's seeks do not move another's reader.
            std::map<std::string, ReaderPtr> trackReaders;
            for (ClipItem& clip : track.clips) {
                if (video || audio) {
                    OpenClipMedia(clip, trackReaders);
                    sourceTotal = AddTimes(sourceTotal, clip.record.SourceLength());
                }
                if (video)
                    MakeClipPictures(clip);
            }
            // Only raises the stored length; a larger value from the file stays.
            if (sourceTotal > timeline.record.LoadedLength())
                timeline.record.SetLoadedLength(sourceTotal);
        }
    }
    EmptyDecorationListsForLoad();
    UpdateTimelineLength();
    // Earlier undo steps belong to the set that was just replaced.
    ResetUndoHistory();
    return TRUE;
}
