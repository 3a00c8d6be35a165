// The style bits of a window, as the window procedures read them.
#pragma once

#include "Platform/Window/WinUser.h"

inline DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE)); }
