// The media operations that run inside the process: stream information of
// a media file into a clip record and stream headers, the picture of a file
// at a time (the program's own recordings through the recording reader,
// every other file through the media reader), 60 x 60 thumbnails, and the
// one-time start of the media engine; and the project model's media
// services over them.
//
// Choices kept deliberately:
// - Nothing ends the process: a file that cannot be opened fills nothing
//   and gives no picture.
// - The format name is cut to its 20-byte field (19 characters and a zero),
//   never reaching the media path behind it; an unknown start or duration
//   is stored as 0, and a stream without a frame rate gets the container
//   duration as its end.
// - CopyStreamByEngine passes each path as one argument.
// - The shared progress value is an atomic.
#pragma once

#include "Platform/Kernel/AfxString.h"
#include "Platform/Kernel/WinTypes.h"
#include "ReUse/QorMan/QorRecords.h"
#include "ReUse/kvtTimeline/ProjectRecords.h"
#include "ReUse/kvtTimeline/ProjectServices.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Gdiplus {
class Bitmap;
class Image;
} // namespace Gdiplus
class CMediaReader;
class CQorDecoder;
class CQorProjManager;

// The progress popup's value (0 to 100), written by any thread, and a
// watcher that sees every value written through SetSharedProgress (null:
// none; the popup or a test puts one in).
std::atomic<int>& SharedProgressValue();
using ProgressWatcher = void (*)(int value);
void SetProgressWatcher(ProgressWatcher watcher);
void SetSharedProgress(int value);

class CMediaManager {
public:
    CMediaManager() = default;
    virtual ~CMediaManager() = default;

    // Stream information. Fill nothing when the file cannot be opened; the
    // Get...Info operations return whether it could.
    static bool GetAudioFileInfo(const CString& path, ClipRecord* clip, std::vector<QorAudioHeader>& audio);
    static bool GetVideoFileInfo(const CString& path, ClipRecord* clip, std::vector<QorAudioHeader>& audio,
                                 std::vector<QorVideoHeader>& video);
    // The container duration in ms, 0 when the file cannot be opened.
    static int64_t GetMediaDuration(const CString& path);
    static bool GetRecordingFileInfo(const CString& path, ClipRecord* clip, std::vector<QorAudioHeader>& audio,
                                     std::vector<QorVideoHeader>& video);
    static BOOL IsVideoFileExtension(const CString& path);
    // ".trc", ".tav" or ".exe" at the end of the path, ignoring case.
    static bool IsOwnRecordingPath(const CString& path);

    // The picture at a time (a new bitmap the caller deletes, or null):
    // through the given open reader of the kind the path asks for, or a
    // reader made for the call.
    static Gdiplus::Bitmap* GrabFrame(const CString& path, CMediaReader* reader, int streamIndex, int64_t ms);
    static Gdiplus::Bitmap* GrabFrame(const CString& path, CQorDecoder* decoder, int streamIndex, int64_t ms);
    static Gdiplus::Bitmap* GrabFrame(const CString& path, int streamIndex, int64_t ms);
    // One seek and one grab on an open reader (the media reader skips black
    // pictures; a time of 0 or less does not move it).
    static Gdiplus::Bitmap* SeekAndGrab(CMediaReader* reader, int streamIndex, int64_t ms);
    static Gdiplus::Bitmap* SeekAndGrab(CQorDecoder* decoder, int streamIndex, int64_t ms);
    // The picture scaled to exactly 60 x 60, or null.
    static Gdiplus::Image* MakeThumbnail(const CString& path, int streamIndex, int64_t ms);

    static void InitFFmpeg(const CString& folder);
    // Copies the video (videoOnly) or the sound stream of a file into another
    // file through an engine run. The run's result.
    static int CopyStreamByEngine(const CString& input, const CString& output, BOOL videoOnly);

    // ---- Operations through the outside transcoder, "ffmpeg.exe" in the
    // tool folder (the program folder). Each run passes an argument vector
    // ("-y" first, every path one argument), sends both output streams to a
    // log named uniquely for the run in the work folder, and waits for the
    // child's exit while dispatching the thread's messages below 1024; a
    // child whose log does not grow for the stall limit (20 s, 5 s for the
    // segment conversion) is killed and the run fails. The bool and int
    // results report success (the exit status 0) to the caller.
    static bool TrimByTool(const CString& toolFolder, const CString& workFolder, const CString& input,
                           int64_t startSeconds, int64_t lengthSeconds, const CString& output);
    static bool MixAudioByTool(const CString& toolFolder, const CString& workFolder,
                               const std::vector<CString>* inputs, const CString& output);
    static bool MergeFilesByTool(BOOL streamCopy, const CString& toolFolder, const CString& workFolder,
                                 const std::vector<CString>* inputs, const CString& output);
    // Concatenates in the process, through a temporary file and a rename.
    static bool ConcatFilesByCopy(const CString& unused, const CString& workFolder,
                                  const std::vector<CString>* inputs, const CString& output);
    // Pictures of a file from a time; without an output path, numbered
    // JPEG pictures "%d.dat" (from 1) in the work folder. *lengthMs receives the length
    // the transcoder reported (-1 when it reported none).
    static bool ExtractFramesByTool(const CString& toolFolder, const CString& workFolder, const CString& media,
                                    const CString& output, int64_t ms, int count, int64_t* lengthMs);
    static bool ExtractFrameToFile(const CString& toolFolder, const CString& media, const CString& workFolder,
                                   const CString& output, int64_t ms);
    static Gdiplus::Image* ExtractFrameImageByTool(const CString& toolFolder, const CString& media,
                                                   const CString& workFolder, int64_t ms);
    static Gdiplus::Image* MakeThumbnailByTool(const CString& toolFolder, const CString& media,
                                               const CString& workFolder, int64_t ms);
    // The picture (or its 60 x 60 thumbnail) as a GDI bitmap on white, or 0.
    static HBITMAP ExtractFrameBitmapByTool(const CString& toolFolder, const CString& media,
                                            const CString& workFolder, int64_t ms);
    static HBITMAP MakeThumbnailBitmapByTool(const CString& toolFolder, const CString& media,
                                             const CString& workFolder, int64_t ms);
    // Unfinished: starts no transcoder; removes a stale "<tick count>.dat"
    // of the folder and gives a copy of what then loads from that name
    // (null in practice). The text and the integer are not read.
    static Gdiplus::Image* LoadFramePicture(const CString& text, const CString& folder, int value, int64_t ms);
    // 1 when the transcoder found no picture stream to write, else 0.
    static int HasNoVideoByTool(const CString& toolFolder, const CString& workFolder, const CString& media);
    // 1, or 0 when the input path has no "." or the run failed.
    static int ConvertSegmentByTool(const CString& toolFolder, const CString& workFolder, const CString& input,
                                    const CString& output, const CString& unused, int64_t startSeconds,
                                    int64_t lengthSeconds, BOOL waitForLog);
    static bool GetAudioFileInfoByTool(const CString& toolFolder, const CString& workFolder, const CString& media,
                                       ClipRecord* clip, std::vector<QorAudioHeader>* audio);
    static bool GetVideoFileInfoByTool(const CString& toolFolder, const CString& workFolder, const CString& media,
                                       ClipRecord* clip, std::vector<QorAudioHeader>* audio,
                                       std::vector<QorVideoHeader>* video);
    // The log parsers: the stream lines and the final report of the
    // transcoder, in the forms of both its old and its current wording.
    static void ParseAudioLog(const CString& logPath, ClipRecord* clip, std::vector<QorAudioHeader>* audio);
    static void ParseVideoLog(const CString& logPath, ClipRecord* clip, std::vector<QorAudioHeader>* audio,
                              std::vector<QorVideoHeader>* video);
    static void ParseAudioLogText(const CString& text, ClipRecord* clip, std::vector<QorAudioHeader>* audio);
    static void ParseVideoLogText(const CString& text, ClipRecord* clip, std::vector<QorAudioHeader>* audio,
                                  std::vector<QorVideoHeader>* video);
    // The length in ms of the last final report's "time=", -1 when none.
    static int64_t ParseReportLength(const CString& text);
    // The stall limits of the transcoder runs (tests shorten them); 0
    // restores 20 s and 5 s.
    static void SetToolStallLimits(int milliseconds, int segmentMilliseconds);
};

// The project model's media through the media engine: the program's own
// recordings as by the model's default, every other file through the media
// reader and CMediaManager.
MediaServices& MediaEngineServices();
// Puts them into a project manager (the application does this for its own).
void InstallMediaEngineServices(CQorProjManager& manager);
