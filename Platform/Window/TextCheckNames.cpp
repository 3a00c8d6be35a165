// Windows as the text check names them in its findings: class, text and
// control id, and the top-level window they belong to.
#include "Platform/Gdi/TextCheck.h"
#include "Platform/Window/SystemClasses.h"
#include "Platform/Window/WinUser.h"

#include <string>

namespace winsys {

namespace {

std::string Own(HWND window)
{
    char className[64] = "";
    char text[128] = "";
    GetClassNameA(window, className, sizeof className);
    GetWindowTextA(window, text, sizeof text);
    std::string name = std::string(className) + " \"" + text + "\"";
    if (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD)
        name += " (" + std::to_string(GetDlgCtrlID(window)) + ")";
    return name;
}

std::string Describe(HWND window)
{
    std::string name = Own(window);
    HWND top = GetAncestor(window, GA_ROOT);
    if (top && top != window)
        name += " in " + Own(top);
    return name;
}

} // namespace

void NameWindowsInTextCheck() { textcheck::SetWindowNamer(Describe); }

} // namespace winsys
