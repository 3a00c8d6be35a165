// Small signals to the user and the developer: the default beep and the
// debugger output line. Names and values are those of the Windows API.
//
// - MessageBeep plays nothing here (the window system has no sound
//   device); it answers TRUE as when the sound was queued.
// - OutputDebugStringA writes the text to the process's error stream, the
//   place a developer watches on this system.
#pragma once

#include "Platform/Window/Dialog.h"
#include "Platform/Window/WinUser.h"

BOOL MessageBeep(UINT type);
void OutputDebugStringA(LPCSTR text);
#define OutputDebugString OutputDebugStringA
