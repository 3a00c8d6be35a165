#include "Platform/Window/X11Grab.h"

#include "Platform/Window/WinUserDefs.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstring>
#include <mutex>

namespace {
std::mutex g_lock;
Display* g_display = nullptr;
// The hot keys grabbed on this connection.
std::vector<std::pair<UINT, UINT>> g_grabbed;
int g_lastError = 0;
std::atomic<bool> g_connectionLost{false};
// Where the thread's call into the display's libraries is left when a
// watched connection breaks inside it (CallLeftOnConnectionBreak).
thread_local sigjmp_buf* t_wayOut = nullptr;

// Called by Xlib when a connection breaks, in place of its own handler,
// which ends the process. Inside a call made through
// CallLeftOnConnectionBreak the call is left at once; elsewhere the
// connection's exit handler follows.
int NoteBrokenConnection(Display*)
{
    g_connectionLost = true;
    if (sigjmp_buf* wayOut = t_wayOut) {
        t_wayOut = nullptr;
        siglongjmp(*wayOut, 1);
    }
    return 0;
}

// Xlib's handler for broken connections is the process's: ours from the
// first connection watched or call made on.
void NoteBrokenConnections()
{
    static std::once_flag handlerSet;
    std::call_once(handlerSet, [] { XSetIOErrorHandler(NoteBrokenConnection); });
}

// A watched connection's exit handler: returning keeps the process going
// (the connection does nothing from then on).
void KeepGoing(Display*, void*) {}

// Xlib's default handler ends the process on a protocol error; a failed
// grab only fails.
int IgnoreError(Display*, XErrorEvent* error)
{
    g_lastError = error->error_code;
    return 0;
}

// The keys a hot key can name: letters, digits, function keys and a few others.
KeySym KeySymOf(UINT key)
{
    if (key >= 'A' && key <= 'Z')
        return XK_a + (key - 'A');
    if (key >= '0' && key <= '9')
        return XK_0 + (key - '0');
    if (key >= VK_F1 && key <= VK_F12)
        return XK_F1 + (key - VK_F1);
    switch (key) {
    case VK_SPACE: return XK_space;
    case VK_RETURN: return XK_Return;
    case VK_ESCAPE: return XK_Escape;
    case VK_TAB: return XK_Tab;
    case VK_INSERT: return XK_Insert;
    case VK_DELETE: return XK_Delete;
    case VK_HOME: return XK_Home;
    case VK_END: return XK_End;
    case VK_PRIOR: return XK_Prior;
    case VK_NEXT: return XK_Next;
    default: return NoSymbol;
    }
}

UINT KeyOfSym(KeySym sym)
{
    for (UINT key = 1; key < 256; ++key)
        if (KeySymOf(key) == sym)
            return key;
    return 0;
}

unsigned MaskOf(UINT modifiers)
{
    return ((modifiers & MOD_CONTROL) ? ControlMask : 0) | ((modifiers & MOD_SHIFT) ? ShiftMask : 0) |
           ((modifiers & MOD_ALT) ? Mod1Mask : 0) | ((modifiers & MOD_WIN) ? Mod4Mask : 0);
}

// Caps Lock and Num Lock do not change a hot key: each is grabbed with
// every combination of the two.
constexpr unsigned kLockMasks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

bool Grab(const std::pair<UINT, UINT>& hotKey, bool grab)
{
    const KeySym sym = KeySymOf(hotKey.second);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(g_display, sym);
    if (!code)
        return false;
    const Window root = DefaultRootWindow(g_display);
    g_lastError = 0;
    for (unsigned locks : kLockMasks) {
        if (grab)
            XGrabKey(g_display, code, MaskOf(hotKey.first) | locks, root, False, GrabModeAsync, GrabModeAsync);
        else
            XUngrabKey(g_display, code, MaskOf(hotKey.first) | locks, root);
    }
    XSync(g_display, False);
    if (grab && g_lastError) { // another client holds the key
        for (unsigned locks : kLockMasks)
            XUngrabKey(g_display, code, MaskOf(hotKey.first) | locks, root);
        XSync(g_display, False);
        return false;
    }
    return true;
}
} // namespace

bool OpenX11Grab()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_display) {
        XSetErrorHandler(IgnoreError);
        g_display = XOpenDisplay(nullptr);
        if (g_display)
            WatchX11Connection(g_display);
    }
    return g_display != nullptr;
}

void WatchX11Connection(void* display)
{
    if (!display)
        return;
    NoteBrokenConnections();
    XSetIOErrorExitHandler(static_cast<Display*>(display), KeepGoing, nullptr);
}

bool X11ConnectionLost() { return g_connectionLost; }

bool CallLeftOnConnectionBreak(void (*call)(void*), void* context)
{
    if (g_connectionLost)
        return false;
    NoteBrokenConnections();
    sigjmp_buf* const outer = t_wayOut;
    sigjmp_buf wayOut;
    if (sigsetjmp(wayOut, 0) != 0) { // left from the handler
        t_wayOut = outer;
        return false;
    }
    t_wayOut = &wayOut;
    call(context);
    t_wayOut = outer;
    return !g_connectionLost;
}

void CloseX11Grab()
{
    std::lock_guard<std::mutex> guard(g_lock);
    // A broken connection is left as it is: closing it would talk to it.
    if (g_display && !g_connectionLost)
        XCloseDisplay(g_display);
    g_display = nullptr;
    g_grabbed.clear();
}

void SetX11HotKeyGrabs(const std::vector<std::pair<UINT, UINT>>& keys)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_display)
        return;
    for (auto it = g_grabbed.begin(); it != g_grabbed.end();) {
        if (std::find(keys.begin(), keys.end(), *it) == keys.end()) {
            Grab(*it, false);
            it = g_grabbed.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& key : keys)
        if (std::find(g_grabbed.begin(), g_grabbed.end(), key) == g_grabbed.end() && Grab(key, true))
            g_grabbed.push_back(key);
}

bool NextX11HotKey(UINT* modifiers, UINT* virtualKey)
{
    std::lock_guard<std::mutex> guard(g_lock);
    while (g_display && XPending(g_display)) {
        XEvent event;
        XNextEvent(g_display, &event);
        if (event.type != KeyPress)
            continue;
        const unsigned state = event.xkey.state;
        *modifiers = ((state & ControlMask) ? MOD_CONTROL : 0) | ((state & ShiftMask) ? MOD_SHIFT : 0) |
                     ((state & Mod1Mask) ? MOD_ALT : 0) | ((state & Mod4Mask) ? MOD_WIN : 0);
        *virtualKey = KeyOfSym(XLookupKeysym(&event.xkey, 0));
        if (*virtualKey)
            return true;
    }
    return false;
}

bool GrabX11Screen(BYTE* bits, int width, int height, int stride)
{
    return GrabX11Area(0, 0, bits, width, height, stride);
}

bool GrabX11Area(int left, int top, BYTE* bits, int width, int height, int stride)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_display || left < 0 || top < 0)
        return false;
    XWindowAttributes root{};
    if (!XGetWindowAttributes(g_display, DefaultRootWindow(g_display), &root))
        return false;
    for (int y = 0; y < height; ++y) // what the display does not cover shows black
        std::memset(bits + static_cast<ptrdiff_t>(y) * stride, 0, static_cast<size_t>(width) * 4);
    width = std::min(width, root.width - left);
    height = std::min(height, root.height - top);
    if (width <= 0 || height <= 0)
        return true;
    XImage* image = XGetImage(g_display, DefaultRootWindow(g_display), left, top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->blue_mask == 0xFF;
    for (int y = 0; y < height; ++y) {
        BYTE* row = bits + static_cast<ptrdiff_t>(y) * stride;
        if (direct) {
            std::memcpy(row, image->data + static_cast<ptrdiff_t>(y) * image->bytes_per_line,
                        static_cast<size_t>(width) * 4);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const unsigned long v = XGetPixel(image, x, y);
            auto channel = [v](unsigned long mask) {
                if (!mask)
                    return BYTE(0);
                int shift = 0;
                while (!((mask >> shift) & 1))
                    ++shift;
                const unsigned long max = mask >> shift;
                return static_cast<BYTE>(((v & mask) >> shift) * 255 / max);
            };
            row[x * 4] = channel(image->blue_mask);
            row[x * 4 + 1] = channel(image->green_mask);
            row[x * 4 + 2] = channel(image->red_mask);
            row[x * 4 + 3] = 0;
        }
    }
    XDestroyImage(image);
    return true;
}
