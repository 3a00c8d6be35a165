// Windows shown on a real X display (a private Xvfb) through the
// presentation: a dialog takes a click and keys injected through X and the
// screen's pixels show it; a window's every pixel reaches the screen as it
// was drawn, also after a resize; an idle window is not rendered again, and
// every kind of change still reaches the screen; keys typed before Shift is
// held are not shifted by it; a connection that breaks while the display's
// events are answered, or anywhere in a whole session, ends the loops with
// code 1, and presentation does not start again on it.
#include "Platform/Gdi/WinGdi.h"
#include "Platform/Window/BasicControls.h"
#include "Platform/Window/CommonDialogs.h"
#include "Platform/Window/Dialog.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/ListControls.h"
#include "Platform/Window/Menus.h"
#include "Platform/Window/Presentation.h"
#include "Platform/Window/X11Grab.h"
#include "tests/support/DisplayCutter.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestFiles.h"
#include "tests/support/XvfbDisplay.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <memory>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kCheckBox = 100, kEditBox = 101, kListBox = 102;

DialogTemplate TestDialog()
{
    DialogTemplate t;
    t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
    t.x = 20;
    t.y = 20;
    t.cx = 200;
    t.cy = 120;
    t.caption = "Presented";
    t.fontFace = "Tahoma";
    t.fontPointSize = 8;
    using commdlg::DialogItem;
    t.items = {
        DialogItem("Button", "&Remember me", kCheckBox, BS_AUTOCHECKBOX | WS_TABSTOP, 10, 10, 100, 12),
        DialogItem("Edit", "", kEditBox, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 10, 28, 120, 14),
        DialogItem("ListBox", "", kListBox, WS_BORDER | LBS_NOTIFY | WS_VSCROLL, 10, 48, 120, 50),
        DialogItem("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 10, 50, 14),
        DialogItem("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 140, 28, 50, 14),
    };
    return t;
}

INT_PTR CALLBACK TestDialogProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG) {
        for (const char* row : {"first row", "second row", "third row"})
            SendDlgItemMessageA(dialog, kListBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
        return TRUE;
    }
    return FALSE;
}

template <typename Done>
bool PumpUntil(HWND dialog, Done done, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!IsDialogMessageA(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        PresentNow();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

} // namespace

namespace {

// A colour of its own for every pixel of a small window.
COLORREF PresentedPatternColour(int x, int y) { return RGB(x * 3 + 1, y * 5 + 2, (x + y) * 2 + 3); }

LRESULT CALLBACK PresentedPatternProc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message != WM_PAINT)
        return DefWindowProcA(window, message, w, l);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x)
            SetPixel(dc, x, y, PresentedPatternColour(x, y));
    EndPaint(window, &ps);
    return 0;
}

// The X screen's pixels of a rectangle equal the pattern, one mismatch told.
::testing::AssertionResult ScreenShowsPattern(const RECT& r)
{
    const int width = r.right - r.left, height = r.bottom - r.top;
    std::vector<BYTE> bits(size_t(width) * height * 4);
    if (!GrabX11Area(r.left, r.top, bits.data(), width, height, width * 4))
        return ::testing::AssertionFailure() << "the screen could not be grabbed";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const BYTE* p = &bits[(size_t(y) * width + x) * 4];
            if (RGB(p[2], p[1], p[0]) != PresentedPatternColour(x, y))
                return ::testing::AssertionFailure() << "pixel " << x << ", " << y << " shows " << int(p[2]) << ", "
                                                     << int(p[1]) << ", " << int(p[0]);
        }
    return ::testing::AssertionSuccess();
}

} // namespace


TEST(PresentationTest, DialogOnAnXDisplayTakesClicksAndKeysFromXAndWindowsShowExactly)
{
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    testfiles::XvfbDisplay display(800, 600);
    ASSERT_TRUE(display.Ready()) << "Xvfb could not start";
    std::string why;
    ASSERT_TRUE(StartPresentation(&why)) << why;
    HWND dialog = CreateDialogIndirectParamA(nullptr, TestDialog(), nullptr, TestDialogProc, 0);
    ASSERT_TRUE(dialog);
    PumpUntil(dialog, [] { return false; }, std::chrono::milliseconds(300));

    HWND check = GetDlgItem(dialog, kCheckBox);
    RECT r;
    GetWindowRect(check, &r);
    ASSERT_EQ(testfiles::RunTool({"xdotool", "mousemove", std::to_string(r.left + 6), std::to_string((r.top + r.bottom) / 2),
                                  "click", "1"}),
              0);
    EXPECT_TRUE(PumpUntil(dialog, [&] { return IsDlgButtonChecked(dialog, kCheckBox) == BST_CHECKED; }));

    HWND edit = GetDlgItem(dialog, kEditBox);
    GetWindowRect(edit, &r);
    ASSERT_EQ(testfiles::RunTool({"xdotool", "mousemove", std::to_string((r.left + r.right) / 2),
                                  std::to_string((r.top + r.bottom) / 2), "click", "1", "type", "Hello"}),
              0);
    char text[64] = "";
    EXPECT_TRUE(PumpUntil(dialog, [&] {
        GetDlgItemTextA(dialog, kEditBox, text, sizeof(text));
        return std::string(text) == "Hello";
    })) << text;
    PumpUntil(dialog, [] { return false; }, std::chrono::milliseconds(100));

    // The screen's own pixels, grabbed from X, show the dialog.
    GetWindowRect(dialog, &r);
    HDC screen = GetDC(nullptr);
    WindowPicture shot;
    shot.width = r.right - r.left;
    shot.height = r.bottom - r.top;
    shot.origin = POINT{r.left, r.top};
    shot.rgba.resize(size_t(shot.width) * shot.height * 4);
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const COLORREF c = GetPixel(screen, r.left + x, r.top + y);
            BYTE* p = &shot.rgba[(size_t(y) * shot.width + x) * 4];
            p[0] = GetRValue(c), p[1] = GetGValue(c), p[2] = GetBValue(c), p[3] = 255;
        }
    ReleaseDC(nullptr, screen);
    if (const char* keep = getenv("VIDMELD_KEEP_SHOTS"))
        SavePicturePng(shot, keep);
    RECT client;
    GetClientRect(dialog, &client);
    POINT face{client.right - 4, client.bottom - 4};
    ClientToScreen(dialog, &face);
    EXPECT_EQ(shot.PixelAtScreen(face), GetSysColor(COLOR_BTNFACE));

    DestroyWindow(dialog);

    // Every pixel of a window reaches the screen as drawn, also after a
    // resize. (One display a process: SDL keeps its connection.)
    WNDCLASSA cls{};
    cls.lpfnWndProc = PresentedPatternProc;
    cls.lpszClassName = "PresentedPattern";
    RegisterClassA(&cls);
    HWND window = CreateWindowExA(0, "PresentedPattern", "", WS_POPUP | WS_VISIBLE, 30, 40, 64, 48, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_TRUE(window);
    GetWindowRect(window, &r);
    EXPECT_TRUE(PumpUntil(window, [&] { return bool(ScreenShowsPattern(r)); }));
    EXPECT_TRUE(ScreenShowsPattern(r));

    SetWindowPos(window, nullptr, 0, 0, 80, 30, SWP_NOMOVE | SWP_NOZORDER);
    GetWindowRect(window, &r);
    ASSERT_EQ(r.right - r.left, 80);
    EXPECT_TRUE(PumpUntil(window, [&] { return bool(ScreenShowsPattern(r)); }));
    EXPECT_TRUE(ScreenShowsPattern(r));

    DestroyWindow(window);
    StopPresentationAndCloseDisplay();
}

namespace {

COLORREF g_childColour = RGB(200, 40, 40);

// A child that fills itself with g_childColour.
LRESULT CALLBACK FilledChildProc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message != WM_PAINT)
        return DefWindowProcA(window, message, w, l);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    HBRUSH brush = CreateSolidBrush(g_childColour);
    FillRect(dc, &ps.rcPaint, brush);
    DeleteObject(brush);
    EndPaint(window, &ps);
    return 0;
}

// The X screen's pixels of a window equal its picture rendered in memory.
::testing::AssertionResult ScreenShowsWindow(HWND window, WindowPicture* picture)
{
    if (!RenderWindowAlone(window, picture))
        return ::testing::AssertionFailure() << "the window could not be rendered";
    const int width = picture->width, height = picture->height;
    std::vector<BYTE> bits(size_t(width) * height * 4);
    if (!GrabX11Area(picture->origin.x, picture->origin.y, bits.data(), width, height, width * 4))
        return ::testing::AssertionFailure() << "the screen could not be grabbed";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const BYTE* p = &bits[(size_t(y) * width + x) * 4];
            if (RGB(p[2], p[1], p[0]) != picture->Pixel(x, y))
                return ::testing::AssertionFailure() << "pixel " << x << ", " << y << " shows " << int(p[2]) << ", "
                                                     << int(p[1]) << ", " << int(p[0]);
        }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(PresentationTest, AnIdleWindowIsNotRenderedAgainAndEveryChangeReachesTheScreen)
{
    testfiles::XvfbDisplay display(400, 300);
    ASSERT_TRUE(display.Ready()) << "Xvfb could not start";
    std::string why;
    ASSERT_TRUE(StartPresentation(&why)) << why;
    WNDCLASSA cls{};
    cls.lpfnWndProc = FilledChildProc;
    cls.lpszClassName = "PresentedFilledChild";
    RegisterClassA(&cls);
    cls.lpfnWndProc = DefWindowProcA;
    cls.hbrBackground = CreateSolidBrush(RGB(30, 90, 160));
    cls.lpszClassName = "PresentedIdleTop";
    RegisterClassA(&cls);
    HWND top = CreateWindowExA(0, "PresentedIdleTop", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 20, 30, 200, 120,
                               nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowExA(0, "PresentedFilledChild", "", WS_CHILD | WS_VISIBLE, 10, 10, 40, 30, top, nullptr,
                                 nullptr, nullptr);
    HWND label = CreateWindowExA(0, "Static", "first", WS_CHILD | WS_VISIBLE | SS_LEFT, 70, 10, 100, 20, top, nullptr,
                                 nullptr, nullptr);
    ASSERT_TRUE(top && child && label);
    const auto pumpFor = [&](std::chrono::milliseconds time) { PumpUntil(top, [] { return false; }, time); };

    const struct {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"nothing (the first picture)", [] {}},
        {"a paint in a child",
         [&] {
             g_childColour = RGB(40, 200, 40);
             InvalidateRect(child, nullptr, TRUE);
         }},
        {"a drawing from another thread",
         [&] {
             std::thread([&] {
                 HDC dc = GetDC(child);
                 RECT r{5, 5, 25, 20};
                 HBRUSH brush = CreateSolidBrush(RGB(250, 250, 0));
                 FillRect(dc, &r, brush);
                 DeleteObject(brush);
                 ReleaseDC(child, dc);
             }).join();
         }},
        {"a child moved", [&] { SetWindowPos(child, nullptr, 20, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }},
        {"a child hidden", [&] { ShowWindow(child, SW_HIDE); }},
        {"a child shown", [&] { ShowWindow(child, SW_SHOW); }},
        {"a text changed", [&] { SetWindowTextA(label, "second"); }},
        {"a caret shown",
         [&] {
             SetCaretBlinkTime(INFINITE); // no blinking: the window goes idle
             CreateCaret(top, nullptr, 3, 16);
             SetCaretPos(120, 80);
             ShowCaret(top);
         }},
        {"the window's region set", [&] { SetWindowRgn(top, CreateRectRgn(0, 0, 150, 100), FALSE); }},
    };
    std::vector<BYTE> before;
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        c.make();
        // One frame shows the change, painting what waits itself: no
        // message is taken in between.
        PresentNow();
        WindowPicture picture;
        EXPECT_TRUE(ScreenShowsWindow(top, &picture));
        EXPECT_NE(picture.rgba, before) << "the change shows in the window's picture";
        before = picture.rgba;

        // Idle: frames come, nothing is rendered again.
        pumpFor(std::chrono::milliseconds(100));
        const uint64_t renders = PresentationRenders();
        pumpFor(std::chrono::milliseconds(200));
        EXPECT_EQ(PresentationRenders(), renders);
    }
    DestroyCaret();
    DestroyWindow(top);
    StopPresentationAndCloseDisplay();
}

TEST(PresentationTest, KeysTypedBeforeShiftIsHeldStayUnshiftedWhenThePointerCameBackMeanwhile)
{
    testfiles::XvfbDisplay display(800, 600);
    ASSERT_TRUE(display.Ready()) << "Xvfb could not start";
    std::string why;
    ASSERT_TRUE(StartPresentation(&why)) << why;
    HWND dialog = CreateDialogIndirectParamA(nullptr, TestDialog(), nullptr, TestDialogProc, 0);
    ASSERT_TRUE(dialog);
    PumpUntil(dialog, [] { return false; }, std::chrono::milliseconds(300));
    HWND edit = GetDlgItem(dialog, kEditBox);
    RECT r;
    GetWindowRect(edit, &r);
    const std::string x = std::to_string((r.left + r.right) / 2), y = std::to_string((r.top + r.bottom) / 2);
    ASSERT_EQ(testfiles::RunTool({"xdotool", "mousemove", x, y, "click", "1"}), 0);
    EXPECT_TRUE(PumpUntil(dialog, [&] { return GetFocus() == edit; }));
    // While the thread is busy: the pointer leaves the dialog and comes
    // back, two keys are typed, then Shift is pressed and held. The display
    // library looks at the keys held when it takes the pointer's return,
    // later, and sees Shift down.
    ASSERT_EQ(testfiles::RunTool({"xdotool", "mousemove", "700", "500", "mousemove", x, y, "type", "ab"}), 0);
    ASSERT_EQ(testfiles::RunTool({"xdotool", "keydown", "shift"}), 0);
    char text[64] = "";
    PumpUntil(dialog, [&] {
        GetDlgItemTextA(dialog, kEditBox, text, sizeof(text));
        return std::string(text).size() >= 2;
    });
    testfiles::RunTool({"xdotool", "keyup", "shift"});
    EXPECT_EQ(std::string(text), "ab");
    // Shift held by a real press still shifts.
    ASSERT_EQ(testfiles::RunTool({"xdotool", "type", "C"}), 0);
    EXPECT_TRUE(PumpUntil(dialog, [&] {
        GetDlgItemTextA(dialog, kEditBox, text, sizeof(text));
        return std::string(text) == "abC";
    })) << text;
    DestroyWindow(dialog);
    StopPresentationAndCloseDisplay();
}

namespace {

// What a child presenting a window gives when its loops ended on the
// display's loss with code 1.
constexpr int kEndedOnLostDisplay = 41;

// Runs a forked child's work on a thread of its own: the child's thread
// keeps the message queue (and the windows) of the test's thread it was
// forked from, which is not the thread that would present them.
int OnAThreadOfItsOwn(const std::function<int()>& work)
{
    int result = 0;
    std::thread([&] { result = work(); }).join();
    return result;
}

// A child's run: a window presented on the display named, a byte written
// to `shown` once it shows, then the thread's loops until they end.
int PresentUntilTheLoopsEnd(const std::string& display, int shown)
{
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1); // no other driver when the way in fails
    if (!StartPresentation())
        return 2;
    WNDCLASSA cls{};
    cls.lpfnWndProc = DefWindowProcA;
    cls.hbrBackground = CreateSolidBrush(RGB(30, 90, 160));
    cls.lpszClassName = "PresentedUntilCut";
    RegisterClassA(&cls);
    if (!CreateWindowExA(0, "PresentedUntilCut", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 120, nullptr, nullptr,
                         nullptr, nullptr))
        return 3;
    for (int frame = 0; frame < 20; ++frame) {
        PresentNow();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (write(shown, "s", 1) != 1)
        return 4;
    MSG msg{};
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    return DisplayLost() ? 40 + int(msg.wParam) : 5;
}

bool ByteCame(int fd, std::chrono::milliseconds limit)
{
    pollfd readable{fd, POLLIN, 0};
    char byte;
    return poll(&readable, 1, int(limit.count())) == 1 && read(fd, &byte, 1) == 1;
}

} // namespace

// The pointer entering a window makes the display library ask the display
// about the keyboard, several requests in a row; the connection breaks at
// each of them in turn, as when the display goes away then. Each time the
// thread's loops end with code 1 and the loss is known: the presentation
// takes nothing more from the broken connection.
TEST(PresentationTest, AConnectionThatBreaksWhileEventsAreAnsweredEndsTheLoopsWithCodeOne)
{
    testfiles::XvfbDisplay display(320, 240);
    ASSERT_TRUE(display.Ready()) << "Xvfb could not start";
    testfiles::DisplayCutter cutter(display.Name());
    ASSERT_TRUE(cutter.Ready()) << "no port for the way to the display";
    for (int request = 1; request <= 12; ++request) {
        SCOPED_TRACE("cut at request " + std::to_string(request) + " after the pointer moved");
        int shown[2];
        ASSERT_EQ(pipe2(shown, O_CLOEXEC), 0);
        const auto present = [&] { return PresentUntilTheLoopsEnd(cutter.Name(), shown[1]); };
        const pid_t child = testfiles::StartChild([&] { return OnAThreadOfItsOwn(present); }, 0);
        close(shown[1]);
        cutter.Start();
        const bool wasShown = ByteCame(shown[0], std::chrono::seconds(20));
        close(shown[0]);
        EXPECT_TRUE(wasShown) << "the child's window did not show";
        cutter.CutAtRequest(request);
        bool cut = false;
        for (int move = 0; wasShown && move < 20 && !cut; ++move) {
            testfiles::RunToolWithin({"xdotool", "mousemove", move % 2 ? "300" : "50", move % 2 ? "220" : "50"},
                                     std::chrono::seconds(5));
            cut = cutter.WaitForCut(std::chrono::milliseconds(100));
        }
        if (!cut)
            cutter.CutNow(); // fewer requests came: the display goes away now
        const int result =
            testfiles::WaitForChild(child, std::chrono::steady_clock::now() + std::chrono::seconds(20));
        cutter.Stop();
        EXPECT_EQ(result, kEndedOnLostDisplay) << (cut ? "" : "(cut after the pointer's moves)");
    }
}

namespace {

// The kinds of display calls of a session, in the order it makes them.
const char* const kSessionSteps[] = {"the start",      "a window shown",  "a dialog",         "a menu",
                                     "a message box",  "a title changed", "frames presented", "a copy to the clipboard",
                                     "a cursor set",   "a window hidden and destroyed"};
constexpr int kSessionStepCount = int(std::size(kSessionSteps));

// Ends the modal loop of the thread's menu, dialog or message box (by its
// caption, which no other window of the process has) once its window was
// presented (at once, not at the loop's next frame), as a click would; a
// thread timer's.
uint64_t g_rendersBeforeTheLoop = 0;
constexpr char kSessionDialogCaption[] = "Session dialog", kSessionBoxCaption[] = "Session question";

void CALLBACK EndSessionModalLoop(HWND, UINT, UINT_PTR timer, DWORD)
{
    if (PresentationRenders() == g_rendersBeforeTheLoop) {
        PresentNow();
        return;
    }
    KillTimer(nullptr, timer);
    if (!EndMenu())
        for (const char* caption : {kSessionDialogCaption, kSessionBoxCaption})
            if (HWND modal = FindWindowA(nullptr, caption))
                EndDialog(modal, IDOK);
}

void EndTheModalLoopOnceShown()
{
    g_rendersBeforeTheLoop = PresentationRenders();
    SetTimer(nullptr, 0, 20, EndSessionModalLoop);
}

INT_PTR CALLBACK SessionDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG)
        EndTheModalLoopOnceShown();
    return message == WM_INITDIALOG;
}

DialogTemplate SessionDialog()
{
    DialogTemplate t = TestDialog();
    t.caption = kSessionDialogCaption;
    return t;
}

// A window painted in a colour that changes with each frame.
LRESULT CALLBACK SessionWindowProc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    static int frame = 0;
    if (message != WM_PAINT)
        return DefWindowProcA(window, message, w, l);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    HBRUSH brush = CreateSolidBrush(RGB(40 * (frame % 6), 90, 160));
    FillRect(dc, &ps.rcPaint, brush);
    DeleteObject(brush);
    EndPaint(window, &ps);
    ++frame;
    return 0;
}

// Where a child's session waits and tells: it starts on a byte from `go`;
// with `told` a byte is written there after each step, and the next waits
// for another byte from `go`; a byte goes to `done` once it is over.
struct SessionPipes {
    int go = -1, told = -1, done = -1;
};

// A child's session on the display named, made as the program makes its
// own (without its pauses): the start, a window created and shown, a
// dialog, a menu, a message box over it, its title changed, frames
// presented, text copied to the clipboard, a cursor set, the window hidden
// and destroyed; then the thread's loops until they end, and the
// presentation stops. Gives kEndedOnLostDisplay when the loss was known,
// the loops ended with code 1 and presenting cannot start again on the
// broken connection (or the start failed on the loss); other values for
// what went wrong.
int PresentASessionOnThisThread(const std::string& display, SessionPipes pipes)
{
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    char byte = 's';
    auto stepMade = [&] {
        return pipes.told < 0 || (write(pipes.told, &byte, 1) == 1 && read(pipes.go, &byte, 1) == 1);
    };
    if (read(pipes.go, &byte, 1) != 1)
        return 1;
    if (!StartPresentation())
        return DisplayLost() ? kEndedOnLostDisplay : 2;
    WNDCLASSA cls{};
    cls.lpfnWndProc = SessionWindowProc;
    cls.lpszClassName = "PresentedSession";
    RegisterClassA(&cls);
    HWND window = nullptr;
    const std::function<void()> steps[] = {
        [&] {
            window = CreateWindowExA(0, "PresentedSession", "Session", WS_POPUP | WS_VISIBLE, 10, 10, 300, 200,
                                     nullptr, nullptr, nullptr, nullptr);
            PresentNow();
        },
        [&] { DialogBoxIndirectParamA(nullptr, SessionDialog(), window, SessionDialogProc, 0); },
        [&] {
            HMENU menu = CreatePopupMenu();
            AppendMenuA(menu, MF_STRING, 1, "&Open");
            AppendMenuA(menu, MF_STRING, 2, "&Close");
            EndTheModalLoopOnceShown();
            TrackPopupMenu(menu, TPM_RETURNCMD, 40, 40, 0, window, nullptr);
            DestroyMenu(menu);
        },
        [&] {
            EndTheModalLoopOnceShown();
            MessageBoxA(window, "Go on?", kSessionBoxCaption, MB_OK);
        },
        [&] {
            SetWindowTextA(window, "Session renamed");
            PresentNow();
        },
        [&] {
            for (int frame = 0; frame < 4; ++frame) {
                InvalidateRect(window, nullptr, FALSE);
                PresentNow();
            }
        },
        [&] {
            const char text[] = "copied in a session";
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
            std::memcpy(GlobalLock(block), text, sizeof text);
            GlobalUnlock(block);
            if (OpenClipboard(window)) {
                EmptyClipboard();
                SetClipboardData(CF_TEXT, block);
                CloseClipboard();
            }
            PresentNow();
        },
        [&] {
            SetCursor(LoadCursorA(nullptr, IDC_IBEAM));
            PresentNow();
        },
        [&] {
            ShowWindow(window, SW_HIDE);
            PresentNow();
            DestroyWindow(window);
            PresentNow();
        },
    };
    static_assert(std::size(steps) == kSessionStepCount - 1);
    bool going = stepMade();
    for (const auto& step : steps) {
        if (!going || DisplayLost())
            break;
        step();
        going = stepMade();
    }
    if (pipes.done >= 0 && write(pipes.done, "d", 1) != 1)
        return 3;
    MSG msg{};
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    StopPresentation(); // as the program does
    if (!DisplayLost())
        return 4;
    std::string why;
    if (StartPresentation(&why) || why != "the display went away")
        return 5; // presenting again on the broken connection
    return 40 + int(msg.wParam);
}

int PresentASession(const std::string& display, SessionPipes pipes)
{
    return OnAThreadOfItsOwn([&] { return PresentASessionOnThisThread(display, pipes); });
}

// The request count of the display's connection after each step of a
// session, as a child's uncut session makes them; empty when it failed.
std::vector<uint64_t> RequestsAfterEachStep(testfiles::DisplayCutter& cutter)
{
    int told[2], go[2];
    if (pipe2(told, O_CLOEXEC) != 0 || pipe2(go, O_CLOEXEC) != 0)
        return {};
    const pid_t child = testfiles::StartChild(
        [&] { return PresentASession(cutter.Name(), SessionPipes{go[0], told[1], -1}); }, 0);
    close(told[1]);
    close(go[0]);
    cutter.Start();
    std::vector<uint64_t> after;
    bool going = write(go[1], "g", 1) == 1;
    while (going && int(after.size()) < kSessionStepCount && ByteCame(told[0], std::chrono::seconds(20))) {
        // What the step sent has reached the display when the count stays.
        uint64_t count = cutter.Requests();
        for (int still = 0; still < 5; ++still) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const uint64_t now = cutter.Requests();
            still = now == count ? still : 0;
            count = now;
        }
        after.push_back(count);
        going = write(go[1], "g", 1) == 1;
    }
    close(told[0]);
    close(go[1]);
    cutter.CutNow();
    const int result = testfiles::WaitForChild(child, std::chrono::steady_clock::now() + std::chrono::seconds(20));
    cutter.Stop();
    if (result != kEndedOnLostDisplay || int(after.size()) != kSessionStepCount)
        ADD_FAILURE() << "the uncut session gave " << result << " after " << after.size() << " steps"
                      << (after.size() < kSessionStepCount ? std::string(", not after ") + kSessionSteps[after.size()]
                                                           : "");
    return after;
}

} // namespace

// The display's connection breaks at a spread of requests of a whole
// session that presents as the program does: every request of a short
// step, several spread over a long one, so that every kind of display call
// meets the break (window creation, showing, hiding and destruction, title,
// frames, clipboard, cursor, the dialog's, menu's and message box's loops).
// Each time the loss is known and the loops end with code 1: no signal, no
// wait without end. A few sessions run at once, each through a way of its
// own to the display.
TEST(PresentationTest, AConnectionThatBreaksAnywhereInASessionEndsTheLoopsWithCodeOne)
{
    testfiles::XvfbDisplay display(640, 480);
    ASSERT_TRUE(display.Ready()) << "Xvfb could not start";
    constexpr size_t kAtOnce = 4;
    std::vector<std::unique_ptr<testfiles::DisplayCutter>> cutters;
    for (size_t i = 0; i < kAtOnce; ++i) {
        cutters.push_back(std::make_unique<testfiles::DisplayCutter>(display.Name()));
        ASSERT_TRUE(cutters.back()->Ready()) << "no port for the way to the display";
    }
    const std::vector<uint64_t> after = RequestsAfterEachStep(*cutters.front());
    ASSERT_EQ(int(after.size()), kSessionStepCount);

    struct Cut {
        uint64_t request;
        int step;
    };
    std::vector<Cut> cuts;
    constexpr uint64_t kCutsPerStep = 5;
    for (int step = 0; step < kSessionStepCount; ++step) {
        const uint64_t first = step == 0 ? 1 : after[size_t(step) - 1] + 1, last = after[size_t(step)];
        const uint64_t count = last >= first ? last - first + 1 : 0;
        for (uint64_t i = 0; i < std::min(count, kCutsPerStep); ++i)
            cuts.push_back({count <= kCutsPerStep ? first + i : first + i * (count - 1) / (kCutsPerStep - 1), step});
    }
    for (size_t batch = 0; batch < cuts.size(); batch += kAtOnce) {
        const size_t runs = std::min(kAtOnce, cuts.size() - batch);
        // Every child is forked before the ways' threads start.
        std::vector<pid_t> children(runs);
        std::vector<int> go(runs), done(runs);
        for (size_t i = 0; i < runs; ++i) {
            int goPipe[2], donePipe[2];
            ASSERT_EQ(pipe2(goPipe, O_CLOEXEC), 0);
            ASSERT_EQ(pipe2(donePipe, O_CLOEXEC), 0);
            const std::string way = cutters[i]->Name();
            children[i] = testfiles::StartChild(
                [&] { return PresentASession(way, SessionPipes{goPipe[0], -1, donePipe[1]}); }, 0);
            close(goPipe[0]);
            close(donePipe[1]);
            go[i] = goPipe[1];
            done[i] = donePipe[0];
        }
        for (size_t i = 0; i < runs; ++i) {
            cutters[i]->Start(cuts[batch + i].request);
            EXPECT_EQ(write(go[i], "g", 1), 1);
            close(go[i]);
        }
        // A session that ended before its request (each run's count
        // differs a little) loses the display in its loops.
        std::vector<bool> cut(runs, false), over(runs, false);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (bool waiting = true; waiting && std::chrono::steady_clock::now() < deadline;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            waiting = false;
            for (size_t i = 0; i < runs; ++i) {
                cut[i] = cut[i] || cutters[i]->WaitForCut(std::chrono::milliseconds(0));
                over[i] = over[i] || ByteCame(done[i], std::chrono::milliseconds(0));
                waiting = waiting || (!cut[i] && !over[i]);
            }
        }
        for (size_t i = 0; i < runs; ++i) {
            if (!cut[i])
                cutters[i]->CutNow();
            close(done[i]);
        }
        for (size_t i = 0; i < runs; ++i) {
            const Cut& at = cuts[batch + i];
            SCOPED_TRACE(std::string("cut at request ") + std::to_string(at.request) + ", in " +
                         kSessionSteps[at.step]);
            const int result = testfiles::WaitForChild(children[i], deadline + std::chrono::seconds(10));
            cutters[i]->Stop();
            EXPECT_EQ(result, kEndedOnLostDisplay) << (cut[i] ? "" : "(cut after the session)");
        }
    }
}
