// The state behind the window API (not for application code): classes,
// windows, thread queues and the one lock that guards the window tree.
//
// Locking: `UserLock` guards the tree, every window's fields and the class
// table; a queue's own mutex guards its message lists. Take the user lock
// before a queue lock, never the other way round, and never call a window
// procedure, hook or timer procedure while holding either.
#pragma once

#include "Platform/Gdi/Region.h"
#include "Platform/Gdi/Surface.h"
#include "Platform/Window/WinUser.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct CursorPicture; // Cursors.h

namespace winsys {

struct WindowClass {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int windowExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON iconSmall = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::string menuName;
    std::vector<BYTE> extra; // class extra bytes
    int windows = 0;         // live windows of the class
};

class ThreadQueue;
struct ScrollBarState; // ListControls: the data of a window's scroll bars

struct Window {
    enum class Stage { Creating, Live, Destroying, Gone };

    HWND handle = nullptr;
    Stage stage = Stage::Creating;
    std::shared_ptr<WindowClass> cls;
    std::shared_ptr<ThreadQueue> queue;
    DWORD threadId = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string text;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    UINT_PTR id = 0; // control id of a child; the menu handle of a top-level window
    LONG_PTR userData = 0;
    std::vector<BYTE> extra;
    std::vector<std::pair<std::string, HANDLE>> props;
    HICON iconBig = nullptr;
    HICON iconSmall = nullptr;

    // The tree. Children are kept in z-order, top first. Top-level windows
    // are the desktop's children; `owner` is set for owned top-level windows.
    Window* parent = nullptr;
    Window* owner = nullptr;
    std::vector<Window*> children;

    // Geometry: `rect` in the parent's client coordinates (screen
    // coordinates for top-level windows), `client` in window coordinates.
    RECT rect{0, 0, 0, 0};
    RECT client{0, 0, 0, 0};
    RECT normalRect{0, 0, 0, 0}; // the restored place of a maximised or minimised window
    std::optional<Region> shape; // window region, window coordinates

    // Layered windows: constant alpha and colour key.
    DWORD layeredFlags = 0;
    BYTE alpha = 255;
    COLORREF colorKey = 0;

    // Painting: the update region in client coordinates and what else the
    // next paint must do.
    Region update;
    bool erase = false;
    bool frame = false;
    bool internalPaint = false;
    unsigned paintsBegun = 0;
    // Top-level windows only: the pixels of the window and its children
    // (window width x height, plus one spare row, 32 bits, top-down).
    std::shared_ptr<Surface> store;
    // The standard scroll bars (or a scroll-bar control's own), made on first use.
    std::shared_ptr<ScrollBarState> scrollBars;

    bool IsTopLevel() const;
    LONG Width() const { return rect.right - rect.left; }
    LONG Height() const { return rect.bottom - rect.top; }
    RECT ClientRect() const { return RECT{0, 0, client.right - client.left, client.bottom - client.top}; }
};

struct SentMessage {
    HWND window = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool done = false;
    bool notify = false; // SendNotifyMessage: nobody waits for the answer
    std::shared_ptr<ThreadQueue> sender;
};

struct Timer {
    HWND window = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    uint64_t due = 0;
};

struct Hook {
    HHOOK handle = nullptr;
    int kind = 0;
    HOOKPROC proc = nullptr;
};

// One thread's messages and input state.
class ThreadQueue {
public:
    explicit ThreadQueue(DWORD thread) : threadId(thread) {}

    // Wakes the thread when it waits for messages; `Poke` also makes it
    // look again for paints and timers. Call Wake with `mutex` held.
    void Wake() { changed.notify_all(); }
    void Poke()
    {
        std::lock_guard<std::mutex> guard(mutex);
        poked = true;
        changed.notify_all();
    }

    const DWORD threadId;
    std::mutex mutex;
    std::condition_variable changed;
    bool alive = true;

    // Guarded by `mutex`.
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::deque<MSG> posted;
    std::deque<MSG> input;
    bool quit = false;
    int quitCode = 0;
    bool poked = false;

    // Guarded by the user lock.
    std::vector<Timer> timers;
    UINT_PTR nextTimerId = 0x7000;
    bool paintHint = false; // some window of the thread may need painting
    HWND focus = nullptr;
    HWND active = nullptr;
    std::vector<Hook> hooks; // newest first

    // When the thread last looked at its queue (platform clock, ms) and
    // whether it waits for messages now: a thread that does neither for
    // kHungAfterMs counts as hung (IsHungAppWindow, SMTO_ABORTIFHUNG).
    std::atomic<uint64_t> lastCheckMs{0};
    std::atomic<bool> waiting{false};

    // Owned by the queue's thread only.
    DWORD lastMessageTime = 0;
    DWORD lastMessagePos = 0;
    SentMessage* current = nullptr; // the message from another thread being served
};

// ------------------------------------------------------------ shared state

struct Cursor {
    WORD systemId = 0;
    bool isIcon = false;
    std::shared_ptr<const CursorPicture> picture; // null for a system cursor until first drawn
};

struct HotKey {
    HWND window;
    int id;
    UINT modifiers;
    UINT key;
};

struct UserState {
    std::recursive_mutex lock;
    std::unordered_map<HWND, std::shared_ptr<Window>> windows;
    std::vector<std::shared_ptr<WindowClass>> classes;
    std::shared_ptr<Window> desktop;
    uintptr_t nextHandle = 0x10000;
    ATOM nextAtom = 0xC000;

    // Input shared by all threads: one mouse, one keyboard.
    POINT cursorPos{0, 0};
    HCURSOR cursor = nullptr;
    int cursorShowCount = 0;
    HWND capture = nullptr;
    HWND foreground = nullptr;
    BYTE keys[256] = {};
    struct {
        HWND window = nullptr;
        UINT message = 0;
        uint64_t time = 0;
        uint64_t displayTime = 0; // the display's own time of the press, 0 when not known
        POINT point{0, 0};
    } lastClick;
    UINT doubleClickTime = 500;
    struct {
        HWND window = nullptr; // the window a caption drag moves
        POINT start{0, 0};
        RECT startRect{0, 0, 0, 0};
    } moving;
    // TrackMouseEvent: the one window whose leaving or hovering is watched.
    struct {
        HWND window = nullptr;
        DWORD flags = 0;
        DWORD hoverTime = 0;
        POINT hoverStart{0, 0}; // screen
        uint64_t hoverDue = 0;
    } tracking;
    std::vector<HotKey> hotKeys;
    std::unordered_map<HCURSOR, Cursor> cursors;
    std::vector<std::pair<WORD, HCURSOR>> systemCursors;

    // What the top-level windows show (read without the lock): a count
    // moved after every change of a backing store's pixels (a window
    // context let go, a store made anew) or of a window's region or layered
    // colour key, and the window contexts open now, whose drawing may go on
    // at any time. A display keeps a picture while neither tells of a change.
    std::atomic<uint64_t> pictureGeneration{0};
    std::atomic<int> openWindowContexts{0};
};

UserState& State();
using UserLock = std::unique_lock<std::recursive_mutex>;
inline UserLock LockUser() { return UserLock(State().lock); }

// The calling thread's id, without a system call each time.
DWORD ThisThread();
// The queue of the calling thread, made on first use.
std::shared_ptr<ThreadQueue> CurrentQueue();
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId);
// Whether input waits in a thread's queue.
bool InputPending(ThreadQueue& queue);
HANDLE NewUserHandle();
std::shared_ptr<WindowClass> FindClass(LPCSTR name); // user lock held

// The live window behind a handle (not Gone), or null; sets
// ERROR_INVALID_WINDOW_HANDLE when there is none. Call with the user lock.
Window* Find(HWND handle);
std::shared_ptr<Window> FindShared(HWND handle);
Window* Desktop();

// Tree helpers (user lock held).
Window* TopLevelOf(Window* w);
bool IsDescendant(const Window* ancestor, const Window* w);
bool IsShown(const Window* w); // WS_VISIBLE up to and including the top-level window
bool IsUsable(const Window* w); // visible and enabled up to the top-level window
void Unlink(Window* w);
void LinkAt(Window* parent, Window* w, size_t index);
// Places a top-level window (and the windows it owns) at the top of its
// band: above all others, or above all but the topmost ones.
void RaiseTopLevel(Window* w);
// Depth first: parents before children, or children before parents.
std::vector<Window*> PreOrder(Window* root);
std::vector<Window*> PostOrder(Window* root);
std::vector<Window*> OwnedBy(Window* owner);

// Geometry helpers (user lock held).
POINT ClientOrigin(const Window* w);  // screen position of the client area
POINT WindowOrigin(const Window* w);  // screen position of the window
RECT ScreenRect(const Window* w);
// The part of the window (window coordinates) inside its region, or its
// rectangle when it has none.
Region WindowShape(const Window* w);
// Pixels of a window that show inside its top-level window, in the
// window's own client (or, with wholeWindow, window) coordinates.
Region VisibleRegion(Window* w, bool wholeWindow, bool clipChildren, bool clipSiblings);
// The window a screen point falls in, searching windows in z-order; with
// enabledOnly, disabled children hand the point to their parent.
Window* WindowAt(POINT screen, bool enabledOnly, const std::vector<Window*>& skip);
// The window that takes a mouse event at a screen point, asking windows
// through WM_NCHITTEST (HTTRANSPARENT passes the point on); no lock held.
HWND HitTarget(POINT screen, LRESULT* hit, bool sameThreadOnly);

// Messages (no lock held).
LRESULT Deliver(const std::shared_ptr<Window>& w, UINT message, WPARAM wParam, LPARAM lParam);
bool PostTo(const std::shared_ptr<ThreadQueue>& queue, const MSG& msg, bool input);
// Runs the calling thread's hooks of a kind, newest first; 0 without any.
LRESULT CallHooks(int kind, int code, WPARAM wParam, LPARAM lParam);
// Serves the messages other threads sent to the calling thread's windows.
void ServeSentMessages(const std::shared_ptr<ThreadQueue>& queue);
// Drops what the queues hold for windows that are gone.
void ForgetWindow(HWND handle, const std::shared_ptr<ThreadQueue>& queue);
// The earliest clock time at which a timer or hover of the calling thread
// falls due, or UINT64_MAX.
uint64_t NextDueTime();
// Wakes every thread waiting for messages (after the clock moved).
void WakeAllQueues();
// Called by GetMessage and WaitMessage of the calling thread when they are
// about to wait for input; returning true makes them look again at once,
// false lets them wait a little and ask again. The test driver scripts
// nested message loops through it.
void SetIdleHandler(std::function<bool()> handler);
// The calling thread's display: run while its message loops wait (and by
// PeekMessage when nothing is queued), at most every 10 ms; null for none.
void SetDisplayPump(std::function<void()> pump);
// Messages the calling thread has retrieved so far.
uint64_t RetrievedCount();

// Painting (user lock held unless noted).
// With allDescendants every visible window below takes the area too, as
// when a window is shown; otherwise a child with WS_CLIPCHILDREN keeps its
// own children out.
void InvalidateWindow(Window* w, const Region& area, bool erase, bool children, bool allDescendants = false);
void ValidateWindow(Window* w, const Region& area, bool children);
void EnsureStore(Window* top);
// Something a top-level window shows may have changed (no lock needed).
inline void PicturesChanged() { ++State().pictureGeneration; }
// Whether UpdateWindow on a shown window would paint anything in it or below.
bool PaintPending(const Window* w);
Window* FindWindowToPaint(ThreadQueue* queue, HWND filter);
// Invalidates what a change of a child's place or visibility exposes.
void ExposeParent(Window* w, const RECT& oldRect);

// Input (no lock held).
// Moves focus, activation and capture away from a window about to be
// hidden, disabled or destroyed.
void LeaveWindow(HWND window, bool destroying);
bool ActivateWindow(HWND window, int how);
void BeginCaptionDrag(HWND window);
void FinishCaptionDrag();

// Default non-client geometry of a style.
RECT NonClientInsets(DWORD style, DWORD exStyle);

} // namespace winsys
