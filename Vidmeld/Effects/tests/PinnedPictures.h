// Pictures of the caption and callout drawings: fonts pinned to the
// Liberation and DejaVu families through a fontconfig file of the test's
// own (set before the first text is laid out), pictures saved as PNG in
// the test's working folder (the build folder) and compared with a kept
// reference within a tolerance.
#pragma once

#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"

#include "Platform/GdiPlus/GdiPlus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace pinned {

// Writes the fontconfig file and points FONTCONFIG_FILE at it, once per
// process, in a folder removed at the process's exit; call before anything
// lays out text (a static object of the test does).
inline void PinFonts()
{
    static const bool pinned = [] {
        namespace fs = std::filesystem;
        static const pid_t owner = ::getpid();
        static const std::string folder =
            (fs::temp_directory_path() / ("vidmeld-pinned-fonts-" + std::to_string(owner))).string();
        fs::create_directories(folder + "/cache");
        const std::string file = folder + "/fonts.conf";
        std::ofstream out(file);
        out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
            << "  <dir>/usr/share/fonts/truetype/liberation</dir>\n"
            << "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
            << "  <cachedir>" << folder << "/cache</cachedir>\n"
            << "  <alias><family>serif</family><prefer><family>Liberation Serif</family></prefer></alias>\n"
            << "  <alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>\n"
            << "  <alias><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>\n"
            << "</fontconfig>\n";
        out.close();
        ::setenv("FONTCONFIG_FILE", file.c_str(), 1);
        // A forked child that ends through exit leaves the folder to its parent.
        std::atexit([] {
            if (::getpid() == owner) {
                std::error_code ignored;
                std::filesystem::remove_all(folder, ignored);
            }
        });
        return true;
    }();
    (void)pinned;
}

struct FontPin {
    FontPin() { PinFonts(); }
};

inline Gdiplus::ARGB At(Gdiplus::Bitmap& bitmap, int x, int y)
{
    Gdiplus::Color c;
    bitmap.GetPixel(x, y, &c);
    return c.GetValue();
}

// The reference pictures kept beside the tests.
inline std::string ReferencePath(const std::string& name)
{
    // The source tree's shared test data lie in tests/data at its top.
    const char* shared = std::getenv("VIDMELD_TEST_DATA");
    std::filesystem::path top = shared ? std::filesystem::path(shared).parent_path().parent_path()
                                       : std::filesystem::absolute(__FILE__).parent_path().parent_path().parent_path().parent_path();
    return (top / "Vidmeld" / "Effects" / "tests" / "data" / name).string();
}

// Saves the picture as name in the working folder and compares it with the
// kept reference of that name: at most 0.5% of the pixels may differ by
// more than 48 in a channel (text antialiasing moves with the library
// versions). Without a reference the picture becomes it.
inline void SaveAndCompare(Gdiplus::Bitmap& picture, const std::string& name)
{
    ASSERT_TRUE(SaveImageFile(&picture, "image/png", CString(name.c_str())));
    const std::string reference = ReferencePath(name);
    if (!std::filesystem::exists(reference)) {
        std::filesystem::create_directories(std::filesystem::path(reference).parent_path());
        std::filesystem::copy_file(name, reference);
        GTEST_SKIP() << "kept " << reference << " as the new reference";
    }
    std::u16string wide(reference.begin(), reference.end());
    Gdiplus::Bitmap kept(wide.c_str());
    ASSERT_EQ(kept.GetLastStatus(), Gdiplus::Ok);
    ASSERT_EQ(kept.GetWidth(), picture.GetWidth());
    ASSERT_EQ(kept.GetHeight(), picture.GetHeight());
    const int w = int(picture.GetWidth()), h = int(picture.GetHeight());
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Gdiplus::ARGB a = At(picture, x, y), b = At(kept, x, y);
            for (int shift = 0; shift < 32; shift += 8) {
                const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
                if (d > 48 || d < -48) {
                    ++differing;
                    break;
                }
            }
        }
    EXPECT_LE(differing, w * h / 200) << name << " differs from " << reference;
}

} // namespace pinned
