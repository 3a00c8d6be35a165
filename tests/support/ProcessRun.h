// Starting other programs from tests and benchmarks: by argument vector,
// with the current environment, never through a shell.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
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

// Waits for a started program: its exit code, 128 + the signal that ended
// it, or -1 when it cannot be waited for.
inline int WaitForTool(pid_t pid)
{
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited != pid)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// Runs a program to its end and returns its status as WaitForTool does
// (-1 when it could not start).
inline int RunTool(std::vector<std::string> arguments, bool quiet = true)
{
    const pid_t pid = SpawnTool(std::move(arguments), quiet);
    return pid == 0 ? -1 : WaitForTool(pid);
}

struct ToolOutput {
    int status = -1; // as RunTool returns it
    std::string text;
};

// Runs a program to its end and keeps what it wrote to `stream`
// (STDOUT_FILENO or STDERR_FILENO); its other streams go to /dev/null.
inline ToolOutput RunToolCapturing(std::vector<std::string> arguments, int stream)
{
    ToolOutput output;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return output;
    const pid_t pid = SpawnTool(std::move(arguments), true, {stream, pipeFds[1]});
    close(pipeFds[1]);
    char buffer[16384];
    while (pid != 0) {
        const ssize_t count = read(pipeFds[0], buffer, sizeof buffer);
        if (count > 0)
            output.text.append(buffer, static_cast<size_t>(count));
        else if (count == 0 || errno != EINTR)
            break;
    }
    close(pipeFds[0]);
    if (pid != 0)
        output.status = WaitForTool(pid);
    return output;
}

} // namespace testfiles
