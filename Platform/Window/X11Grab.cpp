#include "Platform/Window/X11Grab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {
std::mutex g_lock;
Display* g_display = nullptr;

// Xlib's default handler ends the process on a protocol error; a failed
// grab only fails.
int IgnoreError(Display*, XErrorEvent*) { return 0; }
} // namespace

bool OpenX11Grab()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_display) {
        XSetErrorHandler(IgnoreError);
        g_display = XOpenDisplay(nullptr);
    }
    return g_display != nullptr;
}

void CloseX11Grab()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_display)
        XCloseDisplay(g_display);
    g_display = nullptr;
}

bool GrabX11Screen(BYTE* bits, int width, int height, int stride)
{
    return GrabX11Area(0, 0, bits, width, height, stride);
}

bool GrabX11Area(int left, int top, BYTE* bits, int width, int height, int stride)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_display || left < 0 || top < 0)
        return false;
    XWindowAttributes root{};
    if (!XGetWindowAttributes(g_display, DefaultRootWindow(g_display), &root))
        return false;
    for (int y = 0; y < height; ++y) // what the display does not cover shows black
        std::memset(bits + static_cast<ptrdiff_t>(y) * stride, 0, static_cast<size_t>(width) * 4);
    width = std::min(width, root.width - left);
    height = std::min(height, root.height - top);
    if (width <= 0 || height <= 0)
        return true;
    XImage* image = XGetImage(g_display, DefaultRootWindow(g_display), left, top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->blue_mask == 0xFF;
    for (int y = 0; y < height; ++y) {
        BYTE* row = bits + static_cast<ptrdiff_t>(y) * stride;
        if (direct) {
            std::memcpy(row, image->data + static_cast<ptrdiff_t>(y) * image->bytes_per_line,
                        static_cast<size_t>(width) * 4);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const unsigned long v = XGetPixel(image, x, y);
            auto channel = [v](unsigned long mask) {
                if (!mask)
                    return BYTE(0);
                int shift = 0;
                while (!((mask >> shift) & 1))
                    ++shift;
                const unsigned long max = mask >> shift;
                return static_cast<BYTE>(((v & mask) >> shift) * 255 / max);
            };
            row[x * 4] = channel(image->blue_mask);
            row[x * 4 + 1] = channel(image->green_mask);
            row[x * 4 + 2] = channel(image->red_mask);
            row[x * 4 + 3] = 0;
        }
    }
    XDestroyImage(image);
    return true;
}
