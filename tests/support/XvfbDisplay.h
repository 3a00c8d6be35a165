// A private virtual X display for tests that show real windows: starts
// Xvfb on a free display number, points DISPLAY at it for the process and
// stops it at the end. Tools such as xdotool run against it by argument
// vector.
#pragma once

#include "tests/support/ProcessRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testfiles {

class XvfbDisplay {
public:
    XvfbDisplay(int width, int height)
    {
        for (int number = 90 + getpid() % 50; number < 200 && !m_pid; ++number) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            if (std::filesystem::exists(socket) || std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
                continue;
            m_name = ":" + std::to_string(number);
            std::vector<std::string> args{"Xvfb", m_name, "-screen", "0",
                                          std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten",
                                          "tcp"};
            m_pid = SpawnTool(std::move(args), true);
            if (!m_pid)
                return;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!std::filesystem::exists(socket) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            m_ready = std::filesystem::exists(socket);
        }
        if (m_ready)
            setenv("DISPLAY", m_name.c_str(), 1);
    }
    ~XvfbDisplay()
    {
        if (m_pid) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        unsetenv("DISPLAY");
    }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool Ready() const { return m_ready; }
    const std::string& Name() const { return m_name; }

private:
    pid_t m_pid = 0;
    bool m_ready = false;
    std::string m_name;
};

} // namespace testfiles
