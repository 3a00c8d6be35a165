// Starting other programs from tests and benchmarks: by argument vector,
// with the current environment, never through a shell.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testfiles {

// One standard stream of a started program sent to a descriptor of ours.
struct StreamCapture {
    int stream = -1; // STDOUT_FILENO or STDERR_FILENO; -1 for none
    int fd = -1;
};

// Starts a program and returns its process id (0 when it could not
// start). `quiet` sends its standard input, output and error to /dev/null,
// except the stream that `capture` sends to its descriptor.
inline pid_t SpawnTool(std::vector<std::string> arguments, bool quiet, StreamCapture capture = {})
{
    if (arguments.empty())
        return 0;
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        for (int stream : {STDOUT_FILENO, STDERR_FILENO})
            if (stream != capture.stream)
                posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", O_WRONLY, 0);
    }
    if (capture.stream >= 0)
        posix_spawn_file_actions_adddup2(&actions, capture.fd, capture.stream);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

// A wait status as the waits below give it: the exit code, 128 + the
// signal that ended the program, or -1.
inline int ToolStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// Waits for a started program: its exit code, 128 + the signal that ended
// it, or -1 when it cannot be waited for.
inline int WaitForTool(pid_t pid)
{
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    return waited == pid ? ToolStatus(status) : -1;
}

// What the bounded waits give for a program that was still running at the
// limit (and was killed).
constexpr int kToolTimedOut = -2;

// Waits at most `limit` for a started program; one still running then is
// killed and reaped, and the answer is kToolTimedOut. Otherwise as
// WaitForTool.
inline int WaitForToolWithin(pid_t pid, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t waited = waitpid(pid, &status, WNOHANG);
        if (waited == pid)
            return ToolStatus(status);
        if (waited < 0 && errno != EINTR)
            return -1;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            WaitForTool(pid);
            return kToolTimedOut;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Ends a started program: SIGTERM, and SIGKILL when it has not ended
// within `grace`. Its status as WaitForToolWithin gives it.
inline int EndTool(pid_t pid, std::chrono::milliseconds grace = std::chrono::seconds(5))
{
    if (pid <= 0)
        return -1;
    kill(pid, SIGTERM);
    return WaitForToolWithin(pid, grace);
}

// Runs a program to its end and returns its status as WaitForTool does
// (-1 when it could not start).
inline int RunTool(std::vector<std::string> arguments, bool quiet = true)
{
    const pid_t pid = SpawnTool(std::move(arguments), quiet);
    return pid == 0 ? -1 : WaitForTool(pid);
}

// Runs a program for at most `limit`: its status as WaitForToolWithin gives
// it (-1 when it could not start).
inline int RunToolWithin(std::vector<std::string> arguments, std::chrono::milliseconds limit, bool quiet = true)
{
    const pid_t pid = SpawnTool(std::move(arguments), quiet);
    return pid == 0 ? -1 : WaitForToolWithin(pid, limit);
}

struct ToolOutput {
    int status = -1; // as RunTool returns it
    std::string text;
};

// Runs a program to its end and keeps what it wrote to `stream`
// (STDOUT_FILENO or STDERR_FILENO); its other streams go to /dev/null.
// With a limit above 0 a program still running at the limit is killed
// (status kToolTimedOut, the text it wrote so far).
inline ToolOutput RunToolCapturing(std::vector<std::string> arguments, int stream,
                                   std::chrono::milliseconds limit = std::chrono::milliseconds(0))
{
    ToolOutput output;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return output;
    const pid_t pid = SpawnTool(std::move(arguments), true, {stream, pipeFds[1]});
    close(pipeFds[1]);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool late = false;
    char buffer[16384];
    while (pid != 0) {
        if (limit.count() > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd readable{pipeFds[0], POLLIN, 0};
            const int ready = left.count() > 0 ? poll(&readable, 1, int(left.count())) : 0;
            if (ready == 0) {
                late = true;
                break;
            }
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
        }
        const ssize_t count = read(pipeFds[0], buffer, sizeof buffer);
        if (count > 0)
            output.text.append(buffer, static_cast<size_t>(count));
        else if (count == 0 || errno != EINTR)
            break;
    }
    close(pipeFds[0]);
    if (pid != 0 && late) {
        kill(pid, SIGKILL);
        WaitForTool(pid);
        output.status = kToolTimedOut;
    } else if (pid != 0) {
        output.status = WaitForTool(pid);
    }
    return output;
}

// Whether an installed program (Debian's ffmpeg, ffprobe) answers
// "-version": asked once per test process and program, since each start
// of those tools costs a quarter of a second of loading.
inline bool ToolAnswers(const std::string& program)
{
    static std::mutex lock;
    static std::map<std::string, bool> answered;
    std::lock_guard<std::mutex> hold(lock);
    auto found = answered.find(program);
    if (found == answered.end())
        found = answered.emplace(program, RunTool({program, "-version"}) == 0).first;
    return found->second;
}

} // namespace testfiles
