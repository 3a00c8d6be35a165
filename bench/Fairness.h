// Whether the two sides of a benchmark pair did the same work, checked on
// their outputs inside the run: pixels equal or within a stated PSNR, the
// same bytes, the same codec settings read back from both files, the same
// number of items. A pair whose outputs differ beyond its bound shows
// "unlike work" in place of its ratio. Also how each pair treats start-up
// (on both sides, on neither, or the tool's empty run subtracted and shown).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

namespace paired {

// What a pair's check found, and what it compared (shown in the label).
struct Likeness {
    bool alike = false;
    std::string what;
};

inline std::string Decimal(double value, int digits = 1)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

// Peak signal-to-noise ratio of two runs of 8-bit samples in dB; infinite
// when they are equal.
inline double Psnr(const uint8_t* a, const uint8_t* b, size_t count)
{
    double squares = 0;
    for (size_t i = 0; i < count; ++i) {
        const double d = double(a[i]) - double(b[i]);
        squares += d * d;
    }
    if (squares == 0 || count == 0)
        return INFINITY;
    return 10 * std::log10(255.0 * 255.0 * double(count) / squares);
}

// Two pictures' samples: alike when equal or at least `minDb` apart (0
// asks for equal samples).
inline Likeness SamePixels(const void* a, size_t aBytes, const void* b, size_t bBytes, double minDb,
                           std::string_view what = "pixels")
{
    std::string name(what);
    if (!a || !b || aBytes != bBytes || aBytes == 0)
        return {false, name + ": sizes " + std::to_string(aBytes) + " and " + std::to_string(bBytes)};
    const double db = Psnr(static_cast<const uint8_t*>(a), static_cast<const uint8_t*>(b), aBytes);
    if (std::isinf(db))
        return {true, name + " equal"};
    const bool alike = minDb > 0 && db >= minDb;
    return {alike, name + " " + Decimal(db) + " dB (bound " + Decimal(minDb) + ")"};
}

inline Likeness SamePixels(std::string_view a, std::string_view b, double minDb, std::string_view what = "pixels")
{
    return SamePixels(a.data(), a.size(), b.data(), b.size(), minDb, what);
}

inline Likeness SameBytes(std::string_view a, std::string_view b, std::string_view what = "bytes")
{
    std::string name(what);
    if (a.empty() && b.empty())
        return {false, name + ": both empty"};
    if (a == b)
        return {true, "same " + name + " (" + std::to_string(a.size()) + ")"};
    return {false, name + " differ (" + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ")"};
}

inline Likeness SameCount(long long a, long long b, std::string_view what)
{
    std::string name(what);
    if (a == b && a > 0)
        return {true, std::to_string(a) + " " + name + " each"};
    return {false, name + " " + std::to_string(a) + " and " + std::to_string(b)};
}

// Settings read back from both sides' outputs (codec options, a JPEG's
// sampling and quality), compared as text.
inline Likeness SameSettings(const std::string& a, const std::string& b, std::string_view what)
{
    std::string name(what);
    if (a.empty() || b.empty())
        return {false, name + " not found (\"" + a + "\", \"" + b + "\")"};
    if (a == b)
        return {true, name + " " + (a.size() > 40 ? "equal" : a)};
    return {false, name + " \"" + a + "\" and \"" + b + "\""};
}

// Two measures (durations, sizes) within `tolerance` of each other.
inline Likeness Near(double a, double b, double tolerance, std::string_view what)
{
    std::string name(what);
    const bool alike = std::fabs(a - b) <= tolerance;
    return {alike, name + " " + Decimal(a, 3) + " and " + Decimal(b, 3) + (alike ? "" : " (apart)")};
}

// The blue, green and red samples of `pixels` 32-bit pixels, the fourth
// byte left out (one side's may be unset where both are opaque).
inline std::string ColoursOf(const void* bgra, size_t pixels)
{
    std::string colours(3 * pixels, '\0');
    const auto* p = static_cast<const uint8_t*>(bgra);
    for (size_t i = 0; i < pixels; ++i)
        colours[3 * i] = char(p[4 * i]), colours[3 * i + 1] = char(p[4 * i + 1]), colours[3 * i + 2] = char(p[4 * i + 2]);
    return colours;
}

// Every check alike; the label lists them all.
inline Likeness AllOf(std::initializer_list<Likeness> checks)
{
    Likeness all{true, ""};
    for (const Likeness& check : checks) {
        all.alike = all.alike && check.alike;
        all.what += (all.what.empty() ? "" : ", ") + check.what;
    }
    all.alike = all.alike && checks.size() > 0;
    return all;
}

// A whole file's bytes (empty when it cannot be read).
inline std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A JPEG stream's chroma sampling and quality, read back from its frame
// header and its first quantisation table: "4:2:0 q90" (the quality the
// standard luminance table was scaled by; "custom table" when none fits).
inline std::string JpegSettings(std::string_view jpeg)
{
    static const int kNatural[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19,  26,  58,  60,  55,
                                     14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29,  51,  87,  80,  62,
                                     18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64,  81,  104, 113, 92,
                                     49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99};
    static const int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    const auto byte = [&](size_t at) { return at < jpeg.size() ? int(uint8_t(jpeg[at])) : -1; };
    std::string sampling;
    int luma[64] = {};
    bool haveTable = false;
    size_t at = 2;
    if (byte(0) != 0xFF || byte(1) != 0xD8)
        return {};
    while (at + 4 <= jpeg.size() && byte(at) == 0xFF) {
        const int marker = byte(at + 1);
        const size_t length = size_t(byte(at + 2) << 8 | byte(at + 3));
        const size_t body = at + 4, end = at + 2 + length;
        if (length < 2 || end > jpeg.size())
            break;
        if (marker == 0xDB) {
            for (size_t p = body; p < end;) {
                const int precision = byte(p) >> 4, table = byte(p) & 15;
                ++p;
                for (int k = 0; k < 64; ++k, p += precision ? 2 : 1) {
                    const int value = precision ? (byte(p) << 8 | byte(p + 1)) : byte(p);
                    if (table == 0)
                        luma[k] = value;
                }
                haveTable = haveTable || table == 0;
            }
        } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            const int components = byte(body + 5);
            const int first = byte(body + 7), other = components > 1 ? byte(body + 10) : first;
            const int h = (first >> 4) / std::max(1, other >> 4), v = (first & 15) / std::max(1, other & 15);
            sampling = components == 1 ? "grey" : h == 2 && v == 2 ? "4:2:0" : h == 2 && v == 1 ? "4:2:2"
                                                : h == 1 && v == 1 ? "4:4:4" : "other sampling";
        } else if (marker == 0xDA) {
            break;
        }
        at = end;
    }
    if (sampling.empty() || !haveTable)
        return {};
    for (int quality = 1; quality <= 100; ++quality) {
        const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
        bool fits = true;
        for (int k = 0; k < 64 && fits; ++k)
            fits = luma[k] == std::clamp((kNatural[kZigzag[k]] * scale + 50) / 100, 1, 255);
        if (fits)
            return sampling + " q" + std::to_string(quality);
    }
    return sampling + " custom table";
}

// The option line x264 writes into the streams it encodes (empty when the
// bytes hold none).
inline std::string X264Options(std::string_view bytes)
{
    const size_t at = bytes.find("options: ");
    if (at == std::string_view::npos)
        return {};
    const size_t end = bytes.find('\0', at);
    return std::string(bytes.substr(at + 9, end == std::string_view::npos ? std::string_view::npos : end - at - 9));
}

// Where each side's start-up is: inside both sides' times (each starts a
// process), on neither (both run warm in this process), or measured on the
// tool's side by its empty run and subtracted (the subtracted time shown).
enum class Startup { Both, Neither, Subtracted };

inline const char* StartupText(Startup startup)
{
    return startup == Startup::Both ? "start-up on both sides"
           : startup == Startup::Neither ? "start-up on neither side"
                                         : "tool's start-up subtracted";
}

// What a pair shows: its ratio only over alike work.
struct Verdict {
    bool showRatio = false;
    std::string label;
};

inline Verdict Judge(const Likeness& likeness, Startup startup)
{
    if (!likeness.alike)
        return {false, "unlike work: " + likeness.what};
    return {true, "alike: " + likeness.what + "; " + StartupText(startup)};
}

} // namespace paired
