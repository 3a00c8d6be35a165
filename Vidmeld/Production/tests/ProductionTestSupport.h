// Helpers the production dialogs' tests share: pressing a dialog's button
// and reading a file whole.
#pragma once

#include "Platform/Window/WinUser.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace productiontest {

// Clicks the button id of a dialog as the button's notification does.
inline void Press(HWND dialog, int id)
{
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// The bytes of a file as a string (empty if it cannot be read).
inline std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace productiontest
