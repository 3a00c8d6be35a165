// A stop request for the kit's long loops. A thread runs kit operations
// under a StopScope over a flag that another thread may set; the long loops
// (per-pixel tables, convolutions, blurs, window filters) ask Stopped()
// between row bands and end early once it is set, leaving the picture part
// done: the caller drops a picture whose run was stopped. Without a scope
// nothing stops.
#pragma once

#include <atomic>

namespace ImageKit {

// Rows between two looks at the flag in the loops that go row by row.
constexpr int kStopBand = 64;

namespace detail {
inline thread_local const std::atomic<bool>* t_stopFlag = nullptr;
}

// True when the calling thread's run was asked to stop.
inline bool Stopped()
{
    const std::atomic<bool>* flag = detail::t_stopFlag;
    return flag && flag->load(std::memory_order_relaxed);
}

// Ties the calling thread's kit loops to the flag while it lives.
class StopScope {
public:
    explicit StopScope(const std::atomic<bool>& flag) : m_previous(detail::t_stopFlag) { detail::t_stopFlag = &flag; }
    ~StopScope() { detail::t_stopFlag = m_previous; }
    StopScope(const StopScope&) = delete;
    StopScope& operator=(const StopScope&) = delete;

private:
    const std::atomic<bool>* m_previous;
};

} // namespace ImageKit
