/*
 * Scales a button's picture into its place or, when it is null, records the gap, with position and
 * size turned into a RECT's four edges.
 */
#include "ReUse/GdiplusDrawing/ButtonPicture.h"

#include "Platform/Gdi/TextCheck.h"

void DrawButtonPicture(Gdiplus::Graphics& g, Gdiplus::Image* picture, const Gdiplus::Rect& place, HWND window,
                       const std::string& what)
{
    if (picture) {
        g.DrawImage(picture, place);
        return;
    }
    textcheck::RecordPictureMissing(textcheck::WindowFor(window), what,
                                    RECT{place.X, place.Y, place.X + place.Width, place.Y + place.Height});
}
