// Headless pictures of windows: composition of owned windows, layered
// alpha, child cut-outs and the PNG file.
#include "WindowTestSupport.h"
#include "tests/support/TextCheck.h"

#include <filesystem>
#include <png.h>
#include <unistd.h>

// Each test creates windows at fixed screen coordinates, registers WM_PAINT handlers that fill
// them with known colours, then renders a window into a WindowPicture or a PNG and compares size,
// colour and alpha at chosen pixels. The handlers are keyed by window and message, so they can be
// registered only once the window exists, and must be in place before the render call that relies
// on them. Expected sizes and colours follow from the rectangles and fills by arithmetic, so
// changing a coordinate means reworking the checks below it.
class RenderTest : public WindowTest {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
};

namespace {

// Fills the whole client area. The brush is never selected into the DC, so it can be deleted
// straight after FillRect. BeginPaint also validates the update region, which keeps the window
// from staying due for painting.
LRESULT PaintSolid(HWND w, COLORREF colour)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT r;
    GetClientRect(w, &r);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    EndPaint(w, &ps);
    return 0;
}

class TempFolder {
public:
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    TempFolder() : m_path(std::filesystem::temp_directory_path() / ("window-render-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(m_path);
    }
    // Runs also when a failed ASSERT returns early from the test, so the files go either way.
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    std::string File(const char* name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

} // namespace

TEST_F(RenderTest, AnOwnerIsComposedWithItsOwnedWindowsOnTop)
{
    HWND owner = Top(100, 100, 200, 100);
    HWND popup = Top(250, 150, 100, 100, WS_POPUP | WS_VISIBLE, owner);
    // Covers (125, 125), the point checked for the owner's red, so green there would show that it
    // had slipped into the picture.
    HWND stranger = Top(120, 120, 20, 20); // not owned: not in the picture
    Handlers()[{owner, WM_PAINT}] = [](HWND w, UINT, WPARAM, LPARAM) { return PaintSolid(w, RGB(200, 0, 0)); };
    Handlers()[{popup, WM_PAINT}] = [](HWND w, UINT, WPARAM, LPARAM) { return PaintSolid(w, RGB(0, 0, 200)); };
    Handlers()[{stranger, WM_PAINT}] = [](HWND w, UINT, WPARAM, LPARAM) { return PaintSolid(w, RGB(0, 200, 0)); };

    WindowPicture picture;
    ASSERT_TRUE(RenderWindow(owner, &picture)) << "pending paints happen first";
    EXPECT_EQ(picture.origin.x, 100);
    EXPECT_EQ(picture.origin.y, 100);
    // The union of both rectangles: x from 100 to 350 and y from 100 to 250, hence 250 by 150.
    EXPECT_EQ(picture.width, 250);
    EXPECT_EQ(picture.height, 150);
    EXPECT_EQ(picture.PixelAtScreen(POINT{125, 125}), RGB(200, 0, 0));
    EXPECT_EQ(picture.PixelAtScreen(POINT{260, 160}), RGB(0, 0, 200));
    EXPECT_EQ(picture.Alpha(10, 140), 0) << "below the owner, left of the popup: nothing";

    // The layered style must be set first, since SetLayeredWindowAttributes fails on a window
    // without it.
    SetWindowLongPtrA(popup, GWL_EXSTYLE, WS_EX_LAYERED);
    ASSERT_TRUE(SetLayeredWindowAttributes(popup, 0, 128, LWA_ALPHA));
    ASSERT_TRUE(RenderWindow(owner, &picture));
    const COLORREF blend = picture.PixelAtScreen(POINT{260, 160});
    // At alpha 128 the blue gives 200 * 128 / 255, about 100, and the red beneath keeps 200 * 127
    // / 255, also about 100; the tolerance of 2 absorbs rounding.
    EXPECT_NEAR(GetRValue(blend), 100, 2);
    EXPECT_NEAR(GetBValue(blend), 100, 2);
    // Alpha takes picture coordinates, so the origin is subtracted: screen (320, 220) is inside
    // the popup but outside the owner.
    EXPECT_EQ(picture.Alpha(320 - 100, 220 - 100), 128) << "over nothing the popup stays half transparent";

    ShowWindow(popup, SW_HIDE);
    ASSERT_TRUE(RenderWindow(owner, &picture));
    // With the popup hidden the union shrinks back to the owner's own width.
    EXPECT_EQ(picture.width, 200);

    HWND child = Child(owner, 1, 20, 10, 30, 40);
    Handlers()[{child, WM_PAINT}] = [](HWND w, UINT, WPARAM, LPARAM) { return PaintSolid(w, RGB(9, 9, 9)); };
    ASSERT_TRUE(RenderWindow(child, &picture));
    EXPECT_EQ(picture.width, 30);
    EXPECT_EQ(picture.height, 40);
    EXPECT_EQ(picture.Pixel(0, 0), RGB(9, 9, 9));
}

TEST_F(RenderTest, ThePngFileHoldsThePicture)
{
    TempFolder folder;
    HWND w = Top(0, 0, 64, 32, WS_POPUP | WS_BORDER | WS_VISIBLE);
    Handlers()[{w, WM_PAINT}] = [](HWND h, UINT, WPARAM, LPARAM) { return PaintSolid(h, RGB(10, 20, 30)); };
    const std::string path = folder.File("window.png");
    ASSERT_TRUE(SaveWindowPng(w, path.c_str()));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    // Set between the two read calls: the first fills in the header's format, and PNG_IMAGE_SIZE
    // depends on this one, here 64 * 32 * 4 = 8192 bytes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<BYTE> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    EXPECT_EQ(image.width, 64u);
    EXPECT_EQ(image.height, 32u);
    // Row 5, column 5 at four bytes per pixel, far enough in to miss the border.
    const BYTE* inside = &pixels[(5 * 64 + 5) * 4];
    EXPECT_EQ(inside[0], 10);
    EXPECT_EQ(inside[1], 20);
    EXPECT_EQ(inside[2], 30);
    EXPECT_EQ(inside[3], 255);
    const BYTE* border = &pixels[0];
    EXPECT_EQ(border[0], 0) << "the border in the window-frame colour";
    // The subfolder is never created, so the file cannot be opened and saving must report failure.
    EXPECT_FALSE(SaveWindowPng(w, (folder.File("missing") + "/x.png").c_str()));
}

TEST_F(RenderTest, ColourKeyedPixelsShowWhatLiesBelowRunByRun)
{
    HWND owner = Top(100, 100, 40, 20);
    // Shares the owner's top left corner, so the same x and y address the same spot in both
    // pictures.
    HWND keyed = Top(100, 100, 20, 10, WS_POPUP | WS_VISIBLE, owner, WS_EX_LAYERED);
    Handlers()[{owner, WM_PAINT}] = [](HWND w, UINT, WPARAM, LPARAM) { return PaintSolid(w, RGB(200, 0, 0)); };
    // Keyed columns at a run's start, in its middle and at its end.
    const auto isKeyed = [](int x) { return x < 3 || x == 8 || x == 9 || x == 19; };
    Handlers()[{keyed, WM_PAINT}] = [isKeyed](HWND w, UINT, WPARAM, LPARAM) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        for (int x = 0; x < 20; ++x) {
            RECT column{x, 0, x + 1, 10};
            // Blue falls by one per column, for example 190 at x = 10, so a run copied with an
            // offset would show. The other columns have no red, so none can match the key.
            HBRUSH brush = CreateSolidBrush(isKeyed(x) ? RGB(1, 2, 3) : RGB(0, 0, 200 - x));
            FillRect(dc, &column, brush);
            DeleteObject(brush);
        }
        EndPaint(w, &ps);
        return LRESULT(0);
    };
    ASSERT_TRUE(SetLayeredWindowAttributes(keyed, RGB(1, 2, 3), 0, LWA_COLORKEY));

    WindowPicture composed, alone;
    ASSERT_TRUE(RenderWindow(owner, &composed));
    ASSERT_TRUE(RenderWindowAlone(keyed, &alone));
    ASSERT_EQ(alone.width, 20);
    for (int y : {0, 5, 8})
        for (int x = 0; x < 20; ++x) {
            SCOPED_TRACE(testing::Message() << "x " << x << ", y " << y);
            EXPECT_EQ(composed.Pixel(x, y), isKeyed(x) ? RGB(200, 0, 0) : RGB(0, 0, 200 - x));
            EXPECT_EQ(alone.Alpha(x, y), isKeyed(x) ? 0 : 255);
            // Rendered alone there is nothing beneath, so keyed pixels come out black with alpha
            // 0.
            EXPECT_EQ(alone.Pixel(x, y), isKeyed(x) ? RGB(0, 0, 0) : RGB(0, 0, 200 - x));
        }
    EXPECT_EQ(composed.Pixel(30, 5), RGB(200, 0, 0)) << "beside the keyed window, the owner";
}
