// Driving the windows of this process on a private X display like a user,
// for the in-process tests on Xvfb: the session (the display, the window
// system presented on it, a slow double click), waits that end on what the
// thread and the display show (the windows at rest, a window on the
// display, an area of the screen still or changed), clicks and drags
// through xdotool that return once the input has reached this process's
// connection to the display, a script of such steps that runs inside
// whatever modal loop the thread is in, the open dialog answered by typing
// a name, and the display's (or the composed screen's) pixels saved as a
// PNG. Every wait has an end.
#pragma once

#include "Platform/Window/CommonDialogs.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/Menus.h"
#include "Platform/Window/Presentation.h"
#include "Platform/Window/WinUser.h"
#include "Platform/Window/X11Grab.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/ScreenPump.h"
#include "tests/support/XvfbDisplay.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace xvfbdriving {

using namespace std::chrono_literals;

inline std::string Str(int v) { return std::to_string(v); }

// A private display of width x height with this thread's windows presented
// on it, and a double-click time under which the two clicks of a double
// click count as one however slowly a checked build takes them; all undone
// at its end, the process's connection to the display included, so that a
// later session (a test after it, or a repeat) connects to its own.
class XvfbSession {
public:
    XvfbSession(int width, int height) : m_display(width, height)
    {
        if (!m_display.Ready()) {
            m_failure = "Xvfb could not start";
            return;
        }
        std::string why;
        if (!StartPresentation(&why)) {
            m_failure = "no presentation: " + why;
            return;
        }
        m_presenting = true;
        ::SetDoubleClickTime(3000);
    }
    ~XvfbSession()
    {
        if (m_presenting)
            StopPresentationAndCloseDisplay();
        ::SetDoubleClickTime(m_doubleClickTime);
    }
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    bool Ready() const { return m_presenting; }
    const std::string& Failure() const { return m_failure; }
    pid_t DisplayPid() const { return m_display.Pid(); }

private:
    const UINT m_doubleClickTime = ::GetDoubleClickTime();
    testfiles::XvfbDisplay m_display;
    bool m_presenting = false;
    std::string m_failure;
};

// Serves this thread's messages until its windows are at rest on the
// display: no message waiting and no window rendered anew for three rounds
// in a row (a timer's tick between them is no change); false past limit.
inline bool Settle(std::chrono::milliseconds limit = 20s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    uint64_t renders = PresentationRenders();
    int quiet = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        bool served = false;
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            served = served || msg.message != WM_TIMER;
            if (!AfxPreTranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
        }
        PresentNow();
        const uint64_t now = PresentationRenders();
        quiet = served || now != renders ? 0 : quiet + 1;
        renders = now;
        if (quiet >= 3)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// The composed screen's pixels of an area (32-bit rows of blue, green, red).
inline std::vector<BYTE> AreaPixels(const RECT& area)
{
    const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
    std::vector<BYTE> screen(size_t(width) * height * 4);
    ComposeScreen(screen.data(), width, height, width * 4);
    const int left = std::max<int>(area.left, 0), right = std::min<int>(area.right, width);
    std::vector<BYTE> pixels;
    for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, height) && left < right; ++y) {
        const BYTE* row = screen.data() + (size_t(y) * width + left) * 4;
        pixels.insert(pixels.end(), row, row + (right - left) * 4);
    }
    return pixels;
}

// Serves messages until the area has shown the same pixels for `still`:
// what was going to be drawn there has been; false past limit.
inline bool StillFor(const RECT& area, std::chrono::milliseconds still, std::chrono::milliseconds limit = 20s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<BYTE> last = AreaPixels(area);
    auto since = std::chrono::steady_clock::now();
    return testwindows::PumpUntil(
        [&] {
            std::vector<BYTE> now = AreaPixels(area);
            if (now != last) {
                last = std::move(now);
                since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - since >= still;
        },
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
}

// Serves messages until the area no longer shows `before` and has then
// been still for `still`; false past limit.
inline bool ChangedFrom(const RECT& area, const std::vector<BYTE>& before, std::chrono::milliseconds still = 300ms,
                        std::chrono::milliseconds limit = 20s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    if (!testwindows::PumpUntil([&] { return AreaPixels(area) != before; }, limit))
        return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return StillFor(area, still, std::max(left, std::chrono::milliseconds(1)));
}

// Waits until the X server has handled every request that reached it so
// far: a request on this process's own connection to the display (one
// pixel read; the presentation opens it), answered only after the server
// has read and handled what came before it. False when there is no such
// connection or it does not answer (the display went away).
inline bool XServerCaughtUp()
{
    BYTE pixel[4];
    return GrabX11Area(0, 0, pixel, 1, 1, 4);
}

// How long one xdotool run may take before it counts as failed (killed).
constexpr std::chrono::seconds kXdotoolLimit{20};

// Input through xdotool: its words run to their end within kXdotoolLimit,
// and the answer comes once the input has arrived. xdotool ends after the
// server answered its last request, so the server has made the input's
// events by then; a request of ours answered after that (while this
// process presents on the display) means the server has also sent them
// out: they wait at the receiving connection, and the thread takes them,
// in the order given, as its loop serves the display. The test waits for
// what they cause. The answer is xdotool's exit status (0: all done).
inline int Xdotool(std::vector<std::string> steps)
{
    steps.insert(steps.begin(), "xdotool");
    const int status = testfiles::RunToolWithin(std::move(steps), kXdotoolLimit);
    XServerCaughtUp();
    return status;
}

// Xdotool's steps, true when it did them all.
inline bool Send(std::vector<std::string> words) { return Xdotool(std::move(words)) == 0; }

// count clicks (2: a double click) of a button at a point of the screen.
inline bool Click(POINT at, int button = 1, int count = 1)
{
    return Send({"mousemove", Str(at.x), Str(at.y), "click", "--repeat", Str(count), "--delay", "80", Str(button)});
}

// The left button pressed at from, moved through the midpoint to to and
// released there, the display's events a moment apart as a hand makes them.
inline bool Drag(POINT from, POINT to)
{
    return Send({"mousemove", Str(from.x), Str(from.y), "sleep", "0.2", "mousedown", "1", "mousemove",
                 Str((from.x + to.x) / 2), Str((from.y + to.y) / 2), "sleep", "0.1", "mousemove", Str(to.x),
                 Str(to.y), "sleep", "0.2", "mouseup", "1"});
}

// Whether the display shows the window's own picture where the window
// system places it: at most 1 % of the pixels differ by more than 24.
inline bool DisplayShows(HWND window)
{
    WindowPicture render;
    if (!RenderWindow(window, &render) || render.width == 0)
        return false;
    std::vector<BYTE> bits(size_t(render.width) * render.height * 4);
    if (!GrabX11Area(render.origin.x, render.origin.y, bits.data(), render.width, render.height, render.width * 4))
        return false;
    size_t differing = 0;
    for (int y = 0; y < render.height; ++y)
        for (int x = 0; x < render.width; ++x) {
            const BYTE* shown = &bits[(size_t(y) * render.width + x) * 4];
            const COLORREF drawn = render.Pixel(x, y);
            differing += std::abs(shown[2] - GetRValue(drawn)) > 24 || std::abs(shown[1] - GetGValue(drawn)) > 24 ||
                         std::abs(shown[0] - GetBValue(drawn)) > 24;
        }
    return differing * 100 <= size_t(render.width) * render.height;
}

// A window shown, painted whole (nothing left to paint) and on the display.
inline bool Painted(HWND window)
{
    if (!window || !::IsWindowVisible(window) || ::GetUpdateRect(window, nullptr, FALSE))
        return false;
    PresentNow();
    return DisplayShows(window);
}

// Steps for inside a window's own modal loop (a menu, a dialog, a tool
// that holds the screen): each step waits on the thread for its condition,
// then acts. A thread timer runs the script, so it goes on whatever loop
// serves this thread's messages. A step whose condition has not held
// within its limit ends the script as failed.
class XvfbScript {
public:
    XvfbScript& When(std::function<bool()> ready, std::string what, std::chrono::milliseconds limit = 20s)
    {
        m_steps.push_back({std::move(ready), nullptr, std::move(what), limit});
        return *this;
    }
    XvfbScript& Then(std::function<bool()> act, std::string what)
    {
        m_steps.push_back({nullptr, std::move(act), std::move(what), 0ms});
        return *this;
    }
    // Input as steps, one a tick: the loop takes each before the next (the
    // point asked for when the step comes).
    XvfbScript& Click(std::function<POINT()> at, int button = 1, int count = 1)
    {
        return Then([at, button, count] { return xvfbdriving::Click(at(), button, count); }, "the click");
    }
    XvfbScript& Click(POINT at, int button = 1, int count = 1) { return Click([at] { return at; }, button, count); }
    XvfbScript& Drag(POINT from, POINT to)
    {
        const POINT middle{(from.x + to.x) / 2, (from.y + to.y) / 2};
        return Then([from] { return Send({"mousemove", Str(from.x), Str(from.y), "mousedown", "1"}); }, "the press")
            .Then([middle] { return Send({"mousemove", Str(middle.x), Str(middle.y)}); }, "the move")
            .Then([to] { return Send({"mousemove", Str(to.x), Str(to.y), "mouseup", "1"}); }, "the release");
    }
    // Runs the steps from now on; a script runs once.
    void Start()
    {
        s_running = this;
        m_stepStart = std::chrono::steady_clock::now();
        m_timer = ::SetTimer(nullptr, 0, 20, &XvfbScript::Tick);
    }
    ~XvfbScript() { Stop(); }

    bool Done() const { return m_next == m_steps.size(); }
    // The step that failed or ran out of time; empty while none has.
    const std::string& Failure() const { return m_failure; }
    bool Ended() const { return Done() || !m_failure.empty(); }

private:
    struct Step {
        std::function<bool()> ready, act;
        std::string what;
        std::chrono::milliseconds limit;
    };
    void Stop()
    {
        if (m_timer)
            ::KillTimer(nullptr, m_timer);
        m_timer = 0;
        if (s_running == this)
            s_running = nullptr;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        XvfbScript* script = s_running;
        if (!script || script->m_busy)
            return;
        script->m_busy = true;
        script->Advance();
        script->m_busy = false;
    }
    void Advance()
    {
        while (!Ended()) {
            Step& step = m_steps[m_next];
            if (step.ready && !step.ready()) {
                if (std::chrono::steady_clock::now() - m_stepStart > step.limit)
                    m_failure = "no " + step.what;
                break;
            }
            if (step.act && !step.act()) {
                m_failure = step.what + " failed";
                break;
            }
            ++m_next;
            m_stepStart = std::chrono::steady_clock::now();
            if (step.act)
                break; // the loop serves what the step caused before the next
        }
        if (Ended())
            Stop();
    }

    std::vector<Step> m_steps;
    size_t m_next = 0;
    std::chrono::steady_clock::time_point m_stepStart;
    std::string m_failure;
    UINT_PTR m_timer = 0;
    bool m_busy = false;
    static inline XvfbScript* s_running = nullptr;
};

// The centre of a window on the screen.
inline POINT CentreOfWindow(HWND window)
{
    RECT r{};
    ::GetWindowRect(window, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The same, as xdotool's "mousemove" takes it.
inline std::vector<std::string> CentreOf(HWND window)
{
    const POINT centre = CentreOfWindow(window);
    return {Str(centre.x), Str(centre.y)};
}

// The open dialog answered as a user would: its name field clicked, the
// name typed and, once the name landed, Open clicked. Past giveUpAt the
// dialog is cancelled (and an open menu ended) so that a test never hangs.
struct OpenDialogTypist {
    std::string name;
    std::chrono::steady_clock::time_point giveUpAt;
    pid_t typist = 0, opener = 0;
};
inline OpenDialogTypist g_openDialogTypist;

// A timer procedure running inside the menu's and the open dialog's own
// loops, answering the open dialog from g_openDialogTypist.
inline void CALLBACK TypeIntoOpenDialog(HWND, UINT, UINT_PTR, DWORD)
{
    OpenDialogTypist& typing = g_openDialogTypist;
    HWND dialog = ::GetActiveWindow();
    HWND edit = dialog ? ::GetDlgItem(dialog, edt1) : nullptr;
    HWND ok = dialog ? ::GetDlgItem(dialog, IDOK) : nullptr;
    if (std::chrono::steady_clock::now() > typing.giveUpAt) {
        ::EndMenu();
        if (edit)
            ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    if (!edit || !ok || !::IsWindowVisible(edit))
        return;
    if (!typing.typist) {
        const auto at = CentreOf(edit);
        typing.typist = testfiles::SpawnTool(
            {"xdotool", "mousemove", at[0], at[1], "click", "1", "sleep", "0.3", "type", typing.name}, true);
        return;
    }
    char text[512] = {};
    ::GetWindowTextA(edit, text, sizeof text);
    if (!typing.opener && typing.name == text) {
        const auto at = CentreOf(ok);
        typing.opener = testfiles::SpawnTool({"xdotool", "mousemove", at[0], at[1], "click", "1"}, true);
    }
}

// The process's working folder (where the open dialog starts) set for a
// scope and put back at its end, whatever ends the scope.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::filesystem::path& folder) : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    const std::filesystem::path m_previous;
};

// The open dialog answered with name (g_openDialogTypist) for a scope,
// from a timer of this thread; Stop, or the scope's end, kills the timer
// and waits for the typing tools, each at most kXdotoolLimit (one still
// running then is killed).
class OpenDialogTyping {
public:
    OpenDialogTyping(std::string name, std::chrono::seconds limit)
    {
        g_openDialogTypist = {std::move(name), std::chrono::steady_clock::now() + limit};
        m_timer = ::SetTimer(nullptr, 0, 100, TypeIntoOpenDialog);
    }
    ~OpenDialogTyping() { Stop(); }
    OpenDialogTyping(const OpenDialogTyping&) = delete;
    OpenDialogTyping& operator=(const OpenDialogTyping&) = delete;

    void Stop()
    {
        if (m_timer)
            ::KillTimer(nullptr, m_timer);
        m_timer = 0;
        for (pid_t* tool : {&g_openDialogTypist.typist, &g_openDialogTypist.opener}) {
            if (*tool)
                testfiles::WaitForToolWithin(*tool, kXdotoolLimit);
            *tool = 0;
        }
    }

private:
    UINT_PTR m_timer = 0;
};

// A picture of 32-bit rows of blue, green, red (as the display and the
// composed screen give them), opaque.
inline WindowPicture PictureOfBgr(const std::vector<BYTE>& bits, int width, int height)
{
    WindowPicture picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.resize(bits.size());
    for (size_t i = 0; i < bits.size(); i += 4) {
        picture.rgba[i] = bits[i + 2];
        picture.rgba[i + 1] = bits[i + 1];
        picture.rgba[i + 2] = bits[i];
        picture.rgba[i + 3] = 255;
    }
    return picture;
}

// An area of the X display written as a PNG; false when it could not be
// grabbed or written.
inline bool SaveDisplayPng(const std::string& path, int x, int y, int width, int height)
{
    std::vector<BYTE> bits(size_t(width) * height * 4);
    return GrabX11Area(x, y, bits.data(), width, height, width * 4) &&
           SavePicturePng(PictureOfBgr(bits, width, height), path.c_str());
}

// The screen as the window system composes it now, written as a PNG.
inline bool SaveComposedScreenPng(const std::string& path)
{
    const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
    std::vector<BYTE> bits(size_t(width) * height * 4);
    ComposeScreen(bits.data(), width, height, width * 4);
    return SavePicturePng(PictureOfBgr(bits, width, height), path.c_str());
}

} // namespace xvfbdriving
