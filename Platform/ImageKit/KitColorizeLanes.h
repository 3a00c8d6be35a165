// Colorize's pixel rule over rows of 32-bit pixels: each level through
// tables of doubles, sixteen pixels at a time where the processor has
// AVX-512 with VNNI and VBMI.
#pragma once

#include "Platform/ImageKit/KitImage.h"

#include <array>

namespace ImageKit {

class ColorizeRule {
public:
    // The tables of Colorize (ImageKitFilters.h) for the hue (0..255),
    // saturation (0..255) and blend (0..1), each limited to its range.
    ColorizeRule(int hue, int saturation, float blend);

    // Each of blue, green and red of count pixels (the fourth byte kept)
    // becomes clamp(floor(kept[v] + colours[max + min][c] + 0.5)), added in
    // the doubles, with kept[v] = v (1 - blend) and colours[sum] the colour
    // of lightness sum / 510 times 255 blend. Every choice of lanes gives
    // the same bytes; there are no AVX2 lanes (Avx2 takes the plain loop).
    void Row(BYTE* pixels, size_t count, KitLanes lanes = KitLanes::Widest) const;

    // Whether the wide lanes take this rule: the coefficients fit and their
    // rounding stays within the largest margin that the lanes check.
    bool Wide() const { return m_margin > 0; }

private:
    // Three byte digits of the coefficients (c = 65536 high + 256 middle +
    // low) of a channel's bytes level, min(sum, 255), max(sum - 255, 0) and
    // 1, four to a word.
    struct Digits {
        int high, middle, low;
    };

    void MakeTables(int hue, int saturation, float blend);
    void TakeWideLanes();
    void SortNearLevels(long long a, const long long lower[3], const long long upper[3]);
    void Pixel(BYTE* p) const;
    void WideRow(BYTE* pixels, size_t count) const;

    std::array<double, 511 * 3> m_colours; // blue, green, red for each sum
    std::array<double, 256> m_kept;
    // The rule's doubles, for the lanes to take a level again.
    double m_saturation = 0, m_xFactor = 0, m_blend = 0;
    int m_parts[3] = {}; // which part of the colour each channel takes
    Digits m_digits[3] = {};
    int m_margin = 0; // in steps of 2^-22; 0 when the wide lanes are not taken
    // By sum mod 128: the levels near an edge below it are taken again.
    std::array<BYTE, 128> m_nearAgain{};
};

} // namespace ImageKit
