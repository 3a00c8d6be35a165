#include "WinHeap.h"

#include <cstdlib>

namespace {

int g_processHeap;   // its address is the heap's handle

} // namespace

HANDLE GetProcessHeap() { return &g_processHeap; }

LPVOID HeapAlloc(HANDLE, DWORD flags, SIZE_T bytes)
{
    // A zero-byte request still gives a unique block, as on Windows.
    size_t size = bytes ? bytes : 1;
    return (flags & HEAP_ZERO_MEMORY) ? std::calloc(1, size) : std::malloc(size);
}

BOOL HeapFree(HANDLE, DWORD, LPVOID memory)
{
    std::free(memory);
    return TRUE;
}
