// Scroll bars: the data of the standard bars of a window and of the
// "ScrollBar" control, their layout and look, and the mouse on them.
//
// A bar only reports: arrows, page areas and the thumb send WM_HSCROLL or
// WM_VSCROLL to the owner (the window itself for its standard bars, the
// parent for a control), and the owner moves the position with
// SetScrollInfo. While the thumb is dragged the bar draws it at the
// tracking position (SIF_TRACKPOS).
#include "Platform/Window/ListControls.h"
#include "Platform/Window/WindowState.h"

#include "Platform/Kernel/WinMath.h"

#include <algorithm>
#include <strings.h>

using namespace winsys;

namespace winsys {

// ApplyInfo keeps min <= max, page no larger than the range, and pos between min and Limit. The
// data is read and changed under the user lock; drawing and hit testing work on a copy taken by
// ViewOf.
struct ScrollData {
    int min = 0;
    int max = 100;
    // 0 means that no page size is known: the thumb then has its minimum size and the owner can
    // scroll right up to max.
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    // While this is set the thumb is laid out at trackPos, so an owner that moves pos during a
    // drag does not pull the thumb from under the mouse.
    bool tracking = false;
    UINT disabledArrows = 0; // ESB_ flags
    // Holds a Part value, which GetScrollBarInfo also uses as an index into rgstate.
    int pressedPart = 0;     // the part held down, drawn pressed
};

struct ScrollBarState {
    ScrollData horz, vert, ctl;
};

} // namespace winsys

namespace {

// Timer messages are told apart by this id, so other timers on the same window are not taken for
// the bar's repeat.
constexpr UINT_PTR kRepeatTimer = 0xFFF0;
// The wait before a held arrow or page area starts to repeat; Timer then switches to the shorter
// delay.
constexpr UINT kFirstRepeatDelay = 250;
constexpr UINT kRepeatDelay = 50;

// The order matters: the values 1 to 5 match the rgstate elements of SCROLLBARINFO, from the back
// arrow to the forward arrow.
enum Part { PartNone = 0, PartArrowBack, PartPageBack, PartThumb, PartPageForward, PartArrowForward };

// The data of a bar, made with its defaults on first use; the user lock
// must be held. A control's range starts empty, a window's at 0 to 100.
ScrollData* DataOf(Window* w, int bar)
{
    if (!w->scrollBars) {
        w->scrollBars = std::make_shared<ScrollBarState>();
        w->scrollBars->ctl.max = 0;
    }
    switch (bar) {
    case SB_HORZ: return &w->scrollBars->horz;
    case SB_VERT: return &w->scrollBars->vert;
    case SB_CTL: return &w->scrollBars->ctl;
    // SB_BOTH and unknown values have no single record. Callers dereference the result directly,
    // so they must sort these out first.
    default: return nullptr;
    }
}

// The comparison ignores case because window class names do.
bool IsScrollBarControl(Window* w)
{
    return w && w->cls && strcasecmp(w->cls->name.c_str(), "ScrollBar") == 0;
}

// The highest position the owner can scroll to.
int Limit(const ScrollData& d) { return std::max(d.min, d.max - std::max(static_cast<int>(d.page) - 1, 0)); }

bool Scrollable(const ScrollData& d)
{
    if (d.max <= d.min)
        return false;
    // A range of 0 to 99 has 100 positions, so a page of 99 still scrolls and a page of 100 does
    // not. The count is taken in 64 bits because max - min + 1 can overflow an int.
    return d.page == 0 || static_cast<long long>(d.max) - d.min + 1 > static_cast<long long>(d.page);
}

// Where the parts of a bar lie along its axis, from its leading edge.
struct Layout {
    bool vertical = false;
    int length = 0;
    int arrow = 0;
    // When false, thumbStart and thumbEnd stay 0 and mean nothing.
    bool thumb = false;
    int thumbStart = 0;
    int thumbEnd = 0;
    int trackStart = 0;
    int trackEnd = 0;
};

// Take a bar 200 long with 16-pixel arrows, range 0 to 99, page 25 and position 30. The track is
// 168 and the thumb 168 * 25 / 100 = 42, if that is not under the minimum. Limit is 99 - 24 = 75,
// so the offset is 30 * 126 / 75 = 50 and the thumb runs from 66 to 108. At position 75 the offset
// is 126 and the thumb ends at 184, exactly at the end of the track.
Layout LayoutOf(const RECT& bar, bool vertical, const ScrollData& d)
{
    Layout l;
    l.vertical = vertical;
    l.length = vertical ? bar.bottom - bar.top : bar.right - bar.left;
    // On a short bar the arrows shrink to half its length each, so that they cannot overlap; the
    // track then has next to no length.
    l.arrow = std::min(GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL), l.length / 2);
    l.trackStart = l.arrow;
    l.trackEnd = l.length - l.arrow;
    const int track = l.trackEnd - l.trackStart;
    // Returns with the arrows and the track set but no thumb, which PartAt and PaintBar both check
    // for.
    if (!Scrollable(d) || d.disabledArrows == ESB_DISABLE_BOTH)
        return l;
    const int minThumb = GetSystemMetrics(vertical ? SM_CYVTHUMB : SM_CXHTHUMB);
    int thumb = d.page ? static_cast<int>(static_cast<long long>(track) * d.page /
                                          (static_cast<long long>(d.max) - d.min + 1))
                       : minThumb;
    thumb = std::max(thumb, minThumb);
    // A thumb longer than the track is left out, since it would cover the arrows.
    if (thumb > track)
        return l;
    const int span = Limit(d) - d.min;
    const int at = d.tracking ? d.trackPos : d.pos;
    // The position is clamped again because trackPos is not adjusted when the owner changes the
    // range in the middle of a drag.
    const int offset = span > 0 ? static_cast<int>(static_cast<long long>(std::clamp(at, d.min, Limit(d)) - d.min) *
                                                   (track - thumb) / span)
                                : 0;
    l.thumb = true;
    l.thumbStart = l.trackStart + offset;
    l.thumbEnd = l.thumbStart + thumb;
    return l;
}

// Takes just the distance along the axis, so a mouse that strays sideways off the bar still counts
// as on the part. The intervals are half open: the pixel at thumbEnd belongs to the page area.
// Without a thumb the track is no part, and pressing it does nothing.
Part PartAt(const Layout& l, int along)
{
    if (along < 0 || along >= l.length)
        return PartNone;
    if (along < l.arrow)
        return PartArrowBack;
    if (along >= l.trackEnd)
        return PartArrowForward;
    if (!l.thumb)
        return PartNone;
    if (along < l.thumbStart)
        return PartPageBack;
    if (along >= l.thumbEnd)
        return PartPageForward;
    return PartThumb;
}

// The position a thumb whose leading edge is at `thumbStart` stands for.
int PositionOfThumb(const Layout& l, const ScrollData& d, int thumbStart)
{
    // The reverse of the offset computed in LayoutOf: the pixels the thumb can travel are mapped
    // onto the positions up to Limit.
    const int travel = (l.trackEnd - l.trackStart) - (l.thumbEnd - l.thumbStart);
    const int span = Limit(d) - d.min;
    if (travel <= 0 || span <= 0)
        return d.min;
    const int offset = std::clamp(thumbStart - l.trackStart, 0, travel);
    // Adding half the travel rounds to the nearest position, which makes up for LayoutOf rounding
    // down. In the example there, offset 50 gives (50 * 75 + 63) / 126 = 30, the position it came
    // from.
    return d.min + static_cast<int>((static_cast<long long>(offset) * span + travel / 2) / travel);
}

// The rectangle of a standard bar in window coordinates; empty when the
// window does not show it.
RECT WindowBarRect(const Window* w, int bar)
{
    // The bars lie just outside the client rectangle, along its right and bottom edges, so the
    // client area must already have been reduced to make room for them.
    const RECT& c = w->client;
    if (bar == SB_VERT && (w->style & WS_VSCROLL))
        return RECT{c.right, c.top, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom};
    if (bar == SB_HORZ && (w->style & WS_HSCROLL))
        return RECT{c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    return RECT{0, 0, 0, 0};
}

// One bar as the drawing and the mouse see it.
struct BarView {
    // A snapshot copied under the user lock. Sending a message can let the owner change the bar,
    // so Tracker takes a new view for each event instead of keeping one.
    bool valid = false;
    HWND window = nullptr;
    int bar = SB_CTL;
    RECT rect{};       // window coordinates (client coordinates for a control)
    POINT origin{};    // screen position of rect's coordinate system
    bool vertical = false;
    bool enabled = true;
    ScrollData data;
    Layout layout;
    HWND notify = nullptr; // the window told of scrolling
    HWND control = nullptr; // lParam of the scroll messages
};

// Returns with valid still false when the window is gone, is not a scroll bar control, or the bar
// has no area. In the last case notify and vertical are already filled in, which Send makes use
// of.
BarView ViewOf(HWND window, int bar)
{
    BarView v;
    UserLock user = LockUser();
    Window* w = Find(window);
    if (!w)
        return v;
    v.window = window;
    v.bar = bar;
    if (bar == SB_CTL) {
        if (!IsScrollBarControl(w))
            return v;
        v.rect = w->ClientRect();
        v.origin = ClientOrigin(w);
        v.vertical = (w->style & SBS_VERT) != 0;
        // A child control reports to its parent, a top-level one to its owner if it has one;
        // otherwise notify stays null and nothing is sent.
        v.notify = w->parent && !w->IsTopLevel() ? w->parent->handle : (w->owner ? w->owner->handle : nullptr);
        v.control = window;
    } else {
        v.rect = WindowBarRect(w, bar);
        v.origin = WindowOrigin(w);
        v.vertical = bar == SB_VERT;
        v.notify = window;
    }
    if (IsRectEmpty(&v.rect))
        return v;
    v.enabled = !(w->style & WS_DISABLED);
    v.data = *DataOf(w, bar);
    v.layout = LayoutOf(v.rect, v.vertical, v.data);
    v.valid = true;
    return v;
}

// Works from screen coordinates, which lets the tracker treat a control and a standard bar alike
// although their rectangles use different origins.
int Along(const BarView& v, POINT screen)
{
    return v.vertical ? screen.y - v.origin.y - v.rect.top : screen.x - v.origin.x - v.rect.left;
}

// ---------------------------------------------------------------- drawing

RECT PartRect(const BarView& v, int from, int to)
{
    // The stretch from..to replaces the extent along the axis; across it the part keeps the full
    // thickness of the bar.
    RECT r = v.rect;
    if (v.vertical) {
        r.top = v.rect.top + from;
        r.bottom = v.rect.top + to;
    } else {
        r.left = v.rect.left + from;
        r.right = v.rect.left + to;
    }
    return r;
}

// A pressed button gets a flat frame in place of the raised edge, and its glyph moves by one pixel
// so that it seems to sink.
void DrawArrowButton(HDC dc, RECT r, int direction, bool pressed, bool disabled)
{
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = r;
    if (pressed)
        FrameRect(dc, &edge, GetSysColorBrush(COLOR_BTNSHADOW));
    else
        DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    winsys::DrawArrowGlyph(dc, r, direction, disabled, pressed ? 1 : 0);
}

void PaintBar(HDC dc, const BarView& v, HBRUSH pageBrush)
{
    const Layout& l = v.layout;
    const ScrollData& d = v.data;
    // A disabled bar or one with nothing to scroll shows both arrows grey, whatever the separate
    // arrow flags say.
    const bool dead = !v.enabled || !Scrollable(d);
    const int back = v.vertical ? 0 : 2, forward = v.vertical ? 1 : 3; // glyph directions: up, down, left, right
    const bool backOff = dead || (d.disabledArrows & ESB_DISABLE_LTUP);
    const bool forwardOff = dead || (d.disabledArrows & ESB_DISABLE_RTDN);
    DrawArrowButton(dc, PartRect(v, 0, l.arrow), back, d.pressedPart == PartArrowBack, backOff);
    DrawArrowButton(dc, PartRect(v, l.trackEnd, l.length), forward, d.pressedPart == PartArrowForward, forwardOff);
    // On a bar so short that the arrows take it all, there is no track left to paint.
    if (l.trackEnd <= l.trackStart)
        return;
    if (!l.thumb) {
        RECT track = PartRect(v, l.trackStart, l.trackEnd);
        FillRect(dc, &track, pageBrush);
        return;
    }
    // The track is filled in two pieces around the thumb instead of beneath it, and the page area
    // held down is darkened on its side alone.
    RECT before = PartRect(v, l.trackStart, l.thumbStart);
    RECT after = PartRect(v, l.thumbEnd, l.trackEnd);
    HBRUSH pressed = GetSysColorBrush(COLOR_3DDKSHADOW);
    FillRect(dc, &before, d.pressedPart == PartPageBack ? pressed : pageBrush);
    FillRect(dc, &after, d.pressedPart == PartPageForward ? pressed : pageBrush);
    RECT thumb = PartRect(v, l.thumbStart, l.thumbEnd);
    FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
}

// Standard bars lie outside the client area, where InvalidateRect does not reach, so they are
// painted at once through a window DC.
void RepaintWindowBars(HWND window)
{
    if (!IsWindowVisible(window))
        return;
    HDC dc = GetWindowDC(window);
    if (!dc)
        return;
    PaintWindowScrollBars(window, dc);
    ReleaseDC(window, dc);
}

// For a standard bar the value of bar makes no difference beyond this test: both bars of the
// window are painted again.
void Repaint(HWND window, int bar)
{
    if (bar == SB_CTL)
        InvalidateRect(window, nullptr, FALSE);
    else
        RepaintWindowBars(window);
}

// ------------------------------------------------------------ the tracker

// One press on a bar, from button down to button up: the control runs it
// from its own mouse messages, a window's standard bar from a loop of its
// own while the button is down.
class Tracker {
public:
    Tracker(HWND window, int bar) : m_window(window), m_bar(bar) {}

    // Returns false when the press starts nothing: bar disabled, nothing to scroll, no part hit,
    // or that arrow turned off. The caller must then give up the capture and the tracker, as no
    // timer runs and no state has changed.
    bool Down(POINT screen)
    {
        const BarView v = ViewOf(m_window, m_bar);
        if (!v.valid || !v.enabled || !Scrollable(v.data))
            return false;
        m_part = PartAt(v.layout, Along(v, screen));
        if (m_part == PartNone || ArrowDisabled(v, m_part))
            return false;
        m_point = screen;
        if (m_part == PartThumb) {
            // The distance from the thumb's leading edge to the mouse, kept so that the thumb does
            // not jump at the first move. With the thumb at 66 and a press at 80 it is 14; moving
            // to 90 asks for a thumb at 76, not 90.
            m_grab = Along(v, screen) - v.layout.thumbStart;
            Update([&](ScrollData& d) {
                d.tracking = true;
                d.trackPos = d.pos;
                d.pressedPart = PartThumb;
            });
            return true;
        }
        Update([&](ScrollData& d) { d.pressedPart = m_part; });
        // The first step is sent at once, after the part has been drawn pressed; the timer
        // supplies the later ones.
        Step();
        SetTimer(m_window, kRepeatTimer, kFirstRepeatDelay, nullptr);
        return true;
    }

    void Move(POINT screen)
    {
        m_point = screen;
        const BarView v = ViewOf(m_window, m_bar);
        if (!v.valid)
            return;
        if (m_part == PartThumb) {
            const int at = PositionOfThumb(v.layout, v.data, Along(v, screen) - m_grab);
            // Several pixels can stand for the same position, so small moves that change nothing
            // are not reported.
            if (at == v.data.trackPos)
                return;
            // Stored before the message goes out. The message has room for just 16 bits of the
            // position, so an owner with a larger range asks for SIF_TRACKPOS while handling it,
            // and GetScrollInfo answers from here.
            Update([&](ScrollData& d) { d.trackPos = at; });
            Send(SB_THUMBTRACK, at);
            return;
        }
        // The part shows pressed only while the mouse is over it.
        const bool over = PartAt(v.layout, Along(v, screen)) == m_part;
        Update([&](ScrollData& d) { d.pressedPart = over ? m_part : PartNone; });
    }

    void Timer()
    {
        // Setting a timer with the same id replaces the running one, which turns the first long
        // delay into the short repeat.
        SetTimer(m_window, kRepeatTimer, kRepeatDelay, nullptr);
        const BarView v = ViewOf(m_window, m_bar);
        // The part under the mouse is worked out afresh on each tick. Paging therefore stops by
        // itself once the thumb arrives under the mouse, and repeating pauses while the mouse is
        // off the part.
        if (v.valid && PartAt(v.layout, Along(v, m_point)) == m_part)
            Step();
    }

    // The regular end of a press. The owner hears of the final thumb position first, if the thumb
    // was dragged, and then of the end of scrolling.
    void Up()
    {
        KillTimer(m_window, kRepeatTimer);
        int position = 0;
        const bool thumb = m_part == PartThumb;
        Update([&](ScrollData& d) {
            // Read under the lock together with the end of tracking. If the window is gone the
            // change does not run and position stays 0.
            position = d.trackPos;
            d.tracking = false;
            d.pressedPart = PartNone;
        });
        if (thumb)
            Send(SB_THUMBPOSITION, position);
        Send(SB_ENDSCROLL, 0);
    }

    // The end without a release (capture lost, window gone).
    void Cancel()
    {
        // Unlike Up this sends nothing to the owner. With tracking off, a dragged thumb goes back
        // to pos.
        KillTimer(m_window, kRepeatTimer);
        Update([&](ScrollData& d) {
            d.tracking = false;
            d.pressedPart = PartNone;
        });
    }

private:
    // Looks at the two arrows alone. The page areas and the thumb need no test of their own, since
    // LayoutOf leaves out the thumb when both arrows are disabled.
    static bool ArrowDisabled(const BarView& v, Part part)
    {
        return (part == PartArrowBack && (v.data.disabledArrows & ESB_DISABLE_LTUP)) ||
               (part == PartArrowForward && (v.data.disabledArrows & ESB_DISABLE_RTDN));
    }

    void Step()
    {
        switch (m_part) {
        // The left and right codes have the same values as the up and down ones, so horizontal
        // bars need no cases of their own.
        case PartArrowBack: Send(SB_LINEUP, 0); break;
        case PartArrowForward: Send(SB_LINEDOWN, 0); break;
        case PartPageBack: Send(SB_PAGEUP, 0); break;
        case PartPageForward: Send(SB_PAGEDOWN, 0); break;
        default: break;
        }
    }

    // Runs the change under the user lock and repaints after releasing it, because painting goes
    // through window functions. The change itself should touch nothing but the data it is given.
    template <typename F>
    void Update(F change)
    {
        {
            UserLock user = LockUser();
            Window* w = Find(m_window);
            if (!w)
                return;
            change(*DataOf(w, m_bar));
        }
        Repaint(m_window, m_bar);
    }

    void Send(int code, int position)
    {
        // ViewOf has released its lock by the time the message is sent, so the owner can call
        // SetScrollInfo while handling it.
        const BarView v = ViewOf(m_window, m_bar);
        // Tests notify and not valid, so a bar that lost its area during the press still gets its
        // closing messages through.
        if (!v.notify)
            return;
        // For a standard bar control is null, and the owner sees an lParam of 0.
        SendMessageA(v.notify, v.vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, position),
                     reinterpret_cast<LPARAM>(v.control));
    }

    HWND m_window;
    int m_bar;
    Part m_part = PartNone;
    int m_grab = 0;
    // The last mouse position, in screen coordinates; a timer message brings no position of its
    // own that Timer could use.
    POINT m_point{};
};

// Shows or hides a standard bar by its style; the frame is laid out again.
void SetBarShown(HWND window, int bar, bool show)
{
    DWORD flags = 0;
    if (bar == SB_HORZ || bar == SB_BOTH)
        flags |= WS_HSCROLL;
    if (bar == SB_VERT || bar == SB_BOTH)
        flags |= WS_VSCROLL;
    bool changed = false;
    {
        UserLock user = LockUser();
        Window* w = Find(window);
        if (!w)
            return;
        const DWORD style = show ? (w->style | flags) : (w->style & ~flags);
        // SetScrollInfo comes here on range and page changes, so the frame is laid out again only
        // if the style really differs. The style is changed under the lock, and SetWindowPos is
        // called after it is released.
        changed = style != w->style;
        w->style = style;
    }
    if (changed)
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// ------------------------------------------------------ the control class

LRESULT CALLBACK ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The window's extra bytes hold the Tracker of the press in progress and 0 otherwise, so the
    // pointer also tells whether a press is going on.
    auto tracker = [&]() { return reinterpret_cast<Tracker*>(GetWindowLongPtrA(window, 0)); };
    switch (message) {
    case WM_CREATE: {
        UserLock user = LockUser();
        if (Window* w = Find(window))
            DataOf(w, SB_CTL);
        return 0;
    }
    case WM_NCDESTROY:
        // Covers a control destroyed while its button is still held down; without a press the
        // pointer is null and the delete does nothing.
        delete tracker();
        SetWindowLongPtrA(window, 0, 0);
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        const BarView v = ViewOf(window, SB_CTL);
        if (v.valid) {
            HBRUSH page = GetSysColorBrush(COLOR_SCROLLBAR);
            // The owner may supply the brush for the track; if it returns null the system's scroll
            // bar colour stays. The brush is borrowed, so it is not deleted here.
            if (v.notify)
                if (auto* b = reinterpret_cast<HBRUSH>(SendMessageA(v.notify, WM_CTLCOLORSCROLLBAR,
                                                                    reinterpret_cast<WPARAM>(dc),
                                                                    reinterpret_cast<LPARAM>(window))))
                    page = b;
            PaintBar(dc, v, page);
        }
        EndPaint(window, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
    // The class asks for double clicks, so the second of two quick presses arrives as one.
    // Handling it like a first press lets fast clicking on an arrow scroll every time.
    case WM_LBUTTONDBLCLK: {
        if (tracker())
            return 0;
        if (GetWindowLongPtrA(window, GWL_STYLE) & WS_TABSTOP)
            SetFocus(window);
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The tracker works in screen coordinates, while mouse messages bring client ones.
        ClientToScreen(window, &p);
        auto* t = new Tracker(window, SB_CTL);
        SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(t));
        SetCapture(window);
        if (!t->Down(p)) {
            // The pointer is cleared before the capture is released, so the WM_CAPTURECHANGED that
            // follows finds no tracker to cancel.
            SetWindowLongPtrA(window, 0, 0);
            delete t;
            if (GetCapture() == window)
                ReleaseCapture();
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (Tracker* t = tracker()) {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ClientToScreen(window, &p);
            t->Move(p);
        }
        return 0;
    case WM_TIMER:
        if (wParam == kRepeatTimer)
            if (Tracker* t = tracker())
                t->Timer();
        return 0;
    case WM_LBUTTONUP:
        if (Tracker* t = tracker()) {
            // Cleared first because ReleaseCapture brings on WM_CAPTURECHANGED, whose handler
            // would otherwise cancel and delete the tracker that Up still needs.
            SetWindowLongPtrA(window, 0, 0);
            if (GetCapture() == window)
                ReleaseCapture();
            t->Up();
            delete t;
        }
        return 0;
    case WM_CAPTURECHANGED:
        // lParam names the window that gains the capture; when it is this control nothing was lost
        // and the press goes on.
        if (Tracker* t = tracker(); t && reinterpret_cast<HWND>(lParam) != window) {
            SetWindowLongPtrA(window, 0, 0);
            t->Cancel();
            delete t;
        }
        return 0;
    // Makes a dialog leave the arrow keys to the bar instead of using them to move the focus.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
        const BarView v = ViewOf(window, SB_CTL);
        int code = -1;
        switch (wParam) {
        case VK_UP:
        case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN:
        case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: break;
        }
        // SB_LINEUP is 0, so -1 marks a key without a meaning here. A key sends its code and then
        // SB_ENDSCROLL, the same closing message a mouse press gives, and the owner does the
        // moving.
        if (code >= 0 && v.valid && v.notify && v.enabled && Scrollable(v.data)) {
            const UINT msg = v.vertical ? WM_VSCROLL : WM_HSCROLL;
            SendMessageA(v.notify, msg, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(window));
            SendMessageA(v.notify, msg, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(window));
        }
        return 0;
    }
    case WM_ENABLE: InvalidateRect(window, nullptr, FALSE); return 0;
    case SBM_SETPOS: return SetScrollPos(window, SB_CTL, static_cast<int>(wParam), static_cast<BOOL>(lParam));
    case SBM_GETPOS: return GetScrollPos(window, SB_CTL);
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        const int old = GetScrollPos(window, SB_CTL);
        SetScrollRange(window, SB_CTL, static_cast<int>(wParam), static_cast<int>(lParam),
                       message == SBM_SETRANGEREDRAW);
        // The answer is the position from before the change, which the new range may have moved,
        // and not the old range.
        return old;
    }
    case SBM_GETRANGE: return GetScrollRange(window, SB_CTL, reinterpret_cast<int*>(wParam),
                                             reinterpret_cast<int*>(lParam));
    case SBM_ENABLE_ARROWS: return EnableScrollBar(window, SB_CTL, static_cast<UINT>(wParam));
    case SBM_SETSCROLLINFO:
        return SetScrollInfo(window, SB_CTL, reinterpret_cast<LPCSCROLLINFO>(lParam), static_cast<BOOL>(wParam));
    case SBM_GETSCROLLINFO: return GetScrollInfo(window, SB_CTL, reinterpret_cast<LPSCROLLINFO>(lParam));
    case SBM_GETSCROLLBARINFO:
        return GetScrollBarInfo(window, OBJID_CLIENT, reinterpret_cast<PSCROLLBARINFO>(lParam));
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Applies a change to a bar's data, clamping as the system does; returns
// the new position. The user lock is taken inside.
int ApplyInfo(HWND window, int bar, const SCROLLINFO& info, bool* scrollableBefore, bool* scrollableAfter,
              bool* valid)
{
    UserLock user = LockUser();
    Window* w = Find(window);
    *valid = w && (bar == SB_HORZ || bar == SB_VERT || (bar == SB_CTL && IsScrollBarControl(w)));
    if (!*valid)
        return 0;
    ScrollData& d = *DataOf(w, bar);
    *scrollableBefore = Scrollable(d);
    if (info.fMask & SIF_RANGE) {
        d.min = info.nMin;
        // A maximum below the minimum leaves a range of one position, which does not scroll.
        d.max = std::max(info.nMin, info.nMax);
    }
    if (info.fMask & SIF_PAGE)
        d.page = info.nPage;
    const long long range = static_cast<long long>(d.max) - d.min + 1;
    // In a range of 0 to 9 a page of 50 is cut to 10, so that Limit comes out as 0. The cut also
    // keeps Limit from falling below min, which std::clamp requires of its bounds.
    if (static_cast<long long>(d.page) > range)
        d.page = static_cast<UINT>(range);
    if (info.fMask & SIF_POS)
        d.pos = info.nPos;
    // Done last, since it depends on the new range and page, and done even without SIF_POS. With
    // page 10 and position 90, lowering max from 99 to 49 brings Limit to 40 and the position with
    // it.
    d.pos = std::clamp(d.pos, d.min, Limit(d));
    *scrollableAfter = Scrollable(d);
    return d.pos;
}

} // namespace

// ------------------------------------------------------------- public API

int SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw)
{
    // The structure may also come without its last int, nTrackPos, which setting does not read.
    if (!info || (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - sizeof(int))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    bool before = false, after = false, valid = false;
    const int pos = ApplyInfo(window, bar, *info, &before, &after, &valid);
    if (!valid)
        return 0;
    // Setting the position alone does not show or hide a bar, and a control is not hidden by its
    // range.
    if (bar != SB_CTL && (info->fMask & (SIF_RANGE | SIF_PAGE))) {
        // A scrollable range shows a standard bar; an empty one hides it,
        // or only disables it when the caller asks to keep it.
        if (after)
            SetBarShown(window, bar, true);
        else if (info->fMask & SIF_DISABLENOSCROLL)
            EnableScrollBar(window, bar, ESB_DISABLE_BOTH);
        else
            SetBarShown(window, bar, false);
        // Undoes the disabling above once the range can be scrolled again, provided the caller
        // passes the flag this time too.
        if (after && !before && (info->fMask & SIF_DISABLENOSCROLL))
            EnableScrollBar(window, bar, ESB_ENABLE_BOTH);
    }
    if (redraw)
        Repaint(window, bar);
    return pos;
}

BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info)
{
    if (!info || !(info->fMask & SIF_ALL)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    UserLock user = LockUser();
    Window* w = Find(window);
    if (!w)
        return FALSE;
    // A standard bar counts as present when its style shows it or when its data has been made, so
    // a bar hidden by an empty range still answers with its values.
    if (bar == SB_CTL ? !IsScrollBarControl(w)
                      : (bar != SB_HORZ && bar != SB_VERT) ||
                            (!w->scrollBars && !(w->style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)))) {
        SetLastError(ERROR_NO_SCROLLBARS);
        return FALSE;
    }
    const ScrollData& d = *DataOf(w, bar);
    if (info->fMask & SIF_RANGE) {
        info->nMin = d.min;
        info->nMax = d.max;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = d.page;
    if (info->fMask & SIF_POS)
        info->nPos = d.pos;
    // Outside a drag trackPos is left over from an earlier one, so the current position is given.
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = d.tracking ? d.trackPos : d.pos;
    return TRUE;
}

int SetScrollPos(HWND window, int bar, int pos, BOOL redraw)
{
    const int old = GetScrollPos(window, bar);
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(window, bar, &info, redraw);
    return old;
}

int GetScrollPos(HWND window, int bar)
{
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, 0, 0};
    // A failure also gives 0, which cannot be told from a bar that stands at 0.
    return GetScrollInfo(window, bar, &info) ? info.nPos : 0;
}

BOOL SetScrollRange(HWND window, int bar, int minPos, int maxPos, BOOL redraw)
{
    // The distance between the limits has to fit an int, as the layout computes it in one: -1 to
    // 0x7FFFFFFF is refused, 0 to 0x7FFFFFFF is not.
    if (static_cast<long long>(maxPos) - minPos > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_SCROLLBAR_RANGE);
        return FALSE;
    }
    SCROLLINFO info{sizeof info, SIF_RANGE, minPos, maxPos, 0, 0, 0};
    bool valid = false;
    {
        UserLock user = LockUser();
        Window* w = Find(window);
        // SetScrollInfo returns a position, from which failure cannot be told, so the window and
        // the bar are checked here beforehand.
        valid = w && (bar == SB_HORZ || bar == SB_VERT || (bar == SB_CTL && IsScrollBarControl(w)));
    }
    if (!valid)
        return FALSE;
    SetScrollInfo(window, bar, &info, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND window, int bar, int* minPos, int* maxPos)
{
    SCROLLINFO info{sizeof info, SIF_RANGE, 0, 0, 0, 0, 0};
    const BOOL ok = GetScrollInfo(window, bar, &info);
    // Either pointer may be null; on failure the ones given are set to 0.
    if (minPos)
        *minPos = ok ? info.nMin : 0;
    if (maxPos)
        *maxPos = ok ? info.nMax : 0;
    return ok;
}

BOOL ShowScrollBar(HWND window, int bar, BOOL show)
{
    if (!IsWindow(window))
        return FALSE;
    if (bar == SB_CTL) {
        // A control is a window of its own and is shown like one; a standard bar is just a style
        // bit of its window, and its data survives being hidden.
        ShowWindow(window, show ? SW_SHOW : SW_HIDE);
        return TRUE;
    }
    if (bar != SB_HORZ && bar != SB_VERT && bar != SB_BOTH)
        return FALSE;
    SetBarShown(window, bar, show != FALSE);
    return TRUE;
}

BOOL EnableScrollBar(HWND window, UINT bar, UINT arrows)
{
    bool changed = false;
    {
        UserLock user = LockUser();
        Window* w = Find(window);
        // As bar is unsigned, a negative value turns into a large one and fails the last test.
        if (!w || (bar == SB_CTL && !IsScrollBarControl(w)) || bar > SB_BOTH)
            return FALSE;
        // SB_BOTH covers the two standard bars and leaves the control's record alone.
        for (int b : {SB_HORZ, SB_VERT, SB_CTL}) {
            if (!(static_cast<int>(bar) == b || (bar == SB_BOTH && b != SB_CTL)))
                continue;
            ScrollData& d = *DataOf(w, b);
            changed = changed || d.disabledArrows != (arrows & ESB_DISABLE_BOTH);
            d.disabledArrows = arrows & ESB_DISABLE_BOTH;
        }
    }
    if (bar == SB_CTL)
        EnableWindow(window, arrows != ESB_DISABLE_BOTH);
    if (changed)
        Repaint(window, bar == SB_CTL ? SB_CTL : SB_VERT);
    return changed ? TRUE : FALSE;
}

BOOL GetScrollBarInfo(HWND window, LONG object, PSCROLLBARINFO info)
{
    if (!info || info->cbSize != sizeof(SCROLLBARINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Unknown object ids also come out as SB_CTL, and the next test refuses them unless the id is
    // OBJID_CLIENT.
    const int bar = object == OBJID_HSCROLL ? SB_HORZ : object == OBJID_VSCROLL ? SB_VERT : SB_CTL;
    if (bar == SB_CTL && object != OBJID_CLIENT)
        return FALSE;
    bool shown = false;
    {
        UserLock user = LockUser();
        Window* w = Find(window);
        if (!w || (bar == SB_CTL && !IsScrollBarControl(w)))
            return FALSE;
        const RECT r = WindowBarRect(w, bar);
        // WindowBarRect gives an empty rectangle for a control, which therefore has to be counted
        // as shown separately.
        shown = bar == SB_CTL || !IsRectEmpty(&r);
    }
    const DWORD size = info->cbSize;
    *info = SCROLLBARINFO{};
    info->cbSize = size;
    // A hidden standard bar is a success with the invisible state set, not a failure.
    if (!shown) {
        info->rgstate[0] = STATE_SYSTEM_INVISIBLE;
        return TRUE;
    }
    const BarView v = ViewOf(window, bar);
    if (!v.valid)
        return FALSE;
    info->rcScrollBar = v.rect;
    // The view's rectangle is relative to the window or its client area; adding the origin gives
    // screen coordinates.
    OffsetRect(&info->rcScrollBar, v.origin.x, v.origin.y);
    info->dxyLineButton = v.layout.arrow;
    info->xyThumbTop = v.layout.thumbStart;
    info->xyThumbBottom = v.layout.thumbEnd;
    if (!v.enabled || !Scrollable(v.data))
        info->rgstate[0] = STATE_SYSTEM_UNAVAILABLE;
    if (v.data.disabledArrows & ESB_DISABLE_LTUP)
        info->rgstate[1] = STATE_SYSTEM_UNAVAILABLE;
    if (v.data.disabledArrows & ESB_DISABLE_RTDN)
        info->rgstate[5] = STATE_SYSTEM_UNAVAILABLE;
    if (!v.layout.thumb)
        info->rgstate[3] = STATE_SYSTEM_INVISIBLE;
    if (v.data.pressedPart > 0) // the parts are numbered as rgstate is
        info->rgstate[v.data.pressedPart] |= STATE_SYSTEM_PRESSED;
    return TRUE;
}

// No pixels are copied: the whole clipped area is reported as needing repaint, and dx and dy act
// on the children alone. The owner must pass SW_INVALIDATE, or invalidate the area itself, for the
// content to be drawn at its new place.
int ScrollWindowEx(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                   LPRECT updateRect, UINT flags)
{
    if (!IsWindow(window))
        return ERROR;
    RECT area{};
    GetClientRect(window, &area);
    if (scroll)
        IntersectRect(&area, &area, scroll);
    if (clip)
        IntersectRect(&area, &area, clip);
    if (flags & SW_SCROLLCHILDREN) {
        for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            RECT r;
            GetWindowRect(child, &r);
            POINT p{r.left, r.top};
            ScreenToClient(window, &p);
            // A child is positioned in its parent's client coordinates, hence the conversion
            // above. Leaving the z-order alone keeps the walk over the siblings intact.
            SetWindowPos(child, nullptr, p.x + dx, p.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    if (update)
        SetRectRgn(update, area.left, area.top, area.right, area.bottom);
    if (updateRect)
        *updateRect = area;
    if (flags & SW_INVALIDATE)
        InvalidateRect(window, &area, (flags & SW_ERASE) ? TRUE : FALSE);
    return IsRectEmpty(&area) ? NULLREGION : SIMPLEREGION;
}

// ------------------------------------------------------ the system's side

namespace winsys {

// Draws a filled triangle pointing up, down, left or right for 0, 1, 2 and any other value. The
// shift moves it right and down for a pressed button.
void DrawArrowGlyph(HDC dc, const RECT& box, int direction, bool disabled, int shift)
{
    const int w = box.right - box.left, h = box.bottom - box.top;
    // A quarter of the smaller side, but at least 2. In a 16 x 16 box it is 4: an up arrow has its
    // tip 3 above the centre and its base 2 below, reaching 4 to either side.
    const int size = std::max(2, std::min(w, h) / 4);
    const int cx = box.left + w / 2 + shift, cy = box.top + h / 2 + shift;
    POINT p[3];
    switch (direction) {
    case 0: p[0] = {cx, cy - size / 2 - 1}; p[1] = {cx - size, cy + size / 2}; p[2] = {cx + size, cy + size / 2}; break;
    case 1: p[0] = {cx, cy + size / 2 + 1}; p[1] = {cx - size, cy - size / 2}; p[2] = {cx + size, cy - size / 2}; break;
    case 2: p[0] = {cx - size / 2 - 1, cy}; p[1] = {cx + size / 2, cy - size}; p[2] = {cx + size / 2, cy + size}; break;
    default: p[0] = {cx + size / 2 + 1, cy}; p[1] = {cx - size / 2, cy - size}; p[2] = {cx - size / 2, cy + size}; break;
    }
    const int colour = disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT;
    HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(colour));
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colour));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Polygon(dc, p, 3);
    // The pen was made here and must be out of the DC before it is deleted; the system brush is
    // only put back.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
}

void PaintWindowScrollBars(HWND window, HDC windowDC)
{
    RECT corner{};
    bool both = false;
    {
        // The lock covers reading the style and client rectangle; it is released before the
        // drawing starts.
        UserLock user = LockUser();
        Window* w = Find(window);
        if (!w)
            return;
        both = (w->style & WS_VSCROLL) && (w->style & WS_HSCROLL);
        corner = RECT{w->client.right, w->client.bottom, w->client.right + GetSystemMetrics(SM_CXVSCROLL),
                      w->client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    }
    for (int bar : {SB_HORZ, SB_VERT}) {
        const BarView v = ViewOf(window, bar);
        // The view is invalid for a bar the style does not show, so this skips it.
        if (v.valid)
            PaintBar(windowDC, v, GetSysColorBrush(COLOR_SCROLLBAR));
    }
    // With both bars shown, the square where they meet belongs to neither and has to be filled
    // here.
    if (both)
        FillRect(windowDC, &corner, GetSysColorBrush(COLOR_BTNFACE));
}

// Does not return until the press is over. Meanwhile it runs its own message loop, so messages for
// other windows are still dispatched.
void TrackWindowScrollBar(HWND window, int bar, POINT screen)
{
    Tracker tracker(window, bar);
    SetCapture(window);
    if (!tracker.Down(screen)) {
        if (GetCapture() == window)
            ReleaseCapture();
        return;
    }
    // The window's own procedure sees none of the mouse messages of the
    // press: this loop takes them while the capture lasts.
    MSG msg;
    bool released = false;
    // Losing the capture or the window ends the loop without a release, which leads to Cancel
    // below.
    while (!released && GetCapture() == window && IsWindow(window)) {
        if (!GetMessageA(&msg, nullptr, 0, 0)) {
            // WM_QUIT has been taken off the queue, so it is posted again for the loop outside to
            // see.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (msg.hwnd == window && msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
            POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            ClientToScreen(window, &p);
            if (msg.message == WM_MOUSEMOVE)
                tracker.Move(p);
            else if (msg.message == WM_LBUTTONUP)
                released = true;
            continue;
        }
        // Handled here because the window's own procedure would not know this timer.
        if (msg.hwnd == window && msg.message == WM_TIMER && msg.wParam == kRepeatTimer) {
            tracker.Timer();
            continue;
        }
        // Escape abandons the press: Cancel puts a dragged thumb back and tells the owner nothing.
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)
            break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (GetCapture() == window)
        ReleaseCapture();
    // Only a real button release sends the final position and SB_ENDSCROLL to the window.
    if (released)
        tracker.Up();
    else
        tracker.Cancel();
}

} // namespace winsys

namespace winsys {

void RegisterScrollBarClass()
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS | CS_PARENTDC;
    wc.lpfnWndProc = ScrollBarProc;
    // Room for the one pointer that ScrollBarProc keeps at offset 0, the Tracker of the current
    // press.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "ScrollBar";
    RegisterClassExA(&wc);
}

} // namespace winsys

namespace winsys {

void RegisterListControlClasses()
{
    RegisterScrollBarClass();
    RegisterListBoxClasses();
    RegisterComboBoxClass();
    RegisterTrackbarClass();
    RegisterProgressClass();
}

} // namespace winsys
