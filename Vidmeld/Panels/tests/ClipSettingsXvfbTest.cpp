// The clip video settings on a real X display (a private Xvfb), in-process:
// xdotool drags the "Brightness" slider; the clip's brightness follows, the
// views are asked to redraw and the shown number changes on screen.
#include "Platform/Window/Presentation.h"
#include "Platform/Window/WinUserDefs.h"
#include "ReUse/kvtTimeline/GdiplusPictures.h"
#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Effects/FrameEffects.h"
#include "Vidmeld/Panels/VideoConfigDlg.h"
#include "Vidmeld/Panels/tests/ViewSpy.h"
#include "Vidmeld/Shell/AppServices.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/ScreenPump.h"
#include "tests/support/TextCheck.h"
#include "tests/support/XvfbDriving.h"
#include "Platform/Window/X11Grab.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using testwindows::PumpUntil;

// The display's pixels of a screen rectangle, grabbed at once.
std::vector<BYTE> Strip(const CRect& screen)
{
    // Four bytes a pixel with no padding between rows: a strip 39 wide and 20 high takes 39 * 20 *
    // 4 = 3120 bytes. The cast comes first so that the whole product is computed in size_t.
    std::vector<BYTE> bits(size_t(screen.Width()) * screen.Height() * 4);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(GrabX11Area(screen.left, screen.top, bits.data(), screen.Width(), screen.Height(), screen.Width() * 4));
    return bits;
}

} // namespace

TEST(ClipSettingsXvfbTest, BrightnessDraggedThroughXChangesTheClipAndThePicture)
{
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    xvfbdriving::XvfbSession session(900, 600);
    ASSERT_TRUE(session.Ready()) << session.Failure();
    {
        // The inner block ends before the session does, so the windows and the manager are gone
        // while the display is still there.
        CQorEditorApp app;
        app.LoadSkinImages();
        CFrameEffects effects;
        CQorProjManager manager;
        InstallApplicationServices(manager, effects);
        manager.CreateDefaultTimeline();
        ClipItem clip;
        clip.record.SetMediaKind(kMediaImage);
        clip.record.SetDuration(10000);
        auto bitmap = std::make_unique<Gdiplus::Bitmap>(64, 48, PixelFormat32bppARGB);
        Gdiplus::Graphics(bitmap.get()).Clear(Gdiplus::Color(255, 90, 120, 160));
        clip.picture = std::make_shared<GdiplusClipPicture>(std::move(bitmap));
        clip.videoSettings.emplace();
        manager.GetCurrentTimeline()->tracks[0].clips.push_back(std::move(clip));
        ViewSpy spy;
        ASSERT_TRUE(spy.Create(IDD_PICKCOLOR, nullptr));
        manager.AddView(spy.m_hWnd);

        CVideoConfigDlg dialog;
        dialog.m_pProjManager = &manager;
        // A pointer into the track's clip vector; no clip is added after this, so it stays good
        // for the whole test.
        dialog.m_pClip = manager.GetCurrentClip();
        // Created modeless: DoModal would hold this thread in its own loop, while the test has to
        // go on dragging, pumping and grabbing.
        ASSERT_TRUE(dialog.Create(IDD_VIDEOCONFIG, nullptr));
        dialog.MoveWindow(10, 10, 600, 423);
        dialog.ShowWindow(SW_SHOW);
        EXPECT_TRUE(xvfbdriving::Settle());

        // The row is picked by position, and the label check below stops the test should the order
        // of the sliders change.
        const CImageEffectConfigDlg::SliderRow& row = dialog.m_panel.m_sliders[4];
        ASSERT_EQ(row.label, "Brightness");
        CRect slider;
        row.control->GetWindowRect(&slider);
        // The strip beside the slider where its number is painted: 39 pixels wide, from one pixel
        // right of the slider, and as high as the slider.
        const CRect number(slider.right + 1, slider.top, slider.right + 40, slider.bottom);
        const std::vector<BYTE> before = Strip(number);
        CRect thumbRect;
        row.control->GetThumbWindowRect(&thumbRect);
        CPoint thumb = thumbRect.CenterPoint();
        // The thumb's rectangle is in the slider's client coordinates, while the drag needs a
        // point on the screen.
        row.control->ClientToScreen(&thumb);
        ASSERT_TRUE(xvfbdriving::Drag(thumb, CPoint(thumb.x + 40, thumb.y)));
        // The dialog lives in this thread, so the X events take effect only while messages are
        // pumped. The check asks just for a value above 0, since the exact one depends on how many
        // pixels a step takes.
        EXPECT_TRUE(PumpUntil([&] { return dialog.m_pClip->videoSettings->Brightness() > 0; }));
        EXPECT_GT(spy.commits, 0) << "the views redraw the frame";
        // The new number must have reached the display before the strip is grabbed again and
        // compared with the first one.
        EXPECT_TRUE(xvfbdriving::Settle());
        EXPECT_NE(Strip(number), before) << "the shown value changed on screen";
        EXPECT_TRUE(
            xvfbdriving::SaveDisplayPng(dialogtests::OutputPng("clip-settings-xvfb-dragged.png"), 10, 10, 600, 423));

        textCheck.ExpectShown("Brightness:");
        dialog.DestroyWindow();
        spy.DestroyWindow();
    }
}
