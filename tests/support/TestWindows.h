// Real windows for tests: a top-level popup of a class that is registered
// with the given window procedure on first use of its name.
#pragma once

#include "Platform/Window/WinUser.h"

namespace testwindows {

// Null when the class name is taken by another procedure or the window
// cannot be made.
inline HWND CreatePopup(const char* className, WNDPROC proc, const char* title = "")
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = className;
    RegisterClassExA(&wc); // fails when registered before (perhaps by another thread)
    WNDCLASSEXA existing{};
    existing.cbSize = sizeof existing;
    if (!GetClassInfoExA(nullptr, className, &existing) || existing.lpfnWndProc != proc)
        return nullptr;
    return CreateWindowExA(0, className, title, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

} // namespace testwindows
