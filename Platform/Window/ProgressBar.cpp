// The "msctls_progress32" control: a position within a range shown as a
// filled bar - smooth or in blocks, horizontal or rising from the bottom
// with PBS_VERTICAL - in colours the owner may choose.
#include "Platform/Window/CommCtrl.h"
#include "Platform/Window/ControlSupport.h"
#include "Platform/Window/ListControls.h"

#include <algorithm>

using namespace winsys;

namespace {

// A bar owns one of these from WM_NCCREATE to WM_NCDESTROY. SetRange and MoveTo keep low <= pos <=
// high, and Paint relies on that when it turns the position into a length.
struct ProgressState {
    // Taken from the CREATESTRUCT at creation; Paint tests PBS_VERTICAL and PBS_SMOOTH in this
    // copy, not in the window's current style.
    DWORD style = 0;
    int low = 0;
    int high = 100;
    int pos = 0;
    int step = 10;
    COLORREF bar = CLR_DEFAULT;
    COLORREF back = CLR_DEFAULT;
};

// Sets the position, clamped to the range; returns the previous one.
LRESULT MoveTo(HWND window, ProgressState& s, long long pos)
{
    const int old = s.pos;
    // The position comes in as long long so that a sum past the int range, as PBM_DELTAPOS can
    // produce near INT_MAX, is clamped before it is narrowed.
    s.pos = static_cast<int>(std::clamp<long long>(pos, s.low, s.high));
    if (s.pos != old)
        InvalidateRect(window, nullptr, TRUE);
    return old;
}

LRESULT SetRange(HWND window, ProgressState& s, int low, int high)
{
    // The previous limits are packed into two 16-bit words, so larger ones are cut: 70000 is
    // reported as 4464.
    const LRESULT old = MAKELONG(static_cast<WORD>(s.low), static_cast<WORD>(s.high));
    s.low = low;
    // A high below low collapses the range instead of reversing it: 50 and 20 give 50 to 50, the
    // position becomes 50, and Paint draws no filled part.
    s.high = std::max(low, high);
    s.pos = std::clamp(s.pos, s.low, s.high);
    InvalidateRect(window, nullptr, TRUE);
    return old;
}

// The slot is the bar or back field of the state, so one routine serves both colour messages. The
// answer is CLR_DEFAULT when no colour had been chosen.
LRESULT SetColour(HWND window, COLORREF& slot, LPARAM colour)
{
    const COLORREF old = slot;
    slot = static_cast<COLORREF>(colour);
    InvalidateRect(window, nullptr, TRUE);
    return static_cast<LRESULT>(old);
}

void Paint(HWND window, const ProgressState& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    // A brush made here for a chosen colour has to be deleted after use, while a system brush must
    // not be; the same CLR_DEFAULT test guards both ends. The bar brush below follows this
    // pattern.
    HBRUSH back = s.back == CLR_DEFAULT ? GetSysColorBrush(COLOR_BTNFACE) : CreateSolidBrush(s.back);
    FillRect(dc, &client, back);
    if (s.back != CLR_DEFAULT)
        DeleteObject(back);
    RECT inner = client;
    InflateRect(&inner, -1, -1);
    const bool vertical = (s.style & PBS_VERTICAL) != 0;
    const int length = vertical ? inner.bottom - inner.top : inner.right - inner.left;
    const int span = s.high - s.low;
    // With a range of 0 to 100, position 30 and a length of 198, 30 * 198 / 100 gives 59 pixels.
    // The product is formed in 64 bits because position times length can pass the int range.
    const int filled = span > 0 ? static_cast<int>(static_cast<long long>(s.pos - s.low) * length / span) : 0;
    HBRUSH bar = s.bar == CLR_DEFAULT ? GetSysColorBrush(COLOR_HIGHLIGHT) : CreateSolidBrush(s.bar);
    // Fills a stretch measured along the bar from its start. On a vertical bar the start is the
    // bottom edge, so larger offsets lie higher up.
    auto part = [&](int from, int to) {
        RECT r = inner;
        if (vertical) {
            r.bottom = inner.bottom - from;
            r.top = inner.bottom - to;
        } else {
            r.left = inner.left + from;
            r.right = inner.left + to;
        }
        FillRect(dc, &r, bar);
    };
    if (s.style & PBS_SMOOTH) {
        part(0, filled);
    } else {
        // Blocks two thirds as long as the bar is thick, two pixels apart.
        const int thick = vertical ? inner.right - inner.left : inner.bottom - inner.top;
        // A thickness of 18 gives blocks of 12 that start at 0, 14, 28 and so on. A block that
        // starts before the filled length is drawn whole: with 59 filled, the last one runs from
        // 56 to 68. Only the end of the bar cuts a block short.
        const int block = std::max(2, thick * 2 / 3);
        for (int at = 0; at < filled; at += block + 2)
            part(at, std::min(at + block, length));
    }
    if (s.bar != CLR_DEFAULT)
        DeleteObject(bar);
    EndPaint(window, &ps);
}

LRESULT CALLBACK ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ProgressState* sp = ControlState<ProgressState>(window);
    if (message == WM_NCCREATE) {
        sp = AttachControlState<ProgressState>(window);
        sp->style = static_cast<DWORD>(reinterpret_cast<const CREATESTRUCTA*>(lParam)->style);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    // Messages that arrive before WM_NCCREATE has attached the state get the default handling.
    if (!sp)
        return DefWindowProcA(window, message, wParam, lParam);
    ProgressState& s = *sp;
    switch (message) {
    case WM_NCDESTROY:
        DetachControlState<ProgressState>(window);
        return DefWindowProcA(window, message, wParam, lParam);
    // Paint fills the whole client area itself, so a separate erase would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(window, s); return 0;
    // The two limits are unsigned 16-bit halves of lParam; negative or larger limits need
    // PBM_SETRANGE32.
    case PBM_SETRANGE: return SetRange(window, s, LOWORD(lParam), HIWORD(lParam));
    case PBM_SETRANGE32: return SetRange(window, s, static_cast<int>(wParam), static_cast<int>(lParam));
    case PBM_GETRANGE: {
        if (auto* range = reinterpret_cast<PBRANGE*>(lParam)) {
            range->iLow = s.low;
            range->iHigh = s.high;
        }
        return wParam ? s.low : s.high;
    }
    case PBM_SETPOS: return MoveTo(window, s, static_cast<int>(wParam));
    case PBM_DELTAPOS: return MoveTo(window, s, static_cast<long long>(s.pos) + static_cast<int>(wParam));
    case PBM_GETPOS: return s.pos;
    case PBM_SETSTEP: {
        const int old = s.step;
        s.step = static_cast<int>(wParam);
        return old;
    }
    case PBM_STEPIT: {
        // Past the end the bar starts over from the beginning.
        const int old = s.pos;
        long long next = static_cast<long long>(s.pos) + s.step;
        const long long span = static_cast<long long>(s.high) - s.low;
        // A step that lands exactly on the upper limit stays there; beyond it the position wraps.
        // In 0 to 100, 95 plus 10 gives 105 and then 5, while 5 minus 10 gives -5 and then 95.
        // Adding span before the second remainder is what turns a negative remainder positive. An
        // empty range skips this, as the remainder would divide by zero.
        if (span > 0 && (next > s.high || next < s.low))
            next = s.low + (((next - s.low) % span) + span) % span;
        MoveTo(window, s, next);
        return old;
    }
    case PBM_SETBARCOLOR: return SetColour(window, s.bar, lParam);
    case PBM_SETBKCOLOR: return SetColour(window, s.back, lParam);
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

namespace winsys {

void RegisterProgressClass()
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // The filled length depends on the client size, so a resize has to repaint the whole bar, not
    // just the newly uncovered strip.
    wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ProgressProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = PROGRESS_CLASS;
    RegisterClassExA(&wc);
}

} // namespace winsys
