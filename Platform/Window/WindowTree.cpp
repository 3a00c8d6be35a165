// The window tree: creation, destruction, parents and owners, walking the
// tree, enabling, window text, window longs and properties.
#include "Platform/Window/WindowState.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <strings.h>

using namespace winsys;

namespace {

// Where a new top-level window goes when the caller lets the system choose.
RECT DefaultTopLevelRect(int x, int y, int cx, int cy)
{
    // Shared by all threads without a lock of its own; CreateWindowExA calls this with the user
    // lock held.
    static int cascade = 0;
    const SIZE screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // A default x also replaces y, whatever the caller passed. The offset wraps after eight
    // windows: with a step of 25 they start at 0, 25, up to 175, then at 0 again.
    if (x == CW_USEDEFAULT) {
        const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
        x = y = step * (cascade++ % 8);
    }
    // A default width likewise replaces the height. On a 1024 by 768 screen the window becomes 768
    // by 576.
    if (cx == CW_USEDEFAULT) {
        cx = screen.cx * 3 / 4;
        cy = screen.cy * 3 / 4;
    }
    return RECT{x, y, x + cx, y + cy};
}

// Sets the client area of a new window through WM_NCCALCSIZE.
void CalculateClient(HWND handle)
{
    RECT proposed;
    {
        UserLock user = LockUser();
        Window* w = Find(handle);
        if (!w)
            return;
        proposed = w->rect;
    }
    // With wParam FALSE, lParam is a plain RECT: the window rectangle goes in and the client
    // rectangle comes back, both in the parent's coordinates. The lock is released for the call,
    // so the window must be looked up again afterwards.
    SendMessageA(handle, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&proposed));
    UserLock user = LockUser();
    if (Window* w = Find(handle)) {
        // A procedure may return an inverted rectangle; it becomes an empty one, so the client
        // size is never negative.
        proposed.right = std::max(proposed.left, proposed.right);
        proposed.bottom = std::max(proposed.top, proposed.bottom);
        // Converts to window coordinates. A window at {100,50,500,350} whose procedure returns
        // {104,74,496,346} gets the client {4,24,396,296}.
        w->client = RECT{proposed.left - w->rect.left, proposed.top - w->rect.top, proposed.right - w->rect.left,
                         proposed.bottom - w->rect.top};
    }
}

// Takes a destroyed window and its descendants out of every table.
void Finalise(const std::shared_ptr<Window>& root)
{
    // Remembers handles and queues, because the queues are cleaned up after the lock is released
    // and the descendants' objects may be freed by then.
    std::vector<std::pair<HWND, std::shared_ptr<ThreadQueue>>> gone;
    {
        UserLock user = LockUser();
        UserState& s = State();
        for (Window* w : PreOrder(root.get())) {
            // Skipping windows already Gone keeps the class's window count from being lowered
            // twice for the same window.
            if (w->stage == Window::Stage::Gone)
                continue;
            w->stage = Window::Stage::Gone;
            if (w->cls)
                --w->cls->windows;
            gone.emplace_back(w->handle, w->queue);
        }
        // Only the root is cut off; its descendants stay linked to it. This must follow the
        // PreOrder walk and come before the handles are erased, while the parent link is still
        // good.
        Unlink(root.get());
        // Windows owned by a vanishing one lose their owner. The test reads through the owner
        // pointer, so it must run before the map entries, which may hold the last reference, are
        // erased.
        for (Window* top : std::vector<Window*>(Desktop()->children))
            for (auto& [h, q] : gone)
                if (top->owner && top->owner->handle == h)
                    top->owner = nullptr;
        // Clears the shared input state and the thread's focus and activation, so nothing later
        // sends input to a dead handle.
        for (auto& [h, q] : gone) {
            if (s.capture == h)
                s.capture = nullptr;
            if (s.foreground == h)
                s.foreground = nullptr;
            if (s.lastClick.window == h)
                s.lastClick.window = nullptr;
            if (s.moving.window == h)
                s.moving.window = nullptr;
            if (s.tracking.window == h)
                s.tracking = {};
            s.hotKeys.erase(std::remove_if(s.hotKeys.begin(), s.hotKeys.end(),
                                           [window = h](const HotKey& k) { return k.window == window; }),
                            s.hotKeys.end());
            if (q) {
                if (q->focus == h)
                    q->focus = nullptr;
                if (q->active == h)
                    q->active = nullptr;
            }
        }
        // The objects live on while a caller still holds them; their handles
        // are gone for good.
        for (auto& [h, q] : gone)
            s.windows.erase(h);
    }
    // Runs without the user lock, as ForgetWindow expects.
    for (auto& [h, q] : gone)
        ForgetWindow(h, q);
}

} // namespace

// Registers and links the window first, so its handle already works when the hook and the
// procedure see it. Then come WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, showing it,
// and the notice to the parent. The lock is dropped for these calls, and a refusal at an early
// stage undoes only what has been done so far.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    auto queue = CurrentQueue();
    std::shared_ptr<Window> w;
    HWND handle;
    {
        UserLock user = LockUser();
        auto cls = FindClass(className);
        if (!cls) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        Window* parentWindow = Desktop();
        Window* owner = nullptr;
        if (style & WS_CHILD) {
            // A child needs a real parent window. A null, unknown or HWND_MESSAGE parent fails
            // here, and the error replaces the one set by Find.
            parentWindow = parent && parent != HWND_MESSAGE ? Find(parent) : nullptr;
            if (!parentWindow) {
                SetLastError(ERROR_TLW_WITH_WSCHILD);
                return nullptr;
            }
        } else if (parent && parent != HWND_MESSAGE) {
            Window* p = Find(parent);
            if (!p)
                return nullptr;
            // Owners are top-level windows: if the caller names a child, its top-level window
            // becomes the owner.
            owner = TopLevelOf(p);
        }
        w = std::make_shared<Window>();
        handle = static_cast<HWND>(NewUserHandle());
        w->handle = handle;
        w->cls = cls;
        w->queue = queue;
        w->threadId = queue->threadId;
        // WS_VISIBLE is held back until ShowWindow near the end, so the window does not count as
        // shown while its procedure is still setting it up.
        w->style = style & ~WS_VISIBLE;
        w->exStyle = exStyle;
        // WS_OVERLAPPED is zero and cannot be tested for, so an overlapped window is one with
        // neither of the other two styles.
        if (!(style & (WS_CHILD | WS_POPUP))) {
            // Overlapped windows always have a caption.
            w->style |= WS_CAPTION | WS_CLIPSIBLINGS;
            w->exStyle |= WS_EX_WINDOWEDGE;
        }
        // Copied from the class, so a later change through GWLP_WNDPROC affects this window alone.
        w->proc = cls->proc;
        w->instance = instance;
        // The same parameter is the control id of a child and the menu handle of a top-level
        // window.
        w->id = reinterpret_cast<UINT_PTR>(menu);
        w->extra.assign(static_cast<size_t>(cls->windowExtra), 0);
        if (style & WS_CHILD) {
            // As for top-level windows, a default x also decides y and a default width the height,
            // but here they become 0. Negative sizes are raised to 0.
            if (x == CW_USEDEFAULT)
                x = y = 0;
            if (width == CW_USEDEFAULT)
                width = height = 0;
            w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
        } else {
            w->rect = DefaultTopLevelRect(x, y, width, height);
            w->rect.right = std::max(w->rect.left, w->rect.right);
            w->rect.bottom = std::max(w->rect.top, w->rect.bottom);
        }
        w->normalRect = w->rect;
        const RECT in = NonClientInsets(w->style, w->exStyle);
        // A first client area from the styles, in place until WM_NCCALCSIZE has been answered. The
        // limits keep it from inverting: a width of 5 with insets of 4 on both sides gives left
        // and right 4, an empty client.
        w->client = RECT{in.left, in.top, std::max<LONG>(in.left, w->Width() - in.right),
                         std::max<LONG>(in.top, w->Height() - in.bottom)};
        w->owner = owner;
        State().windows[handle] = w;
        ++cls->windows;
        if (parentWindow == Desktop()) {
            // Linked at the top, then raised so that a window that is not topmost ends up below
            // the topmost band.
            LinkAt(Desktop(), w.get(), 0);
            RaiseTopLevel(w.get());
        } else {
            // A new child goes to the bottom of the z-order, so children created earlier lie above
            // later ones and enumerations follow creation order.
            LinkAt(parentWindow, w.get(), parentWindow->children.size());
        }
    }
    CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName,
                     className, exStyle};
    CBT_CREATEWNDA cbt{&cs, HWND_TOP};
    // A nonzero answer from the hook refuses the window. Its procedure has seen no message yet, so
    // none is sent to end it.
    if (CallHooks(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(handle), reinterpret_cast<LPARAM>(&cbt))) {
        Finalise(w);
        return nullptr;
    }
    // The procedure has now seen WM_NCCREATE, so it gets the matching WM_NCDESTROY, but no
    // WM_DESTROY because WM_CREATE was never sent.
    if (!SendMessageA(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        SendMessageA(handle, WM_NCDESTROY, 0, 0);
        Finalise(w);
        return nullptr;
    }
    CalculateClient(handle);
    // After WM_CREATE the full destruction is needed, as the procedure may already have made
    // children or owned windows.
    if (SendMessageA(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    RECT client;
    POINT origin;
    {
        UserLock user = LockUser();
        // Any of the messages above may have destroyed the window, so it is looked up again before
        // it becomes Live.
        if (!Find(handle))
            return nullptr; // destroyed while being created
        w->stage = Window::Stage::Live;
        client = w->ClientRect();
        // The client corner in the parent's client coordinates, or in screen coordinates for a
        // top-level window, which is what WM_MOVE reports.
        origin = POINT{w->rect.left + w->client.left, w->rect.top + w->client.top};
    }
    SendMessageA(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    SendMessageA(handle, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    if (style & WS_VISIBLE)
        ShowWindow(handle, (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                           : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                                                   : SW_SHOW);
    if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY))
        SendMessageA(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, LOWORD(reinterpret_cast<UINT_PTR>(menu))),
                     reinterpret_cast<LPARAM>(handle));
    // Showing the window or telling the parent runs more procedures, which may destroy it; the
    // caller then gets null, not a dead handle.
    return IsWindow(handle) ? handle : nullptr;
}

// Takes the window down with its descendants and the windows it owns on this thread. It tells the
// parent, hides the window, destroys the owned ones and moves focus away, then sends WM_DESTROY
// from the top down and WM_NCDESTROY from the bottom up. Finalise comes last, so the handles work
// through all of these messages.
BOOL DestroyWindow(HWND window)
{
    // The owning pointer keeps the object alive through the messages below, even if a procedure
    // destroys the window in a nested call.
    auto w = FindShared(window);
    if (!w)
        return FALSE;
    HWND parent = nullptr;
    UINT_PTR id = 0;
    bool notifyParent = false;
    std::vector<HWND> owned;
    {
        UserLock user = LockUser();
        // Only the thread that made a window may destroy it. The desktop belongs to no thread and
        // is always refused.
        if (w.get() == Desktop() || w->threadId != ThisThread()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // A procedure may call DestroyWindow again on a window whose WM_DESTROY is under way; that
        // counts as success and must not start a second round.
        if (w->stage == Window::Stage::Destroying)
            return TRUE;
        if (!w->IsTopLevel()) {
            parent = w->parent->handle;
            id = w->id;
            // A parent that is still being created or is already being destroyed is not told.
            notifyParent = !(w->exStyle & WS_EX_NOPARENTNOTIFY) && w->parent->stage == Window::Stage::Live;
        }
        for (Window* o : OwnedBy(w.get())) {
            // An owned window of another thread cannot be destroyed from here, so it only loses
            // its owner and lives on.
            if (o->threadId == w->threadId)
                owned.push_back(o->handle);
            else
                o->owner = nullptr;
        }
    }
    if (notifyParent)
        SendMessageA(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, LOWORD(id)), reinterpret_cast<LPARAM>(window));
    // Hidden while still linked in the tree, so the area it covered can be exposed.
    if (GetWindowLongPtrA(window, GWL_STYLE) & WS_VISIBLE)
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (HWND o : owned)
        DestroyWindow(o);
    LeaveWindow(window, true);

    std::vector<HWND> destroyOrder;
    {
        UserLock user = LockUser();
        for (Window* d : PreOrder(w.get())) {
            // Descendants that a nested call is already destroying are left out, so they do not
            // get WM_DESTROY twice. The root itself is always kept.
            if (d->stage == Window::Stage::Destroying || d->stage == Window::Stage::Gone)
                if (d != w.get())
                    continue;
            d->stage = Window::Stage::Destroying;
            destroyOrder.push_back(d->handle);
        }
    }
    for (HWND h : destroyOrder)
        SendMessageA(h, WM_DESTROY, 0, 0);
    std::vector<HWND> ncOrder;
    {
        UserLock user = LockUser();
        // The tree is read again, because WM_DESTROY handlers may have removed or added windows.
        // Children come before their parents this time.
        for (Window* d : PostOrder(w.get()))
            if (d->stage != Window::Stage::Gone)
                ncOrder.push_back(d->handle);
    }
    for (HWND h : ncOrder)
        SendMessageA(h, WM_NCDESTROY, 0, 0);
    Finalise(w);
    return TRUE;
}

// Unlike Find, this leaves the last error alone. A window still being destroyed counts as a
// window.
BOOL IsWindow(HWND window)
{
    UserLock user = LockUser();
    UserState& s = State();
    auto it = s.windows.find(window);
    return it != s.windows.end() && it->second->stage != Window::Stage::Gone;
}

BOOL IsChild(HWND parent, HWND window)
{
    UserLock user = LockUser();
    Window* p = Find(parent);
    Window* w = Find(window);
    if (!p || !w || p == w)
        return FALSE;
    // The climb stops at the top-level window, so a top-level window is not a child of the desktop
    // here, and owners do not count either.
    for (Window* a = w; a && !a->IsTopLevel(); a = a->parent)
        if (a->parent == p)
            return TRUE;
    return FALSE;
}

HWND GetDesktopWindow()
{
    UserLock user = LockUser();
    return Desktop()->handle;
}

HWND GetParent(HWND window)
{
    UserLock user = LockUser();
    Window* w = Find(window);
    if (!w || w == Desktop())
        return nullptr;
    // The style decides which link is reported: a child gives its parent, a popup its owner, and
    // an overlapped window null even when it has an owner.
    if (w->style & WS_CHILD)
        return w->IsTopLevel() ? nullptr : w->parent->handle;
    if (w->style & WS_POPUP)
        return w->owner ? w->owner->handle : nullptr;
    return nullptr;
}

// Moves a window with its subtree under another parent, or under the desktop for null. Its
// rectangle keeps its numbers, now read against the new parent, and its style bits are left alone.
// Returns the previous parent, which is the desktop for a top-level window.
HWND SetParent(HWND window, HWND newParent)
{
    RECT oldRect;
    HWND previous;
    bool wasShown;
    {
        UserLock user = LockUser();
        Window* w = Find(window);
        Window* np = newParent ? Find(newParent) : Desktop();
        // A new parent at or below the window would close a loop in the tree, and every walk up
        // the parents from there would never end.
        if (!w || !np || w == Desktop() || IsDescendant(w, np)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        previous = w->parent->handle;
        wasShown = IsShown(w);
        oldRect = w->rect;
        Window* oldTop = TopLevelOf(w);
        // Must come before Unlink, since it is the old parent that has to repaint the uncovered
        // area.
        if (wasShown && !w->IsTopLevel())
            ExposeParent(w, oldRect);
        Unlink(w);
        LinkAt(np, w, 0);
        // A window that becomes top-level needs its z-order band and a backing store of its own.
        if (np == Desktop()) {
            w->owner = nullptr;
            RaiseTopLevel(w);
            EnsureStore(w);
        } else if (oldTop == w) {
            // The window was top-level and now draws into its new top-level window's store, so its
            // own pixels are let go.
            w->store.reset();
        }
        InvalidateWindow(w, Region::FromRect(0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top),
                         true, true);
        w->frame = true;
    }
    return previous;
}

HWND GetAncestor(HWND window, UINT flags)
{
    UserLock user = LockUser();
    Window* w = Find(window);
    if (!w || w == Desktop())
        return nullptr;
    switch (flags) {
    // For a top-level window this is the desktop, where GetParent would give its owner or null.
    case GA_PARENT: return w->parent->handle;
    case GA_ROOT: return TopLevelOf(w)->handle;
    case GA_ROOTOWNER: {
        Window* r = TopLevelOf(w);
        // Owners may have owners themselves, so the climb goes on to the last one.
        while (r->owner)
            r = r->owner;
        return r->handle;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

HWND GetWindow(HWND window, UINT command)
{
    UserLock user = LockUser();
    Window* w = Find(window);
    if (!w)
        return nullptr;
    // The list runs from top to bottom, so +1 is the next window below and -1 the one above. Past
    // either end the result is null.
    auto sibling = [&](int offset) -> HWND {
        if (!w->parent)
            return nullptr;
        auto& list = w->parent->children;
        auto it = std::find(list.begin(), list.end(), w);
        const long i = static_cast<long>(it - list.begin()) + offset;
        return i >= 0 && i < static_cast<long>(list.size()) ? list[static_cast<size_t>(i)]->handle : nullptr;
    };
    switch (command) {
    case GW_HWNDFIRST: return w->parent && !w->parent->children.empty() ? w->parent->children.front()->handle : nullptr;
    case GW_HWNDLAST: return w->parent && !w->parent->children.empty() ? w->parent->children.back()->handle : nullptr;
    case GW_HWNDNEXT: return sibling(1);
    case GW_HWNDPREV: return sibling(-1);
    case GW_OWNER: return w->owner ? w->owner->handle : nullptr;
    case GW_CHILD: return w->children.empty() ? nullptr : w->children.front()->handle;
    // The topmost window owned directly by this one that is visible and enabled; null when there
    // is none.
    case GW_ENABLEDPOPUP:
        for (Window* o : OwnedBy(w))
            if ((o->style & WS_VISIBLE) && !(o->style & WS_DISABLED))
                return o->handle;
        return nullptr;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

HWND GetTopWindow(HWND window)
{
    UserLock user = LockUser();
    Window* w = window ? Find(window) : Desktop();
    return w && !w->children.empty() ? w->children.front()->handle : nullptr;
}

HWND GetDlgItem(HWND dialog, int id)
{
    UserLock user = LockUser();
    Window* d = Find(dialog);
    if (!d)
        return nullptr;
    // Searches direct children only; when ids repeat, the one highest in the z-order wins. Ids are
    // compared as int, so a control made with id -1, stored as a full-width unsigned value, is
    // still found by -1.
    for (Window* c : d->children)
        if (static_cast<int>(c->id) == id)
            return c->handle;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int GetDlgCtrlID(HWND window)
{
    UserLock user = LockUser();
    Window* w = Find(window);
    return w && (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

namespace {

// Collects the handles under the lock, then calls back without it, so the callback may create,
// destroy or send to windows. Windows made meanwhile are not visited.
template <class Select>
BOOL Enumerate(WNDENUMPROC proc, LPARAM param, Select select)
{
    std::vector<HWND> handles;
    {
        UserLock user = LockUser();
        handles = select();
    }
    for (HWND h : handles)
        if (IsWindow(h) && !proc(h, param))
            return FALSE;
    return TRUE;
}

} // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param)
{
    if (!proc)
        return FALSE;
    return Enumerate(proc, param, [&] {
        std::vector<HWND> handles;
        // A null parent lists everything under the desktop. An unknown one gives an empty list, so
        // the result is TRUE without a single call.
        Window* p = parent ? Find(parent) : Desktop();
        if (p) {
            std::vector<Window*> all;
            // Lists all descendants, not just direct children, each parent ahead of its own
            // children.
            std::function<void(Window*)> walk = [&](Window* x) {
                for (Window* c : x->children) {
                    all.push_back(c);
                    walk(c);
                }
            };
            walk(p);
            for (Window* c : all)
                handles.push_back(c->handle);
        }
        return handles;
    });
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM param)
{
    if (!proc)
        return FALSE;
    return Enumerate(proc, param, [&] {
        std::vector<HWND> handles;
        for (Window* top : Desktop()->children)
            if (top->threadId == threadId)
                handles.push_back(top->handle);
        return handles;
    });
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param)
{
    if (!proc)
        return FALSE;
    return Enumerate(proc, param, [&] {
        std::vector<HWND> handles;
        for (Window* top : Desktop()->children)
            handles.push_back(top->handle);
        return handles;
    });
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName)
{
    UserLock user = LockUser();
    auto cls = className ? FindClass(className) : nullptr;
    // An unregistered class name must fail here: with a null class the search below would accept a
    // window of any class.
    if (className && !cls)
        return nullptr;
    for (Window* top : Desktop()->children)
        if ((!cls || top->cls == cls) && (!windowName || top->text == windowName))
            return top->handle;
    return nullptr;
}

DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId)
{
    UserLock user = LockUser();
    Window* w = Find(window);
    if (!w)
        return 0;
    // All windows of this table live in this process, so its own id is the answer. For a bad
    // handle the caller's variable is left untouched.
    if (processId)
        *processId = GetCurrentProcessId();
    return w->threadId;
}

BOOL IsWindowVisible(HWND window)
{
    UserLock user = LockUser();
    Window* w = Find(window);
    // A visible window inside a hidden parent reports FALSE, because the whole chain of parents is
    // checked.
    return w && IsShown(w) ? TRUE : FALSE;
}

BOOL IsIconic(HWND window)
{
    UserLock user = LockUser();
    Window* w = Find(window);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND window)
{
    UserLock user = LockUser();
    Window* w = Find(window);
    return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

// Returns whether the window was disabled before, not whether the call succeeded; a bad handle
// also gives FALSE.
BOOL EnableWindow(HWND window, BOOL enable)
{
    bool wasDisabled;
    {
        UserLock user = LockUser();
        Window* w = Find(window);
        if (!w)
            return FALSE;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        // Already in the wanted state, so no messages go out. For example, enabling a window that
        // is not disabled compares false with false and returns here.
        if (wasDisabled == !enable)
            return wasDisabled;
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
    }
    if (!enable) {
        // Lets the window end a drag or other mode, and moves focus and capture off it, before it
        // learns through WM_ENABLE that it is disabled. The lock is released first because these
        // calls run window procedures.
        SendMessageA(window, WM_CANCELMODE, 0, 0);
        LeaveWindow(window, false);
    }
    SendMessageA(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND window)
{
    UserLock user = LockUser();
    Window* w = Find(window);
    // Looks at the window's own bit only; a disabled parent does not show here, unlike in
    // IsUsable.
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// ------------------------------------------------------------------- text

int GetWindowTextA(HWND window, LPSTR text, int maxCount)
{
    if (!text || maxCount <= 0)
        return 0;
    // Leaves an empty string if the window is gone or its procedure does not fill the buffer.
    text[0] = 0;
    if (!IsWindow(window))
        return 0;
    // Asked through a message, so a procedure that keeps its own text can answer. The count
    // includes the terminating zero.
    return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthA(HWND window)
{
    return static_cast<int>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetWindowTextA(HWND window, LPCSTR text)
{
    if (!IsWindow(window))
        return FALSE;
    return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int maxCount)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        // The buffer is emptied even when the control does not exist, so the caller never reads
        // old contents.
        if (text && maxCount > 0)
            text[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(item, text, maxCount));
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextA(item, text) : FALSE;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageA(item, message, wParam, lParam) : 0;
}

// ---------------------------------------------------------- window longs

LONG_PTR GetWindowLongPtrA(HWND window, int index)
{
    UserLock user = LockUser();
    Window* w = Find(window);
    if (!w)
        return 0;
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        if (w->IsTopLevel())
            return reinterpret_cast<LONG_PTR>(w->owner ? w->owner->handle : nullptr);
        return reinterpret_cast<LONG_PTR>(w->parent ? w->parent->handle : nullptr);
    case GWLP_ID: return static_cast<LONG_PTR>(w->id);
    // The cast to LONG makes a style with the top bit set, such as WS_POPUP, come back negative.
    // Callers testing bits should cast to DWORD, as StyleOf does.
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default: break;
    }
    // The whole value must fit in the extra bytes. With 8 extra bytes and an 8-byte LONG_PTR,
    // index 0 passes and index 1 fails, since 1 + 8 is more than 8. The copy goes through memcpy
    // because an index need not be aligned.
    if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR value;
        memcpy(&value, w->extra.data() + index, sizeof value);
        return value;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

namespace {

// GWL_STYLE and GWL_EXSTYLE changes go through WM_STYLECHANGING and
// WM_STYLECHANGED, which may adjust the new value.
LONG_PTR ChangeStyle(HWND window, int index, LONG_PTR value)
{
    STYLESTRUCT change;
    {
        UserLock user = LockUser();
        Window* w = Find(window);
        if (!w)
            return 0;
        change.styleOld = index == GWL_STYLE ? w->style : w->exStyle;
    }
    change.styleNew = static_cast<DWORD>(value);
    // The procedure may rewrite styleNew in the struct, and that value is the one stored. The lock
    // is not held here, so the window is looked up again afterwards.
    SendMessageA(window, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
    {
        UserLock user = LockUser();
        Window* w = Find(window);
        if (!w)
            return 0;
        // The topmost bit always keeps its present value: RaiseTopLevel finds the bands by it, so
        // changing it without moving the window would break the order.
        if (index == GWL_STYLE)
            w->style = change.styleNew;
        else
            w->exStyle = (change.styleNew & ~WS_EX_TOPMOST) | (w->exStyle & WS_EX_TOPMOST);
    }
    SendMessageA(window, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
    return static_cast<LONG>(change.styleOld);
}

} // namespace

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value)
{
    // Must come before the lock is taken, because a style change sends messages to the window's
    // procedure.
    if (index == GWL_STYLE || index == GWL_EXSTYLE)
        return ChangeStyle(window, index, value);
    UserLock user = LockUser();
    Window* w = Find(window);
    if (!w)
        return 0;
    LONG_PTR old = 0;
    switch (index) {
    case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    case GWLP_ID:
        old = static_cast<LONG_PTR>(w->id);
        w->id = static_cast<UINT_PTR>(value);
        return old;
    case GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        return old;
    case GWLP_HWNDPARENT:
        if (w->IsTopLevel()) {
            old = reinterpret_cast<LONG_PTR>(w->owner ? w->owner->handle : nullptr);
            Window* o = value ? Find(reinterpret_cast<HWND>(value)) : nullptr;
            // The new owner is raised to its top-level window. The window itself or one below it
            // is refused and leaves no owner, since a window owning itself would make the walks
            // along the owners endless.
            w->owner = o && !IsDescendant(w, o) ? TopLevelOf(o) : nullptr;
            return old;
        }
        // A child's parent is not changed through this index; SetParent does that.
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    default: break;
    }
    if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        // The old value is read out before the new one overwrites the same bytes, as the caller
        // gets it back.
        memcpy(&old, w->extra.data() + index, sizeof old);
        memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

// ------------------------------------------------------------- properties

namespace {

bool SameProperty(const std::string& stored, LPCSTR name)
{
    // Checked first, because a small integer passed as a name is not a pointer that can be read.
    // It matches its decimal form, so 49152 is stored as "#49152". Real strings are compared
    // without regard to case.
    if (IS_INTRESOURCE(name))
        return stored == "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
    return strcasecmp(stored.c_str(), name) == 0;
}

// Must build integer names exactly as SameProperty does, or a stored property could not be found
// again.
std::string PropertyKey(LPCSTR name)
{
    return IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name)) : std::string(name);
}

} // namespace

BOOL SetPropA(HWND window, LPCSTR name, HANDLE data)
{
    UserLock user = LockUser();
    Window* w = Find(window);
    if (!w || !name)
        return FALSE;
    // An existing entry is overwritten, so a name appears once in the list. The window keeps just
    // the handle; whatever it refers to stays the caller's to free.
    for (auto& [key, value] : w->props)
        if (SameProperty(key, name)) {
            value = data;
            return TRUE;
        }
    w->props.emplace_back(PropertyKey(name), data);
    return TRUE;
}

HANDLE GetPropA(HWND window, LPCSTR name)
{
    UserLock user = LockUser();
    Window* w = Find(window);
    if (!w || !name)
        return nullptr;
    for (auto& [key, value] : w->props)
        if (SameProperty(key, name))
            return value;
    // Null means either no such property or one stored with a null value.
    return nullptr;
}

HANDLE RemovePropA(HWND window, LPCSTR name)
{
    UserLock user = LockUser();
    Window* w = Find(window);
    if (!w || !name)
        return nullptr;
    for (auto it = w->props.begin(); it != w->props.end(); ++it)
        if (SameProperty(it->first, name)) {
            // Copied out before the erase, which makes the iterator invalid. The caller gets the
            // handle back and can now free what it refers to.
            HANDLE value = it->second;
            w->props.erase(it);
            return value;
        }
    return nullptr;
}
