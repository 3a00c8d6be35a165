// The largest single allocation a piece of code makes, for tests that hold
// the memory a reader takes from a damaged file to what the file can justify.
// Seen through the sanitizer's allocation hook in a sanitizer build, through
// replaced allocation functions otherwise (include this header in one source
// file of a test program only: it replaces the program's operator new).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace testalloc {

inline std::atomic<bool> g_tracking{false};
inline std::atomic<size_t> g_largest{0};

inline void NoteAllocation(size_t size)
{
    if (!g_tracking.load(std::memory_order_relaxed))
        return;
    size_t seen = g_largest.load(std::memory_order_relaxed);
    while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
    }
}

// Tracks from construction until Stop (or destruction).
class LargestAllocation {
public:
    LargestAllocation()
    {
        g_largest = 0;
        g_tracking = true;
    }
    ~LargestAllocation() { g_tracking = false; }
    size_t Stop()
    {
        g_tracking = false;
        return g_largest.load();
    }
};

} // namespace testalloc

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));

namespace testalloc {
inline void OnMalloc(const volatile void*, size_t size) { NoteAllocation(size); }
inline void OnFree(const volatile void*) {}
inline const int g_hooksInstalled = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
} // namespace testalloc
#else
namespace testalloc {
inline void* Allocate(size_t size)
{
    NoteAllocation(size);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
} // namespace testalloc

void* operator new(size_t size) { return testalloc::Allocate(size); }
void* operator new[](size_t size) { return testalloc::Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
#endif
