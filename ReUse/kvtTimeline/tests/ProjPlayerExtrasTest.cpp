// The compositor's less-used operations: media kind by extension, the
// callout thread, cropping and fading the last frame.
#include "ProjectTestSupport.h"

#include "ReUse/ImageSpecial/tests/TransitionFixture.h"
#include "ReUse/kvtTimeline/GdiplusPictures.h"
#include "ReUse/kvtTimeline/ProjPlayer.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Gdi/WinGdi.h"
#include "Platform/Kernel/WinClock.h"

#include <thread>

using namespace projtest;
using namespace Gdiplus;

namespace {

// A white 32-bit memory DC with black transparent text.
struct InkSurface : transitiontest::TargetSurface {
    // Text is drawn transparently in black on white, so a pixel that is no longer white was drawn
    // by the code under test.
    InkSurface(int w, int h) : TargetSurface(w, h)
    {
        Fill(0xFFFFFF);
        // The CDC only borrows the base surface's handle, which lets the player draw through the
        // MFC interface into pixels that At() can read.
        dc.Attach(Dc());
        ::SetTextColor(Dc(), RGB(0, 0, 0));
        ::SetBkMode(Dc(), TRANSPARENT);
    }
    // A CDC deletes the handle it still holds when it is destroyed, so the borrowed one is given
    // back before the member goes.
    ~InkSurface() { dc.Detach(); }
    // Counts the pixels that differ from pure white; softened text edges count too, and 0 means
    // that nothing was drawn.
    int Inked()
    {
        int n = 0;
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x)
                n += At(x, y) != 0xFFFFFF;
        return n;
    }
    CDC dc;
};

// A clock that never moves: a callout thread on it waits until stopped.
class StillClock : public PlatformClock {
public:
    uint64_t NowMs() override { return 0; }
    // Yields instead of sleeping, so a waiting loop keeps turning and can notice a stop request at
    // once.
    void SleepMs(DWORD) override { std::this_thread::yield(); }
};

class ProjPlayerExtrasTest : public ::testing::Test {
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
    void TearDown() override
    {
        player.StopCalloutThread();
        // Tests install clocks that are locals of their own bodies, so the pointer is withdrawn
        // before the next test.
        SetPlatformClock(nullptr);
        GdiplusShutdown(m_token);
    }

    // Appends straight to the manager's list, so the first callout added has index 0. Two lines of
    // wide letters leave plenty of ink to count.
    void AddTextCallout(int64_t start)
    {
        CalloutItem callout;
        callout.record.SetKindIdentifier(kCalloutKindTextBox);
        callout.record.SetStart(start);
        callout.record.SetDuration(1000);
        callout.record.SetRect({0, 0, 100, 100});
        callout.SetText("WWWW\nWWWW");
        manager.m_callouts.push_back(callout);
    }

    // A 4 x 2 frame: the left half red, the right half blue.
    void SetLastFrame()
    {
        auto bitmap = std::make_unique<Bitmap>(4, 2, PixelFormat32bppARGB);
        {
            // The block ends the Graphics before the bitmap it draws on is moved into the picture.
            Graphics g(bitmap.get());
            g.Clear(Color(0xFFFF0000));
            SolidBrush blue{Color(0xFF0000FF)};
            g.FillRectangle(&blue, 2, 0, 2, 2);
        }
        player.m_lastFrame = std::make_shared<GdiplusClipPicture>(std::unique_ptr<Image>(std::move(bitmap)));
        // The manager shares the very same picture, so a crop that replaced only one of the two
        // pointers would show.
        manager.m_cachedFrame = player.m_lastFrame;
    }

    // Gives a borrowed pointer, or null without a GDI+ frame. The downcast relies on the held
    // image being a Bitmap, as SetLastFrame makes it.
    Bitmap* LastFrame()
    {
        auto* picture = dynamic_cast<GdiplusClipPicture*>(player.m_lastFrame.get());
        return picture ? static_cast<Bitmap*>(picture->Image()) : nullptr;
    }

    ULONG_PTR m_token = 0;
    FakeMedia media;
    RecordingMessenger messenger;
    // Declared after the services it points to and before the player that points to it, so that
    // each is destroyed before what it uses.
    CQorProjManager manager;
    CProjPlayer player;
};

} // namespace

TEST_F(ProjPlayerExtrasTest, MediaKindFollowsTheExtension)
{
    struct Case {
        const char* path;
        int kind;
    };
    const Case cases[] = {
        {"a.wav", 1}, {"B.MP3", 1}, {"c.wma", 1}, {"d.aac", 1},  {"e.mpa", 1},
        {"f.trc", 2}, {"g.TAV", 2}, {"h.exe", 2}, {"i.bmp", 0},  {"j.png", 0},
        {"k.Jpg", 0}, {"l.gif", 0}, {"m.cot", 7}, {"n.xyz", 7}, {"noext", 7},
    };
    for (const Case& c : cases) {
        // 7 is a marker set before each call: a case expecting 7 shows that an unknown or absent
        // extension leaves the kind alone, and the second call cannot pass on the first one's
        // result.
        player.m_mediaKind = 7;
        player.SetMediaKindFromPath(c.path);
        EXPECT_EQ(player.m_mediaKind, c.kind) << c.path;
        player.m_mediaKind = 7;
        player.SetMediaKindFromFile(c.path);
        EXPECT_EQ(player.m_mediaKind, c.kind) << c.path;
    }
}

TEST_F(ProjPlayerExtrasTest, CropKeepsThePartClampedToTheFrame)
{
    SetLastFrame();
    // Clamped to the 4 x 2 frame, the rectangle becomes columns 1 to 2 and rows 0 to 1. Source
    // column 1 is red and column 2 is blue, so the 2 x 2 result has one column of each.
    ASSERT_TRUE(player.CropLastFrame(CRect(1, -5, 3, 9)));
    Bitmap* frame = LastFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWidth(), 2u);
    EXPECT_EQ(frame->GetHeight(), 2u);
    Color c;
    frame->GetPixel(0, 1, &c);
    EXPECT_EQ(c.GetValue(), 0xFFFF0000u);
    frame->GetPixel(1, 0, &c);
    EXPECT_EQ(c.GetValue(), 0xFF0000FFu);
    EXPECT_EQ(manager.m_cachedFrame, player.m_lastFrame);

    // Nothing of the part inside: the frame stays.
    EXPECT_FALSE(player.CropLastFrame(CRect(5, 0, 9, 2)));
    // The same pointer shows that a refused crop did not even rebuild the bitmap.
    EXPECT_EQ(LastFrame(), frame);
    player.m_lastFrame.reset();
    EXPECT_FALSE(player.CropLastFrame(CRect(0, 0, 1, 1)));
}

TEST_F(ProjPlayerExtrasTest, FadeEndsWithTheFramesPixels)
{
    VirtualClock clock;
    SetPlatformClock(&clock);
    SetLastFrame();
    InkSurface surface(200, 100);
    // The rectangle is 4 x 2 like the frame, so pixels map one to one: columns 10 and 11 are red,
    // 12 and 13 blue, and column 14 lies just outside.
    CRect rect(10, 20, 14, 22);
    player.FadeFrame(&surface.dc, &rect);
    EXPECT_EQ(surface.At(10, 20), 0xFF0000u);
    EXPECT_EQ(surface.At(13, 21), 0x0000FFu);
    EXPECT_EQ(surface.At(14, 21), 0xFFFFFFu);
    EXPECT_EQ(surface.At(9, 20), 0xFFFFFFu);
    // 29 waits between the 30 steps, on the layer's clock.
    EXPECT_EQ(clock.NowMs(), 290u);
}

TEST_F(ProjPlayerExtrasTest, CalloutThreadDrawsADueCalloutAndStopsWhenAsked)
{
    AddTextCallout(100);
    InkSurface surface(200, 100);
    CRect rect(0, 0, 200, 100);

    // On a clock that never reaches the callout's time, Stop ends it.
    StillClock still;
    SetPlatformClock(&still);
    ASSERT_TRUE(player.StartCalloutThread(&surface.dc, &rect, 0));
    EXPECT_TRUE(player.IsCalloutThreadRunning());
    player.Stop();
    EXPECT_FALSE(player.IsCalloutThreadRunning());
    EXPECT_EQ(surface.Inked(), 0);
    // The destructor ends a running thread too.
    {
        CProjPlayer other;
        other.m_project = &manager;
        // Nothing stops this thread explicitly; leaving the block while it still waits is the case
        // being tested.
        ASSERT_TRUE(other.StartCalloutThread(&surface.dc, &rect, 0));
    }
    EXPECT_EQ(surface.Inked(), 0);
    EXPECT_FALSE(player.StartCalloutThread(nullptr, &rect, 0));

    // On a moving clock it waits for the callout's time, draws it and ends.
    VirtualClock clock;
    SetPlatformClock(&clock);
    ASSERT_TRUE(player.StartCalloutThread(&surface.dc, &rect, 0));
    // No stop is asked for here, so the loop ends only if the thread finishes by itself after
    // drawing.
    while (player.IsCalloutThreadRunning())
        std::this_thread::yield();
    player.StopCalloutThread();
    EXPECT_GT(surface.Inked(), 0);
    EXPECT_EQ(player.m_currentCallout, 0);
    // The callout starts at 100, so an earlier time would mean it was drawn too soon; a waiting
    // step may overshoot, hence no exact value.
    EXPECT_GE(clock.NowMs(), 100u);
}
