// Shows the windows on a real display through SDL2. Every visible top-level
// window (frames, dialogs, popups, menus, tooltips) becomes a borderless
// display window at its screen position showing its painted pixels (an
// owned window's belongs to its owner's: transient for it); mouse,
// keyboard, text input and dropped files come back as input, and the
// cursor follows SetCursor. Presentation belongs to the thread that starts
// it, which must own the windows: its message loops look at the display
// while they wait. Without a display (or before it starts) everything runs
// in memory as before. While presenting on X11, screen contexts show the
// display's real pixels. A minimised window is iconified on the display;
// where nothing takes it away (no window manager) it keeps its last
// picture, and a click on it restores it. A window manager's close request
// asks the window to close (WM_SYSCOMMAND, SC_CLOSE); so does another
// client destroying a display window, which is then shown again at once.
#pragma once

#include <cstdint>
#include <string>

// False (with the reason) when no display can be opened.
bool StartPresentation(std::string* whyNot = nullptr);
void StopPresentation();
// StopPresentation, and the process's connection to the display closed as
// well (StopPresentation keeps it for the process), for a display that
// goes away while the process goes on, such as a test's own: the next
// StartPresentation connects to $DISPLAY afresh.
void StopPresentationAndCloseDisplay();
bool IsPresenting();
// The display went away while presenting (its connection broke): the
// presenting thread's loops were then ended as by WM_QUIT, with exit code 1,
// no call waits for the display any more, and presentation cannot start
// again in the process.
bool DisplayLost();
// Shows what was painted and takes pending display events now (message
// loops do this by themselves while they wait).
void PresentNow();
// Pictures of windows rendered for the display since presentation started
// (a window whose picture cannot have changed is not rendered again).
uint64_t PresentationRenders();
// The display's clipboard, text in UTF-8, for the presenting thread; false
// when not presenting, on another thread, after the display went away, or
// (reading) when the display's clipboard holds no text.
bool SetDisplayClipboardText(const std::string& text);
bool GetDisplayClipboardText(std::string* text);
