/*
 * Binds C++ objects to window handles and carries window messages to handlers looked up in
 * per-class tables. A shared, locked map holds the lasting bindings, while throwaway wrappers live
 * in a per-thread map that idle time empties. Creation arms a thread hook that attaches the object
 * and swaps in the common window procedure, which finds the object again by its handle and records
 * the message so that a handler can pass it on. The message loops offer input to the windows and
 * the application before dispatching it, and a window's last message ends the binding.
 */
#include "Platform/Afx/AfxWin.h"
#include "Platform/Resource/WinResource.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Windows and the objects attached to them, for every thread.
struct PermanentMap {
    std::mutex lock;
    std::unordered_map<HWND, CWnd*> windows;
};

// Allocated once and kept until the process ends, so CWnd objects with static storage can still
// look themselves up and detach while they are being destroyed.
PermanentMap& PermanentWindowMap()
{
    static auto* map = new PermanentMap();
    return *map;
}

// Temporary objects for windows without one; they never destroy them.
struct TemporaryWindows {
    // Owns the wrappers, so a pointer to one dies when this map is cleared; being per thread, it
    // needs no lock.
    std::unordered_map<HWND, std::unique_ptr<CWnd>> windows;
    ~TemporaryWindows() { Clear(); }
    void Clear()
    {
        for (auto& [handle, window] : windows)
            window->m_hWnd = nullptr;
        windows.clear();
    }
};

thread_local TemporaryWindows t_temporaryWindows;

// The messages being handled on this thread, innermost last.
thread_local std::vector<MSG> t_current;
// The object whose window CreateEx is making.
thread_local CWnd* t_creating = nullptr;
thread_local HHOOK t_creationHook = nullptr;

CWinApp* g_app = nullptr;

} // namespace

// ------------------------------------------------------------ CCmdTarget

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

// Walks from the object's own class toward CCmdTarget, so a derived entry hides a base entry for
// the same message, and within one table the earlier entry wins. Ids match an inclusive range: an
// entry for 100 to 105 takes 105 but not 106. A message number of 0 ends a table, so WM_NULL
// cannot be mapped.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindEntry(UINT message, UINT code, UINT id) const
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nMessage; ++e)
            if (e->nMessage == message && e->nCode == code && id >= e->nID && id <= e->nLastID)
                return e;
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, WPARAM wParam, LPARAM lParam)
{
    const AFX_MSGMAP_ENTRY* e = FindEntry(WM_COMMAND, static_cast<UINT>(code), id);
    if (!e)
        return FALSE;
    e->pfn(this, wParam, lParam);
    return TRUE;
}

// ----------------------------------------------------------- attachment

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

CWnd::~CWnd()
{
    // A window must not outlive the object that answers its messages.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        // DestroyWindow sends the closing messages before it returns, but the derived part of the
        // object is already gone here, so virtual calls resolve to CWnd's versions. A class whose
        // own PostNcDestroy or WindowProc must run has to destroy its window earlier. Temporary
        // wrappers fail the test above and leave their window alone.
        if (::IsWindow(m_hWnd))
            ::DestroyWindow(m_hWnd);
        Detach();
    }
}

CWnd* CWnd::FromHandlePermanent(HWND window)
{
    std::lock_guard<std::mutex> guard(PermanentWindowMap().lock);
    auto it = PermanentWindowMap().windows.find(window);
    return it == PermanentWindowMap().windows.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND window)
{
    if (!window)
        return nullptr;
    if (CWnd* permanent = FromHandlePermanent(window))
        return permanent;
    auto& map = t_temporaryWindows.windows;
    auto it = map.find(window);
    if (it != map.end())
        return it->second.get();
    // Wrappers of windows that are gone are dropped on the way.
    for (auto stale = map.begin(); stale != map.end();) {
        if (!::IsWindow(stale->first)) {
            stale->second->m_hWnd = nullptr;
            stale = map.erase(stale);
        } else {
            ++stale;
        }
    }
    return map.emplace(window, std::make_unique<CWnd>(window)).first->second.get();
}

// Keeps the pairing one to one: fails for a null handle, for an object that already has a window
// and for a window that already has an object. The map is searched directly because
// FromHandlePermanent would lock the same non-recursive mutex again.
BOOL CWnd::Attach(HWND window)
{
    if (!window || m_hWnd)
        return FALSE;
    std::lock_guard<std::mutex> guard(PermanentWindowMap().lock);
    if (PermanentWindowMap().windows.count(window))
        return FALSE;
    PermanentWindowMap().windows[window] = this;
    m_hWnd = window;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND window = m_hWnd;
    if (window) {
        std::lock_guard<std::mutex> guard(PermanentWindowMap().lock);
        auto it = PermanentWindowMap().windows.find(window);
        // The second test protects a window's real object: detaching a temporary wrapper must not
        // remove that object's entry.
        if (it != PermanentWindowMap().windows.end() && it->second == this)
            PermanentWindowMap().windows.erase(it);
    }
    m_hWnd = nullptr;
    return window;
}

BOOL CWnd::SubclassWindow(HWND window)
{
    if (!::IsWindow(window) || !Attach(window))
        return FALSE;
    PreSubclassWindow();
    WNDPROC old = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
    // A window of a class from AfxRegisterWndClass already uses AfxWndProc. Storing that as the
    // super procedure would make DefWindowProc call back into AfxWndProc without end, so
    // m_pfnSuper stays null and DefWindowProcA serves as the default.
    if (old != AfxWndProc)
        m_pfnSuper = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    HWND item = parent ? ::GetDlgItem(parent->m_hWnd, static_cast<int>(id)) : nullptr;
    return item ? SubclassWindow(item) : FALSE;
}

// Puts the old procedure back before dropping the map entry; in the reverse order, a message
// arriving in between would reach AfxWndProc with no object and bypass the old procedure.
HWND CWnd::UnsubclassWindow()
{
    if (!m_hWnd)
        return nullptr;
    ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC,
                        reinterpret_cast<LONG_PTR>(m_pfnSuper ? m_pfnSuper : ::DefWindowProcA));
    m_pfnSuper = nullptr;
    return Detach();
}

// -------------------------------------------------------------- creation

LRESULT CALLBACK AfxCreationHook(int code, WPARAM wParam, LPARAM lParam)
{
    // HCBT_CREATEWND arrives before WM_NCCREATE, which is why the object sees its window's first
    // messages. t_creating is cleared before the attachment, so that a child window created by a
    // handler during this creation is not attached to the same object.
    if (code == HCBT_CREATEWND && t_creating) {
        CWnd* window = t_creating;
        t_creating = nullptr;
        HWND handle = reinterpret_cast<HWND>(wParam);
        window->Attach(handle);
        // A window made by Create is attached as a subclassed one is.
        window->PreSubclassWindow();
        WNDPROC old = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrA(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
        if (old != AfxWndProc)
            window->m_pfnSuper = old;
    }
    return CallNextHookEx(t_creationHook, code, wParam, lParam);
}

void AfxHookWindowCreate(CWnd* window)
{
    // One hook per thread, installed on first use and left in place; while t_creating is null it
    // just passes the call along.
    if (!t_creationHook)
        t_creationHook = SetWindowsHookExA(WH_CBT, AfxCreationHook, nullptr, GetCurrentThreadId());
    t_creating = window;
}

BOOL AfxUnhookWindowCreate()
{
    const BOOL taken = t_creating == nullptr;
    t_creating = nullptr;
    return taken;
}

LPCTSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon)
{
    static std::mutex lock;
    static std::vector<std::unique_ptr<std::string>> names;
    char name[96];
    // The name spells out the attributes, so equal requests map to the same class; CS_DBLCLKS
    // alone, for example, makes it start with Afx:8:.
    snprintf(name, sizeof name, "Afx:%x:%p:%p:%p", classStyle, static_cast<void*>(cursor),
             static_cast<void*>(background), static_cast<void*>(icon));
    std::lock_guard<std::mutex> guard(lock);
    for (auto& n : names)
        if (*n == name)
            return n->c_str();
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = classStyle;
    wc.lpfnWndProc = AfxWndProc;
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = name;
    if (!RegisterClassExA(&wc) && GetLastError() != static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS))
        return nullptr;
    // The strings sit on the heap because callers keep the c_str() pointer: growing the vector
    // moves the unique_ptrs, not the strings.
    names.push_back(std::make_unique<std::string>(name));
    return names.back()->c_str();
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU idOrMenu, LPVOID param)
{
    if (m_hWnd)
        return FALSE;
    if (!className)
        className = AfxRegisterWndClass(CS_DBLCLKS, LoadCursorA(nullptr, IDC_ARROW));
    CREATESTRUCT cs{param, AfxGetInstanceHandle(), idOrMenu, parent, height, width, y, x, static_cast<LONG>(style),
                    windowName, className, exStyle};
    // An override may change cs, and the call below uses the changed values; returning FALSE ends
    // creation before a window exists.
    if (!PreCreateWindow(cs))
        return FALSE;
    AfxHookWindowCreate(this);
    HWND window = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                                    cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // If creation failed before the hook ran, for instance with an unknown class name, the object
    // would otherwise be attached to the next window this thread makes.
    t_creating = nullptr;
    // The null test has to come first: when creation fails after the attachment, PostNcDestroy has
    // run and may have deleted this object, so m_hWnd must not be read.
    return window != nullptr && m_hWnd == window;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param)
{
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), param);
}

BOOL CWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  LPVOID param)
{
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id, param);
}

BOOL CWnd::DestroyWindow()
{
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

// -------------------------------------------------------------- messages

LRESULT CALLBACK AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = CWnd::FromHandlePermanent(window);
    if (!wnd)
        return ::DefWindowProcA(window, message, wParam, lParam);
    // Handlers may send further messages, so this is a stack: a nested message is popped on return
    // and Default() again sees the outer one.
    t_current.push_back(MSG{window, message, wParam, lParam, 0, {0, 0}});
    LRESULT result = wnd->WindowProc(message, wParam, lParam);
    t_current.pop_back();
    // WM_NCDESTROY ends the attachment even when an override of
    // OnNcDestroy forgot to call the base (the object is still mapped, so
    // it was not deleted).
    if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(window) == wnd) {
        wnd->Detach();
        wnd->m_pfnSuper = nullptr;
        wnd->PostNcDestroy();
    }
    return result;
}

// Replays the parameters recorded by AfxWndProc, not the handler's arguments, so changing an
// argument before calling the base handler has no effect on the default processing. Outside
// message handling it returns 0.
LRESULT CWnd::Default()
{
    if (t_current.empty())
        return 0;
    const MSG& m = t_current.back();
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

void CWnd::OnNcDestroy()
{
    // Default processing needs m_hWnd and m_pfnSuper, so it comes before the detach. PostNcDestroy
    // comes last because an override may delete the object; nothing may touch members after it.
    Default();
    if (FromHandlePermanent(m_hWnd) == this) {
        Detach();
        m_pfnSuper = nullptr;
        PostNcDestroy();
    }
}

// Answers TRUE when a handler took the message, with its value in result; FALSE sends WindowProc
// on to DefWindowProc. Commands and notifications leave inside the switch and do not reach the
// general table lookup below, which passes 0 for code and id.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_COMMAND:
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *result = 0;
        return TRUE;
    case WM_NOTIFY: {
        LRESULT answer = 0;
        if (!OnNotify(wParam, lParam, &answer))
            return FALSE;
        *result = answer;
        return TRUE;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        HWND control = reinterpret_cast<HWND>(lParam);
        if (CWnd* child = FromHandlePermanent(control); child && child != this &&
                                                       child->OnChildNotify(message, wParam, lParam, result))
            return TRUE;
        const AFX_MSGMAP_ENTRY* e = FindEntry(WM_CTLCOLOR, 0, 0);
        if (!e)
            return FALSE;
        // The seven colour messages share one table entry, and the kind is recovered by
        // subtraction. For a static control that is 0x138 - 0x132 = 6, CTLCOLOR_STATIC.
        AFX_CTLCOLOR info{control, message - WM_CTLCOLORMSGBOX};
        *result = e->pfn(this, wParam, reinterpret_cast<LPARAM>(&info));
        return TRUE;
    }
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_HSCROLL:
    case WM_VSCROLL: {
        // How the sender is found depends on the message: the draw structure names it, the scroll
        // messages carry it in lParam, and the rest give a control id in wParam. It stays null for
        // the window's own scroll bars and for an id of 0, and the message then goes to this
        // window's table.
        HWND control = nullptr;
        if (message == WM_DRAWITEM)
            control = reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hwndItem;
        else if (message == WM_HSCROLL || message == WM_VSCROLL)
            control = reinterpret_cast<HWND>(lParam);
        else if (wParam)
            control = ::GetDlgItem(m_hWnd, static_cast<int>(wParam));
        if (CWnd* child = control ? FromHandlePermanent(control) : nullptr;
            child && child != this && child->OnChildNotify(message, wParam, lParam, result))
            return TRUE;
        break;
    }
    default: break;
    }
    if (const AFX_MSGMAP_ENTRY* e = FindEntry(message, 0, 0)) {
        *result = e->pfn(this, wParam, lParam);
        return TRUE;
    }
    if (message == WM_NCDESTROY) {
        // Reached when no table entry takes WM_NCDESTROY. The object may be deleted by this call,
        // so afterwards only the caller's result is written.
        OnNcDestroy();
        *result = 0;
        return TRUE;
    }
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    HWND control = reinterpret_cast<HWND>(lParam);
    UINT code = HIWORD(wParam);
    if (control) {
        if (CWnd* child = FromHandlePermanent(control);
            child && child != this && child->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr))
            return TRUE;
    } else if (code == 1) {
        // Table entries made by ON_COMMAND have code 0, so the accelerator's 1 has to be cleared
        // for FindEntry to match them.
        code = 0; // an accelerator is a command like a menu's
    }
    return OnCmdMsg(id, static_cast<int>(code), wParam, lParam);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header)
        return FALSE;
    if (CWnd* child = FromHandlePermanent(header->hwndFrom);
        child && child != this && child->OnChildNotify(WM_NOTIFY, wParam, lParam, result))
        return TRUE;
    const AFX_MSGMAP_ENTRY* e = FindEntry(WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom));
    if (!e)
        return FALSE;
    *result = e->pfn(this, wParam, lParam);
    return TRUE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    return ReflectChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    UINT code = 0;
    if (message == WM_COMMAND)
        code = HIWORD(wParam);
    else if (message == WM_NOTIFY)
        code = reinterpret_cast<const NMHDR*>(lParam)->code;
    // Reflected entries are stored under a shifted number so that they do not mix with messages
    // sent to the control itself: WM_COMMAND, 0x111, is looked up as 0xBD11. The id is 0 because
    // the reflection macros store 0.
    const AFX_MSGMAP_ENTRY* e = FindEntry(WM_REFLECT_BASE + message, code, 0);
    if (!e)
        return FALSE;
    const LRESULT answer = e->pfn(this, wParam, lParam);
    if (result)
        *result = answer;
    return TRUE;
}

HBRUSH CWnd::OnCtlColor(CDC* dc, CWnd* window, UINT type)
{
    return reinterpret_cast<HBRUSH>(Default());
}

// ----------------------------------------------------------- modal loops

int CWnd::RunModalLoop(DWORD)
{
    m_bContinueModal = TRUE;
    HWND self = m_hWnd;
    MSG msg;
    while (ContinueModal()) {
        const BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // A quit ends this loop and every loop outside it.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            m_bContinueModal = FALSE;
            m_nModalResult = -1;
            break;
        }
        if (!AfxPreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        if (!::IsWindow(self))
            break;
    }
    return m_nModalResult;
}

void CWnd::EndModalLoop(int result)
{
    m_nModalResult = result;
    if (m_bContinueModal) {
        m_bContinueModal = FALSE;
        // GetMessageA may be waiting on an empty queue; this message wakes it so that RunModalLoop
        // tests the flag again.
        PostMessage(WM_NULL);
    }
}

// ------------------------------------------------------------- wrappers

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags)
{
    const DWORD style = GetStyle();
    // Bits are removed first, so one named in both arguments ends up set: style 3, remove 1, add 5
    // gives 7.
    const DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return FALSE;
    ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, static_cast<LONG>(changed));
    if (flags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags)
{
    const DWORD style = GetExStyle();
    const DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return FALSE;
    ::SetWindowLongPtrA(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(changed));
    if (flags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    // The class library's stand-ins for HWND_TOPMOST and the others are
    // objects whose handle is that value.
    return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags);
}

void CWnd::ClientToScreen(LPRECT rect) const
{
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(rect));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(rect) + 1);
}

void CWnd::ScreenToClient(LPRECT rect) const
{
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(rect));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(rect) + 1);
}

void CWnd::CenterWindow(CWnd* alternateOwner)
{
    // A child is centered in a client area, since its position is relative to its parent; other
    // windows use screen coordinates, around the owner or, without one, in the work area. A 300
    // wide window in a 1000 wide area starting at 0 gets x = 350.
    RECT self, area;
    GetWindowRect(&self);
    HWND around = alternateOwner ? alternateOwner->m_hWnd : ::GetParent(m_hWnd);
    if (around && !(GetStyle() & WS_CHILD))
        ::GetWindowRect(around, &area);
    else if (around)
        ::GetClientRect(around, &area);
    else
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    const int width = self.right - self.left, height = self.bottom - self.top;
    const int x = area.left + (area.right - area.left - width) / 2;
    const int y = area.top + (area.bottom - area.top - height) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDCEx(m_hWnd, nullptr, 0)); }

CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }

int CWnd::ReleaseDC(CDC* dc)
{
    if (!dc)
        return 0;
    HDC handle = dc->m_hDC;
    dc->m_hDC = dc->m_hAttribDC = nullptr; // the temporary wrapper stays but is empty
    return ::ReleaseDC(m_hWnd, handle);
}

void CWnd::GetWindowText(CString& text) const
{
    const int length = GetWindowTextLength();
    char* buffer = text.GetBufferSetLength(length);
    ::GetWindowTextA(m_hWnd, buffer, length + 1);
    text.ReleaseBuffer();
}

// ------------------------------------------------------------ application

CWinApp::CWinApp(LPCTSTR appName) : m_pszAppName(appName)
{
    m_hInstance = ::GetModuleHandleA(nullptr);
    g_app = this;
}

CWinApp::~CWinApp()
{
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::OnIdle(LONG count)
{
    // Temporary wrappers are freed on the first idle pass after a message, so a pointer to one
    // must not be kept across messages. Returning FALSE ends idling until another message has been
    // handled.
    if (count == 0)
        AfxDeleteTempMaps();
    return FALSE;
}

BOOL CWinApp::PumpMessage()
{
    if (::GetMessageA(&m_msgCur, nullptr, 0, 0) <= 0)
        return FALSE;
    if (!AfxPreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessageA(&m_msgCur);
    }
    return TRUE;
}

int CWinApp::Run()
{
    for (;;) {
        // The peek leaves the message in the queue for PumpMessage, and the idle count starts
        // again at 0 after each message.
        LONG idle = 0;
        MSG peek;
        while (!::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE) && OnIdle(idle++))
            ;
        if (!PumpMessage())
            return ExitInstance();
    }
}

int CWinApp::DoMessageBox(LPCTSTR prompt, UINT type, UINT)
{
    HWND owner = ::GetActiveWindow();
    if (!owner && m_pMainWnd)
        owner = m_pMainWnd->m_hWnd;
    return ::MessageBoxA(owner, prompt, m_pszAppName ? m_pszAppName : "", type);
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

HINSTANCE AfxGetInstanceHandle() { return ::GetModuleHandleA(nullptr); }

int AfxMessageBox(LPCTSTR text, UINT type, UINT helpId)
{
    return g_app ? g_app->DoMessageBox(text, type, helpId) : ::MessageBoxA(::GetActiveWindow(), text, "", type);
}

int AfxMessageBox(UINT promptId, UINT type, UINT helpId)
{
    CString prompt;
    prompt.LoadString(promptId);
    return AfxMessageBox(prompt, type, helpId == static_cast<UINT>(-1) ? promptId : helpId);
}

int AfxWinMain()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return -1;
    if (!app->InitInstance())
        return app->ExitInstance();
    return app->Run();
}

BOOL AfxPreTranslateMessage(MSG* msg)
{
    if (!msg)
        return FALSE;
    // GetParent returns the owner for an owned popup, so the walk is stopped at the root;
    // otherwise a dialog's keys would also be offered to the windows that own it. A message
    // without a window goes straight to the application.
    HWND top = msg->hwnd ? ::GetAncestor(msg->hwnd, GA_ROOT) : nullptr;
    for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
        if (CWnd* w = CWnd::FromHandlePermanent(h); w && w->PreTranslateMessage(msg))
            return TRUE;
        if (h == top)
            break;
    }
    return g_app && g_app->PreTranslateMessage(msg);
}

void AfxDeleteTempMaps()
{
    t_temporaryWindows.Clear();
    AfxDeleteTempGdiMaps();
    AfxDeleteTempMenuMap();
}
