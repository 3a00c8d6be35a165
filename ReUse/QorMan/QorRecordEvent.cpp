/*
 * Keeps one process-wide event handle under a mutex, so that simultaneous first calls cannot each
 * create a handle.
 */
#include "ReUse/QorMan/QorRecordEvent.h"

#include "Platform/Kernel/KernelHandle.h"
#include "Platform/Kernel/WinSync.h"

#include <mutex>

namespace {

std::mutex g_lock;
HANDLE g_event = nullptr;

} // namespace

HANDLE OpenQorRecordEvent()
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_event)
        g_event = CreateEventA(nullptr, FALSE, FALSE, "QorRecord");
    return g_event;
}

void CloseQorRecordEvent()
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_event)
        CloseHandle(g_event);
    // Null lets a repeated close do nothing.
    g_event = nullptr;
}
