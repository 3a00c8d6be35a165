// Transitions as the composed frame shows them, through the compositor with
// its default transition renderer: the outgoing picture at the start, the
// effect's split at its step, the incoming picture at the end, for every
// effect, with the clips' targets at the origin and at an offset; the
// previous clip's picture decoded once per transition; the per-clip routine
// that the play clock calls; and a contact sheet of every effect at 50 %.
#include "PictureTestSupport.h"
#include "ProjectTestSupport.h"

#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/kvtTimeline/GdiplusPictures.h"
#include "ReUse/kvtTimeline/ProjPlayer.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Gdi/WinGdi.h"
#include "tests/support/DialogTests.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

using namespace picturetest;
using namespace projtest;
using namespace Gdiplus;

namespace {

constexpr ARGB kOut = 0xFF00C800, kIn = 0xFFC80000; // green outgoing, red incoming
constexpr int kW = 320, kH = 240;

ARGB At(Bitmap* bitmap, int x, int y)
{
    Color c;
    bitmap->GetPixel(x, y, &c);
    return c.GetValue();
}

int Red(ARGB c) { return int(c >> 16) & 255; }
int Green(ARGB c) { return int(c >> 8) & 255; }

// Video frames of one colour per source time (blue = ms / 10), counted.
class TimedMedia : public FakeMedia {
public:
    PicturePtr GrabFrame(const CString& path, ClipReader* reader, int stream, int64_t ms) override
    {
        FakeMedia::GrabFrame(path, reader, stream, ms);
        return Frame(ms);
    }
    PicturePtr SeekAndGrab(ClipReader* reader, int stream, int64_t ms) override
    {
        FakeMedia::SeekAndGrab(reader, stream, ms);
        return Frame(ms);
    }
    static PicturePtr Frame(int64_t ms) { return Picture(Solid(64, 48, 0xFF000000u | ARGB((ms / 10) & 255))); }
};

class TransitionFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GdiplusStartupInput input;
        ASSERT_EQ(Ok, GdiplusStartup(&m_token, &input, nullptr));
        manager.SetMediaServices(&media);
        manager.SetViewMessenger(&messenger);
        manager.CreateDefaultTimeline();
        player.m_project = &manager;
    }
    void TearDown() override { GdiplusShutdown(m_token); }

    TimelineItem& Timeline() { return *manager.GetCurrentTimeline(); }

    ClipItem& AddClip(int track, PicturePtr picture, int64_t start, int64_t duration, PercentRect destination = {})
    {
        ClipItem clip;
        clip.record.SetMediaKind(kMediaImage);
        clip.record.SetStart(start);
        clip.record.SetDuration(duration);
        clip.record.SetSourceLength(duration);
        clip.picture = std::move(picture);
        clip.videoSettings.emplace().SetDestinationRect(destination);
        std::vector<ClipItem>& clips = Timeline().tracks[static_cast<size_t>(track)].clips;
        clips.push_back(std::move(clip));
        return clips.back();
    }

    // Two clips of one track; the second starts at 2000 ms with a 1000 ms
    // transition of the effect number.
    ClipItem& TwoClips(int effect, PercentRect destination, PicturePtr incoming = nullptr, ARGB outgoing = kOut)
    {
        Timeline().tracks[0].clips.clear();
        AddClip(0, Picture(Solid(kW, kH, outgoing)), 0, 2000, destination);
        ClipItem& second = AddClip(0, incoming ? incoming : Picture(Solid(kW, kH, kIn)), 2000, 4000, destination);
        second.transition.emplace();
        second.transition->SetDuration(1000);
        second.transition->SetEffectIndex(effect - 1);
        return second;
    }

    Bitmap* Compose(int64_t time)
    {
        CRect rect(0, 0, kW, kH);
        player.ComposeFrame(time, nullptr, &rect, 1);
        auto* picture = dynamic_cast<GdiplusClipPicture*>(manager.m_cachedFrame.get());
        return picture ? static_cast<Bitmap*>(picture->Image()) : nullptr;
    }

    ULONG_PTR m_token = 0;
    TimedMedia media;
    RecordingMessenger messenger;
    CQorProjManager manager;
    CProjPlayer player;
};

// The share of the target's pixels that show the incoming picture at 50 %
// (the effect's geometry at step 50 of 100), and a point of the target
// (in percent) that shows each picture then; -1: no point checked.
struct EffectCase {
    int effect;
    double incoming;
    int inX, inY, outX, outY;
};

// The closing iris at step 50: what lies outside an ellipse of 0.4 x the
// longer side (scaled by the aspect ratio across).
double IrisInShare(int w, int h)
{
    const double m = std::max(w, h), hv = 0.4 * m, hh = double(w) / h * 0.4 * m;
    int outside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
            outside += (dx * dx) / (hh * hh) + (dy * dy) / (hv * hv) >= 1.0;
        }
    return double(outside) / (double(w) * h);
}

const EffectCase kCases[] = {
    // edge wipes: from the bottom, top, right, left
    {1, 0.5, 50, 90, 50, 10}, {2, 0.5, 50, 10, 50, 90}, {3, 0.5, 90, 50, 10, 50}, {4, 0.5, 10, 50, 90, 50},
    // blinds, dissolve
    {5, 0.5, -1, 0, 0, 0}, {6, 0.5, -1, 0, 0, 0}, {7, 0.53, -1, 0, 0, 0},
    // diagonals
    {8, 0.5, 90, 10, 10, 90}, {9, 0.5, 90, 90, 10, 10}, {10, 0.5, 10, 10, 90, 90}, {11, 0.5, 10, 90, 90, 10},
    // splits: out from the edges and from the centre
    {12, 0.5, 5, 50, 50, 50}, {13, 0.5, 50, 5, 50, 50}, {14, 0.5, 50, 50, 5, 50}, {15, 0.5, 50, 50, 50, 5},
    // clocks, fans
    {16, 0.5, 90, 10, 10, 90}, {17, 0.5, 10, 90, 90, 10}, {18, 0.5, 50, 5, 5, 50}, {19, 0.5, 5, 50, 50, 5},
    {20, 0.5, -1, 0, 0, 0}, {21, 0.5, -1, 0, 0, 0},
    // stretches: the shrunk picture in a growing box
    {22, 0.25, 10, 10, 90, 90}, {23, 0.25, 10, 90, 90, 10}, {24, 0.25, 90, 10, 10, 90}, {25, 0.25, 90, 90, 10, 10},
    {26, 0.25, 50, 50, 5, 5},
    // shapes: box, frame, cross, corners, diamond, corner triangles
    {27, 0.25, 50, 50, 5, 5}, {28, 0.75, 5, 50, 50, 50}, {29, 0.75, 50, 50, 5, 5}, {30, 0.25, 5, 5, 50, 50},
    {31, 0.5, 50, 50, 5, 5}, {32, 0.5, 5, 5, 50, 50},
    // irises
    {33, M_PI / 4, 50, 50, 2, 2}, {34, -1, 2, 2, 50, 50},
    // slides from edges and corners
    {35, 0.5, 50, 90, 50, 10}, {36, 0.5, 50, 10, 50, 90}, {37, 0.5, 90, 50, 10, 50}, {38, 0.5, 10, 50, 90, 50},
    {39, 0.25, 90, 90, 10, 10}, {40, 0.25, 90, 10, 10, 90}, {41, 0.25, 10, 90, 90, 10}, {42, 0.25, 10, 10, 90, 90},
};

TEST_F(TransitionFrameTest, EveryEffectGoesFromTheOutgoingToTheIncomingPictureWithTheTargetAnywhere)
{
    const PercentRect placements[] = {{}, {25, 25, 50, 50}};
    for (const PercentRect& destination : placements) {
        const CRect target = destination.width > 0 ? CRect(80, 60, 240, 180) : CRect(0, 0, kW, kH);
        const int tw = target.Width(), th = target.Height();
        auto where = [&](int effect, const char* when) {
            return "effect " + std::to_string(effect) + " at " + when + (destination.width > 0 ? " (offset)" : "");
        };
        auto share = [&](Bitmap* frame) {
            int in = 0;
            for (int y = target.top; y < target.bottom; ++y)
                for (int x = target.left; x < target.right; ++x) {
                    ARGB c = At(frame, x, y);
                    in += Red(c) > Green(c);
                }
            return double(in) / (double(tw) * th);
        };
        for (const EffectCase& c : kCases) {
            TwoClips(c.effect, destination);
            Bitmap* frame = Compose(2000);
            ASSERT_NE(frame, nullptr);
            EXPECT_LE(share(frame), 0.04) << where(c.effect, "0 %");

            frame = Compose(2500);
            const double expected = c.incoming >= 0 ? c.incoming : IrisInShare(tw, th);
            EXPECT_NEAR(share(frame), expected, 0.03) << where(c.effect, "50 %");
            if (c.inX >= 0) {
                EXPECT_EQ(At(frame, target.left + tw * c.inX / 100, target.top + th * c.inY / 100), kIn)
                    << where(c.effect, "50 %, incoming point");
                EXPECT_EQ(At(frame, target.left + tw * c.outX / 100, target.top + th * c.outY / 100), kOut)
                    << where(c.effect, "50 %, outgoing point");
            }
            // Outside the target nothing was drawn.
            if (destination.width > 0) {
                EXPECT_EQ(At(frame, 10, 10) >> 24, 0u) << where(c.effect, "50 %");
            }

            frame = Compose(3000);
            EXPECT_EQ(share(frame), 1.0) << where(c.effect, "100 %");
            if (HasFailure())
                return;
        }
        // The fades mix the two pictures evenly at 50 %, everywhere.
        for (int effect : {43, 44}) {
            TwoClips(effect, destination);
            EXPECT_EQ(At(Compose(2000), target.left + 5, target.top + 5), kOut) << where(effect, "0 %");
            Bitmap* frame = Compose(2500);
            for (auto [x, y] : {std::pair{target.left + 1, target.top + 1}, {target.CenterPoint().x, target.CenterPoint().y},
                                {target.right - 2, target.bottom - 2}}) {
                ARGB c = At(frame, x, y);
                EXPECT_NEAR(Red(c), 100, 4) << where(effect, "50 %");
                EXPECT_NEAR(Green(c), 100, 4) << where(effect, "50 %");
            }
            EXPECT_EQ(At(Compose(3000), target.left + 5, target.top + 5), kIn) << where(effect, "100 %");
        }
    }
}

TEST_F(TransitionFrameTest, TheIncomingPictureIsTheClipsOwnAtItsTargetAndTheOutgoingTheTracksEarlierPicture)
{
    // The previous clip covers the whole frame; the incoming one sits at an
    // offset: inside the target the outgoing picture is the part of the
    // previous clip that showed there.
    Timeline().tracks[0].clips.clear();
    AddClip(0, Picture(FourColours(kW, kH)), 0, 2000);
    ClipItem& second = AddClip(0, Picture(FourColours(kW, kH)), 2000, 4000, {50, 50, 50, 50});
    second.transition.emplace();
    second.transition->SetDuration(1000);
    second.transition->SetEffectIndex(42); // cross-fade
    Bitmap* frame = Compose(2500);
    // The target (160, 120)-(320, 240) held yellow; the incoming picture's
    // quadrants mix with it, its top-left one (red) at the target's top-left.
    ARGB topLeft = At(frame, 170, 130), bottomRight = At(frame, 310, 230);
    EXPECT_NEAR(Red(topLeft), 255, 3);
    EXPECT_NEAR(Green(topLeft), 128, 4);
    EXPECT_EQ(bottomRight, kYellow);
    // Outside the target the frame shows nothing of the previous clip.
    EXPECT_EQ(At(frame, 10, 10) >> 24, 0u);

    // A box opening at an offset shows the incoming picture's centre.
    second.transition->SetEffectIndex(26);
    frame = Compose(2500);
    EXPECT_EQ(At(frame, 238, 178), kRed);
    EXPECT_EQ(At(frame, 242, 182), kYellow);
    EXPECT_EQ(At(frame, 165, 125), kYellow); // still the outgoing picture
}

TEST_F(TransitionFrameTest, PlainCutsAndNoEffectShowTheIncomingPictureAtOnce)
{
    for (int effect : {0, 45, 91, 92, -5}) {
        TwoClips(effect, {});
        EXPECT_EQ(At(Compose(2000), 100, 100), kIn) << effect;
        EXPECT_EQ(At(Compose(2500), 100, 100), kIn) << effect;
    }
}

TEST_F(TransitionFrameTest, ThePreviousVideoClipIsDecodedOncePerTransitionAtItsLastPicture)
{
    Timeline().tracks[0].clips.clear();
    ClipItem& video = AddClip(0, nullptr, 0, 2000);
    video.record.SetMediaKind(kMediaVideo);
    video.record.SetMediaPath("clip.mp4");
    video.record.SetInPoint(500);
    video.record.SetSourceLength(5000);
    ReaderPtr reader = media.OpenReader("clip.mp4", false, "");
    video.reader = reader;
    ClipItem& second = AddClip(0, Picture(Solid(kW, kH, kIn)), 2000, 4000);
    second.transition.emplace();
    second.transition->SetDuration(1000);
    second.transition->SetEffectIndex(3); // wipe from the left
    for (int64_t t = 2000; t < 3000; t += 100) {
        Bitmap* frame = Compose(t);
        ASSERT_NE(frame, nullptr);
        // Right of the wipe: the previous clip's last picture (source 2499 ms).
        EXPECT_EQ(At(frame, kW - 2, 10), 0xFF000000u | ARGB(2499 / 10)) << t;
    }
    ASSERT_EQ(media.grabs.size(), 1u);
    EXPECT_EQ(media.grabs[0].reader, reader.get());
    EXPECT_EQ(media.grabs[0].ms, 2499);
    EXPECT_EQ(media.opened.size(), 1u);
}

TEST_F(TransitionFrameTest, ThePerClipRoutineOfThePlayClockShowsTheTransitionOnItsOwnCanvas)
{
    ClipItem& second = TwoClips(4, {});
    Bitmap canvas(kW, kH, PixelFormat32bppARGB);
    Graphics graphics(&canvas);
    ClipComposeContext context;
    context.manager = &manager;
    context.effects = &manager.GetFrameEffects();
    context.transitions = &DefaultTransitionServices();
    context.rect = CRect(0, 0, kW, kH);
    context.canvas = &canvas;
    context.graphics = &graphics;
    PicturePtr frame = second.picture;
    ComposeClipFrame(context, 0, second, dynamic_cast<GdiplusClipPicture*>(frame.get())->Image(), 2500);
    EXPECT_EQ(At(&canvas, 10, 100), kIn);
    EXPECT_EQ(At(&canvas, kW - 10, 100), kOut);
}

TEST_F(TransitionFrameTest, APictureInPictureTransitionMixesOverTheTracksBelow)
{
    Timeline().tracks[0].clips.clear();
    AddClip(0, Picture(Solid(kW, kH, kBlue)), 0, 10000);
    const int track = static_cast<int>(Timeline().tracks.size());
    manager.InsertTrack(track, kTrackVideo, &Timeline());
    ClipItem& first = AddClip(track, Picture(Solid(kW, kH, kOut)), 0, 2000, {25, 25, 50, 50});
    first.pip.emplace();
    ClipItem& second = AddClip(track, Picture(Solid(kW, kH, kIn)), 2000, 4000, {25, 25, 50, 50});
    second.pip.emplace();
    second.transition.emplace();
    second.transition->SetDuration(1000);
    second.transition->SetEffectIndex(3); // wipe from the left
    Bitmap* frame = Compose(2500);
    EXPECT_EQ(At(frame, 90, 120), kIn);
    EXPECT_EQ(At(frame, 230, 120), kOut);
    EXPECT_EQ(At(frame, 10, 10), kBlue);
    // Without a clip before it on its track, the tracks below show through.
    Timeline().tracks[static_cast<size_t>(track)].clips.front().record.SetStart(9000);
    frame = Compose(2500);
    EXPECT_EQ(At(frame, 90, 120), kIn);
    EXPECT_EQ(At(frame, 230, 120), kBlue);
}

TEST_F(TransitionFrameTest, ContactSheetOfEveryEffectAtHalfWay)
{
    constexpr int kCellW = kW / 2, kCellH = kH / 2, kLabel = 14, kGap = 4, kPerRow = 8;
    const int rows = (44 + kPerRow - 1) / kPerRow;
    const int sheetW = kPerRow * (kCellW + kGap) + kGap, sheetH = rows * (kCellH + kLabel + kGap) + kGap;
    Bitmap sheet(sheetW, sheetH, PixelFormat32bppARGB);
    Graphics g(&sheet);
    g.Clear(Color(0xFFF0F0F0));
    Font font(u"Arial", 12, FontStyleRegular, UnitPixel);
    SolidBrush ink(Color(0xFF000000));
    for (int effect = 1; effect <= 44; ++effect) {
        // Dark grey going to the four colours.
        TwoClips(effect, {}, Picture(FourColours(kW, kH)), 0xFF404040);
        Bitmap* frame = Compose(2500);
        ASSERT_NE(frame, nullptr);
        const int x = kGap + (effect - 1) % kPerRow * (kCellW + kGap);
        const int y = kGap + (effect - 1) / kPerRow * (kCellH + kLabel + kGap);
        const std::string digits = std::to_string(effect);
        const std::u16string label(digits.begin(), digits.end());
        EXPECT_EQ(Ok, g.DrawString(label.c_str(), -1, &font, PointF(REAL(x), REAL(y)), &ink));
        g.DrawImage(frame, Rect(x, y + kLabel, kCellW, kCellH));
    }
    const std::filesystem::path png = dialogtests::OutputPng("transition-frames-at-half.png");
    ASSERT_TRUE(SaveImageFile(&sheet, "image/png", CString(png.string().c_str())));
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

} // namespace
