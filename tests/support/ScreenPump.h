// For tests that drive real windows on a display: serve this thread's
// messages and present the windows until a condition holds, and read a
// pixel of the screen.
#pragma once

#include "Platform/Afx/AfxWin.h"
#include "Platform/Window/Presentation.h"

#include <chrono>
#include <thread>

namespace testwindows {

// Serves messages (through the class library's pre-translation) and
// presents the windows every 10 ms until done() or the limit; done().
template <typename Done>
bool PumpUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!AfxPreTranslateMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        PresentNow();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

inline COLORREF ScreenPixel(int x, int y)
{
    HDC screen = GetDC(nullptr);
    const COLORREF c = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return c;
}

} // namespace testwindows
