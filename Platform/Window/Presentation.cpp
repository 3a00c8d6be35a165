#include "Platform/Window/Presentation.h"

#include "Platform/Window/Cursors.h"
#include "Platform/Window/DropFiles.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/InputInjection.h"
#include "Platform/Window/ScreenSource.h"
#include "Platform/Window/WindowState.h"
#include "Platform/Window/X11Grab.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

using namespace winsys;

namespace {

// Makes a call into SDL that may talk to the display. SDL would go on with
// the failed answers of a connection that broke (some it uses unchecked,
// and some waits for an event would never end): the call is left where it
// met the break. False when the connection broke, before or inside it. The
// call holds nothing of ours: it only calls SDL and keeps its answer.
template <typename Call>
bool OnDisplay(Call&& call)
{
    return CallLeftOnConnectionBreak(
        [](void* context) { (*static_cast<std::remove_reference_t<Call>*>(context))(); }, &call);
}

// One display window standing for a top-level window.
struct Shown {
    SDL_Window* window = nullptr;
    RECT rect{0, 0, 0, 0};
    std::vector<BYTE> pixels; // what the display window shows, RGBA
    WindowPicture frame;      // the next picture, rendered into the buffer of the one before
    BYTE alpha = 255;
    std::string title; // the display window's title: the window's text
    SDL_Window* transientFor = nullptr; // the owner's display window it was given
    unsigned long xWindow = 0; // its X window on X11, else 0
    bool minimised = false; // iconified on the display; its last picture stays
    // The picture generation (WindowState.h) at which `pixels` were the
    // window's picture; unset while that is not known.
    std::optional<uint64_t> generation;
};

struct Presenter {
    DWORD thread = 0;
    std::map<HWND, Shown> shown;
    std::vector<HWND> order; // bottom first, as last raised
    // The window the display's keyboard focus was last given to; a display
    // window shown or gone moves the display's focus, so it is given back.
    HWND focused = nullptr;
    HCURSOR cursor = nullptr;
    SDL_Cursor* sdlCursor = nullptr;
    bool x11 = false; // screen contexts show the X display
    std::chrono::steady_clock::time_point lastFrame;
    // How long the last frame took to show: a slow frame (a slow build, a
    // loaded machine) spaces the frames out, so that input keeps its share
    // of the thread.
    std::chrono::steady_clock::duration lastFrameCost{};
    // A click or key was taken since the last frame: its answer is shown as
    // soon as the thread has taken it, without waiting for the frame period.
    bool answerDue = false;
    // The X server's time of the last button event taken (0 off X11).
    uint64_t lastButtonTime = 0;
    // On X11: the next key event comes from an X key event. Key presses
    // without one are SDL's own, made when a window gains the pointer or
    // the focus from the keys down at that later moment (a Shift pressed
    // after keys still waiting would shift them).
    bool xKeyEventNext = false;
    uint64_t renders = 0; // pictures of windows rendered for the display
    bool lost = false;    // the display went away and the loops were told
};

std::unique_ptr<Presenter> g_presenter;

// ------------------------------------------------------------------ keys

UINT KeyOf(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<UINT>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<UINT>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return static_cast<UINT>(VK_F1 + (key - SDLK_F1));
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return static_cast<UINT>(VK_NUMPAD0 + 1 + (key - SDLK_KP_1));
    switch (key) {
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_QUOTE: return VK_OEM_7;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    default: return 0;
    }
}

// ------------------------------------------------------------- windows

HWND WindowOfEvent(Uint32 id)
{
    SDL_Window* window = SDL_GetWindowFromID(id);
    if (!window || !g_presenter)
        return nullptr;
    for (auto& [handle, shown] : g_presenter->shown)
        if (shown.window == window)
            return handle;
    return nullptr;
}

POINT ScreenPointOf(Uint32 windowId, int x, int y)
{
    HWND handle = WindowOfEvent(windowId);
    if (!handle)
        return POINT{x, y};
    const RECT& r = g_presenter->shown[handle].rect;
    return POINT{r.left + x, r.top + y};
}

// Hiding waits for the display's word that the window is gone: on a
// connection that broke, it is left where it met the break. The windows it
// owned are given their owner's next display window.
void Hide(Presenter& p, Shown& s)
{
    if (SDL_Window* window = s.window) {
        OnDisplay([window] { SDL_DestroyWindow(window); });
        for (auto& [handle, other] : p.shown)
            if (other.transientFor == window)
                other.transientFor = nullptr;
    }
    s = Shown{};
}

struct TopLevel {
    HWND handle;
    HWND owner;
    RECT rect;
    DWORD exStyle;
    BYTE alpha;
    bool minimised;
};

// The visible top-level windows of the presenting thread, bottom first.
std::vector<TopLevel> VisibleTopLevels(DWORD thread)
{
    std::vector<TopLevel> out;
    UserLock user = LockUser();
    for (auto it = Desktop()->children.rbegin(); it != Desktop()->children.rend(); ++it) {
        winsys::Window* t = *it;
        if (!(t->style & WS_VISIBLE) || !t->queue || t->queue->threadId != thread)
            continue;
        const bool minimised = (t->style & WS_MINIMIZE) != 0;
        const RECT r = ScreenRect(t);
        if (!minimised && (r.right <= r.left || r.bottom <= r.top))
            continue;
        const BYTE alpha = (t->exStyle & WS_EX_LAYERED) && (t->layeredFlags & LWA_ALPHA) ? t->alpha : 255;
        out.push_back(TopLevel{t->handle, t->owner ? t->owner->handle : nullptr, r, t->exStyle, alpha, minimised});
    }
    return out;
}

// A minimised window stays a display window, iconified: with a window
// manager it goes to the task bar and comes back from there; without one it
// keeps showing its last picture, and a click on it restores it.
void ShowMinimised(Presenter& p, const TopLevel& top)
{
    auto found = p.shown.find(top.handle);
    if (found == p.shown.end() || !found->second.window || found->second.minimised)
        return;
    found->second.minimised = true;
    SDL_Window* window = found->second.window;
    OnDisplay([window] { SDL_MinimizeWindow(window); });
}

// Whether a window's picture can differ from the one rendered at a
// generation: something changed since, a window context is open (drawing
// through it goes on unseen), or rendering would paint first.
bool PictureMayDiffer(HWND handle, std::optional<uint64_t> shownGeneration, uint64_t* generation)
{
    // Open contexts before the generation: a context let go between the
    // two has moved the generation read after.
    const bool drawing = State().openWindowContexts.load() > 0;
    *generation = State().pictureGeneration.load();
    if (drawing || shownGeneration != *generation)
        return true;
    UserLock user = LockUser();
    const winsys::Window* w = Find(handle);
    return !w || !IsShown(w) || PaintPending(w);
}

// The window's text as it stands (no message to the window).
std::string TitleOf(HWND window)
{
    UserLock user = LockUser();
    const winsys::Window* w = Find(window);
    return w ? w->text : std::string();
}

void Show(Presenter& p, const TopLevel& top)
{
    if (top.minimised) {
        ShowMinimised(p, top);
        return;
    }
    Shown& s = p.shown[top.handle];
    if (s.minimised && s.window) {
        s.minimised = false;
        s.generation.reset();
        SDL_Window* window = s.window;
        OnDisplay([window] { SDL_RestoreWindow(window); });
    }
    const int width = top.rect.right - top.rect.left, height = top.rect.bottom - top.rect.top;
    if (!s.window) {
        Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN;
        if (top.exStyle & WS_EX_TOOLWINDOW)
            flags |= SDL_WINDOW_SKIP_TASKBAR;
        if (top.exStyle & WS_EX_TOPMOST)
            flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        s.title = TitleOf(top.handle);
        const char* title = s.title.c_str();
        const RECT& r = top.rect;
        SDL_Window* created = nullptr;
        OnDisplay([&] { created = SDL_CreateWindow(title, r.left, r.top, width, height, flags); });
        s.window = created;
        if (!s.window)
            return;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(s.window, &info) && info.subsystem == SDL_SYSWM_X11)
            s.xWindow = info.info.x11.window;
    } else if (!EqualRect(&s.rect, &top.rect)) {
        SDL_Window* window = s.window;
        const RECT& r = top.rect;
        OnDisplay([&] {
            SDL_SetWindowPosition(window, r.left, r.top);
            SDL_SetWindowSize(window, width, height);
        });
    }
    SDL_Window* window = s.window;
    // The title follows the window's text (set after the window showed).
    if (std::string title = TitleOf(top.handle); title != s.title) {
        s.title = std::move(title);
        const char* shownTitle = s.title.c_str();
        OnDisplay([&] { SDL_SetWindowTitle(window, shownTitle); });
    }
    // An owned window belongs with its owner's display window (on X11: it
    // is transient for it), so that a window manager keeps it above its
    // owner and lists the two as one.
    const auto owner = top.owner ? p.shown.find(top.owner) : p.shown.end();
    if (owner != p.shown.end() && owner->second.window && owner->second.window != s.transientFor) {
        SDL_Window* ownerWindow = owner->second.window;
        OnDisplay([&] { SDL_SetWindowModalFor(window, ownerWindow); });
        s.transientFor = ownerWindow;
    }
    if (s.alpha != top.alpha) {
        const float opacity = top.alpha / 255.0f;
        OnDisplay([&] { SDL_SetWindowOpacity(window, opacity); });
        s.alpha = top.alpha;
    }
    const bool resized = !EqualRect(&s.rect, &top.rect);
    s.rect = top.rect;
    if (resized || s.pixels.empty())
        s.generation.reset();
    uint64_t generation = 0;
    if (!PictureMayDiffer(top.handle, s.generation, &generation))
        return;
    s.generation.reset();
    WindowPicture& picture = s.frame;
    ++p.renders;
    if (!RenderWindowAlone(top.handle, &picture))
        return;
    if (!resized && !s.pixels.empty() && picture.rgba == s.pixels) {
        s.generation = generation;
        return;
    }
    // The picture goes straight into the display window's own pixels (no
    // texture between them): one conversion and one copy a frame.
    SDL_Surface* surface = nullptr;
    OnDisplay([&] { surface = SDL_GetWindowSurface(window); });
    if (!surface || SDL_LockSurface(surface) != 0)
        return;
    const int shownWidth = std::min(surface->w, picture.width), shownHeight = std::min(surface->h, picture.height);
    const bool converted = SDL_ConvertPixels(shownWidth, shownHeight, SDL_PIXELFORMAT_ABGR8888, picture.rgba.data(),
                                             picture.width * 4, surface->format->format, surface->pixels,
                                             surface->pitch) == 0;
    SDL_UnlockSurface(surface);
    int updated = -1;
    if (!converted || !OnDisplay([&] { updated = SDL_UpdateWindowSurface(window); }) || updated != 0)
        return;
    s.pixels.swap(picture.rgba);
    s.generation = generation;
}

void SyncWindows(Presenter& p)
{
    const std::vector<TopLevel> tops = VisibleTopLevels(p.thread);
    for (auto it = p.shown.begin(); it != p.shown.end();) {
        const bool stays = std::any_of(tops.begin(), tops.end(), [&](const TopLevel& t) { return t.handle == it->first; });
        if (stays) {
            ++it;
        } else {
            Hide(p, it->second);
            it = p.shown.erase(it);
        }
    }
    for (const TopLevel& top : tops)
        Show(p, top);
    std::vector<HWND> order;
    for (const TopLevel& top : tops)
        if (p.shown.count(top.handle))
            order.push_back(top.handle);
    const bool changed = order != p.order;
    // The keys go to the active window: the display's keyboard focus is
    // kept on its display window (a closed popup must not take the keys
    // with it). Giving the focus raises that window, so the order is
    // raised again after it (a menu stays above its owner).
    const HWND active = GetForegroundWindow();
    const auto shown = p.shown.find(active);
    const bool refocus = shown != p.shown.end() && shown->second.window && !shown->second.minimised &&
                         (changed || active != p.focused);
    if (refocus) {
        SDL_Window* window = shown->second.window;
        OnDisplay([window] { SDL_SetWindowInputFocus(window); });
        p.focused = active;
    }
    if (changed || refocus) {
        for (HWND h : order)
            if (SDL_Window* window = p.shown[h].window)
                OnDisplay([window] { SDL_RaiseWindow(window); });
        p.order = order;
    }
}

void SyncCursor(Presenter& p)
{
    HCURSOR cursor = GetCursor();
    if (cursor == p.cursor)
        return;
    p.cursor = cursor;
    auto picture = GetCursorPicture(cursor);
    if (!picture) {
        OnDisplay([] { SDL_ShowCursor(SDL_DISABLE); });
        return;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, picture->width, picture->height, 32,
                                                          SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return;
    for (int y = 0; y < picture->height; ++y)
        std::memcpy(static_cast<BYTE*>(surface->pixels) + y * surface->pitch,
                    &picture->argb[static_cast<size_t>(y) * picture->width], static_cast<size_t>(picture->width) * 4);
    SDL_Cursor* sdlCursor = nullptr;
    const POINT hotspot = picture->hotspot;
    OnDisplay([&] { sdlCursor = SDL_CreateColorCursor(surface, hotspot.x, hotspot.y); });
    SDL_FreeSurface(surface);
    if (!sdlCursor)
        return;
    SDL_Cursor* previous = p.sdlCursor;
    OnDisplay([&] {
        SDL_SetCursor(sdlCursor);
        SDL_ShowCursor(SDL_ENABLE);
        if (previous)
            SDL_FreeCursor(previous);
    });
    p.sdlCursor = sdlCursor;
}

// ------------------------------------------------------------- events

// Another client destroyed a display window (xdotool's "windowclose" does,
// where a window manager's close only asks): the window lives on, shown
// again in a new display window at the next frame, and is asked to close
// as the manager's request asks it, so that it can say no or save first.
// The X errors of requests about the dead window are ignored (OpenX11Grab).
void DisplayWindowDestroyed(Presenter& p, unsigned long xWindow)
{
    for (auto& [handle, s] : p.shown) {
        if (!s.window || s.xWindow != xWindow)
            continue;
        // SDL hides a window before it destroys it and waits for the display
        // to report it unmapped, which it never does for a window already
        // gone: that report is put in the wait's way.
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(s.window, &info) && info.subsystem == SDL_SYSWM_X11) {
            XEvent unmapped{};
            unmapped.xunmap.type = UnmapNotify;
            unmapped.xunmap.display = info.info.x11.display;
            unmapped.xunmap.event = unmapped.xunmap.window = xWindow;
            XPutBackEvent(info.info.x11.display, &unmapped);
        }
        Hide(p, s);
        // Shown again, raised and given the keys as a new window is.
        p.order.clear();
        p.focused = nullptr;
        p.lastFrame = {};
        PostMessageA(handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    }
}

// Asks a window minimised on the display to come back; true when it was.
bool RestoreMinimised(Uint32 windowId)
{
    HWND handle = WindowOfEvent(windowId);
    if (!handle || !g_presenter->shown[handle].minimised)
        return false;
    PostMessageA(handle, WM_SYSCOMMAND, SC_RESTORE, 0);
    return true;
}

void Handle(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_MOUSEMOTION:
        InjectMouseMove(ScreenPointOf(e.motion.windowID, e.motion.x, e.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (RestoreMinimised(e.button.windowID))
            break;
        const MouseButton button = e.button.button == SDL_BUTTON_RIGHT    ? MouseButton::Right
                                   : e.button.button == SDL_BUTTON_MIDDLE ? MouseButton::Middle
                                                                          : MouseButton::Left;
        // The X server's time of the press times a double click, however
        // late the thread takes it.
        InjectMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN, ScreenPointOf(e.button.windowID, e.button.x, e.button.y),
                          g_presenter ? g_presenter->lastButtonTime : 0);
        break;
    }
    case SDL_SYSWMEVENT:
        // The X event behind the next SDL event: a button's own time.
        if (e.syswm.msg && e.syswm.msg->subsystem == SDL_SYSWM_X11 && g_presenter) {
            const XEvent& x = e.syswm.msg->msg.x11.event;
            if (x.type == ButtonPress || x.type == ButtonRelease)
                g_presenter->lastButtonTime = x.xbutton.time ? uint64_t(x.xbutton.time) : 0;
            g_presenter->xKeyEventNext = x.type == KeyPress || x.type == KeyRelease;
            if (x.type == DestroyNotify)
                DisplayWindowDestroyed(*g_presenter, x.xdestroywindow.window);
        }
        break;
    case SDL_MOUSEWHEEL: {
        POINT at;
        GetCursorPos(&at);
        InjectMouseWheel(e.wheel.y * WHEEL_DELTA, at);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool fromDisplay = !g_presenter->x11 || g_presenter->xKeyEventNext;
        g_presenter->xKeyEventNext = false;
        if (e.type == SDL_KEYDOWN && !fromDisplay)
            break;
        if (const UINT key = KeyOf(e.key.keysym.sym))
            InjectKey(key, e.type == SDL_KEYDOWN);
        break;
    }
    case SDL_TEXTINPUT:
        // ASCII arrives through the keys; other characters only as text.
        if (static_cast<unsigned char>(e.text.text[0]) >= 0x80)
            for (const char* c = e.text.text; *c; ++c)
                InjectChar(static_cast<unsigned char>(*c));
        break;
    case SDL_DROPFILE: {
        POINT at;
        GetCursorPos(&at);
        DropFilesAt(at, {e.drop.file});
        SDL_free(e.drop.file);
        break;
    }
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            if (HWND handle = WindowOfEvent(e.window.windowID))
                PostMessageA(handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
            if (HWND handle = WindowOfEvent(e.window.windowID))
                g_presenter->shown[handle].pixels.clear(); // present again
        } else if (e.window.event == SDL_WINDOWEVENT_RESTORED) {
            RestoreMinimised(e.window.windowID);
        }
        break;
    default:
        break;
    }
}

// Frames are shown at most this often (an answer to input at once), and
// take at most a third of the thread's time; events are taken on every
// call.
constexpr std::chrono::milliseconds kFramePeriod{30};
constexpr int kFrameShareDivisor = 3;

// Takes the next display event, if one waits. False also when the
// display's connection broke (SDL's answer to some events uses the
// display's failed answers unchecked).
bool PollDisplayEvent(SDL_Event* e)
{
    int taken = 0;
    return OnDisplay([&] { taken = SDL_PollEvent(e); }) && taken;
}

void Pump()
{
    Presenter* p = g_presenter.get();
    if (!p)
        return;
    // Input that can move the focus or capture is taken one event per call:
    // the thread dispatches what it caused before the next event picks its
    // window, as a real input queue does. While its input waits in its queue
    // no event is taken: a key translated later would otherwise see the
    // shift state of keys after it.
    const bool inputWaits = InputPending(*CurrentQueue());
    SDL_Event e;
    while (!inputWaits && p == g_presenter.get() && PollDisplayEvent(&e)) {
        Handle(e);
        // ASCII text input is dropped (its keys typed it): no input to wait for.
        const bool asciiText = e.type == SDL_TEXTINPUT && static_cast<unsigned char>(e.text.text[0]) < 0x80;
        if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_KEYDOWN ||
            e.type == SDL_KEYUP || (e.type == SDL_TEXTINPUT && !asciiText) || e.type == SDL_DROPFILE) {
            p->answerDue = true;
            break;
        }
    }
    if (X11ConnectionLost() && !p->lost) {
        // The display went away: the thread's loops end, as on WM_QUIT.
        p->lost = true;
        PostQuitMessage(1);
    }
    if (p->lost)
        return;
    if (p->x11)
        DeliverX11HotKeys();
    // The answer to input the thread has taken shows at once; otherwise
    // frames come at most every frame period. Either way a frame waits for
    // three times the last one's cost.
    const bool answering = p->answerDue && !InputPending(*CurrentQueue());
    const auto now = std::chrono::steady_clock::now();
    const auto period = std::max<std::chrono::steady_clock::duration>(
        answering ? std::chrono::steady_clock::duration::zero() : kFramePeriod, p->lastFrameCost * kFrameShareDivisor);
    if (now - p->lastFrame < period)
        return;
    p->lastFrame = now;
    p->answerDue = false;
    SyncWindows(*p);
    SyncCursor(*p);
    p->lastFrameCost = std::chrono::steady_clock::now() - now;
}

// Xlib would end the process when the display's connection breaks; it is
// noted instead (X11ConnectionLost). The connection is SDL's, reached
// through a hidden window of a pixel.
void WatchDisplayConnection()
{
    SDL_Window* probe = nullptr;
    OnDisplay([&] { probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS); });
    if (!probe)
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(probe, &info) && info.subsystem == SDL_SYSWM_X11)
        WatchX11Connection(info.info.x11.display);
    OnDisplay([probe] { SDL_DestroyWindow(probe); });
}

} // namespace

bool StartPresentation(std::string* whyNot)
{
    if (g_presenter)
        return true;
    // SDL keeps its connection for the process: one that broke stays
    // broken, and no more is asked of it.
    const auto gone = [whyNot] {
        if (whyNot)
            *whyNot = "the display went away";
        return false;
    };
    if (DisplayLost())
        return gone();
    // The first click on a window acts, as on the platform we follow.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // SIGINT and SIGTERM are the program's to handle, not turned into
    // display events that no window would see.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The pixels are ours, copied into each display window's own pixels:
    // SDL need not probe OpenGL (a hidden test window and context, most of a
    // second on a display without a GPU) before each window's first frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    int failed = 0;
    if (!SDL_WasInit(SDL_INIT_VIDEO) && (!OnDisplay([&] { failed = SDL_InitSubSystem(SDL_INIT_VIDEO); }) || failed)) {
        if (DisplayLost())
            return gone();
        if (whyNot)
            *whyNot = SDL_GetError();
        return false;
    }
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0)
        WatchDisplayConnection();
    if (DisplayLost())
        return gone();
    auto p = std::make_unique<Presenter>();
    p->thread = GetCurrentThreadId();
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) == 0)
        SetScreenSize(bounds.w, bounds.h);
    p->x11 = std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0 && OpenX11Grab();
    // Dropped files are taken by every display window (told to the display).
    const bool x11 = p->x11;
    OnDisplay([x11] {
        SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
        if (x11)
            SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        SDL_StartTextInput();
    });
    if (DisplayLost()) {
        if (p->x11)
            CloseX11Grab();
        return gone();
    }
    g_presenter = std::move(p);
    if (g_presenter->x11)
        SetDisplayGrabber(GrabX11Screen);
    SetDisplayPump(Pump);
    PresentNow();
    return true;
}

void StopPresentation()
{
    if (!g_presenter)
        return;
    SetDisplayPump(nullptr);
    SetDisplayGrabber(nullptr);
    // On a display that went away the windows stay as they are (Hide).
    for (auto& [handle, shown] : g_presenter->shown)
        Hide(*g_presenter, shown);
    if (SDL_Cursor* cursor = g_presenter->sdlCursor)
        OnDisplay([cursor] { SDL_FreeCursor(cursor); });
    if (g_presenter->x11)
        CloseX11Grab();
    g_presenter.reset();
    // The display connection stays open for the process: SDL would unload
    // the display libraries, which keep allocations of their own.
}

void StopPresentationAndCloseDisplay()
{
    StopPresentation();
    // A connection that broke is left as it is: closing it would talk to it.
    if (SDL_WasInit(SDL_INIT_VIDEO))
        OnDisplay([] { SDL_QuitSubSystem(SDL_INIT_VIDEO); });
}

bool IsPresenting() { return g_presenter != nullptr; }

bool DisplayLost() { return X11ConnectionLost(); }

bool SetDisplayClipboardText(const std::string& text)
{
    if (!g_presenter || g_presenter->thread != GetCurrentThreadId())
        return false;
    int failed = -1;
    return OnDisplay([&] { failed = SDL_SetClipboardText(text.c_str()); }) && failed == 0;
}

bool GetDisplayClipboardText(std::string* text)
{
    if (!g_presenter || g_presenter->thread != GetCurrentThreadId())
        return false;
    char* shown = nullptr;
    const bool whole = OnDisplay([&] {
        if (SDL_HasClipboardText())
            shown = SDL_GetClipboardText();
    });
    if (!whole || !shown) {
        SDL_free(shown); // what came before the break
        return false;
    }
    text->assign(shown);
    SDL_free(shown);
    return !text->empty();
}

uint64_t PresentationRenders() { return g_presenter ? g_presenter->renders : 0; }

void PresentNow()
{
    if (!g_presenter)
        return;
    g_presenter->lastFrame = {};
    Pump();
}
