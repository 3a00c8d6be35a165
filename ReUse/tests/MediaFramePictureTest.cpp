// The unfinished frame-picture loader: it runs no transcoder, removes a
// stale file named by the tick count from the folder and gives no picture.
#include "ReUse/MediaManager.h"

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/WinClock.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

using namespace testfiles;

TEST(MediaFramePicture, RemovesTheStaleNumberedFileAndGivesNoPicture)
{
    VirtualClock clock;
    SetPlatformClock(&clock);
    clock.Advance(12345);
    TempFolder folder;
    const CString stale = folder.File("12345.dat");
    {
        Gdiplus::Bitmap picture(8, 8, PixelFormat32bppARGB);
        ASSERT_TRUE(SaveImageFile(&picture, "image/png", stale));
    }
    const CString other = folder.File("12346.dat");
    WriteBytes(other, Bytes(4, 1));
    std::unique_ptr<Gdiplus::Image> result(CMediaManager::LoadFramePicture("unused", folder.Folder(), 7, 1000));
    EXPECT_EQ(result, nullptr);
    EXPECT_FALSE(std::filesystem::exists(HostSpelling(stale)));
    EXPECT_TRUE(std::filesystem::exists(HostSpelling(other)));
    // Nothing there and a folder that does not exist: no picture, no harm.
    EXPECT_EQ(CMediaManager::LoadFramePicture("", folder.Folder(), 0, 0), nullptr);
    EXPECT_EQ(CMediaManager::LoadFramePicture("", folder.File("missing"), 0, 0), nullptr);
    SetPlatformClock(nullptr);
}

} // namespace
