// The caret: one per process, drawn by inverting its rectangle in its
// owner's client area, blinking on a timer of the owner. Like the desktop's
// caret it stops blinking, shown, a few seconds after it last moved or
// appeared, so an idle window has no timer running.
#include "Platform/Window/WinUser.h"
#include "Platform/Kernel/WinClock.h"

#include <mutex>

namespace {

// Timer id of the blink; a procedure timer, so the owner never sees it.
constexpr UINT_PTR kBlinkTimer = 0xCA7E;
constexpr DWORD kBlinkTimeout = 5000;

struct CaretState {
    std::recursive_mutex lock;
    HWND owner = nullptr;
    POINT pos{0, 0};
    int width = 0;
    int height = 0;
    int hideCount = 0; // shown only at 0
    bool drawn = false;
    UINT blinkTime = 530;
    DWORD blinkSince = 0; // when the caret last moved or appeared
};

CaretState& Caret()
{
    static CaretState caret;
    return caret;
}

// Inverts the caret's rectangle: drawn <-> not drawn.
void Toggle(CaretState& c)
{
    if (!IsWindow(c.owner))
        return;
    HDC dc = GetDC(c.owner);
    if (!dc)
        return;
    PatBlt(dc, c.pos.x, c.pos.y, c.width, c.height, DSTINVERT);
    ReleaseDC(c.owner, dc);
    c.drawn = !c.drawn;
}

void Erase(CaretState& c)
{
    if (c.drawn)
        Toggle(c);
}

void CALLBACK Blink(HWND window, UINT, UINT_PTR, DWORD)
{
    CaretState& c = Caret();
    std::lock_guard<std::recursive_mutex> guard(c.lock);
    if (window != c.owner || c.hideCount != 0)
        return;
    if (GetTickCount() - c.blinkSince >= kBlinkTimeout) {
        if (!c.drawn)
            Toggle(c);
        KillTimer(c.owner, kBlinkTimer);
        return;
    }
    Toggle(c);
}

void StartBlinking(CaretState& c)
{
    c.blinkSince = GetTickCount();
    if (c.blinkTime != 0 && c.blinkTime != INFINITE)
        SetTimer(c.owner, kBlinkTimer, c.blinkTime, Blink);
}

bool OwnedBy(const CaretState& c, HWND window)
{
    return c.owner && (!window || window == c.owner);
}

} // namespace

BOOL CreateCaret(HWND window, HBITMAP, int width, int height)
{
    if (!IsWindow(window))
        return FALSE;
    CaretState& c = Caret();
    std::lock_guard<std::recursive_mutex> guard(c.lock);
    if (c.owner) {
        Erase(c);
        KillTimer(c.owner, kBlinkTimer);
    }
    c.owner = window;
    c.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
    c.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
    c.pos = POINT{0, 0};
    c.hideCount = 1;
    c.drawn = false;
    return TRUE;
}

BOOL DestroyCaret()
{
    CaretState& c = Caret();
    std::lock_guard<std::recursive_mutex> guard(c.lock);
    if (!c.owner)
        return FALSE;
    Erase(c);
    if (IsWindow(c.owner))
        KillTimer(c.owner, kBlinkTimer);
    c.owner = nullptr;
    c.hideCount = 0;
    return TRUE;
}

BOOL ShowCaret(HWND window)
{
    CaretState& c = Caret();
    std::lock_guard<std::recursive_mutex> guard(c.lock);
    if (!OwnedBy(c, window) || c.hideCount == 0)
        return FALSE;
    if (--c.hideCount == 0) {
        Toggle(c);
        StartBlinking(c);
    }
    return TRUE;
}

BOOL HideCaret(HWND window)
{
    CaretState& c = Caret();
    std::lock_guard<std::recursive_mutex> guard(c.lock);
    if (!OwnedBy(c, window))
        return FALSE;
    if (c.hideCount++ == 0) {
        Erase(c);
        KillTimer(c.owner, kBlinkTimer);
    }
    return TRUE;
}

BOOL SetCaretPos(int x, int y)
{
    CaretState& c = Caret();
    std::lock_guard<std::recursive_mutex> guard(c.lock);
    if (!c.owner)
        return FALSE;
    if (c.pos.x == x && c.pos.y == y)
        return TRUE;
    Erase(c);
    c.pos = POINT{x, y};
    if (c.hideCount == 0) {
        Toggle(c);
        StartBlinking(c); // a moved caret shows for a full period
    }
    return TRUE;
}

BOOL GetCaretPos(LPPOINT point)
{
    CaretState& c = Caret();
    std::lock_guard<std::recursive_mutex> guard(c.lock);
    if (!point)
        return FALSE;
    *point = c.pos;
    return TRUE;
}

BOOL SetCaretBlinkTime(UINT milliseconds)
{
    CaretState& c = Caret();
    std::lock_guard<std::recursive_mutex> guard(c.lock);
    c.blinkTime = milliseconds;
    if (c.owner && c.hideCount == 0)
        StartBlinking(c);
    return TRUE;
}

UINT GetCaretBlinkTime()
{
    CaretState& c = Caret();
    std::lock_guard<std::recursive_mutex> guard(c.lock);
    return c.blinkTime;
}
