// Message queues: sending within and across threads, posting, retrieval
// with filters, dispatch, hooks, timers and the quit message.
#include "Platform/Window/WindowState.h"

#include "Platform/Kernel/WinClock.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <strings.h>

using namespace winsys;

namespace {

// Moves messages between threads through one ThreadQueue per thread. A send within a thread calls
// the window procedure through Deliver; a send to another thread queues a SentMessage there and
// waits for Reply, serving its own incoming sends meanwhile. Retrieval repeats Fetch, which serves
// sent messages and then looks for posted ones, input, quit, painting and timers, and sleeps in
// WaitForInput when it finds none. The user lock guards windows, hooks and timers, the queue's
// mutex its message lists and quit state. Where both are held the user lock is taken first, and
// window, hook and timer procedures are called after these locks are released.
constexpr size_t kPostedLimit = 10000;

// The first answer counts. After ReplyMessage has answered early, the call ServeOne makes when the
// procedure returns does nothing.
void Reply(SentMessage& message, LRESULT result)
{
    if (message.done)
        return;
    // Nobody waits for a message of SendNotifyMessageA, so there is no result to hand over and no
    // thread to wake.
    if (!message.sender) {
        message.done = true;
        return;
    }
    {
        // SendAcross tests `done` under this same mutex, so the sender cannot see it set before
        // the result is there, nor miss the wake-up between its test and its wait.
        std::lock_guard<std::mutex> guard(message.sender->mutex);
        message.result = result;
        message.done = true;
    }
    message.sender->Wake();
}

void ServeOne(ThreadQueue& queue, const std::shared_ptr<SentMessage>& message)
{
    LRESULT result = 0;
    // The procedure may send to another thread and serve a further message while it waits, so
    // calls nest. Restoring the outer message keeps InSendMessage and ReplyMessage right for the
    // outer procedure.
    SentMessage* outer = queue.current;
    queue.current = message.get();
    if (auto w = FindShared(message->window); w && w->threadId == queue.threadId)
        result = Deliver(w, message->message, message->wParam, message->lParam);
    queue.current = outer;
    // Answered even when the window is gone, with 0, because the sender would otherwise go on
    // waiting.
    Reply(*message, result);
}

// The hooks of one kind installed by the calling thread, newest first,
// starting after `after` (from the first when null).
std::vector<Hook> HooksAfter(int kind, HHOOK after)
{
    // Copies are returned so that the procedures run without the lock and may install or remove
    // hooks themselves. When `after` is no longer in the list the result is empty.
    std::vector<Hook> found;
    auto queue = CurrentQueue();
    UserLock user = LockUser();
    bool started = after == nullptr;
    for (const Hook& hook : queue->hooks) {
        if (!started) {
            started = hook.handle == after;
            continue;
        }
        if (hook.kind == kind)
            found.push_back(hook);
    }
    return found;
}

bool HasHooks(ThreadQueue& queue, int kind)
{
    UserLock user = LockUser();
    for (const Hook& hook : queue.hooks)
        if (hook.kind == kind)
            return true;
    return false;
}

bool IsVirtualClock() { return dynamic_cast<VirtualClock*>(&CurrentClock()) != nullptr; }

MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Time and cursor position are those of posting, not of retrieval; GetMessageTime and
    // GetMessagePos later report them.
    POINT cursor;
    {
        UserLock user = LockUser();
        cursor = State().cursorPos;
    }
    return MSG{window, message, wParam, lParam, GetTickCount(), cursor};
}

// Does a message for `target` pass the window filter of a retrieval?
bool PassesWindowFilter(HWND target, HWND filter)
{
    if (!filter)
        return true;
    // The filter -1 lets through only messages without a window, those of PostThreadMessageA.
    if (filter == reinterpret_cast<HWND>(-1))
        return target == nullptr;
    if (target == filter)
        return true;
    // The window map is read without locking here, so the caller must hold the user lock, as Fetch
    // does. A filter window also admits messages for its descendants.
    UserState& s = State();
    auto t = s.windows.find(target), f = s.windows.find(filter);
    return t != s.windows.end() && f != s.windows.end() && IsDescendant(f->second.get(), t->second.get());
}

bool InRange(UINT message, UINT low, UINT high)
{
    // Two zeros mean no filter; otherwise both ends are included.
    return (low == 0 && high == 0) || (message >= low && message <= high);
}

// Turns a due hover of the calling thread into a posted WM_MOUSEHOVER.
void PostDueHover(ThreadQueue& queue)
{
    MSG hover{};
    {
        UserLock user = LockUser();
        auto& t = State().tracking;
        if (!(t.flags & TME_HOVER) || !t.window || CurrentClock().NowMs() < t.hoverDue)
            return;
        Window* w = Find(t.window);
        // The hover belongs to another thread's window and is left for that thread to post.
        if (w && w->threadId != queue.threadId)
            return;
        // Cleared before posting, so one tracking request gives one hover, and also cleared when
        // the window is gone, so that it is not looked up again.
        t.flags &= ~TME_HOVER;
        if (!w)
            return;
        const POINT c = ClientOrigin(w);
        const POINT p = State().cursorPos;
        WPARAM keys = 0;
        const BYTE* k = State().keys;
        if (k[VK_LBUTTON] & 0x80)
            keys |= MK_LBUTTON;
        if (k[VK_RBUTTON] & 0x80)
            keys |= MK_RBUTTON;
        if (k[VK_MBUTTON] & 0x80)
            keys |= MK_MBUTTON;
        if (k[VK_SHIFT] & 0x80)
            keys |= MK_SHIFT;
        if (k[VK_CONTROL] & 0x80)
            keys |= MK_CONTROL;
        // lParam holds client coordinates and may be negative in either half; the message's own
        // point stays in screen coordinates.
        hover = MSG{t.window, WM_MOUSEHOVER, keys, MAKELPARAM(p.x - c.x, p.y - c.y), GetTickCount(), p};
    }
    // Taken after the user lock is released. The hover joins the posted messages, which Fetch
    // looks at right after this call.
    std::lock_guard<std::mutex> guard(queue.mutex);
    queue.posted.push_back(hover);
}

bool TakeFrom(std::deque<MSG>& list, MSG* out, HWND filter, UINT low, UINT high, bool remove)
{
    // Finds the oldest match; messages the filters reject keep their place and order. The copy is
    // made before the erase, which would invalidate the iterator.
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (InRange(it->message, low, high) && PassesWindowFilter(it->hwnd, filter)) {
            *out = *it;
            if (remove)
                list.erase(it);
            return true;
        }
    }
    return false;
}

// One attempt to retrieve a message for the calling thread.
bool Fetch(const std::shared_ptr<ThreadQueue>& queue, MSG* out, HWND filter, UINT low, UINT high, bool remove)
{
    // Every attempt counts as a sign of life for IsHung, also one that finds nothing.
    queue->lastCheckMs = CurrentClock().NowMs();
    // Sent messages are served whatever the filters say, and before any lock is taken, since their
    // procedures run here and may use this queue.
    ServeSentMessages(queue);
    PostDueHover(*queue);
    UserLock user = LockUser();
    {
        std::lock_guard<std::mutex> guard(queue->mutex);
        if (TakeFrom(queue->posted, out, filter, low, high, remove) ||
            TakeFrom(queue->input, out, filter, low, high, remove))
            return true;
        // Quit comes after matching posted messages and input, so those are still handled first.
        // It ignores the message and window filters: a caller asking for WM_PAINT alone can get
        // WM_QUIT.
        if (queue->quit) {
            *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue->quitCode), 0, GetTickCount(), State().cursorPos};
            if (remove)
                queue->quit = false;
            return true;
        }
        // WaitForInput returns at once while this is set. Clearing it here, before painting and
        // timers are looked at, lets the next wait sleep.
        queue->poked = false;
    }
    // WM_PAINT is made up from the window's state and never queued, so taking it removes nothing.
    // The window is found again until its painting has been dealt with.
    if (InRange(WM_PAINT, low, high)) {
        if (Window* w = FindWindowToPaint(queue.get(), filter)) {
            *out = MSG{w->handle, WM_PAINT, 0, 0, GetTickCount(), State().cursorPos};
            return true;
        }
    }
    if (InRange(WM_TIMER, low, high)) {
        const uint64_t now = CurrentClock().NowMs();
        // The timer that is due longest wins; of two with the same time, the earlier in the list.
        Timer* due = nullptr;
        for (Timer& timer : queue->timers)
            if (timer.due <= now && PassesWindowFilter(timer.window, filter) && (!due || timer.due < due->due))
                due = &timer;
        if (due) {
            *out = MSG{due->window, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc), GetTickCount(),
                       State().cursorPos};
            // Counted from now, so missed periods fall together. A timer of 100 ms due at 1000 and
            // taken at 1350 gives one message and is next due at 1450. When only peeked at, it
            // stays due.
            if (remove)
                due->due = now + due->elapse;
            return true;
        }
    }
    return false;
}

thread_local std::function<void()> t_displayPump;
thread_local std::chrono::steady_clock::time_point t_lastPump;

// How often a waiting thread that presents windows looks at its display.
constexpr std::chrono::milliseconds kDisplayPoll{10};

// Whether the display's last run gave the calling thread input.
thread_local bool t_pumpGaveInput = false;

// Lets the display turn its events into input and show what was painted;
// at most once per poll period, unless its last run gave the thread input
// that the thread has taken since: the display's next event (the next key of
// a typed word) then follows at once, as from a real input queue, instead of
// one event per poll period. While that input waits in the queue (a loop
// looking for other messages), the next event waits for the period, so a
// key's shift state is not overtaken by later keys. True when it ran.
bool PumpDisplay()
{
    if (!t_displayPump)
        return false;
    const auto now = std::chrono::steady_clock::now();
    const auto queue = CurrentQueue();
    // InputPending locks the queue's mutex, so this function must not be called with that mutex
    // held.
    const bool taken = t_pumpGaveInput && !InputPending(*queue);
    if (now - t_lastPump < kDisplayPoll && !taken)
        return false;
    t_lastPump = now;
    auto pump = t_displayPump; // it may replace itself
    pump();
    t_pumpGaveInput = InputPending(*queue);
    return true;
}

// Waits until something may have arrived for the calling thread.
void WaitForInput(const std::shared_ptr<ThreadQueue>& queue, std::chrono::steady_clock::time_point deadline)
{
    if (t_displayPump) {
        // Runs before the mutex is taken, because the pump may add input to this very queue. The
        // check below then notices that input and does not sleep.
        PumpDisplay();
        // Wakes after 10 ms at the latest, since events of the display do not signal the queue's
        // condition variable by themselves.
        deadline = std::min(deadline, std::chrono::steady_clock::now() + kDisplayPoll);
    }
    // NextDueTime takes the user lock, so it is asked before the mutex is locked; the other order
    // could deadlock with Fetch.
    const uint64_t next = NextDueTime();
    std::unique_lock<std::mutex> lock(queue->mutex);
    // The mutex stays locked from this check until the wait releases it, so a message arriving in
    // between cannot be missed.
    if (!queue->sent.empty() || !queue->posted.empty() || !queue->input.empty() || queue->quit || queue->poked)
        return;
    auto until = deadline;
    if (next != UINT64_MAX) {
        const uint64_t now = CurrentClock().NowMs();
        // Something is due already: the caller has to fetch, not sleep.
        if (next <= now)
            return;
        // A virtual clock does not move by itself: look again now and then.
        const uint64_t wait = IsVirtualClock() ? std::min<uint64_t>(next - now, 20) : next - now;
        until = std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(wait));
    }
    // A waiting thread is not hung, however long it sleeps. The time is renewed after the wait, so
    // that the sleep is not counted against the thread once the flag is off.
    queue->waiting = true;
    if (until == std::chrono::steady_clock::time_point::max())
        queue->changed.wait(lock);
    else
        queue->changed.wait_until(lock, until);
    // One wait without a loop is enough: the callers fetch again after each return, so an early
    // wake-up costs only one more look.
    queue->waiting = false;
    queue->lastCheckMs = CurrentClock().NowMs();
}

// A thread that has neither looked at its queue nor waited for messages for
// five seconds does not answer: it counts as hung.
constexpr uint64_t kHungAfterMs = 5000;

bool IsHung(const ThreadQueue& queue)
{
    const uint64_t now = CurrentClock().NowMs();
    const uint64_t last = queue.lastCheckMs;
    // The comparison comes first because the times are unsigned: if the other thread has just
    // stored a later time, the difference would wrap to a huge number.
    return !queue.waiting && now > last && now - last >= kHungAfterMs;
}

thread_local std::function<bool()> t_idle;
thread_local uint64_t t_retrieved = 0;

// How long a loop with an idle handler waits before asking it again.
constexpr std::chrono::milliseconds kIdleRecheck{50};

std::chrono::steady_clock::time_point IdleDeadline()
{
    // With an idle handler a wait ends after 50 ms so that the handler is asked again; without one
    // it has no limit of its own.
    return t_idle ? std::chrono::steady_clock::now() + kIdleRecheck : std::chrono::steady_clock::time_point::max();
}

// Lets the idle handler act before a wait; true when it did something.
bool RunIdleHandler()
{
    if (!t_idle)
        return false;
    auto handler = t_idle; // it may replace itself
    return handler();
}

void Retrieved(ThreadQueue& queue, const MSG& msg)
{
    // Called only for messages taken out of the queue. A peek without PM_REMOVE leaves the count
    // and the last time and position as they were.
    ++t_retrieved;
    queue.lastMessageTime = msg.time;
    queue.lastMessagePos = static_cast<DWORD>(MAKELONG(msg.pt.x, msg.pt.y));
}

} // namespace

// -------------------------------------------------------------- internals

namespace winsys {

bool InputPending(ThreadQueue& queue)
{
    std::lock_guard<std::mutex> guard(queue.mutex);
    return !queue.input.empty();
}

void SetDisplayPump(std::function<void()> pump) { t_displayPump = std::move(pump); }

LRESULT CallHooks(int kind, int code, WPARAM wParam, LPARAM lParam)
{
    // Only the newest hook is called from here; older ones run if it passes the call on through
    // CallNextHookEx.
    std::vector<Hook> chain = HooksAfter(kind, nullptr);
    return chain.empty() ? 0 : chain.front().proc(code, wParam, lParam);
}

LRESULT Deliver(const std::shared_ptr<Window>& w, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc;
    bool hooked = false;
    {
        UserLock user = LockUser();
        // The shared pointer keeps the object alive, but the window may already be destroyed; its
        // procedure must not run then.
        if (w->stage == Window::Stage::Gone)
            return 0;
        proc = w->proc;
        if (w->queue)
            for (const Hook& hook : w->queue->hooks)
                hooked |= hook.kind == WH_CALLWNDPROC;
    }
    if (hooked) {
        CWPSTRUCT cwp{lParam, wParam, message, w->handle};
        CallHooks(WH_CALLWNDPROC, HC_ACTION, InSendMessage(), reinterpret_cast<LPARAM>(&cwp));
        // The hooks ran without the lock and may have destroyed the window, so its stage is tested
        // again.
        UserLock user = LockUser();
        if (w->stage == Window::Stage::Gone)
            return 0;
        proc = w->proc; // a hook may subclass the window
    }
    return proc ? proc(w->handle, message, wParam, lParam) : 0;
}

bool PostTo(const std::shared_ptr<ThreadQueue>& queue, const MSG& msg, bool input)
{
    if (!queue)
        return false;
    std::lock_guard<std::mutex> guard(queue->mutex);
    if (!queue->alive)
        return false;
    if (input) {
        // A move replaces the move before it only if that is the newest input and for the same
        // window. After move, button, move all three stay, so the button keeps its place between
        // the positions.
        if (msg.message == WM_MOUSEMOVE && !queue->input.empty() && queue->input.back().message == WM_MOUSEMOVE &&
            queue->input.back().hwnd == msg.hwnd)
            queue->input.back() = msg;
        else
            queue->input.push_back(msg);
    } else {
        // The limit holds for posted messages only; input is always accepted while the queue is
        // alive.
        if (queue->posted.size() >= kPostedLimit) {
            SetLastError(ERROR_NOT_ENOUGH_QUOTA);
            return false;
        }
        queue->posted.push_back(msg);
    }
    queue->Wake();
    return true;
}

void ServeSentMessages(const std::shared_ptr<ThreadQueue>& queue)
{
    for (;;) {
        std::shared_ptr<SentMessage> message;
        {
            // Locked for one message at a time. The procedure runs unlocked, may cause further
            // sends to this thread, and those are served before the loop ends.
            std::lock_guard<std::mutex> guard(queue->mutex);
            if (queue->sent.empty())
                return;
            message = queue->sent.front();
            queue->sent.pop_front();
        }
        ServeOne(*queue, message);
    }
}

void ForgetWindow(HWND handle, const std::shared_ptr<ThreadQueue>& queue)
{
    if (!queue)
        return;
    {
        // The two locks are taken one after the other, not nested. Sent messages stay in their
        // list, because their senders wait for an answer; ServeOne gives 0 when the window is no
        // longer found.
        UserLock user = LockUser();
        auto& timers = queue->timers;
        timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.window == handle; }),
                     timers.end());
    }
    std::lock_guard<std::mutex> guard(queue->mutex);
    auto gone = [&](const MSG& m) { return m.hwnd == handle; };
    queue->posted.erase(std::remove_if(queue->posted.begin(), queue->posted.end(), gone), queue->posted.end());
    queue->input.erase(std::remove_if(queue->input.begin(), queue->input.end(), gone), queue->input.end());
}

void SetIdleHandler(std::function<bool()> handler) { t_idle = std::move(handler); }
uint64_t RetrievedCount() { return t_retrieved; }

uint64_t NextDueTime()
{
    auto queue = CurrentQueue();
    UserLock user = LockUser();
    // UINT64_MAX stands for nothing due, which WaitForInput takes as no limit.
    uint64_t next = UINT64_MAX;
    for (const Timer& timer : queue->timers)
        next = std::min(next, timer.due);
    const auto& t = State().tracking;
    if (t.flags & TME_HOVER) {
        Window* w = Find(t.window);
        // A hover over another thread's window must not wake this one, which would not post it.
        if (w && w->threadId == queue->threadId)
            next = std::min(next, t.hoverDue);
    }
    return next;
}

} // namespace winsys

// -------------------------------------------------------------- sending

namespace {

// Sends to a window of another thread and serves the calling thread's own
// incoming messages while it waits. False when the time-out passed or the
// receiving thread has ended.
bool SendAcross(const std::shared_ptr<Window>& w, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs,
                LRESULT* result)
{
    *result = 0;
    auto self = CurrentQueue();
    auto target = w->queue;
    if (!target)
        return false;
    // Shared by both threads: after a time-out the sender drops its reference, and the receiver
    // can still write the answer into the object.
    auto sent = std::make_shared<SentMessage>();
    sent->window = w->handle;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->sender = self;
    {
        std::lock_guard<std::mutex> guard(target->mutex);
        // Tested under the same mutex as the push, so no message enters a queue already marked as
        // ended.
        if (!target->alive)
            return false;
        target->sent.push_back(sent);
        target->Wake();
    }
    const auto deadline = timeoutMs == INFINITE
                              ? std::chrono::steady_clock::time_point::max()
                              : std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::shared_ptr<SentMessage> incoming;
        {
            std::unique_lock<std::mutex> lock(self->mutex);
            // Woken by an answer or by an incoming send. Serving the latter is what lets two
            // threads send to each other at the same time without both waiting for ever.
            while (!sent->done && self->sent.empty()) {
                if (deadline == std::chrono::steady_clock::time_point::max())
                    self->changed.wait(lock);
                else if (self->changed.wait_until(lock, deadline) == std::cv_status::timeout && !sent->done &&
                         self->sent.empty())
                    return false;
            }
            // The answer is looked at first; incoming sends still in the list are left for the
            // next retrieval.
            if (sent->done) {
                *result = sent->result;
                return true;
            }
            incoming = self->sent.front();
            self->sent.pop_front();
        }
        // Runs with the mutex released, as the procedure may send or post in turn. The time-out is
        // not looked at until it returns.
        ServeOne(*self, incoming);
    }
}

std::vector<HWND> TopLevelHandles()
{
    // A copy of the handles, because the receivers may create or destroy windows while a broadcast
    // walks the list. A handle that has gone by its turn is skipped by the lookup in the send or
    // post.
    UserLock user = LockUser();
    std::vector<HWND> handles;
    for (Window* w : Desktop()->children)
        handles.push_back(w->handle);
    return handles;
}

} // namespace

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window == HWND_BROADCAST) {
        for (HWND top : TopLevelHandles())
            SendMessageA(top, message, wParam, lParam);
        return 0;
    }
    auto w = FindShared(window);
    if (!w)
        return 0;
    // Within a thread the procedure is called directly, ahead of everything queued.
    if (w->threadId == ThisThread())
        return Deliver(w, message, wParam, lParam);
    LRESULT result;
    // The return value can be ignored, since SendAcross sets the result to 0 before anything can
    // fail.
    SendAcross(w, message, wParam, lParam, INFINITE, &result);
    return result;
}

LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                            PDWORD_PTR result)
{
    auto w = FindShared(window);
    if (!w)
        return 0;
    LRESULT r = 0;
    bool answered = true;
    // A window of the calling thread is called directly, so the time-out has no effect on it.
    if (w->threadId == ThisThread())
        r = Deliver(w, message, wParam, lParam);
    else if ((flags & SMTO_ABORTIFHUNG) && w->queue && IsHung(*w->queue))
        answered = false; // not sent at all
    else
        answered = SendAcross(w, message, wParam, lParam, timeout, &r);
    // Written on failure too, as 0.
    if (result)
        *result = static_cast<DWORD_PTR>(r);
    if (!answered)
        SetLastError(ERROR_TIMEOUT);
    return answered ? TRUE : FALSE;
}

BOOL IsHungAppWindow(HWND window)
{
    auto w = FindShared(window);
    // The calling thread is running this code, so its own windows never count as hung.
    return w && w->queue && w->threadId != ThisThread() && IsHung(*w->queue) ? TRUE : FALSE;
}

BOOL SendNotifyMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto w = FindShared(window);
    if (!w)
        return FALSE;
    if (w->threadId == ThisThread()) {
        Deliver(w, message, wParam, lParam);
        return TRUE;
    }
    // No sender is set, so the call returns at once and Reply has nobody to wake. The receiver
    // still serves it as a sent message, before its posted ones.
    auto sent = std::make_shared<SentMessage>();
    sent->window = window;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->notify = true;
    std::lock_guard<std::mutex> guard(w->queue->mutex);
    if (!w->queue->alive)
        return FALSE;
    w->queue->sent.push_back(sent);
    w->queue->Wake();
    return TRUE;
}

BOOL InSendMessage() { return CurrentQueue()->current != nullptr; }

BOOL ReplyMessage(LRESULT result)
{
    // Set only while a message from another thread is being served, so a send within the thread
    // has nothing to answer. After an early answer the sender goes on while the procedure is still
    // running.
    SentMessage* current = CurrentQueue()->current;
    if (!current || current->done)
        return FALSE;
    Reply(*current, result);
    return TRUE;
}

LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(window, message, wParam, lParam) : 0;
}

// -------------------------------------------------------------- posting

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!window)
        return PostThreadMessageA(ThisThread(), message, wParam, lParam);
    if (window == HWND_BROADCAST) {
        for (HWND top : TopLevelHandles())
            PostMessageA(top, message, wParam, lParam);
        return TRUE;
    }
    auto w = FindShared(window);
    if (!w)
        return FALSE;
    // MakeMessage takes the user lock and has finished before PostTo locks the queue.
    return PostTo(w->queue, MakeMessage(window, message, wParam, lParam), false) ? TRUE : FALSE;
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto queue = QueueOfThread(threadId);
    if (!queue) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return PostTo(queue, MakeMessage(nullptr, message, wParam, lParam), false) ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode)
{
    auto queue = CurrentQueue();
    std::lock_guard<std::mutex> guard(queue->mutex);
    // Only a flag, not a queued message: Fetch makes WM_QUIT from it later. A second call before
    // that replaces the exit code.
    queue->quit = true;
    queue->quitCode = exitCode;
    queue->Wake();
}

// ------------------------------------------------------------ retrieving

BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!msg)
        return FALSE;
    auto queue = CurrentQueue();
    // The display is asked only when the queue has nothing suitable, and the second attempt is
    // made only if the pump really ran.
    if (!Fetch(queue, msg, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) &&
        !(PumpDisplay() && Fetch(queue, msg, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0)))
        return FALSE;
    if (removeFlags & PM_REMOVE)
        Retrieved(*queue, *msg);
    // The hook gets the caller's own message and may change it before the caller sees it. wParam
    // tells whether the message was removed or only looked at.
    if (HasHooks(*queue, WH_GETMESSAGE))
        CallHooks(WH_GETMESSAGE, HC_ACTION, removeFlags & PM_REMOVE, reinterpret_cast<LPARAM>(msg));
    return TRUE;
}

BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax)
{
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // A filter window that does not exist could never match, and the loop below would wait for
    // nothing.
    if (window && window != reinterpret_cast<HWND>(-1) && !FindShared(window))
        return -1;
    auto queue = CurrentQueue();
    // After an idle handler that did something the queue is looked at again at once; the thread
    // sleeps only when both had nothing to do.
    while (!Fetch(queue, msg, window, filterMin, filterMax, true))
        if (!RunIdleHandler())
            WaitForInput(queue, IdleDeadline());
    Retrieved(*queue, *msg);
    if (HasHooks(*queue, WH_GETMESSAGE))
        CallHooks(WH_GETMESSAGE, HC_ACTION, PM_REMOVE, reinterpret_cast<LPARAM>(msg));
    // Tested after the hook, so what the hook made of the message counts.
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WaitMessage()
{
    auto queue = CurrentQueue();
    MSG msg;
    // Only peeks: the message stays in the queue for the retrieval that follows.
    while (!Fetch(queue, &msg, nullptr, 0, 0, false))
        if (!RunIdleHandler())
            WaitForInput(queue, IdleDeadline());
    return TRUE;
}

DWORD GetQueueStatus(UINT flags)
{
    auto queue = CurrentQueue();
    ServeSentMessages(queue);
    DWORD status = 0;
    {
        std::lock_guard<std::mutex> guard(queue->mutex);
        if (!queue->posted.empty())
            status |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
        for (const MSG& m : queue->input) {
            if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST)
                status |= QS_KEY;
            else if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE)
                status |= QS_MOUSEMOVE;
            else
                status |= QS_MOUSEBUTTON;
        }
    }
    MSG probe;
    // The answer's type must be compared, because a pending WM_QUIT passes any filter and would be
    // taken for painting or a timer.
    if (PeekMessageA(&probe, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE) && probe.message == WM_PAINT)
        status |= QS_PAINT;
    if (PeekMessageA(&probe, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE) && probe.message == WM_TIMER)
        status |= QS_TIMER;
    status &= flags;
    // Both words hold the same bits, so the callers here can read the high word alone.
    return MAKELONG(status, status);
}

BOOL GetInputState() { return (HIWORD(GetQueueStatus(QS_INPUT)) & QS_INPUT) != 0; }

DWORD GetMessageTime() { return CurrentQueue()->lastMessageTime; }
DWORD GetMessagePos() { return CurrentQueue()->lastMessagePos; }

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg)
        return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only a procedure that a live timer names is called.
        TIMERPROC proc = nullptr;
        {
            auto queue = CurrentQueue();
            UserLock user = LockUser();
            for (const Timer& t : queue->timers)
                if (t.window == msg->hwnd && t.id == msg->wParam &&
                    reinterpret_cast<LPARAM>(t.proc) == msg->lParam)
                    proc = t.proc;
        }
        if (proc)
            proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        // A timer killed or given another procedure after the retrieval is dropped here; the
        // message does not go to the window instead.
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    auto w = FindShared(msg->hwnd);
    // Only the thread that owns the window may run its procedure.
    if (!w || w->threadId != ThisThread())
        return 0;
    WNDPROC proc;
    unsigned paintsBefore;
    {
        UserLock user = LockUser();
        proc = w->proc;
        // Compared after the call to see whether the procedure began any painting.
        paintsBefore = w->paintsBegun;
    }
    // Called directly and not through Deliver, so WH_CALLWNDPROC hooks see sent messages but not
    // dispatched ones.
    LRESULT result = CallWindowProcA(proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
    if (msg->message == WM_PAINT) {
        // A procedure that ignored WM_PAINT would get it for ever.
        UserLock user = LockUser();
        // The shared pointer keeps `w` valid even if the procedure destroyed the window, so the
        // stage can still be read.
        if (w->stage != Window::Stage::Gone && w->paintsBegun == paintsBefore) {
            w->update = Region();
            w->erase = w->frame = w->internalPaint = false;
        }
    }
    return result;
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
                                  DWORD flags)
{
    auto queue = CurrentQueue();
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = milliseconds == INFINITE ? std::chrono::steady_clock::time_point::max()
                                                   : start + std::chrono::milliseconds(milliseconds);
    for (;;) {
        ServeSentMessages(queue);
        if (count > 0) {
            // A time-out of 0 only tests the objects. Every other result, failure included, goes
            // to the caller as it is.
            const DWORD r = WaitForMultipleObjects(count, handles, (flags & MWMO_WAITALL) != 0, 0);
            if (r != WAIT_TIMEOUT)
                return r;
        }
        // Messages count as the object after the last handle: with two handles the answer is
        // WAIT_OBJECT_0 + 2. Signalled objects are tested first and win.
        if (HIWORD(GetQueueStatus(wakeMask)) & wakeMask)
            return WAIT_OBJECT_0 + count;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return WAIT_TIMEOUT;
        // Kernel objects do not wake message waits: look at them often.
        const auto slice = count > 0 ? std::chrono::milliseconds(2) : std::chrono::milliseconds(20);
        // The shorter of the remaining time and the slice, so the time-out is kept and the objects
        // are tested again about every 2 ms.
        WaitForInput(queue, std::min(deadline, now + slice));
    }
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask)
{
    return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, wakeMask, waitAll ? MWMO_WAITALL : 0);
}

UINT RegisterWindowMessageA(LPCSTR name)
{
    static std::vector<std::pair<std::string, UINT>> registered;
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The lock also guards the static table. A name registered before, in whatever case, gets the
    // same number again, which is how separate callers agree on a message.
    UserLock user = LockUser();
    for (auto& [n, id] : registered)
        if (strcasecmp(n.c_str(), name) == 0)
            return id;
    const UINT id = State().nextAtom++;
    registered.emplace_back(name, id);
    return id;
}

// ----------------------------------------------------------------- hooks

HHOOK SetWindowsHookExA(int id, HOOKPROC proc, HINSTANCE, DWORD threadId)
{
    if (!proc || (id != WH_CALLWNDPROC && id != WH_GETMESSAGE && id != WH_CBT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Thread 0 means the calling thread here, not all threads.
    auto queue = threadId ? QueueOfThread(threadId) : CurrentQueue();
    if (!queue) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return nullptr;
    }
    HHOOK handle = static_cast<HHOOK>(NewUserHandle());
    UserLock user = LockUser();
    // Inserted in front, which keeps the list newest first as HooksAfter and CallHooks expect.
    queue->hooks.insert(queue->hooks.begin(), Hook{handle, id, proc});
    return handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook)
{
    // Looks only through the calling thread's hooks; one installed for another thread is not found
    // from here.
    auto queue = CurrentQueue();
    UserLock user = LockUser();
    auto& hooks = queue->hooks;
    auto it = std::find_if(hooks.begin(), hooks.end(), [&](const Hook& h) { return h.handle == hook; });
    if (it == hooks.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    hooks.erase(it);
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam)
{
    // The caller passes only its handle, so the kind is looked up first. A hook removed in the
    // meantime is not found, and the chain ends with 0.
    int kind = 0;
    {
        auto queue = CurrentQueue();
        UserLock user = LockUser();
        for (const Hook& h : queue->hooks)
            if (h.handle == hook)
                kind = h.kind;
    }
    if (!kind)
        return 0;
    std::vector<Hook> rest = HooksAfter(kind, hook);
    return rest.empty() ? 0 : rest.front().proc(code, wParam, lParam);
}

// ---------------------------------------------------------------- timers

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    std::shared_ptr<ThreadQueue> queue;
    UINT_PTR result;
    {
        UserLock user = LockUser();
        if (window) {
            Window* w = Find(window);
            if (!w)
                return 0;
            if (w->threadId != ThisThread()) {
                SetLastError(ERROR_ACCESS_DENIED);
                return 0;
            }
            queue = w->queue;
        } else {
            queue = CurrentQueue();
        }
        auto& timers = queue->timers;
        auto existing = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) {
            // The same window and id replace the running timer and restart its period. Without a
            // window, id 0 matches nothing, so each such call makes a new timer.
            return t.window == window && t.id == id && (window || id != 0);
        });
        if (!window && existing == timers.end()) {
            // The id given is ignored for a new timer without a window. The counter skips numbers
            // that such timers still use, so a returned id names one timer.
            do
                id = queue->nextTimerId++;
            while (std::any_of(timers.begin(), timers.end(), [&](const Timer& t) { return !t.window && t.id == id; }));
        }
        elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
        Timer timer{window, id, elapse, proc, CurrentClock().NowMs() + elapse};
        if (existing != timers.end())
            *existing = timer;
        else
            timers.push_back(timer);
        // A window's timer may have the id 0, but 0 means failure to the caller, so 1 is returned.
        // The timer itself keeps 0, which is what KillTimer must be given.
        result = window && id == 0 ? 1 : id;
    }
    queue->Poke();
    return result;
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    std::shared_ptr<ThreadQueue> queue;
    UserLock user = LockUser();
    if (window) {
        Window* w = Find(window);
        if (!w)
            return FALSE;
        queue = w->queue;
    } else {
        queue = CurrentQueue();
    }
    auto& timers = queue->timers;
    auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.window == window && t.id == id; });
    if (it == timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // No WM_TIMER is left over in the queue, since Fetch makes that message from the timer itself
    // when it is asked.
    timers.erase(it);
    return TRUE;
}

UINT GetDoubleClickTime()
{
    UserLock user = LockUser();
    return State().doubleClickTime;
}

BOOL SetDoubleClickTime(UINT milliseconds)
{
    UserLock user = LockUser();
    // 0 restores the default of 500 ms.
    State().doubleClickTime = milliseconds ? milliseconds : 500;
    return TRUE;
}
