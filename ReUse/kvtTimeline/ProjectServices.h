// What the project model needs from its neighbours: pictures, media readers
// and probing, frame-effect parameter blocks, cursor picture files and the
// windows of the views. Each is a small interface with a default (see
// below), so the model runs before every neighbour exists and a test or a
// later subsystem can put in its own.
#pragma once

#include "Platform/Kernel/AfxString.h"
#include "Platform/Kernel/WinTypes.h"
#include "ReUse/QorMan/Common/QorFileDataManager.h"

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
    // The same; with skipBlack set, entirely black frames are passed over.
    virtual PicturePtr NextFrame(int streamIndex, bool skipBlack) { return NextFrame(streamIndex); }
    // The sound: prepares reading the media's sound as interleaved 16-bit
    // PCM at the rate and channel count; FALSE when it has none. Seek
    // positions the sound too once it is prepared.
    virtual BOOL ExtractAudioToWav(int sampleRate, int channels) { return FALSE; }
    // The next part of the sound, at most limitUs microseconds of it: the
    // PCM bytes and their length in ms; FALSE when nothing more comes.
    virtual BOOL ReadAudio(int streamIndex, int64_t limitUs, std::vector<uint8_t>& pcm, int64_t& deliveredMs)
    {
        return FALSE;
    }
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

// The outside transcoder's work behind the play clock's prepared files.
// The default has no transcoder: every operation fails.
class FrameFileTools {
public:
    virtual ~FrameFileTools() = default;
    // Numbered pictures "1.dat", "2.dat"... (at most count) of the media's
    // frames from a source time on, into the folder. TRUE when the tool ran
    // to its end; the caller counts the files.
    virtual BOOL ExtractFrames(const CString& toolFolder, const CString& media, const CString& folder, int64_t ms,
                               int count)
    {
        return FALSE;
    }
    // The media's sound from a time for a length into an MP3 file; the work
    // folder takes the tool's log.
    virtual BOOL ExtractSoundToMp3(const CString& toolFolder, const CString& workFolder, const CString& media,
                                   int64_t startMs, int64_t lengthMs, const CString& output)
    {
        return FALSE;
    }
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
    // The MP3 decoder for the sound of own recordings; empty (the sound
    // stays silent) where no decoder is linked.
    virtual QorMp3Decoder RecordingSoundDecoder() { return {}; }
    // The transcoder is the one of the tool folder; its batch and log
    // files go to the work folder.
    virtual BOOL GetVideoFileInfoByTool(const CString& toolFolder, const CString& workFolder, const CString& path,
                                        MediaProbe& probe);
    virtual BOOL GetAudioFileInfoByTool(const CString& toolFolder, const CString& workFolder, const CString& path,
                                        MediaProbe& probe);
    // Deletes the output file, then writes the frame of the media at a time
    // into it through the outside transcoder. The default writes nothing.
    virtual BOOL ExtractFrameToFile(const CString& toolFolder, const CString& workFolder, const CString& path,
                                    const CString& outputFile, int64_t ms);
    // The transcoder operations of the play clock's prepared files (the
    // default: none available).
    virtual FrameFileTools& FrameFiles()
    {
        static FrameFileTools none;
        return none;
    }
};

namespace Gdiplus {
class Bitmap;
class Graphics;
class Image;
class RectF;
} // namespace Gdiplus
class CDC;
class CRect;
class ClipPipSettings;
class PipMaskSettings;
struct MotionKey;
struct MotionPathSegment;
struct QuizItem;
struct TextEffectItem;
struct SvgShapeStyle;

// The four colour values of a clip, each -100 to 100 (0: unchanged).
struct ColourAdjustParams {
    int32_t brightness = 0;
    int32_t contrast = 0;
    int32_t hue = 0;
    int32_t saturation = 0;
};

// The mask pictures, index = mask number (an entry may be null). Whoever
// holds a handle keeps the list and its pictures alive.
using MaskPictureList = std::vector<std::shared_ptr<Gdiplus::Image>>;
using MaskPictureListPtr = std::shared_ptr<const MaskPictureList>;

// Parameter blocks of the video effects, the first names of the motion and
// mask presets, and the frame effects that the compositor draws on its own
// thread for every frame (the defaults draw nothing).
class FrameEffectServices {
public:
    virtual ~FrameEffectServices() = default;
    // The default block of an effect id; empty for an id without one.
    virtual std::vector<uint8_t> CreateDefaultEffectParams(int effectId) = 0;
    virtual CString FirstMotionName() = 0;
    virtual CString FirstMaskName() = 0;

    // Video effect effectId on the frame, in the pixel rectangle (left, top,
    // right, bottom; the effect may overwrite it) with the key's block (null
    // or empty: none). The frame changes in place and the pointer is never
    // replaced, but its size may change: read it again afterwards.
    virtual void RenderEffect(int effectId, CDC* target, CRect* pixelRect, Gdiplus::Bitmap** frame,
                              const std::vector<uint8_t>* block) {}
    // The same for a key that keeps a text beside its block (the particle
    // picture's name of a particle effect; empty: none). The default draws
    // without the text.
    virtual void RenderEffect(int effectId, CDC* target, CRect* pixelRect, Gdiplus::Bitmap** frame,
                              const std::vector<uint8_t>* block, const CString& keyName)
    {
        RenderEffect(effectId, target, pixelRect, frame, block);
    }
    // The clip's brightness, contrast, hue and saturation on the frame, in
    // place; target and rect are not read.
    virtual void AdjustFrameColours(CDC* target, CRect* rect, Gdiplus::Bitmap** frame,
                                    const ColourAdjustParams* values) {}
    // The picture of a track above the first, styled by its clip's block
    // and mask settings (null: none), into the placement on the target;
    // background is the composite so far. The default draws the picture
    // scaled into the placement, unstyled.
    virtual void DrawPipOverlay(Gdiplus::Graphics* target, const CRect* placement, Gdiplus::Bitmap* picture,
                                const ClipPipSettings* record, const PipMaskSettings* mask,
                                const MaskPictureList* maskPictures, Gdiplus::Bitmap* background);
    // Whether DrawPipOverlay, for this block and mask, changes or locks the
    // picture it is given (then it gets a copy of its own, else it may get
    // a picture that other drawing shares). The default's does neither.
    virtual bool PipOverlayNeedsOwnPicture(const ClipPipSettings* record, const PipMaskSettings* mask)
    {
        return false;
    }
    // Whether DrawPipOverlay, for this block and mask, only scales the
    // picture into the placement (no turn, key, mask or flip): then the
    // picture scaled to the placement beforehand draws the same. The
    // default's does.
    virtual bool PipOverlayOnlyScales(const ClipPipSettings* record, const PipMaskSettings* mask) { return true; }
    // The frame into the target rectangle with its mask picture over it.
    virtual void DrawMask(Gdiplus::Graphics* graphics, const CRect* target, Gdiplus::Image* frame,
                          const PipMaskSettings* mask) {}
    // A caption's or text layer's text into the pixel rectangle: on the
    // picture that target points to, or on the device context when target
    // or its picture is null. The record's font height may change.
    virtual void DrawTextEffect(CDC* dc, const CRect& rect, Gdiplus::Image** target, TextEffectItem& item) {}
    // A callout shape's path data fitted into the destination with the
    // style, on the target picture or else the device context; bounds
    // receives the source box of the last sub-path and points the path's
    // points in destination pixels (before a rotation). reserved is not read.
    virtual void DrawSvgShape(CDC* dc, const Gdiplus::RectF& destination, Gdiplus::RectF* bounds, int reserved,
                              const CString& pathData, const SvgShapeStyle& style, std::vector<POINT>* points,
                              Gdiplus::Image* target) {}
    // This project's mask pictures, and those published process-wide by
    // the mask manager that loaded masks last (the play clock's); null: none.
    virtual MaskPictureListPtr MaskPictures() { return nullptr; }
    virtual MaskPictureListPtr PublishedMaskPictures() { return nullptr; }
    // Motion of a picture-in-picture clip at progress t (0 to 1 over
    // 5000 ms): the centre of an item whose own centre is `centre` along the
    // path segments from *cursor on, in pixels of frame, and the key
    // interpolated from *cursor on. Both may advance their cursor. The
    // defaults keep the item where it is and give the neutral key (scales
    // 0, angle 0, opacity -1).
    virtual POINT GetMotionPosition(float t, int32_t* cursor, int count, const MotionPathSegment* segments,
                                    POINT centre, const RECT& frame)
    {
        return centre;
    }
    virtual MotionKey InterpolateKeyframe(float t, int32_t* cursor, int count, const MotionKey* keys);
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
// Named apart from the window system's CursorPicture (Cursors.h): two
// classes of one name in one program break each other.
struct DecorationCursorPicture {
    BitmapPtr bitmap;
    std::vector<uint8_t> png;
};
using CursorPicturePtr = std::shared_ptr<DecorationCursorPicture>;

// The windows of the views: synchronous delivery of a private message.
class ViewMessenger {
public:
    virtual ~ViewMessenger() = default;
    // FALSE for a handle that is not (or no longer) a window.
    virtual BOOL IsWindow(HWND window) = 0;
    virtual LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// One scene transition step: the incoming picture over what the target
// device context shows in the rectangle.
class TransitionRenderer {
public:
    virtual ~TransitionRenderer() = default;
    virtual BOOL SetImages(HDC* target, Gdiplus::Image* incoming, const RECT& rect) = 0;
    virtual void Init(int fitMode, int effect, int steps) = 0;
    // Step `step` of `total` into a new memory bitmap the size of the
    // rectangle, which the caller deletes; null when none was made.
    virtual HBITMAP DrawStep(UINT total, UINT step) = 0;
};

class TransitionServices {
public:
    virtual ~TransitionServices() = default;
    virtual std::unique_ptr<TransitionRenderer> CreateRenderer() = 0;
};

// The picture of a picture callout (the program's enciphered or plain
// picture files); null when the file gives none.
class CalloutPictureServices {
public:
    virtual ~CalloutPictureServices() = default;
    virtual std::unique_ptr<Gdiplus::Image> LoadEncryptedImage(const CString& path) = 0;
};

// The quiz window that a still frame shows at a due quiz.
class QuizWindow {
public:
    virtual ~QuizWindow() = default;
    virtual void Show(BOOL show) = 0;
    virtual void MoveTo(const RECT& rect) = 0;
    virtual BOOL ShowSurvey(QuizItem* quiz) = 0;
    virtual void EnableChildWindows(BOOL enable) = 0;
};

class QuizWindowServices {
public:
    virtual ~QuizWindowServices() = default;
    // A hidden window, a child of parent when it is not null; null: none.
    virtual std::unique_ptr<QuizWindow> CreateQuizWindow(HWND parent) = 0;
};

// The defaults: recordings of the program's own format through the
// recording reader (other media need the media engine's reader, installed
// by its owner), no effects, the window layer's windows in this process;
// cursor pictures through GDI+.
MediaServices& DefaultMediaServices();
FrameEffectServices& DefaultFrameEffectServices();
CursorPictureCodec& DefaultCursorPictureCodec();
ViewMessenger& DefaultViewMessenger();
// Transitions through the transition renderer; callout pictures as plain
// picture files; no quiz window until the application installs its own
// (null puts the default back).
TransitionServices& DefaultTransitionServices();
CalloutPictureServices& DefaultCalloutPictureServices();
QuizWindowServices& DefaultQuizWindowServices();
void InstallQuizWindowServices(QuizWindowServices* services);
void InstallCalloutPictureServices(CalloutPictureServices* services);
