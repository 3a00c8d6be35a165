// A stop request for the kit's long loops. A thread runs kit operations
// under a StopScope over a flag that another thread may set; the long loops
// (per-pixel tables, convolutions, blurs, window filters, RunOnPixels's
// preparation of the pixels) ask Stopped() between row bands and end early
// once it is set, leaving the picture part done: the caller drops a picture
// whose run was stopped. Without a scope nothing stops. The thread's flag
// lives in one place (KitStop.cpp), so that every copy of the kit in a
// process reads the one the scope set.
#pragma once

#include <atomic>
#include <functional>

namespace ImageKit {

// Rows between two looks at the flag in the loops that go row by row.
constexpr int kStopBand = 64;

// True when the calling thread's run was asked to stop.
bool Stopped();

// Ties the calling thread's kit loops to the flag while it lives.
class StopScope {
public:
    explicit StopScope(const std::atomic<bool>& flag);
    ~StopScope();
    StopScope(const StopScope&) = delete;
    StopScope& operator=(const StopScope&) = delete;

private:
    const std::atomic<bool>* m_previous;
};

// For tests: called at every look at a flag under a scope (about one a row
// band), on the looking thread, before the flag is read; empty ends it. Set
// and cleared only while no kit loop runs under a scope.
void SetLookHook(std::function<void()> hook);

} // namespace ImageKit
