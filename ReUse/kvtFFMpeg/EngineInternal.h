// Helpers shared by the engine's sources (not part of its interface).
#pragma once

#include <cerrno>
#include <string>
#include <utility>

extern "C" {
#include <libavutil/error.h>
}

struct FFApi;

// A codec's or filter's "not now, feed or drain first".
constexpr int kTryAgain = AVERROR(EAGAIN);

// Thrown where the published tool would end the process; caught by the
// engine's entry points, which free the run and return -status.
struct EngineExit {
    int status;
};

// Runs a function when the scope ends, unless dismissed.
template <class F>
class ScopeExit {
public:
    explicit ScopeExit(F&& f) : m_f(std::forward<F>(f)) {}
    ~ScopeExit()
    {
        if (m_active)
            m_f();
    }
    void Dismiss() { m_active = false; }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F m_f;
    bool m_active = true;
};
template <class F>
ScopeExit(F&&) -> ScopeExit<F>;

// The library's description of an error code (128 characters at most).
std::string ErrorText(const FFApi& api, int error);

// A file name of the command line as the libraries take it: Windows-style
// paths (with "\" or a drive letter) are mapped to host paths; host paths,
// protocols ("pipe:", "http://...") and device names pass unchanged.
std::string EngineFilePath(const char* name);
