// Rectangle tests of the rectangle-editing canvas.
#pragma once

#include "Platform/Kernel/WinTypes.h"

// TRUE when inner lies within outer; shared edges count as inside, and an
// empty or inverted inner rectangle is judged by its coordinates alone.
BOOL IsRectInsideRect(const RECT* inner, const RECT* outer);
