// The process heap of the Windows API over the C run time's allocator.
// Memory that platform calls hand back "on the process heap" (security
// identifiers, access lists) is released with HeapFree.
#pragma once

#include "WinTypes.h"

#define HEAP_ZERO_MEMORY 0x00000008u

HANDLE GetProcessHeap();
// Null on failure; HEAP_ZERO_MEMORY clears the block.
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID memory);
