/*
 * Keeps the process-wide window state, the thread queue table, and the helpers that order,
 * measure, clip and hit-test the window tree. A thread's queue is made on its first use, held by a
 * thread-local holder and listed weakly in the table, so it leaves the table when the thread ends.
 * Windows are looked up by handle in one map and linked by raw pointers into a tree under the
 * desktop. The geometry helpers turn parent-relative rectangles into screen positions by climbing
 * that tree, and clipping and hit tests build on them. Raw window pointers hold good only while
 * the user lock is held.
 */
#include "Platform/Window/WindowState.h"

#include "Platform/Kernel/WinClock.h"

#include "Platform/Kernel/KernelHandle.h"
#include "Platform/Window/ScreenSource.h"

#include <algorithm>

namespace winsys {

namespace {

// The entries are weak, so the table never keeps a queue alive after its thread. It is never
// deleted, because RetireQueue still needs it from thread-exit destructors.
std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>>& QueueTable()
{
    static auto* table = new std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>>();
    return *table;
}

// Answers every message still waiting for a thread that has ended.
void RetireQueue(const std::shared_ptr<ThreadQueue>& queue)
{
    // The waiting messages are moved out first and answered after both locks are dropped. Locking
    // a sender's queue while still holding this one would nest two queue mutexes, and two threads
    // ending together could deadlock.
    std::deque<std::shared_ptr<SentMessage>> unanswered;
    {
        UserLock user = LockUser();
        QueueTable().erase(queue->threadId);
        std::lock_guard<std::mutex> guard(queue->mutex);
        queue->alive = false;
        unanswered.swap(queue->sent);
    }
    for (auto& message : unanswered) {
        // A message without a sender has nobody to wake, so it is simply dropped. The others are
        // answered with result 0.
        if (!message->sender)
            continue;
        {
            std::lock_guard<std::mutex> guard(message->sender->mutex);
            message->result = 0;
            message->done = true;
        }
        message->sender->Wake();
    }
}

// Its destructor runs when the thread ends, which is what retires the queue and releases threads
// still waiting for an answer.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder()
    {
        if (queue)
            RetireQueue(queue);
    }
};

thread_local QueueHolder t_queue;

} // namespace

UserState& State()
{
    // Never destroyed: threads may still use it while the process ends.
    static UserState* state = [] {
        auto* s = new UserState();
        auto desktop = std::make_shared<Window>();
        // The handle is taken from `s` directly. NewUserHandle and LockUser both call State(),
        // which would re-enter this static initialiser before it has finished. The desktop gets
        // 0x10000 and the next handle is 0x10004.
        desktop->handle = static_cast<HWND>(reinterpret_cast<void*>(s->nextHandle));
        s->nextHandle += 4;
        desktop->stage = Window::Stage::Live;
        desktop->style = WS_VISIBLE | WS_CLIPCHILDREN | WS_POPUP;
        const SIZE screen = GetMemoryScreenSize();
        desktop->rect = RECT{0, 0, screen.cx, screen.cy};
        desktop->client = desktop->rect;
        desktop->cls = std::make_shared<WindowClass>();
        desktop->cls->name = "#32769";
        s->desktop = desktop;
        s->windows[desktop->handle] = desktop;
        SetWindowDCProvider([](HWND window) { return GetDCEx(window, nullptr, 0); });
        SetScreenRefresher(RefreshScreen);
        return s;
    }();
    return *state;
}

DWORD ThisThread()
{
    thread_local const DWORD id = GetCurrentThreadId();
    return id;
}

// The first call on a thread makes its queue and enters it in the table, replacing a stale entry
// if the system has reused the thread id.
std::shared_ptr<ThreadQueue> CurrentQueue()
{
    if (!t_queue.queue) {
        auto queue = std::make_shared<ThreadQueue>(ThisThread());
        // Set before the queue is published: with the initial 0, other threads could take a
        // brand-new queue for one that has not been looked at for a long time.
        queue->lastCheckMs = CurrentClock().NowMs();
        UserLock user = LockUser();
        QueueTable()[queue->threadId] = queue;
        t_queue.queue = queue;
    }
    return t_queue.queue;
}

// Makes a queue only for the calling thread. For another thread the result is null if it has no
// queue yet or has ended, so callers must check it.
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId)
{
    if (threadId == ThisThread())
        return CurrentQueue();
    UserLock user = LockUser();
    auto it = QueueTable().find(threadId);
    return it == QueueTable().end() ? nullptr : it->second.lock();
}

void WakeAllQueues()
{
    // Strong references are collected under the user lock and poked after it is released, so a
    // thread ending meanwhile cannot free a queue in use here.
    std::vector<std::shared_ptr<ThreadQueue>> queues;
    {
        UserLock user = LockUser();
        for (auto& [id, weak] : QueueTable())
            if (auto queue = weak.lock())
                queues.push_back(queue);
    }
    for (auto& queue : queues)
        queue->Poke();
}

// Takes the lock itself; as the mutex is recursive, callers such as CreateWindowExA may already
// hold it. The counter only goes up, so a destroyed window's handle is not handed out again.
HANDLE NewUserHandle()
{
    UserLock user = LockUser();
    HANDLE handle = reinterpret_cast<HANDLE>(State().nextHandle);
    State().nextHandle += 4;
    return handle;
}

// Windows in the Destroying stage are still found, so procedures can use their handle during
// WM_DESTROY and WM_NCDESTROY.
Window* Find(HWND handle)
{
    UserState& s = State();
    auto it = s.windows.find(handle);
    if (it == s.windows.end() || it->second->stage == Window::Stage::Gone) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return it->second.get();
}

// Returns an owning pointer, which keeps the object alive after the lock is released. Its stage
// may still become Gone meanwhile, so check again after sending messages.
std::shared_ptr<Window> FindShared(HWND handle)
{
    UserLock user = LockUser();
    UserState& s = State();
    auto it = s.windows.find(handle);
    if (it == s.windows.end() || it->second->stage == Window::Stage::Gone) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return it->second;
}

Window* Desktop() { return State().desktop.get(); }

bool Window::IsTopLevel() const { return parent == Desktop(); }

// ------------------------------------------------------------------- tree

Window* TopLevelOf(Window* w)
{
    // Stops at the desktop's direct child. The desktop and an unlinked window have no parent and
    // are returned as they are.
    while (w && w->parent && !w->IsTopLevel())
        w = w->parent;
    return w;
}

// A window counts as its own descendant. SetParent and the owner change in SetWindowLongPtrA rely
// on this to refuse a window as its own parent or owner.
bool IsDescendant(const Window* ancestor, const Window* w)
{
    for (; w; w = w->parent)
        if (w == ancestor)
            return true;
    return false;
}

bool IsShown(const Window* w)
{
    for (; w && w != Desktop(); w = w->parent)
        if (!(w->style & WS_VISIBLE))
            return false;
    // Null here means the walk ran out before reaching the desktop: the window is null or its
    // branch is unlinked, so it is not shown.
    return w != nullptr;
}

bool IsUsable(const Window* w)
{
    for (; w && w != Desktop(); w = w->parent)
        if (!(w->style & WS_VISIBLE) || (w->style & WS_DISABLED))
            return false;
    return w != nullptr;
}

// Cuts only the link to the parent; the window's own children stay attached. Does nothing for the
// desktop or a window already unlinked.
void Unlink(Window* w)
{
    if (!w->parent)
        return;
    auto& siblings = w->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
    w->parent = nullptr;
}

// Index 0 is the top of the z-order, and an index past the end is cut to the bottom. The window
// must be unlinked first, or its old parent would list it too.
void LinkAt(Window* parent, Window* w, size_t index)
{
    w->parent = parent;
    auto& siblings = parent->children;
    siblings.insert(siblings.begin() + std::min(index, siblings.size()), w);
}

std::vector<Window*> OwnedBy(Window* owner)
{
    std::vector<Window*> owned;
    for (Window* top : Desktop()->children)
        if (top->owner == owner)
            owned.push_back(top);
    return owned;
}

void RaiseTopLevel(Window* w)
{
    // The window with every window it owns, directly or not, in their
    // present order (top first); the owner goes below what it owns.
    std::vector<Window*> group;
    for (Window* top : Desktop()->children) {
        for (Window* o = top->owner; o; o = o->owner)
            if (o == w) {
                group.push_back(top);
                break;
            }
    }
    group.push_back(w);
    auto& list = Desktop()->children;
    for (Window* g : group)
        list.erase(std::remove(list.begin(), list.end(), g), list.end());
    // Inserting from the last to the first, each at the start of its band, keeps the group's
    // order. With the list A, B, W, C and B owned by W, the group is B, W; inserting W and then B
    // gives B, W, A, C. If A is topmost, the result is A, B, W, C.
    for (auto it = group.rbegin(); it != group.rend(); ++it) {
        Window* g = *it;
        size_t bandStart = 0;
        if (!(g->exStyle & WS_EX_TOPMOST))
            while (bandStart < list.size() && (list[bandStart]->exStyle & WS_EX_TOPMOST))
                ++bandStart;
        list.insert(list.begin() + bandStart, g);
    }
}

// Children are pushed in reverse so that the top one is popped first. A root with children A and
// B, where A has child A1, gives root, A, A1, B; PostOrder gives A1, A, B, root.
std::vector<Window*> PreOrder(Window* root)
{
    std::vector<Window*> out;
    std::vector<Window*> stack{root};
    while (!stack.empty()) {
        Window* w = stack.back();
        stack.pop_back();
        out.push_back(w);
        for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
            stack.push_back(*it);
    }
    return out;
}

std::vector<Window*> PostOrder(Window* root)
{
    std::vector<Window*> out;
    for (Window* c : root->children) {
        std::vector<Window*> below = PostOrder(c);
        out.insert(out.end(), below.begin(), below.end());
    }
    out.push_back(root);
    return out;
}

// --------------------------------------------------------------- geometry

POINT WindowOrigin(const Window* w)
{
    // A top-level rectangle is already in screen coordinates, which ends the recursion with
    // ClientOrigin. For a top-level window at (100,50) whose client starts at (4,24), a child
    // placed at (10,10) has its origin at (114,84).
    if (!w->parent || w->IsTopLevel())
        return POINT{w->rect.left, w->rect.top};
    POINT p = ClientOrigin(w->parent);
    return POINT{p.x + w->rect.left, p.y + w->rect.top};
}

POINT ClientOrigin(const Window* w)
{
    POINT p = WindowOrigin(w);
    return POINT{p.x + w->client.left, p.y + w->client.top};
}

RECT ScreenRect(const Window* w)
{
    POINT p = WindowOrigin(w);
    return RECT{p.x, p.y, p.x + w->Width(), p.y + w->Height()};
}

Region WindowShape(const Window* w)
{
    // The region is cut to the window's rectangle, so one set for a larger size cannot reach past
    // the present edges.
    Region box = Region::FromRect(0, 0, w->Width(), w->Height());
    return w->shape ? Region::Combine(*w->shape, box, Region::And) : box;
}

namespace {

Region ShapeAt(const Window* w, POINT origin)
{
    Region r = WindowShape(w);
    r.Offset(origin.x, origin.y);
    return r;
}

Region ClientAt(const Window* w, POINT windowOrigin)
{
    return Region::FromRect(windowOrigin.x + w->client.left, windowOrigin.y + w->client.top,
                            windowOrigin.x + w->client.right, windowOrigin.y + w->client.bottom);
}

} // namespace

Region VisibleRegion(Window* w, bool wholeWindow, bool clipChildren, bool clipSiblings)
{
    Window* top = TopLevelOf(w);
    const POINT topOrigin = WindowOrigin(top);
    // All clipping is done relative to the top-level window's corner, which is also the layout of
    // its backing store.
    auto storeOrigin = [&](const Window* x) {
        POINT p = WindowOrigin(x);
        return POINT{p.x - topOrigin.x, p.y - topOrigin.y};
    };
    const POINT own = storeOrigin(w);
    Region r = ShapeAt(w, own);
    if (!wholeWindow)
        r = Region::Combine(r, ClientAt(w, own), Region::And);
    // Climbs to the top-level window, cutting the region to each parent's client area and shape.
    // For a top-level window the loop does not run, so clipSiblings has no effect there.
    for (Window* a = w; a != top; a = a->parent) {
        if (!(a->style & WS_VISIBLE))
            return Region();
        Window* p = a->parent;
        const POINT po = storeOrigin(p);
        r = Region::Combine(r, Region::Combine(ClientAt(p, po), ShapeAt(p, po), Region::And), Region::And);
        // The caller decides about siblings for the window itself; for its ancestors their own
        // WS_CLIPSIBLINGS decides.
        if (a == w ? clipSiblings : (a->style & WS_CLIPSIBLINGS) != 0) {
            for (Window* sibling : p->children) {
                // Siblings before this one lie above it and are cut out; those after it lie below
                // and hide nothing.
                if (sibling == a)
                    break;
                if (sibling->style & WS_VISIBLE)
                    r = Region::Combine(r, ShapeAt(sibling, storeOrigin(sibling)), Region::Diff);
            }
        }
    }
    if (clipChildren)
        for (Window* c : w->children)
            if (c->style & WS_VISIBLE)
                r = Region::Combine(r, ShapeAt(c, storeOrigin(c)), Region::Diff);
    // Moves the result from top-level coordinates to the window's own. With the window at (14,34)
    // and its client at (2,2), a client region shifts by (-16,-36) and a whole-window region by
    // (-14,-34).
    const POINT to = wholeWindow ? own : POINT{own.x + w->client.left, own.y + w->client.top};
    r.Offset(-to.x, -to.y);
    return r;
}

namespace {

bool Skipped(const Window* w, const std::vector<Window*>& skip)
{
    return std::find(skip.begin(), skip.end(), w) != skip.end();
}

bool Covers(const Window* w, POINT screen)
{
    const POINT o = WindowOrigin(w);
    return WindowShape(w).Contains(screen.x - o.x, screen.y - o.y);
}

Window* Descend(Window* w, POINT screen, bool enabledOnly, const std::vector<Window*>& skip)
{
    const POINT c = ClientOrigin(w);
    const RECT client = w->ClientRect();
    // A point on the frame, caption or scroll bars belongs to the window itself, as children show
    // only inside the client area.
    if (screen.x < c.x || screen.y < c.y || screen.x >= c.x + client.right || screen.y >= c.y + client.bottom)
        return w;
    for (Window* child : w->children) {
        if (!(child->style & WS_VISIBLE) || Skipped(child, skip) || !Covers(child, screen))
            continue;
        // A disabled child still hides the siblings below it: the point goes to the parent, not to
        // the next child.
        if (enabledOnly && (child->style & WS_DISABLED))
            return w;
        return Descend(child, screen, enabledOnly, skip);
    }
    return w;
}

} // namespace

Window* WindowAt(POINT screen, bool enabledOnly, const std::vector<Window*>& skip)
{
    for (Window* top : Desktop()->children) {
        if (!(top->style & WS_VISIBLE) || (top->style & WS_MINIMIZE) || Skipped(top, skip))
            continue;
        // A window with both styles lets the mouse through to whatever lies below; either style
        // alone does not.
        if ((top->exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) == (WS_EX_LAYERED | WS_EX_TRANSPARENT))
            continue;
        if (Covers(top, screen))
            return Descend(top, screen, enabledOnly, skip);
    }
    return nullptr;
}

RECT NonClientInsets(DWORD style, DWORD exStyle)
{
    int frame = 0;
    // Only the first matching frame counts. WS_CAPTION includes WS_DLGFRAME, so a captioned window
    // without a sizing frame gets the dialog frame.
    if (style & WS_THICKFRAME)
        frame = GetSystemMetrics(SM_CXFRAME);
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        frame = GetSystemMetrics(SM_CXDLGFRAME);
    else if (style & WS_BORDER)
        frame = GetSystemMetrics(SM_CXBORDER);
    if (exStyle & WS_EX_CLIENTEDGE)
        frame += GetSystemMetrics(SM_CXEDGE);
    if (exStyle & WS_EX_STATICEDGE)
        frame += GetSystemMetrics(SM_CXBORDER);
    RECT insets{frame, frame, frame, frame};
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together. Both bits must be tested, or a plain
    // border would gain a caption's height.
    if ((style & WS_CAPTION) == WS_CAPTION)
        insets.top += (exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
    if (style & WS_VSCROLL)
        insets.right += GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL)
        insets.bottom += GetSystemMetrics(SM_CYHSCROLL);
    return insets;
}

} // namespace winsys
