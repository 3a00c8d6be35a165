// Ends a test program that hangs: when a guarded section has not finished
// within its limit, says which section and at what step it stopped, kills
// the outside programs it was given (an Xvfb, say) and ends the process
// with a failure, so that a run of the suite never waits for it forever.
#pragma once

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace testfiles {

class Watchdog {
public:
    Watchdog(std::string what, std::chrono::seconds limit)
        : m_what(std::move(what)), m_thread([this, limit] { Watch(limit); })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_lock);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // What the section does now: named in the message when it hangs.
    void Step(std::string step)
    {
        std::lock_guard lock(m_lock);
        m_step = std::move(step);
    }
    // A started program to kill before the process ends.
    void Guard(pid_t pid)
    {
        std::lock_guard lock(m_lock);
        if (pid > 0)
            m_guarded.push_back(pid);
    }

private:
    void Watch(std::chrono::seconds limit)
    {
        std::unique_lock lock(m_lock);
        if (m_done.wait_for(lock, limit, [this] { return m_finished; }))
            return;
        std::fprintf(stderr, "\nwatchdog: %s did not finish within %lld s (at: %s); the test fails\n", m_what.c_str(),
                     static_cast<long long>(limit.count()), m_step.empty() ? "-" : m_step.c_str());
        std::fflush(stderr);
        for (pid_t pid : m_guarded)
            kill(pid, SIGKILL);
        std::_Exit(125);
    }

    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_finished = false;
    std::string m_what;
    std::string m_step;
    std::vector<pid_t> m_guarded;
    std::thread m_thread;
};

} // namespace testfiles
