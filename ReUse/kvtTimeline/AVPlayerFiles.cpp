// The play clock's prepared files: the frames of every video item as
// numbered pictures of a folder of their own, the sound of every audio item
// as an MP3 file, written by two threads (FrameFileThread, AudioFileThread)
// through the outside transcoder or, for the program's own recordings, the
// recording decoder.
#include "AVPlayer.h"

#include "ProjectServices.h"
#include "QorProjManager.h"

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/WinFile.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/Guid.h"
#include "ReUse/QorMan/QorDecoder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

namespace {

bool Exists(const CString& path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

CString NumberedFile(const CString& folder, int number)
{
    CString file;
    file.Format("%s\\%d.dat", folder.GetString(), number);
    return file;
}

// The consecutive numbered pictures of the folder from 1.
int32_t CountNumbered(const CString& folder)
{
    int32_t n = 0;
    while (Exists(NumberedFile(folder, n + 1)))
        ++n;
    return n;
}

// Removes the numbered pictures and the folder (when nothing else is in it).
void RemoveFrameFolder(const CString& folder)
{
    for (int n = 1; DeleteFileA(NumberedFile(folder, n)); ++n) {
    }
    RemoveDirectoryA(folder);
}

int FrameCountOf(int64_t lengthMs, double fps)
{
    if (lengthMs <= 0 || !(fps > 0))
        return 0;
    return static_cast<int>(std::min(1e6, std::ceil(static_cast<double>(lengthMs) * fps / 1000.0)));
}

// An own recording's frames from the in-point over the item's length, each
// decoded and saved as a JPEG picture; the number written.
int32_t WriteRecordingFrames(const PlayItem& item, const CString& folder, const CString& tempFolder)
{
    CQorDecoder decoder;
    decoder.m_path = CString(item.path);
    decoder.m_tempFolder = tempFolder;
    decoder.Reset();
    if (!decoder.Open())
        return 0;
    int32_t written = 0;
    const double fps = decoder.Header().video.FramesPerSecond();
    if (decoder.Seek(item.inPoint, 0) == 0) {
        const int64_t first = decoder.CurrentIndex();
        const int64_t last = std::min<int64_t>(decoder.FrameCount(), first + FrameCountOf(item.length, fps));
        for (int64_t index = first; index < last; ++index) {
            Gdiplus::Bitmap* raw = nullptr;
            if (decoder.Seek(index, 1) != 0 || decoder.DecodeFrame(raw) != 0)
                break;
            std::unique_ptr<Gdiplus::Bitmap> picture(raw);
            if (!SaveImageFile(picture.get(), "image/jpeg", NumberedFile(folder, written + 1)))
                break;
            ++written;
        }
    }
    decoder.Close();
    return written;
}

// Calls f for every item of the chains of the given track kind.
template <typename F>
void ForEachItemOf(const std::vector<PlayItem*>& playlist, const std::vector<int8_t>& kinds, int8_t kind, F f)
{
    for (size_t e = 0; e < playlist.size() && e < kinds.size(); ++e) {
        if (kinds[e] != kind)
            continue;
        for (PlayItem* item = playlist[e]; item && item->kind == kind; item = item->next)
            f(item);
    }
}

} // namespace

FrameFileTools& CAVPlayer::FileTools()
{
    if (m_frameFileTools)
        return *m_frameFileTools;
    return (m_project ? m_project->GetMediaServices() : DefaultMediaServices()).FrameFiles();
}

CString CAVPlayer::PreparedFolder()
{
    if (m_folders[1].IsEmpty())
        return CString();
    const CString folder = m_folders[1] + "\\AVDC";
    CreateDirectoryA(folder, nullptr);
    return Exists(folder) ? folder : CString();
}

void CAVPlayer::FrameFileThread()
{
    const CString root = PreparedFolder();
    ForEachItemOf(m_playlist, m_entryKinds, kTrackVideo, [&](PlayItem* item) {
        PreparedMediaFiles result;
        result.item = item;
        const CString folder = root.IsEmpty() ? CString() : root + "\\" + NewGuidString();
        if (!folder.IsEmpty() && CreateDirectoryA(folder, nullptr)) {
            bool ran = true;
            if (item->ownRecording) {
                result.frames = WriteRecordingFrames(*item, folder, m_folders[1]);
            } else {
                const ClipItem* clip = item->clip;
                const bool picture = clip && clip->record.MediaKind() == kMediaImage;
                const float sourceFps = clip ? clip->mediaInfo.FramesPerSecond() : 0.0f;
                const int count =
                    picture ? 1 : FrameCountOf(item->length, sourceFps > 0 ? sourceFps : FramesPerSecond());
                ran =
                    FileTools().ExtractFrames(m_toolFolder, CString(item->path), folder, item->inPoint, count) != FALSE;
                result.frames = CountNumbered(folder);
            }
            result.ok = ran && result.frames > 0;
            if (result.ok)
                result.path = folder;
            else
                RemoveFrameFolder(folder);
        }
        if (!result.ok)
            result.frames = 0;
        m_preparedFrames.push_back(result);
    });
}

void CAVPlayer::AudioFileThread()
{
    const CString root = PreparedFolder();
    ForEachItemOf(m_playlist, m_entryKinds, kTrackAudio, [&](PlayItem* item) {
        PreparedMediaFiles result;
        result.item = item;
        if (!root.IsEmpty() && item->path[0]) {
            const CString file = root + "\\" + NewGuidString() + ".mp3";
            result.ok = FileTools().ExtractSoundToMp3(m_toolFolder, root, CString(item->path), item->inPoint,
                                                      item->length, file) &&
                        Exists(file);
            if (result.ok)
                result.path = file;
            else
                DeleteFileA(file);
        }
        m_preparedSound.push_back(result);
    });
}

int CAVPlayer::PrepareFrameFiles()
{
    m_preparedFrames.clear();
    m_preparedSound.clear();
    if (!m_master || m_entryKinds.size() != m_playlist.size())
        return 0;
    std::thread frames([this] { FrameFileThread(); });
    std::thread sound([this] { AudioFileThread(); });
    frames.join();
    sound.join();
    // A folder that received nothing does not stay.
    if (!m_folders[1].IsEmpty())
        RemoveDirectoryA(m_folders[1] + "\\AVDC");
    bool all = true;
    for (const auto* list : {&m_preparedFrames, &m_preparedSound})
        for (const PreparedMediaFiles& files : *list)
            all = all && files.ok;
    return all ? 1 : 0;
}
