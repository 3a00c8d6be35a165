// Random numbers and point arithmetic for the effects and the drawing toolkit.
#pragma once

#include "Platform/Kernel/WinTypes.h"

// Seeds the calling thread's generator with *seed, or with the current time
// in whole seconds (the platform clock's WallSeconds) when seed is null.
void SeedRandom(const int* seed);
// low + rand() % (high - low + 1): a number from low to high, both included,
// never above low + 32767 and biased by the remainder. high one below low
// gives low.
int RandomInt(int low, int high);
double PointDistance(int x1, int y1, int x2, int y2);

// Pixel noise on a 32-bit bottom-up device-independent bitmap (rows of
// width * 4 bytes, blue, green, red and an untouched fourth byte; row 0 is
// the bottom line). For every pixel of the rows from area.bottom up to, not
// including, area.top (row numbers counted from the bottom line) and the
// columns from area.left up to, not including, area.right, each of blue,
// green and red changes by trunc((rand() / 32767 - 0.5) * strength),
// clamped to 0..255: one number of the calling thread's generator per
// channel. The area is clipped to the bitmap; strength 0 changes nothing.
// Returns 1.
int AddNoise(BYTE* pixels, int width, int height, const RECT& area, int strength);
