#include "CRand.h"

#include <cstdint>

namespace {

thread_local uint32_t t_randState = 1;

} // namespace

extern "C" int rand(void) noexcept
{
    t_randState = t_randState * 214013u + 2531011u;
    return static_cast<int>((t_randState >> 16) & 0x7FFF);
}

extern "C" void srand(unsigned int seed) noexcept { t_randState = seed; }
