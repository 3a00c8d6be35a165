// The program: the application object runs the editor on the display;
// SIGTERM and SIGINT end it as its exit command does; a display that goes
// away ends it with a message and status 1; a write past the file-size
// limit fails as a write instead of ending it.
#include "Platform/Kernel/WinSync.h"
#include "Platform/Window/Presentation.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/TerminationSignals.h"

#include <csignal>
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
    // First, before any thread starts: SIGTERM and SIGINT end the program
    // as its exit command does.
    WatchTerminationSignals(GetCurrentThreadId());
    // A file that may not grow further (RLIMIT_FSIZE) would otherwise end
    // the program with SIGXFSZ; ignored, the write fails with EFBIG and the
    // writer keeps the old file and says so.
    std::signal(SIGXFSZ, SIG_IGN);
    std::string whyNot;
    if (!DisplayNamed(&whyNot) || !StartPresentation(&whyNot)) {
        if (DisplayLost()) // it went away while presenting started
            std::fprintf(stderr, "vidmeld: the display went away (its connection broke); the program ends\n");
        else
            std::fprintf(stderr, "vidmeld: no display could be opened (%s)\n",
                         whyNot.empty() ? "no reason given" : whyNot.c_str());
        StopWatchingTerminationSignals();
        return 1;
    }
    const int status = AfxWinMain();
    const bool displayLost = DisplayLost();
    StopPresentation();
    StopWatchingTerminationSignals();
    if (displayLost) {
        // Its loops ended as on WM_QUIT; threads of the interrupted work
        // may still be at it, and nothing more can be shown.
        std::fprintf(stderr, "vidmeld: the display went away (its connection broke); the program ends\n");
        std::fflush(nullptr);
        std::_Exit(1);
    }
    if (TerminationRequested()) {
        // Threads of the interrupted run (the loader's pauses, players)
        // may still be at work: the process ends without waiting for them.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
