// What the standard controls share: their per-window state object, the
// notifications to the parent, the colours the parent chooses through
// WM_CTLCOLOR*, the control's font and a few drawing pieces.
#pragma once

#include "Platform/Window/WinUser.h"

#include <string>

namespace winsys {

// The registration of each class (all three run from
// RegisterBasicControlClasses of BasicControls.h).
void RegisterButtonClass();
void RegisterStaticClass();
void RegisterEditClass();

// The state object of a control lives behind the first pointer of its extra
// window bytes: made on WM_NCCREATE, deleted on WM_NCDESTROY.
template <class State> State* ControlState(HWND control)
{
    return reinterpret_cast<State*>(GetWindowLongPtrA(control, 0));
}
template <class State> State* AttachControlState(HWND control)
{
    auto* state = new State();
    SetWindowLongPtrA(control, 0, reinterpret_cast<LONG_PTR>(state));
    return state;
}
template <class State> void DetachControlState(HWND control)
{
    delete ControlState<State>(control);
    SetWindowLongPtrA(control, 0, 0);
}

// WM_COMMAND (id, code) with the control's handle, sent to its parent.
void NotifyParent(HWND control, UINT code);
// Sends a WM_CTLCOLOR* message for the control to its parent with the DC
// and returns the brush to paint the background with. A parent that
// answers no brush gets the default colours set on the DC.
HBRUSH ParentColours(HWND control, HDC dc, UINT message);
// The control's font, or the stock GUI font when it has none.
HFONT FontOrDefault(HFONT font);
// The window text of a control.
std::string ControlText(HWND control);
// Text in the disabled look: a highlight copy one pixel right and down
// under a shadow-coloured copy.
void DrawDisabledText(HDC dc, const std::string& text, RECT rect, UINT format);
// A bitmap drawn at its own size, centred in a rectangle (clipped to it).
void DrawBitmapCentred(HDC dc, HBITMAP bitmap, const RECT& rect);
// An icon drawn at its own size, centred in a rectangle (clipped to it).
void DrawIconCentred(HDC dc, HICON icon, const RECT& rect);
// The size of a bitmap; {0, 0} for a handle that is no bitmap.
SIZE BitmapSize(HBITMAP bitmap);

} // namespace winsys
