// The calling thread's stop flag of the kit's long loops.
#include "Platform/ImageKit/KitStop.h"

namespace ImageKit {

namespace {
thread_local const std::atomic<bool>* t_stopFlag = nullptr;
}

bool Stopped()
{
    const std::atomic<bool>* flag = t_stopFlag;
    return flag && flag->load(std::memory_order_relaxed);
}

StopScope::StopScope(const std::atomic<bool>& flag) : m_previous(t_stopFlag) { t_stopFlag = &flag; }

StopScope::~StopScope() { t_stopFlag = m_previous; }

} // namespace ImageKit
