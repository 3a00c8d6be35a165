// The item-position canvas over a project with a picture clip on the first
// track, a picture-in-picture clip on an overlay track, captions and
// callouts, in a window the test makes (the program never makes one): what
// each task page frames, a caption moved and rewritten in percent, the play
// notification hiding and showing it, the selection broadcast, an item
// removed after collection, and its picture (item-position-canvas.png).
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/TestDriver.h"
#include "Platform/Window/WinUserDefs.h"
#include "ReUse/kvtTimeline/GdiplusPictures.h"
#include "ReUse/kvtTimeline/ProjPlayer.h"
#include "Vidmeld/Effects/FrameEffects.h"
#include "Vidmeld/Shell/AppServices.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Views/EditPos_Item_TimelineFrameDlg.h"
#include "Vidmeld/Views/tests/PaneTestSupport.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>

namespace {

// A window registered with the project: it counts the canvas's selection
// broadcasts and keeps the last index.
class ViewSpy : public CDialog {
public:
    ViewSpy() : CDialog(IDD_PICKCOLOR) {}
    int selections = 0;
    LPARAM lastIndex = -1;

protected:
    afx_msg LRESULT OnItemSelected(WPARAM, LPARAM lParam)
    {
        ++selections;
        lastIndex = lParam;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ViewSpy, CDialog)
    ON_MESSAGE(kMsgCanvasItemSelected, OnItemSelected)
END_MESSAGE_MAP()

using panetest::Solid;

class ItemCanvasTest : public ::testing::Test {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        app.m_strWindowTitle = "Vidmeld";
        app.LoadSkinImages();
        InstallApplicationServices(manager, effects);
        manager.CreateDefaultTimeline();
        TimelineItem& timeline = *manager.GetCurrentTimeline();
        manager.InsertTrack(1, kTrackVideo, &timeline);
        manager.InsertTrack(2, kTrackCaption, &timeline);
        AddClip(0, Solid(64, 48, Gdiplus::Color(255, 40, 90, 160)), {0, 0, 0, 0});
        AddClip(1, Solid(64, 48, Gdiplus::Color(255, 230, 180, 40)), {50, 10, 40, 30});
        AddCaption(1, 0, {10, 70, 50, 20});
        AddCaption(3, 1000, {60, 80, 30, 10});
        AddCaption(2, 8000, {10, 10, 20, 10}); // not yet
        AddCallout(4, 0, {20, 20, 30, 30}, 30);
        AddCallout(5, 9000, {60, 60, 10, 10}, 0); // not yet
        manager.m_currentTime = 2000;
        manager.SetProjectPaths(CString(folder.Path().string().c_str()), "Positions");
        player.m_project = &manager;

        ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
        host.MoveWindow(0, 0, 700, 540);
        ASSERT_TRUE(spy.Create(IDD_PICKCOLOR, nullptr));
        manager.AddView(spy.m_hWnd);
        // As an owner that shows the canvas: links and the compositor
        // first, then the window over the preview.
        canvas.m_pProjManager = &manager;
        canvas.m_pPlayer = &player;
        canvas.m_strProgramFolder = "c:\\Vidmeld";
        canvas.m_strTempFolder = "c:\\Vidmeld\\Temp";
        ASSERT_TRUE(canvas.Create(IDD_EDITPOS_ITEM, &host));
        canvas.MoveWindow(0, 0, 640, 480);
        host.ShowWindow(SW_SHOW);
        driver.Pump();
    }
    void TearDown() override
    {
        canvas.DestroyWindow();
        spy.DestroyWindow();
        host.DestroyWindow();
    }
    void AddClip(int track, PicturePtr picture, PercentRect place)
    {
        ClipItem clip;
        clip.record.SetMediaKind(kMediaImage);
        clip.record.SetDuration(10000);
        clip.record.SetSourceLength(10000);
        clip.picture = std::move(picture);
        clip.videoSettings.emplace();
        clip.videoSettings->SetDestinationRect(place);
        if (track > 0)
            clip.pip.emplace(); // an overlay track shows its clips picture-in-picture
        manager.GetCurrentTimeline()->tracks[static_cast<size_t>(track)].clips.push_back(std::move(clip));
    }
    void AddCaption(int identifier, int64_t start, PercentRect box)
    {
        CaptionItem caption;
        caption.record.SetStart(start);
        caption.record.SetDuration(5000);
        caption.record.SetI32<8>(identifier);
        TextEffectRecord text = caption.record.TextEffect();
        text.SetRect(box);
        caption.record.SetTextEffect(text);
        manager.m_captions.push_back(caption);
    }
    void AddCallout(int identifier, int64_t start, PercentRect box, int angle)
    {
        CalloutItem callout;
        callout.record.SetStart(start);
        callout.record.SetDuration(5000);
        callout.record.SetIdentifier(identifier);
        callout.record.SetRect(box);
        callout.record.SetRotation(angle);
        manager.m_callouts.push_back(callout);
    }
    void ShowPage(int page)
    {
        app.m_nCurrentPage = page;
        canvas.SendMessage(kMsgSelectionCommitted, 0, 0);
        driver.Pump();
    }
    std::vector<CRect> Frames() const
    {
        std::vector<CRect> frames;
        for (int i = 0; i < canvas.GetItemCount(); ++i)
            frames.push_back(*canvas.ItemDisplayRect(i));
        return frames;
    }
    PercentRect CaptionBox(size_t i) const { return manager.m_captions[i].record.TextEffect().Rect(); }

    testfiles::TempFolder folder;
    WindowTestDriver driver{1024, 768};
    CQorEditorApp app;
    CFrameEffects effects;
    CQorProjManager manager;
    CProjPlayer player;
    CDialog host{IDD_PICKCOLOR};
    ViewSpy spy;
    CEditPos_Item_TimelineFrameDlg canvas;
};

TEST_F(ItemCanvasTest, EachPageFramesItsOwnItemsVisibleNow)
{
    // Captions page: the two captions shown at 2 s, not rotated.
    ShowPage(3);
    EXPECT_TRUE(canvas.IsWindowVisible());
    EXPECT_FALSE(canvas.m_bRotationEnabled);
    EXPECT_EQ(Frames(), (std::vector<CRect>{CRect(64, 336, 384, 432), CRect(384, 384, 576, 432)}));
    // Any other page: the overlay placement only, never the first track.
    ShowPage(0);
    EXPECT_EQ(Frames(), (std::vector<CRect>{CRect(320, 48, 576, 192)}));
    // Callouts: turned by their angles, with the rotation picture.
    ShowPage(5);
    EXPECT_TRUE(canvas.m_bRotationEnabled);
    EXPECT_EQ(canvas.m_pRotationImage, app.m_pImgCanvas);
    EXPECT_EQ(Frames(), (std::vector<CRect>{CRect(128, 96, 320, 240)}));
    EXPECT_EQ(canvas.m_nItemAngle, 30);

    WindowPicture shot;
    ASSERT_TRUE(RenderWindow(host.m_hWnd, &shot));
    ASSERT_TRUE(SavePicturePng(shot, (std::string(VM_TEST_OUTPUT_DIR) + "/item-position-canvas.png").c_str()));
    ShowPage(0);
    ASSERT_TRUE(RenderWindow(host.m_hWnd, &shot));
    ASSERT_TRUE(
        SavePicturePng(shot, (std::string(VM_TEST_OUTPUT_DIR) + "/item-position-canvas-overlay.png").c_str()));
    auto at = [&](int x, int y) {
        CPoint p(x, y);
        canvas.ClientToScreen(&p);
        return shot.PixelAtScreen(p);
    };
    EXPECT_EQ(at(10, 10), RGB(40, 90, 160)) << "the first track's picture fills the frame";
    EXPECT_EQ(at(450, 120), RGB(230, 180, 40)) << "the overlay in its placement";
}

TEST_F(ItemCanvasTest, MovedCaptionIsRewrittenInPercentWithoutSaving)
{
    ShowPage(3);
    canvas.m_nSelected = 0;
    driver.Drag(canvas.m_hWnd, CPoint(200, 380), CPoint(264, 332)); // +10 %, -10 %
    driver.Pump();
    EXPECT_EQ(CaptionBox(0), (PercentRect{20, 60, 50, 20}));
    EXPECT_EQ(CaptionBox(1), (PercentRect{60, 80, 30, 10})) << "the other caption stays";
    EXPECT_EQ(CaptionBox(2), (PercentRect{10, 10, 20, 10}));
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path())) << "no list file written";
}

TEST_F(ItemCanvasTest, PlayNotificationHidesAndShows)
{
    ShowPage(0);
    ASSERT_TRUE(canvas.IsWindowVisible());
    canvas.SendMessage(kMsgPlayPosition, kPlayPositionPlaying, 1000);
    EXPECT_FALSE(canvas.IsWindowVisible());
    canvas.SendMessage(kMsgPlayPosition, kPlayPositionStopped, 0);
    EXPECT_TRUE(canvas.IsWindowVisible());
}

TEST_F(ItemCanvasTest, SelectionChangeBroadcastsOnce)
{
    ShowPage(3);
    canvas.m_nSelected = 0;
    driver.Click(canvas.m_hWnd, CPoint(480, 410)); // the second caption
    driver.Pump();
    EXPECT_EQ(spy.selections, 1);
    EXPECT_EQ(spy.lastIndex, 1);
    driver.Advance(1000); // not a double click
    driver.Click(canvas.m_hWnd, CPoint(480, 410)); // the same again
    driver.Pump();
    EXPECT_EQ(spy.selections, 1);

    // The callout page's list picks one: the canvas follows; past the list
    // it shows no selection.
    canvas.SendMessage(kMsgCalloutPicked, 0, 0);
    EXPECT_EQ(canvas.m_nSelected, 0);
    canvas.SendMessage(kMsgCalloutPicked, 7, 0);
    EXPECT_FALSE(canvas.ItemDisplayRect(canvas.m_nSelected));
}

TEST_F(ItemCanvasTest, ItemRemovedAfterCollectionIsSkipped)
{
    ShowPage(3);
    ASSERT_EQ(canvas.GetItemCount(), 2);
    manager.m_captions.erase(manager.m_captions.begin()); // the first visible caption
    canvas.Invalidate();
    canvas.UpdateWindow();
    EXPECT_FALSE(canvas.ItemDisplayRect(0));
    canvas.m_nSelected = 0;
    driver.Drag(canvas.m_hWnd, CPoint(200, 380), CPoint(264, 332));
    driver.Pump();
    EXPECT_EQ(CaptionBox(0), (PercentRect{60, 80, 30, 10}));
    EXPECT_EQ(CaptionBox(1), (PercentRect{10, 10, 20, 10}));
}

TEST_F(ItemCanvasTest, ShowCalloutAtGoesToItsStartWithNothingSelected)
{
    ShowPage(5);
    canvas.SendMessage(kMsgPlayPosition, kPlayPositionPlaying, 0);
    ASSERT_FALSE(canvas.IsWindowVisible());
    // The second callout starts at 9 s: the project goes there and the
    // canvas shows the callouts visible then.
    canvas.ShowCalloutAt(1);
    EXPECT_EQ(manager.m_currentTime, 9000);
    EXPECT_EQ(canvas.m_nShownCallout, 1);
    EXPECT_EQ(canvas.m_nSelected, -1);
    EXPECT_TRUE(canvas.IsWindowVisible());
    EXPECT_EQ(Frames(), (std::vector<CRect>{CRect(384, 288, 448, 336)}));

    // Already there: nothing is shown again; past the list: nothing moves.
    canvas.m_nSelected = 0;
    canvas.SendMessage(kMsgPlayPosition, kPlayPositionPlaying, 0);
    canvas.ShowCalloutAt(1);
    EXPECT_EQ(canvas.m_nSelected, -1);
    EXPECT_FALSE(canvas.IsWindowVisible());
    canvas.ShowCalloutAt(7);
    EXPECT_EQ(manager.m_currentTime, 9000);
    EXPECT_EQ(canvas.m_nShownCallout, 7);
    EXPECT_FALSE(canvas.IsWindowVisible());
}

} // namespace
