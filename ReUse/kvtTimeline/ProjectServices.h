// What the project model needs from its neighbours: pictures, media readers
// and probing, frame-effect parameter blocks, cursor picture files and the
// windows of the views. Each is a small interface with a default that does
// the least the model can work with (no picture, a reader without an open
// file, no window), so the model runs and is tested before those subsystems
// exist and a test can put in its own.
#pragma once

#include "Platform/AfxString.h"
#include "Platform/WinTypes.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

// A picture of a clip (a frame, an image file, a thumbnail).
class ClipPicture {
public:
    virtual ~ClipPicture() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // A new copy of the picture at the given size.
    virtual std::shared_ptr<ClipPicture> Resized(int width, int height) const = 0;
};
using PicturePtr = std::shared_ptr<ClipPicture>;

// The open reader of a clip's media (a recording of the program's own
// format or any other media file). It may hold no open file.
class ClipReader {
public:
    virtual ~ClipReader() = default;
    virtual bool IsOwnRecording() const = 0;
    virtual void Close() = 0;
    // Positions the reader at a time in ms of the source.
    virtual void Seek(int64_t ms) = 0;
    // The next frame of a video stream, or null.
    virtual PicturePtr NextFrame(int streamIndex) = 0;
};
using ReaderPtr = std::shared_ptr<ClipReader>;

// What probing a media file gives: the start and length of its media (other
// media files) and a copy of each stream's header (100-byte video headers,
// 68-byte audio headers in the recording format's layouts).
struct MediaProbe {
    int64_t start = 0;
    int64_t length = 0;
    std::vector<std::vector<uint8_t>> videoHeaders;
    std::vector<std::vector<uint8_t>> audioHeaders;
};

class MediaServices {
public:
    virtual ~MediaServices() = default;
    // Never null: a file that cannot be opened still gives a reader object.
    virtual ReaderPtr OpenReader(const CString& path, bool ownRecording, const CString& tempFolder) = 0;
    // The stream tables of a recording of the program's own format.
    virtual BOOL ReadRecordingStreams(const CString& path, MediaProbe& probe) = 0;
    // Video and audio streams of any other media file.
    virtual BOOL GetVideoFileInfo(const CString& path, MediaProbe& probe) = 0;
    virtual BOOL GetAudioFileInfo(const CString& path, MediaProbe& probe) = 0;
    // A frame of a stream at a source time, through the reader when given.
    virtual PicturePtr GrabFrame(const CString& path, ClipReader* reader, int streamIndex, int64_t ms) = 0;
    virtual PicturePtr SeekAndGrab(ClipReader* reader, int streamIndex, int64_t ms) = 0;
    // The same information through the outside transcoder; without one the
    // default reports failure.
    virtual BOOL GetVideoFileInfoByTool(const CString& path, MediaProbe& probe);
    virtual BOOL GetAudioFileInfoByTool(const CString& path, MediaProbe& probe);
    // Deletes the output file, then writes the frame of the media at a time
    // into it through the outside transcoder. The default writes nothing.
    virtual BOOL ExtractFrameToFile(const CString& path, const CString& outputFile, int64_t ms);
};

// Parameter blocks of the video effects, and the first names of the motion
// and mask presets.
class FrameEffectServices {
public:
    virtual ~FrameEffectServices() = default;
    virtual std::vector<uint8_t> CreateDefaultEffectParams(int effectId) = 0;
    virtual CString FirstMotionName() = 0;
    virtual CString FirstMaskName() = 0;
};

// The bitmaps of cursor decorations and their PNG form in the cursor list file.
using BitmapPtr = std::shared_ptr<std::remove_pointer_t<HBITMAP>>;

class CursorPictureCodec {
public:
    virtual ~CursorPictureCodec() = default;
    // The PNG file of a bitmap, made through working files in the folder;
    // empty on failure.
    virtual std::vector<uint8_t> EncodePng(HBITMAP bitmap, const CString& workFolder) = 0;
    // A bitmap on a white background from PNG bytes, passed through the
    // temporary file; null on failure.
    virtual BitmapPtr DecodePng(const std::vector<uint8_t>& png, const CString& tempFile) = 0;
};

// One cursor picture of the project: its bitmap and, once known, the PNG
// bytes that stand for it in the list file.
struct CursorPicture {
    BitmapPtr bitmap;
    std::vector<uint8_t> png;
};
using CursorPicturePtr = std::shared_ptr<CursorPicture>;

// The windows of the views: synchronous delivery of a private message.
class ViewMessenger {
public:
    virtual ~ViewMessenger() = default;
    // FALSE for a handle that is not (or no longer) a window.
    virtual BOOL IsWindow(HWND window) = 0;
    virtual LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// The defaults: no media engine, no effects, no windows; cursor pictures
// through GDI+.
MediaServices& DefaultMediaServices();
FrameEffectServices& DefaultFrameEffectServices();
CursorPictureCodec& DefaultCursorPictureCodec();
ViewMessenger& DefaultViewMessenger();
