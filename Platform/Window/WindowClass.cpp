// Window classes: registration, lookup by name or atom, class fields.
#include "Platform/Window/SystemClasses.h"
#include "Platform/Window/WindowState.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

using namespace winsys;

namespace winsys {

// Resolves a class for the registration, removal and query functions below, taking either a name
// or an atom. It takes no lock itself, so callers hold the user lock across the call and their use
// of the result.
std::shared_ptr<WindowClass> FindClass(LPCSTR name)
{
    // Null must go first: IS_INTRESOURCE also accepts it, and it would then be compared as atom 0.
    if (!name)
        return nullptr;
    EnsureSystemClasses();
    for (auto& cls : State().classes) {
        // An atom passed as a name is a small integer, not an address, so it must never reach
        // strcasecmp. Real names match without regard to case, so "Button" finds "BUTTON".
        if (IS_INTRESOURCE(name) ? cls->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name))
                                 : strcasecmp(cls->name.c_str(), name) == 0)
            return cls;
    }
    return nullptr;
}

} // namespace winsys

ATOM RegisterClassExA(const WNDCLASSEXA* wc)
{
    // The order matters: the pointer tests come before the reads they guard. Negative extra sizes
    // are refused because the cast to size_t below would turn -1 into a huge allocation.
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXA) || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) ||
        !*wc->lpszClassName || wc->cbClsExtra < 0 || wc->cbWndExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The lock spans both the duplicate check and the push_back, so two threads can't register the
    // same name at once.
    UserLock user = LockUser();
    if (FindClass(wc->lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    cls->name = wc->lpszClassName;
    cls->atom = State().nextAtom++;
    cls->style = wc->style;
    cls->proc = wc->lpfnWndProc;
    cls->windowExtra = wc->cbWndExtra;
    cls->instance = wc->hInstance;
    cls->icon = wc->hIcon;
    cls->iconSmall = wc->hIconSm;
    cls->cursor = wc->hCursor;
    cls->background = wc->hbrBackground;
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName))
        cls->menuName = wc->lpszMenuName;
    // Class extra bytes start at zero; ClassField reads and writes them by byte offset.
    cls->extra.assign(static_cast<size_t>(wc->cbClsExtra), 0);
    State().classes.push_back(cls);
    return cls->atom;
}

ATOM RegisterClassA(const WNDCLASSA* wc)
{
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Widens the structure in member order. The size satisfies the cbSize check, and the final
    // nullptr means no small icon.
    WNDCLASSEXA ex{sizeof(WNDCLASSEXA), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra,
                   wc->hInstance, wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName,
                   wc->lpszClassName, nullptr};
    return RegisterClassExA(&ex);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    UserLock user = LockUser();
    auto cls = FindClass(className);
    if (!cls) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // Windows still refer to their class, so it can't be removed until the count is back to zero.
    if (cls->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    auto& classes = State().classes;
    // Compares shared pointers by identity, so just this entry goes; the local cls keeps the
    // object alive until return.
    classes.erase(std::remove(classes.begin(), classes.end(), cls), classes.end());
    return TRUE;
}

BOOL GetClassInfoExA(HINSTANCE, LPCSTR className, LPWNDCLASSEXA wc)
{
    UserLock user = LockUser();
    auto cls = FindClass(className);
    if (!cls || !wc) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    wc->cbSize = sizeof(WNDCLASSEXA);
    wc->style = cls->style;
    wc->lpfnWndProc = cls->proc;
    wc->cbClsExtra = static_cast<int>(cls->extra.size());
    wc->cbWndExtra = cls->windowExtra;
    wc->hInstance = cls->instance;
    wc->hIcon = cls->icon;
    wc->hCursor = cls->cursor;
    wc->hbrBackground = cls->background;
    // This string and the class name point into the class object, not into copies, so they last
    // only as long as it does.
    wc->lpszMenuName = cls->menuName.empty() ? nullptr : cls->menuName.c_str();
    wc->lpszClassName = cls->name.c_str();
    wc->hIconSm = cls->iconSmall;
    return cls->atom;
}

BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, LPWNDCLASSA wc)
{
    WNDCLASSEXA ex{};
    if (!wc || !GetClassInfoExA(instance, className, &ex))
        return FALSE;
    *wc = WNDCLASSA{ex.style,     ex.lpfnWndProc, ex.cbClsExtra,    ex.cbWndExtra,   ex.hInstance,
                    ex.hIcon,     ex.hCursor,     ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
    return TRUE;
}

int GetClassNameA(HWND window, LPSTR name, int maxCount)
{
    UserLock user = LockUser();
    Window* w = Find(window);
    if (!w || !name || maxCount <= 0)
        return 0;
    // Leaves room for the terminator: with maxCount 5, "Button" gives n = 4 and the caller gets
    // "Butt". The count returned leaves out the terminator.
    const size_t n = std::min(w->cls->name.size(), static_cast<size_t>(maxCount - 1));
    memcpy(name, w->cls->name.data(), n);
    name[n] = 0;
    return static_cast<int>(n);
}

namespace {

// Serves both reading and writing: a null value only reads, otherwise the field is replaced and
// its former content returned.
ULONG_PTR ClassField(WindowClass& cls, int index, const LONG_PTR* value)
{
    auto swap = [&](auto& field) {
        using T = std::remove_reference_t<decltype(field)>;
        ULONG_PTR old = (ULONG_PTR)(field);
        if (value)
            field = (T)(*value);
        return old;
    };
    switch (index) {
    case GCLP_HBRBACKGROUND: return swap(cls.background);
    case GCLP_HCURSOR: return swap(cls.cursor);
    case GCLP_HICON: return swap(cls.icon);
    case GCLP_HICONSM: return swap(cls.iconSmall);
    case GCLP_HMODULE: return swap(cls.instance);
    case GCLP_WNDPROC: return swap(cls.proc);
    case GCL_STYLE: return swap(cls.style);
    // The sizes and the atom are read-only here; a passed value is ignored.
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(cls.windowExtra);
    case GCL_CBCLSEXTRA: return cls.extra.size();
    case GCW_ATOM: return cls.atom;
    default: break;
    }
    // Named fields have negative indexes, so offsets from 0 up address the extra bytes. The whole
    // LONG_PTR must fit: with 16 extra bytes and an 8-byte LONG_PTR, index 8 passes and 9 fails.
    // memcpy copes with unaligned offsets.
    if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= cls.extra.size()) {
        LONG_PTR old;
        memcpy(&old, cls.extra.data() + index, sizeof old);
        if (value)
            memcpy(cls.extra.data() + index, value, sizeof *value);
        return static_cast<ULONG_PTR>(old);
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

} // namespace

ULONG_PTR GetClassLongPtrA(HWND window, int index)
{
    UserLock user = LockUser();
    Window* w = Find(window);
    return w ? ClassField(*w->cls, index, nullptr) : 0;
}

ULONG_PTR SetClassLongPtrA(HWND window, int index, LONG_PTR value)
{
    UserLock user = LockUser();
    Window* w = Find(window);
    // The write changes the class object behind w->cls, not a field of this window alone.
    return w ? ClassField(*w->cls, index, &value) : 0;
}
