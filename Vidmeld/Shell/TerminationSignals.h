// SIGTERM and SIGINT end the program as its exit command does, without the
// question: a watcher thread takes the signals (blocked in every other
// thread) and posts WM_QUIT to the main thread. Every message loop ends on
// it, the main window then runs its exit steps (temporary folder removed,
// empty projects cleaned) and the program ends with status 0.
#pragma once

#include "Platform/Kernel/WinTypes.h"

// Blocks the two signals for the calling thread and the threads it starts
// from now on, and starts the watcher that posts WM_QUIT to `mainThread`.
// Call before any other thread starts. False when the watcher cannot start.
bool WatchTerminationSignals(DWORD mainThread);
// Ends the watcher (when the program ends by itself).
void StopWatchingTerminationSignals();
// Whether a signal asked the program to end.
bool TerminationRequested();
