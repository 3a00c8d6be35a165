// Driving the program on a private X display like a user: xdotool at a
// control's centre, the open dialog answered by typing a name, and the
// display's (or the composed screen's) pixels saved as a PNG.
#pragma once

#include "Platform/Window/CommonDialogs.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/Menus.h"
#include "Platform/Window/WinUser.h"
#include "Platform/Window/X11Grab.h"
#include "tests/support/ProcessRun.h"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace xvfbdriving {

inline std::string Str(int v) { return std::to_string(v); }

// The centre of a window on the screen, as xdotool's "mousemove" takes it.
inline std::vector<std::string> CentreOf(HWND window)
{
    RECT r;
    ::GetWindowRect(window, &r);
    return {Str((r.left + r.right) / 2), Str((r.top + r.bottom) / 2)};
}

// Runs xdotool with the steps given to their end; its exit status as
// testfiles::RunTool gives it (0 when it did them all).
inline int Xdotool(std::vector<std::string> steps)
{
    steps.insert(steps.begin(), "xdotool");
    return testfiles::RunTool(std::move(steps));
}

// The open dialog answered as a user would: its name field clicked, the
// name typed and, once the name landed, Open clicked. Past giveUpAt the
// dialog is cancelled (and an open menu ended) so that a test never hangs.
struct OpenDialogTypist {
    std::string name;
    std::chrono::steady_clock::time_point giveUpAt;
    pid_t typist = 0, opener = 0;
};
inline OpenDialogTypist g_openDialogTypist;

// A timer procedure running inside the menu's and the open dialog's own
// loops, answering the open dialog from g_openDialogTypist.
inline void CALLBACK TypeIntoOpenDialog(HWND, UINT, UINT_PTR, DWORD)
{
    OpenDialogTypist& typing = g_openDialogTypist;
    HWND dialog = ::GetActiveWindow();
    HWND edit = dialog ? ::GetDlgItem(dialog, edt1) : nullptr;
    HWND ok = dialog ? ::GetDlgItem(dialog, IDOK) : nullptr;
    if (std::chrono::steady_clock::now() > typing.giveUpAt) {
        ::EndMenu();
        if (edit)
            ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    if (!edit || !ok || !::IsWindowVisible(edit))
        return;
    if (!typing.typist) {
        const auto at = CentreOf(edit);
        typing.typist = testfiles::SpawnTool(
            {"xdotool", "mousemove", at[0], at[1], "click", "1", "sleep", "0.3", "type", typing.name}, true);
        return;
    }
    char text[512] = {};
    ::GetWindowTextA(edit, text, sizeof text);
    if (!typing.opener && typing.name == text) {
        const auto at = CentreOf(ok);
        typing.opener = testfiles::SpawnTool({"xdotool", "mousemove", at[0], at[1], "click", "1"}, true);
    }
}

// A picture of 32-bit rows of blue, green, red (as the display and the
// composed screen give them), opaque.
inline WindowPicture PictureOfBgr(const std::vector<BYTE>& bits, int width, int height)
{
    WindowPicture picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.resize(bits.size());
    for (size_t i = 0; i < bits.size(); i += 4) {
        picture.rgba[i] = bits[i + 2];
        picture.rgba[i + 1] = bits[i + 1];
        picture.rgba[i + 2] = bits[i];
        picture.rgba[i + 3] = 255;
    }
    return picture;
}

// An area of the X display written as a PNG; false when it could not be
// grabbed or written.
inline bool SaveDisplayPng(const std::string& path, int x, int y, int width, int height)
{
    std::vector<BYTE> bits(size_t(width) * height * 4);
    return GrabX11Area(x, y, bits.data(), width, height, width * 4) &&
           SavePicturePng(PictureOfBgr(bits, width, height), path.c_str());
}

// The screen as the window system composes it now, written as a PNG.
inline bool SaveComposedScreenPng(const std::string& path)
{
    const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
    std::vector<BYTE> bits(size_t(width) * height * 4);
    ComposeScreen(bits.data(), width, height, width * 4);
    return SavePicturePng(PictureOfBgr(bits, width, height), path.c_str());
}

} // namespace xvfbdriving
