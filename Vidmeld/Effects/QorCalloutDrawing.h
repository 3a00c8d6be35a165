// Drawing of callout shapes.
#pragma once

#include "Platform/Kernel/WinTypes.h"

// Moves each of the *count points onto the ray from the frame's centre at
// the given angle (radians), keeping its distance from the centre
// (truncated to whole pixels). The former direction of a point is not used.
void RotatePoints(const RECT* frame, POINT* points, int* count, int angle);
