// Measuring and drawing runs of text in a logical font through Pango and
// Cairo: the metrics of the text metric structure, run widths, and glyphs
// laid onto a context's pixels in the text colour. Texts are UTF-8; bytes
// that form no character are shown as U+FFFD.
#pragma once

#include "Platform/Gdi/DeviceContext.h"

#include <string_view>
#include <vector>

struct FontMetrics {
    int height;          // ascent + descent: the cell height
    int ascent;
    int descent;
    int internalLeading; // height - em size
    int externalLeading;
    int aveCharWidth;
    int maxCharWidth;
};

FontMetrics MeasureFont(const LOGFONTA& font);
// The advance width of a run on one line.
int TextWidth(const LOGFONTA& font, std::string_view text, int charExtra);
// The glyph coverage of a run (0 to 255 per pixel) in a box relative to
// the top-left corner of its cell.
struct RunInk {
    int left = 0, top = 0, right = 0, bottom = 0;
    int stride = 0;
    std::vector<unsigned char> coverage;
    int At(int x, int y) const { return coverage[size_t(y - top) * stride + (x - left)]; }
};
RunInk InkOfRun(const LOGFONTA& font, std::string_view text, int charExtra);
// Draws a run with the top of its cell at device (x, y) in a colour,
// touching only the pixels of `area` (device coordinates).
void DrawTextRun(DeviceContext& dc, const LOGFONTA& font, std::string_view text, int x, int y, COLORREF color,
                 const Region& area, int charExtra);
