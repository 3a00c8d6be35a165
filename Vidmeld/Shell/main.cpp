// The program: the application object runs the editor on the display.
#include "Platform/Window/Presentation.h"
#include "Vidmeld/Shell/QorEditor.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// The one application object of the process.
static CQorEditorApp theApp;

namespace {

// An X or Wayland display named by the environment; the presentation
// would otherwise settle for a display-less video driver.
bool DisplayNamed(std::string* whyNot)
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    *whyNot = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
}

} // namespace

int main()
{
    std::string whyNot;
    if (!DisplayNamed(&whyNot) || !StartPresentation(&whyNot)) {
        std::fprintf(stderr, "vidmeld: no display could be opened (%s)\n",
                     whyNot.empty() ? "no reason given" : whyNot.c_str());
        return 1;
    }
    const int status = AfxWinMain();
    StopPresentation();
    return status;
}
