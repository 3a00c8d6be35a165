// The window system: window classes, the window tree, geometry, message
// queues, input, timers, cursors and painting, with the names and behaviour
// of the Windows API. Windows live in memory: each top-level window paints
// into a backing store of its own, which a presentation layer may show and
// which renders to a picture headless (HeadlessRender.h).
//
// - Windows belong to the thread that creates them; each thread has its own
//   queue, focus and capture. SendMessage to another thread's window blocks
//   while the sender keeps serving the messages sent to its own windows.
// - A destroyed handle is never reused: messages and calls on it fail
//   harmlessly (0, FALSE or null with ERROR_INVALID_WINDOW_HANDLE).
// - Timers and double-click times run on the replaceable clock of
//   WinClock.h, so tests drive them on a VirtualClock.
// - The screen is a configurable rectangle (SetScreenSize); system metrics
//   are those of the classic 96-dpi desktop.
#pragma once

#include "Platform/Gdi/WinGdi.h"
#include "Platform/Window/WinUserDefs.h"

// ------------------------------------------------------------------ classes

ATOM RegisterClassExA(const WNDCLASSEXA* wc);
#define RegisterClassEx RegisterClassExA
ATOM RegisterClassA(const WNDCLASSA* wc);
#define RegisterClass RegisterClassA
// Fails while windows of the class exist.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
#define UnregisterClass UnregisterClassA
BOOL GetClassInfoExA(HINSTANCE instance, LPCSTR className, LPWNDCLASSEXA wc);
#define GetClassInfoEx GetClassInfoExA
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, LPWNDCLASSA wc);
#define GetClassInfo GetClassInfoA
int GetClassNameA(HWND window, LPSTR name, int maxCount);
#define GetClassName GetClassNameA
ULONG_PTR GetClassLongPtrA(HWND window, int index);
ULONG_PTR SetClassLongPtrA(HWND window, int index, LONG_PTR value);
#define GetClassLongPtr GetClassLongPtrA
#define SetClassLongPtr SetClassLongPtrA
#define GetClassLong GetClassLongPtrA
#define SetClassLong SetClassLongPtrA

// ------------------------------------------------------------- the tree

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
#define CreateWindowEx CreateWindowExA
inline HWND CreateWindowA(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                          HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    return CreateWindowExA(0, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}
#define CreateWindow CreateWindowA
// Destroys owned windows first, then sends WM_DESTROY to the window and
// its descendants (parent first) and WM_NCDESTROY to them (children first).
// Only the window's own thread may destroy it.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL IsChild(HWND parent, HWND window);
HWND GetDesktopWindow();
HWND GetParent(HWND window); // the parent of a child, the owner of a popup
HWND SetParent(HWND window, HWND newParent);
HWND GetAncestor(HWND window, UINT flags);
HWND GetWindow(HWND window, UINT command);
HWND GetTopWindow(HWND window);
#define GetNextWindow GetWindow
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param);
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM param);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM param);
HWND FindWindowA(LPCSTR className, LPCSTR windowName);
#define FindWindow FindWindowA
DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId);

BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);
BOOL IsZoomed(HWND window);
BOOL EnableWindow(HWND window, BOOL enable); // returns whether it was disabled
BOOL IsWindowEnabled(HWND window);
BOOL BringWindowToTop(HWND window);

int GetWindowTextA(HWND window, LPSTR text, int maxCount);
#define GetWindowText GetWindowTextA
int GetWindowTextLengthA(HWND window);
#define GetWindowTextLength GetWindowTextLengthA
BOOL SetWindowTextA(HWND window, LPCSTR text);
#define SetWindowText SetWindowTextA
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int maxCount);
#define GetDlgItemText GetDlgItemTextA
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
#define SetDlgItemText SetDlgItemTextA
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
#define SendDlgItemMessage SendDlgItemMessageA

// Negative indexes are the GWL_ values; zero and up address the class's
// extra window bytes.
LONG_PTR GetWindowLongPtrA(HWND window, int index);
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
#define GetWindowLongPtr GetWindowLongPtrA
#define SetWindowLongPtr SetWindowLongPtrA
#define GetWindowLong GetWindowLongPtrA
#define SetWindowLong SetWindowLongPtrA

BOOL SetPropA(HWND window, LPCSTR name, HANDLE data);
HANDLE GetPropA(HWND window, LPCSTR name);
HANDLE RemovePropA(HWND window, LPCSTR name);
#define SetProp SetPropA
#define GetProp GetPropA
#define RemoveProp RemovePropA

// --------------------------------------------------------------- rectangles

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rect);
BOOL CopyRect(LPRECT to, const RECT* from);
BOOL IsRectEmpty(const RECT* rect);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
BOOL InflateRect(LPRECT rect, int dx, int dy);
BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b);
BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b);
BOOL SubtractRect(LPRECT out, const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* rect, POINT point);

// ----------------------------------------------------------------- geometry

BOOL GetClientRect(HWND window, LPRECT rect);
BOOL GetWindowRect(HWND window, LPRECT rect);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);
BOOL ClientToScreen(HWND window, LPPOINT point);
BOOL ScreenToClient(HWND window, LPPOINT point);
// Returns the offset added (low word x, high word y as signed shorts).
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
HWND WindowFromPoint(POINT point);
HWND ChildWindowFromPoint(HWND parent, POINT point);
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags);
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
// The region (window coordinates) becomes the system's: the handle is
// consumed. A null region removes it.
int SetWindowRgn(HWND window, HRGN region, BOOL redraw);
// Copies the window region into an existing region; ERROR when none.
int GetWindowRgn(HWND window, HRGN region);
BOOL SetLayeredWindowAttributes(HWND window, COLORREF key, BYTE alpha, DWORD flags);
BOOL GetLayeredWindowAttributes(HWND window, COLORREF* key, BYTE* alpha, DWORD* flags);

// The configurable screen.
void SetScreenSize(int width, int height);
int GetSystemMetrics(int index);
BOOL SystemParametersInfoA(UINT action, UINT param, PVOID data, UINT winIni);
#define SystemParametersInfo SystemParametersInfoA
DWORD GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);
BOOL SetSysColors(int count, const INT* elements, const COLORREF* colors);

// ----------------------------------------------------------------- messages

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
#define SendMessage SendMessageA
// Gives up after the time-out (real milliseconds) on another thread's
// window; the result goes to *result. With SMTO_ABORTIFHUNG it gives up at
// once, without sending, when that thread is hung (IsHungAppWindow).
LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                            PDWORD_PTR result);
// TRUE when the window belongs to another thread that has neither looked at
// its messages nor waited for them for five seconds (platform clock).
BOOL IsHungAppWindow(HWND window);
#define SendMessageTimeout SendMessageTimeoutA
BOOL SendNotifyMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
#define SendNotifyMessage SendNotifyMessageA
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
#define PostMessage PostMessageA
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
#define PostThreadMessage PostThreadMessageA
void PostQuitMessage(int exitCode);
// -1 on error, 0 for WM_QUIT, otherwise a positive value.
BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
#define GetMessage GetMessageA
BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
#define PeekMessage PeekMessageA
BOOL WaitMessage();
DWORD GetQueueStatus(UINT flags);
BOOL GetInputState();
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
#define DispatchMessage DispatchMessageA
BOOL InSendMessage();
BOOL ReplyMessage(LRESULT result);
DWORD GetMessageTime();
DWORD GetMessagePos();
LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
#define CallWindowProc CallWindowProcA
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
#define DefWindowProc DefWindowProcA
// Waits on kernel handles (WinSync.h) or for queue input of the kinds in
// wakeMask; WAIT_OBJECT_0 + count means input arrived.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask);
DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
                                  DWORD flags);
UINT RegisterWindowMessageA(LPCSTR name);
#define RegisterWindowMessage RegisterWindowMessageA

// Hooks of the calling thread: WH_CALLWNDPROC sees every message sent to a
// window procedure before it runs, WH_GETMESSAGE every message that
// GetMessage or PeekMessage returns, WH_CBT each new window (HCBT_CREATEWND)
// before its first message; a non-zero answer there stops the creation.
HHOOK SetWindowsHookExA(int id, HOOKPROC proc, HINSTANCE module, DWORD threadId);
#define SetWindowsHookEx SetWindowsHookExA
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT_PTR id);
UINT GetDoubleClickTime();
BOOL SetDoubleClickTime(UINT milliseconds);

// -------------------------------------------------------------------- input

HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();
HWND SetFocus(HWND window);
HWND GetFocus();
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);
BOOL GetKeyboardState(PBYTE state);
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track);
#define _TrackMouseEvent TrackMouseEvent
BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT virtualKey);
BOOL UnregisterHotKey(HWND window, int id);

BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
int ShowCursor(BOOL show);
BOOL ClipCursor(const RECT* rect);
// System cursors by IDC_ id (instance null); application cursors come from
// the resources in a later layer.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
#define LoadCursor LoadCursorA
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
#define LoadIcon LoadIconA
BOOL DestroyCursor(HCURSOR cursor);
BOOL DestroyIcon(HICON icon);
// Pictures of cursors and icons (Cursors.cpp): system ones are drawn by the
// window system, others come from cursor/icon images or bitmaps.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flickerFree,
                UINT flags);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
// New bitmaps owned by the caller: a 32-bit colour bitmap with alpha and a
// 1-bit mask (set where the picture is transparent).
BOOL GetIconInfo(HICON icon, PICONINFO info);
HICON CreateIconIndirect(PICONINFO info);
BOOL GetCursorInfo(PCURSORINFO info);

// ----------------------------------------------------------------- painting

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL InvalidateRgn(HWND window, HRGN region, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL ValidateRgn(HWND window, HRGN region);
BOOL UpdateWindow(HWND window);
BOOL RedrawWindow(HWND window, const RECT* update, HRGN region, UINT flags);
BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
int GetUpdateRgn(HWND window, HRGN region, BOOL erase);
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
// A context on the window's client area (DCX_WINDOW: the whole window)
// drawing into the backing store, clipped to what of the window shows and,
// with WS_CLIPCHILDREN or DCX_CLIPCHILDREN, without its children. Released
// with ReleaseDC.
HDC GetDCEx(HWND window, HRGN region, DWORD flags);
HDC GetWindowDC(HWND window);
HWND WindowFromDC(HDC dc);
BOOL ScrollWindow(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip);
BOOL LockWindowUpdate(HWND window);

BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags);

// -------------------------------------------------------------------- caret

// One caret for the process, owned by a window: created hidden, shown once
// ShowCaret balances HideCaret, blinking on a timer of its owner by
// inverting its rectangle. Owners hide it around their own painting.
// A width or height of 0 takes the border metrics; a bitmap of (HBITMAP)1
// asks for a grey caret and is drawn like a solid one.
BOOL CreateCaret(HWND window, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
BOOL ShowCaret(HWND window);
BOOL HideCaret(HWND window);
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(LPPOINT point);
BOOL SetCaretBlinkTime(UINT milliseconds);
UINT GetCaretBlinkTime();

// Scroll bars and the list controls (list box, combo box, trackbar, progress).
#include "Platform/Window/ListControls.h"

// Menus, popup menus and menu windows.
#include "Platform/Window/Menus.h"

// Dialogs, the dialog keyboard interface and message boxes.
#include "Platform/Window/Dialog.h"
