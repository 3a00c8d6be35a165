// Writes that fail part-way: a body run in a child process whose files may
// not grow past a limit (SIGXFSZ ignored, so that a write past the limit
// fails with EFBIG instead of ending the process). Programs the body
// starts inherit the limit. And writes that fail at their last step: a
// process whose renames all fail.
#pragma once

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// Makes every rename of this process (and of what it starts) fail with
// EACCES from now on, so that a file written beside its target cannot take
// its place. Meant for a child (RunInChild); false when the kernel refuses.
inline bool FailRenames()
{
#if defined(__x86_64__)
    constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
#ifdef __NR_rename
    constexpr uint32_t kRename = __NR_rename;
#else
    constexpr uint32_t kRename = __NR_renameat;
#endif
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kRename, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EACCES & SECCOMP_RET_DATA)),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// The names of this process's threads other than its main thread.
inline std::vector<std::string> OtherThreadsOfThisProcess()
{
    std::vector<std::string> names;
    std::error_code error;
    const std::string main = std::to_string(getpid());
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().filename() == main)
            continue;
        std::ifstream comm(it->path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    return names;
}

// Starts body in a child process, with the file-size limit when limit is
// not 0; the child's id, or -1 when it could not start. The child ends
// without running exit handlers. Only a process of one thread forks: a
// child forked beside other threads may wait forever for a lock one of them
// held (the allocator's, the C library's). Threads still ending by
// themselves are waited for, at most 20 s; a test that leaves a thread
// running (a decoder's, a library's pool) fails here.
inline pid_t StartChild(const std::function<int()>& body, rlim_t limit)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<std::string> threads = OtherThreadsOfThisProcess();
    for (; !threads.empty() && std::chrono::steady_clock::now() < until; threads = OtherThreadsOfThisProcess())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!threads.empty()) {
        std::string others;
        for (const std::string& name : threads)
            others += (others.empty() ? "" : ", ") + name;
        ADD_FAILURE() << "a child process would start beside other threads of the test program (" << others
                      << "), and might wait forever for a lock one of them holds";
        return -1;
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        int result = 125;
        if (limit == 0 || LimitFileSize(limit))
            result = body();
        _exit(result);
    }
    return pid < 0 ? -1 : pid;
}

// Waits for a child until the deadline and gives its result (0 to 125),
// 128 + a signal that ended it, or -1 when it is not there or did not end
// in time (it is then killed).
inline int WaitForChild(pid_t pid, std::chrono::steady_clock::time_point deadline)
{
    if (pid < 0)
        return -1;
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

// Runs body in a child process (see StartChild) and gives its result as
// WaitForChild does, waiting at most the seconds given.
inline int RunInChild(const std::function<int()>& body, rlim_t limit, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    return WaitForChild(StartChild(body, limit), deadline);
}

// Runs the bodies side by side, each in a child process, and gives their
// results in order, waiting at most the seconds given for them all. The
// children are forked one after another from the calling thread: a child
// forked while another thread of this process held a lock (the sanitizer's
// allocator's, the C library's) would wait for it forever.
inline std::vector<int> RunInChildren(const std::vector<std::function<int()>>& bodies, rlim_t limit, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::vector<pid_t> children;
    for (const std::function<int()>& body : bodies)
        children.push_back(StartChild(body, limit));
    std::vector<int> results;
    for (pid_t pid : children)
        results.push_back(WaitForChild(pid, deadline));
    return results;
}

} // namespace testfiles
