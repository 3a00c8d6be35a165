// Drives windows from tests: input by window or control id, message
// pumping, and time on a virtual clock. The driver belongs to the thread
// that owns the windows under test.
//
// Input methods inject the events and pump the calling thread's messages
// after each, so handlers have run when they return. Inside a nested
// message loop (a handler that runs a modal loop) use WhenIdle: its actions
// run, one each time the loop runs out of messages, and inject without
// pumping so that the loop itself dispatches what they cause.
#pragma once

#include "Platform/Kernel/WinClock.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/InputInjection.h"

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class WindowTestDriver {
public:
    // Installs a virtual clock (starting at 0) and sets the screen size;
    // the destructor puts the previous clock back.
    explicit WindowTestDriver(int screenWidth = 1024, int screenHeight = 768);
    ~WindowTestDriver();
    WindowTestDriver(const WindowTestDriver&) = delete;
    WindowTestDriver& operator=(const WindowTestDriver&) = delete;

    VirtualClock& Clock() { return m_clock; }

    // Dispatches everything queued for the calling thread (sent, posted,
    // input, paints, due timers) until nothing is left; returns how many
    // messages were dispatched. A WM_QUIT stops it and stays queued.
    int Pump();
    // Lets virtual time pass, stopping at every due timer and hover to pump.
    void Advance(DWORD milliseconds);
    // When set, a message loop that would wait with only timers pending
    // jumps the clock to the next of them instead.
    void SetAutoAdvance(bool on) { m_autoAdvance = on; }
    // Runs each action when a message loop of this thread has nothing to do.
    void WhenIdle(std::function<void()> action);
    // True when a message loop waited two seconds (real time) with no
    // message, action or timer; the driver then posted WM_QUIT so that the
    // test does not hang.
    bool Stalled() const { return m_stalled; }
    // Called for each message before it is translated and dispatched;
    // returning true swallows it (the class library's PreTranslateMessage).
    void SetPreTranslate(std::function<bool(MSG&)> filter) { m_preTranslate = std::move(filter); }

    // Mouse input at a client point of a window (its centre by default).
    // Each returns the window that received the button press, or null.
    HWND Click(HWND window, MouseButton button = MouseButton::Left);
    HWND Click(HWND window, POINT client, MouseButton button = MouseButton::Left);
    HWND DoubleClick(HWND window, POINT client);
    HWND Drag(HWND window, POINT fromClient, POINT toClient, int steps = 4);
    HWND MoveMouse(HWND window, POINT client);
    HWND MoveMouseToScreen(POINT screen);
    HWND Wheel(HWND window, int delta);
    // The same on a control found by id among the descendants of a window.
    HWND ClickControl(HWND parent, int id);
    static HWND FindControl(HWND parent, int id);

    // Keys: a press is down and up, with the modifiers (MOD_SHIFT,
    // MOD_CONTROL, MOD_ALT) held around it.
    HWND Press(UINT virtualKey, UINT modifiers = 0);
    HWND KeyDown(UINT virtualKey);
    HWND KeyUp(UINT virtualKey);
    // Types text into the focus window: keys where the keyboard has them,
    // WM_CHAR for the other bytes.
    void Type(const std::string& text);

    bool SavePng(HWND window, const std::string& path) { return SaveWindowPng(window, path.c_str()); }

    // Popup menus (MenuTestDriver.cpp). Each acts, when a message loop next
    // idles, on the popup menu open then: it clicks its way through the
    // submenus to the item with the command id, or with the item texts
    // (without "&" and accelerator) level by level; or it clicks outside
    // the menu; or it presses keys. A missing item dismisses the menu and
    // counts in MenuMisses().
    void ChooseMenuItem(UINT commandId);
    void ChooseMenuPath(std::vector<std::string> texts);
    void DismissMenu();
    void PressInMenu(std::vector<UINT> keys);
    int MenuMisses() const { return m_menuMisses; }

private:
    HWND Inject(const std::function<HWND()>& event);
    bool OnIdle();
    // One click toward the menu item that `path` finds (positions from the
    // open root menu); runs again until the item itself was clicked.
    void StepTowardMenuItem(std::function<std::vector<std::pair<HMENU, int>>(HMENU)> path);
    void ClickAtScreen(POINT screen);
    void ClickOutsideMenus();
    int m_menuMisses = 0;

    VirtualClock m_clock;
    PlatformClock* m_previousClock;
    std::deque<std::function<void()>> m_idleActions;
    std::function<bool(MSG&)> m_preTranslate;
    bool m_autoAdvance = false;
    bool m_stalled = false;
    int m_idleDepth = 0;
    uint64_t m_retrievedAtIdle = 0;
    std::chrono::steady_clock::time_point m_idleSince{};
    static constexpr std::chrono::seconds kStallTime{2};
};
