// Device contexts on windows. A window context draws on the backing store
// of the window's top-level window, with device coordinates starting at the
// window's client area (or, for a whole-window context, at its corner),
// limited to the part of the window that shows.
#pragma once

#include "Platform/Gdi/DeviceContext.h"
#include "Platform/Window/WindowState.h"

class WindowDC : public DeviceContext {
public:
    // `room`: the part of the window its ancestors let show, whatever is
    // painted now (the text check's room).
    WindowDC(HWND window, std::shared_ptr<Surface> store, POINT origin, SIZE extent, Region visible, RECT room);
    ~WindowDC() override;

    Surface* Target() override { return m_target.get(); }
    RECT Bounds() override { return m_bounds; }
    RECT Extent() override { return m_room; }
    HWND OwnerWindow() const override { return m_window; }
    HWND Window() const { return m_window; }

private:
    HWND m_window;
    std::shared_ptr<Surface> m_store;
    POINT m_origin; // of the device coordinates in the store
    Region m_visible;
    RECT m_bounds;
    RECT m_room;
    std::unique_ptr<Surface> m_target;
    std::unique_ptr<Surface> m_snapshot; // set when drawing on a copy
};

namespace winsys {

// Opens a context on a window (user lock held); `limit` further restricts
// it, in the context's device coordinates.
HDC OpenWindowDC(Window* w, bool wholeWindow, bool clipChildren, bool clipSiblings, const Region* limit);

} // namespace winsys
