// Mouse and keyboard routing: capture, focus, activation, click activation,
// double clicks, hover and leave tracking, caption drags, cursors, and the
// injection of input events.
#include "Platform/Window/InputInjection.h"
#include "Platform/Window/ResourceLoaders.h"
#include "Platform/Window/WindowState.h"

#include "Platform/Kernel/WinClock.h"

#include <algorithm>
#include <cstdlib>

using namespace winsys;

// ---------------------------------------------------------------- capture

HWND SetCapture(HWND window)
{
    HWND old;
    {
        // The lock covers just the state change and is dropped before a message is sent.
        // SendMessageA can run a window procedure that calls back into these functions, or wait
        // for another thread that needs the lock. The same pattern holds throughout the file.
        UserLock user = LockUser();
        if (!Find(window))
            return nullptr;
        old = State().capture;
        State().capture = window;
    }
    // By now the new capture is stored, so a handler that calls GetCapture sees the new state.
    // Capturing again with the same window sends nothing.
    if (old && old != window)
        SendMessageA(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return old;
}

BOOL ReleaseCapture()
{
    HWND old;
    {
        UserLock user = LockUser();
        old = State().capture;
        if (!old)
            return TRUE;
        Window* w = Find(old);
        // A capture held by another thread's window is left in place, yet the call still reports
        // success.
        if (w && w->threadId != ThisThread())
            return TRUE;
        State().capture = nullptr;
    }
    SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    UserLock user = LockUser();
    Window* w = State().capture ? Find(State().capture) : nullptr;
    // The capture is one value for all threads, but a caller only gets to see it if its own thread
    // owns the window.
    return w && w->threadId == ThisThread() ? w->handle : nullptr;
}

// ------------------------------------------------------ focus, activation

HWND GetFocus()
{
    auto queue = CurrentQueue();
    UserLock user = LockUser();
    // The stored handle may outlive its window, so it is checked with Find on each read.
    return queue->focus && Find(queue->focus) ? queue->focus : nullptr;
}

HWND SetFocus(HWND window)
{
    // Works in steps with a fresh check after each one that runs window procedures: activate the
    // top-level window, tell the old focus, store the new one, tell the new focus. A null window
    // skips the activation and just clears the focus.
    auto queue = CurrentQueue();
    HWND old;
    if (window) {
        HWND top;
        {
            UserLock user = LockUser();
            Window* w = Find(window);
            // Focus belongs to a thread's queue, so a window of another thread is refused before
            // anything changes.
            if (!w || w->threadId != queue->threadId)
                return nullptr;
            top = TopLevelOf(w)->handle;
        }
        if (GetActiveWindow() != top)
            ActivateWindow(top, WA_ACTIVE);
        // The activation messages may have destroyed the window.
        if (!IsWindow(window))
            return nullptr;
    }
    {
        UserLock user = LockUser();
        old = queue->focus && Find(queue->focus) ? queue->focus : nullptr;
        // Also covers the case where a WM_ACTIVATE handler has already put the focus here; no
        // second pair of messages is sent.
        if (old == window)
            return old;
    }
    if (old)
        SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    {
        UserLock user = LockUser();
        if (queue->focus != old && queue->focus && Find(queue->focus))
            return old; // the old window moved the focus on its own
        // The WM_KILLFOCUS handler may have destroyed the window that was to get the focus; the
        // stored focus is then left alone.
        if (window && !Find(window))
            return old;
        // Stored before WM_SETFOCUS goes out, so GetFocus inside that handler already returns the
        // window.
        queue->focus = window;
    }
    if (window)
        SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetActiveWindow()
{
    auto queue = CurrentQueue();
    UserLock user = LockUser();
    return queue->active && Find(queue->active) ? queue->active : nullptr;
}

namespace winsys {

// Makes an enabled top-level window the active one of its queue and the foreground window of all.
// The old window hears of it first, then the new one. Returns false for a child, a disabled
// window, or one that is destroyed while the old window handles its messages.
bool ActivateWindow(HWND window, int how)
{
    std::shared_ptr<ThreadQueue> queue;
    HWND old;
    {
        UserLock user = LockUser();
        Window* w = Find(window);
        if (!w || !w->IsTopLevel() || (w->style & WS_DISABLED))
            return false;
        queue = w->queue;
        old = queue->active && Find(queue->active) ? queue->active : nullptr;
        // Done before the check for an already active window: each queue has its own active
        // window, so one that is active in its thread may still lie behind another thread's
        // window.
        RaiseTopLevel(w);
        State().foreground = window;
        if (old == window)
            return true;
    }
    if (old) {
        SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageA(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old)), reinterpret_cast<LPARAM>(window));
    }
    {
        UserLock user = LockUser();
        // Handlers of the old window ran in between and may have destroyed this one.
        if (!Find(window))
            return false;
        queue->active = window;
    }
    SendMessageA(window, WM_NCACTIVATE, TRUE, 0);
    SendMessageA(window, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(window)), reinterpret_cast<LPARAM>(old));
    // A focus left in another top-level window goes.
    HWND strayFocus = nullptr;
    {
        UserLock user = LockUser();
        Window* w = Find(window);
        Window* f = queue->focus ? Find(queue->focus) : nullptr;
        // Normally the WM_ACTIVATE handler has moved the focus into the new window by now, and
        // nothing is stray.
        if (w && f && TopLevelOf(f) != w)
            strayFocus = f->handle;
    }
    // SetFocus acts on the calling thread's queue, so it can't clear another thread's focus. With
    // null it doesn't activate anything, so the two functions don't call each other endlessly.
    if (strayFocus && queue->threadId == ThisThread())
        SetFocus(nullptr);
    return true;
}

// Takes focus, capture, activation and mouse tracking away from a window that is going out of use.
// What has to move is worked out in one locked pass; the messages follow afterwards in the order
// capture, focus, activation.
void LeaveWindow(HWND window, bool destroying)
{
    std::shared_ptr<ThreadQueue> queue;
    bool focusInside = false, captureInside = false, wasActive = false;
    HWND newFocus = nullptr, nextActive = nullptr, capture = nullptr;
    {
        UserLock user = LockUser();
        Window* w = Find(window);
        if (!w)
            return;
        queue = w->queue;
        if (!queue)
            return;
        UserState& s = State();
        if (Window* f = queue->focus ? Find(queue->focus) : nullptr)
            focusInside = IsDescendant(w, f);
        if (Window* c = s.capture ? Find(s.capture) : nullptr) {
            captureInside = IsDescendant(w, c);
            capture = c->handle;
        }
        // A child that is hidden or being destroyed hands the focus to its parent if that can take
        // it. In the other cases newFocus stays null and the focus is cleared.
        if (focusInside && !w->IsTopLevel() && (destroying || !(w->style & WS_VISIBLE)) && IsUsable(w->parent))
            newFocus = w->parent->handle;
        wasActive = queue->active == window;
        if (wasActive) {
            // A successor must be a live, usable, not minimized window of the same thread, and
            // neither the leaving window nor one below it.
            auto usable = [&](Window* c) {
                return c && c != w && c->threadId == w->threadId && c->stage == Window::Stage::Live && IsUsable(c) &&
                       !(c->style & WS_MINIMIZE) && !IsDescendant(w, c);
            };
            // The owner comes first, so closing a dialog returns to the window that opened it.
            // Failing that, the first fitting top-level window in the desktop's order is taken,
            // passing over those owned by the leaving window.
            if (usable(w->owner))
                nextActive = w->owner->handle;
            else
                for (Window* top : Desktop()->children)
                    if (usable(top) && top->owner != w) {
                        nextActive = top->handle;
                        break;
                    }
        }
        // Tracking is dropped silently; no leave message is posted for a window that is going
        // away.
        if (s.tracking.window && Find(s.tracking.window) && IsDescendant(w, Find(s.tracking.window)))
            s.tracking = {};
    }
    if (captureInside) {
        {
            UserLock user = LockUser();
            State().capture = nullptr;
            // A caption drag depends on the capture and ends with it; otherwise later mouse moves
            // would go on moving the window.
            if (State().moving.window == capture)
                State().moving = {};
        }
        SendMessageA(capture, WM_CAPTURECHANGED, 0, 0);
    }
    if (focusInside && queue->threadId == ThisThread())
        SetFocus(newFocus);
    if (wasActive) {
        if (nextActive) {
            ActivateWindow(nextActive, WA_ACTIVE);
        } else {
            // With no successor ActivateWindow doesn't run, so the deactivation messages are sent
            // from here.
            SendMessageA(window, WM_NCACTIVATE, FALSE, 0);
            SendMessageA(window, WM_ACTIVATE, WA_INACTIVE, 0);
            UserLock user = LockUser();
            // A handler may have activated another window meanwhile; the fields are cleared only
            // if they still name this one.
            if (queue->active == window)
                queue->active = nullptr;
            if (State().foreground == window)
                State().foreground = nullptr;
        }
    }
}

} // namespace winsys

HWND SetActiveWindow(HWND window)
{
    // Read before the activation, since the caller expects the window that was active until now.
    HWND old = GetActiveWindow();
    {
        UserLock user = LockUser();
        Window* w = Find(window);
        if (!w || w->threadId != ThisThread())
            return nullptr;
    }
    ActivateWindow(window, WA_ACTIVE);
    return old;
}

BOOL SetForegroundWindow(HWND window)
{
    // A child window is accepted and stands for its top-level window. Unlike SetActiveWindow, this
    // also takes windows of other threads.
    HWND top = GetAncestor(window, GA_ROOT);
    return top && ActivateWindow(top, WA_ACTIVE) ? TRUE : FALSE;
}

HWND GetForegroundWindow()
{
    UserLock user = LockUser();
    return State().foreground && Find(State().foreground) ? State().foreground : nullptr;
}

// --------------------------------------------------------------- tracking

namespace {

// Is the point over the window's client area (or, for non-client tracking,
// over the rest of it)?
bool OverTracked(Window* w, POINT screen, bool nonClient)
{
    // The window found at the point must be the tracked one itself, so a window lying over it
    // counts as having left.
    if (WindowAt(screen, true, {}) != w)
        return false;
    const POINT c = ClientOrigin(w);
    const RECT client = w->ClientRect();
    // The client rectangle starts at 0, 0, so the point is moved first: screen (110, 70) with the
    // client origin at (100, 50) becomes (10, 20).
    const bool inClient = PtInRect(&client, POINT{screen.x - c.x, screen.y - c.y});
    return nonClient ? !inClient : inClient;
}

// Checks the tracked window against the mouse's new position: posts the
// leave message once, or restarts the hover time after a move.
void UpdateTracking(POINT screen)
{
    MSG leave{};
    std::shared_ptr<ThreadQueue> queue;
    {
        UserLock user = LockUser();
        auto& t = State().tracking;
        if (!t.window || !(t.flags & (TME_LEAVE | TME_HOVER)))
            return;
        Window* w = Find(t.window);
        if (!w) {
            // The tracked window no longer exists, so the request is forgotten without a message.
            t = {};
            return;
        }
        const bool nonClient = (t.flags & TME_NONCLIENT) != 0;
        if (OverTracked(w, screen, nonClient)) {
            // Small jitter doesn't restart the hover time: from a start at x = 100, moving to 102
            // keeps it running and 103 starts it anew.
            if ((t.flags & TME_HOVER) &&
                (std::abs(screen.x - t.hoverStart.x) > 2 || std::abs(screen.y - t.hoverStart.y) > 2)) {
                t.hoverStart = screen;
                t.hoverDue = CurrentClock().NowMs() + t.hoverTime;
            }
            return;
        }
        const bool wantedLeave = (t.flags & TME_LEAVE) != 0;
        // The shared pointer keeps the queue alive for the post after the lock is released, even
        // if the window is destroyed by then.
        queue = w->queue;
        leave = MSG{t.window, nonClient ? static_cast<UINT>(WM_NCMOUSELEAVE) : static_cast<UINT>(WM_MOUSELEAVE), 0, 0,
                    GetTickCount(), screen};
        // Must come after the message is built, which reads t.window. Clearing the record is what
        // limits a request to one leave message; the window has to ask again for the next.
        t = {};
        if (!wantedLeave)
            return;
    }
    PostTo(queue, leave, false);
}

} // namespace

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track)
{
    if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<ThreadQueue> queue;
    MSG leave{};
    {
        UserLock user = LockUser();
        auto& t = State().tracking;
        if (track->dwFlags & TME_QUERY) {
            Window* w = t.window ? Find(t.window) : nullptr;
            // Another thread's tracking is reported as none at all, with the three fields set to
            // zero.
            const bool ours = w && w->threadId == ThisThread();
            track->dwFlags = ours ? t.flags : 0;
            track->hwndTrack = ours ? t.window : nullptr;
            track->dwHoverTime = ours ? t.hoverTime : 0;
            return TRUE;
        }
        Window* w = Find(track->hwndTrack);
        if (!w || w->threadId != ThisThread())
            return FALSE;
        const DWORD kinds = track->dwFlags & (TME_LEAVE | TME_HOVER);
        if (track->dwFlags & TME_CANCEL) {
            if (t.window == track->hwndTrack) {
                // Cancels just the kinds named: dropping hover keeps a pending leave request. The
                // record is reset once neither kind remains.
                t.flags &= ~kinds;
                if (!(t.flags & (TME_LEAVE | TME_HOVER)))
                    t = {};
            }
            return TRUE;
        }
        const bool nonClient = (track->dwFlags & TME_NONCLIENT) != 0;
        const POINT cursor = State().cursorPos;
        // The mouse is already elsewhere, so a leave request is answered at once instead of being
        // stored. A request for hover alone is accepted and has no effect.
        if (!OverTracked(w, cursor, nonClient)) {
            if (!(kinds & TME_LEAVE))
                return TRUE;
            queue = w->queue;
            leave = MSG{w->handle, nonClient ? static_cast<UINT>(WM_NCMOUSELEAVE) : static_cast<UINT>(WM_MOUSELEAVE),
                        0, 0, GetTickCount(), cursor};
        } else {
            // There is a single tracking record, so a request for another window replaces the
            // earlier one without telling its window.
            if (t.window != w->handle)
                t = {};
            t.window = w->handle;
            // Leave and hover add up over several calls for the same window, while the non-client
            // bit follows the latest call.
            t.flags = (t.flags & (TME_LEAVE | TME_HOVER)) | kinds | (nonClient ? TME_NONCLIENT : 0);
            if (kinds & TME_HOVER) {
                // HOVER_DEFAULT stands for 400 milliseconds here.
                t.hoverTime = track->dwHoverTime == HOVER_DEFAULT ? 400 : track->dwHoverTime;
                t.hoverStart = cursor;
                t.hoverDue = CurrentClock().NowMs() + t.hoverTime;
            }
            w->queue->Poke();
            return TRUE;
        }
    }
    PostTo(queue, leave, false);
    return TRUE;
}

// ---------------------------------------------------------- caption drags

namespace winsys {

void BeginCaptionDrag(HWND window)
{
    {
        UserLock user = LockUser();
        Window* w = Find(window);
        if (!w)
            return;
        // The cursor and window positions at the start are kept, and each move is computed from
        // them, so rounding or skipped events don't add up to a drift.
        State().moving.window = window;
        State().moving.start = State().cursorPos;
        State().moving.startRect = w->rect;
    }
    // The capture is taken after the drag is recorded and before the window is told, so a
    // WM_ENTERSIZEMOVE handler finds both in place.
    SetCapture(window);
    SendMessageA(window, WM_ENTERSIZEMOVE, 0, 0);
}

void FinishCaptionDrag()
{
    HWND window;
    {
        UserLock user = LockUser();
        window = State().moving.window;
        // Cleared before the capture is released, so a WM_CAPTURECHANGED handler no longer sees a
        // drag in progress.
        State().moving = {};
    }
    if (!window)
        return;
    // The capture may have gone to another window during the drag, and that one keeps it.
    if (GetCapture() == window)
        ReleaseCapture();
    SendMessageA(window, WM_EXITSIZEMOVE, 0, 0);
}

} // namespace winsys

// ----------------------------------------------------------------- cursor

BOOL GetCursorPos(LPPOINT point)
{
    if (!point)
        return FALSE;
    UserLock user = LockUser();
    *point = State().cursorPos;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    UserLock user = LockUser();
    // Only the stored position changes: no mouse message is posted and tracking isn't checked,
    // unlike with InjectMouseMove.
    State().cursorPos = POINT{x, y};
    return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    UserLock user = LockUser();
    HCURSOR old = State().cursor;
    State().cursor = cursor;
    return old;
}

HCURSOR GetCursor()
{
    UserLock user = LockUser();
    return State().cursor;
}

int ShowCursor(BOOL show)
{
    UserLock user = LockUser();
    // Returns the count after the change.
    return show ? ++State().cursorShowCount : --State().cursorShowCount;
}

BOOL ClipCursor(const RECT*) { return TRUE; }

namespace {

// Hands out one shared handle per system id, made on first use. Names given as strings and ids
// outside the range give null.
HCURSOR SystemCursor(LPCSTR name, bool icon, WORD first, WORD last)
{
    if (!IS_INTRESOURCE(name))
        return nullptr;
    const WORD id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    if (id < first || id > last)
        return nullptr;
    UserLock user = LockUser();
    UserState& s = State();
    // Cursors and icons share ids such as 32512. That is 0x7F00, with the top bit clear, so
    // setting the bit for icons gives 0xFF00 and keeps the two kinds apart in one table.
    const WORD key = static_cast<WORD>(icon ? id | 0x8000 : id);
    for (auto& [k, handle] : s.systemCursors)
        if (k == key)
            return handle;
    HCURSOR handle = static_cast<HCURSOR>(NewUserHandle());
    s.systemCursors.emplace_back(key, handle);
    // Also entered in the general table, where SystemCursorId and DestroyCursor look handles up.
    s.cursors[handle] = Cursor{id, icon, nullptr};
    return handle;
}

} // namespace

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    if (instance) // application cursors come from the resources
        return winsys::LoadIconFromModule(instance, name, true, GetSystemMetrics(SM_CXCURSOR),
                                          GetSystemMetrics(SM_CYCURSOR));
    return SystemCursor(name, false, 32512, 32651);
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    if (instance)
        return winsys::LoadIconFromModule(instance, name, false, GetSystemMetrics(SM_CXICON),
                                          GetSystemMetrics(SM_CYICON));
    return SystemCursor(name, true, 32512, 32517);
}

BOOL DestroyCursor(HCURSOR cursor)
{
    UserLock user = LockUser();
    return State().cursors.count(cursor) ? TRUE : FALSE; // system cursors are shared and stay
}

BOOL DestroyIcon(HICON icon) { return DestroyCursor(icon); }

WORD SystemCursorId(HCURSOR cursor)
{
    UserLock user = LockUser();
    auto it = State().cursors.find(cursor);
    // Gives 0 for an unknown handle and for an icon.
    return it == State().cursors.end() || it->second.isIcon ? 0 : it->second.systemId;
}

// -------------------------------------------------------------- injection

namespace {

// Reads the shared key table, so the caller must hold the user lock. Bit 0x80 of an entry means
// the key or button is held down.
WPARAM MouseKeys()
{
    const BYTE* k = State().keys;
    WPARAM keys = 0;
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
    return keys;
}

enum class MouseEvent { Move, Down, Up };

UINT ClientMessage(MouseEvent e, MouseButton b)
{
    // Indexed by MouseButton, so the order has to match that enum.
    static const UINT downs[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    const UINT down = downs[static_cast<int>(b)];
    switch (e) {
    case MouseEvent::Move: return WM_MOUSEMOVE;
    case MouseEvent::Down: return down;
    // Each button's UP message is numbered one above its DOWN: 0x201 is followed by 0x202.
    case MouseEvent::Up: return down + 1;
    }
    return WM_MOUSEMOVE;
}

// The non-client form of a client mouse message.
UINT NonClientMessage(UINT message) { return message - WM_MOUSEMOVE + WM_NCMOUSEMOVE; }

// Carries one mouse event the whole way: record position and button, check tracking, feed a
// caption drag, find the target, offer activation, set the cursor, detect a double click, post the
// message. Returns the window that took the event, or null if none did. Activation and cursor
// messages are sent and finish first; the mouse message itself is queued.
HWND InjectMouse(MouseEvent event, MouseButton button, POINT screen, uint64_t displayTimeMs = 0)
{
    static const int buttonKeys[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    HWND capture, moving;
    RECT movingStart;
    POINT movingFrom;
    {
        UserLock user = LockUser();
        UserState& s = State();
        s.cursorPos = screen;
        // Done before the message is built, so MouseKeys includes the button on a press and no
        // longer on its release.
        if (event != MouseEvent::Move) {
            BYTE& k = s.keys[buttonKeys[static_cast<int>(button)]];
            k = event == MouseEvent::Down ? static_cast<BYTE>(k | 0x80) : static_cast<BYTE>(k & ~0x80);
        }
        capture = s.capture && Find(s.capture) ? s.capture : nullptr;
        moving = s.moving.window && Find(s.moving.window) ? s.moving.window : nullptr;
        movingStart = s.moving.startRect;
        movingFrom = s.moving.start;
    }
    UpdateTracking(screen);
    if (moving) {
        // During a caption drag the window follows the cursor and no mouse message is posted. With
        // the window's left at 200 and the drag begun at x = 210, a cursor at 260 puts it at 200 +
        // 260 - 210 = 250.
        if (event == MouseEvent::Move)
            SetWindowPos(moving, nullptr, movingStart.left + screen.x - movingFrom.x,
                         movingStart.top + screen.y - movingFrom.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        else if (event == MouseEvent::Up && button == MouseButton::Left)
            FinishCaptionDrag();
        return moving;
    }
    HWND target = capture;
    // With a capture no hit test is made: the event counts as a client one even outside the
    // window, and its client coordinates may be negative.
    LRESULT hit = HTCLIENT;
    if (!target)
        target = HitTarget(screen, &hit, false);
    if (!target)
        return nullptr;
    UINT message = ClientMessage(event, button);
    HWND top;
    bool topDisabled;
    {
        UserLock user = LockUser();
        Window* w = Find(target);
        if (!w)
            return nullptr;
        top = TopLevelOf(w)->handle;
        topDisabled = (TopLevelOf(w)->style & WS_DISABLED) != 0;
    }
    // A disabled top-level window gets no mouse messages. A press still sends WM_SETCURSOR with
    // HTERROR, which lets the window react to the refused click.
    if (topDisabled && !capture) {
        if (event == MouseEvent::Down)
            SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTERROR, message));
        return nullptr;
    }
    if (event == MouseEvent::Down && !capture) {
        HWND active = nullptr;
        {
            UserLock user = LockUser();
            Window* t = Find(top);
            if (t && t->queue)
                active = t->queue->active;
        }
        // Clicks in the window that is already active skip the question and go straight on.
        if (active != top) {
            const LRESULT how =
                SendMessageA(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(hit, message));
            // The answer settles two things separately: whether the window is activated, and
            // whether the click is swallowed. MA_NOACTIVATE does neither, so the click arrives
            // without activation.
            if (how == MA_ACTIVATE || how == MA_ACTIVATEANDEAT)
                ActivateWindow(top, WA_CLICKACTIVE);
            if (how == MA_ACTIVATEANDEAT || how == MA_NOACTIVATEANDEAT)
                return target;
        }
    }
    // While the mouse is captured the cursor is left to the capturing window.
    if (!capture)
        SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, message));
    MSG msg{};
    std::shared_ptr<ThreadQueue> queue;
    {
        UserLock user = LockUser();
        Window* w = Find(target);
        // The messages sent above may have destroyed the target.
        if (!w)
            return nullptr;
        queue = w->queue;
        UserState& s = State();
        const bool client = hit == HTCLIENT;
        if (event == MouseEvent::Down) {
            // Timed by the display's own clock when both presses carry it:
            // a busy thread takes a quick second click late.
            const uint64_t now = CurrentClock().NowMs();
            auto& last = s.lastClick;
            // Display times of 1000 and 1300 give 300 ms, however late the presses arrive here. A
            // display clock that went backwards gives one more than the limit and so never a
            // double click. If either press has no display time, the time of arrival counts.
            const uint64_t since = displayTimeMs && last.displayTime
                                       ? (displayTimeMs >= last.displayTime ? displayTimeMs - last.displayTime
                                                                            : uint64_t(s.doubleClickTime) + 1)
                                       : now - last.time;
            // The metrics give a full width and height centred on the first click, so half applies
            // to each side: 4 allows 2 pixels either way.
            const int cx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, cy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
            const bool second = last.window == target && last.message == message && since <= s.doubleClickTime &&
                                std::abs(screen.x - last.point.x) <= cx && std::abs(screen.y - last.point.y) <= cy;
            // Outside the client area double clicks are always reported; inside, the window class
            // must ask for them with CS_DBLCLKS.
            const bool wantsDouble = !client || (w->cls && (w->cls->style & CS_DBLCLKS));
            if (second && wantsDouble) {
                message += 2; // the DBLCLK message follows UP
                // Ends the pair, so a quick third press is a plain DOWN that starts a new one.
                last.window = nullptr;
            } else {
                last.window = target;
                last.message = message;
                last.time = now;
                last.displayTime = displayTimeMs;
                last.point = screen;
            }
        }
        if (client) {
            // Client messages carry client coordinates and the held keys; non-client ones carry
            // screen coordinates and the hit code instead.
            const POINT c = ClientOrigin(w);
            msg = MSG{target, message, MouseKeys(), MAKELPARAM(screen.x - c.x, screen.y - c.y), GetTickCount(), screen};
        } else {
            // The two message ranges run in parallel: WM_LBUTTONDOWN, 0x201, becomes 0x201 - 0x200
            // + 0xA0 = 0xA1, WM_NCLBUTTONDOWN.
            msg = MSG{target, NonClientMessage(message), static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y),
                      GetTickCount(), screen};
        }
    }
    PostTo(queue, msg, true);
    return target;
}

} // namespace

HWND InjectMouseMove(POINT screen) { return InjectMouse(MouseEvent::Move, MouseButton::Left, screen); }

HWND InjectMouseButton(MouseButton button, bool down, POINT screen, uint64_t displayTimeMs)
{
    return InjectMouse(down ? MouseEvent::Down : MouseEvent::Up, button, screen, displayTimeMs);
}

HWND InjectMouseWheel(int delta, POINT screen)
{
    HWND target;
    std::shared_ptr<ThreadQueue> queue;
    MSG msg;
    {
        UserLock user = LockUser();
        UserState& s = State();
        s.cursorPos = screen;
        Window* fg = s.foreground ? Find(s.foreground) : nullptr;
        // The wheel goes to the focus window of the foreground thread, not to the window under the
        // mouse; without a focus the foreground window gets it.
        Window* w = fg && fg->queue && fg->queue->focus ? Find(fg->queue->focus) : nullptr;
        if (!w)
            w = fg;
        if (!w)
            return nullptr;
        target = w->handle;
        queue = w->queue;
        // The high word holds the signed delta, so -120 travels as 0xFF88. The position stays in
        // screen coordinates.
        msg = MSG{target, WM_MOUSEWHEEL, MAKEWPARAM(MouseKeys(), static_cast<WORD>(delta)),
                  MAKELPARAM(screen.x, screen.y), GetTickCount(), screen};
    }
    PostTo(queue, msg, true);
    return target;
}

// Updates the key table, then posts either a WM_HOTKEY or a key message, never both. Returns the
// receiving window, or null if there is none. No WM_CHAR comes from here; InjectChar posts text.
HWND InjectKey(UINT key, bool down)
{
    key &= 0xFF;
    MSG msg{};
    std::shared_ptr<ThreadQueue> queue;
    {
        UserLock user = LockUser();
        UserState& s = State();
        BYTE* k = s.keys;
        // Read before the table changes, as it tells a first press from a repeat.
        const bool wasDown = (k[key] & 0x80) != 0;
        auto set = [&](UINT vk) {
            if (down) {
                // Only the change from up to down flips the toggle, so auto-repeat of a held Caps
                // Lock doesn't switch it back and forth.
                if (!(k[vk] & 0x80))
                    k[vk] ^= 0x01; // the toggle flips on each press
                k[vk] |= 0x80;
            } else {
                k[vk] &= ~0x80;
            }
        };
        set(key);
        // Code that asks for the general key must see either side, so a left or right modifier
        // also sets VK_SHIFT, VK_CONTROL or VK_MENU.
        if (key == VK_LSHIFT || key == VK_RSHIFT)
            set(VK_SHIFT);
        if (key == VK_LCONTROL || key == VK_RCONTROL)
            set(VK_CONTROL);
        if (key == VK_LMENU || key == VK_RMENU)
            set(VK_MENU);
        const bool alt = k[VK_MENU] & 0x80, control = k[VK_CONTROL] & 0x80, shift = k[VK_SHIFT] & 0x80;
        const bool win = (k[VK_LWIN] | k[VK_RWIN]) & 0x80;
        // Hot keys fire on the press, and a general modifier key on its own doesn't start the
        // search.
        if (down && key != VK_SHIFT && key != VK_CONTROL && key != VK_MENU) {
            const UINT mods = (alt ? MOD_ALT : 0) | (control ? MOD_CONTROL : 0) | (shift ? MOD_SHIFT : 0) |
                              (win ? MOD_WIN : 0);
            for (const HotKey& h : s.hotKeys) {
                // The modifiers must match exactly: a hot key for Ctrl+F5 doesn't fire on
                // Ctrl+Shift+F5.
                if (h.key != key || h.modifiers != mods)
                    continue;
                Window* w = h.window ? Find(h.window) : nullptr;
                auto q = w ? w->queue : nullptr;
                // The hot key's window or queue is gone; the key is dropped and not passed on as
                // ordinary input.
                if (!q)
                    return nullptr;
                msg = MSG{h.window, WM_HOTKEY, static_cast<WPARAM>(h.id), MAKELPARAM(mods, key), GetTickCount(),
                          s.cursorPos};
                queue = q;
                break;
            }
        }
        if (!queue) {
            Window* fg = s.foreground ? Find(s.foreground) : nullptr;
            if (!fg || !fg->queue)
                return nullptr;
            queue = fg->queue;
            Window* target = queue->focus ? Find(queue->focus) : nullptr;
            // Ctrl with Alt, as AltGr produces it, counts as ordinary typing. VK_MENU is tested by
            // itself because its release has already cleared `alt`.
            bool system = (alt && !control) || key == VK_F10 || key == VK_MENU;
            if (!target) {
                target = queue->active ? Find(queue->active) : fg;
                // With no focus window, keys go to the active window as system keys.
                system = true;
            }
            if (!target)
                return nullptr;
            const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
            const bool extended = (key >= VK_PRIOR && key <= VK_DELETE) || key == VK_RCONTROL || key == VK_RMENU ||
                                  key == VK_DIVIDE;
            // Packs the key message flags: repeat count 1, bit 24 extended key, bit 29 Alt held,
            // bit 30 previously down, bit 31 released. A first press of A gives 1; its release
            // gives 0xC0000001 in the low 32 bits. The scan code bits stay 0.
            const LPARAM flags = 1 | (extended ? (1 << 24) : 0) | (alt ? (1 << 29) : 0) |
                                 ((down ? wasDown : true) ? (1 << 30) : 0) | (down ? 0 : (1u << 31));
            msg = MSG{target->handle, message, key, flags, GetTickCount(), s.cursorPos};
        }
    }
    PostTo(queue, msg, msg.message != WM_HOTKEY);
    return msg.hwnd;
}

HWND InjectChar(unsigned char ch)
{
    MSG msg;
    std::shared_ptr<ThreadQueue> queue;
    {
        UserLock user = LockUser();
        UserState& s = State();
        Window* fg = s.foreground ? Find(s.foreground) : nullptr;
        Window* target = fg && fg->queue && fg->queue->focus ? Find(fg->queue->focus) : nullptr;
        // Text needs a focus window; unlike the wheel, it doesn't fall back to the foreground
        // window.
        if (!target)
            return nullptr;
        queue = target->queue;
        // The 1 is the repeat count. The key table isn't touched, so a character by itself doesn't
        // make a key look pressed.
        msg = MSG{target->handle, WM_CHAR, ch, 1, GetTickCount(), s.cursorPos};
    }
    PostTo(queue, msg, true);
    return msg.hwnd;
}
