// Feeding input into the window system: what a presentation layer turns its
// mouse and keyboard events into, and what the test driver uses. Each call
// does what the system does with one hardware event (hit testing through
// WM_NCHITTEST, capture, click activation, WM_SETCURSOR, double-click
// detection, hover and leave tracking, hot keys, caption drags) and posts
// the resulting message to the queue of the window it goes to; the caller
// then lets that thread pump its messages.
#pragma once

#include "Platform/Window/WinUser.h"

#include <cstdint>

enum class MouseButton { Left, Right, Middle };

// Each returns the window the event went to, or null when it was dropped
// (nothing under the point, or a disabled window).
HWND InjectMouseMove(POINT screen);
// displayTimeMs: the display's own time of the press or release (ms on the
// display's clock), 0 when not known; when two presses carry it, a double
// click is timed by it, as the user clicked, however late the thread takes
// them.
HWND InjectMouseButton(MouseButton button, bool down, POINT screen, uint64_t displayTimeMs = 0);
HWND InjectMouseWheel(int delta, POINT screen);
// A key goes to the focus window of the foreground window's thread, or as a
// system key to the active window when nothing has the focus.
HWND InjectKey(UINT virtualKey, bool down);
// A character without a key (text input): WM_CHAR to the focus window.
HWND InjectChar(unsigned char ch);

// Hot keys pressed on the X display while the windows are presented there
// (grabbed on its root window, so also while another program has the
// focus): each goes as WM_HOTKEY to the window that registered it.
void DeliverX11HotKeys();

// The US keyboard: the key and shift state that type a character (low byte
// the key, high byte 1 for Shift, 2 for Ctrl), -1 when no key does.
SHORT VkKeyScanA(CHAR ch);
#define VkKeyScan VkKeyScanA
// The character a key types with the given key state, 0 when none.
unsigned char CharacterOfKey(UINT virtualKey, bool shift, bool capsLock, bool control);

// The system cursor id (IDC_ value) behind a cursor handle, 0 for others.
WORD SystemCursorId(HCURSOR cursor);
