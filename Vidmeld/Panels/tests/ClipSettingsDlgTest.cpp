// The clip video settings dialog with its picture-in-picture pages and the
// clip audio settings dialog, run modally on the clips of a small project:
// the pages a clip gets, the crop default, what Ok, Cancel and the caption's
// "x" leave in the clip's blocks and in the timeline file, the key-colour
// preview, and their pictures.
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/kvtTimeline/GdiplusPictures.h"
#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Effects/FrameEffects.h"
#include "Vidmeld/Effects/MotionManager.h"
#include "Vidmeld/Effects/tests/EffectDataFiles.h"
#include "Vidmeld/Panels/AudioEdit_NewDlg.h"
#include "Vidmeld/Panels/VideoConfigDlg.h"
#include "Vidmeld/Panels/tests/ViewSpy.h"
#include "Vidmeld/Views/tests/PaneTestSupport.h"
#include "Vidmeld/Shell/AppServices.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

namespace {

using dialogtests::OutputPng;

// Makes a one-colour ARGB bitmap. The Graphics is a temporary, gone at the end of its statement,
// so nothing is still drawing on the bitmap when it is handed to the caller.
std::unique_ptr<Gdiplus::Bitmap> Solid(Gdiplus::Color colour, int width = 64, int height = 48)
{
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
    Gdiplus::Graphics(bitmap.get()).Clear(colour);
    return bitmap;
}

// Three tracks with one clip each: track 0 a plain picture, track 1 an overlay that also has a
// picture-in-picture block, track 2 a sound. Tests queue the answers to a modal dialog first and
// then call DoModal, which returns once those answers have closed it. GoogleTest builds a fresh
// fixture, and so a fresh project folder, for each test.
class ClipSettingsTest : public ::testing::Test {
protected:
    testfiles::TextCheckScope textCheck;
    void SetUp() override
    {
        app.m_strWindowTitle = "Vidmeld";
        app.LoadSkinImages();
        InstallApplicationServices(manager, effects);
        // The default timeline brings track 0 with it. The two inserts below add tracks 1 and 2,
        // and they must come before the clips because AddClip and Clip index the tracks directly.
        manager.CreateDefaultTimeline();
        TimelineItem& timeline = *manager.GetCurrentTimeline();
        manager.InsertTrack(1, kTrackVideo, &timeline);
        manager.InsertTrack(2, kTrackAudio, &timeline);
        AddClip(0, Solid(Gdiplus::Color(255, 40, 90, 160)));
        // The overlay: a black square on a yellow ground.
        auto overlay = Solid(Gdiplus::Color(255, 230, 180, 40));
        {
            Gdiplus::Graphics g(overlay.get());
            Gdiplus::SolidBrush black(Gdiplus::Color(255, 5, 8, 3));
            // The square is centred on the 64 by 48 ground: 16 pixels are left free at either side
            // and 12 above and below.
            g.FillRectangle(&black, 16, 12, 32, 24);
        }
        AddClip(1, std::move(overlay));
        // Built by hand rather than with AddClip, which would give it a picture and video
        // settings. It is left without audio settings on purpose: the audio test asserts that
        // there are none until the dialog opens.
        ClipItem sound;
        sound.record.SetMediaKind(kMediaAudio);
        sound.record.SetDuration(10000);
        timeline.tracks[2].clips.push_back(std::move(sound));
        manager.m_currentTime = 1000;
        // The folder and the name "Clips" decide where the timeline is saved; TimelineWritten
        // looks for Clips.vdproj there.
        manager.SetProjectPaths(CString(folder.Path().string().c_str()), "Clips");
        // The spy needs a real window, because the manager reaches its views through window
        // handles. The template is just a convenient one; what the tests read is the spy's count
        // of commits.
        ASSERT_TRUE(spy.Create(IDD_PICKCOLOR, nullptr));
        manager.AddView(spy.m_hWnd);
        // One mask a line, name and picture separated by a tab. The order gives the numbers the
        // tests use: Round is 0 and Star is 1.
        std::ofstream(folder.File("masks.txt").str()) << "Round\tRound\r\nStar\tStar\r\n";
        // The pickers' pictures, as the installation ships them.
        for (const char* picture : {"Round", "RoundThumb", "Star", "StarThumb", "fly"})
            effecttest::WriteDataPicture(*effecttest::Solid(40, 30, 0xFF4080C0), folder.File(std::string(picture) + ".dat"));
        masks.LoadMaskList(CString(folder.File("masks.txt").str().c_str()));
        CStringArray lines;
        // The list's single motion, so its number is 0. "fly" is the picture written above as
        // fly.dat.
        lines.Add("Fly in\tfly\t-");
        motions.LoadPresets(lines, CString(folder.Path().string().c_str()));
    }
    // The spy's window goes here, while the application and the manager it is registered with are
    // still alive.
    void TearDown() override { spy.DestroyWindow(); }
    // Adds a picture clip of 10000 ms with video settings. On a track above 0 it also gets a
    // picture-in-picture block, the difference that Open mirrors in the dialog's flag.
    void AddClip(int track, std::unique_ptr<Gdiplus::Bitmap> picture)
    {
        ClipItem clip;
        clip.record.SetMediaKind(kMediaImage);
        clip.record.SetDuration(10000);
        clip.record.SetSourceLength(10000);
        clip.picture = std::make_shared<GdiplusClipPicture>(std::move(picture));
        clip.videoSettings.emplace();
        // Deliberately not the full frame, so that the first test can see the dialog replace it by
        // {0, 0, 100, 100} on opening.
        clip.videoSettings->SetCropRect({10, 10, 0, 50});
        clip.videoSettings->SetDestinationRect({50, 10, 40, 30});
        if (track > 0)
            clip.pip.emplace();
        manager.GetCurrentTimeline()->tracks[static_cast<size_t>(track)].clips.push_back(std::move(clip));
    }
    // The reference points into the track's clip vector, so it is good only until clips are added
    // to or removed from that track.
    ClipItem& Clip(int track) { return manager.GetCurrentTimeline()->tracks[static_cast<size_t>(track)].clips[0]; }
    // Hands the dialog what it needs before DoModal. The track and clip numbers are set first
    // because GetCurrentClip goes by them. The dialog keeps plain pointers to the fixture's
    // members, which outlive it.
    void Open(CVideoConfigDlg& dialog, int track)
    {
        manager.m_currentTrack = track;
        manager.m_currentClip = 0;
        dialog.m_pProjManager = &manager;
        dialog.m_pClip = manager.GetCurrentClip();
        dialog.m_bSettingsFlag = track > 0;
        dialog.m_pMotions = &motions;
        dialog.m_pMasks = &masks;
    }
    // Tests just whether the file exists, so it tells nothing more once something in the same test
    // has saved the timeline.
    bool TimelineWritten() { return std::filesystem::exists(folder.File("Clips.vdproj").str()); }
    // Clicks the middle of a tab and then pumps, so that the page switch has been carried out
    // before the caller looks at the pages.
    void ClickTab(HWND window, CVideoConfigDlg& dialog, int tab)
    {
        driver.Click(window, dialog.m_rcTabs[static_cast<size_t>(tab)].CenterPoint());
        driver.Pump();
    }

    testfiles::TempFolder folder;
    WindowTestDriver driver{1280, 800};
    // Built on the driver, so it has to be declared after it.
    DialogDriver dialogs{driver};
    CQorEditorApp app;
    CFrameEffects effects;
    CQorProjManager manager;
    CMaskManager masks;
    CMotionManager motions;
    ViewSpy spy;
};

TEST_F(ClipSettingsTest, FirstTrackClipShowsOnlyTheVideoFrameWithItsCropDefaulted)
{
    CVideoConfigDlg dialog;
    Open(dialog, 0);
    int commitsAfterSlider = 0;
    // The steps are queued here and run while DoModal below is showing the dialog. A failed ASSERT
    // inside the lambda leaves the lambda alone, not the test.
    dialogs.AnswerDialog(IDD_VIDEOCONFIG)
        .Do([&](HWND window) {
            ASSERT_EQ(dialog.m_pages.size(), 1u);
            EXPECT_EQ(dialog.m_names[0], "Video Frame");
            EXPECT_EQ(Clip(0).videoSettings->CropRect(), (PercentRect{0, 0, 100, 100}));
            // Counting from here leaves out any commits made while the dialog was opening.
            const int before = spy.commits;
            // The message carries the slider's id and its new position. SendMessage returns after
            // the handler has run, so the commit can be counted on the next line without pumping.
            dialog.m_panel.SendMessage(WM_BITSLIDER_MOVED, dialog.m_panel.m_sliders[4].id, 40); // Brightness
            commitsAfterSlider = spy.commits - before;
            driver.Pump();
            driver.SavePng(window, OutputPng("video-settings.png"));
        })
        .Press(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(commitsAfterSlider, 1);
    EXPECT_EQ(Clip(0).videoSettings->Brightness(), 0) << "restored";
    EXPECT_EQ(Clip(0).videoSettings->CropRect(), (PercentRect{0, 0, 100, 100})) << "the default stays";
    EXPECT_FALSE(TimelineWritten());
}

TEST_F(ClipSettingsTest, CancelAndCaptionCloseRestoreBothBlocksAndSubBlocks)
{
    // Two passes, one for the Cancel button and one for the caption's "x". Both have to end
    // DoModal with IDCANCEL and leave the same blocks behind; the id streamed into the checks
    // tells which pass failed.
    for (UINT close : {UINT(IDCANCEL), UINT(kCaptionCloseId)}) {
        // The first pass leaves a mask block on the clip. Removing it makes the dialog create one
        // again, so both passes start alike.
        Clip(1).pipMask.reset();
        CVideoConfigDlg dialog;
        Open(dialog, 1);
        ClipPipSettings effectBefore;
        ClipVideoSettings placementBefore;
        PipMaskSettings maskBefore;
        dialogs.AnswerDialog(IDD_VIDEOCONFIG)
            .Do([&](HWND) {
                ASSERT_EQ(dialog.m_pages.size(), 4u);
                // The copies are taken once the dialog is up, not before it opens, because opening
                // already fills in defaults such as the mask block. Closing is expected to bring
                // back that state.
                effectBefore = *Clip(1).pip;
                placementBefore = *Clip(1).videoSettings;
                ASSERT_TRUE(Clip(1).pipMask);
                maskBefore = *Clip(1).pipMask;
                EXPECT_EQ(maskBefore.Right(), 100);
                // One slider on the main panel, one on the blur page and one on the nested shade
                // page, so that changes from three different pages are pending when the dialog
                // closes.
                dialog.m_panel.SendMessage(WM_BITSLIDER_MOVED, dialog.m_panel.m_sliders[0].id, 90);
                dialog.m_blur.m_panel.SendMessage(WM_BITSLIDER_MOVED, dialog.m_blur.m_panel.m_sliders[0].id, 33);
                CImageEffectConfigDlg& shade = dialog.m_pip.m_pageShade;
                shade.SendMessage(WM_BITSLIDER_MOVED, shade.m_sliders[1].id, 9);
                // The picture-in-picture block is read as raw bytes: byte 97 holds this slider's
                // value. Together with the mask check below it proves that the changes reached the
                // clip at once, so that there is something to restore.
                EXPECT_EQ(Clip(1).pip->Bytes()[97], 9);
                EXPECT_EQ(Clip(1).pipMask->Left(), 33);
            })
            .Press(static_cast<int>(close));
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_TRUE(*Clip(1).pip == effectBefore) << close;
        EXPECT_TRUE(*Clip(1).videoSettings == placementBefore) << close;
        EXPECT_TRUE(*Clip(1).pipMask == maskBefore) << close;
        EXPECT_FALSE(TimelineWritten());
    }
}

TEST_F(ClipSettingsTest, OkKeepsTheChosenMotionAndMaskAndSavesTheTimeline)
{
    CVideoConfigDlg dialog;
    Open(dialog, 1);
    dialogs.AnswerDialog(IDD_VIDEOCONFIG)
        .Do([&](HWND window) {
            ClickTab(window, dialog, 1);
            EXPECT_TRUE(dialog.m_motionPicker.IsWindowVisible());
            EXPECT_FALSE(dialog.m_panel.IsWindowVisible());
            // The selection is set on the picker directly, without clicking a thumbnail. It has to
            // survive the later tab changes and be taken over at Ok. 0 is "Fly in", the list's one
            // motion.
            dialog.m_motionPicker.m_nSelected = 0;
            ClickTab(window, dialog, 2);
            // 1 is the second line of masks.txt, "Star".
            dialog.m_blur.m_picker.m_nSelected = 1;
            driver.SavePng(window, OutputPng("video-settings-blur.png"));
            ClickTab(window, dialog, 3);
            CPIPEffectDlg& pip = dialog.m_pip;
            // The picture-in-picture page is a window with tabs of its own, so the click goes to
            // its handle, with its own tab rectangle.
            driver.Click(pip.GetSafeHwnd(), pip.m_rcTab[1].CenterPoint());
            driver.Pump();
            EXPECT_TRUE(pip.m_pageShade.IsWindowVisible());
            EXPECT_FALSE(pip.m_pagePartsTransparent.IsWindowVisible());
            driver.SavePng(window, OutputPng("video-settings-pip.png"));
            driver.Click(pip.GetSafeHwnd(), pip.m_rcTab[0].CenterPoint());
            driver.Pump();
        })
        .Press(IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(Clip(1).pip->MotionName(), "Fly in");
    // Ok stores the motion in two places: its name in the picture-in-picture block and the preset
    // itself in a separate motion block.
    ASSERT_TRUE(Clip(1).pipMotion);
    EXPECT_EQ(Clip(1).pipMotion->preset, motions.GetPreset(0));
    EXPECT_EQ(Clip(1).pip->MaskName(), "Star");
    ASSERT_TRUE(Clip(1).pipMask);
    // The mask is also kept twice: by name in the picture-in-picture block, and by number and name
    // in the mask block. There the name is zero-ended text starting at byte 8.
    EXPECT_EQ(Clip(1).pipMask->MaskNumber(), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(Clip(1).pipMask->Bytes() + 8), "Star");
    EXPECT_TRUE(TimelineWritten());
}

TEST_F(ClipSettingsTest, KeyColourPreviewClearsOnlyPixelsWithinTheLevel)
{
    // The page is never given a window. DrawPreview works from the pointers set below, so a later
    // change to key or level counts at the next draw.
    CPartsTransparentDlg page;
    // Both pictures, the percent rectangle and the target cover the same 100 by 100 pixels, so a
    // column of the overlay lands on the same column of the target and exact colours can be
    // compared.
    auto main = Solid(Gdiplus::Color(255, 255, 255, 255), 100, 100);
    auto overlay = Solid(Gdiplus::Color(255, 230, 180, 40), 100, 100);
    {
        Gdiplus::Graphics g(overlay.get());
        Gdiplus::SolidBrush nearBlack(Gdiplus::Color(255, 10, 4, 0)), grey(Gdiplus::Color(255, 11, 11, 11));
        // The overlay gets three bands: near-black in columns 0 to 49, grey in 50 to 74 and the
        // yellow ground from 75 on. The probes at 20, 60 and 90 read one band each.
        g.FillRectangle(&nearBlack, 0, 0, 50, 100);
        g.FillRectangle(&grey, 50, 0, 25, 100);
    }
    COLORREF key = RGB(0, 0, 0);
    int32_t level = 0;
    const float rect[4] = {0, 0, 100, 100};
    page.m_pKeyColour = &key;
    page.m_pLevel = &level;
    page.m_pRect = rect;
    page.m_pPictureA = main.get();
    page.m_pPictureB = overlay.get();
    // Draws the preview on a fresh target and returns the colour at column x, halfway down. Alpha
    // is dropped.
    auto probe = [&](int x) {
        Gdiplus::Bitmap target(100, 100, PixelFormat32bppARGB);
        {
            // The inner block ends the Graphics before GetPixel reads the bitmap, so the drawing
            // is finished by then.
            Gdiplus::Graphics g(&target);
            page.DrawPreview(g, CRect(0, 0, 100, 100));
        }
        Gdiplus::Color c;
        target.GetPixel(x, 50, &c);
        return RGB(c.GetR(), c.GetG(), c.GetB());
    };
    EXPECT_EQ(probe(20), RGB(10, 4, 0)) << "level 0: the overlay unchanged";
    // With a black key and level 10, (10, 4, 0) is off by at most 10 in any channel and turns
    // clear. (11, 11, 11) is off by 11 and stays. At level 0 the near-black was outside too.
    level = 10;
    EXPECT_EQ(probe(20), RGB(255, 255, 255)) << "within the key: the main picture shows";
    EXPECT_EQ(probe(60), RGB(11, 11, 11)) << "one channel step outside";
    EXPECT_EQ(probe(90), RGB(230, 180, 40));
}

TEST_F(ClipSettingsTest, AudioCancelRestoresAndOkSavesTheTimeline)
{
    ClipItem& sound = Clip(2);
    // Three dialogs run in turn on this one clip: Cancel, the caption's "x", then Ok. The first
    // has to create the missing settings, with volume and speed at 100.
    ASSERT_FALSE(sound.audioSettings);
    manager.m_currentTrack = 2;
    CAudioEdit_NewDlg cancelled;
    cancelled.m_pProjManager = &manager;
    cancelled.m_pClip = &sound;
    dialogs.AnswerDialog(IDD_AUDIOEDIT_NEW)
        .Do([&](HWND window) {
            ASSERT_TRUE(sound.audioSettings);
            EXPECT_EQ(sound.audioSettings->Volume(), 100);
            EXPECT_EQ(sound.audioSettings->Speed(), 100);
            cancelled.m_panel.SendMessage(WM_BITSLIDER_MOVED, cancelled.m_panel.m_sliders[0].id, 150);
            EXPECT_EQ(sound.audioSettings->Volume(), 150);
            driver.Pump();
            driver.SavePng(window, OutputPng("audio-settings.png"));
        })
        .Press(IDC_AUDIOEDIT_CANCEL);
    // The button has an id of its own, IDC_AUDIOEDIT_CANCEL, yet the dialog still reports plain
    // IDCANCEL. Ok likewise gives IDOK further down.
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    // The settings created on opening stay on the clip after Cancel; it is their values that go
    // back, here from 150 to 100.
    EXPECT_EQ(sound.audioSettings->Volume(), 100);
    EXPECT_FALSE(TimelineWritten());

    // A speed the slider does not show as it is: the thumb stands at 50 while the number beside it
    // still reads the stored 20.
    sound.audioSettings->SetSpeed(20);
    CAudioEdit_NewDlg dialog;
    dialog.m_pProjManager = &manager;
    dialog.m_pClip = &sound;
    dialogs.AnswerDialog(IDD_AUDIOEDIT_NEW)
        .Do([&](HWND) {
            HWND speed = dialog.m_panel.m_sliders[1].control->GetSafeHwnd();
            EXPECT_EQ(static_cast<int>(::SendMessageA(speed, TBM_GETPOS, 0, 0)), 50);
            ::UpdateWindow(dialog.m_panel.GetSafeHwnd());
            // The UpdateWindow before this paints the panel at once, so the number has been drawn
            // by the time it is looked for.
            textCheck.ExpectShown("20");
            dialog.m_panel.SendMessage(WM_BITSLIDER_MOVED, dialog.m_panel.m_sliders[3].id, 250);
        })
        .Press(kCaptionCloseId);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(sound.audioSettings->FadeOut(), 0) << "the caption's x restores too";

    CAudioEdit_NewDlg kept;
    kept.m_pProjManager = &manager;
    kept.m_pClip = &sound;
    dialogs.AnswerDialog(IDD_AUDIOEDIT_NEW)
        .Do([&](HWND) { kept.m_panel.SendMessage(WM_BITSLIDER_MOVED, kept.m_panel.m_sliders[1].id, 120); })
        .Press(IDC_AUDIOEDIT_OK);
    EXPECT_EQ(kept.DoModal(), IDOK);
    EXPECT_EQ(sound.audioSettings->Speed(), 120);
    EXPECT_TRUE(TimelineWritten());
}

// Ok with a timeline file that cannot be replaced (read-only): the
// program's failure text, the dialog stays open (Cancel then ends it), and
// the file keeps its bytes.
TEST_F(ClipSettingsTest, OkThatCannotWriteTheTimelineSaysSoAndStaysOpen)
{
    // Saves once while the file can still be written, so that there is a file with known bytes to
    // compare after the failed attempts.
    ASSERT_TRUE(manager.SaveTimeline());
    const CString file = manager.m_timelinePath;
    const testfiles::Bytes old = testfiles::ReadBytes(file);
    std::filesystem::permissions(testfiles::HostSpelling(file), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    // What differs between the two dialogs: the template, the ids of the Ok and Cancel buttons,
    // and a function that builds a new dialog and runs it modally.
    struct Row {
        const char* name;
        UINT templateId, ok, cancel;
        std::function<INT_PTR()> run;
    };
    const Row rows[] = {
        {"video", IDD_VIDEOCONFIG, IDOK, IDCANCEL,
         [&] {
             CVideoConfigDlg dialog;
             Open(dialog, 1);
             return dialog.DoModal();
         }},
        {"audio", IDD_AUDIOEDIT_NEW, IDC_AUDIOEDIT_OK, IDC_AUDIOEDIT_CANCEL,
         [&] {
             manager.m_currentTrack = 2;
             CAudioEdit_NewDlg dialog;
             dialog.m_pProjManager = &manager;
             dialog.m_pClip = &Clip(2);
             return dialog.DoModal();
         }},
    };
    for (const Row& row : rows) {
        std::string said;
        dialogs.AnswerDialog(row.templateId)
            .Do([&](HWND window) {
                // The answer to the message box is queued before Ok is sent. That SendMessage does
                // not return until the box has been closed, so afterwards it would be too late.
                auto box = panetest::AnswerMessageBox(dialogs);
                ::SendMessageA(window, WM_COMMAND, row.ok, 0);
                said = *box;
            })
            .Press(static_cast<int>(row.cancel));
        // Had Ok ended the dialog in spite of the failed save, the result would be IDOK and the
        // queued Cancel would never have been used.
        EXPECT_EQ(row.run(), IDCANCEL) << row.name << ": Ok did not end it";
        EXPECT_EQ(said, "It is failed.") << row.name;
        EXPECT_EQ(testfiles::ReadBytes(file), old) << row.name;
        // Nothing left over means that both the dialog and the message box really appeared.
        EXPECT_EQ(dialogs.PendingAnswers(), 0u) << row.name;
    }
}

} // namespace
