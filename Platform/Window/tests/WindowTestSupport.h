// Shared pieces of the window-system tests: a window class whose procedure
// records every message and can be given per-message answers.
#pragma once

#include "Platform/Window/TestDriver.h"
#include "Platform/Window/WinUser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Every message the recording procedure saw, in order, on any thread.
inline std::vector<Received>& Log()
{
    static std::vector<Received> log;
    return log;
}

// Answers for particular messages; without one the default procedure runs.
using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
inline std::map<std::pair<HWND, UINT>, Handler>& Handlers()
{
    static std::map<std::pair<HWND, UINT>, Handler> handlers;
    return handlers;
}
inline std::map<UINT, Handler>& ClassHandlers()
{
    static std::map<UINT, Handler> handlers;
    return handlers;
}

inline LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Log().push_back(Received{window, message, wParam, lParam});
    auto it = Handlers().find({window, message});
    if (it != Handlers().end())
        return it->second(window, message, wParam, lParam);
    auto c = ClassHandlers().find(message);
    if (c != ClassHandlers().end())
        return c->second(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// The messages of one window (or all windows with null), in order.
inline std::vector<UINT> MessagesOf(HWND window, std::initializer_list<UINT> only = {})
{
    std::vector<UINT> out;
    for (const Received& r : Log())
        if ((!window || r.window == window) &&
            (only.size() == 0 || std::find(only.begin(), only.end(), r.message) != only.end()))
            out.push_back(r.message);
    return out;
}

inline int CountOf(HWND window, UINT message)
{
    int n = 0;
    for (const Received& r : Log())
        if (r.window == window && r.message == message)
            ++n;
    return n;
}

inline const Received* LastOf(HWND window, UINT message)
{
    for (auto it = Log().rbegin(); it != Log().rend(); ++it)
        if (it->window == window && it->message == message)
            return &*it;
    return nullptr;
}

// The notification codes a parent received from a control, in order.
inline std::vector<int> CommandsFrom(HWND parent, HWND control)
{
    std::vector<int> out;
    for (const Received& r : Log())
        if (r.window == parent && r.message == WM_COMMAND && reinterpret_cast<HWND>(r.lParam) == control)
            out.push_back(HIWORD(r.wParam));
    return out;
}

// A window's text (up to 512 bytes).
inline std::string WindowText(HWND window)
{
    char buffer[512] = {};
    GetWindowTextA(window, buffer, sizeof buffer);
    return buffer;
}

// The colour of a pixel of a top-level window as it renders.
inline COLORREF RenderedPixel(HWND top, int x, int y)
{
    WindowPicture picture;
    EXPECT_TRUE(RenderWindow(top, &picture));
    return picture.Pixel(x, y);
}

// A driver, a recording class and a clean log for each test.
class WindowTest : public ::testing::Test {
protected:
    static constexpr const char* kClass = "RecordingWindow";
    static constexpr const char* kDoubleClickClass = "RecordingWindowDbl";

    void SetUp() override
    {
        Log().clear();
        Handlers().clear();
        ClassHandlers().clear();
        static bool registered = [] {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = RecordingProc;
            wc.lpszClassName = kClass;
            wc.cbWndExtra = 2 * sizeof(LONG_PTR);
            wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
            RegisterClassExA(&wc);
            wc.lpszClassName = kDoubleClickClass;
            wc.style = CS_DBLCLKS;
            RegisterClassExA(&wc);
            return true;
        }();
        (void)registered;
    }

    void TearDown() override
    {
        // Handlers may capture a test's locals: none runs once the body is over.
        Handlers().clear();
        ClassHandlers().clear();
        for (HWND w : m_created)
            if (IsWindow(w))
                DestroyWindow(w);
        driver.Pump();
    }

    HWND Top(int x, int y, int cx, int cy, DWORD style = WS_POPUP | WS_VISIBLE, HWND owner = nullptr,
             DWORD exStyle = 0, const char* cls = kClass)
    {
        HWND w = CreateWindowExA(exStyle, cls, "top", style, x, y, cx, cy, owner, nullptr, nullptr, nullptr);
        m_created.push_back(w);
        return w;
    }

    HWND Child(HWND parent, int id, int x, int y, int cx, int cy, DWORD style = WS_CHILD | WS_VISIBLE,
               const char* cls = kClass)
    {
        return CreateWindowExA(0, cls, "child", style, x, y, cx, cy, parent,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    }

    WindowTestDriver driver{800, 600};
    std::vector<HWND> m_created;
};
