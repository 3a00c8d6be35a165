// The C run time's random number generator, a call at a time or in bulk.
#include "CRand.h"
#include "Platform/Kernel/CpuLevel.h"

#include <cstdint>

// The 512-bit header's "undefined" vectors read as uninitialised to GCC.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

namespace {

thread_local uint32_t t_randState = 1;

constexpr uint32_t kMultiplier = 214013u;
constexpr uint32_t kIncrement = 2531011u;

// One step of the generator, and the map of n steps as one: x -> a x + c.
struct Step {
    uint32_t a = 1, c = 0;
    constexpr Step Then(Step next) const { return {next.a * a, next.a * c + next.c}; }
    constexpr uint32_t operator()(uint32_t x) const { return a * x + c; }
};

constexpr Step kOne{kMultiplier, kIncrement};

constexpr Step Steps(size_t n)
{
    Step result, power = kOne;
    for (; n; n >>= 1, power = power.Then(power))
        if (n & 1)
            result = result.Then(power);
    return result;
}

constexpr Step kSixteen = Steps(16);
constexpr Step kSixtyFour = Steps(64);
static_assert(kSixteen(1) == [] {
    uint32_t x = 1;
    for (int i = 0; i < 16; ++i)
        x = kOne(x);
    return x;
}());
static_assert(kSixtyFour(7) == kSixteen(kSixteen(kSixteen(kSixteen(7)))));

constexpr int Result(uint32_t state) { return static_cast<int>((state >> 16) & 0x7FFF); }

// The sixteen states after state, one per stream.
void FirstStates(uint32_t state, uint32_t lanes[16])
{
    for (int i = 0; i < 16; ++i)
        lanes[i] = state = kOne(state);
}

// Each fills blocks of sixteen results from the state.
// The widest runs four blocks side by side (a step of 64 apart) so that the
// multiplies of one block need not wait for those of the block before.
#define RAND_WIDE_LANES __attribute__((target("avx512f"), always_inline)) inline

RAND_WIDE_LANES void StoreResults(int* out, __m512i x)
{
    _mm512_storeu_si512(out, _mm512_and_si512(_mm512_srli_epi32(x, 16), _mm512_set1_epi32(0x7FFF)));
}

RAND_WIDE_LANES __m512i Advance(__m512i x, Step step)
{
    return _mm512_add_epi32(_mm512_mullo_epi32(x, _mm512_set1_epi32(int(step.a))), _mm512_set1_epi32(int(step.c)));
}

__attribute__((target("avx512f"))) void FillWide(int* out, size_t blocks, uint32_t state)
{
    alignas(64) uint32_t first[16];
    FirstStates(state, first);
    __m512i x0 = _mm512_load_si512(first);
    __m512i x1 = Advance(x0, kSixteen), x2 = Advance(x1, kSixteen), x3 = Advance(x2, kSixteen);
    size_t b = 0;
    for (; b + 4 <= blocks; b += 4, out += 64) {
        StoreResults(out, x0), StoreResults(out + 16, x1), StoreResults(out + 32, x2), StoreResults(out + 48, x3);
        x0 = Advance(x0, kSixtyFour), x1 = Advance(x1, kSixtyFour);
        x2 = Advance(x2, kSixtyFour), x3 = Advance(x3, kSixtyFour);
    }
    // Fewer than four blocks left: the next are x0, x1 and x2.
    if (b < blocks)
        StoreResults(out, x0);
    if (b + 1 < blocks)
        StoreResults(out + 16, x1);
    if (b + 2 < blocks)
        StoreResults(out + 32, x2);
}

#undef RAND_WIDE_LANES

__attribute__((target("avx2"))) void FillAvx2(int* out, size_t blocks, uint32_t state)
{
    alignas(32) uint32_t first[16];
    FirstStates(state, first);
    __m256i lo = _mm256_load_si256(reinterpret_cast<const __m256i*>(first));
    __m256i hi = _mm256_load_si256(reinterpret_cast<const __m256i*>(first + 8));
    const __m256i a = _mm256_set1_epi32(int(kSixteen.a)), c = _mm256_set1_epi32(int(kSixteen.c));
    const __m256i bits = _mm256_set1_epi32(0x7FFF);
    for (size_t b = 0; b < blocks; ++b, out += 16) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_and_si256(_mm256_srli_epi32(lo, 16), bits));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8), _mm256_and_si256(_mm256_srli_epi32(hi, 16), bits));
        lo = _mm256_add_epi32(_mm256_mullo_epi32(lo, a), c);
        hi = _mm256_add_epi32(_mm256_mullo_epi32(hi, a), c);
    }
}

} // namespace

extern "C" int rand(void) noexcept
{
    t_randState = kOne(t_randState);
    return Result(t_randState);
}

extern "C" void srand(unsigned int seed) noexcept { t_randState = seed; }

void RandFill(int* out, size_t count, RandLanes lanes) noexcept
{
    uint32_t state = t_randState;
    const bool wide = lanes == RandLanes::Widest && CpuLevelAllowed(CpuLevel::Avx512);
    const bool avx2 = !wide && lanes != RandLanes::Plain && CpuLevelAllowed(CpuLevel::Avx2);
    size_t done = 0;
    if ((wide || avx2) && count >= 16) {
        const size_t blocks = count / 16;
        (wide ? FillWide : FillAvx2)(out, blocks, state);
        done = 16 * blocks;
        state = Steps(done)(state);
    }
    for (size_t n = done; n < count; ++n)
        out[n] = Result(state = kOne(state));
    t_randState = state;
}
