// Graph data out of a picture of a plotted curve: for every pixel column
// the lowest and highest pixel of the curve (grey below a threshold, or an
// exact colour), mapped to the axis ranges (linear or base-10 logarithmic),
// as tab-separated text lines ended by "\r\n".
#pragma once

#include "Platform/Gdi/WinGdi.h"
#include "Platform/ImageKit/KitImage.h"

#include <string>

struct GraphDataSettings {
    COLORREF matchColour = 0;
    BYTE grayMode = 1;
    BYTE outMinMax = 1;
    BYTE outAverage = 1;
    BYTE logX = 0;
    BYTE logY = 0;
    float yMax = 100.0f;
    float yMin = 0.0f;
    float xMin = 0.0f;
    float xMax = 100.0f;
    BYTE threshold = 200;
};

struct GraphData {
    std::string text;
    int points = 0;
};

// The header line and one line per column where the curve was found (kit
// rows count from the bottom). The ranges must suit the axes (see
// GraphRangeError).
GraphData ExtractGraphData(const ImageKit::KitImage& picture, const GraphDataSettings& settings);
// The message for a logarithmic axis whose range is not above 0; null when
// the ranges suit.
const char* GraphRangeError(const GraphDataSettings& settings);
