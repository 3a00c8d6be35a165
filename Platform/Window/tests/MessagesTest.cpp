// Message queues: sending within and across threads, posting, retrieval
// order and filters, quitting nested loops, timers, hooks.
#include "WindowTestSupport.h"
#include "Platform/Window/InputInjection.h"
#include "Platform/Window/WindowState.h"
#include "tests/support/TestWindows.h"

#include <atomic>
#include <future>
#include <thread>

using MessagesTest = WindowTest;

namespace {

// Holds the worker inside WM_USER + 4 after it has replied. The test sets it only once SendMessage
// has returned, so the 7 can't have come from the procedure's own return.
std::atomic<bool> g_replied{false};

// Windows of a worker thread answer without touching the shared log.
LRESULT CALLBACK EchoProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_USER + 1: return static_cast<LRESULT>(wp * 2);
    case WM_USER + 2: // ask the sender's window back while it waits for us
        // lp carries the asking window, whose thread is blocked in its own SendMessage, so this
        // inner send is answered only if a waiting sender serves incoming sends. With wp = 1 the
        // asker gives 1 + 100 and this returns 102.
        return SendMessageA(reinterpret_cast<HWND>(lp), WM_USER + 3, wp, 0) + 1;
    case WM_USER + 4:
        ReplyMessage(7);
        while (!g_replied)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 9;
    case WM_USER + 5: std::this_thread::sleep_for(std::chrono::milliseconds(300)); return 1;
    default: return DefWindowProcA(w, m, wp, lp);
    }
}

// A thread with one window and a message loop.
class Worker {
public:
    // Returns only when the thread has stored its id and window handle. The window is made on the
    // new thread because messages are served by the thread that created their window.
    Worker()
    {
        static bool registered = [] {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = EchoProc;
            wc.lpszClassName = "EchoWindow";
            return RegisterClassExA(&wc) != 0;
        }();
        (void)registered;
        std::promise<void> ready;
        auto started = ready.get_future();
        // ready is a local of the constructor captured by reference: the wait below must stay, or
        // the thread could use it after it is gone.
        m_thread = std::thread([this, &ready] {
            m_threadId = GetCurrentThreadId();
            m_window = CreateWindowExA(0, "EchoWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
            ready.set_value();
            MSG msg;
            while (GetMessageA(&msg, nullptr, 0, 0) > 0)
                DispatchMessageA(&msg);
            DestroyWindow(m_window);
        });
        started.wait();
    }
    ~Worker() { Stop(); }
    // May be called again, as the destructor does after an explicit Stop: once joined, the thread
    // is no longer joinable. WM_QUIT makes the thread's GetMessage return 0.
    void Stop()
    {
        if (m_thread.joinable()) {
            PostThreadMessageA(m_threadId, WM_QUIT, 0, 0);
            m_thread.join();
        }
    }
    HWND Window() const { return m_window; }

private:
    std::thread m_thread;
    DWORD m_threadId = 0;
    HWND m_window = nullptr;
};

} // namespace

TEST_F(MessagesTest, ASendFromAWorkerIsServedInsideANestedLoop)
{
    HWND w = Top(0, 0, 10, 10);
    Handlers()[{w, WM_USER + 1}] = [](HWND, UINT, WPARAM wp, LPARAM) -> LRESULT { return wp * 2; };
    std::atomic<LRESULT> answer{0};
    std::thread worker([&] {
        answer = SendMessageA(w, WM_USER + 1, 21, 0);
        // Runs only after the send has been answered. A sent message is dispatched inside
        // GetMessage and never returned by it, so this posted one is what lets the loop below end.
        PostMessageA(w, WM_USER + 2, 0, 0);
    });
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        DispatchMessageA(&msg);
        if (msg.message == WM_USER + 2)
            break;
    }
    worker.join();
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(CountOf(w, WM_USER + 1), 1);
}

TEST_F(MessagesTest, ASenderServesWhatIsSentToItWhileItWaits)
{
    Worker worker;
    HWND mine = Top(0, 0, 10, 10);
    Handlers()[{mine, WM_USER + 3}] = [](HWND, UINT, WPARAM wp, LPARAM) -> LRESULT { return wp + 100; };
    EXPECT_EQ(SendMessageA(worker.Window(), WM_USER + 1, 5, 0), 10);
    EXPECT_EQ(SendMessageA(worker.Window(), WM_USER + 2, 1, reinterpret_cast<LPARAM>(mine)), 102);
    EXPECT_EQ(CountOf(mine, WM_USER + 3), 1);

    g_replied = false;
    EXPECT_EQ(SendMessageA(worker.Window(), WM_USER + 4, 0, 0), 7) << "ReplyMessage answered early";
    g_replied = true;

    DWORD_PTR result = 0;
    // The sender gives up after 30 ms while the worker is still in its 300 ms sleep. The next send
    // therefore waits out the rest of that sleep before it gets 4 * 2 = 8.
    EXPECT_FALSE(SendMessageTimeoutA(worker.Window(), WM_USER + 5, 0, 0, SMTO_NORMAL, 30, &result));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_TRUE(SendMessageTimeoutA(worker.Window(), WM_USER + 1, 4, 0, SMTO_NORMAL, 5000, &result));
    EXPECT_EQ(result, 8u);

    HWND gone = worker.Window();
    worker.Stop();
    EXPECT_EQ(SendMessageA(gone, WM_USER + 1, 5, 0), 0) << "the thread and its window are gone";
}

namespace {

// Counts the WM_USER + 9 messages that reach the window. The test expects 1 from two sends: the
// first timed out but stayed queued, the second was never queued.
std::atomic<int> g_stuckServed{0};

LRESULT CALLBACK StuckProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_USER + 9) {
        ++g_stuckServed;
        return 1;
    }
    return DefWindowProcA(w, m, wp, lp);
}

} // namespace

TEST_F(MessagesTest, AbortIfHungSkipsAThreadThatStoppedLookingAtItsQueue)
{
    g_stuckServed = 0;
    std::atomic<bool> release{false};
    std::promise<HWND> created;
    std::thread owner([&] {
        HWND window = testwindows::CreatePopup("StuckWindow", StuckProc);
        MSG msg;
        // Marks the thread's last look at its queue, from which the 5000 ms to being hung are
        // counted. It has to come before the handle is handed over to the test.
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        created.set_value(window);
        while (!release) // busy: neither looking at the queue nor waiting for it
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // PeekMessage also delivers waiting sent messages to the window procedure, so the
        // timed-out WM_USER + 9 is counted here even if no posted message is returned.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        DestroyWindow(window);
    });
    HWND window = created.get_future().get();
    DWORD_PTR result = 0;
    // Not hung yet: the message waits out the time-out and stays queued.
    EXPECT_FALSE(IsHungAppWindow(window));
    EXPECT_FALSE(SendMessageTimeoutA(window, WM_USER + 9, 0, 0, SMTO_ABORTIFHUNG, 10, &result));
    driver.Clock().Advance(5000);
    EXPECT_TRUE(IsHungAppWindow(window));
    // Hung: given up at once, nothing sent.
    EXPECT_FALSE(SendMessageTimeoutA(window, WM_USER + 9, 0, 0, SMTO_ABORTIFHUNG, 20000, &result));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    release = true;
    owner.join();
    EXPECT_EQ(g_stuckServed, 1);

    // A thread that waits for its messages is never hung.
    Worker waiting;
    driver.Clock().Advance(60000);
    // The constructor of Worker can return before its thread has reached GetMessage, so the thread
    // may look hung for a moment. The cap keeps a failure to a few seconds.
    for (int i = 0; i < 2000 && IsHungAppWindow(waiting.Window()); ++i) // until it waits again
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(IsHungAppWindow(waiting.Window()));
    EXPECT_TRUE(SendMessageTimeoutA(waiting.Window(), WM_USER + 1, 3, 0, SMTO_ABORTIFHUNG, 5000, &result));
    EXPECT_EQ(result, 6u);
}

TEST_F(MessagesTest, RetrievalTakesPostedThenInputThenQuitThenPaintThenTimers)
{
    HWND w = Top(0, 0, 100, 100);
    driver.Pump();
    // The timer is raised first and the posted message last, so the expected order can't come from
    // the order of arrival.
    SetTimer(w, 1, 10, nullptr);
    driver.Clock().Advance(20);
    InvalidateRect(w, nullptr, TRUE);
    InjectMouseMove(POINT{50, 50});
    PostQuitMessage(3);
    PostMessageA(w, WM_USER, 0, 0);
    std::vector<UINT> order;
    MSG msg;
    while (order.size() < 6 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        order.push_back(msg.message);
        // PeekMessage returns TRUE for WM_QUIT too, but that belongs to no window. WM_PAINT must
        // be dispatched: it stays pending until the window is validated and would hold back the
        // timer.
        if (msg.message != WM_QUIT)
            DispatchMessageA(&msg);
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_MOUSEMOVE, WM_QUIT, WM_PAINT, WM_TIMER}));
    KillTimer(w, 1);
}

// A display holding a typed word gives its keys one per run of its pump, as
// the presentation does; the thread takes them all in one look at its queue
// (it does not wait a poll period for each key). A loop looking only for
// other messages meanwhile does not draw the later keys in ahead of those
// waiting (their shift state would overtake them).
TEST_F(MessagesTest, KeysWaitingAtTheDisplayComeInOneLook)
{
    HWND w = Top(0, 0, 100, 100);
    SetForegroundWindow(w);
    SetFocus(w);
    driver.Pump();
    int waiting = 20;
    // Each run offers one key and counts it as gone only if the injection took it. The lambda
    // captures locals, so it is taken out again before the test ends.
    winsys::SetDisplayPump([&] {
        if (waiting > 0 && InjectKey('A', true))
            --waiting;
    });
    MSG msg;
    // The filter lets no key through, so the first key stays in the queue and has to stop the pump
    // from bringing the rest: at most 2 of the 20 may come in.
    for (int look = 0; look < 20; ++look)
        PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_REMOVE);
    EXPECT_LE(20 - waiting, 2) << "keys drawn in while a key waited";
    int keys = 0, looksWithKeys = 0;
    for (int look = 0; look < 2000 && keys < 20; ++look) {
        int taken = 0;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            taken += msg.message == WM_KEYDOWN;
            DispatchMessageA(&msg);
        }
        keys += taken;
        looksWithKeys += taken > 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    winsys::SetDisplayPump(nullptr);
    EXPECT_EQ(keys, 20);
    EXPECT_EQ(looksWithKeys, 1);
}

TEST_F(MessagesTest, FiltersSelectByWindowAndRange)
{
    HWND top = Top(0, 0, 100, 100);
    HWND child = Child(top, 1, 0, 0, 10, 10);
    HWND other = Top(0, 0, 10, 10);
    driver.Pump();
    PostMessageA(other, WM_USER + 1, 0, 0);
    PostMessageA(child, WM_USER + 2, 0, 0);
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 3, 0, 0);
    PostMessageA(top, WM_APP, 0, 0);

    MSG msg;
    // Peeked without removing, so the child's message is still there for the last step. The
    // earlier post to other is skipped.
    ASSERT_TRUE(PeekMessageA(&msg, top, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.hwnd, child) << "a window filter takes the window's children too";
    ASSERT_TRUE(PeekMessageA(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 3));
    EXPECT_EQ(msg.hwnd, nullptr);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, top);
    EXPECT_FALSE(PeekMessageA(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, other) << "posted order otherwise";
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, child);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

namespace {

// A modal loop in the manner of the class library: on WM_QUIT it passes the
// quit on to the loops outside it.
int RunLoop(int depth, std::vector<int>& ended)
{
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_USER + 9)
            RunLoop(depth + 1, ended);
        else if (msg.message == WM_USER + 10)
            PostQuitMessage(5);
        else
            DispatchMessageA(&msg);
    }
    // GetMessage consumed the quit, so the loop outside sees it only if it is posted again with
    // the same code. The outermost loop must not do so, or a stray WM_QUIT would end the thread's
    // next loop.
    if (depth > 0)
        PostQuitMessage(static_cast<int>(msg.wParam));
    ended.push_back(depth);
    return static_cast<int>(msg.wParam);
}

} // namespace

TEST_F(MessagesTest, PostQuitMessageEndsEveryNestedLoop)
{
    // Two openings give depths 1 and 2, and the third message is then read at depth 2: quit code 5
    // ends 2, then 1, then 0.
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 9, 0, 0);
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 9, 0, 0);
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 10, 0, 0);
    std::vector<int> ended;
    EXPECT_EQ(RunLoop(0, ended), 5);
    EXPECT_EQ(ended, (std::vector<int>{2, 1, 0}));
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "the last loop took the quit";
    EXPECT_FALSE(driver.Stalled());
}

namespace {

std::vector<std::pair<UINT_PTR, DWORD>> g_ticks;
void CALLBACK OnTick(HWND, UINT, UINT_PTR id, DWORD time) { g_ticks.emplace_back(id, time); }

} // namespace

TEST_F(MessagesTest, TimersFireOnTheVirtualClock)
{
    HWND w = Top(0, 0, 10, 10);
    EXPECT_EQ(SetTimer(w, 7, 100, nullptr), 7u);
    driver.Advance(1000);
    EXPECT_EQ(CountOf(w, WM_TIMER), 10);
    EXPECT_EQ(LastOf(w, WM_TIMER)->wParam, 7u);

    // Setting the same timer again starts its period anew.
    Log().clear();
    driver.Advance(50);
    // Set again at 50, the timer is next due at 150. With the old period kept it would have fired
    // at 100, inside the 99 advanced below.
    SetTimer(w, 7, 100, nullptr);
    driver.Advance(99);
    EXPECT_EQ(CountOf(w, WM_TIMER), 0);
    driver.Advance(1);
    EXPECT_EQ(CountOf(w, WM_TIMER), 1);
    EXPECT_TRUE(KillTimer(w, 7));
    EXPECT_FALSE(KillTimer(w, 7));
    driver.Advance(500);
    EXPECT_EQ(CountOf(w, WM_TIMER), 1);

    g_ticks.clear();
    const UINT_PTR id = SetTimer(nullptr, 0, 50, OnTick);
    EXPECT_NE(id, 0u);
    EXPECT_NE(SetTimer(nullptr, 0, 50, OnTick), id) << "thread timers get ids of their own";
    // Takes the second timer's id to be the next number. Were that timer still running, the size
    // check below would find 4 ticks instead of 2.
    KillTimer(nullptr, id + 1);
    const DWORD start = GetTickCount();
    driver.Advance(120);
    ASSERT_EQ(g_ticks.size(), 2u);
    // The time passed is when the tick was due, 50 after start, not the end of the 120 advanced.
    EXPECT_EQ(g_ticks[0], std::make_pair(id, start + 50));
    EXPECT_TRUE(KillTimer(nullptr, id));

    SetTimer(w, 1, 10, nullptr);
    DestroyWindow(w);
    Log().clear();
    driver.Advance(100);
    EXPECT_TRUE(Log().empty()) << "a destroyed window's timers go with it";
}

namespace {

HHOOK g_first = nullptr, g_second = nullptr;
std::vector<std::string> g_hookLog;
WNDPROC g_menuPrevious = nullptr;

LRESULT CALLBACK BorderlessProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_USER + 20)
        return 20;
    return CallWindowProcA(g_menuPrevious, w, m, wp, lp);
}

LRESULT CALLBACK FirstHook(int code, WPARAM wp, LPARAM lp)
{
    const auto* cwp = reinterpret_cast<const CWPSTRUCT*>(lp);
    if (code == HC_ACTION && cwp->message == WM_CREATE) {
        char name[16] = {};
        GetClassNameA(cwp->hwnd, name, sizeof name);
        g_hookLog.push_back(std::string("first:") + name);
        // Subclassing twice would store BorderlessProc as its own predecessor, and CallWindowProc
        // would then recurse without end.
        if (std::string(name) == "HookTarget" &&
            GetWindowLongPtrA(cwp->hwnd, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(BorderlessProc))
            g_menuPrevious = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(cwp->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BorderlessProc)));
    }
    return CallNextHookEx(g_first, code, wp, lp);
}

LRESULT CALLBACK SecondHook(int code, WPARAM wp, LPARAM lp)
{
    if (reinterpret_cast<const CWPSTRUCT*>(lp)->message == WM_CREATE)
        g_hookLog.push_back("second");
    // Passing the call on is what lets the older FirstHook run; without it neither its log entry
    // nor the subclassing would happen.
    return CallNextHookEx(g_second, code, wp, lp);
}

} // namespace

TEST_F(MessagesTest, ACallWndProcHookSeesCreationAndMaySubclass)
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "HookTarget";
    RegisterClassExA(&wc);
    g_hookLog.clear();
    g_first = SetWindowsHookExA(WH_CALLWNDPROC, FirstHook, nullptr, GetCurrentThreadId());
    g_second = SetWindowsHookExA(WH_CALLWNDPROC, SecondHook, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(g_first && g_second);
    HWND w = CreateWindowExA(0, "HookTarget", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(g_hookLog, (std::vector<std::string>{"second", "first:HookTarget"})) << "newest hook first";
    EXPECT_EQ(SendMessageA(w, WM_USER + 20, 0, 0), 20) << "the hook subclassed the new window";
    EXPECT_EQ(CountOf(w, WM_CREATE), 1) << "the window procedure still got WM_CREATE";
    EXPECT_TRUE(UnhookWindowsHookEx(g_second));
    EXPECT_TRUE(UnhookWindowsHookEx(g_first));
    EXPECT_FALSE(UnhookWindowsHookEx(g_first));
    DestroyWindow(w);
    UnregisterClassA("HookTarget", nullptr);
}

TEST_F(MessagesTest, AnUnansweredPaintDoesNotComeBackForever)
{
    HWND w = Top(0, 0, 50, 50);
    driver.Pump();
    // Answers without BeginPaint or ValidateRect, so the handler itself leaves the update region
    // as it was. The test still expects a single WM_PAINT and an empty region after the pump.
    Handlers()[{w, WM_PAINT}] = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; };
    InvalidateRect(w, nullptr, FALSE);
    Log().clear();
    driver.Pump();
    EXPECT_EQ(CountOf(w, WM_PAINT), 1);
    RECT r;
    EXPECT_FALSE(GetUpdateRect(w, &r, FALSE));
}

TEST_F(MessagesTest, AScriptedNestedLoopRunsItsActionsAndEnds)
{
    HWND w = Top(0, 0, 50, 50);
    std::vector<int> ended;
    // Each action waits until the loop has run out of messages, so the first one's post is
    // retrieved before the second posts the quit. Without them GetMessage would have nothing to
    // return.
    driver.WhenIdle([&] { PostMessageA(w, WM_USER + 30, 0, 0); });
    driver.WhenIdle([&] { PostQuitMessage(4); });
    EXPECT_EQ(RunLoop(0, ended), 4);
    EXPECT_EQ(CountOf(w, WM_USER + 30), 1);
    EXPECT_FALSE(driver.Stalled());
}
