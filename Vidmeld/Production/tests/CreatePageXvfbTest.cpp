// The create page on a real X display (a private Xvfb), in-process, with
// the real producer on a project of two picture clips: xdotool presses
// Start, and the display shows the produced frames in the preview and the
// bar advancing; the run then ends with the sound merged and the folder
// opened.
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/kvtTimeline/AVProducer.h"
#include "ReUse/kvtTimeline/GdiplusPictures.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Effects/FrameEffects.h"
#include "Vidmeld/Production/Output_CreateDlg.h"
#include "Vidmeld/Shell/AppServices.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/TipDlg.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/AppHost.h"
#include "tests/support/DialogTests.h"
#include "tests/support/ScreenPump.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"
#include "tests/support/XvfbDriving.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

using testwindows::PumpUntil;

void AddCreatePageClip(CQorProjManager& manager, Gdiplus::Color colour, int64_t start)
{
    ClipItem clip;
    clip.record.SetMediaKind(kMediaImage);
    clip.record.SetStart(start);
    clip.record.SetDuration(20000);
    clip.record.SetSourceLength(20000);
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(160, 120, PixelFormat32bppARGB);
    Gdiplus::Graphics(bitmap.get()).Clear(colour);
    clip.picture = std::make_shared<GdiplusClipPicture>(std::move(bitmap));
    clip.videoSettings.emplace();
    manager.GetCurrentTimeline()->tracks[0].clips.push_back(std::move(clip));
}

// What one picture of the display shows of the page: the green pixels
// along the bar's middle row and the colour at the preview's centre.
struct CreatePageShot {
    bool saved = false;
    int green = 0;
    COLORREF preview = 0;
};

CreatePageShot ShootCreatePage(COutput_CreateDlg& page, const std::string& name)
{
    CRect window;
    page.GetWindowRect(&window);
    CreatePageShot shot;
    const std::string path = dialogtests::OutputPng(name);
    shot.saved = xvfbdriving::SaveDisplayPng(path, window.left, window.top, window.Width(), window.Height());
    std::unique_ptr<Gdiplus::Image> loaded(LoadImageFile(CString(path)));
    auto* picture = static_cast<Gdiplus::Bitmap*>(loaded.get());
    if (!picture)
        return shot;
    // Client and window origins agree: the page has no frame.
    Gdiplus::Color pixel;
    for (int x = page.m_rcBar.left; x < page.m_rcBar.right; ++x) {
        picture->GetPixel(x, page.m_rcBar.top + 2, &pixel);
        shot.green += pixel.GetR() == 173 && pixel.GetG() == 255 && pixel.GetB() == 47;
    }
    const CPoint centre = page.m_rcPreview.CenterPoint();
    picture->GetPixel(centre.x, centre.y, &pixel);
    shot.preview = RGB(pixel.GetR(), pixel.GetG(), pixel.GetB());
    return shot;
}

// Cancels the play question (a timer procedure runs inside the question's
// own loop).
void CALLBACK CancelPlayQuestion(HWND, UINT, UINT_PTR, DWORD)
{
    HWND active = ::GetActiveWindow();
    if (active && ::GetDlgItem(active, IDC_TIP_CANCEL) && ::IsWindowVisible(active))
        ::PostMessageA(active, WM_COMMAND, MAKEWPARAM(IDC_TIP_CANCEL, BN_CLICKED), 0);
}

} // namespace

TEST(CreatePageXvfbTest, StartThroughXShowsFramesAndTheBarAdvancing)
{
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    xvfbdriving::XvfbSession session(900, 600);
    ASSERT_TRUE(session.Ready()) << session.Failure();
    {
        testfiles::TempFolder folder;
        fs::create_directories(folder.Path() / "Temp");
        fs::copy_file(fs::path(VM_PROGRAM_DIR) / "sample.mp4", folder.Path() / "sample.mp4");
        CQorEditorApp app;
        app.m_strProgramFolder = folder.Folder();
        app.LoadSkinImages();
        CFrameEffects effects;
        CQorProjManager manager;
        InstallApplicationServices(manager, effects);
        manager.CreateDefaultTimeline();
        AddCreatePageClip(manager, Gdiplus::Color(255, 220, 30, 30), 0);
        AddCreatePageClip(manager, Gdiplus::Color(255, 30, 30, 220), 20000);
        // Long enough for the production to be running when the pictures are taken.
        manager.GetCurrentTimeline()->record.SetCachedLength(40000);
        CAVProducer producer;
        producer.m_project = &manager;
        producer.m_strProgramFolder = folder.Folder();
        producer.m_strTempFolder = folder.File("Temp");

        OutputSettings settings;
        settings.framesPerSecond = 10;
        settings.width = 320;
        settings.height = 240;
        settings.videoBitRate = 500;
        settings.sampleRate = 44100;
        settings.channels = 2;
        settings.audioBitRate = 128;
        CopySettingText(settings.outputPath, folder.File("lesson.mp4"));
        apptests::HostDlg host;
        ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
        host.MoveWindow(20, 20, 680, 420);
        host.ShowWindow(SW_SHOW);
        COutput_CreateDlg page(&host);
        page.m_pSettings = &settings;
        page.m_pProducer = &producer;
        CString opened;
        page.m_openFolder = [&](const CString& f) { opened = f; };
        ASSERT_TRUE(page.Create(IDD_OUTPUT_CREATE, &host));
        page.MoveWindow(0, 0, 640, 380);
        page.ShowWindow(SW_SHOW);
        EXPECT_TRUE(xvfbdriving::Settle());
        const CreatePageShot before = ShootCreatePage(page, "create-page-xvfb-0.png");
        EXPECT_EQ(before.preview, RGB(0, 0, 0)) << "black before the first frame";
        EXPECT_EQ(before.green, 0);

        ASSERT_TRUE(xvfbdriving::Click(xvfbdriving::CentreOfWindow(page.m_btnStart.m_hWnd)));
        ASSERT_TRUE(PumpUntil([&] { return page.m_bRunning != 0; }));
        ASSERT_TRUE(PumpUntil([&] { return page.BarPercent() > 10; }));
        ASSERT_LT(page.BarPercent(), 45) << "the production is not to end before the pictures are taken";
        // The display shows what the run has drawn so far once it has
        // presented it: pictures are taken until they show it.
        CreatePageShot early;
        PumpUntil([&] {
            early = ShootCreatePage(page, "create-page-xvfb-1.png");
            return early.green > 0 && early.preview == RGB(220, 30, 30);
        });
        ASSERT_TRUE(early.saved);
        EXPECT_GT(early.green, 0);
        EXPECT_EQ(early.preview, RGB(220, 30, 30)) << "the first clip's frame";

        // The real producer is several times slower in the sanitizer build.
        ASSERT_TRUE(PumpUntil([&] { return page.BarPercent() > 55; }, std::chrono::seconds(90)));
        CreatePageShot later;
        PumpUntil([&] {
            later = ShootCreatePage(page, "create-page-xvfb-2.png");
            return later.green > early.green + 40 && later.preview == RGB(30, 30, 220);
        });
        EXPECT_GT(later.green, early.green + 40) << "the bar advanced";
        EXPECT_EQ(later.preview, RGB(30, 30, 220)) << "the second clip's frame";

        // The run goes on to its end: the merge, the folder opened, the
        // play question (cancelled here).
        const UINT_PTR answerer = ::SetTimer(nullptr, 0, 100, CancelPlayQuestion);
        EXPECT_TRUE(PumpUntil([&] { return page.m_bRunning == 0 && page.StatusText() == "Ready"; },
                              std::chrono::seconds(120)));
        ::KillTimer(nullptr, answerer);
        EXPECT_EQ(opened, folder.Folder());
        EXPECT_TRUE(fs::exists(folder.Path() / "lesson.mp4"));
        EXPECT_FALSE(producer.IsProducing());
        textCheck.ExpectShown("Finish Action:");
        textCheck.ExpectShown("Creating audio and video");
        page.DestroyWindow();
        host.DestroyWindow();
    }
}
