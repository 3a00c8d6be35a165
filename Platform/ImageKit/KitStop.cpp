// The calling thread's stop flag of the kit's long loops.
#include "Platform/ImageKit/KitStop.h"

namespace ImageKit {

namespace {
thread_local const std::atomic<bool>* t_stopFlag = nullptr;
thread_local long long t_looks = 0;
}

bool Stopped()
{
    ++t_looks;
    const std::atomic<bool>* flag = t_stopFlag;
    return flag && flag->load(std::memory_order_relaxed);
}

StopScope::StopScope(const std::atomic<bool>& flag) : m_previous(t_stopFlag), m_firstLook(t_looks)
{
    t_stopFlag = &flag;
}

StopScope::~StopScope() { t_stopFlag = m_previous; }

long long StopScope::Looks() const { return t_looks - m_firstLook; }

} // namespace ImageKit
