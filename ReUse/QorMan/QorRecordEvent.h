// The recording module's named event "QorRecord" (auto-reset, initially not
// signalled), created when the program starts and closed when it ends.
#pragma once

#include "Platform/Kernel/WinTypes.h"

// Creates the event once; later calls return the same handle. Null when it
// cannot be created.
HANDLE OpenQorRecordEvent();
// Closes the event; a later OpenQorRecordEvent creates it again.
void CloseQorRecordEvent();
