/*
 * Exercises screen capture, bitmap file writing, DIB blocks, cropping and clipboard helpers
 * against a screen held in memory. The fixture paints that screen before each test with colours
 * worked out from x and y, so one pixel of a result tells which screen point it came from. Most
 * tests make a bitmap from the painted screen, pass it to the function under test, then read back
 * pixels, file bytes or sizes. Saved files are also read by an outside tool, so that a mistake
 * shared by writer and test would still show. Bitmaps belong to the test that asked for them until
 * a list or the clipboard takes them over.
 */
#include "ReUse/GdiDrawing/ScreenCapture.h"
#include "ReUse/GdiDrawing/tests/BitmapPixel.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Window/BasicControls.h"

#include "tests/support/ProcessRun.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

using testfiles::Bytes;
using testfiles::I32At;
using testfiles::ReadBytes;
using testfiles::TempFolder;
using testfiles::WriteBytes;

namespace {

// Each pixel of the screen coloured by its position.
COLORREF ScreenColour(int x, int y) { return RGB(x & 0xFF, y & 0xFF, (x + y) & 0xFF); }

SIZE SizeOf(HBITMAP bitmap)
{
    // Zeroed first, so a failed GetObjectA reports 0 by 0 instead of stray values.
    BITMAP info{};
    EXPECT_NE(0, GetObjectA(bitmap, sizeof(info), &info));
    return SIZE{info.bmWidth, info.bmHeight};
}

// What an outside reader sees in a picture file: "width height", or empty.
std::string OutsideSize(const CString& path)
{
    // The format has no line break, so the text can be compared exactly, as in "3 5".
    testfiles::ToolOutput output =
        testfiles::RunToolCapturing({"identify", "-format", "%w %h", path.GetString()}, STDOUT_FILENO);
    return output.status == 0 ? output.text : "";
}

class ScreenCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The size comes before the painting. At 320 columns the colours repeat after 256: (300,
        // 200) gives RGB(44, 200, 244), the same as (44, 200).
        SetMemoryScreenSize(320, 240);
        HDC screen = GetDC(nullptr);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                SetPixelV(screen, x, y, ScreenColour(x, y));
        ReleaseDC(nullptr, screen);
    }

    // A display-compatible bitmap of the given size painted by position.
    static HBITMAP Painted(int width, int height)
    {
        // Starting at (0, 0) makes bitmap pixel (x, y) carry ScreenColour(x, y). The size must fit
        // the screen or the capture is cut; the caller deletes the bitmap.
        RECT r{0, 0, width, height};
        return CaptureScreen(&r, FALSE);
    }

    TempFolder m_folder;
};

// A rectangle is cut to the 320 by 240 screen, not shifted or padded. {-10, -10, 100, 50} keeps
// columns 0 to 99, so it is 100 wide and not 110; {300, 200, 400, 300} keeps 320 - 300 = 20 by 240
// - 200 = 40.
TEST_F(ScreenCapture, CaptureIsCutAtTheScreenEdges)
{
    struct Case {
        RECT rect;
        LONG width, height;
        POINT origin; // the screen point at the bitmap's (0, 0)
    } cases[] = {
        {{-10, -10, 100, 50}, 100, 50, {0, 0}},
        {{300, 200, 400, 300}, 20, 40, {300, 200}},
        {{10, 20, 30, 25}, 20, 5, {10, 20}},
    };
    for (const Case& c : cases) {
        RECT r = c.rect;
        HBITMAP bitmap = CaptureScreen(&r, TRUE);
        ASSERT_NE(nullptr, bitmap);
        const SIZE size = SizeOf(bitmap);
        EXPECT_EQ(c.width, size.cx);
        EXPECT_EQ(c.height, size.cy);
        EXPECT_EQ(ScreenColour(c.origin.x, c.origin.y), PixelOf(bitmap, 0, 0));
        // The last pixel catches a shifted or stretched copy that the first one would miss. In the
        // second case it is (319, 239), the screen's own last pixel.
        EXPECT_EQ(ScreenColour(c.origin.x + c.width - 1, c.origin.y + c.height - 1),
                  PixelOf(bitmap, c.width - 1, c.height - 1));
        DeleteObject(bitmap);
    }
    // No width, bottom above top, and wholly right of the screen: nothing is left to capture, so
    // there is no bitmap.
    for (RECT r : {RECT{5, 5, 5, 50}, RECT{5, 50, 60, 10}, RECT{400, 0, 500, 10}})
        EXPECT_EQ(nullptr, CaptureScreen(&r, FALSE));
    EXPECT_EQ(nullptr, CaptureScreen(nullptr, FALSE));
}

TEST_F(ScreenCapture, DibBlocksHoldTopDownRowsAndAreReused)
{
    // The fixture's 320 by 240 screen would cut the 640 by 480 capture.
    SetMemoryScreenSize(640, 480);
    HBITMAP bitmap = Painted(640, 480);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // The two corners get unequal colour parts, so both the row order and the byte order within a
    // pixel can be read from the block.
    SetPixelV(dc, 0, 0, RGB(1, 2, 3));
    SetPixelV(dc, 639, 479, RGB(4, 5, 6));
    // GetDIBits requires that the bitmap is not selected into a device context, so it is taken out
    // before the DIB is made.
    SelectObject(dc, old);
    DeleteDC(dc);

    BITMAPFILEHEADER header{};
    void* block = nullptr;
    HGLOBAL handle = nullptr;
    ASSERT_TRUE(GetBitmapDib(bitmap, &header, &block, &handle));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(24, DisplayBitmapBits()) << "the memory screen has 32 bits";
    // A 40-byte header plus 480 rows of 640 * 3 = 1920 bytes. 1920 divides by 4, so no row is
    // padded. The file size below adds the 14-byte file header, which is not in the block.
    EXPECT_EQ(40u + 921600u, GlobalSize(handle));
    // Copies of the packed header's fields (no references into it).
    const WORD type = header.bfType;
    const DWORD fileSize = header.bfSize, pixelOffset = header.bfOffBits;
    EXPECT_EQ(0x4D42, type);
    EXPECT_EQ(921654u, fileSize);
    EXPECT_EQ(54u, pixelOffset);
    const BITMAPINFOHEADER* info = static_cast<const BITMAPINFOHEADER*>(block);
    EXPECT_EQ(-480, info->biHeight);
    const BYTE* pixels = static_cast<const BYTE*>(block) + 40;
    EXPECT_EQ((Bytes{3, 2, 1}), Bytes(pixels, pixels + 3)) << "the top row comes first";
    // The last pixel starts at 479 * 1920 + 639 * 3 = 921597.
    EXPECT_EQ((Bytes{6, 5, 4}), Bytes(pixels + 921597, pixels + 921600));

    // The next frame of the same size goes into the same block.
    void* first = block;
    HGLOBAL firstHandle = handle;
    ASSERT_TRUE(GetBitmapDib(bitmap, &header, &block, &handle));
    EXPECT_EQ(first, block);
    EXPECT_EQ(firstHandle, handle);

    // A block too small for the frame is replaced.
    HGLOBAL small = GlobalAlloc(GHND, 100);
    // GHND memory is movable and has no fixed address until locked, and the call takes both the
    // address and the handle.
    void* smallBlock = GlobalLock(small);
    ASSERT_TRUE(GetBitmapDib(bitmap, &header, &smallBlock, &small));
    // The call has put the new block's handle into small, so the unlock and free below act on the
    // replacement.
    EXPECT_GE(GlobalSize(small), 40u + 921600u);
    GlobalUnlock(small);
    GlobalFree(small);
    GlobalUnlock(handle);
    GlobalFree(handle);
    DeleteObject(bitmap);
}

TEST_F(ScreenCapture, SavedBitmapFilesReadBackOutside)
{
    HBITMAP bitmap = Painted(3, 5);
    ASSERT_TRUE(SaveBitmapFile(bitmap, m_folder.File("a.bmp")));
    const Bytes file = ReadBytes(m_folder.File("a.bmp"));
    ASSERT_EQ(54u + 12u * 5u, file.size()) << "3 pixels of 24 bits pad to 12 bytes";
    // Offsets in the file: 2 is the file size, 10 the start of the pixels, 22 the height.
    EXPECT_EQ(int32_t(file.size()), I32At(file, 2));
    EXPECT_EQ(54, I32At(file, 10));
    EXPECT_EQ(5, I32At(file, 22)) << "bottom-up rows";
    const size_t bottomRow = 54;
    // Rows run bottom-up, so the first stored row is y = 4. ScreenColour(0, 4) is RGB(0, 4, 4),
    // stored blue first as 4, 4, 0.
    const COLORREF c = ScreenColour(0, 4);
    EXPECT_EQ((Bytes{GetBValue(c), GetGValue(c), GetRValue(c)}), Bytes(&file[bottomRow], &file[bottomRow + 3]));
    EXPECT_EQ("3 5", OutsideSize(m_folder.File("a.bmp")));

    ASSERT_TRUE(SaveBitmapFile(bitmap, m_folder.File("b.bmp"), 8));
    // 54 header bytes and 256 entries of 4 bytes put the pixels at 1078.
    EXPECT_EQ(1078, I32At(ReadBytes(m_folder.File("b.bmp")), 10)) << "a 1,024-byte colour table";
    EXPECT_EQ("3 5", OutsideSize(m_folder.File("b.bmp")));

    // A missing folder makes the save fail, and it is not created on the way.
    EXPECT_FALSE(SaveBitmapFile(bitmap, m_folder.File("none/c.bmp")));
    EXPECT_FALSE(testfiles::fs::exists(m_folder.Path() / "none"));
    DeleteObject(bitmap);

    ASSERT_TRUE(SaveScreenToBitmapFile(64, 48, m_folder.File("screen.bmp")));
    EXPECT_EQ("64 48", OutsideSize(m_folder.File("screen.bmp")));
}

TEST_F(ScreenCapture, WriteBmpFileKeepsTheCallersPixels)
{
    // The sizes follow the byte count passed in, not the 4 by 4 dimensions: with no pixels the
    // file is the 54 header bytes alone.
    ASSERT_TRUE(WriteBmpFile(m_folder.File("empty.bmp"), 4, 4, 32, nullptr, 0));
    Bytes empty = ReadBytes(m_folder.File("empty.bmp"));
    ASSERT_EQ(54u, empty.size());
    EXPECT_EQ(54, I32At(empty, 2));

    Bytes pixels(2 * 3 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = BYTE(i);
    // A negative height means top-down rows. It is stored as given and the 24 bytes are neither
    // turned over nor reordered.
    ASSERT_TRUE(WriteBmpFile(m_folder.File("top.bmp"), 2, -3, 32, pixels.data(), int(pixels.size())));
    const Bytes file = ReadBytes(m_folder.File("top.bmp"));
    EXPECT_EQ(-3, I32At(file, 22));
    EXPECT_EQ(pixels, Bytes(file.begin() + 54, file.end()));
    EXPECT_EQ("2 3", OutsideSize(m_folder.File("top.bmp")));
    EXPECT_FALSE(WriteBmpFile(m_folder.File("none/x.bmp"), 2, 3, 32, pixels.data(), int(pixels.size())));
}

TEST_F(ScreenCapture, AppendedBitmapsCountTheirBlock)
{
    WriteBytes(m_folder.File("frames.bin"), Bytes(100, 7));
    HBITMAP bitmap = Painted(2, 2);
    ASSERT_TRUE(AppendBitmapToFile(m_folder.File("frames.bin"), &bitmap));
    const Bytes file = ReadBytes(m_folder.File("frames.bin"));
    ASSERT_EQ(174u, file.size());
    // The new data follows the 100 old bytes. A 2 by 2 bitmap has two rows of 6 bytes padded to 8,
    // so its file is 54 + 16 = 70 bytes; the count in front includes its own 4 bytes, giving 74.
    EXPECT_EQ(74, I32At(file, 100));
    EXPECT_EQ('B', file[104]);
    EXPECT_EQ(70, I32At(file, 106));
    DeleteObject(bitmap);
}

TEST_F(ScreenCapture, CopiesCropsAndLists)
{
    HBITMAP source = Painted(50, 40);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, source);
    RECT area{10, 5, 30, 20};
    for (BOOL dib : {TRUE, FALSE}) {
        HBITMAP copy = CopyDCToBitmap(dc, &area, dib);
        ASSERT_NE(nullptr, copy);
        BITMAP info{};
        GetObjectA(copy, sizeof(info), &info);
        EXPECT_EQ(20, info.bmWidth);
        EXPECT_EQ(15, info.bmHeight);
        if (dib) {
            EXPECT_EQ(24, info.bmBitsPixel);
        }
        EXPECT_EQ(ScreenColour(10, 5), PixelOf(copy, 0, 0)) << dib;
        DeleteObject(copy);
    }
    // A bitmap can be in only one memory device context at a time, so source is released before it
    // is cropped.
    SelectObject(dc, old);
    DeleteDC(dc);

    // The left edge is cut to 0, so the part is 20 wide and not 25, and its first pixel is source
    // (0, 10).
    RECT crop{-5, 10, 20, 30};
    HBITMAP part = CropBitmap(source, &crop);
    ASSERT_NE(nullptr, part);
    EXPECT_EQ(20, SizeOf(part).cx);
    EXPECT_EQ(20, SizeOf(part).cy);
    EXPECT_EQ(ScreenColour(0, 10), PixelOf(part, 0, 0));
    RECT empty{5, 5, 5, 9};
    EXPECT_EQ(nullptr, CropBitmap(source, &empty));
    EXPECT_EQ(nullptr, CropBitmap(nullptr, &crop));

    CArray<HBITMAP, HBITMAP> list;
    list.Add(source);
    list.Add(part);
    // The list call deletes the bitmaps themselves, so neither source nor part may be deleted
    // again here.
    EXPECT_EQ(2, DeleteBitmapList(list));
    EXPECT_EQ(0, GetObjectA(source, 0, nullptr)) << "the bitmaps are gone";
}

} // namespace

TEST_F(ScreenCapture, ClipboardHelpersHandTheBitmapToTheClipboard)
{
    // Cut at the left edge, this is 40 by 20 starting at (0, 10); pixel (3, 4) is therefore screen
    // point (3, 14).
    RECT r{-5, 10, 40, 30};
    HBITMAP fromScreen = CaptureRectToClipboard(nullptr, &r, FALSE);
    ASSERT_TRUE(fromScreen);
    EXPECT_EQ(SizeOf(fromScreen).cx, 40);
    EXPECT_EQ(PixelOf(fromScreen, 3, 4), ScreenColour(3, 14));

    // From a source bitmap, onto the clipboard (which then owns the copy).
    CBitmap source;
    // The CBitmap owns the attached handle and deletes it when it goes out of scope.
    source.Attach(Painted(100, 100));
    HBITMAP copied = CaptureRectToClipboard(&source, &r, TRUE);
    ASSERT_TRUE(copied);
    EXPECT_EQ(PixelOf(copied, 3, 4), ScreenColour(3, 14));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(GetClipboardData(CF_BITMAP), copied);
    CloseClipboard();

    // From here the clipboard owns fromScreen, so the test does not delete it; EmptyClipboard
    // below releases it.
    ASSERT_TRUE(SetClipboardBitmap(fromScreen));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(GetClipboardData(CF_BITMAP), fromScreen);
    EmptyClipboard();
    CloseClipboard();

    RECT empty{5, 5, 5, 9};
    EXPECT_EQ(CaptureRectToClipboard(nullptr, &empty, TRUE), nullptr);
}
