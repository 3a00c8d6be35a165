// Pictures of windows without a display: a top-level window with its
// children and the windows it owns, composed as the screen would show them,
// or a child window cut out of its top-level window's picture.
#pragma once

#include "Platform/Window/WinUser.h"

#include <vector>

struct WindowPicture {
    int width = 0;
    int height = 0;
    POINT origin{0, 0};      // screen position of the picture's top-left pixel
    std::vector<BYTE> rgba;  // top-down rows of red, green, blue, alpha

    // The colour at a picture point; alpha 0 where no window shows.
    COLORREF Pixel(int x, int y) const;
    BYTE Alpha(int x, int y) const;
    // The colour at a screen point.
    COLORREF PixelAtScreen(POINT screen) const { return Pixel(screen.x - origin.x, screen.y - origin.y); }
};

// Paints what is pending first (UpdateWindow), then composes. Pixels outside
// window regions stay transparent; layered windows blend with their alpha.
bool RenderWindow(HWND window, WindowPicture* picture);
// One top-level window with its children only (no owned windows, no
// layered alpha), painted first; what a display shows in its own window.
bool RenderWindowAlone(HWND window, WindowPicture* picture);
// The visible top-level windows composed over the desktop colour, as the
// screen shows them without a display; 32-bit top-down rows. Nothing is
// painted first: each window shows its backing store as it is. With no
// window showing, the rows keep what was drawn on the screen.
void ComposeScreen(BYTE* bits, int width, int height, int stride);
// The composed screen (as ComposeScreen) cut to a screen rectangle: what
// shows of a window with the popups and menus over it. False when the
// rectangle lies off the screen.
bool RenderScreenArea(const RECT& area, WindowPicture* picture);
// Writes an RGBA PNG file (a host path).
bool SavePicturePng(const WindowPicture& picture, const char* path);
bool SaveWindowPng(HWND window, const char* path);
