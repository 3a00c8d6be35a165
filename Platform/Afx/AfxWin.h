// The class library's window classes over the window system: message maps
// (BEGIN_MESSAGE_MAP ... END_MESSAGE_MAP with ON_WM_..., ON_COMMAND,
// ON_NOTIFY, ON_MESSAGE and the reflection entries), CCmdTarget, CWnd and
// the application object CWinApp.
//
// - A CWnd is attached to its window from the first message on: CreateEx
//   catches the new window through a creation hook and subclasses it.
// - Messages run through WindowProc, OnWndMsg and the message maps of the
//   class and its bases; what no entry takes goes to DefWindowProc (the
//   subclassed procedure, or the default one). Default() passes the message
//   being handled on to it.
// - WM_COMMAND and WM_NOTIFY from a control are first offered to the
//   control itself (reflection: ON_CONTROL_REFLECT, ON_NOTIFY_REFLECT and
//   OnChildNotify), then to the parent's map.
// - After WM_NCDESTROY the object is detached and PostNcDestroy runs (the
//   place where heap windows delete themselves).
#pragma once

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Kernel/AfxString.h"
#include "Platform/Kernel/AfxTypes.h"
#include "Platform/Kernel/WinSync.h"
#include "Platform/Window/WinUser.h"

#include <functional>

#define afx_msg

// Reflected messages arrive at the control as this base plus the message.
#define WM_REFLECT_BASE 0xBC00

// The message-box types (MB_...) come with the dialogs of WinUser.h.

class CCmdTarget;
class CMenu;
class CWnd;
class CDataExchange;

// A plain function pointer, so that the entry tables can be static data. The thunks downcast the
// target without a check, which holds because FindEntry searches the target's own class tables.
typedef LRESULT (*AFX_MSG_THUNK)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

// One row of a message map. FindEntry compares message and code for equality and the id against
// the inclusive range from nID to nLastID; rows for ordinary window messages leave code and ids at
// 0, which is what OnWndMsg asks for.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage; // the message, WM_COMMAND or WM_NOTIFY, 0 at the end
    UINT nCode;    // notification code of WM_COMMAND and WM_NOTIFY entries
    UINT nID;      // first control or command id
    UINT nLastID;  // last id of a range
    AFX_MSG_THUNK pfn;
};

// A class's table with a link to its base's. The link is a function rather than a pointer to the
// map because the tables are function-local statics, built when first asked for, so the
// initialization order between source files does not matter.
struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    // Ends with a row whose nMessage is 0; without that row the search would run past the array.
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// What a WM_CTLCOLOR entry receives in lParam.
struct AFX_CTLCOLOR {
    HWND hWnd;
    UINT nCtlType;
};

// The control kinds of OnCtlColor (the WM_CTLCOLOR* message less WM_CTLCOLORMSGBOX).
#define CTLCOLOR_MSGBOX 0
// These values must keep the order of the window messages because OnWndMsg computes them by
// subtraction: WM_CTLCOLOREDIT is 0x133, one above WM_CTLCOLORMSGBOX.
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

class CCmdTarget {
public:
    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;
    // Copying is ruled out because the window map refers to CWnd objects by address; a copy would
    // carry the handle without being the object the map names.
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // Runs the first entry of the maps that takes the command; FALSE when
    // none does.
    virtual BOOL OnCmdMsg(UINT id, int code, WPARAM wParam, LPARAM lParam);
    // Virtual, so a search begun in a base class method starts at the table of the object's real
    // class.
    virtual const AFX_MSGMAP* GetMessageMap() const { return GetThisMessageMap(); }

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    // The first entry, searching this class's map and then its bases'.
    const AFX_MSGMAP_ENTRY* FindEntry(UINT message, UINT code, UINT id) const;
};

// Leaves the access level at protected, so members declared after it are protected unless a new
// access label follows.
#define DECLARE_MESSAGE_MAP()                                                                                          \
protected:                                                                                                             \
    static const AFX_MSGMAP* GetThisMessageMap();                                                                      \
    const AFX_MSGMAP* GetMessageMap() const override;

// Opens the body of GetThisMessageMap and its entry array; the ON_ rows must follow directly and
// END_MESSAGE_MAP must close it. Since the rows' lambdas are written inside a member function,
// they may call protected handlers of ThisClass. Naming a more distant ancestor as baseClass
// compiles, but the search then skips the tables of the classes in between.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                         \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }                                  \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                                    \
    {                                                                                                                  \
        using ThisClass [[maybe_unused]] = theClass;                                                                   \
        typedef baseClass TheBaseClass;                                                                                \
        static const AFX_MSGMAP_ENTRY entries[] = {

// Adds the terminating row, closes the array and links the table to the base class. Both statics
// are initialized once, on the first call, even when several threads arrive together.
#define END_MESSAGE_MAP()                                                                                              \
    {0, 0, 0, 0, nullptr}                                                                                              \
    }                                                                                                                  \
    ;                                                                                                                  \
    static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries};                                         \
    return &map;                                                                                                       \
    }

// The thunk of an entry: `self` is the object as ThisClass, `wParam` and
// `lParam` the message's parameters.
#define AFX_THUNK(body) [](CCmdTarget* target, WPARAM wParam, LPARAM lParam) -> LRESULT { \
    ThisClass* self = static_cast<ThisClass*>(target);                                         \
    (void)self;                                                                                \
    (void)wParam;                                                                              \
    (void)lParam;                                                                              \
    body                                                                                       \
}
// The GET_ macros sign-extend: a word of 0xFFFB becomes -5, where LOWORD would give 65531.
// Coordinates left of or above the origin occur while the mouse is captured and on monitors beside
// the primary one.
#define AFX_POINT(l) CPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l))
// May yield a temporary wrapper, and null for a null handle; a handler should use the pointer at
// once and not store it.
#define AFX_WND(h) CWnd::FromHandle(reinterpret_cast<HWND>(h))

// For messages without a macro of their own; the handler takes the raw parameters and its return
// value is the message's answer.
#define ON_MESSAGE(message, fn) {message, 0, 0, 0, AFX_THUNK(return self->fn(wParam, lParam);)},
// Code 0 covers menu items, accelerators, whose code OnCommand turns to 0, and button clicks, as
// BN_CLICKED is 0 too.
#define ON_COMMAND(id, fn) {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id), AFX_THUNK(self->fn(); return 0;)},
// One handler for consecutive ids, both ends included. It receives the id to tell them apart, so a
// range of 200 to 202 calls it with 200, 201 or 202.
#define ON_COMMAND_RANGE(first, last, fn)                                                                              \
    {WM_COMMAND, 0, static_cast<UINT>(first), static_cast<UINT>(last), AFX_THUNK(self->fn(LOWORD(wParam)); return 0;)},
#define ON_CONTROL(code, id, fn)                                                                                       \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), AFX_THUNK(self->fn(); return 0;)},
#define ON_BN_CLICKED(id, fn) ON_CONTROL(0, id, fn) // BN_CLICKED is 0
// Notification codes are commonly negative, as NM_CLICK is -2; the cast turns that into
// 0xFFFFFFFE, the value the unsigned code field of NMHDR holds. The handler's result starts at 0,
// so one that does not set it answers 0.
#define ON_NOTIFY(code, id, fn)                                                                                        \
    {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id),                                 \
     AFX_THUNK(LRESULT result = 0; self->fn(reinterpret_cast<NMHDR*>(lParam), &result); return result;)},
#define ON_NOTIFY_RANGE(code, first, last, fn)                                                                         \
    {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(first), static_cast<UINT>(last),                            \
     AFX_THUNK(LRESULT result = 0;                                                                                     \
               self->fn(static_cast<UINT>(reinterpret_cast<NMHDR*>(lParam)->idFrom), reinterpret_cast<NMHDR*>(lParam), \
                        &result);                                                                                      \
               return result;)},
// Handled by the control itself. Having this row keeps the notification from the parent's map, and
// the returned 1 goes nowhere, since OnCommand passes no result pointer.
#define ON_CONTROL_REFLECT(code, fn)                                                                                   \
    {WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(code), 0, 0, AFX_THUNK(self->fn(); return 1;)},
#define ON_NOTIFY_REFLECT(code, fn)                                                                                    \
    {WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(code), 0, 0,                                                       \
     AFX_THUNK(LRESULT result = 0; self->fn(reinterpret_cast<NMHDR*>(lParam), &result); return result;)},

// The handler returns 0 to go on, or -1 to have the window destroyed and creation fail.
#define ON_WM_CREATE()                                                                                                 \
    {WM_CREATE, 0, 0, 0, AFX_THUNK(return self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam));)},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, AFX_THUNK(self->OnDestroy(); return 0;)},
// A class's own handler replaces the step that detaches the object; AfxWndProc makes up for it
// when the handler leaves the object mapped.
#define ON_WM_NCDESTROY() {WM_NCDESTROY, 0, 0, 0, AFX_THUNK(self->OnNcDestroy(); return 0;)},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, AFX_THUNK(self->OnClose(); return 0;)},
// The handler has to validate the update region, with BeginPaint or through the base handler;
// otherwise the system keeps generating WM_PAINT.
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, AFX_THUNK(self->OnPaint(); return 0;)},
#define ON_WM_NCPAINT() {WM_NCPAINT, 0, 0, 0, AFX_THUNK(self->OnNcPaint(); return 0;)},
#define ON_WM_ERASEBKGND()                                                                                             \
    {WM_ERASEBKGND, 0, 0, 0, AFX_THUNK(return self->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam)));)},
#define ON_WM_SIZE()                                                                                                   \
    {WM_SIZE, 0, 0, 0, AFX_THUNK(self->OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;)},
#define ON_WM_MOVE() {WM_MOVE, 0, 0, 0, AFX_THUNK(self->OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;)},
#define ON_WM_SHOWWINDOW()                                                                                             \
    {WM_SHOWWINDOW, 0, 0, 0, AFX_THUNK(self->OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)); return 0;)},
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, AFX_THUNK(self->OnTimer(static_cast<UINT_PTR>(wParam)); return 0;)},
#define AFX_MOUSE_ENTRY(message, fn)                                                                                   \
    {message, 0, 0, 0, AFX_THUNK(self->fn(static_cast<UINT>(wParam), AFX_POINT(lParam)); return 0;)},
#define ON_WM_MOUSEMOVE() AFX_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
// Sent only to windows whose class has CS_DBLCLKS, which the default class chosen in
// CWnd::CreateEx has.
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_MOUSE_ENTRY(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_MOUSE_ENTRY(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_MOUSEHOVER() AFX_MOUSE_ENTRY(WM_MOUSEHOVER, OnMouseHover)
#define ON_WM_MOUSELEAVE() {WM_MOUSELEAVE, 0, 0, 0, AFX_THUNK(self->OnMouseLeave(); return 0;)},
// The upper word of wParam is signed: 0xFF88 is -120, one notch toward the user. The point is in
// screen coordinates, unlike that of the client-area button messages.
#define ON_WM_MOUSEWHEEL()                                                                                             \
    {WM_MOUSEWHEEL, 0, 0, 0,                                                                                           \
     AFX_THUNK(return self->OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), AFX_POINT(lParam));)},
#define ON_WM_NCLBUTTONDOWN()                                                                                          \
    {WM_NCLBUTTONDOWN, 0, 0, 0, AFX_THUNK(self->OnNcLButtonDown(static_cast<UINT>(wParam), AFX_POINT(lParam)); return 0;)},
#define ON_WM_NCHITTEST() {WM_NCHITTEST, 0, 0, 0, AFX_THUNK(return self->OnNcHitTest(AFX_POINT(lParam));)},
// The handler has no return value and the answer is 0, so it reports the new client area by
// editing the first rectangle in params.
#define ON_WM_NCCALCSIZE()                                                                                             \
    {WM_NCCALCSIZE, 0, 0, 0,                                                                                           \
     AFX_THUNK(self->OnNcCalcSize(static_cast<BOOL>(wParam), reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)); return 0;)},
// The default handling of a child offers this message to the parent first; TRUE from the parent's
// handler stops there and leaves its cursor in place.
#define ON_WM_SETCURSOR()                                                                                              \
    {WM_SETCURSOR, 0, 0, 0, AFX_THUNK(return self->OnSetCursor(AFX_WND(wParam), LOWORD(lParam), HIWORD(lParam));)},
#define ON_WM_MOUSEACTIVATE()                                                                                          \
    {WM_MOUSEACTIVATE, 0, 0, 0, AFX_THUNK(return self->OnMouseActivate(AFX_WND(wParam), LOWORD(lParam), HIWORD(lParam));)},
#define ON_WM_CAPTURECHANGED() {WM_CAPTURECHANGED, 0, 0, 0, AFX_THUNK(self->OnCaptureChanged(AFX_WND(lParam)); return 0;)},
#define ON_WM_CANCELMODE() {WM_CANCELMODE, 0, 0, 0, AFX_THUNK(self->OnCancelMode(); return 0;)},
// lParam packs a repeat count in the low word and the scan code with key-state bits in the high
// word: 0x001E0001 is repeat 1, flags 0x1E.
#define AFX_KEY_ENTRY(message, fn)                                                                                     \
    {message, 0, 0, 0,                                                                                                 \
     AFX_THUNK(self->fn(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;)},
#define ON_WM_KEYDOWN() AFX_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_KEY_ENTRY(WM_KEYUP, OnKeyUp)
// The first argument is a character code here, not a virtual key; these messages come from
// TranslateMessage, which the message loops call.
#define ON_WM_CHAR() AFX_KEY_ENTRY(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() AFX_KEY_ENTRY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SETFOCUS() {WM_SETFOCUS, 0, 0, 0, AFX_THUNK(self->OnSetFocus(AFX_WND(wParam)); return 0;)},
#define ON_WM_KILLFOCUS() {WM_KILLFOCUS, 0, 0, 0, AFX_THUNK(self->OnKillFocus(AFX_WND(wParam)); return 0;)},
#define ON_WM_ACTIVATE()                                                                                               \
    {WM_ACTIVATE, 0, 0, 0,                                                                                             \
     AFX_THUNK(self->OnActivate(LOWORD(wParam), AFX_WND(lParam), static_cast<BOOL>(HIWORD(wParam))); return 0;)},
#define ON_WM_ENABLE() {WM_ENABLE, 0, 0, 0, AFX_THUNK(self->OnEnable(static_cast<BOOL>(wParam)); return 0;)},
// The message has room for 16 bits of position, and only the thumb codes use it; a bar with a
// larger range is read through GetScrollInfo with SIF_TRACKPOS. The bar argument is null for the
// window's own scroll bars, whose lParam is 0.
#define AFX_SCROLL_ENTRY(message, fn)                                                                                  \
    {message, 0, 0, 0,                                                                                                 \
     AFX_THUNK(self->fn(LOWORD(wParam), static_cast<short>(HIWORD(wParam)),                                            \
                        reinterpret_cast<class CScrollBar*>(AFX_WND(lParam)));                                         \
               return 0;)},
#define ON_WM_HSCROLL() AFX_SCROLL_ENTRY(WM_HSCROLL, OnHScroll)
#define ON_WM_VSCROLL() AFX_SCROLL_ENTRY(WM_VSCROLL, OnVScroll)
// lParam is the AFX_CTLCOLOR that OnWndMsg builds, not a window handle as in the system's own
// messages. The system does not delete the brush returned, so the handler's class has to keep it
// alive and free it.
#define ON_WM_CTLCOLOR()                                                                                               \
    {WM_CTLCOLOR, 0, 0, 0,                                                                                             \
     AFX_THUNK(const auto* info = reinterpret_cast<const AFX_CTLCOLOR*>(lParam);                                       \
               return reinterpret_cast<LRESULT>(self->OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam)),        \
                                                                 CWnd::FromHandle(info->hWnd), info->nCtlType));)},
// Answers TRUE, meaning handled, once the handler returns. CWnd's own map has this row and the one
// for WM_MEASUREITEM, so neither message falls through to DefWindowProc by itself.
#define ON_WM_DRAWITEM()                                                                                               \
    {WM_DRAWITEM, 0, 0, 0,                                                                                             \
     AFX_THUNK(self->OnDrawItem(static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); return TRUE;)},
#define ON_WM_MEASUREITEM()                                                                                            \
    {WM_MEASUREITEM, 0, 0, 0,                                                                                          \
     AFX_THUNK(self->OnMeasureItem(static_cast<int>(wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));           \
               return TRUE;)},
// From the keyboard both coordinates are -1, and the sign extension in AFX_POINT keeps them so.
#define ON_WM_CONTEXTMENU() {WM_CONTEXTMENU, 0, 0, 0, AFX_THUNK(self->OnContextMenu(AFX_WND(wParam), AFX_POINT(lParam)); return 0;)},
// The structure may be edited before the change takes effect, which is how a handler limits a move
// or a resize.
#define ON_WM_WINDOWPOSCHANGING()                                                                                      \
    {WM_WINDOWPOSCHANGING, 0, 0, 0, AFX_THUNK(self->OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(lParam)); return 0;)},
// WM_SIZE and WM_MOVE are produced by the default handling of this message, so a class whose
// handler skips the base version gets neither.
#define ON_WM_WINDOWPOSCHANGED()                                                                                       \
    {WM_WINDOWPOSCHANGED, 0, 0, 0, AFX_THUNK(self->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(lParam)); return 0;)},
#define ON_WM_GETMINMAXINFO()                                                                                          \
    {WM_GETMINMAXINFO, 0, 0, 0, AFX_THUNK(self->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)); return 0;)},
// The low four bits of the id are used by the system, so a handler compares id & 0xFFF0 with the
// SC_ values.
#define ON_WM_SYSCOMMAND()                                                                                             \
    {WM_SYSCOMMAND, 0, 0, 0, AFX_THUNK(self->OnSysCommand(static_cast<UINT>(wParam), lParam); return 0;)},
#define ON_WM_QUERYDRAGICON()                                                                                          \
    {WM_QUERYDRAGICON, 0, 0, 0, AFX_THUNK(return reinterpret_cast<LRESULT>(self->OnQueryDragIcon());)},
#define ON_WM_HOTKEY()                                                                                                 \
    {WM_HOTKEY, 0, 0, 0, AFX_THUNK(self->OnHotKey(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;)},

// A window handle with message handling. An object is permanent once Attach has entered it in the
// shared map: AfxWndProc then finds it for the window's messages, and its destructor destroys the
// window. An object made by FromHandle merely refers to a window.
class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    // Stores the handle without attaching, so destroying the object leaves the window alone.
    explicit CWnd(HWND window) { m_hWnd = window; }
    ~CWnd() override;

    // The object attached to a window, or a temporary one for a window that
    // has none (never null for a live window).
    static CWnd* FromHandle(HWND window);
    // Null when no object is attached. The map is shared between threads, but its lock covers the
    // lookup alone, not the use of the object returned.
    static CWnd* FromHandlePermanent(HWND window);
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    // Binds the handle without changing its window procedure, so messages reach the object only if
    // the window already uses AfxWndProc; SubclassWindow does both.
    BOOL Attach(HWND window);
    HWND Detach();
    BOOL SubclassWindow(HWND window);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    virtual BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                        LPVOID param = nullptr);
    // A null className gets a default class with an arrow cursor, no background brush and
    // CS_DBLCLKS. Fails when the object already has a window.
    virtual BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int width,
                          int height, HWND parent, HMENU idOrMenu, LPVOID param = nullptr);
    // Turns the rectangle into position and size: left 10 and right 110 give x 10 and width 100.
    // The id travels in the menu parameter, where the system expects a child's id.
    BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id, LPVOID param = nullptr);
    // When it returns TRUE for an attached object, WM_NCDESTROY has been handled and m_hWnd is
    // null; if PostNcDestroy deletes the object, it must not be touched again.
    virtual BOOL DestroyWindow();

    // Runs before the window exists, so m_hWnd is still null; the place to change class, style or
    // size.
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs) { return TRUE; }
    // Called with m_hWnd set but the window's old procedure still installed, both on subclassing
    // and on creation; in the latter case WM_CREATE has not arrived yet.
    virtual void PreSubclassWindow() {}
    // The last call on the object for this window, with m_hWnd already null, so an override may
    // delete it.
    virtual void PostNcDestroy() {}
    // Sees messages from the queue before they are translated and dispatched; TRUE drops the
    // message there. Messages sent directly to the window procedure do not pass through it.
    virtual BOOL PreTranslateMessage(MSG* msg) { return FALSE; }
    // Runs ahead of the message map; an override that does not call the base version also cuts off
    // the default processing.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Goes to the procedure replaced by subclassing, if there is one, so a wrapped system control
    // keeps its built-in behavior.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A message from this control to its parent, offered to the control
    // first; TRUE when it took it (the parent's map is then not searched).
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The message being handled, passed on to DefWindowProc.
    LRESULT Default();

    // Modal loops (used by modal dialogs): runs messages until
    // EndModalLoop; a WM_QUIT ends it too and is passed on outward.
    virtual int RunModalLoop(DWORD flags = 0);
    virtual BOOL ContinueModal() { return m_bContinueModal; }
    // May be called from a handler nested deep in the loop: it stores the result and clears the
    // flag, and RunModalLoop returns after the current message has been handled.
    virtual void EndModalLoop(int result);

    // Data exchange with the child controls (AfxDialog.cpp): DoDataExchange
    // runs in the direction asked; FALSE when a value failed to validate.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* dx) {}

    // The dialog control helpers on this window's children.
    void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
    UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
    void CheckRadioButton(int first, int last, int check) { ::CheckRadioButton(m_hWnd, first, last, check); }
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE) { ::SetDlgItemInt(m_hWnd, id, value, isSigned); }
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const
    {
        return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
    }
    int GetDlgItemText(int id, LPTSTR text, int maxCount) const
    {
        return static_cast<int>(::GetDlgItemTextA(m_hWnd, id, text, maxCount));
    }
    int GetDlgItemText(int id, CString& text) const;
    LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendDlgItemMessageA(m_hWnd, id, message, wParam, lParam);
    }
    CWnd* GetNextDlgTabItem(CWnd* control, BOOL previous = FALSE) const
    {
        return FromHandle(::GetNextDlgTabItem(m_hWnd, control ? control->m_hWnd : nullptr, previous));
    }
    CWnd* GetNextDlgGroupItem(CWnd* control, BOOL previous = FALSE) const
    {
        return FromHandle(::GetNextDlgGroupItem(m_hWnd, control ? control->m_hWnd : nullptr, previous));
    }

    // The window API on this window.
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE)); }
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE) { ::MoveWindow(m_hWnd, x, y, width, height, repaint); }
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE)
    {
        MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
    }
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
    void GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
    void ClientToScreen(LPPOINT point) const { ::ClientToScreen(m_hWnd, point); }
    void ClientToScreen(LPRECT rect) const;
    void ScreenToClient(LPPOINT point) const { ::ScreenToClient(m_hWnd, point); }
    void ScreenToClient(LPRECT rect) const;
    void MapWindowPoints(CWnd* to, LPPOINT points, UINT count) const
    {
        ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, points, count);
    }
    // A count of 2 lets the system treat the points as a rectangle, so it keeps left below right
    // when just one of the windows is mirrored.
    void MapWindowPoints(CWnd* to, LPRECT rect) const { MapWindowPoints(to, reinterpret_cast<LPPOINT>(rect), 2); }
    void CenterWindow(CWnd* alternateOwner = nullptr);
    // After a successful call the system owns the region; the caller must neither use nor delete
    // it.
    int SetWindowRgn(HRGN region, BOOL redraw) { return ::SetWindowRgn(m_hWnd, region, redraw); }
    int GetWindowRgn(HRGN region) const { return ::GetWindowRgn(m_hWnd, region); }
    BOOL BringWindowToTop() { return ::BringWindowToTop(m_hWnd); }
    BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
    CWnd* SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }

    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, rect, erase); }
    void InvalidateRgn(CRgn* region, BOOL erase = TRUE) { ::InvalidateRgn(m_hWnd, region ? HRGN(*region) : nullptr, erase); }
    void ValidateRect(LPCRECT rect) { ::ValidateRect(m_hWnd, rect); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    BOOL RedrawWindow(LPCRECT update = nullptr, CRgn* region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE)
    {
        return ::RedrawWindow(m_hWnd, update, region ? HRGN(*region) : nullptr, flags);
    }
    void SetRedraw(BOOL redraw = TRUE) { SendMessage(WM_SETREDRAW, redraw, 0); }
    CDC* GetDC();
    CDC* GetWindowDC();
    // Call once for each DC from GetDC or GetWindowDC; the wrapper is emptied and must not be used
    // again.
    int ReleaseDC(CDC* dc);

    // The window's standard scroll bars (SB_HORZ, SB_VERT).
    BOOL SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw = TRUE)
    {
        if (!info)
            return FALSE;
        // Filled in here because the system checks the size; callers set just fMask and the values
        // it names.
        info->cbSize = sizeof(SCROLLINFO);
        ::SetScrollInfo(m_hWnd, bar, info, redraw);
        return TRUE;
    }
    BOOL GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask = SIF_ALL) const
    {
        if (!info)
            return FALSE;
        info->cbSize = sizeof(SCROLLINFO);
        // Overwrites the caller's mask, so the mask argument alone decides which fields are
        // filled.
        info->fMask = mask;
        return ::GetScrollInfo(m_hWnd, bar, info);
    }
    int SetScrollPos(int bar, int pos, BOOL redraw = TRUE) { return ::SetScrollPos(m_hWnd, bar, pos, redraw); }
    int GetScrollPos(int bar) const { return ::GetScrollPos(m_hWnd, bar); }
    void SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw = TRUE)
    {
        ::SetScrollRange(m_hWnd, bar, minPos, maxPos, redraw);
    }
    void GetScrollRange(int bar, int* minPos, int* maxPos) const { ::GetScrollRange(m_hWnd, bar, minPos, maxPos); }
    void ShowScrollBar(UINT bar, BOOL show = TRUE) { ::ShowScrollBar(m_hWnd, static_cast<int>(bar), show); }
    BOOL EnableScrollBar(int bar, UINT arrows = ESB_ENABLE_BOTH)
    {
        return ::EnableScrollBar(m_hWnd, static_cast<UINT>(bar), arrows);
    }
    // The highest position the bar can be scrolled to: its maximum less the page.
    int GetScrollLimit(int bar) const
    {
        SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
        if (!::GetScrollInfo(m_hWnd, bar, &info))
            return 0;
        // A page of 10 shows ten positions at once, so the last one that can stand at the top is 9
        // below the maximum: range 0 to 99 gives 99 - 9 = 90. A page of 0 or 1 takes nothing off.
        return info.nMax - (info.nPage > 1 ? static_cast<int>(info.nPage) - 1 : 0);
    }
    void ScrollWindow(int dx, int dy, LPCRECT scroll = nullptr, LPCRECT clip = nullptr)
    {
        ::ScrollWindow(m_hWnd, dx, dy, scroll, clip);
    }
    int ScrollWindowEx(int dx, int dy, LPCRECT scroll, LPCRECT clip, CRgn* update, LPRECT updateRect, UINT flags)
    {
        return ::ScrollWindowEx(m_hWnd, dx, dy, scroll, clip, update ? HRGN(*update) : nullptr, updateRect, flags);
    }

    // A null proc makes the timer arrive as WM_TIMER, which ON_WM_TIMER maps; calling again with
    // the same id replaces the running timer.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, elapse, proc); }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
    static CWnd* GetCapture() { return FromHandle(::GetCapture()); }
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
    static CWnd* GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
    static CWnd* WindowFromPoint(POINT point) { return FromHandle(::WindowFromPoint(point)); }

    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    CWnd* SetParent(CWnd* parent) { return FromHandle(::SetParent(m_hWnd, parent ? parent->m_hWnd : nullptr)); }
    CWnd* GetOwner() const { return FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }
    CWnd* GetTopLevelParent() const { return FromHandle(::GetAncestor(m_hWnd, GA_ROOT)); }
    CWnd* GetWindow(UINT command) const { return FromHandle(::GetWindow(m_hWnd, command)); }
    CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
    // Menus (AfxMenu.cpp).
    CMenu* GetSystemMenu(BOOL revert) const;
    CMenu* GetMenu() const;
    BOOL SetMenu(CMenu* menu);
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    BOOL IsChild(const CWnd* window) const { return window && ::IsChild(m_hWnd, window->m_hWnd); }
    CWnd* ChildWindowFromPoint(POINT point) const { return FromHandle(::ChildWindowFromPoint(m_hWnd, point)); }

    void SetWindowText(LPCTSTR text) { ::SetWindowTextA(m_hWnd, text); }
    int GetWindowText(LPTSTR text, int maxCount) const { return ::GetWindowTextA(m_hWnd, text, maxCount); }
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
    void SetDlgItemText(int id, LPCTSTR text) { ::SetDlgItemTextA(m_hWnd, id, text); }
    // The control neither copies nor owns the font, so it must live as long as the control uses
    // it; null selects the system font.
    void SetFont(CFont* font, BOOL redraw = TRUE)
    {
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? HFONT(*font) : nullptr), redraw);
    }
    CFont* GetFont() const
    {
        return CFont::FromHandle(reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)));
    }

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageA(m_hWnd, message, wParam, lParam);
    }
    // Returns without waiting, so a pointer in the parameters must still be valid when the message
    // is handled later.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::PostMessageA(m_hWnd, message, wParam, lParam);
    }

    // Set by Attach and cleared by Detach for permanent objects; writing it directly would leave
    // the map out of step. A temporary wrapper has it from the constructor until the wrapper is
    // dropped.
    HWND m_hWnd = nullptr;

protected:
    // These base handlers are not virtual. A derived class declares its own version and lists it
    // in its map, whose rows call it through ThisClass; calling the CWnd version from there passes
    // the recorded message to Default(), which takes no notice of the arguments. The name must be
    // the one the ON_WM_ macro uses.
    afx_msg int OnCreate(LPCREATESTRUCT cs) { return static_cast<int>(Default()); }
    afx_msg void OnDestroy() { Default(); }
    // A derived handler should call this version last, because the object may be gone when it
    // returns.
    afx_msg void OnNcDestroy();
    afx_msg void OnClose() { Default(); }
    afx_msg void OnPaint() { Default(); }
    afx_msg void OnNcPaint() { Default(); }
    afx_msg BOOL OnEraseBkgnd(CDC* dc) { return static_cast<BOOL>(Default()); }
    afx_msg void OnSize(UINT type, int cx, int cy) { Default(); }
    afx_msg void OnMove(int x, int y) { Default(); }
    afx_msg void OnShowWindow(BOOL show, UINT status) { Default(); }
    afx_msg void OnTimer(UINT_PTR id) { Default(); }
    afx_msg void OnMouseMove(UINT flags, CPoint point) { Default(); }
    afx_msg void OnLButtonDown(UINT flags, CPoint point) { Default(); }
    afx_msg void OnLButtonUp(UINT flags, CPoint point) { Default(); }
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point) { Default(); }
    afx_msg void OnRButtonDown(UINT flags, CPoint point) { Default(); }
    afx_msg void OnRButtonUp(UINT flags, CPoint point) { Default(); }
    afx_msg void OnRButtonDblClk(UINT flags, CPoint point) { Default(); }
    afx_msg void OnMButtonDown(UINT flags, CPoint point) { Default(); }
    afx_msg void OnMButtonUp(UINT flags, CPoint point) { Default(); }
    afx_msg void OnMouseHover(UINT flags, CPoint point) { Default(); }
    afx_msg void OnMouseLeave() { Default(); }
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point) { return static_cast<BOOL>(Default()); }
    afx_msg void OnNcLButtonDown(UINT hitTest, CPoint point) { Default(); }
    afx_msg LRESULT OnNcHitTest(CPoint point) { return Default(); }
    afx_msg void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params) { Default(); }
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message) { return static_cast<BOOL>(Default()); }
    afx_msg int OnMouseActivate(CWnd* desktop, UINT hitTest, UINT message) { return static_cast<int>(Default()); }
    afx_msg void OnCaptureChanged(CWnd* window) { Default(); }
    afx_msg void OnCancelMode() { Default(); }
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags) { Default(); }
    afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags) { Default(); }
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags) { Default(); }
    afx_msg void OnSysKeyDown(UINT key, UINT repeat, UINT flags) { Default(); }
    afx_msg void OnSetFocus(CWnd* old) { Default(); }
    afx_msg void OnKillFocus(CWnd* next) { Default(); }
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized) { Default(); }
    afx_msg void OnEnable(BOOL enable) { Default(); }
    afx_msg void OnHScroll(UINT code, UINT position, class CScrollBar* bar) { Default(); }
    afx_msg void OnVScroll(UINT code, UINT position, class CScrollBar* bar) { Default(); }
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT type);
    // Menu items go to the CMenu attached to their menu (AfxMenu.h).
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
    afx_msg void OnContextMenu(CWnd* window, CPoint point) { Default(); }
    afx_msg void OnWindowPosChanging(WINDOWPOS* pos) { Default(); }
    afx_msg void OnWindowPosChanged(WINDOWPOS* pos) { Default(); }
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info) { Default(); }
    afx_msg void OnSysCommand(UINT id, LPARAM lParam) { Default(); }
    afx_msg HCURSOR OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
    afx_msg void OnHotKey(UINT id, UINT modifiers, UINT key) { Default(); }

    // Offers a message reflected from the parent to this control's map.
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    // Null when the window's class already used AfxWndProc; DefWindowProc then calls the system
    // default. Cleared when the window is gone, so that the object can be attached anew.
    WNDPROC m_pfnSuper = nullptr; // the procedure this object subclassed
    BOOL m_bContinueModal = FALSE;
    // What RunModalLoop returns: the value given to EndModalLoop, or -1 after WM_QUIT.
    int m_nModalResult = 0;

    DECLARE_MESSAGE_MAP()

private:
    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend LRESULT CALLBACK AfxCreationHook(int, WPARAM, LPARAM);
};

// The window procedure of every window with a CWnd.
LRESULT CALLBACK AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A window class using AfxWndProc with these attributes; the name stays
// valid for the life of the process.
LPCTSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                            HICON icon = nullptr);
// Offers a message to PreTranslateMessage of the windows from its target up
// to the top-level window, then to the application; TRUE when one took it.
BOOL AfxPreTranslateMessage(MSG* msg);
// The next window this thread creates is attached to `window` and
// subclassed from its first message on (how CDialog gets its window);
// AfxUnhookWindowCreate cancels it and says whether it was taken.
void AfxHookWindowCreate(CWnd* window);
// Call right after the creating call, on the same thread. FALSE means the hook saw no window, and
// the pending object is dropped so that it is not attached to a later one.
BOOL AfxUnhookWindowCreate();

// Constructing an object makes it the one AfxGetApp returns, a later one replacing an earlier. It
// has to exist before AfxWinMain runs, which otherwise returns -1.
class CWinApp : public CCmdTarget, public CWinThread {
public:
    // Stores the pointer, not a copy, so the name must stay valid as long as the object.
    explicit CWinApp(LPCTSTR appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance() { return TRUE; }
    // The exit code comes from PostQuitMessage through the WM_QUIT left in m_msgCur; without one,
    // as when InitInstance failed, it is 0.
    virtual int ExitInstance() { return m_msgCur.message == WM_QUIT ? static_cast<int>(m_msgCur.wParam) : 0; }
    // The message loop: idle work while the queue is empty, then messages
    // through PreTranslateMessage until WM_QUIT; returns ExitInstance().
    virtual int Run();
    // Asked after the windows on the message's parent chain have declined; TRUE keeps the message
    // from being dispatched.
    virtual BOOL PreTranslateMessage(MSG* msg) { return FALSE; }
    // Returning TRUE asks for another call, with count one higher, while the queue stays empty. An
    // override should call the base version, which frees the temporary wrappers at count 0.
    virtual BOOL OnIdle(LONG count);
    // The framework's message box: MessageBoxA over the active window (or
    // the main window) with the application's name as its caption.
    virtual int DoMessageBox(LPCTSTR prompt, UINT type, UINT helpId);
    BOOL PumpMessage();

    LPCTSTR m_pszAppName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    LPTSTR m_lpCmdLine = nullptr;
    CWnd* m_pMainWnd = nullptr;
    MSG m_msgCur{};
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
// With helpId left at -1, the prompt's own id is passed on as the help id.
int AfxMessageBox(UINT promptId, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));
// Runs the application object: InitInstance, then Run when it succeeded,
// else ExitInstance; returns the exit code.
int AfxWinMain();
// Drops the calling thread's temporary window and graphics wrappers.
void AfxDeleteTempMaps();

#include "Platform/Afx/AfxMenu.h"
#include "Platform/Afx/AfxDialog.h"
