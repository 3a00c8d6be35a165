// Small helpers of the dialog and window tests: where a test leaves its
// pictures, and the text of a dialog's control.
#pragma once

#include "Platform/Window/WinUser.h"

#include <string>

namespace dialogtests {

#ifdef VM_TEST_OUTPUT_DIR
// A picture's path in the build folder the build names for its test program.
inline std::string OutputPng(const std::string& name) { return std::string(VM_TEST_OUTPUT_DIR) + "/" + name; }
#endif

// The window text of a dialog's control (up to 4 KB).
inline std::string TextOf(HWND dialog, int id)
{
    char text[4096] = {};
    ::GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

} // namespace dialogtests
