// The watcher of SIGTERM and SIGINT (TerminationSignals.h).
#include "Vidmeld/Shell/TerminationSignals.h"

#include "Platform/Window/WinUser.h"

#include <atomic>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <thread>

namespace {

std::atomic<bool> g_requested{false};
std::atomic<bool> g_stop{false};

// The watcher thread. Should the process end through exit() while it runs
// (a library ending the process), it is stopped and joined at its next
// tick rather than left joinable, which would end the process abnormally.
struct WatcherThread {
    std::thread thread;
    void Stop()
    {
        g_stop = true;
        if (!thread.joinable())
            return;
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
    ~WatcherThread() { Stop(); }
} g_watcher;

sigset_t TerminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

void Watch(DWORD mainThread)
{
    const sigset_t set = TerminationSet();
    const timespec tick{0, 100 * 1000 * 1000}; // so that a stop is seen
    bool delivered = true;
    while (!g_stop) {
        if (sigtimedwait(&set, nullptr, &tick) >= 0) {
            g_requested = true;
            delivered = false;
        }
        // Until the main thread has a message queue the post fails: again
        // at the next tick.
        if (!delivered)
            delivered = PostThreadMessageA(mainThread, WM_QUIT, 0, 0) != FALSE;
    }
}

} // namespace

bool WatchTerminationSignals(DWORD mainThread)
{
    const sigset_t set = TerminationSet();
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
        return false;
    g_stop = false;
    try {
        g_watcher.thread = std::thread(Watch, mainThread);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void StopWatchingTerminationSignals() { g_watcher.Stop(); }

bool TerminationRequested() { return g_requested; }
