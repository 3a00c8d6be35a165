// A private virtual X display for tests that show real windows: starts
// Xvfb on a free display number, points DISPLAY at it for the process and
// stops it at the end (killed when it does not end at once). Tools such as
// xdotool run against it by argument vector.
#pragma once

#include "tests/support/ProcessRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace testfiles {

class XvfbDisplay {
public:
    // Xvfb chooses a free display number itself and tells it once it takes
    // connections, so tests started at once never share a display.
    XvfbDisplay(int width, int height)
    {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> args{"Xvfb", "-displayfd", "1", "-screen", "0",
                                      std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten",
                                      "tcp"};
        m_pid = SpawnTool(std::move(args), true, {STDOUT_FILENO, pipeFds[1]});
        close(pipeFds[1]);
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_pid && number.find('\n') == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd readable{pipeFds[0], POLLIN, 0};
            if (left.count() <= 0 || poll(&readable, 1, int(left.count())) <= 0)
                break;
            char buffer[32];
            const ssize_t count = read(pipeFds[0], buffer, sizeof buffer);
            if (count <= 0)
                break;
            number.append(buffer, size_t(count));
        }
        close(pipeFds[0]);
        if (number.find('\n') == std::string::npos || number.find_first_not_of("0123456789\n") != std::string::npos)
            return;
        m_name = ":" + number.substr(0, number.find('\n'));
        m_ready = true;
        setenv("DISPLAY", m_name.c_str(), 1);
    }
    ~XvfbDisplay()
    {
        EndTool(m_pid);
        unsetenv("DISPLAY");
    }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool Ready() const { return m_ready; }
    const std::string& Name() const { return m_name; }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = 0;
    bool m_ready = false;
    std::string m_name;
};

} // namespace testfiles
