// Integer arithmetic helpers of the kernel.
#pragma once

#include "WinTypes.h"

// number x numerator / denominator through a 64-bit product, rounded half
// away from zero; -1 for a zero denominator or a result outside 32 bits.
int MulDiv(int number, int numerator, int denominator);
