// Writes that fail part-way: a body run in a child process whose files may
// not grow past a limit (SIGXFSZ ignored, so that a write past the limit
// fails with EFBIG instead of ending the process). Programs the body
// starts inherit the limit.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testfiles {

// Sets the limit for this process (and what it starts); 0 lifts it back to
// the hard limit. The old soft limit goes to *previous when given.
inline bool LimitFileSize(rlim_t bytes, rlim_t* previous = nullptr)
{
    struct rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    if (previous)
        *previous = limit.rlim_cur;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, nullptr);
    limit.rlim_cur = bytes == 0 ? limit.rlim_max : bytes;
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// Runs body in a child process, with the file-size limit when limit is not
// 0, and gives its result (0 to 125), 128 + a signal that ended it, or -1
// when it could not start or did not end within the seconds given (it is
// then killed). The child ends without running exit handlers.
inline int RunInChild(const std::function<int()>& body, rlim_t limit, int seconds)
{
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        int result = 125;
        if (limit == 0 || LimitFileSize(limit))
            result = body();
        _exit(result);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

} // namespace testfiles
