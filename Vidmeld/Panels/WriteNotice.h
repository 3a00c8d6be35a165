// The panels' word on a file that could not be written: the program's
// failure text in a message box (the file keeps its earlier contents).
#pragma once

#include "Platform/Kernel/WinTypes.h"

// True when written; otherwise says "It is failed." and gives false.
bool NoticeWrite(BOOL written);
