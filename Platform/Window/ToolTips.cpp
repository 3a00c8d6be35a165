// Tooltips ("tooltips_class32"): a topmost popup that shows the text of the
// tool under the cursor after the initial delay, hides after the pop delay,
// on a click or when the cursor leaves the tool; tracking tips are shown
// and moved by their owner. Mouse messages reach the tooltip through
// TTM_RELAYEVENT or, for TTF_SUBCLASS tools, by subclassing the tool window.
#include "Platform/Window/CommonControlSupport.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

using namespace commctl;

namespace {

// Mouse input, relayed by an owner or caught by RelayProc, ends in Relay, which looks up the tool
// at the point and hands its index to Hover. Hover arms a show timer and a leave timer;
// ShowCurrent and ShowAt then turn the index into text, a size and a visible window. Hide takes
// the window away but keeps the current tool, while Forget drops that tool as well. Messages sent
// to a tool's window can re-enter this code, so the order of state changes around them matters.
// One map, shared by the tooltips, links subclassed windows to their tooltip.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
constexpr UINT_PTR kLeaveTimer = 3;
// Polling is needed because a tool that is fed through TTM_RELAYEVENT may get no further message
// once the cursor jumps to another window.
constexpr UINT kLeavePoll = 100; // ms between checks that the cursor is still on the tool

// The pair of window and id identifies a tool. With TTF_IDISHWND the id is itself a window handle
// and that whole window is the tool; otherwise rect, in client coordinates of window, bounds it.
struct Tool {
    UINT flags = 0;
    HWND window = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    HINSTANCE instance = nullptr;
    std::string text;
    // When set, text is empty and TextOf asks the tool's window for the words at the moment the
    // tip is shown.
    bool callback = false;
    LPARAM lParam = 0;
};

// The selected tools are kept as indices, with -1 for none, because pointers into the vector would
// dangle when it grows. Code that erases a tool must therefore shift the indices behind it, as
// TTM_DELTOOLA does.
struct ToolTip {
    std::vector<Tool> tools;
    bool active = true;
    int initial = -1, autopop = -1, reshow = -1; // -1: from the double-click time
    // A positive value wraps the text at that width; zero or less keeps it on one line. Measure
    // and Paint must agree on this test, or the text would not fit its window.
    int maxWidth = -1;
    COLORREF bk = CLR_DEFAULT, text = CLR_DEFAULT;
    HFONT font = nullptr;
    int current = -1; // tool under the cursor (pending or shown)
    int tracked = -1; // tool shown by TTM_TRACKACTIVATE
    POINT trackAt{};
    bool shown = false;
    bool waitForMove = false; // after a click: nothing until the cursor moves on
    // The text that Measure sized the window for. Paint draws this copy, so a repaint neither asks
    // the tool's window again nor depends on the tool's present text.
    std::string shownText;
};

ToolTip* ToolTipOf(HWND w) { return StateOf<ToolTip>(w); }

// Unset delays follow the double-click time. With 500 ms the tip appears after 500 ms, stays for
// 5000 ms, and comes up after 100 ms when moving from a tool whose tip was visible.
int Delay(const ToolTip& tip, int which)
{
    const int base = static_cast<int>(GetDoubleClickTime());
    switch (which) {
    case TTDT_INITIAL: return tip.initial >= 0 ? tip.initial : base;
    case TTDT_AUTOPOP: return tip.autopop >= 0 ? tip.autopop : base * 10;
    case TTDT_RESHOW: return tip.reshow >= 0 ? tip.reshow : base / 5;
    default: return base;
    }
}

bool SameTool(const Tool& tool, HWND window, UINT_PTR id) { return tool.window == window && tool.id == id; }

int FindTool(const ToolTip& tip, const TTTOOLINFOA* info)
{
    // A null info yields -1, so handlers can pass lParam straight in and read through it once the
    // index is known to be 0 or more.
    if (!info)
        return -1;
    for (size_t i = 0; i < tip.tools.size(); ++i)
        if (SameTool(tip.tools[i], info->hwnd, info->uId))
            return static_cast<int>(i);
    return -1;
}

// The tool that covers a point of a window, or -1.
int ToolAt(const ToolTip& tip, HWND window, POINT client)
{
    // The first match wins, so the order of adding decides between overlapping tools. Tracking
    // tools are skipped because the cursor does not drive them. PtInRect leaves out the right and
    // bottom edges: a rect from 0 to 20 covers 0 to 19.
    for (size_t i = 0; i < tip.tools.size(); ++i) {
        const Tool& tool = tip.tools[i];
        if (tool.flags & TTF_TRACK)
            continue;
        if (tool.flags & TTF_IDISHWND) {
            if (reinterpret_cast<HWND>(tool.id) == window)
                return static_cast<int>(i);
        } else if (tool.window == window && PtInRect(&tool.rect, client)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Where the cursor is now, as a window and its client point.
int ToolUnderCursor(const ToolTip& tip)
{
    POINT screen;
    GetCursorPos(&screen);
    // Climbing through the parents finds a tool that is a rectangle of a parent window, or the
    // parent itself, while a child window lies under the cursor. The point is converted afresh for
    // the window at each step.
    for (HWND window = WindowFromPoint(screen); window; window = GetParent(window)) {
        POINT client = screen;
        ScreenToClient(window, &client);
        const int tool = ToolAt(tip, window, client);
        if (tool >= 0)
            return tool;
    }
    return -1;
}

// Returns the stored text, or asks the tool's window with TTN_GETDISPINFOA. An empty result makes
// ShowAt give up.
std::string TextOf(HWND w, ToolTip& tip, int index)
{
    Tool& tool = tip.tools[static_cast<size_t>(index)];
    if (!tool.callback)
        return tool.text;
    NMTTDISPINFOA nm{};
    nm.lParam = tool.lParam;
    nm.uFlags = tool.flags;
    nm.hdr.hwndFrom = w;
    nm.hdr.idFrom = tool.id;
    nm.hdr.code = TTN_GETDISPINFOA;
    SendMessageA(tool.window, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&nm));
    // The handler may have destroyed the tooltip or deleted tools. The window is tested first
    // because tip belongs to it, and the code below indexes the vector again instead of using the
    // earlier reference, which may dangle.
    if (!IsWindow(w) || index >= static_cast<int>(tip.tools.size()))
        return "";
    // The answer may come through the pointer or in the structure's own buffer. The buffer is used
    // when the pointer is null, the callback marker or a resource id; strnlen bounds the read if
    // the buffer has no terminator.
    std::string text = nm.lpszText && nm.lpszText != LPSTR_TEXTCALLBACKA && !IS_INTRESOURCE(nm.lpszText)
        ? std::string(nm.lpszText)
        : std::string(nm.szText, strnlen(nm.szText, sizeof nm.szText));
    // The handler asks to keep its answer, so the tool becomes a plain text tool and later
    // showings do not ask again.
    if (nm.uFlags & TTF_DI_SETITEM) {
        tip.tools[static_cast<size_t>(index)].text = text;
        tip.tools[static_cast<size_t>(index)].callback = false;
    }
    return text;
}

SIZE Measure(HWND w, const ToolTip& tip, const std::string& text)
{
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, tip.font ? tip.font : DefaultFont());
    // For a single line the width is just a large bound that DT_CALCRECT shrinks to the text; for
    // wrapped text it is the width to break at.
    RECT r{0, 0, tip.maxWidth > 0 ? tip.maxWidth : 32767, 0};
    UINT format = DT_CALCRECT | DT_NOPREFIX | (tip.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    // The extra 8 and 4 pixels are the margins that Paint takes off again, 4 at the left and right
    // and 2 at the top and bottom. Text of 100 by 13 gives a window of 108 by 17.
    return SIZE{r.right - r.left + 8, r.bottom - r.top + 4};
}

void Hide(HWND w, ToolTip& tip)
{
    // The timers are stopped even when nothing is visible, since a show may still be pending.
    KillTimer(w, kShowTimer);
    KillTimer(w, kPopTimer);
    if (!tip.shown)
        return;
    // Cleared before TTN_POP goes out, so a handler that causes another Hide finds nothing left to
    // do and no second notification is sent.
    tip.shown = false;
    ShowWindow(w, SW_HIDE);
    if (tip.current >= 0 && tip.current < static_cast<int>(tip.tools.size())) {
        const Tool& tool = tip.tools[static_cast<size_t>(tip.current)];
        NMHDR nm{w, tool.id, TTN_POP};
        SendMessageA(tool.window, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&nm));
    }
}

// The cursor left the current tool (or the tip was switched off).
void Forget(HWND w, ToolTip& tip)
{
    // Hide comes first because it sends TTN_POP to the tool that current names; with current
    // already -1 the notification would be lost.
    Hide(w, tip);
    tip.current = -1;
    tip.waitForMove = false;
    KillTimer(w, kLeaveTimer);
}

void ShowAt(HWND w, ToolTip& tip, int index, POINT screen, bool exact)
{
    std::string text = TextOf(w, tip, index);
    // Empty text also stands for an index that fell out of range while the tool's window was
    // answering, so the lookup of the tool further down relies on this return.
    if (!IsWindow(w) || text.empty())
        return;
    tip.shownText = text;
    const SIZE size = Measure(w, tip, text);
    POINT at = screen;
    // With a cursor height of 32 the tip starts 20 pixels below the given point, which keeps it
    // clear of the arrow.
    if (!exact)
        at.y += GetSystemMetrics(SM_CYCURSOR) / 2 + 4; // below the cursor
    RECT screenRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // Keeps the tip on the screen. On a 1024 pixel wide screen a 200 pixel tip starts at 824 at
    // the latest. The inner max holds the upper bound at the left edge for a tip wider than the
    // screen, because std::clamp requires ordered bounds.
    at.x = std::clamp<LONG>(at.x, screenRect.left, std::max<LONG>(screenRect.left, screenRect.right - size.cx));
    at.y = std::clamp<LONG>(at.y, screenRect.top, std::max<LONG>(screenRect.top, screenRect.bottom - size.cy));
    const Tool& tool = tip.tools[static_cast<size_t>(index)];
    NMHDR nm{w, tool.id, TTN_SHOW};
    SendMessageA(tool.window, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&nm));
    if (!IsWindow(w))
        return;
    // SWP_NOACTIVATE leaves the focus and the active window where they are while the tip comes up.
    SetWindowPos(w, HWND_TOPMOST, at.x, at.y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(w, nullptr, TRUE);
    tip.shown = true;
}

void ShowCurrent(HWND w, ToolTip& tip)
{
    // A window timer repeats until it is killed, so without this the tip would be shown again
    // after each further delay.
    KillTimer(w, kShowTimer);
    if (tip.current < 0 || !tip.active)
        return;
    POINT cursor;
    GetCursorPos(&cursor);
    ShowAt(w, tip, tip.current, cursor, false);
    if (tip.shown)
        SetTimer(w, kPopTimer, static_cast<UINT>(Delay(tip, TTDT_AUTOPOP)), nullptr);
}

// The cursor is now over `tool` (or none): start, keep or end a tip.
void Hover(HWND w, ToolTip& tip, int tool)
{
    if (tip.tracked >= 0 || !tip.active)
        return;
    // Moves within one tool change nothing, so they neither restart the show delay nor bring back
    // a tip that a click or the pop delay has hidden.
    if (tool == tip.current) {
        return;
    }
    // Read before Forget clears it: going straight from a visible tip to another tool uses the
    // shorter reshow delay.
    const bool wasShown = tip.shown;
    Forget(w, tip);
    if (tool < 0)
        return;
    tip.current = tool;
    SetTimer(w, kShowTimer, static_cast<UINT>(wasShown ? Delay(tip, TTDT_RESHOW) : Delay(tip, TTDT_INITIAL)), nullptr);
    SetTimer(w, kLeaveTimer, kLeavePoll, nullptr);
}

void Relay(HWND w, ToolTip& tip, const MSG& msg)
{
    switch (msg.message) {
    case WM_MOUSEMOVE: {
        POINT client{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        const int tool = ToolAt(tip, msg.hwnd, client);
        if (tip.waitForMove && tool == tip.current)
            return;
        Hover(w, tip, tool);
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
        // Hide leaves current in place, so Hover sees an unchanged tool and starts nothing until
        // the cursor has left it or reached another one.
        Hide(w, tip);
        tip.waitForMove = true;
        break;
    case WM_MOUSELEAVE:
        if (tip.tracked < 0)
            Forget(w, tip);
        break;
    default: break;
    }
}

// ------------------------------------------------ subclassed tool windows

struct Subclass {
    WNDPROC original;
    HWND tooltip;
};

// Keyed by the subclassed window, with one entry per window. RelayProc gets no other context, so
// it finds the original procedure here.
std::map<HWND, Subclass>& Subclassed()
{
    static std::map<HWND, Subclass> map;
    return map;
}

LRESULT CALLBACK RelayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto it = Subclassed().find(window);
    if (it == Subclassed().end())
        return DefWindowProcA(window, message, wParam, lParam);
    // A copy, because handling the relayed message can remove the map entry while the original
    // procedure is still to be called below.
    const Subclass sub = it->second;
    // WM_MOUSELEAVE lies outside the WM_MOUSEFIRST to WM_MOUSELAST range and needs its own test.
    if ((message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_MOUSELEAVE) {
        MSG msg{window, message, wParam, lParam, GetMessageTime(), {}};
        if (sub.tooltip && IsWindow(sub.tooltip))
            SendMessageA(sub.tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
        if (message == WM_MOUSEMOVE && sub.tooltip) {
            // A leave request is used up once WM_MOUSELEAVE has been sent, so it is renewed on
            // mouse moves.
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
            TrackMouseEvent(&track);
        }
    }
    // This is the last message a window receives. The entry goes now, as the handle may later be
    // reused for another window; the local copy still serves the call below.
    if (message == WM_NCDESTROY) {
        Subclassed().erase(window);
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sub.original));
    }
    return CallWindowProcA(sub.original, window, message, wParam, lParam);
}

HWND SubclassTarget(const Tool& tool)
{
    return (tool.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool.id) : tool.window;
}

void StartSubclass(HWND tooltip, const Tool& tool)
{
    HWND target = SubclassTarget(tool);
    if (!(tool.flags & TTF_SUBCLASS) || !IsWindow(target))
        return;
    // A window already in the map is not subclassed twice: RelayProc would then be stored as its
    // own original procedure and call itself without end.
    if (auto it = Subclassed().find(target); it != Subclassed().end()) {
        if (!it->second.tooltip || !IsWindow(it->second.tooltip))
            it->second.tooltip = tooltip; // still in the chain from an earlier tooltip
        return;
    }
    auto original = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(target, GWLP_WNDPROC));
    // The entry is stored before the procedure is switched, so the first message to reach
    // RelayProc already finds it.
    Subclassed()[target] = Subclass{original, tooltip};
    SetWindowLongPtrA(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RelayProc));
}

// The tool must be an element of tip.tools, not a copy: the loop recognises it by address, and a
// copy would meet its own twin and be taken for another user of the window.
void EndSubclass(HWND tooltip, const ToolTip& tip, const Tool& tool)
{
    HWND target = SubclassTarget(tool);
    auto it = Subclassed().find(target);
    if (it == Subclassed().end() || it->second.tooltip != tooltip)
        return;
    for (const Tool& other : tip.tools)
        if (&other != &tool && (other.flags & TTF_SUBCLASS) && SubclassTarget(other) == target)
            return; // another tool still needs it
    // Putting the original procedure back here would cut the later subclass out of the chain.
    if (IsWindow(target) && GetWindowLongPtrA(target, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(RelayProc)) {
        // Someone subclassed the window after us: stay in the chain, relaying nothing.
        it->second.tooltip = nullptr;
        return;
    }
    if (IsWindow(target))
        SetWindowLongPtrA(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.original));
    Subclassed().erase(it);
}

// ---------------------------------------------------------------- tools

void ApplyTool(Tool& tool, const TTTOOLINFOA& info)
{
    tool.flags = info.uFlags;
    tool.window = info.hwnd;
    tool.id = info.uId;
    tool.rect = info.rect;
    tool.instance = info.hinst;
    tool.lParam = info.lParam;
    tool.callback = info.lpszText == LPSTR_TEXTCALLBACKA;
    // The marker, null and resource ids are sorted out before the copy because none of them points
    // to readable characters.
    tool.text = tool.callback || !info.lpszText || IS_INTRESOURCE(info.lpszText) ? "" : info.lpszText;
}

void Paint(HWND w, ToolTip& tip)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT client;
    GetClientRect(w, &client);
    FillSolid(dc, client, Resolve(tip.bk, COLOR_INFOBK));
    HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    FrameRect(dc, &client, frame);
    DeleteObject(frame);
    HGDIOBJ old = SelectObject(dc, tip.font ? tip.font : DefaultFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, Resolve(tip.text, COLOR_INFOTEXT));
    RECT text = client;
    InflateRect(&text, -4, -2);
    DrawTextA(dc, tip.shownText.c_str(), static_cast<int>(tip.shownText.size()), &text,
              DT_NOPREFIX | (tip.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
    EndPaint(w, &ps);
}

LRESULT CALLBACK ToolTipProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    ToolTip* tip = ToolTipOf(w);
    switch (message) {
    case WM_NCCREATE:
        SetState(w, new ToolTip);
        // The extended styles are added here so that creators need not ask for them: topmost, and
        // a tool window that stays off the taskbar.
        SetWindowLongPtrA(w, GWL_EXSTYLE, GetWindowLongPtrA(w, GWL_EXSTYLE) | WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
        return DefWindowProcA(w, message, wParam, lParam);
    case WM_NCDESTROY:
        if (tip)
            for (const Tool& tool : tip->tools)
                EndSubclass(w, *tip, tool);
        delete tip;
        SetState<ToolTip>(w, nullptr);
        return DefWindowProcA(w, message, wParam, lParam);
    default: break;
    }
    if (!tip)
        return DefWindowProcA(w, message, wParam, lParam);
    switch (message) {
    // Paint fills the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(w, *tip); return 0;
    case WM_SETFONT: tip->font = reinterpret_cast<HFONT>(wParam); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(tip->font);
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    // Lets mouse input pass to the window beneath, so a tip that covers its tool does not count as
    // the cursor leaving it.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_TIMER:
        if (wParam == kShowTimer) {
            ShowCurrent(w, *tip);
        } else if (wParam == kPopTimer) {
            Hide(w, *tip);
            tip->waitForMove = true;
        } else if (wParam == kLeaveTimer) {
            // Tracking tips are left alone here, since their owner decides when they go.
            if (tip->tracked < 0 && ToolUnderCursor(*tip) != tip->current)
                Forget(w, *tip);
        }
        return 0;
    case TTM_ACTIVATE:
        tip->active = wParam != 0;
        if (!tip->active)
            Forget(w, *tip);
        return 0;
    case TTM_SETDELAYTIME: {
        // The delay is a signed 16-bit value, so 0xFFFF arrives as -1 and restores the default
        // taken from the double-click time.
        const int value = static_cast<short>(LOWORD(lParam));
        switch (wParam) {
        case TTDT_INITIAL: tip->initial = value; break;
        case TTDT_AUTOPOP: tip->autopop = value; break;
        case TTDT_RESHOW: tip->reshow = value; break;
        default: // TTDT_AUTOMATIC: all three from one value
            tip->initial = value;
            // A value of 400 gives 400 ms to appear, 4000 ms to stay and 80 ms to reappear. A
            // negative value must stay -1 here, as -1 / 5 would be 0 and mean no delay.
            tip->autopop = value < 0 ? -1 : value * 10;
            tip->reshow = value < 0 ? -1 : value / 5;
            break;
        }
        return 0;
    }
    case TTM_GETDELAYTIME: return Delay(*tip, static_cast<int>(wParam));
    case TTM_ADDTOOLA: {
        const auto* info = reinterpret_cast<const TTTOOLINFOA*>(lParam);
        // A second tool with the same window and id is refused, which keeps FindTool unambiguous.
        if (!info || FindTool(*tip, info) >= 0)
            return FALSE;
        Tool tool;
        ApplyTool(tool, *info);
        tip->tools.push_back(tool);
        StartSubclass(w, tip->tools.back());
        return TRUE;
    }
    case TTM_DELTOOLA: {
        const int index = FindTool(*tip, reinterpret_cast<const TTTOOLINFOA*>(lParam));
        if (index < 0)
            return 0;
        // The tip is closed while the tool still exists, because Hide looks the tool up to send
        // TTN_POP.
        if (index == tip->current || index == tip->tracked) {
            tip->tracked = -1;
            Forget(w, *tip);
        }
        // Must come before the erase, since EndSubclass needs the tool in its place in the vector.
        EndSubclass(w, *tip, tip->tools[static_cast<size_t>(index)]);
        tip->tools.erase(tip->tools.begin() + index);
        // Tools behind the erased one move down by one. With current at 3, erasing index 1 makes
        // it 2, so it still names the same tool.
        if (tip->current > index)
            --tip->current;
        if (tip->tracked > index)
            --tip->tracked;
        return 0;
    }
    case TTM_NEWTOOLRECTA: {
        const auto* info = reinterpret_cast<const TTTOOLINFOA*>(lParam);
        const int index = FindTool(*tip, info);
        if (index >= 0)
            tip->tools[static_cast<size_t>(index)].rect = info->rect;
        return 0;
    }
    case TTM_GETTOOLINFOA: {
        auto* info = reinterpret_cast<TTTOOLINFOA*>(lParam);
        const int index = FindTool(*tip, info);
        if (index < 0)
            return FALSE;
        const Tool& tool = tip->tools[static_cast<size_t>(index)];
        info->uFlags = tool.flags;
        info->rect = tool.rect;
        info->hinst = tool.instance;
        info->lParam = tool.lParam;
        if (tool.callback)
            info->lpszText = LPSTR_TEXTCALLBACKA;
        else if (info->lpszText && info->lpszText != LPSTR_TEXTCALLBACKA)
            CopyOut(tool.text, info->lpszText, 80);
        return TRUE;
    }
    case TTM_SETTOOLINFOA: {
        const auto* info = reinterpret_cast<const TTTOOLINFOA*>(lParam);
        const int index = FindTool(*tip, info);
        if (index >= 0)
            ApplyTool(tip->tools[static_cast<size_t>(index)], *info);
        return 0;
    }
    case TTM_GETTEXTA: {
        auto* info = reinterpret_cast<TTTOOLINFOA*>(lParam);
        const int index = FindTool(*tip, info);
        if (index < 0 || !info->lpszText)
            return 0;
        // A wParam of 0 means the caller gave no buffer size, and 80 is then passed as the limit.
        CopyOut(tip->tools[static_cast<size_t>(index)].text, info->lpszText, wParam ? static_cast<int>(wParam) : 80);
        return 0;
    }
    case TTM_UPDATETIPTEXTA: {
        const auto* info = reinterpret_cast<const TTTOOLINFOA*>(lParam);
        const int index = FindTool(*tip, info);
        if (index < 0)
            return 0;
        Tool& tool = tip->tools[static_cast<size_t>(index)];
        tool.callback = info->lpszText == LPSTR_TEXTCALLBACKA;
        tool.text = tool.callback || !info->lpszText || IS_INTRESOURCE(info->lpszText) ? "" : info->lpszText;
        if (tip->shown && (index == tip->current || index == tip->tracked)) {
            // The window's present corner is passed as an exact point, so the tip is resized for
            // the new text without the cursor offset being added a second time.
            RECT r;
            GetWindowRect(w, &r);
            ShowAt(w, *tip, index, POINT{r.left, r.top}, true);
        }
        return 0;
    }
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(tip->tools.size());
    case TTM_RELAYEVENT:
        if (lParam)
            Relay(w, *tip, *reinterpret_cast<const MSG*>(lParam));
        return 0;
    case TTM_POP:
        Hide(w, *tip);
        tip->waitForMove = true;
        return 0;
    case TTM_UPDATE:
        if (tip->shown)
            InvalidateRect(w, nullptr, TRUE);
        return 0;
    case TTM_TRACKACTIVATE: {
        const int index = FindTool(*tip, reinterpret_cast<const TTTOOLINFOA*>(lParam));
        if (index < 0)
            return 0;
        if (wParam) {
            Hide(w, *tip);
            // Both indices are set: tracked makes Hover ignore the mouse, and current lets Hide
            // find the tool for TTN_POP.
            tip->tracked = tip->current = index;
            ShowAt(w, *tip, index, tip->trackAt, (tip->tools[static_cast<size_t>(index)].flags & TTF_ABSOLUTE) != 0);
        } else if (index == tip->tracked) {
            tip->tracked = -1;
            Forget(w, *tip);
        }
        return 0;
    }
    case TTM_TRACKPOSITION:
        tip->trackAt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (tip->tracked >= 0 && tip->shown) {
            const bool exact = (tip->tools[static_cast<size_t>(tip->tracked)].flags & TTF_ABSOLUTE) != 0;
            POINT at = tip->trackAt;
            // The same offset as in ShowAt, so a tip does not jump between being shown and being
            // moved.
            if (!exact)
                at.y += GetSystemMetrics(SM_CYCURSOR) / 2 + 4;
            SetWindowPos(w, HWND_TOPMOST, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        }
        return 0;
    case TTM_SETTIPBKCOLOR:
        tip->bk = static_cast<COLORREF>(wParam);
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case TTM_SETTIPTEXTCOLOR:
        tip->text = static_cast<COLORREF>(wParam);
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case TTM_GETTIPBKCOLOR: return static_cast<LRESULT>(Resolve(tip->bk, COLOR_INFOBK));
    case TTM_GETTIPTEXTCOLOR: return static_cast<LRESULT>(Resolve(tip->text, COLOR_INFOTEXT));
    case TTM_SETMAXTIPWIDTH: {
        const int old = tip->maxWidth;
        tip->maxWidth = static_cast<int>(lParam);
        return old;
    }
    case TTM_GETMAXTIPWIDTH: return tip->maxWidth;
    default: return DefWindowProcA(w, message, wParam, lParam);
    }
}

} // namespace

namespace winsys {
void RegisterToolTipClass() { RegisterControlClass(TOOLTIPS_CLASSA, ToolTipProc, CS_SAVEBITS); }
} // namespace winsys
