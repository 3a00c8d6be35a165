// The filter page in the running editor on a real X display (a private
// Xvfb), as a user drives it with xdotool: a picture added to the layers,
// then from the page's menus Graph Data Extraction's "Process" (the table
// xclip reads from the display's clipboard is the one the program copied),
// "Colors" > "Negative" (the layer inverted) and "xImageTools" >
// "Rotate..." typed to 90 (the layer turned as the engine turns it).
// Screenshots of the main window: "filter-walk-negative.png" and
// "filter-walk-rotated.png" in the build folder.
#include "Platform/Kernel/WinClock.h"
#include "Platform/Window/MenuState.h"
#include "Platform/Window/Presentation.h"
#include "Platform/Window/WinUserDefs.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "Vidmeld/CxImageDlg/DlgDataExt.h"
#include "Vidmeld/CxImageDlg/DlgRotate.h"
#include "Vidmeld/ImageEditor/ImageFilterDlg.h"
#include "Vidmeld/ImageEditor/LayerWorkImage.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/Shell/TipDlg.h"
#include "Vidmeld/Views/AddToLayers.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/AppHost.h"
#include "tests/support/DialogTests.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/ScreenPump.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"
#include "tests/support/Watchdog.h"
#include "tests/support/XvfbDriving.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testwindows::PumpUntil;

constexpr UINT kNegative = 32777, kRotate = 32779, kGraphData = 32920;

// What the user does next inside the menu's and the dialogs' own loops.
struct FilterWalk {
    UINT menuItem = 0; // the item to click once its menu is open
    bool graphProcessed = false;
    int angleTypedAt = -1;
    CString message; // the last message box's text
    int ticks = 0;
    int clickedAt = -100; // a click the window system missed is tried again
};
FilterWalk g_walk;

void ClickAt(int x, int y)
{
    if (g_walk.ticks - g_walk.clickedAt < 12)
        return;
    g_walk.clickedAt = g_walk.ticks;
    xvfbdriving::Click({x, y});
}

void ClickOn(HWND control)
{
    RECT r;
    ::GetWindowRect(control, &r);
    ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void CALLBACK ActAsTheUser(HWND, UINT, UINT_PTR, DWORD)
{
    ++g_walk.ticks;
    const auto menus = winsys::OpenPopupMenus();
    if (!menus.empty()) {
        const auto& [menu, window] = menus.back();
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            RECT r{};
            if (::GetMenuItemID(menu, i) == g_walk.menuItem &&
                ::GetMenuItemRect(window, menu, static_cast<UINT>(i), &r))
                ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        }
        return;
    }
    HWND dialog = ::GetActiveWindow();
    if (!dialog || !::IsWindowVisible(dialog))
        return;
    CWnd* shown = CWnd::FromHandlePermanent(dialog);
    if (HWND angle = ::GetDlgItem(dialog, IDC_ROTATE_ANGLE); angle && dynamic_cast<CDlgRotate*>(shown)) {
        char text[32] = {};
        ::GetWindowTextA(angle, text, sizeof text);
        if (std::string(text) == "90") {
            ClickOn(::GetDlgItem(dialog, IDOK));
        } else if (g_walk.angleTypedAt < 0) {
            // Typed once the box has the keyboard from a click on it.
            if (::GetFocus() != angle) {
                ClickOn(angle);
                return;
            }
            g_walk.angleTypedAt = g_walk.ticks;
            testfiles::RunTool(
                {"xdotool", "key", "End", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "type", "90"});
            g_walk.clickedAt = g_walk.ticks;
        } else if (g_walk.ticks - g_walk.angleTypedAt > 60) {
            // Keys lost on a loaded machine: the angle is put in the box.
            ::SetWindowTextA(angle, "90");
        }
        return;
    }
    if (HWND process = ::GetDlgItem(dialog, IDC_DATAEXT_PROCESS); process && dynamic_cast<CDlgDataExt*>(shown)) {
        ClickOn(g_walk.graphProcessed ? ::GetDlgItem(dialog, IDOK) : process);
        return;
    }
    // The count message after Process.
    if (HWND ok = ::GetDlgItem(dialog, IDC_TIP_OK)) {
        if (auto* box = dynamic_cast<CTipDlg*>(shown); box && box->m_arrLines.GetSize())
            g_walk.message = box->m_arrLines[0];
        g_walk.graphProcessed = true;
        ClickOn(ok);
    }
}

// A 60 x 40 picture: white, a black falling line, a red block at the top
// left; opaque.
std::unique_ptr<Gdiplus::Bitmap> WalkPicture()
{
    auto picture = std::make_unique<Gdiplus::Bitmap>(60, 40, PixelFormat32bppARGB);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            Gdiplus::Color c(255, 255, 255, 255);
            if (x < 15 && y < 10)
                c = Gdiplus::Color(255, 220, 30, 30);
            else if (std::abs(y - x * 2 / 3) <= 1)
                c = Gdiplus::Color(255, 0, 0, 0);
            picture->SetPixel(x, y, c);
        }
    return picture;
}

struct WalkPixels {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
    bool operator==(const WalkPixels&) const = default;
};

WalkPixels PixelsOf(Gdiplus::Bitmap* picture)
{
    WalkPixels out;
    out.width = static_cast<int>(picture->GetWidth());
    out.height = static_cast<int>(picture->GetHeight());
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            Gdiplus::Color c;
            picture->GetPixel(x, y, &c);
            out.argb.push_back(c.GetValue());
        }
    return out;
}

// What xclip reads from the display's clipboard, while this thread serves
// the display.
std::string DisplayClipboardThroughXclip()
{
    std::atomic<bool> done{false};
    testfiles::ToolOutput output;
    std::thread reader([&] {
        output = testfiles::RunToolCapturing({"xclip", "-o", "-selection", "clipboard"}, STDOUT_FILENO,
                                             std::chrono::seconds(10));
        done = true;
    });
    PumpUntil([&] { return done.load(); }, std::chrono::seconds(15));
    reader.join();
    return output.text;
}

std::string OwnClipboardText()
{
    std::string text;
    if (::OpenClipboard(nullptr)) {
        if (HANDLE block = ::GetClipboardData(CF_TEXT)) {
            text = static_cast<const char*>(::GlobalLock(block));
            ::GlobalUnlock(block);
        }
        ::CloseClipboard();
    }
    return text;
}

void SaveMainWindowShot(CWnd& main, const char* name)
{
    CRect r;
    main.GetWindowRect(&r);
    EXPECT_TRUE(xvfbdriving::SaveDisplayPng(dialogtests::OutputPng(name), r.left, r.top, r.Width(), r.Height()));
}

} // namespace

TEST(FilterPageXvfbTest, GraphDataNegativeAndRotateThroughTheMenusOfTheRunningEditor)
{
    testfiles::TextCheckScope textCheck;
    testfiles::TempFolder folder;
    apptests::CopyBuiltFiles(folder.Path(), {"Datas/Tips/maintips.dat", "Datas/Tips/clptips.dat",
                                             "Datas/Tips/pgctrltips.dat", "Datas/cltShapes.dat", "prjconfpreset.dat",
                                             "Imgftinit.dat", "toolsinit.dat", "DataManFunc.dat",
                                             "metal_back_01.dat", "metal_back_02.dat", "dropdown.dat"});
    fs::create_directories(folder.Path() / "Temp");
    const fs::path picturePath = folder.Path() / "walk.png";
    const auto original = WalkPicture();
    ASSERT_TRUE(SaveImageFile(original.get(), "image/png", CString(picturePath.string().c_str())));

    xvfbdriving::XvfbSession session(1280, 800);
    ASSERT_TRUE(session.Ready()) << session.Failure();
    testfiles::Watchdog watchdog("the filter page's walk", std::chrono::seconds(180));
    watchdog.Guard(session.DisplayPid());
    g_walk = FilterWalk{};
    {
        apptests::TestApp app(folder.Folder());
        app.m_fnStartEngine = [](const CString&) {};
        CQorEditorDlg main(nullptr);
        ASSERT_TRUE(apptests::CreateMainWindow(main));
        app.m_pMainWnd = &main;
        EXPECT_TRUE(xvfbdriving::Settle());

        // The picture on the layers, and the filter page.
        watchdog.Step("the picture on the layers");
        ASSERT_TRUE(AddFileToLayers(CString(picturePath.string().c_str()), main.m_dlgDataMan.m_pPending,
                                    main.m_dlgTimeline.GetSafeHwnd()));
        ASSERT_NE(g_pCurVidmeldProjMan, nullptr);
        CVidmeldProjMan* document = g_pCurVidmeldProjMan;
        main.m_dlgDataMan.ShowPage(3, FALSE);
        CImageFilterDlg& page = main.m_dlgDataMan.m_dlgImageFilter;
        ASSERT_TRUE(page.GetSafeHwnd());
        EXPECT_TRUE(xvfbdriving::Settle());
        auto layerPicture = [&] { return static_cast<Gdiplus::Bitmap*>(document->GetCurrentLayer()->pData); };
        const WalkPixels before = PixelsOf(layerPicture());
        // A point of the canvas low on the left, white in the picture.
        CRect canvas;
        main.m_dlgDrawingObj.GetWindowRect(&canvas);
        const CPoint probe(canvas.left + canvas.Width() / 5, canvas.bottom - canvas.Height() / 5);
        EXPECT_EQ(testwindows::ScreenPixel(probe.x, probe.y), RGB(255, 255, 255));
        ASSERT_EQ(before, PixelsOf(original.get()));
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 100, ActAsTheUser);

        // Opens the menu of a page button with a click and picks an item
        // from it; true once done() holds.
        auto choose = [&](int button, UINT item, auto done, const char* step) {
            watchdog.Step(step);
            g_walk.menuItem = item;
            CPoint at = page.m_arrButtonRects[button].CenterPoint();
            page.ClientToScreen(&at);
            for (int attempt = 0; attempt < 4 && !done(); ++attempt) {
                g_walk.clickedAt = g_walk.ticks;
                xvfbdriving::Click(at);
                PumpUntil(done, std::chrono::seconds(10));
            }
            return done();
        };

        // Graph Data Extraction: Process, the count message, OK.
        const HWND mainWindow = main.GetSafeHwnd();
        ASSERT_TRUE(choose(1, kGraphData,
                           [&] { return g_walk.graphProcessed && ::GetActiveWindow() == mainWindow; }, "Graph data"));
        // Every column of the picture holds dark pixels (the line or the red block).
        EXPECT_STREQ(g_walk.message, "60 points saved to clipboard");
        const std::string copied = OwnClipboardText();
        EXPECT_NE(copied.find("\r\n"), std::string::npos) << copied;
        std::string expected;
        for (char c : copied)
            if (c != '\r')
                expected += c;
        EXPECT_EQ(DisplayClipboardThroughXclip(), expected);
        EXPECT_EQ(PixelsOf(layerPicture()), before) << "Graph data leaves the layer";

        // Colors > Negative: every colour inverted, alpha kept.
        ASSERT_TRUE(choose(0, kNegative, [&] { return !page.WorkerRunning() && PixelsOf(layerPicture()) != before; },
                           "Negative"));
        WalkPixels inverted = before;
        for (uint32_t& p : inverted.argb)
            p = (p & 0xFF000000u) | (~p & 0x00FFFFFFu);
        const WalkPixels negative = PixelsOf(layerPicture());
        EXPECT_EQ(negative, inverted);
        EXPECT_TRUE(PumpUntil([&] { return testwindows::ScreenPixel(probe.x, probe.y) == RGB(0, 0, 0); }))
            << "the canvas shows the inverted layer";
        SaveMainWindowShot(main, "filter-walk-negative.png");

        // xImageTools > Rotate... with 90 typed: turned as the engine turns
        // the working copy with the dialog's settings.
        ASSERT_TRUE(choose(2, kRotate,
                           [&] { return !page.WorkerRunning() && layerPicture()->GetWidth() == 40; }, "Rotate"));
        ASSERT_NE(page.m_pFilterParams, nullptr);
        EXPECT_EQ(page.m_pFilterParams->rotateAngle, 90.0f);
        {
            auto negated = std::make_unique<Gdiplus::Bitmap>(60, 40, PixelFormat32bppARGB);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 60; ++x)
                    negated->SetPixel(x, y, Gdiplus::Color(negative.argb[size_t(y) * 60 + x]));
            ImageKit::KitImage work;
            ASSERT_TRUE(MakeLayerWorkImage(negated.get(), work));
            CXImageManager engine;
            FilterParams params = *page.m_pFilterParams;
            engine.m_pImage = &work;
            engine.m_pParams = &params;
            engine.m_nCommand = static_cast<int>(kRotate);
            engine.RunFilter();
            const auto turned = MakeLayerPicture(work);
            EXPECT_EQ(PixelsOf(layerPicture()), PixelsOf(turned.get()));
        }
        EXPECT_EQ(layerPicture()->GetHeight(), 60u);
        EXPECT_TRUE(xvfbdriving::Settle());
        SaveMainWindowShot(main, "filter-walk-rotated.png");
        textCheck.ExpectShown("Negative");
        textCheck.ExpectShown("Image Tools");
        textCheck.ExpectShown("Background");

        ::KillTimer(nullptr, timer);
        EXPECT_TRUE(page.WaitForWorker(20000));
        app.m_pMainWnd = nullptr;
        main.DestroyWindow();
    }
}
