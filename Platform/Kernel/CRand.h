// The C run time's random number generator as the effect formulas expect
// it: a linear congruential generator with a state per thread,
// state = state * 214013 + 2531011 (modulo 2^32), each result being bits 16
// to 30 of the new state (0 to RAND_MAX = 32767). A thread that never
// seeds starts from state 1. These definitions replace the C library's
// rand and srand for the whole program.
#pragma once

#include "WinTypes.h"

#include <cstddef>
#include <cstdlib>

extern "C" int rand(void) noexcept;
extern "C" void srand(unsigned int seed) noexcept;

// The next count results of rand() on this thread, written to out, the
// state left as count calls leave it. Sixteen streams a step of sixteen
// apart run side by side in the widest vector lanes the processor has
// unless told otherwise (every choice gives the same numbers).
enum class RandLanes { Widest, Avx2, Plain };
void RandFill(int* out, size_t count, RandLanes lanes = RandLanes::Widest) noexcept;
