/*
 * Fills the screen's pixels from an installed display grabber, or composes the windows in memory
 * when none is set or the grab fails.
 */
#include "Platform/Window/ScreenSource.h"

#include "Platform/Window/HeadlessRender.h"

#include <atomic>

namespace {
std::atomic<DisplayGrabber> g_grabber{nullptr};
}

void SetDisplayGrabber(DisplayGrabber grabber) { g_grabber.store(grabber); }

namespace winsys {

void RefreshScreen(BYTE* bits, int width, int height, int stride)
{
    // Loaded once, so a grabber removed by another thread cannot turn null between the test and
    // the call.
    DisplayGrabber grab = g_grabber.load();
    if (grab && grab(bits, width, height, stride))
        return;
    ComposeScreen(bits, width, height, stride);
}

} // namespace winsys
