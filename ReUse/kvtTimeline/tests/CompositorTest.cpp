// The still-frame compositor: placement, crop, flip, turn and colours of the
// video tracks, effect items, motion, transitions, callouts, captions and
// the quiz window at a due quiz.
#include "PictureTestSupport.h"
#include "Platform/Gdi/DibSection.h"
#include "ProjectTestSupport.h"

#include "ReUse/kvtTimeline/GdiplusPictures.h"
#include "ReUse/kvtTimeline/PlaybackFlags.h"
#include "ReUse/kvtTimeline/ProjPlayer.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Gdi/WinGdi.h"
#include "tests/support/DialogTests.h"

#include <cmath>
#include <filesystem>
#include <limits>

using namespace picturetest;
using namespace projtest;
using namespace Gdiplus;

namespace {

// Frame effects that record what reaches them; the overlay and the rest
// draw as the defaults do.
class SpyEffects : public FrameEffectServices {
public:
    std::vector<uint8_t> CreateDefaultEffectParams(int) override { return {}; }
    CString FirstMotionName() override { return "Motion1"; }
    CString FirstMaskName() override { return "Mask1"; }
    void RenderEffect(int id, CDC*, CRect* rect, Bitmap**, const std::vector<uint8_t>*) override
    {
        // The rectangle is copied, because the pointer is good only for the call.
        effects.push_back({id, *rect});
    }
    void AdjustFrameColours(CDC*, CRect*, Bitmap**, const ColourAdjustParams* values) override
    {
        colours.push_back(*values);
    }
    void DrawPipOverlay(Graphics* target, const CRect* placement, Bitmap* picture, const ClipPipSettings* record,
                        const PipMaskSettings* mask, const MaskPictureList* masks, Bitmap* background) override
    {
        overlays.push_back(*placement);
        // The default drawing still runs after the recording, so tests can check the placement as
        // well as the pixels.
        FrameEffectServices::DrawPipOverlay(target, placement, picture, record, mask, masks, background);
    }
    void DrawTextEffect(CDC*, const CRect& rect, Image**, TextEffectItem& item) override
    {
        texts.push_back(rect);
        // An item without motion is recorded as -1, which keeps it apart from a real progress of
        // 0.
        progress.push_back(item.motion ? item.motion->progress : -1.0f);
    }
    void DrawSvgShape(CDC*, const RectF& destination, RectF*, int, const CString& pathData, const SvgShapeStyle&,
                      std::vector<POINT>* points, Image*) override
    {
        shapes.push_back(pathData);
        shapeTargets.push_back(destination);
        // Hands back the outline the test has set, in place of points worked out from the path
        // data.
        for (POINT p : outline)
            points->push_back(p);
    }
    MotionKey InterpolateKeyframe(float t, int32_t* cursor, int, const MotionKey*) override
    {
        keyTimes.push_back(t);
        MotionKey key = nextKey;
        // Every call gives the test's own key, with only its time replaced by the one asked for.
        key.time = t;
        return key;
    }

    struct Effect {
        int id;
        CRect rect;
    };
    std::vector<Effect> effects;
    std::vector<ColourAdjustParams> colours;
    std::vector<CRect> overlays;
    std::vector<CRect> texts;
    std::vector<float> progress;
    std::vector<CString> shapes;
    std::vector<RectF> shapeTargets;
    std::vector<POINT> outline;
    std::vector<float> keyTimes;
    // The key that InterpolateKeyframe returns; a test overwrites it to choose the motion.
    MotionKey nextKey{0, 1, 1, 0, -1};
};

// Stands in for the transition drawing. Its renderers write into vectors held here, so the calls
// can still be checked after the player has dropped the renderer.
class SpyTransition : public TransitionServices {
public:
    struct Renderer : TransitionRenderer {
        explicit Renderer(SpyTransition& owner) : owner(owner) {}
        BOOL SetImages(HDC* target, Image*, const RECT& rect) override
        {
            owner.rects.push_back(rect);
            // Reads the centre pixel of the target before any step is drawn, which tells what
            // picture the transition starts from.
            owner.underneath.push_back(::GetPixel(*target, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
            return TRUE;
        }
        void Init(int fit, int effect, int steps) override { owner.inits.push_back({fit, effect, steps}); }
        HBITMAP DrawStep(UINT total, UINT step) override
        {
            owner.steps.push_back({static_cast<int>(total), static_cast<int>(step), 0});
            // No bitmap comes back, so this renderer adds no picture of its own to the frame.
            return nullptr;
        }
        // A reference to the spy, which therefore has to outlive each renderer it creates.
        SpyTransition& owner;
    };
    std::unique_ptr<TransitionRenderer> CreateRenderer() override { return std::make_unique<Renderer>(*this); }

    struct Three {
        int a, b, c;
    };
    std::vector<RECT> rects;
    std::vector<COLORREF> underneath;
    std::vector<Three> inits;
    std::vector<Three> steps;
};

// A quiz window without a real window behind it: it keeps the last state it was given and each
// quiz it was asked to show.
class SpyQuizWindow : public QuizWindow {
public:
    void Show(BOOL show) override { shown = show; }
    void MoveTo(const RECT& rect) override { moved = rect; }
    BOOL ShowSurvey(QuizItem* quiz) override
    {
        surveys.push_back(quiz);
        return TRUE;
    }
    void EnableChildWindows(BOOL enable) override { enabled = enable; }
    BOOL shown = FALSE;
    BOOL enabled = FALSE;
    RECT moved{};
    std::vector<QuizItem*> surveys;
};

class SpyQuizWindows : public QuizWindowServices {
public:
    std::unique_ptr<QuizWindow> CreateQuizWindow(HWND) override
    {
        auto window = std::make_unique<SpyQuizWindow>();
        // Ownership goes to the caller; this plain pointer is valid only as long as the caller
        // keeps the window.
        last = window.get();
        ++created;
        return window;
    }
    SpyQuizWindow* last = nullptr;
    int created = 0;
};

// A memory device context with a W x H bitmap, white.
struct Surface {
    // The bitmap that was selected before is kept in old, because the destructor has to put it
    // back before it can delete this one.
    Surface(int w, int h)
    {
        dc.CreateCompatibleDC(nullptr);
        const BITMAPINFO info = TopDownDibInfo32(w, h);
        void* bits = nullptr;
        bitmap = ::CreateDIBSection(dc.GetSafeHdc(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = ::SelectObject(dc.GetSafeHdc(), bitmap);
        RECT all{0, 0, w, h};
        HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
        ::FillRect(dc.GetSafeHdc(), &all, white);
        ::DeleteObject(white);
    }
    ~Surface()
    {
        ::SelectObject(dc.GetSafeHdc(), old);
        ::DeleteObject(bitmap);
    }
    // Reads through the device context and gives a COLORREF, unlike the fixture's At, which reads
    // a GDI+ bitmap and gives an ARGB value with alpha.
    COLORREF At(int x, int y) { return ::GetPixel(dc.GetSafeHdc(), x, y); }
    CDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

// Connects a real project manager and player to recording services, so that a test can edit the
// timeline, compose at a time and then check both the pixels and the calls made.
class CompositorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GdiplusStartupInput input;
        ASSERT_EQ(Ok, GdiplusStartup(&m_token, &input, nullptr));
        manager.SetMediaServices(&media);
        manager.SetViewMessenger(&messenger);
        manager.SetFrameEffects(&effects);
        manager.CreateDefaultTimeline();
        player.m_project = &manager;
        player.SetTransitionServices(&transitions);
        player.SetQuizWindowServices(&quizWindows);
    }
    void TearDown() override { GdiplusShutdown(m_token); }

    TimelineItem& Timeline() { return *manager.GetCurrentTimeline(); }

    // Appends a video track and returns its index: with one track present the new one gets index
    // 1.
    int AddVideoTrack()
    {
        int at = static_cast<int>(Timeline().tracks.size());
        manager.InsertTrack(at, kTrackVideo, &Timeline());
        return at;
    }

    // Adds a still picture with default video settings. The reference points into the track's clip
    // vector, so another clip added to the same track may leave it dangling; tests change a clip
    // before adding the next or keep only the last.
    ClipItem& AddClip(int track, PicturePtr picture, int64_t start = 0, int64_t duration = 10000)
    {
        ClipItem clip;
        clip.record.SetMediaKind(kMediaImage);
        clip.record.SetStart(start);
        clip.record.SetDuration(duration);
        clip.record.SetSourceLength(duration);
        clip.picture = std::move(picture);
        clip.videoSettings.emplace();
        std::vector<ClipItem>& clips = Timeline().tracks[static_cast<size_t>(track)].clips;
        clips.push_back(std::move(clip));
        return clips.back();
    }

    // Composes at the time into a 640 x 480 frame and gives the canvas.
    Bitmap* Compose(int64_t time, CRect rect = CRect(0, 0, 640, 480))
    {
        player.ComposeFrame(time, &surface.dc, &rect, 1);
        // The canvas is the picture the player leaves in the manager's cached frame. The pointer
        // does not own it, so it has to be read before that picture is released.
        auto* picture = dynamic_cast<GdiplusClipPicture*>(manager.m_cachedFrame.get());
        return picture ? static_cast<Bitmap*>(picture->Image()) : nullptr;
    }

    static ARGB At(Bitmap* bitmap, int x, int y)
    {
        Color c;
        bitmap->GetPixel(x, y, &c);
        return c.GetValue();
    }

    ULONG_PTR m_token = 0;
    // The services are declared before the manager and the player, so they are destroyed after the
    // objects that were given their addresses.
    FakeMedia media;
    RecordingMessenger messenger;
    SpyEffects effects;
    SpyTransition transitions;
    SpyQuizWindows quizWindows;
    CQorProjManager manager;
    CProjPlayer player;
    Surface surface{800, 600};
};

TEST_F(CompositorTest, FirstTrackCoversTheFrameAndOtherTracksNeedPictureInPicture)
{
    AddClip(0, Picture(Solid(320, 240, kRed)));
    int second = AddVideoTrack();
    ClipItem& overlay = AddClip(second, Picture(Solid(100, 100, kBlue)));

    Bitmap* frame = Compose(1000);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWidth(), 640u);
    // The 320 x 240 picture has to reach all four corners, which shows that it is stretched to the
    // 640 x 480 frame.
    for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}, {320, 240}})
        EXPECT_EQ(At(frame, x, y), kRed) << x << "," << y;
    // The second track already holds a clip here, but without picture-in-picture settings it is
    // not drawn.
    EXPECT_TRUE(effects.overlays.empty());

    overlay.pip.emplace();
    overlay.videoSettings->SetDestinationRect({20, 20, 60, 60});
    frame = Compose(1000);
    ASSERT_EQ(effects.overlays.size(), 1u);
    // The settings are left, top, width and height in percent: 20 percent of 640 is 128 and 20
    // percent of 480 is 96; adding 60 percent (384 and 288) gives 512 and 384.
    EXPECT_EQ(effects.overlays[0], CRect(128, 96, 512, 384));
    EXPECT_EQ(At(frame, 320, 240), kBlue);
    // This pixel lies just outside the top-left corner of the overlay, so the first track has to
    // show through.
    EXPECT_EQ(At(frame, 127, 95), kRed);

    overlay.videoSettings->SetDestinationRect({});
    Compose(1000);
    // An empty destination falls back to a default place, 30 percent from the left and top with 30
    // percent of each side: 192 to 384 across and 144 to 288 down.
    EXPECT_EQ(effects.overlays.back(), CRect(192, 144, 384, 288));
    // The composed frame lands on the DC at the rectangle's origin.
    EXPECT_EQ(surface.At(0, 0), RGB(255, 0, 0));
}

TEST_F(CompositorTest, AHeldCachedFrameIsNeverDrawnOver)
{
    AddClip(0, Picture(Solid(64, 48, kRed)), 0, 1000);
    Bitmap* first = Compose(0);
    // A second owner of the cached frame. The next composition must then use another bitmap, or
    // the held picture would change under its holder.
    PicturePtr held = manager.m_cachedFrame;
    Bitmap* second = Compose(5000); // no clip: an empty frame
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(At(static_cast<Bitmap*>(dynamic_cast<GdiplusClipPicture*>(held.get())->Image()), 5, 5), kRed);
    // The top byte of an ARGB value is the alpha, so 0 means that nothing was drawn there.
    EXPECT_EQ(At(second, 5, 5) >> 24, 0u);
    held.reset();
    // Nobody else holds the frame: it is drawn again in place.
    EXPECT_EQ(Compose(0), second);
    EXPECT_EQ(At(second, 5, 5), kRed);
}

TEST_F(CompositorTest, FirstTrackIsDrawnAtItsDestination)
{
    ClipItem& clip = AddClip(0, Picture(Solid(640, 480, kRed)));
    // Gives 64 to 384 across and 48 to 288 down. The right and bottom edges are exclusive, so the
    // tests below take the last pixel inside and the first one outside at both corners.
    clip.videoSettings->SetDestinationRect({10, 10, 50, 50});
    Bitmap* frame = Compose(0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(At(frame, 64, 48), kRed);
    EXPECT_EQ(At(frame, 383, 287), kRed);
    EXPECT_EQ(At(frame, 63, 47) >> 24, 0u);
    EXPECT_EQ(At(frame, 384, 288) >> 24, 0u);
}

// The source has a different colour in each quadrant, so that every crop, mirroring or turn shows
// as another order of the four corner colours.
TEST_F(CompositorTest, CropFlipAndTurnChangeOnlyTheCopy)
{
    ClipItem& clip = AddClip(0, Picture(FourColours(640, 480)));
    ClipVideoSettings& settings = *clip.videoSettings;
    struct Case {
        const char* name;
        // Cropping to the lower right half in both directions leaves the yellow quadrant alone,
        // stretched over the frame. An empty crop keeps the whole picture.
        PercentRect crop;
        int flip;
        int rotation;
        ARGB topLeft, topRight, bottomLeft, bottomRight;
    } cases[] = {
        {"plain", {}, 0, 0, kRed, kGreen, kBlue, kYellow},
        {"crop", {50, 50, 50, 50}, 0, 0, kYellow, kYellow, kYellow, kYellow},
        {"mirror", {}, 1, 0, kGreen, kRed, kYellow, kBlue},
        {"upside down", {}, 2, 0, kBlue, kYellow, kRed, kGreen},
        {"unknown flip", {}, 3, 0, kRed, kGreen, kBlue, kYellow},
    };
    // The cases share one clip, so each sets all three values again; otherwise one case would
    // carry over into the next.
    for (const Case& c : cases) {
        settings.SetCropRect(c.crop);
        settings.SetFlip(c.flip);
        settings.SetRotation(c.rotation);
        Bitmap* frame = Compose(0);
        ASSERT_NE(frame, nullptr) << c.name;
        EXPECT_EQ(At(frame, 10, 10), c.topLeft) << c.name;
        EXPECT_EQ(At(frame, 630, 10), c.topRight) << c.name;
        EXPECT_EQ(At(frame, 10, 470), c.bottomLeft) << c.name;
        EXPECT_EQ(At(frame, 630, 470), c.bottomRight) << c.name;
    }
    // The clip's own picture is never changed.
    auto* own = dynamic_cast<GdiplusClipPicture*>(clip.picture.get());
    // The clip was mirrored and cropped above, yet its top-left pixel must still be red.
    EXPECT_EQ(At(static_cast<Bitmap*>(own->Image()), 10, 10), kRed);

    // A quarter turn keeps the 4:3 size; the corners leave the picture.
    settings.SetCropRect({});
    settings.SetFlip(0);
    settings.SetRotation(90);
    Bitmap* frame = Compose(0);
    EXPECT_EQ(frame->GetWidth(), 640u);
    EXPECT_EQ(At(frame, 2, 2) >> 24, 0u);
    EXPECT_EQ(At(frame, 637, 477) >> 24, 0u);
    // Top-left quadrant turned clockwise lands top-right of the centre.
    EXPECT_EQ(At(frame, 330, 150), kRed);
    // The bottom-right quadrant moves to the bottom left of the centre (320, 240), so yellow is
    // expected just left of and below it.
    EXPECT_EQ(At(frame, 310, 330), kYellow);
}

TEST_F(CompositorTest, ColourValuesReachTheAdjustmentInItsOrder)
{
    ClipItem& clip = AddClip(0, Picture(Solid(64, 48, kRed)));
    Compose(0);
    EXPECT_TRUE(effects.colours.empty()); // neutral values are skipped
    // Four different values, so that two fields swapped on the way to the adjustment would be
    // noticed.
    clip.videoSettings->SetBrightness(1);
    clip.videoSettings->SetContrast(2);
    clip.videoSettings->SetHue(3);
    clip.videoSettings->SetSaturation(4);
    Compose(0);
    ASSERT_EQ(effects.colours.size(), 1u);
    EXPECT_EQ(effects.colours[0].brightness, 1);
    EXPECT_EQ(effects.colours[0].contrast, 2);
    EXPECT_EQ(effects.colours[0].hue, 3);
    EXPECT_EQ(effects.colours[0].saturation, 4);
}

TEST_F(CompositorTest, ActiveEffectItemsReachTheEffectsInOrder)
{
    AddClip(0, Picture(Solid(640, 480, kRed)));
    ZoomPanItem entry;
    auto key = [](int64_t start, int64_t duration, int id, RECT rect) {
        ZoomPanKeyItem item;
        item.record.SetStart(start);
        item.record.SetDuration(duration);
        item.record.SetEffectId(id);
        item.record.SetFrameRect(rect);
        return item;
    };
    // At 2000 only the middle two are active: they span 1000 to 4000 and 1500 to 4500, while the
    // first ended at 500 and the last starts at 9000.
    entry.keys = {key(0, 500, 1, {}), key(1000, 3000, 2, {50, 50, 100, 100}), key(1500, 3000, 3, {}),
                  key(9000, 100, 4, {})};
    manager.m_zoomPans.push_back(entry);
    // The track refers to its effect items by index into the manager's list; 0 is the entry just
    // added.
    Timeline().tracks[0].record.SetZoomPanIndex(0);

    Compose(2000);
    ASSERT_EQ(effects.effects.size(), 2u);
    EXPECT_EQ(effects.effects[0].id, 2);
    // Percent become pixels of the frame: 50 percent of 640 x 480 puts the corner at 320, 240. The
    // empty rectangle of the next item stands for the whole frame.
    EXPECT_EQ(effects.effects[0].rect, CRect(320, 240, 640, 480));
    EXPECT_EQ(effects.effects[1].id, 3);
    EXPECT_EQ(effects.effects[1].rect, CRect(0, 0, 640, 480));

    // Both start at 0, so the -1 expected below can only have been written by the call.
    int first = 0, last = 0;
    EXPECT_EQ(CProjPlayer::FindActiveRangeFromStart(0, 0, nullptr, 0, &first, &last), 0);
    EXPECT_EQ(first, -1);
}

TEST_F(CompositorTest, MotionRunsOnFiveSecondsAndScalesAboutTheCentre)
{
    AddClip(0, Picture(Solid(640, 480, kRed)));
    int second = AddVideoTrack();
    ClipItem& clip = AddClip(second, Picture(Solid(64, 48, kBlue)), 1000);
    clip.pip.emplace();
    clip.videoSettings->SetDestinationRect({20, 20, 60, 60});
    MotionPreset preset;
    preset.keys.resize(2);
    clip.pipMotion = std::make_shared<MotionState>();
    // The motion state points at the local preset and does not own it, so it is not composed again
    // after this test ends.
    clip.pipMotion->preset = &preset;
    clip.pipMotion->enabled = 1;
    clip.pipMotion->motionIndex = 0;
    // Scales by 2 in both directions, which the expected overlay below shows.
    effects.nextKey = {0, 2, 2, 0, 100};

    Compose(3500);
    ASSERT_EQ(effects.keyTimes.size(), 1u);
    // The clip starts at 1000, so 2500 ms have passed at 3500, half of the 5000 ms of the motion.
    // The clip's own 10000 ms would have given 0.25.
    EXPECT_FLOAT_EQ(effects.keyTimes[0], 0.5f);
    ASSERT_EQ(effects.overlays.size(), 1u);
    // The unmoved overlay is 384 x 288 around 320, 240. Doubled it is 768 x 576 around the same
    // centre, so it runs from -64, -48 to 704, 528 and may leave the frame.
    EXPECT_EQ(effects.overlays[0], CRect(-64, -48, 704, 528));

    // Without an index the clip does not move.
    clip.pipMotion->motionIndex = -1;
    Compose(3500);
    EXPECT_EQ(effects.overlays.back(), CRect(128, 96, 512, 384));
}

TEST_F(CompositorTest, TransitionDrawsOverTheOutgoingPictureOrBlack)
{
    AddClip(0, Picture(Solid(640, 480, kGreen)), 0, 4000);
    ClipItem& clip = AddClip(0, Picture(Solid(640, 480, kRed)), 4000, 4000);
    clip.transition.emplace();
    // The transition runs over the first 1000 ms of its clip, from 4000 up to but not including
    // 5000.
    clip.transition->SetDuration(1000);
    clip.transition->SetEffectIndex(6);

    Compose(4500);
    ASSERT_EQ(transitions.inits.size(), 1u);
    EXPECT_EQ(transitions.inits[0].a, 2);
    // The renderer gets the effect index plus one: 6 is passed on as 7.
    EXPECT_EQ(transitions.inits[0].b, 7);
    EXPECT_EQ(transitions.inits[0].c, 10);
    ASSERT_EQ(transitions.steps.size(), 1u);
    EXPECT_EQ(transitions.steps[0].a, 100);
    // Time is mapped to 100 steps: 500 of 1000 ms gives step 50, and 999 ms further down gives
    // step 99.
    EXPECT_EQ(transitions.steps[0].b, 50);
    // The outgoing picture is the previous clip's last picture.
    EXPECT_EQ(transitions.underneath[0], RGB(0, 255, 0));

    // Without a clip before it: the transition's own outgoing picture, else black.
    Timeline().tracks[0].clips.front().record.SetStart(9000);
    Compose(4999);
    EXPECT_EQ(transitions.underneath.back(), RGB(0, 0, 0));
    clip.transitionOutgoing = Picture(Solid(64, 48, kBlue));
    Compose(4999);
    EXPECT_EQ(transitions.underneath.back(), RGB(0, 0, 255));
    EXPECT_EQ(transitions.steps.back().b, 99);

    Bitmap* frame = Compose(5000);
    // The three steps come from the compositions at 4500 and twice at 4999. At 5000 the transition
    // is over, so no step is added and the clip is drawn plainly.
    EXPECT_EQ(transitions.steps.size(), 3u);
    EXPECT_EQ(At(frame, 320, 240), kRed);
}

TEST_F(CompositorTest, TheDefaultTransitionRendererDrawsAStep)
{
    // Without services of the test's own the player uses its default renderer, so real pixels come
    // out.
    player.SetTransitionServices(nullptr);
    ClipItem& clip = AddClip(0, Picture(Solid(640, 480, kRed)), 0, 4000);
    clip.transition.emplace();
    clip.transition->SetDuration(1000);
    clip.transition->SetEffectIndex(42); // the cross-fade
    Bitmap* frame = Compose(500);
    ASSERT_NE(frame, nullptr);
    ARGB middle = At(frame, 320, 240);
    // Halfway through a fade from black to red the red channel should be near the middle; the wide
    // bounds leave room for rounding and for the step chosen.
    EXPECT_GT((middle >> 16) & 0xFF, 60u);
    EXPECT_LT((middle >> 16) & 0xFF, 200u);
}

TEST_F(CompositorTest, CalloutsShowFromStartUntilJustBeforeTheirEnd)
{
    CalloutItem callout;
    callout.record.SetStart(1000);
    callout.record.SetDuration(2000);
    callout.record.SetKindIdentifier(kCalloutKindTextBox);
    manager.m_callouts.push_back(callout);
    // The span is 1000 up to but not including 3000. The times checked lie on both sides of each
    // end.
    for (auto [time, shown] : {std::pair<int64_t, bool>{999, false}, {1000, true}, {2999, true}, {3000, false}}) {
        player.DrawCalloutsAt(&surface.dc, 0, time);
        EXPECT_EQ(manager.m_firstActiveCallout, shown ? 0 : -1) << time;
    }
}

TEST_F(CompositorTest, TextBoxInksOnlyInsideItsRectangleWhateverTheFrameOffset)
{
    CalloutItem callout;
    callout.record.SetKindIdentifier(kCalloutKindTextBox);
    callout.record.SetDuration(1000);
    callout.record.SetRect({10, 10, 50, 20});
    // One line far wider than the box and more short lines than fit, so the text would spill over
    // on the right and at the bottom if it were not clipped.
    callout.SetText("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW\nW\nW\nW\nW\nW\nW\nW\nW\nW\nW");
    manager.m_callouts.push_back(callout);
    // The frame's origin is deliberately not 0, 0. The box is still expected at 64, 48 to 384,
    // 144, which is 10, 10, 50, 20 percent of 640 x 480 without this offset.
    player.m_targetRect = CRect(37, 21, 677, 501);
    ::SetTextColor(surface.dc.GetSafeHdc(), RGB(0, 0, 0));
    ::SetBkMode(surface.dc.GetSafeHdc(), TRANSPARENT);
    HDC hdc = surface.dc.GetSafeHdc();
    player.DrawCalloutByIndex(&hdc, 0);
    int inside = 0, outside = 0;
    for (int y = 0; y < 600; y += 1)
        for (int x = 0; x < 800; x += 1) {
            // Whatever is no longer white counts as ink, including the softened edges of letters.
            if (surface.At(x, y) == RGB(255, 255, 255))
                continue;
            (x >= 64 && x < 384 && y >= 48 && y < 144 ? inside : outside)++;
        }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

TEST_F(CompositorTest, ShapeCalloutsDrawTheirTrimmedPathDataAndTheirText)
{
    // Identifiers and path entries are matched by position, so both lists need their entries added
    // together.
    manager.m_shapeIds.Add("SHAPE_1");
    manager.m_shapePaths.Add("  path=\"M 0 0 L 10 0 L 10 10 Z\"  ");
    CalloutItem callout;
    callout.record.SetKindIdentifier("SHAPE_1");
    callout.record.SetDuration(1000);
    callout.SetText("Hi");
    manager.m_callouts.push_back(callout);
    player.m_targetRect = CRect(0, 0, 640, 480);
    // The outline the spy returns for the shape; it covers the whole target rectangle.
    effects.outline = {{0, 0}, {640, 0}, {640, 480}, {0, 480}};

    player.DrawCalloutsAt(&surface.dc, 0, 0);
    ASSERT_EQ(effects.shapes.size(), 1u);
    EXPECT_EQ(effects.shapes[0], "M 0 0 L 10 0 L 10 10 Z");
    // An empty percent rectangle covers the whole frame.
    EXPECT_FLOAT_EQ(effects.shapeTargets[0].Width, 640.0f);
    CalloutItem& drawn = manager.m_callouts[0];
    RECT r = drawn.record.DrawnRect();
    EXPECT_EQ(r.right, 640);
    EXPECT_EQ(r.bottom, 480);
    // "System" (or no face) is drawn as Times New Roman at 16 points.
    EXPECT_EQ(drawn.record.I32<72>(), 16);
    EXPECT_EQ(drawn.record.I32<76>(), 16);
    EXPECT_EQ(drawn.record.U8<145>(), 1);

    // The equals sign and the quotes may be missing, and an entry without data gives an empty
    // string.
    for (auto [entry, expected] : {std::pair{"path=\"M1\"", "M1"}, {"\"pathM2\"", "M2"}, {"", ""}, {"path=", ""}})
        EXPECT_EQ(TrimShapePathData(entry), expected) << entry;

    // A kind the shape set does not hold draws nothing.
    manager.m_callouts[0].record.SetKindIdentifier("UNKNOWN");
    player.DrawCalloutsAt(&surface.dc, 0, 0);
    // The count stays at the one shape drawn earlier.
    EXPECT_EQ(effects.shapes.size(), 1u);
}

TEST_F(CompositorTest, PictureFillTransparencyGivesItsAlpha)
{
    TempFolder folder;
    CString path((folder.Path() / "white.png").string().c_str());
    auto white = Solid(20, 20, 0xFFFFFFFF);
    ASSERT_TRUE(SaveImageFile(white.get(), "image/png", path));
    // A black ground, so that the white picture's alpha can be read directly from the resulting
    // grey.
    Surface black(100, 100);
    RECT all{0, 0, 100, 100};
    HBRUSH brush = ::CreateSolidBrush(RGB(0, 0, 0));
    ::FillRect(black.dc.GetSafeHdc(), &all, brush);
    ::DeleteObject(brush);

    CalloutItem callout;
    callout.SetPicturePath(path);
    CalloutRecord& record = callout.record;
    record.SetU8<197>(40);
    SvgShapeStyle style = CalloutShapeStyleOf(record);
    POINT outline[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    DrawCalloutText(&black.dc, 0, 0, 100, 100, &callout, &style, outline, 4);
    COLORREF c = black.At(50, 50);
    // A transparency of 40 leaves 60 percent of the white over black: 255 * 0.6 is 153. The
    // tolerance of 2 allows for rounding.
    EXPECT_NEAR(GetRValue(c), 153, 2);
}

TEST_F(CompositorTest, CaptionsGetTheirProgressAndShowWithinTheirSpan)
{
    CaptionItem caption;
    caption.record.SetStart(1000);
    caption.record.SetDuration(2000);
    caption.motion = std::make_shared<MotionState>();
    manager.m_captions.push_back(caption);
    CRect rect(0, 0, 640, 480);
    manager.m_currentTime = 1500;
    player.DrawCaptionsAt(1500, &surface.dc, &rect);
    ASSERT_EQ(effects.progress.size(), 1u);
    // 500 of the 2000 ms have passed since the start at 1000, which is 0.25.
    EXPECT_FLOAT_EQ(effects.progress[0], 0.25f);
    EXPECT_EQ(manager.m_firstActiveCaption, 0);
    // 3000 is the first time after the caption, so no text is drawn and the active index goes back
    // to -1.
    player.DrawCaptionsAt(3000, &surface.dc, &rect);
    EXPECT_EQ(effects.progress.size(), 1u);
    EXPECT_EQ(manager.m_firstActiveCaption, -1);
}

TEST_F(CompositorTest, StillFramesSetTheFlagsAndAreRefusedWhilePlaying)
{
    AddClip(0, Picture(Solid(64, 48, kRed)));
    CRect rect(0, 0, 640, 480);
    // Cleared first, so that a flag found set later must come from the call under test.
    manager.m_stillFrameFlags[0] = manager.m_stillFrameFlags[1] = 0;
    player.m_playing = 1;
    player.RenderFrameWithQuiz(&surface.dc, &rect);
    EXPECT_EQ(manager.m_stillFrameFlags[0], 0);
    player.m_playing = 0;
    // A missing rectangle or device context also ends the call before any flag is set.
    player.RenderFrame(&surface.dc, nullptr);
    player.RenderFrame(nullptr, &rect);
    EXPECT_EQ(manager.m_stillFrameFlags[0], 0);
    player.RenderFrameWithQuiz(&surface.dc, &rect);
    EXPECT_EQ(manager.m_stillFrameFlags[0], 1);
    EXPECT_EQ(manager.m_stillFrameFlags[1], 1);
    EXPECT_EQ(player.m_targetRect, rect);

    // Stop always tells the views.
    manager.AddView(Window(7));
    // The player is not playing here, yet the stop flag and the message to the view are still
    // expected.
    player.Stop();
    EXPECT_EQ(PlaybackStopFlag.load(), 1);
    ASSERT_FALSE(messenger.messages.empty());
    EXPECT_EQ(messenger.messages.back().id, static_cast<UINT>(kMsgPlayPosition));
    EXPECT_EQ(messenger.messages.back().wParam, kPlayPositionStopped);
    // The flag is global and would otherwise stay set for the tests that follow.
    PlaybackStopFlag = 0;
}

TEST_F(CompositorTest, QuizShowsForOneFramePeriod)
{
    Timeline().record.SetFramesPerSecond(15);
    QuizItem quiz;
    quiz.record.SetTime(2000);
    manager.m_quizzes.push_back(quiz);
    CRect rect(10, 20, 330, 260);
    // At 15 frames a second a period is 1000 / 15, or 66 whole ms, so the quiz is due from 2000
    // through 2065 and gone at 2066.
    for (auto [time, shown] : {std::pair<int64_t, bool>{1999, false}, {2000, true}, {2065, true}, {2066, false}}) {
        manager.m_currentTime = time;
        player.RenderFrameWithQuiz(&surface.dc, &rect);
        SpyQuizWindow* window = quizWindows.last;
        // Before the first due quiz no window exists, which counts as not shown.
        EXPECT_EQ(window && window->shown, shown) << time;
        if (shown) {
            EXPECT_TRUE(window->enabled);
            EXPECT_EQ(CRect(window->moved), rect);
            EXPECT_EQ(window->surveys.back(), &manager.m_quizzes[0]);
        }
    }
    // The window made for the first due time is used again and only hidden afterwards.
    EXPECT_EQ(quizWindows.created, 1);
}

// Fills the records with non-finite, huge and extreme values and composes one frame. The exact
// picture does not matter; the checks at the end show that composing ran through and that the
// motion was reached.
TEST_F(CompositorTest, HostileRecordsComposeCleanly)
{
    const float huge = 1e30f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ClipItem& first = AddClip(0, Picture(FourColours(64, 48)));
    first.videoSettings->SetCropRect({nan, -huge, huge, 5});
    first.videoSettings->SetDestinationRect({huge, -huge, huge, nan});
    first.videoSettings->SetRotation(std::numeric_limits<int32_t>::max());
    first.transition.emplace();
    first.transition->SetDuration(1);
    // The effect index is raised by one for the renderer, which the largest integer has no room
    // for.
    first.transition->SetEffectIndex(std::numeric_limits<int32_t>::max());
    int second = AddVideoTrack();
    ClipItem& pip = AddClip(second, Picture(Solid(8, 8, kBlue)));
    pip.pip.emplace();
    pip.videoSettings->SetDestinationRect({-huge, huge, nan, huge});
    pip.videoSettings->SetCropRect({90, 90, 50, 50});

    int third = AddVideoTrack();
    // The smallest time plus 10 and the largest duration add up to an end at 9, so the clip is
    // active at time 0, with a very long time passed since its start.
    ClipItem& early = AddClip(third, Picture(Solid(8, 8, kGreen)), std::numeric_limits<int64_t>::min() + 10,
                              std::numeric_limits<int64_t>::max());
    early.pip.emplace();
    early.transition.emplace();
    early.transition->SetDuration(std::numeric_limits<int64_t>::max());
    // Static, because the clip's motion state keeps a plain pointer to it and the clip lives as
    // long as the fixture.
    static MotionPreset preset;
    preset.keys.resize(1);
    early.pipMotion = std::make_shared<MotionState>();
    early.pipMotion->preset = &preset;
    early.pipMotion->enabled = 1;
    early.pipMotion->motionIndex = 0;
    effects.nextKey = {0, 1e30f, -1e30f, std::numeric_limits<int32_t>::min(), 255};
    CaptionItem caption;
    // Start and duration add up to -1, so this caption has already ended at time 0.
    caption.record.SetStart(std::numeric_limits<int64_t>::min());
    caption.record.SetDuration(std::numeric_limits<int64_t>::max());
    caption.motion = std::make_shared<MotionState>();
    manager.m_captions.push_back(caption);
    manager.m_shapeIds.Add("S");
    manager.m_shapePaths.Add("");
    // One callout of each kind, text box, picture and shape, so that every way of drawing meets
    // the same extreme rectangle.
    for (const char* kind : {kCalloutKindTextBox, kCalloutKindPicture, "S"}) {
        CalloutItem callout;
        callout.record.SetKindIdentifier(kind);
        callout.record.SetDuration(100000);
        callout.record.SetRect({huge, -huge, nan, huge});
        callout.record.SetTextLength(1 << 30);
        callout.record.SetI32<72>(std::numeric_limits<int32_t>::min());
        callout.record.SetI32<172>(std::numeric_limits<int32_t>::max());
        callout.SetText("text");
        callout.SetPicturePath("/nonexistent/picture.png");
        manager.m_callouts.push_back(callout);
    }
    // Points far outside the frame on several sides.
    effects.outline = {{-100000, -100000}, {100000, 0}, {0, 100000}};
    CRect rect(0, 0, 640, 480);
    player.RenderFrameWithQuiz(&surface.dc, &rect);
    EXPECT_EQ(manager.m_stillFrameFlags[0], 1);
    EXPECT_FALSE(effects.keyTimes.empty());
}

TEST_F(CompositorTest, StillFramePictureIsWritten)
{
    AddClip(0, Picture(FourColours(640, 480)));
    int second = AddVideoTrack();
    ClipItem& pip = AddClip(second, Picture(Solid(160, 120, kBlue)));
    pip.pip.emplace();
    pip.videoSettings->SetDestinationRect({20, 20, 60, 60});
    pip.videoSettings->SetRotation(30);
    CalloutItem callout;
    callout.record.SetKindIdentifier(kCalloutKindTextBox);
    callout.record.SetDuration(1000);
    callout.record.SetRect({5, 5, 40, 10});
    callout.SetText("Still frame");
    manager.m_callouts.push_back(callout);
    // Goes back to the default frame effects, so that the written picture shows the real drawing.
    manager.SetFrameEffects(nullptr);
    CRect rect(0, 0, 640, 480);
    Surface out(640, 480);
    player.RenderFrameWithQuiz(&out.dc, &rect);
    std::unique_ptr<Bitmap> shot(Bitmap::FromHBITMAP(out.bitmap, nullptr));
    ASSERT_TRUE(SaveImageFile(shot.get(), "image/png", CString(dialogtests::OutputPng("still-frame.png").c_str())));
    // The overlay is centred on the frame (128 to 512, 96 to 384), so its centre stays blue under
    // the turn of 30 degrees.
    EXPECT_EQ(At(shot.get(), 320, 240), kBlue);
}

} // namespace
