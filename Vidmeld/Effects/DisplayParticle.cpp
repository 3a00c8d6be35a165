/*
 * Splits interleaved pixels into three planes, runs each through the same edge filter and writes
 * the result back over the channel it came from. The channels do not influence one another, so
 * edges come out coloured where they differ. Both planes live for one pass of the channel loop and
 * free their arrays in their destructors.
 */
#include "Vidmeld/Effects/DisplayParticle.h"

#include <cmath>
#include <cstddef>

void CDisplayParticle::ProcessRgb(int width, int height, BYTE* pixels)
{
    if (width <= 0 || height <= 0 || pixels == nullptr)
        return;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (int channel = 0; channel < 3; ++channel) {
        ImagePlane input;
        input.m_nRows = height;
        input.m_nCols = width;
        input.m_pBytes = new BYTE[count];
        for (size_t i = 0; i < count; ++i)
            input.m_pBytes[i] = pixels[i * 3 + channel];
        ImagePlane output;
        FilterPlane(input, output);
        for (size_t i = 0; i < count; ++i)
            pixels[i * 3 + channel] = output.m_pBytes[i];
    }
}

void CDisplayParticle::FilterPlane(const ImagePlane& input, ImagePlane& output)
{
    const int rows = input.m_nRows;
    const int cols = input.m_nCols;
    // Input and output must be different planes: the output's old array is freed here, before the
    // input is read.
    delete[] output.m_pBytes;
    output.m_nRows = rows;
    output.m_nCols = cols;
    output.m_pBytes = new BYTE[static_cast<size_t>(rows > 0 ? rows : 0) * static_cast<size_t>(cols > 0 ? cols : 0)];

    const BYTE* in = input.m_pBytes;
    auto at = [&](int x, int y) { return static_cast<int>(in[static_cast<size_t>(y) * cols + x]); };
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            int strength = 0;
            // Border pixels lack a full 3 x 3 neighbourhood, so their strength stays 0: they
            // become 255 when inverted and about half the input when blended.
            if (x > 0 && y > 0 && x < cols - 1 && y < rows - 1) {
                const int gx = -at(x - 1, y - 1) + at(x + 1, y - 1) - 2 * at(x - 1, y) + 2 * at(x + 1, y) -
                               at(x - 1, y + 1) + at(x + 1, y + 1);
                const int gy = at(x - 1, y - 1) + 2 * at(x, y - 1) + at(x + 1, y - 1) - at(x - 1, y + 1) -
                               2 * at(x, y + 1) - at(x + 1, y + 1);
                // Each gradient lies within -1020..1020, so the root can exceed a byte: gx = 300
                // and gy = 400 give 500, which is capped to 255.
                strength = static_cast<int>(std::sqrt(static_cast<double>(gx * gx + gy * gy)));
                if (strength > 255)
                    strength = 255;
            }
            // Fractions are cut off: strength 200 blended with input 101 gives 150.5, stored as
            // 150.
            const int value = m_bBlend ? static_cast<int>(0.5 * strength + 0.5 * at(x, y)) : 255 - strength;
            output.m_pBytes[static_cast<size_t>(y) * cols + x] = static_cast<BYTE>(value);
        }
    }
}
