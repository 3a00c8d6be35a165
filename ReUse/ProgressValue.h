// The shared progress value 0 to 100 of long operations: the progress
// popup follows it, and the imports and recordings that run beside it
// advance it.
#pragma once

#include <atomic>

extern std::atomic<int> g_nProgress;
