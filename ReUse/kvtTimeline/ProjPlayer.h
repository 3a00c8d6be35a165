// The compositor: the picture of the current timeline at one time (a still
// frame for the preview pane, the item-position canvas and the media
// preview), with the callouts and captions over it and, at a due quiz, the
// quiz window. The per-clip steps (crop, flip, turn, colours, effect items,
// motion, picture-in-picture, opacity, transition) are one routine that the
// play clock calls too.
#pragma once

#include "AVPlayer.h"
#include "QorProjManager.h"

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/AfxTypes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

class GdiplusClipPicture;

// A pixel value from a computed coordinate, truncated toward zero and held
// to a range no drawing overflows with (0 for NaN).
inline int TruncPixels(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double kLimit = 1 << 28;
    return static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

class CDC;
class CProjPlayer;

// The owner's callbacks, called on the play clock's threads (production: the
// clock thread for frames, the audio thread for sound).
// Frame: every played frame (valid only during the call: copy it to keep
// it), then once with a null frame at the end of the timeline.
using ProjFrameCallback = void (*)(int64_t position, CProjPlayer* compositor, void* context, Gdiplus::Bitmap* frame);
// Sound: one round of interleaved 16-bit PCM at the output rate and channel
// count (1000 ms in production; silence where no clip sounds); last = 1 on the
// round that reaches the end of the timeline; the final argument is 0.
using ProjSoundCallback = void (*)(int64_t position, CProjPlayer* compositor, void* context, int32_t byteCount,
                                   const uint8_t* pcm, int32_t last, int32_t reserved);

// A canvas whose pixels are left from an earlier frame (the play clock keeps
// its frame from tick to tick): it is cleared to transparent black once,
// before the first drawing that blends onto it or reads it, unless the
// first clip drawn covers every pixel of it with an opaque picture.
class PendingCanvasClear {
public:
    explicit PendingCanvasClear(Gdiplus::Graphics* graphics) : m_graphics(graphics) {}
    // Clears the canvas unless it was cleared or covered before.
    void Clear()
    {
        if (m_graphics)
            m_graphics->Clear(Gdiplus::Color(0, 0, 0, 0));
        m_graphics = nullptr;
    }
    // The canvas is covered whole: no clear is due any more.
    void Covered() { m_graphics = nullptr; }

private:
    Gdiplus::Graphics* m_graphics;
};

// What the shared per-clip routine needs besides the clip and its frame.
struct ClipComposeContext {
    CQorProjManager* manager = nullptr;
    FrameEffectServices* effects = nullptr;
    TransitionServices* transitions = nullptr;
    // The output rectangle (its origin is where the canvas lands on dc).
    CRect rect;
    // The canvas (W x H of rect) and a graphics object on it.
    Gdiplus::Bitmap* canvas = nullptr;
    Gdiplus::Graphics* graphics = nullptr;
    // The output device context (a transition draws its outgoing picture
    // there); may be null, then a transition draws on a memory context.
    CDC* dc = nullptr;
    // Null when the canvas holds defined pixels already.
    PendingCanvasClear* pendingClear = nullptr;
};

// Draws the clip's frame of one video track at the time into the canvas:
// the first track (index 0) directly at its target, the others through the
// picture-in-picture overlay. The frame is not changed. kept: the frame's
// holder when it is a picture that nobody changes (KeptPictureOf), whose
// kept 32-bit ARGB form the steps start from instead of converting the
// frame, and whose kept scaled form a plain overlay draws; null for none.
void ComposeClipFrame(const ClipComposeContext& context, int trackIndex, ClipItem& clip, Gdiplus::Image* frame,
                      int64_t time, const GdiplusClipPicture* kept = nullptr);

// Whether ComposeClipFrame draws the clip alike at every time, given the
// same frame and settings: no transition, motion or effect item of its
// track plays on it, and a picture-in-picture overlay only scales it.
bool ComposesAlikeAtEveryTime(const ClipComposeContext& context, int trackIndex, const ClipItem& clip);

// The motion of a picture-in-picture clip at the time: moves and scales the
// target, may turn the graphics (transformed = TRUE) and set an opacity.
void ApplyClipMotion(FrameEffectServices& effects, MotionState* state, CRect* target, const CRect& frameRect,
                     int64_t time, const ClipItem& clip, Gdiplus::Graphics* graphics, BOOL* transformed,
                     float* opacity);

// One callout into the frame rectangle on dc: a text box, a picture, or a
// shape of the shape set (identifiers and path data at the same index).
void DrawCallout(CalloutItem* callout, CRect frame, const CStringArray* shapeIds, const CStringArray* shapePaths,
                 HDC dc, int flag, FrameEffectServices& effects, CalloutPictureServices& pictures);
// The picture fill and text of a shape callout, clipped to its outline.
void DrawCalloutText(CDC* dc, float x, float y, float width, float height, CalloutItem* callout,
                     const SvgShapeStyle* style, const POINT* outline, int outlineCount);
// The fourteen style values of a callout record (the second byte taken as 1
// when 0, also in the record).
SvgShapeStyle CalloutShapeStyleOf(CalloutRecord& record);
// The path data of a shape-set entry without its "path=" prefix and quotes.
CString TrimShapePathData(const CString& entry);

class CProjPlayer {
public:
    CProjPlayer();
    virtual ~CProjPlayer();
    CProjPlayer(const CProjPlayer&) = delete;
    CProjPlayer& operator=(const CProjPlayer&) = delete;

    // Neighbours (null puts the default back).
    void SetTransitionServices(TransitionServices* services);
    void SetQuizWindowServices(QuizWindowServices* services);
    void SetCalloutPictureServices(CalloutPictureServices* services);

    // Still frame at the project's current time; ignored while playing,
    // with a null DC or an empty rectangle.
    void RenderFrame(CDC* dc, const CRect* rect);
    void RenderFrameWithQuiz(CDC* dc, const CRect* rect);
    // Plays the current timeline from the manager's current time into the
    // target (null handle: no screen output); 1 when the clock was started.
    // The override (null: the timeline's own) gives frame rate, size,
    // sample rate and channel count.
    BOOL Play(HDC* target, const CRect* rect, const PlaySettingsOverride* override);
    BOOL PlayToDC(CDC* dc, const CRect* rect, const PlaySettingsOverride* override);
    // Stop joins every playback thread before it returns and sends
    // WM_USER+691 with wParam 2 (also when idle).
    void Stop();
    void Pause();
    void Resume();

    void ComposeFrame(int64_t time, CDC* dc, const CRect* rect, int keepFrame);
    // The effect items active at the time from *cursor on: first and last
    // index (-1 when none); 0 without items.
    static int FindActiveRange(int* cursor, int64_t time, int count, const std::vector<ZoomPanKeyItem>* items,
                               int flag, int* first, int* last);
    static int FindActiveRangeFromStart(int64_t time, int count, const std::vector<ZoomPanKeyItem>* items, int flag,
                                        int* first, int* last);
    // The video effect of one item on the frame, in place (the item's
    // rectangle in percent of the frame; empty: the whole frame).
    static void DrawEffectItem(FrameEffectServices& effects, const ZoomPanKeyItem& item, Gdiplus::Bitmap* frame,
                               CDC* dc);

    // Callouts and captions.
    void DrawCalloutsAt(CDC* dc, int firstIndex, int64_t time);
    void DrawCalloutByIndex(HDC* dc, int index);
    void DrawCaptionsAt(int64_t time, CDC* dc, const CRect* rect);
    void DrawCaption(int index, CDC* dc, const CRect* rect);
    // One caption into the stored target and its rectangle.
    void DrawCaptionOnTarget(int index) { DrawCaption(index, m_target, &m_targetRect); }

    // The quiz window at a due quiz.
    void UpdateQuizWindow(int64_t time, const CRect* rect);
    void ShowQuizWindow(int index, const CRect* rect);
    QuizWindow* GetQuizWindow() const { return m_quizWindow.get(); }

    // Less-used operations (ProjPlayerExtras.cpp).
    // The media kind by the path's extension, kept for Stop: "wav", "mp3",
    // "wma", "aac", "mpa" give 1, "trc", "tav", "exe" give 2, "bmp", "png",
    // "jpg", "gif" give 0. A callout file ("cot") and any other extension
    // keep the kind (a callout file draws its callouts instead).
    void SetMediaKindFromPath(const CString& path);
    void SetMediaKindFromFile(const CString& path);
    // A thread that draws each callout of the manager's list on dc within
    // rect when its time comes (from fromTime on, polling every 20 ms) until
    // it is stopped (StopCalloutThread, Stop or the destructor) or every
    // callout has had its time. FALSE when none could be started.
    BOOL StartCalloutThread(CDC* dc, const CRect* rect, int64_t fromTime);
    void StopCalloutThread();
    bool IsCalloutThreadRunning() const { return m_calloutRunning.load(); }
    // Replaces the last composed frame (also the manager's cached frame) by
    // the part of it in pixels, clamped to the frame. FALSE when nothing is
    // left of the part or there is no frame.
    BOOL CropLastFrame(const CRect& part);
    // Fades the last frame into dc at rect in 30 steps.
    void FadeFrame(CDC* dc, const CRect* rect);
    void SaveFrame() {}
    int m_mediaKind = 0;

    CString m_scratch;
    int m_notify = 1;
    int64_t m_startTime = 0;
    CRect m_targetRect;
    CPoint m_screenOrigin;
    CDC* m_target = nullptr;
    int m_playing = 0;
    int m_currentCallout = 0;
    int m_currentQuiz = 0;
    int m_hasParent = 0;
    HWND m_parentWindow = nullptr;
    CString m_texts[5];
    // Set by the owner before PlayToDC (production); null: none.
    ProjFrameCallback m_frameCallback = nullptr;
    ProjSoundCallback m_soundCallback = nullptr;
    void* m_callbackContext = nullptr;
    // One chain of play items per track and the decoration items; owns
    // every item (declared before the clock, which goes first).
    PlayItemList m_playlist;
    // The play clock; the producer sets m_clock.m_consumerReady to 1 when
    // it can take frames.
    CAVPlayer m_clock;
    // The bridges Play installs in the clock.
    static void OnPlayerFrame(int64_t position, void* context, Gdiplus::Bitmap* frame);
    static void OnPlayerAudio(int64_t position, void* context, int32_t byteCount, const uint8_t* pcm, int32_t last,
                              int32_t reserved);
    static void OnPlayerEffects(int64_t position, Gdiplus::Bitmap** frame, PlayItem* item, void* context);
    static void OnPlayerMask(Gdiplus::Graphics* graphics, Gdiplus::Image* frame, const CRect* target,
                             const PipMaskSettings* mask, void* context);
    CQorProjManager* m_project = nullptr;
    // The last composed frame (the same picture as the manager's cached
    // frame): the canvas, 32-bit premultiplied ARGB, reused for the next
    // frame while nobody else holds it.
    PicturePtr m_lastFrame;

private:
    TransitionServices* m_transitions;
    QuizWindowServices* m_quizServices;
    CalloutPictureServices* m_calloutPictures;
    std::unique_ptr<QuizWindow> m_quizWindow;
    void RunCalloutThread(std::stop_token stop, HDC dc, int64_t fromTime);
    std::atomic<bool> m_calloutRunning{false};
    // Last: stopped and joined before the other members go.
    std::jthread m_calloutThread;
};
