// The compositor's still frames: the video tracks at one time, then the
// callouts and captions (ProjPlayerDecor.cpp) and a due quiz.
#include "ProjPlayer.h"

#include "GdiplusPictures.h"
#include "ProjPlayerTransition.h"
#include "PlaybackFlags.h"
#include "ProjectTime.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Gdi/WinGdi.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The identity colour matrix with an alpha factor.
Gdiplus::ColorMatrix AlphaMatrix(float alpha)
{
    // The braces zero the matrix, the diagonal keeps each channel as it is and the fourth entry
    // scales alpha: 0.4 makes an opaque pixel 40 percent opaque.
    Gdiplus::ColorMatrix m = {};
    for (int i = 0; i < 5; ++i)
        m.m[i][i] = 1.0f;
    m.m[3][3] = alpha;
    return m;
}

// The effect item's rectangle (percent: left, top, right, bottom; empty:
// the whole frame) in pixels of a frame.
CRect EffectPixelRect(const ZoomPanKey& key, int width, int height)
{
    // A rectangle of 25 to 75 percent across 640 pixels gives 160 to 480. One with no width or
    // height, or with its sides swapped, counts as the whole frame.
    RECT r = key.FrameRect();
    if (r.right <= r.left || r.bottom <= r.top)
        r = {0, 0, 100, 100};
    return CRect(TruncPixels(r.left / 100.0 * width), TruncPixels(r.top / 100.0 * height),
                 TruncPixels(r.right / 100.0 * width), TruncPixels(r.bottom / 100.0 * height));
}

// The effect items of the track (null when it has none).
const std::vector<ZoomPanKeyItem>* TrackZoomPanKeys(const ClipComposeContext& context, int trackIndex)
{
    // The result points into the manager's m_zoomPans and holds only while that list is unchanged.
    // An index outside the list counts as no items.
    TrackItem* track = context.manager ? context.manager->GetTrack(trackIndex) : nullptr;
    const int entry = track ? track->record.ZoomPanIndex() : -1;
    if (!track || entry < 0 || static_cast<size_t>(entry) >= context.manager->m_zoomPans.size())
        return nullptr;
    const std::vector<ZoomPanKeyItem>& keys = context.manager->m_zoomPans[static_cast<size_t>(entry)].keys;
    return keys.empty() ? nullptr : &keys;
}

// Whether the clip's motion moves it (ApplyClipMotion does anything).
bool MotionRuns(const MotionState* state)
{
    return state && state->enabled && state->motionIndex >= 0 && state->preset;
}

} // namespace

void CProjPlayer::DrawEffectItem(FrameEffectServices& effects, const ZoomPanKeyItem& item, Gdiplus::Bitmap* frame,
                                 CDC* dc)
{
    CRect pixels = EffectPixelRect(item.record, static_cast<int>(frame->GetWidth()),
                                   static_cast<int>(frame->GetHeight()));
    // An effect that puts another frame in the pointer's place does not
    // reach the caller.
    Gdiplus::Bitmap* local = frame;
    effects.RenderEffect(item.record.EffectId(), dc, &pixels, &local, item.params.get(), item.particleName);
}

// Says whether the time has no part in how ComposeClipFrame draws a given frame. Transitions,
// effect items and running motion depend on it; an overlay passes only when it does nothing but
// scale.
bool ComposesAlikeAtEveryTime(const ClipComposeContext& context, int trackIndex, const ClipItem& clip)
{
    if (clip.transition || TrackZoomPanKeys(context, trackIndex))
        return false;
    return !clip.pip || (!MotionRuns(clip.pipMotion.get()) &&
                         context.effects->PipOverlayOnlyScales(&*clip.pip, clip.pipMask.get()));
}

void ApplyClipMotion(FrameEffectServices& effects, MotionState* state, CRect* target, const CRect& frameRect,
                     int64_t time, const ClipItem& clip, Gdiplus::Graphics* graphics, BOOL* transformed,
                     float* opacity)
{
    if (!MotionRuns(state))
        return;
    const MotionPreset& preset = *state->preset;
    int keyCount = static_cast<int>(preset.keys.size());
    int segmentCount = static_cast<int>(preset.segments.size());
    // The size before any motion; the path moves it unchanged, and the key scales start from it.
    int w = target->Width();
    int h = target->Height();
    // t grows by 1 per 5000 time units from the clip's start: start 2000 and time 4500 give 0.5.
    // Subtracting in double keeps extreme times from overflowing.
    float t = static_cast<float>((static_cast<double>(time) - static_cast<double>(clip.record.Start())) / 5000.0);
    bool applied = false;
    if (state->pathCursor >= 0 && state->pathCursor < segmentCount) {
        POINT centre{target->left + w / 2, target->top + h / 2};
        POINT at = effects.GetMotionPosition(t, &state->pathCursor, segmentCount, preset.segments.data(), centre,
                                             frameRect);
        // The right side is left plus w, so an odd size survives the halving: w 5 around 100 runs
        // from 98 to 103.
        target->SetRect(at.x - w / 2, at.y - h / 2, at.x - w / 2 + w, at.y - h / 2 + h);
        applied = true;
    }
    if (state->keyCursor >= 0 && state->keyCursor < keyCount) {
        double cx = target->left + target->Width() / 2.0;
        double cy = target->top + target->Height() / 2.0;
        MotionKey key = effects.InterpolateKeyframe(t, &state->keyCursor, keyCount, preset.keys.data());
        // A scale of 0 leaves that side unscaled.
        double width = w * (key.scaleX > 0 ? key.scaleX : 1.0);
        double height = h * (key.scaleY > 0 ? key.scaleY : 1.0);
        int left = TruncPixels(cx - width / 2);
        int top = TruncPixels(cy - height / 2);
        target->SetRect(left, top, TruncPixels(left + width), TruncPixels(top + height));
        // An opacity of -1 is the neutral key: nothing applies.
        if (key.opacity >= 0) {
            if (key.angle != 0 && graphics) {
                // Points are turned about the origin first and then shifted by half the target's
                // size, because the rotation is prepended and the shift appended. The transform
                // stays on the graphics object; transformed tells ComposeClipFrame to reset it.
                graphics->RotateTransform(static_cast<float>(key.angle), Gdiplus::MatrixOrderPrepend);
                graphics->TranslateTransform(target->Width() / 2.0f, target->Height() / 2.0f,
                                             Gdiplus::MatrixOrderAppend);
                *transformed = TRUE;
            }
            *opacity = key.opacity / 100.0f;
        }
        applied = true;
    }
    // Both cursors have run out: this call leaves the target as it was, and the next one starts at
    // the first segment and key again.
    if (!applied) {
        state->pathCursor = 0;
        state->keyCursor = 0;
        state->thirdCounter = 0;
    }
}

// Draws one clip's frame into the canvas. The order matters: crop, flip, rotation, colours and
// effect items change the picture itself; then motion settles the target, the transition object is
// set up, and the overlay or the plain drawing lays the picture. A failure in the settings steps
// returns before anything is drawn. kept, when given, supplies a shared ARGB form that no step may
// change.
void ComposeClipFrame(const ClipComposeContext& context, int trackIndex, ClipItem& clip, Gdiplus::Image* frame,
                      int64_t time, const GdiplusClipPicture* kept)
{
    if (!frame || frame->GetWidth() == 0 || frame->GetHeight() == 0)
        return;
    const CRect& rect = context.rect;
    const int W = rect.Width();
    const int H = rect.Height();
    FrameEffectServices& effects = *context.effects;
    const ClipVideoSettings* settings = clip.videoSettings ? &*clip.videoSettings : nullptr;

    Gdiplus::Bitmap* argb = kept ? kept->Argb() : nullptr;
    // The copy the steps change; the frame itself serves while no step does.
    std::unique_ptr<Gdiplus::Bitmap> copy;
    // A step that changes pixels must go through work(), since argb belongs to the kept picture
    // and frame to the clip. The copy is made on the first need and then shared by the following
    // steps.
    auto work = [&]() -> Gdiplus::Bitmap* {
        if (!copy)
            copy = CopyToArgb(argb ? argb : frame);
        return copy.get();
    };
    // The frame in ARGB as the steps so far left it, for a step that only reads it.
    auto current = [&]() -> Gdiplus::Bitmap* { return copy ? copy.get() : argb ? argb : work(); };

    if (settings) {
        PercentRect crop = settings->CropRect();
        if (crop.width > 0) {
            Gdiplus::Bitmap* source = current();
            if (!source)
                return;
            int w = static_cast<int>(source->GetWidth());
            int h = static_cast<int>(source->GetHeight());
            // For 640 pixels, x 25 and width 50 give cx 160 and cw 320.
            int cx = TruncPixels(crop.x * w / 100.0), cy = TruncPixels(crop.y * h / 100.0);
            int cw = TruncPixels(crop.width * w / 100.0), ch = TruncPixels(crop.height * h / 100.0);
            // A part outside the picture leaves the track out.
            if (cx < 0 || cy < 0 || cw < 1 || ch < 1 || cx > w - cw || cy > h - ch)
                return;
            std::unique_ptr<Gdiplus::Bitmap> part(source->Clone(cx, cy, cw, ch, PixelFormat32bppARGB));
            if (!part || part->GetLastStatus() != Gdiplus::Ok)
                return;
            copy = std::move(part);
        }
        if (settings->Flip() == 1 || settings->Flip() == 2) {
            if (!work())
                return;
            copy->RotateFlip(settings->Flip() == 1 ? Gdiplus::RotateNoneFlipX : Gdiplus::RotateNoneFlipY);
        }
        if (settings->Rotation() > 0) {
            Gdiplus::Bitmap* source = current();
            if (!source)
                return;
            int w = static_cast<int>(source->GetWidth());
            int h = static_cast<int>(source->GetHeight());
            // The turned picture keeps the old size: corners that leave it are lost, and uncovered
            // parts stay transparent.
            auto turned = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
            if (turned->GetLastStatus() != Gdiplus::Ok)
                return;
            {
                Gdiplus::Graphics g(turned.get());
                // Each call is put before the earlier ones, so a point is first moved with the
                // centre to the origin, then turned, then moved back.
                g.TranslateTransform(w / 2.0f, h / 2.0f);
                g.RotateTransform(static_cast<float>(settings->Rotation() % 360));
                g.TranslateTransform(-w / 2.0f, -h / 2.0f);
                g.DrawImage(source, 0, 0, w, h);
            }
            copy = std::move(turned);
        }
        ColourAdjustParams colours{settings->Brightness(), settings->Contrast(), settings->Hue(),
                                   settings->Saturation()};
        if (colours.brightness || colours.contrast || colours.hue || colours.saturation) {
            if (!work())
                return;
            CDC temp;
            temp.CreateCompatibleDC(nullptr);
            CRect empty;
            // Only the pixels of copy count: a bitmap that the call puts into pointer instead is
            // not taken over.
            Gdiplus::Bitmap* pointer = copy.get();
            effects.AdjustFrameColours(&temp, &empty, &pointer, &colours);
        }
    }

    // The target in output pixels, then on the canvas.
    PercentRect dest = settings ? settings->DestinationRect() : PercentRect{};
    // Both sides are worked out from the full percentages: W 1280, x 25 and width 50 give 320 and
    // 960 from rect's left.
    CRect target(rect.left + TruncPixels(W * (double)dest.x / 100.0), rect.top + TruncPixels(H * (double)dest.y / 100.0),
                 rect.left + TruncPixels(W * ((double)dest.x + dest.width) / 100.0),
                 rect.top + TruncPixels(H * ((double)dest.y + dest.height) / 100.0));
    // Without a usable destination the first track fills the frame and any other track gets a box:
    // on 1280 x 720 it starts at 384, 216 and is 384 x 216.
    if (target.IsRectEmpty()) {
        if (trackIndex == 0) {
            target = rect;
        } else {
            int left = rect.left + TruncPixels(0.3 * W);
            int top = rect.top + TruncPixels(0.3 * H);
            target.SetRect(left, top, left + TruncPixels(0.3 * W), top + TruncPixels(0.3 * H));
        }
    }
    // From here on target is relative to the canvas, which starts at 0, 0 whatever rect's place on
    // the output.
    target.OffsetRect(-rect.left, -rect.top);

    // Effect items of the track active at the time.
    const std::vector<ZoomPanKeyItem>* zoomPans = TrackZoomPanKeys(context, trackIndex);

    // A canvas still to be cleared needs no clear when this clip's frame,
    // opaque and unchanged, is copied over all of it as it stands; the
    // drawing below then leaves the same pixels as over a cleared canvas.
    bool covers = false;
    if (context.pendingClear) {
        // A null copy shows that no settings step changed the frame. The choice has to fall before
        // the first drawing, because a later clear would wipe that drawing out.
        covers = trackIndex == 0 && !clip.pip && !clip.transition && !copy && !zoomPans &&
                 target == CRect(0, 0, W, H) && !Gdiplus::IsAlphaPixelFormat(frame->GetPixelFormat()) &&
                 static_cast<int>(frame->GetWidth()) == W && static_cast<int>(frame->GetHeight()) == H;
        if (!covers)
            context.pendingClear->Clear();
    }

    if (zoomPans) {
        const std::vector<ZoomPanKeyItem>& keys = *zoomPans;
        int first = -1, last = -1;
        CProjPlayer::FindActiveRangeFromStart(time, static_cast<int>(keys.size()), &keys, 0, &first, &last);
        // No active item leaves first at -1 and no copy is made. The effects work on the picture
        // before it is placed, so they scale and move with it.
        if (first >= 0 && work()) {
            for (int i = first; i <= last; ++i)
                CProjPlayer::DrawEffectItem(effects, keys[static_cast<size_t>(i)], copy.get(), context.dc);
        }
    }

    // Motion applies only to overlay clips and must come before the transition object is made,
    // which takes the moved target.
    BOOL transformed = FALSE;
    float opacity = 1.0f;
    if (clip.pip)
        ApplyClipMotion(effects, clip.pipMotion.get(), &target, rect, time, clip, context.graphics, &transformed,
                        &opacity);

    // A running transition keeps the outgoing picture before the clip is drawn.
    ClipTransitionStep transition(context, trackIndex, clip, target, time);

    // Null when the frame is no bitmap, such as a metafile; the plain drawing below then uses the
    // frame itself.
    Gdiplus::Bitmap* picture = copy ? copy.get() : dynamic_cast<Gdiplus::Bitmap*>(frame);
    // The kept ARGB form draws as a bitmap frame does, unless the frame's
    // premultiplied values are what is drawn.
    if (!copy && picture && argb && !(frame->GetPixelFormat() & PixelFormatPAlpha))
        picture = argb;
    if (clip.pip) {
        // An overlay that changes the picture gets the compositor's own
        // copy, never the clip's frame.
        const bool own = effects.PipOverlayNeedsOwnPicture(&*clip.pip, clip.pipMask.get());
        picture = own ? work() : current();
        // A kept picture that the overlay only scales, placed inside the
        // canvas, is scaled to the placement once and kept with it while the
        // placement keeps its size, instead of on every frame. A placement
        // reaching out of the canvas is drawn scaled directly, which lays
        // only the pixels the canvas shows.
        Gdiplus::Matrix world;
        const CRect canvasRect(0, 0, W, H);
        CRect shown;
        shown.IntersectRect(&target, &canvasRect);
        // The scaled form is meant to be laid pixel for pixel, so a transform in force rules it
        // out. When ArgbScaled gives null, picture stays at its own size and is scaled while
        // drawing.
        if (!own && !copy && kept && !transformed && shown == target &&
            context.graphics->GetTransform(&world) == Gdiplus::Ok && world.IsIdentity() &&
            effects.PipOverlayOnlyScales(&*clip.pip, clip.pipMask.get()))
            if (Gdiplus::Bitmap* placed =
                    kept->ArgbScaled(target.Width(), target.Height(), context.graphics->GetInterpolationMode()))
                picture = placed;
        MaskPictureListPtr masks = effects.MaskPictures();
        if (picture)
            effects.DrawPipOverlay(context.graphics, &target, picture, &*clip.pip, clip.pipMask.get(), masks.get(),
                                   context.canvas);
    }

    if (trackIndex == 0) {
        Gdiplus::Image* drawn = picture ? static_cast<Gdiplus::Image*>(picture) : frame;
        Gdiplus::Rect box(target.left, target.top, target.Width(), target.Height());
        if (opacity == 1.0f) {
            // covers requires a clip without overlay, so opacity is 1 and the pending clear is
            // settled in this branch. When the copy fails the canvas is cleared after all, so that
            // no old pixels remain.
            const bool drawnWhole = context.graphics->DrawImage(drawn, box) == Gdiplus::Ok;
            if (covers && drawnWhole)
                context.pendingClear->Covered();
            else if (covers)
                context.pendingClear->Clear();
        } else {
            Gdiplus::ImageAttributes attributes;
            Gdiplus::ColorMatrix matrix = AlphaMatrix(opacity);
            attributes.SetColorMatrix(&matrix);
            context.graphics->DrawImage(drawn, box, 0, 0, static_cast<INT>(drawn->GetWidth()),
                                        static_cast<INT>(drawn->GetHeight()), Gdiplus::UnitPixel, &attributes);
        }
    }

    transition.DrawClipTransition();
    // A transform left in place would turn the next track's clip as well.
    if (transformed)
        context.graphics->ResetTransform();
}

CProjPlayer::CProjPlayer()
    : m_transitions(&DefaultTransitionServices()),
      m_quizServices(nullptr),
      m_calloutPictures(nullptr)
{
}

CProjPlayer::~CProjPlayer() = default;

void CProjPlayer::SetTransitionServices(TransitionServices* services)
{
    m_transitions = services ? services : &DefaultTransitionServices();
}

void CProjPlayer::SetQuizWindowServices(QuizWindowServices* services)
{
    m_quizServices = services;
}

void CProjPlayer::SetCalloutPictureServices(CalloutPictureServices* services)
{
    m_calloutPictures = services;
}

void CProjPlayer::RenderFrame(CDC* dc, const CRect* rect)
{
    if (m_playing || !dc || !rect || rect->IsRectEmpty() || !m_project)
        return;
    m_target = dc;
    m_targetRect = *rect;
    int64_t now = m_project->m_currentTime;
    // The composed picture goes first, since callouts and captions are laid over it. With 0 as the
    // last argument the clips' lastFrame is left alone.
    ComposeFrame(now, dc, rect, 0);
    DrawCalloutsAt(dc, 0, now);
    DrawCaptionsAt(now, dc, rect);
    m_project->m_stillFrameFlags[0] = 1;
    m_project->m_stillFrameFlags[1] = 1;
}

void CProjPlayer::RenderFrameWithQuiz(CDC* dc, const CRect* rect)
{
    if (m_playing || !dc || !rect || rect->IsRectEmpty() || !m_project)
        return;
    m_target = dc;
    m_targetRect = *rect;
    int64_t now = m_project->m_currentTime;
    ComposeFrame(now, dc, rect, 1);
    DrawCalloutsAt(dc, 0, now);
    DrawCaptionsAt(now, dc, rect);
    m_project->m_stillFrameFlags[0] = 1;
    m_project->m_stillFrameFlags[1] = 1;
    UpdateQuizWindow(now, rect);
}

void CProjPlayer::ComposeFrame(int64_t time, CDC* dc, const CRect* rect, int keepFrame)
{
    if (!m_project || !rect)
        return;
    TimelineItem* timeline = m_project->GetCurrentTimeline();
    if (!timeline)
        return;
    const int W = rect->Width();
    const int H = rect->Height();
    if (W < 1 || H < 1)
        return;
    // The canvas becomes the new cached frame. The previous one serves again
    // when nobody but this object and the manager holds it.
    auto* previous = dynamic_cast<GdiplusClipPicture*>(m_lastFrame.get());
    // m_lastFrame is one holder and m_cachedFrame a second when it is the same picture; a higher
    // count means that someone else would see the picture change.
    bool reuse = previous && m_lastFrame.use_count() <= (m_project->m_cachedFrame == m_lastFrame ? 2 : 1) &&
                 previous->Width() == W && previous->Height() == H &&
                 previous->Image()->GetPixelFormat() == PixelFormat32bppPARGB;
    std::shared_ptr<GdiplusClipPicture> canvasPicture;
    if (reuse) {
        canvasPicture = std::static_pointer_cast<GdiplusClipPicture>(m_lastFrame);
    } else {
        // Premultiplied: the drawing works on it in place.
        auto bitmap = std::make_unique<Gdiplus::Bitmap>(W, H, PixelFormat32bppPARGB);
        if (bitmap->GetLastStatus() != Gdiplus::Ok)
            return;
        canvasPicture = std::make_shared<GdiplusClipPicture>(std::unique_ptr<Gdiplus::Image>(std::move(bitmap)));
    }
    auto* canvas = static_cast<Gdiplus::Bitmap*>(canvasPicture->Image());
    // The early returns above leave the old cached frame in place. When it is reused,
    // canvasPicture keeps it alive across these resets.
    m_project->m_cachedFrame.reset();
    m_lastFrame.reset();
    Gdiplus::Graphics graphics(canvas);
    // A new GDI+ bitmap starts out transparent, so only a reused one needs this.
    if (reuse)
        graphics.Clear(Gdiplus::Color(0, 0, 0, 0));

    ClipComposeContext context;
    context.manager = m_project;
    context.effects = &m_project->GetFrameEffects();
    context.transitions = m_transitions;
    context.rect = *rect;
    context.canvas = canvas;
    context.graphics = &graphics;
    context.dc = dc;

    // Later tracks are drawn over earlier ones. i counts all tracks, not only video, so the
    // special handling of track 0 applies only when the first track of the timeline is a video
    // track.
    for (size_t i = 0; i < timeline->tracks.size(); ++i) {
        if (timeline->tracks[i].record.Kind() != kTrackVideo)
            continue;
        int clipIndex = -1;
        PicturePtr frame = m_project->GetTrackFrameAt(static_cast<int>(i), clipIndex, time, TRUE, keepFrame);
        ClipItem* clip = m_project->GetClip(static_cast<int>(i), clipIndex);
        if (!frame || !clip)
            continue;
        if (keepFrame == 1)
            clip->lastFrame = frame;
        // A picture clip's frame is its own picture, kept in ARGB beside it.
        ComposeClipFrame(context, static_cast<int>(i), *clip, GdiplusImageOf(frame), time,
                         frame == clip->picture ? KeptPictureOf(frame) : nullptr);
    }

    m_lastFrame = canvasPicture;
    m_project->m_cachedFrame = m_lastFrame;
    if (dc && dc->GetSafeHdc()) {
        Gdiplus::Graphics out(dc->GetSafeHdc());
        out.DrawImage(canvas, rect->left, rect->top, W, H);
    }
}

// Finds the items active at time, from the cursor on, and moves the cursor to the first of them.
// Items must be sorted by start, because the search stops at the first that starts later. The
// result is 0 only when there is nothing to search; 1 does not mean that something was found, so
// callers must test first for -1.
int CProjPlayer::FindActiveRange(int* cursor, int64_t time, int count, const std::vector<ZoomPanKeyItem>* items,
                                 int, int* first, int* last)
{
    *first = -1;
    *last = -1;
    if (!items || items->empty() || count <= 0)
        return 0;
    int end = std::min<int>(count, static_cast<int>(items->size()));
    for (int i = std::max(*cursor, 0); i < end; ++i) {
        const ZoomPanKey& key = (*items)[static_cast<size_t>(i)].record;
        if (key.Start() > time)
            break;
        int64_t from = 0;
        // A difference out of range is held at the limit it passed: a positive lead-in at the
        // lowest value, a negative one at the highest.
        if (__builtin_sub_overflow(key.Start(), key.LeadIn(), &from))
            from = key.LeadIn() > 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
        int64_t to = AddTimes(AddTimes(key.Start(), key.Duration()), key.LeadOut());
        // The end is exclusive: start 1000, duration 500 and lead-out 200 make the item active up
        // to 1699.
        if (from <= time && time < to) {
            if (*first < 0) {
                *first = i;
                *cursor = i;
            }
            *last = i;
        }
    }
    return 1;
}

int CProjPlayer::FindActiveRangeFromStart(int64_t time, int count, const std::vector<ZoomPanKeyItem>* items, int flag,
                                          int* first, int* last)
{
    // A fresh cursor makes the result independent of earlier calls, so the time may also go
    // backwards.
    int cursor = 0;
    return FindActiveRange(&cursor, time, count, items, flag, first, last);
}

void CProjPlayer::UpdateQuizWindow(int64_t time, const CRect* rect)
{
    // Hidden first, so that a return below without a due quiz leaves it out of sight.
    if (m_quizWindow) {
        m_quizWindow->Show(FALSE);
        m_quizWindow->EnableChildWindows(FALSE);
    }
    if (!m_project || m_currentQuiz < 0 || static_cast<size_t>(m_currentQuiz) >= m_project->m_quizzes.size())
        return;
    TimelineItem* timeline = m_project->GetCurrentTimeline();
    float fps = timeline ? timeline->record.FramesPerSecond() : 0.0f;
    // Written this way, the test also turns away a NaN rate, and the division below never sees 0.
    if (!(fps > 0))
        return;
    // One frame's length: at 25 frames per second 40, so a quiz at 2000 is due from 2000 to 2039.
    // The cap keeps a tiny rate from giving a value that the cast cannot hold.
    int64_t span = static_cast<int64_t>(std::min(1000.0 / fps, 1e9));
    for (size_t i = 0; i < m_project->m_quizzes.size(); ++i) {
        int64_t q = m_project->m_quizzes[i].record.Time();
        if (q <= time && time < AddTimes(q, span)) {
            m_currentQuiz = static_cast<int>(i);
            ShowQuizWindow(static_cast<int>(i), rect);
            return;
        }
    }
}

void CProjPlayer::ShowQuizWindow(int index, const CRect* rect)
{
    if (!m_project || m_currentQuiz < 0 || static_cast<size_t>(m_currentQuiz) >= m_project->m_quizzes.size())
        return;
    if (index < 0 || static_cast<size_t>(index) >= m_project->m_quizzes.size())
        return;
    // Created on first use and then kept; when creation fails, the next due quiz tries again.
    if (!m_quizWindow) {
        QuizWindowServices& services = m_quizServices ? *m_quizServices : DefaultQuizWindowServices();
        m_quizWindow = services.CreateQuizWindow(m_hasParent ? m_parentWindow : nullptr);
        if (!m_quizWindow)
            return;
    }
    m_quizWindow->Show(TRUE);
    m_quizWindow->EnableChildWindows(TRUE);
    if (rect)
        m_quizWindow->MoveTo(*rect);
    m_quizWindow->ShowSurvey(&m_project->m_quizzes[static_cast<size_t>(index)]);
}
