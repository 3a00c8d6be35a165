// The calling thread's stop flag of the kit's long loops, and the tests'
// hook on its looks.
#include "Platform/ImageKit/KitStop.h"

#include <utility>

namespace ImageKit {

namespace {
thread_local const std::atomic<bool>* t_stopFlag = nullptr;
std::function<void()> g_lookHook;
std::atomic<bool> g_hooked{false};
}

bool Stopped()
{
    const std::atomic<bool>* flag = t_stopFlag;
    if (!flag)
        return false;
    if (g_hooked.load(std::memory_order_acquire))
        g_lookHook();
    return flag->load(std::memory_order_relaxed);
}

void SetLookHook(std::function<void()> hook)
{
    g_hooked = false;
    g_lookHook = std::move(hook);
    g_hooked = bool(g_lookHook);
}

StopScope::StopScope(const std::atomic<bool>& flag) : m_previous(t_stopFlag) { t_stopFlag = &flag; }

StopScope::~StopScope() { t_stopFlag = m_previous; }

} // namespace ImageKit
