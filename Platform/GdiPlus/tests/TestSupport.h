// Helpers of the GDI+ layer's tests: a per-process temporary folder, test
// pictures, pixel comparison and running an outside image reader.
#pragma once

#include "Platform/GdiPlus/GdiPlus.h"

#include "tests/support/ProcessRun.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace gdiplus_test {

// A folder under /tmp for one test, removed afterwards.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = "/tmp/vidmeld-gdiplus-" + std::to_string(getpid()) + "-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()))
            m_path = buffer.data();
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

inline bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

// The encoder class id of a MIME type from the encoder list.
inline CLSID EncoderFor(const char16_t* mime)
{
    UINT count = 0, size = 0;
    Gdiplus::GetImageEncodersSize(&count, &size);
    std::vector<BYTE> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, size, codecs);
    for (UINT i = 0; i < count; ++i)
        if (std::u16string_view(codecs[i].MimeType) == mime)
            return codecs[i].Clsid;
    return CLSID{};
}

// A picture with colour ramps, every alpha value and a few flat areas.
inline std::unique_ptr<Gdiplus::Bitmap> TestPicture(int width, int height, Gdiplus::PixelFormat format,
                                                    bool translucent)
{
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(width, height, format);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            BYTE a = translucent ? static_cast<BYTE>((x * 7 + y * 13) & 0xFF) : 255;
            BYTE r = static_cast<BYTE>(x * 255 / std::max(1, width - 1));
            BYTE g = static_cast<BYTE>(y * 255 / std::max(1, height - 1));
            BYTE b = static_cast<BYTE>((x * 3 + y * 5) & 0xFF);
            if (x < width / 4 && y < height / 4)
                r = g = b = 40; // a flat area
            bitmap->SetPixel(x, y, Gdiplus::Color(a, r, g, b));
        }
    }
    return bitmap;
}

inline Gdiplus::ARGB PixelAt(Gdiplus::Bitmap& bitmap, int x, int y)
{
    Gdiplus::Color c;
    bitmap.GetPixel(x, y, &c);
    return c.GetValue();
}

// The first pixel where two pictures differ, or an empty text.
inline std::string FirstDifference(Gdiplus::Bitmap& a, Gdiplus::Bitmap& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return "sizes differ";
    for (UINT y = 0; y < a.GetHeight(); ++y)
        for (UINT x = 0; x < a.GetWidth(); ++x)
            if (PixelAt(a, x, y) != PixelAt(b, x, y)) {
                char text[96];
                std::snprintf(text, sizeof(text), "at (%u, %u): %08X vs %08X", x, y, PixelAt(a, x, y),
                              PixelAt(b, x, y));
                return text;
            }
    return "";
}

// Peak signal-to-noise ratio of the colour channels, in decibels.
inline double Psnr(Gdiplus::Bitmap& a, Gdiplus::Bitmap& b)
{
    double sum = 0;
    size_t count = 0;
    for (UINT y = 0; y < a.GetHeight(); ++y)
        for (UINT x = 0; x < a.GetWidth(); ++x) {
            Gdiplus::ARGB p = PixelAt(a, x, y), q = PixelAt(b, x, y);
            for (int shift = 0; shift < 24; shift += 8) {
                double d = double((p >> shift) & 0xFF) - double((q >> shift) & 0xFF);
                sum += d * d;
                ++count;
            }
        }
    double mse = sum / double(count);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// What a program wrote to its standard output, without the closing line
// breaks; empty when it cannot be run or fails.
inline std::string RunProgram(const std::vector<std::string>& argv)
{
    testfiles::ToolOutput output = testfiles::RunToolCapturing(argv, STDOUT_FILENO);
    if (output.status != 0)
        return "";
    while (!output.text.empty() && (output.text.back() == '\n' || output.text.back() == '\r'))
        output.text.pop_back();
    return output.text;
}

// Little-endian 16- and 32-bit values appended to a file being built.
inline void Put16(std::vector<BYTE>& out, UINT v)
{
    out.push_back(BYTE(v));
    out.push_back(BYTE(v >> 8));
}

inline void Put32(std::vector<BYTE>& out, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(BYTE(v >> (8 * i)));
}

} // namespace gdiplus_test
