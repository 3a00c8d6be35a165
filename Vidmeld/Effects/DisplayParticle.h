// The edge sketch filter: turns a 24-bit picture into an edge drawing. For
// every colour channel it computes the Sobel edge strength of each pixel and
// writes either the inverted strength (dark lines on white, a pencil look)
// or the mean of the strength and the input value.
#pragma once

#include "Platform/Kernel/WinTypes.h"

// One colour channel: rows of one byte per pixel, directly after one another.
struct ImagePlane {
    ImagePlane() = default;
    ~ImagePlane() { delete[] m_pBytes; }
    ImagePlane(const ImagePlane&) = delete;
    ImagePlane& operator=(const ImagePlane&) = delete;

    int m_nRows = 0;
    int m_nCols = 0;
    BYTE* m_pBytes = nullptr;
};

class CDisplayParticle {
public:
    CDisplayParticle() = default;
    ~CDisplayParticle() = default;

    // Filters a buffer of width x height pixels of 3 interleaved bytes in place.
    void ProcessRgb(int width, int height, BYTE* pixels);
    // Fills the output with a new byte array of the input's size.
    void FilterPlane(const ImagePlane& input, ImagePlane& output);

    // FALSE: inverted edge strength; TRUE: half strength plus half input.
    BOOL m_bBlend = FALSE;
};
