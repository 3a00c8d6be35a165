// The picture of a button or tile that the program draws itself (toolbar
// buttons, caption buttons, menu buttons): drawn into its place, or, where
// the button has none to show, reported to the text check of tests, since a
// user sees an empty button.
#pragma once

#include "Platform/GdiPlus/GdiPlus.h"

#include <string>

// Draws `picture` into `place`; a null picture paints nothing and is
// recorded for `window` as a button (named `what`) without its picture.
void DrawButtonPicture(Gdiplus::Graphics& g, Gdiplus::Image* picture, const Gdiplus::Rect& place, HWND window,
                       const std::string& what);
