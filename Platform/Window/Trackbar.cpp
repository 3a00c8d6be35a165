// The "msctls_trackbar32" control: a thumb on a channel between a minimum
// and a maximum, with tick marks and an optional selection range. Mouse
// and keys move it and report TB_ codes to the parent with WM_HSCROLL or
// WM_VSCROLL (lParam the trackbar); the parent may take over the drawing of
// the tics, the channel and the thumb through NM_CUSTOMDRAW.
#include "Platform/Window/CommCtrl.h"
#include "Platform/Window/ControlSupport.h"
#include "Platform/Window/ListControls.h"

#include <algorithm>
#include <vector>

using namespace winsys;

namespace {

// TrackbarState holds the range and position in the control's own units, and GeometryOf recomputes
// the pixel layout from the client area whenever it is needed. PixelOf and PositionAt convert
// between the two, so painting, hit testing and the rectangle queries agree. Mouse, timer and key
// handlers change the position through SetPos and then call Report, in that order, so a parent
// that asks for the position while handling the notification reads the new one. Positions set by
// message are not reported.
constexpr UINT_PTR kPageTimer = 1;
constexpr UINT kFirstPageDelay = 250;
constexpr UINT kPageDelay = 100;
// Odd, so the thumb has a centre pixel with 5 pixels on either side; halves of it below are
// whole-number 5.
constexpr int kThumbAlong = 11; // thumb size along the channel
constexpr int kTicLength = 3;

// SetRange and SetPos keep min <= pos <= max, which the std::clamp calls and the pixel conversions
// rely on.
struct TrackbarState {
    DWORD style = 0;
    int min = 0;
    int max = 100;
    int pos = 0;
    int page = 20; // a fifth of the range until set
    bool pageSet = false;
    int line = 1;
    int ticFrequency = 1;
    // Kept sorted. A later change of range does not remove entries; TicPositions skips those that
    // no longer lie inside.
    std::vector<int> tics; // set with TBM_SETTIC
    // DrawChannel paints a selection when the start is at least 0 and the end lies beyond it, so
    // -1 in both means none.
    int selStart = -1;
    int selEnd = -1;
    int thumbLength = 20; // across the channel
    HFONT font = nullptr;
    bool focused = false;
    bool dragging = false;
    int grab = 0;       // mouse offset from the thumb's centre
    // Fixed when the button goes down, so a held press pages in one direction even if the mouse
    // moves past the thumb. -1 means that no paging is under way.
    int pageCode = -1;  // TB_PAGEUP / TB_PAGEDOWN while the channel is held
    int pageTarget = 0; // the position under the held mouse
};

TrackbarState* TrackStateOf(HWND w) { return ControlState<TrackbarState>(w); }
bool Vertical(const TrackbarState& s) { return (s.style & TBS_VERT) != 0; }

// Axis helpers: "along" is x for a horizontal bar and y for a vertical one.
struct Geometry {
    RECT client{};
    int along = 0;  // client length along the channel
    int across = 0; // client thickness
    int thumbLength = 0;
    int thumbStart = 0; // thumb's leading edge across
    int channelFrom = 0, channelTo = 0; // the channel's usable span along (thumb centres)
};

// Everything is worked out along and across the channel, and MakeRect swaps the axes at the end,
// so one set of formulas serves both orientations.
Geometry GeometryOf(HWND w, const TrackbarState& s)
{
    Geometry g;
    GetClientRect(w, &g.client);
    g.along = Vertical(s) ? g.client.bottom : g.client.right;
    g.across = Vertical(s) ? g.client.right : g.client.bottom;
    // A row of tics takes 5 pixels: its length of 3 and a gap of 2 to the thumb.
    const int ticSpace = (s.style & TBS_NOTICKS) ? 0 : kTicLength + 2;
    const int sides = (s.style & TBS_BOTH) ? 2 : 1;
    int room = g.across - 4 - sides * ticSpace;
    // In a bar 30 pixels thick with tics on one side, room is 30 - 4 - 5 = 21, so a length of 20
    // fits and one of 40 is cut to 21 unless TBS_FIXEDLENGTH is set. The lower limit of 4 keeps a
    // thumb even when room is negative.
    g.thumbLength = std::max(4, (s.style & TBS_FIXEDLENGTH) ? s.thumbLength : std::min(s.thumbLength, room));
    if (s.style & TBS_BOTH)
        g.thumbStart = (g.across - g.thumbLength) / 2;
    else if (s.style & TBS_TOP) // also TBS_LEFT: tics before the thumb
        g.thumbStart = std::max(0, g.across - 2 - g.thumbLength);
    else
        g.thumbStart = 2;
    // The span is where the thumb's centre can go, so half a thumb and a margin of 4 are left at
    // each end. A bar 200 pixels long gives 9 to 191; a very short one collapses to a single point
    // instead of an inverted span.
    g.channelFrom = kThumbAlong / 2 + 4;
    g.channelTo = std::max(g.channelFrom, g.along - kThumbAlong / 2 - 4);
    return g;
}

RECT MakeRect(const TrackbarState& s, int alongFrom, int alongTo, int acrossFrom, int acrossTo)
{
    return Vertical(s) ? RECT{acrossFrom, alongFrom, acrossTo, alongTo} : RECT{alongFrom, acrossFrom, alongTo, acrossTo};
}

int PixelOf(const Geometry& g, const TrackbarState& s, int pos)
{
    const int span = s.max - s.min;
    // An empty range would divide by zero, so its one position sits at the start of the channel.
    if (span <= 0)
        return g.channelFrom;
    // With a channel from 9 to 191 and a range of 0 to 100, position 50 lies at 9 + 50 * 182 / 100
    // = 100. The product is formed in 64 bits because a wide range times the width can exceed an
    // int.
    return g.channelFrom + static_cast<int>(static_cast<long long>(pos - s.min) * (g.channelTo - g.channelFrom) / span);
}

int PositionAt(const Geometry& g, const TrackbarState& s, int pixel)
{
    const int width = g.channelTo - g.channelFrom;
    if (width <= 0)
        return s.min;
    // Clamping first lets a drag beyond the channel's ends settle on the minimum or maximum.
    const long long offset = std::clamp(pixel - g.channelFrom, 0, width);
    // Adding half the width rounds to the nearest position. With a width of 182 and a range of 0
    // to 10, an offset of 11 gives (110 + 91) / 182 = 1, where plain division would give 0.
    return s.min + static_cast<int>((offset * (s.max - s.min) + width / 2) / width);
}

RECT ChannelRect(const Geometry& g, const TrackbarState& s)
{
    const int centre = g.thumbStart + g.thumbLength / 2;
    // Reaches half a thumb past the span at both ends, so the thumb at the minimum or maximum ends
    // flush with the channel. For a span of 9 to 191 that is 4 to 197, the right edge being
    // exclusive.
    return MakeRect(s, g.channelFrom - kThumbAlong / 2, g.channelTo + kThumbAlong / 2 + 1, centre - 2, centre + 2);
}

RECT ThumbRect(const Geometry& g, const TrackbarState& s)
{
    const int at = PixelOf(g, s, s.pos) - kThumbAlong / 2;
    return MakeRect(s, at, at + kThumbAlong, g.thumbStart, g.thumbStart + g.thumbLength);
}

RECT TicsRect(const Geometry& g, const TrackbarState& s)
{
    return MakeRect(s, g.channelFrom, g.channelTo + 1, 0, g.across);
}

// Collects the two ends, the automatic tics and those set by message. A range of 0 to 100 with a
// frequency of 20 and TBS_AUTOTICKS gives 6 entries; without automatic or set tics there are 2.
std::vector<int> TicPositions(const TrackbarState& s)
{
    std::vector<int> out;
    if (s.style & TBS_NOTICKS)
        return out;
    out.push_back(s.min);
    if (s.style & TBS_AUTOTICKS) {
        // The counter is 64 bits wide so that stepping past a maximum near the int limit ends the
        // loop instead of overflowing.
        for (long long p = static_cast<long long>(s.min) + std::max(1, s.ticFrequency); p < s.max;
             p += std::max(1, s.ticFrequency))
            out.push_back(static_cast<int>(p));
    }
    for (int t : s.tics)
        if (t > s.min && t < s.max)
            out.push_back(t);
    out.push_back(s.max);
    return out;
}

void Report(HWND w, const TrackbarState& s, int code, int pos = 0)
{
    HWND parent = GetParent(w);
    // The position shares wParam with the code and has 16 bits there. A parent that uses a larger
    // range has to ask with TBM_GETPOS.
    if (parent)
        SendMessageA(parent, Vertical(s) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(w));
}

// Takes a 64-bit value so that callers can add or subtract a step near the int limits and leave
// the limiting to this function. An unchanged position causes no repaint.
void SetPos(HWND w, TrackbarState& s, long long pos)
{
    const int clamped = static_cast<int>(std::clamp<long long>(pos, s.min, s.max));
    if (clamped == s.pos)
        return;
    s.pos = clamped;
    InvalidateRect(w, nullptr, TRUE);
}

void SetRange(HWND w, TrackbarState& s, int min, int max, bool redraw)
{
    s.min = min;
    // A maximum below the minimum is raised to it, which leaves an empty range instead of a
    // reversed one.
    s.max = std::max(min, max);
    s.pos = std::clamp(s.pos, s.min, s.max);
    // Until the owner sets a page size it follows the range: 0 to 10 gives 2, and 0 to 3 gives 1
    // because a page of 0 would never move the thumb.
    if (!s.pageSet)
        s.page = std::max(1, (s.max - s.min) / 5);
    if (redraw)
        InvalidateRect(w, nullptr, TRUE);
}

// ---------------------------------------------------------------- drawing

// Asks the parent about one drawing stage; the answer is CDRF_ flags.
LRESULT TrackCustomDraw(HWND w, HDC dc, DWORD stage, DWORD_PTR item, const RECT& rect, UINT state)
{
    HWND parent = GetParent(w);
    if (!parent)
        return CDRF_DODEFAULT;
    NMCUSTOMDRAW cd{};
    cd.hdr.hwndFrom = w;
    cd.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(w));
    cd.hdr.code = NM_CUSTOMDRAW;
    cd.dwDrawStage = stage;
    cd.hdc = dc;
    cd.rc = rect;
    cd.dwItemSpec = item;
    cd.uItemState = state;
    return SendMessageA(parent, WM_NOTIFY, cd.hdr.idFrom, reinterpret_cast<LPARAM>(&cd));
}

void DrawTics(HDC dc, const Geometry& g, const TrackbarState& s)
{
    HBRUSH brush = GetSysColorBrush(COLOR_BTNTEXT);
    // TBS_TOP puts the tics before the thumb alone, TBS_BOTH on both sides, and neither style
    // after it alone. GeometryOf places the thumb by the same styles, so the space is there.
    const bool before = (s.style & (TBS_TOP | TBS_BOTH)) != 0;
    const bool after = !(s.style & TBS_TOP) || (s.style & TBS_BOTH);
    for (int t : TicPositions(s)) {
        const int p = PixelOf(g, s, t);
        if (before) {
            RECT r = MakeRect(s, p, p + 1, g.thumbStart - 2 - kTicLength, g.thumbStart - 2);
            FillRect(dc, &r, brush);
        }
        if (after) {
            const int from = g.thumbStart + g.thumbLength + 2;
            RECT r = MakeRect(s, p, p + 1, from, from + kTicLength);
            FillRect(dc, &r, brush);
        }
    }
}

void DrawChannel(HDC dc, const Geometry& g, const TrackbarState& s, RECT channel)
{
    FillRect(dc, &channel, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    if ((s.style & TBS_ENABLESELRANGE) && s.selStart >= 0 && s.selEnd > s.selStart) {
        RECT sel = channel;
        const int from = PixelOf(g, s, s.selStart), to = PixelOf(g, s, s.selEnd);
        if (Vertical(s)) {
            sel.top = from;
            sel.bottom = to;
        } else {
            sel.left = from;
            sel.right = to;
        }
        FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    // Drawn last so that the sunken border stays on top of the selection's fill.
    DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
}

void DrawThumb(HDC dc, HWND w, const TrackbarState& s, RECT thumb)
{
    FillRect(dc, &thumb, GetSysColorBrush(s.dragging ? COLOR_3DLIGHT : COLOR_BTNFACE));
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
    if (!IsWindowEnabled(w)) {
        RECT mid = thumb;
        InflateRect(&mid, -3, -3);
        FillRect(dc, &mid, GetSysColorBrush(COLOR_BTNSHADOW));
    }
}

void Paint(HWND w, TrackbarState& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    const Geometry g = GeometryOf(w, s);
    HBRUSH back = ParentColours(w, dc, WM_CTLCOLORSTATIC);
    // The answer governs the whole paint: the parent can take over everything, ask to be consulted
    // for the parts, or ask for a call at the end.
    const LRESULT pre = TrackCustomDraw(w, dc, CDDS_PREPAINT, 0, g.client, s.focused ? CDIS_FOCUS : 0);
    if (!(pre & CDRF_SKIPDEFAULT)) {
        FillRect(dc, &g.client, back);
        struct Part {
            DWORD_PTR id;
            RECT rect;
            bool shown;
        };
        // The order is the stacking order: the thumb comes last because it covers the channel.
        const Part parts[] = {{TBCD_TICS, TicsRect(g, s), !(s.style & TBS_NOTICKS)},
                              {TBCD_CHANNEL, ChannelRect(g, s), true},
                              {TBCD_THUMB, ThumbRect(g, s), !(s.style & TBS_NOTHUMB)}};
        for (const Part& part : parts) {
            if (!part.shown)
                continue;
            const UINT state = part.id == TBCD_THUMB && s.dragging ? CDIS_SELECTED : 0;
            LRESULT answer = CDRF_DODEFAULT;
            // Parts are offered to the parent when it asked for that in the first stage; otherwise
            // answer stays at the default and the part is drawn here.
            if (pre & CDRF_NOTIFYITEMDRAW)
                answer = TrackCustomDraw(w, dc, CDDS_ITEMPREPAINT, part.id, part.rect, state);
            if (!(answer & CDRF_SKIPDEFAULT)) {
                if (part.id == TBCD_TICS)
                    DrawTics(dc, g, s);
                else if (part.id == TBCD_CHANNEL)
                    DrawChannel(dc, g, s, part.rect);
                else
                    DrawThumb(dc, w, s, part.rect);
            }
            // Sent even if the parent skipped the default drawing of this part, since the two
            // flags are tested separately.
            if (answer & CDRF_NOTIFYPOSTPAINT)
                TrackCustomDraw(w, dc, CDDS_ITEMPOSTPAINT, part.id, part.rect, state);
        }
        if (s.focused) {
            RECT focus = g.client;
            DrawFocusRect(dc, &focus);
        }
    }
    if (pre & CDRF_NOTIFYPOSTPAINT)
        TrackCustomDraw(w, dc, CDDS_POSTPAINT, 0, g.client, 0);
    EndPaint(w, &ps);
}

// ------------------------------------------------------------------ input

int AlongOf(const TrackbarState& s, LPARAM lParam)
{
    return Vertical(s) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
}

void PageStep(HWND w, TrackbarState& s)
{
    // Moves by at most one page and stops at the target. From 20 with a page of 20 and a target of
    // 50 the steps are 40 and 50; after that nothing is moved or reported until the target moves
    // further on.
    if (s.pageCode == TB_PAGEUP && s.pos > s.pageTarget) {
        SetPos(w, s, std::max<long long>(static_cast<long long>(s.pos) - s.page, s.pageTarget));
        Report(w, s, TB_PAGEUP);
    } else if (s.pageCode == TB_PAGEDOWN && s.pos < s.pageTarget) {
        SetPos(w, s, std::min<long long>(static_cast<long long>(s.pos) + s.page, s.pageTarget));
        Report(w, s, TB_PAGEDOWN);
    }
}

void ButtonDown(HWND w, TrackbarState& s, LPARAM lParam)
{
    SetFocus(w);
    const Geometry g = GeometryOf(w, s);
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const RECT thumb = ThumbRect(g, s);
    // With the capture, moves and the release still arrive when the mouse leaves the control
    // during a drag.
    SetCapture(w);
    if (!(s.style & TBS_NOTHUMB) && PtInRect(&thumb, p)) {
        s.dragging = true;
        // Keeps the thumb from jumping to the pointer. Pressed at 103 with the centre at 100, grab
        // is 3, and a move to 110 puts the centre at the position nearest to 107.
        s.grab = AlongOf(s, lParam) - PixelOf(g, s, s.pos);
        InvalidateRect(w, nullptr, TRUE);
        return;
    }
    // A press on the channel pages toward the point, repeating while held.
    s.pageTarget = PositionAt(g, s, AlongOf(s, lParam));
    s.pageCode = s.pageTarget < s.pos ? TB_PAGEUP : TB_PAGEDOWN;
    PageStep(w, s);
    // The first repeat waits longer than the following ones, so a short click makes one step.
    SetTimer(w, kPageTimer, kFirstPageDelay, nullptr);
}

void MouseMove(HWND w, TrackbarState& s, LPARAM lParam)
{
    const Geometry g = GeometryOf(w, s);
    if (s.dragging) {
        const int at = PositionAt(g, s, AlongOf(s, lParam) - s.grab);
        // Several pixels can map to one position, so the parent hears about changes of position
        // and not about each mouse move.
        if (at != s.pos) {
            SetPos(w, s, at);
            Report(w, s, TB_THUMBTRACK, at);
        }
    } else if (s.pageCode >= 0) {
        // The timer does the stepping; a move merely changes where it should stop.
        s.pageTarget = PositionAt(g, s, AlongOf(s, lParam));
    }
}

void ButtonUp(HWND w, TrackbarState& s)
{
    // Called for a release and for a lost capture alike, so it returns when neither a drag nor
    // paging is under way.
    const bool dragged = s.dragging, paged = s.pageCode >= 0;
    if (!dragged && !paged)
        return;
    // The flags are cleared before ReleaseCapture because that call sends WM_CAPTURECHANGED, which
    // leads back here; the nested call then returns at once and the parent gets a single
    // TB_ENDTRACK.
    s.dragging = false;
    s.pageCode = -1;
    KillTimer(w, kPageTimer);
    if (GetCapture() == w)
        ReleaseCapture();
    if (dragged)
        Report(w, s, TB_THUMBPOSITION, s.pos);
    Report(w, s, TB_ENDTRACK);
    InvalidateRect(w, nullptr, TRUE);
}

// Up and left lower the position in both orientations, as the minimum is at the top or left. The
// targets may lie outside the range, since SetPos limits them. The code is reported even if the
// position was already at its end.
void KeyDown(HWND w, TrackbarState& s, UINT key)
{
    int code;
    long long to;
    switch (key) {
    case VK_LEFT:
    case VK_UP: code = TB_LINEUP; to = static_cast<long long>(s.pos) - s.line; break;
    case VK_RIGHT:
    case VK_DOWN: code = TB_LINEDOWN; to = static_cast<long long>(s.pos) + s.line; break;
    case VK_PRIOR: code = TB_PAGEUP; to = static_cast<long long>(s.pos) - s.page; break;
    case VK_NEXT: code = TB_PAGEDOWN; to = static_cast<long long>(s.pos) + s.page; break;
    case VK_HOME: code = TB_TOP; to = s.min; break;
    case VK_END: code = TB_BOTTOM; to = s.max; break;
    default: return;
    }
    SetPos(w, s, to);
    Report(w, s, code);
}

LRESULT CALLBACK TrackbarProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    TrackbarState* sp = TrackStateOf(w);
    if (message == WM_NCCREATE) {
        sp = AttachControlState<TrackbarState>(w);
        // Later code works from this copy of the style, so it has to be filled in before the first
        // layout or paint.
        sp->style = static_cast<DWORD>(reinterpret_cast<const CREATESTRUCTA*>(lParam)->style);
        return DefWindowProcA(w, message, wParam, lParam);
    }
    if (!sp)
        return DefWindowProcA(w, message, wParam, lParam);
    TrackbarState& s = *sp;
    switch (message) {
    case WM_NCDESTROY:
        DetachControlState<TrackbarState>(w);
        return DefWindowProcA(w, message, wParam, lParam);
    // Painting fills the background itself, or the parent does when it takes over the drawing.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(w, s); return 0;
    case WM_SETFONT: s.font = reinterpret_cast<HFONT>(wParam); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        s.focused = message == WM_SETFOCUS;
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_ENABLE: InvalidateRect(w, nullptr, TRUE); return 0;
    // Makes a dialog pass the arrow keys to the control instead of using them to move between
    // controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second of two quick presses arrives as a double click and
    // must count as a normal press.
    case WM_LBUTTONDBLCLK: ButtonDown(w, s, lParam); return 0;
    case WM_MOUSEMOVE: MouseMove(w, s, lParam); return 0;
    case WM_LBUTTONUP: ButtonUp(w, s); return 0;
    case WM_CAPTURECHANGED:
        // When another window takes the capture no button release will arrive, so the drag or
        // paging is ended here.
        if (reinterpret_cast<HWND>(lParam) != w)
            ButtonUp(w, s);
        return 0;
    case WM_TIMER:
        if (wParam == kPageTimer && s.pageCode >= 0) {
            // Setting a timer with the same id replaces it, which switches from the 250 ms first
            // delay to the 100 ms repeat.
            SetTimer(w, kPageTimer, kPageDelay, nullptr);
            PageStep(w, s);
        }
        return 0;
    case WM_KEYDOWN: KeyDown(w, s, static_cast<UINT>(wParam)); return 0;
    case WM_KEYUP:
        // These are the keys that KeyDown handles; a key added there belongs here too, so that its
        // reports are closed with TB_ENDTRACK.
        switch (wParam) {
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END: Report(w, s, TB_ENDTRACK); break;
        default: break;
        }
        return 0;
    case TBM_GETPOS: return s.pos;
    case TBM_SETPOS:
        SetPos(w, s, static_cast<int>(lParam));
        return 0;
    case TBM_GETRANGEMIN: return s.min;
    case TBM_GETRANGEMAX: return s.max;
    case TBM_SETRANGE:
        // Both ends are packed as signed 16-bit values, so 0xFFF6 means -10. Larger ranges need
        // the two separate messages below.
        SetRange(w, s, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), wParam != 0);
        return 0;
    // A minimum above the maximum takes the maximum along: 150 on a range of 0 to 100 gives 150 to
    // 150.
    case TBM_SETRANGEMIN: SetRange(w, s, static_cast<int>(lParam), std::max(s.max, static_cast<int>(lParam)), wParam != 0); return 0;
    // In the same way a maximum below the minimum pulls the minimum down: -10 on a range of 0 to
    // 100 gives -10 to -10.
    case TBM_SETRANGEMAX: SetRange(w, s, std::min(s.min, static_cast<int>(lParam)), static_cast<int>(lParam), wParam != 0); return 0;
    case TBM_SETTICFREQ:
        s.ticFrequency = std::max(1, static_cast<int>(wParam));
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case TBM_SETTIC: {
        const int tic = static_cast<int>(lParam);
        if (tic < s.min || tic > s.max)
            return FALSE;
        s.tics.push_back(tic);
        // Sorting makes the index in TBM_GETTIC and TBM_GETTICPOS run from the lowest tic to the
        // highest, so adding a tic can shift the index of others.
        std::sort(s.tics.begin(), s.tics.end());
        InvalidateRect(w, nullptr, TRUE);
        return TRUE;
    }
    case TBM_GETTIC: return static_cast<size_t>(wParam) < s.tics.size() ? s.tics[wParam] : -1;
    case TBM_CLEARTICS:
        s.tics.clear();
        if (wParam)
            InvalidateRect(w, nullptr, TRUE);
        return 0;
    // Counts the two ends and the automatic tics too, so it is not the upper bound for the indices
    // of TBM_GETTIC, which cover the set tics alone.
    case TBM_GETNUMTICS: return static_cast<LRESULT>(TicPositions(s).size());
    case TBM_GETTICPOS: {
        if (static_cast<size_t>(wParam) >= s.tics.size())
            return -1;
        const Geometry g = GeometryOf(w, s);
        // The result is a client coordinate along the channel: x for a horizontal bar and y for a
        // vertical one.
        return PixelOf(g, s, s.tics[wParam]);
    }
    case TBM_SETPAGESIZE: {
        const int old = s.page;
        s.page = static_cast<int>(lParam);
        // From now on SetRange leaves the page size alone.
        s.pageSet = true;
        return old;
    }
    case TBM_GETPAGESIZE: return s.page;
    case TBM_SETLINESIZE: {
        const int old = s.line;
        s.line = static_cast<int>(lParam);
        return old;
    }
    case TBM_GETLINESIZE: return s.line;
    case TBM_GETTHUMBRECT:
        if (auto* out = reinterpret_cast<RECT*>(lParam))
            *out = ThumbRect(GeometryOf(w, s), s);
        return 0;
    case TBM_GETCHANNELRECT:
        if (auto* out = reinterpret_cast<RECT*>(lParam))
            *out = ChannelRect(GeometryOf(w, s), s);
        return 0;
    case TBM_SETTHUMBLENGTH:
        s.thumbLength = std::max(1, static_cast<int>(wParam));
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    // Gives the length in use after fitting it to the bar, which can be less than the value that
    // was set.
    case TBM_GETTHUMBLENGTH: return GeometryOf(w, s).thumbLength;
    case TBM_SETSEL:
        // Signed 16-bit halves again; TBM_SETSELSTART and TBM_SETSELEND take full int values.
        s.selStart = static_cast<short>(LOWORD(lParam));
        s.selEnd = static_cast<short>(HIWORD(lParam));
        if (wParam)
            InvalidateRect(w, nullptr, TRUE);
        return 0;
    case TBM_SETSELSTART:
    case TBM_SETSELEND:
        (message == TBM_SETSELSTART ? s.selStart : s.selEnd) = static_cast<int>(lParam);
        if (wParam)
            InvalidateRect(w, nullptr, TRUE);
        return 0;
    case TBM_GETSELSTART: return s.selStart;
    case TBM_GETSELEND: return s.selEnd;
    case TBM_CLEARSEL:
        s.selStart = s.selEnd = -1;
        if (wParam)
            InvalidateRect(w, nullptr, TRUE);
        return 0;
    default: return DefWindowProcA(w, message, wParam, lParam);
    }
}

} // namespace

namespace winsys {

void RegisterTrackbarClass()
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // CS_DBLCLKS is what makes the double-click message arrive in TrackbarProc, and CS_GLOBALCLASS
    // lets other modules of the process create the control by name.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = TrackbarProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = TRACKBAR_CLASS;
    RegisterClassExA(&wc);
}

} // namespace winsys
