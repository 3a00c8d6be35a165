// Screen capture of what windows show: composed in memory without a
// display, and grabbed from a real X display (a private Xvfb) while the
// windows are presented there, with the cursor drawn in and a click
// injected through X reaching the window.
#include "ReUse/GdiDrawing/ScreenCapture.h"
#include "ReUse/GdiDrawing/tests/BitmapPixel.h"

#include "Platform/Window/Presentation.h"
#include "Platform/Window/TestDriver.h"
#include "tests/support/TestFiles.h"
#include "tests/support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

int g_clicks = 0;
POINT g_clickAt{-1, -1};

// A window painted red with a blue square at client (20, 20)-(60, 60).
LRESULT CALLBACK PaintedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT client;
        GetClientRect(window, &client);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(dc, &client, red);
        RECT square{20, 20, 60, 60};
        FillRect(dc, &square, blue);
        DeleteObject(red);
        DeleteObject(blue);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        ++g_clicks;
        g_clickAt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        return 0;
    case WM_SETCURSOR:
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        return TRUE;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

HWND CreatePaintedWindow(int x, int y)
{
    static ATOM atom = [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = PaintedProc;
        wc.lpszClassName = "ScreenOfWindowsPainted";
        return RegisterClassExA(&wc);
    }();
    EXPECT_NE(atom, 0);
    HWND window = CreateWindowExA(0, "ScreenOfWindowsPainted", "painted", WS_POPUP | WS_VISIBLE, x, y, 200, 120,
                                  nullptr, nullptr, nullptr, nullptr);
    UpdateWindow(window);
    return window;
}

// Pumps the calling thread's messages (and so the display) until done()
// or the time runs out.
template <typename Done>
bool PumpUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        PresentNow();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

} // namespace

TEST(ScreenOfWindowsTest, CaptureWithoutDisplayShowsTheComposedWindowsAndTheCursor)
{
    WindowTestDriver driver(640, 480);
    HWND window = CreatePaintedWindow(100, 100);
    driver.MoveMouseToScreen(POINT{250, 200}); // over the red part; the window sets the arrow
    RECT area{80, 80, 320, 240};
    HBITMAP shot = CaptureScreen(&area, TRUE);
    ASSERT_TRUE(shot);
    EXPECT_EQ(PixelOf(shot, 100 + 30 - 80, 100 + 30 - 80), RGB(0, 0, 255));  // the square
    EXPECT_EQ(PixelOf(shot, 100 + 100 - 80, 100 + 5 - 80), RGB(255, 0, 0)); // the window
    EXPECT_EQ(PixelOf(shot, 5, 5), GetSysColor(COLOR_DESKTOP));             // beside it
    EXPECT_EQ(PixelOf(shot, 250 - 80, 200 - 80), RGB(0, 0, 0));              // the arrow's tip
    EXPECT_EQ(PixelOf(shot, 250 - 80 + 1, 200 - 80 + 3), RGB(255, 255, 255));
    DeleteObject(shot);
    DestroyWindow(window);
}

TEST(ScreenOfWindowsTest, PresentedWindowTakesAnXClickAndTheGrabShowsIt)
{
    testfiles::XvfbDisplay display(640, 480);
    ASSERT_TRUE(display.Ready()) << "Xvfb could not start";
    std::string why;
    ASSERT_TRUE(StartPresentation(&why)) << why;
    HWND window = CreatePaintedWindow(100, 100);
    PumpUntil([] { return false; }, std::chrono::milliseconds(300)); // let the display map it

    ASSERT_EQ(testfiles::RunTool({"xdotool", "mousemove", "250", "200", "click", "1"}), 0);
    ASSERT_TRUE(PumpUntil([] { return g_clicks > 0; })) << "the X click did not arrive";
    EXPECT_EQ(g_clickAt.x, 150);
    EXPECT_EQ(g_clickAt.y, 100);
    PumpUntil([] { return false; }, std::chrono::milliseconds(100));

    RECT area{80, 80, 320, 240};
    HBITMAP shot = CaptureScreen(&area, TRUE);
    ASSERT_TRUE(shot);
    testfiles::TempFolder folder;
    SaveBitmapFile(shot, (folder.Path() / "presented.bmp").c_str());
    if (const char* keep = getenv("VIDMELD_KEEP_SHOTS"))
        SaveBitmapFile(shot, keep);
    EXPECT_EQ(PixelOf(shot, 30 + 20, 30 + 20), RGB(0, 0, 255));
    EXPECT_EQ(PixelOf(shot, 120 + 20, 60 + 20 + 40), RGB(255, 0, 0));
    EXPECT_EQ(PixelOf(shot, 250 - 80, 200 - 80), RGB(0, 0, 0)); // the cursor drawn in
    DeleteObject(shot);
    DestroyWindow(window);
    StopPresentationAndCloseDisplay();
}
