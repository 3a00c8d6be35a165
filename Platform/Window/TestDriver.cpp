/*
 * Plays mouse, keyboard and time input to windows on the calling thread and runs their handlers
 * through an ordinary message loop. The constructor swaps in a virtual clock and an idle handler,
 * and the destructor takes both out again. Mouse and key methods go through Inject, which pumps
 * the queue unless an idle action is running. When a loop runs dry, OnIdle runs a queued action,
 * or moves the clock if allowed, or watches for a stall.
 */
#include "Platform/Window/TestDriver.h"

#include "Platform/Window/WindowState.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

using namespace winsys;

WindowTestDriver::WindowTestDriver(int screenWidth, int screenHeight) : m_previousClock(&CurrentClock())
{
    SetPlatformClock(&m_clock);
    SetScreenSize(screenWidth, screenHeight);
    SetIdleHandler([this] { return OnIdle(); });
}

WindowTestDriver::~WindowTestDriver()
{
    // A quit left in this thread's queue (one that ended a stalled loop, or
    // one nothing took) would end the next test's first message loop.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    // The handler captures this and the platform uses m_clock, so both must be unhooked before the
    // members are destroyed.
    SetIdleHandler(nullptr);
    SetPlatformClock(m_previousClock);
}

int WindowTestDriver::Pump()
{
    int count = 0;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Posted again, with its exit code, for the loop outside. The break is needed, since
            // the next PeekMessageA could take the same quit again.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (m_preTranslate && m_preTranslate(msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        ++count;
    }
    return count;
}

void WindowTestDriver::Advance(DWORD milliseconds)
{
    const uint64_t end = m_clock.NowMs() + milliseconds;
    // From 100, Advance(250) ends at 350. A timer due at 200 moves the clock by 100, and the next
    // round's Pump dispatches it. If the next due time is then 400, the loop ends and the clock
    // goes on to 350. A timer due exactly at 350 still runs.
    for (;;) {
        Pump();
        const uint64_t next = NextDueTime();
        // A due time no retrieval serves (left by windows of an earlier
        // driver) must not hold the clock back once the span is over.
        if (next > end || m_clock.NowMs() >= end)
            break;
        // Pumping leaves nothing due; the step of 1 only guards against a
        // timer that no retrieval takes.
        m_clock.Advance(next > m_clock.NowMs() ? next - m_clock.NowMs() : 1);
        WakeAllQueues();
    }
    if (end > m_clock.NowMs())
        m_clock.Advance(end - m_clock.NowMs());
    WakeAllQueues();
    Pump();
}

void WindowTestDriver::WhenIdle(std::function<void()> action) { m_idleActions.push_back(std::move(action)); }

bool WindowTestDriver::OnIdle()
{
    if (!m_idleActions.empty()) {
        // Taken off the queue before it runs: an action may open a nested loop, whose idling must
        // get the next action and not this one again. Such nesting is why m_idleDepth is a count
        // and not a flag.
        auto action = std::move(m_idleActions.front());
        m_idleActions.pop_front();
        ++m_idleDepth;
        action();
        --m_idleDepth;
        return true;
    }
    const uint64_t next = NextDueTime();
    if (next != UINT64_MAX && m_autoAdvance) {
        if (next > m_clock.NowMs())
            m_clock.Advance(next - m_clock.NowMs());
        return true;
    }
    // Nothing due on this thread (a timer on the stopped virtual clock, such
    // as a caret's blink, never falls due by itself): other threads may
    // still post or send.
    // Only a long wait without any message ends the loop, so that a test
    // whose script falls short fails instead of hanging.
    const uint64_t retrieved = RetrievedCount();
    const auto now = std::chrono::steady_clock::now();
    // A changed retrieval count means messages still flow, so the wait is measured afresh from
    // now. It is measured in real time because the virtual clock does not move by itself.
    if (retrieved != m_retrievedAtIdle || m_idleSince == std::chrono::steady_clock::time_point{}) {
        m_retrievedAtIdle = retrieved;
        m_idleSince = now;
        return false;
    }
    if (now - m_idleSince < kStallTime)
        return false;
    fprintf(stderr, "WindowTestDriver: a message loop waits for input that nothing provides\n");
    m_stalled = true;
    m_idleSince = {};
    PostQuitMessage(-1);
    return true;
}

HWND WindowTestDriver::Inject(const std::function<HWND()>& event)
{
    HWND target = event();
    if (m_idleDepth == 0)
        Pump();
    return target;
}

HWND WindowTestDriver::MoveMouseToScreen(POINT screen)
{
    return Inject([&] { return InjectMouseMove(screen); });
}

HWND WindowTestDriver::MoveMouse(HWND window, POINT client)
{
    ClientToScreen(window, &client);
    return MoveMouseToScreen(client);
}

namespace {

POINT Centre(HWND window)
{
    RECT r{};
    GetClientRect(window, &r);
    return POINT{r.right / 2, r.bottom / 2};
}

} // namespace

HWND WindowTestDriver::Click(HWND window, MouseButton button) { return Click(window, Centre(window), button); }

HWND WindowTestDriver::Click(HWND window, POINT client, MouseButton button)
{
    if (!IsWindow(window))
        return nullptr;
    // Fixed before any input, so the release lands on the same screen point as the press even if a
    // handler moves or destroys the window.
    POINT screen = client;
    ClientToScreen(window, &screen);
    MoveMouseToScreen(screen);
    HWND target = Inject([&] { return InjectMouseButton(button, true, screen); });
    Inject([&] { return InjectMouseButton(button, false, screen); });
    return target;
}

HWND WindowTestDriver::DoubleClick(HWND window, POINT client)
{
    HWND first = Click(window, client);
    Click(window, client);
    return first;
}

HWND WindowTestDriver::Drag(HWND window, POINT fromClient, POINT toClient, int steps)
{
    if (!IsWindow(window))
        return nullptr;
    POINT from = fromClient, to = toClient;
    ClientToScreen(window, &from);
    ClientToScreen(window, &to);
    MoveMouseToScreen(from);
    HWND target = Inject([&] { return InjectMouseButton(MouseButton::Left, true, from); });
    // At least one move is made. Multiplying before dividing lands the last step exactly on the
    // end: x from 10 to 21 in 4 steps gives 12, 15, 18, 21.
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i)
        MoveMouseToScreen(POINT{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    Inject([&] { return InjectMouseButton(MouseButton::Left, false, to); });
    return target;
}

HWND WindowTestDriver::Wheel(HWND window, int delta)
{
    POINT screen = Centre(window);
    ClientToScreen(window, &screen);
    return Inject([&] { return InjectMouseWheel(delta, screen); });
}

HWND WindowTestDriver::FindControl(HWND parent, int id)
{
    // A direct child wins over a deeper one with the same id; after that the search goes depth
    // first.
    if (HWND direct = GetDlgItem(parent, id))
        return direct;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (HWND found = FindControl(child, id))
            return found;
    return nullptr;
}

HWND WindowTestDriver::ClickControl(HWND parent, int id)
{
    HWND control = FindControl(parent, id);
    return control ? Click(control) : nullptr;
}

HWND WindowTestDriver::KeyDown(UINT virtualKey)
{
    return Inject([&] { return InjectKey(virtualKey, true); });
}

HWND WindowTestDriver::KeyUp(UINT virtualKey)
{
    return Inject([&] { return InjectKey(virtualKey, false); });
}

HWND WindowTestDriver::Press(UINT virtualKey, UINT modifiers)
{
    // Pressed in this order and released in reverse: Ctrl+Shift+A is Ctrl down, Shift down, A
    // down, A up, Shift up, Ctrl up.
    const std::pair<UINT, UINT> held[] = {{MOD_CONTROL, VK_CONTROL}, {MOD_ALT, VK_MENU}, {MOD_SHIFT, VK_SHIFT}};
    for (auto& [flag, key] : held)
        if (modifiers & flag)
            KeyDown(key);
    HWND target = KeyDown(virtualKey);
    KeyUp(virtualKey);
    for (auto it = std::rbegin(held); it != std::rend(held); ++it)
        if (modifiers & it->first)
            KeyUp(it->second);
    return target;
}

void WindowTestDriver::Type(const std::string& text)
{
    for (char c : text) {
        const SHORT scan = VkKeyScanA(c);
        // -1 has all bits set, so it must be caught before the masks below. Otherwise the low byte
        // is the key and the bits above it the modifiers: 0x141 is key 0x41 with Shift, a capital
        // A.
        if (scan == -1) {
            Inject([&] { return InjectChar(static_cast<unsigned char>(c)); });
            continue;
        }
        const UINT modifiers = ((scan & 0x100) ? MOD_SHIFT : 0) | ((scan & 0x200) ? MOD_CONTROL : 0);
        Press(static_cast<UINT>(scan & 0xFF), modifiers);
    }
}
