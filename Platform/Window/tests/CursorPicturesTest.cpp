// Cursor and icon pictures: system pictures, cursor images with hotspots,
// the icon-information round trip and drawing into device contexts.
#include "Platform/Gdi/WinGdi.h"
#include "Platform/Window/BasicControls.h"
#include "Platform/Window/Cursors.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/TestDriver.h"
#include "Platform/Window/WinUser.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 32-bit memory context filled with one colour.
struct Canvas {
    // A canvas owns its context and its bitmap and frees both in the destructor, so it must not be
    // copied.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap;
    // The bitmap the context held at first, kept so that the destructor can put it back.
    HGDIOBJ old;
    Canvas(int w, int h, COLORREF fill)
    {
        // A new memory context holds a monochrome bitmap, and a bitmap made compatible with it
        // would be monochrome too. The screen context supplies the colour format.
        HDC screen = GetDC(nullptr);
        bitmap = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bitmap);
        HBRUSH brush = CreateSolidBrush(fill);
        RECT all{0, 0, w, h};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }
    ~Canvas()
    {
        // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
        // first.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

// One cursor image as a cursor file holds it: hotspot words, then a
// 2 x 2 32-bit DIB (double height for the mask) whose alpha is set.
std::vector<BYTE> CursorImage(WORD hotX, WORD hotY)
{
    // Each word is stored low byte first: a hotspot of (1, 0) becomes the bytes 1, 0, 0, 0.
    std::vector<BYTE> bits{BYTE(hotX), BYTE(hotX >> 8), BYTE(hotY), BYTE(hotY >> 8)};
    const DWORD header[] = {40, 2, 4};
    // Writes the header size, width and height low byte first, so 40 becomes 40, 0, 0, 0 whatever
    // the byte order of the machine.
    for (DWORD v : header)
        for (int i = 0; i < 4; ++i)
            bits.push_back(BYTE(v >> (8 * i)));
    const BYTE rest[] = {1, 0, 32, 0}; // planes, bits
    bits.insert(bits.end(), rest, rest + 4);
    // Twenty bytes are written so far. The other 24 bytes of the header become zero, which among
    // other things means uncompressed pixels.
    bits.resize(4 + 40, 0);
    // Bottom-up rows: the bottom row red and clear, the top row blue and green, opaque.
    const BYTE pixels[] = {0, 0, 255, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 255, 0, 255};
    // Each pixel is blue, green, red, alpha, so 0, 0, 255, 255 is opaque red. The 16 bytes bring
    // the size from 44 to 60.
    bits.insert(bits.end(), pixels, pixels + sizeof(pixels));
    // A mask row of two one-bit pixels is padded to four bytes. The mask is zero throughout, so
    // the clear pixel can be told by its alpha alone. The whole image is 68 bytes.
    bits.resize(bits.size() + 8, 0); // the mask: two rows of four bytes
    return bits;
}

} // namespace

TEST(CursorPicturesTest, SystemArrowDrawsBlackOutlineWhiteBodyAndLeavesTheRestAlone)
{
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    Canvas canvas(40, 40, RGB(255, 0, 0));
    // Zero width and height without DI_DEFAULTSIZE draw the picture at its own size, so its pixel
    // (0, 0) lands on (10, 10).
    ASSERT_TRUE(DrawIconEx(canvas.dc, 10, 10, arrow, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(GetPixel(canvas.dc, 10, 10), RGB(0, 0, 0));       // the tip
    EXPECT_EQ(GetPixel(canvas.dc, 11, 13), RGB(255, 255, 255)); // inside
    EXPECT_EQ(GetPixel(canvas.dc, 20, 10), RGB(255, 0, 0));     // clear part
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(arrow, &info));
    // FALSE marks a cursor; for an icon this field would be TRUE.
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 0u);
    // GetIconInfo hands out new bitmaps that belong to the caller. The arrow itself is shared by
    // the system and is not destroyed.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
}

TEST(CursorPicturesTest, SystemHandAndIconsHavePictures)
{
    // Cursors and icons share one handle type, so a single list and a single lookup serve both.
    for (HICON icon : {LoadCursorA(nullptr, IDC_HAND), LoadIconA(nullptr, IDI_ERROR),
                       LoadIconA(nullptr, IDI_INFORMATION), LoadIconA(nullptr, IDI_WARNING)}) {
        auto picture = GetCursorPicture(icon);
        ASSERT_TRUE(picture);
        EXPECT_GT(picture->width, 8);
        // One value per pixel and no padding between rows. The width is widened to size_t before
        // the multiplication.
        EXPECT_EQ(picture->argb.size(), size_t(picture->width) * picture->height);
    }
    // The index is row 16, column 3 of a picture 32 wide. The value reads as alpha FF, red C4,
    // green 2B, blue 1C.
    EXPECT_EQ(GetCursorPicture(LoadIconA(nullptr, IDI_ERROR))->argb[16 * 32 + 3], 0xFFC42B1Cu);
}

TEST(CursorPicturesTest, CursorImageKeepsHotspotPixelsAndAlpha)
{
    std::vector<BYTE> image = CursorImage(1, 0);
    // FALSE asks for a cursor, which is why the data must begin with the hotspot words. The zero
    // sizes keep the image at 2 x 2.
    HCURSOR cursor = CreateIconFromResourceEx(image.data(), DWORD(image.size()), FALSE, 0x30000, 0, 0, 0);
    ASSERT_TRUE(cursor);
    auto picture = GetCursorPicture(cursor);
    ASSERT_EQ(picture->width, 2);
    ASSERT_EQ(picture->height, 2);
    EXPECT_EQ(picture->hotspot.x, 1);
    // The image holds its rows bottom-up but the picture is top-down, so the blue and green stored
    // last come first here and the red stored first is at index 2.
    EXPECT_EQ(picture->argb[0], 0xFF0000FFu); // top-left: blue
    EXPECT_EQ(picture->argb[1], 0xFF00FF00u);
    EXPECT_EQ(picture->argb[2], 0xFFFF0000u);
    // Just the alpha is checked, because the colour of a clear pixel does not show.
    EXPECT_EQ(picture->argb[3] >> 24, 0u);

    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(cursor, &info));
    EXPECT_EQ(info.xHotspot, 1u);
    // The information carries the hotspot and the kind as well as both bitmaps, so the copy must
    // match in pixels, alpha and hotspot.
    HCURSOR copy = CreateIconIndirect(&info);
    ASSERT_TRUE(copy);
    EXPECT_EQ(GetCursorPicture(copy)->argb, picture->argb);
    EXPECT_EQ(GetCursorPicture(copy)->hotspot.x, 1);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);

    // Read as an image, these bytes give a header size of 0x07070707 instead of 40, and no cursor
    // is made from them.
    std::vector<BYTE> junk(60, 7);
    EXPECT_EQ(CreateIconFromResourceEx(junk.data(), DWORD(junk.size()), FALSE, 0x30000, 0, 0, 0), nullptr);
}

TEST(CursorPicturesTest, MaskAndImageFlagsDrawTheirPartOnly)
{
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    Canvas mask(20, 20, RGB(255, 0, 0));
    // The mask replaces what is on the canvas: black where the arrow is opaque, white where it is
    // clear. No red is left at either tested pixel.
    DrawIconEx(mask.dc, 0, 0, arrow, 0, 0, 0, nullptr, DI_MASK);
    EXPECT_EQ(GetPixel(mask.dc, 0, 0), RGB(0, 0, 0));        // opaque
    EXPECT_EQ(GetPixel(mask.dc, 10, 0), RGB(255, 255, 255)); // clear
    Canvas scaled(40, 40, RGB(255, 0, 0));
    // The arrow's own size is 12 x 19, so 24 x 38 doubles it both ways and its tip pixel also
    // covers column 1.
    DrawIconEx(scaled.dc, 0, 0, arrow, 24, 38, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(GetPixel(scaled.dc, 1, 0), RGB(0, 0, 0)); // doubled: the tip is 2 x 2
}

TEST(CursorPicturesTest, CursorInfoReportsTheCursorSetAndItsPosition)
{
    HCURSOR hand = LoadCursorA(nullptr, IDC_HAND);
    SetCursor(hand);
    SetCursorPos(300, 200);
    CURSORINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetCursorInfo(&info));
    EXPECT_EQ(info.hCursor, hand);
    EXPECT_EQ(info.ptScreenPos.x, 300);
    EXPECT_EQ(info.ptScreenPos.y, 200);
    EXPECT_TRUE(info.flags & CURSOR_SHOWING);
    // The size field must match the structure, so a value of 4 makes the call fail.
    info.cbSize = 4;
    EXPECT_FALSE(GetCursorInfo(&info));
}

TEST(CursorPicturesTest, IconStaticsAndIconButtonsShowTheirPicture)
{
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    // A plain TEST has no window fixture, so the test makes its own driver.
    WindowTestDriver driver;
    HWND parent = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                  nullptr, nullptr);
    HWND label = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_ICON | SS_CENTERIMAGE, 0, 0, 48, 48,
                                 parent, nullptr, nullptr, nullptr);
    HWND button = CreateWindowExA(0, "Button", "", WS_CHILD | WS_VISIBLE | BS_ICON, 100, 0, 48, 48, parent, nullptr,
                                  nullptr, nullptr);
    SendMessageA(label, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, IDI_ERROR)), 0);
    SendMessageA(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(LoadIconA(nullptr, IDI_INFORMATION)));
    WindowPicture picture;
    ASSERT_TRUE(RenderWindow(parent, &picture));
    // A 32-pixel picture centred in 48 pixels starts at 8, so (24, 12) is its middle column, four
    // rows below its top edge. The button starts at x 100, which puts the matching point at 124.
    EXPECT_EQ(picture.Pixel(24, 12), RGB(0xC4, 0x2B, 0x1C));  // the error disc, centred
    EXPECT_EQ(picture.Pixel(124, 12), RGB(0x1F, 0x5F, 0xBF)); // the information disc
    // Destroying the parent destroys the label and the button with it.
    DestroyWindow(parent);
}
