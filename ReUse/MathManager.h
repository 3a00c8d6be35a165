// Random numbers and point arithmetic for the effects and the drawing toolkit.
#pragma once

#include "Platform/WinTypes.h"

// Seeds the calling thread's generator with *seed, or with the current time
// when seed is null.
void SeedRandom(const int* seed);
// low + rand() % (high - low + 1): a number from low to high, both included,
// never above low + 32767 and biased by the remainder. high one below low
// gives low.
int RandomInt(int low, int high);
double PointDistance(int x1, int y1, int x2, int y2);
