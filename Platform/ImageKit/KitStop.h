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

    // How often the thread's loops looked at the flag under this scope:
    // about one look a row band, so it tells how far a run went.
    long long Looks() const;

private:
    const std::atomic<bool>* m_previous;
    long long m_firstLook;
};

} // namespace ImageKit
