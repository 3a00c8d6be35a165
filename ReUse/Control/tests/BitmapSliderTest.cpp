/*
 * Checks CBitItem, which cuts a bitmap strip into frames, and CBitSlider, the trackbar that draws
 * its thumb with such frames. The strips are built in memory and registered as resources, so
 * RegisterStrips has to run before an item is made from their ids. The CBitItem tests work on a
 * memory DC, while the slider tests use a real parent and buddy window. Those drive the slider by
 * calls or injected input, then read the parent's message log, the buddy's text or the pixels of a
 * rendered picture.
 */
#include "ReUse/Control/Slider/BitmapSlider/BitSlider.h"

#include "Platform/Resource/ResourceFormat.h"
#include "Platform/Resource/WinResource.h"
#include "Platform/Window/tests/WindowTestSupport.h"
#include "tests/support/TextCheck.h"

#include <functional>

using namespace Gdiplus;

namespace {

constexpr UINT kThumbStrip = 9131;   // 18 x 12: three 6 x 12 frames
constexpr UINT kTallStrip = 9132;    // 6 x 36: three frames stacked
constexpr COLORREF kFrameColours[3] = {RGB(255, 0, 0), RGB(0, 0, 255), RGB(255, 255, 0)};

// A 24-bit bottom-up DIB whose pixel colours come from `colour`.
res::Bytes Dib(int width, int height, const std::function<COLORREF(int x, int y)>& colour)
{
    // Rows of a DIB are padded to a multiple of 4 bytes: 18 pixels take 54 bytes and get 56, 6
    // pixels take 18 and get 20.
    const int stride = (width * 3 + 3) & ~3;
    // A bitmap resource starts with the 40-byte info header, without the file header of a .bmp.
    // The zero fill also sets the header fields not written below, so the compression reads as
    // BI_RGB.
    res::Bytes dib(40 + stride * height, 0);
    // Writes the value lowest byte first, as the header expects: 300 becomes 2C 01 00 00.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dib[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, static_cast<uint32_t>(width));
    put32(8, static_cast<uint32_t>(height));
    // Planes and bit count are 16-bit fields, but 1 and 24 fit in the low byte and the high byte
    // is already 0.
    dib[12] = 1;
    dib[14] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF c = colour(x, y);
            // The bottom row is stored first, so the top row of the 18 x 12 strip starts at 40 +
            // 11 * 56 = 656. Within a pixel the order is blue, green, red.
            const size_t at = 40 + static_cast<size_t>(height - 1 - y) * stride + x * 3;
            dib[at] = GetBValue(c);
            dib[at + 1] = GetGValue(c);
            dib[at + 2] = GetRValue(c);
        }
    return dib;
}

void RegisterStrips()
{
    // The static makes the registration happen once per process, however many tests call this.
    static const bool done = [] {
        res::ResourceFile file;
        auto add = [&](UINT id, res::Bytes data) {
            res::ResourceEntry entry;
            entry.type = res::ResourceId::Number(res::kTypeBitmap);
            entry.name = res::ResourceId::Number(static_cast<WORD>(id));
            entry.data = std::move(data);
            file.entries.push_back(std::move(entry));
        };
        // Integer division picks the frame: x from 0 to 5 gives colour 0, 6 to 11 colour 1 and 12
        // to 17 colour 2.
        add(kThumbStrip, Dib(18, 12, [](int x, int) { return kFrameColours[x / 6]; }));
        add(kTallStrip, Dib(6, 36, [](int, int y) { return kFrameColours[y / 12]; }));
        // Static, so the bytes stay in place after the lambda returns, for as long as the
        // registration may refer to them.
        static const res::Bytes bytes = res::WriteResourceFile(file);
        return RegisterBuiltInResources(bytes.data(), bytes.size()) != FALSE;
    }();
    // A failed ASSERT leaves only this helper; the calling test records the failure but carries
    // on.
    ASSERT_TRUE(done);
}

TEST(BitItemTest, FramesFollowTheStripDirection)
{
    RegisterStrips();
    struct Case {
        UINT id;
        int frameWidth, frameHeight;
        int count, vertical;
        RECT frame2;
    };
    // A frame size of 0 stands for the strip's full extent in that direction: the second case gets
    // height 12 and the third width 6. Frame 2 starts at 2 * 6 = 12 across, or 2 * 12 = 24 down.
    const Case cases[] = {
        {kThumbStrip, 6, 12, 3, 0, {12, 0, 18, 12}},
        {kThumbStrip, 6, 0, 3, 0, {12, 0, 18, 12}},
        {kTallStrip, 0, 12, 3, 1, {0, 24, 6, 36}},
    };
    for (const Case& c : cases) {
        CBitItem item(c.id, c.frameWidth, c.frameHeight, 0);
        EXPECT_EQ(c.count, item.m_nFrameCount);
        EXPECT_EQ(c.vertical, item.m_bVertical);
        RECT r;
        ASSERT_TRUE(item.GetFrameRect(&r, 2, TRUE, nullptr));
        EXPECT_TRUE(EqualRect(&r, &c.frame2));
        POINT origin{5, 7};
        ASSERT_TRUE(item.GetFrameRect(&r, 2, FALSE, &origin));
        EXPECT_EQ(c.frame2.left + 5, r.left);
        EXPECT_EQ(c.frame2.top + 7, r.top);
        // With three frames the last index is 2, so 3 is the first one refused.
        EXPECT_FALSE(item.GetFrameRect(&r, 3, TRUE, nullptr));
        EXPECT_FALSE(item.GetFrameRect(nullptr, 0, TRUE, nullptr));
    }
}

TEST(BitItemTest, MissingResourceHasNoFrames)
{
    CBitItem item(4242, 0, 0, 1);
    EXPECT_EQ(0, item.m_nFrameCount);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    EXPECT_FALSE(item.DrawFrame(&dc, 0, FALSE, nullptr));
}

TEST(BitItemTest, DrawFrameAndWorkCopy)
{
    RegisterStrips();
    CBitItem item(kThumbStrip, 6, 12, 1);
    CBitItem other(kThumbStrip, 6, 12, 0);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap target;
    // A new memory DC holds a 1 x 1 monochrome bitmap, so a colour target is needed before pixels
    // can be compared. Its width of 20 leaves room for the 18 pixel strip shifted by 1.
    target.CreateBitmap(20, 12, 1, 32, nullptr);
    dc.SelectObject(&target);

    EXPECT_FALSE(item.DrawFrame(nullptr, 0, FALSE, nullptr));
    POINT at{1, 0};
    ASSERT_TRUE(item.DrawFrame(&dc, 1, FALSE, &at));
    EXPECT_EQ(kFrameColours[1], dc.GetPixel(1, 5));
    ASSERT_TRUE(item.DrawFrame(&dc, 2, TRUE, &at));  // lands at its own offset 12 + 1
    EXPECT_EQ(kFrameColours[2], dc.GetPixel(13, 5));

    // Paint over the working copy, then copy frame 0 back from another strip.
    item.m_dcWork.FillSolidRect(0, 0, 18, 12, RGB(0, 255, 0));
    item.CopyFrame(&other, 0);
    // Pixel 2 lies in frame 0 and turns red, while pixel 8 in frame 1 stays green: CopyFrame
    // touched one frame only. After ResetWorkCopy pixel 8 is blue again, as in the strip.
    item.Draw(&dc, 0, 0, 18, 12, 0, 0, FALSE, FALSE);
    EXPECT_EQ(kFrameColours[0], dc.GetPixel(2, 2));
    EXPECT_EQ(RGB(0, 255, 0), dc.GetPixel(8, 2));
    item.ResetWorkCopy();
    item.Draw(&dc, 0, 0, 18, 12, 0, 0, FALSE, FALSE);
    EXPECT_EQ(kFrameColours[1], dc.GetPixel(8, 2));

    // The right and bottom edges are exclusive: (5, 11) is the last point inside a 6 x 12 frame,
    // and x = 6 is already outside.
    EXPECT_TRUE(item.PtInFrame(POINT{5, 11}, nullptr));
    EXPECT_FALSE(item.PtInFrame(POINT{6, 0}, nullptr));
}

// A slider 200 x 20 at (10, 10) in a recording parent, range 0 to 100,
// thumb strip of three frames, margin 3 and line size 0 as the dialogs set it.
class BitmapSliderTest : public WindowTest {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        WindowTest::SetUp();
        RegisterStrips();
        GdiplusStartupInput input;
        // GDI+ has to be running before the slider draws with it. TearDown keeps the reverse order
        // and destroys the slider's window before shutting GDI+ down.
        ASSERT_EQ(Ok, GdiplusStartup(&m_token, &input, nullptr));
        parent = Top(100, 100, 260, 60);
        buddy = Child(parent, 77, 220, 10, 30, 20);
        ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ, CRect(10, 10, 210, 30), CWnd::FromHandle(parent),
                                  1244));
        slider.SetRange(0, 100);
        slider.SetLineSize(0);
        slider.SetMargin(3);
        slider.SetNotifyId(1244);
        slider.SetBuddyWindow(buddy);
        slider.SetThumbBitmapId(kThumbStrip, 6, 12);
        driver.Pump();
    }
    void TearDown() override
    {
        slider.DestroyWindow();
        WindowTest::TearDown();
        GdiplusShutdown(m_token);
    }

    // Picks the slider's reports to the parent out of the log, in order of arrival, and checks on
    // the way that each carries the notify id set in SetUp.
    std::vector<LPARAM> Reports() const
    {
        std::vector<LPARAM> out;
        for (const Received& r : Log())
            if (r.window == parent && r.message == WM_BITSLIDER_MOVED) {
                EXPECT_EQ(1244u, r.wParam);
                out.push_back(r.lParam);
            }
        return out;
    }
    std::string BuddyText() const
    {
        char text[32] = {};
        GetWindowTextA(buddy, text, sizeof text);
        return text;
    }
    // Centre of the thumb window, in slider client coordinates.
    POINT ThumbCentre()
    {
        RECT r;
        slider.GetThumbWindowRect(&r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    COLORREF SliderPixel(const WindowPicture& picture, int x, int y)
    {
        POINT p{x, y};
        // The picture is looked up by screen position, so the same slider coordinates work
        // although it was rendered from the parent.
        ClientToScreen(slider, &p);
        return picture.PixelAtScreen(p);
    }

    ULONG_PTR m_token = 0;
    HWND parent = nullptr;
    HWND buddy = nullptr;
    CBitSlider slider;
};

TEST_F(BitmapSliderTest, SetPosAndNotifyReportsTheValueClampedToTheRange)
{
    slider.SetPosAndNotify(30);
    slider.SetPosAndNotify(150);
    // The value is clamped before it is reported: 150 arrives as 100, and position and buddy agree
    // with the report.
    EXPECT_EQ((std::vector<LPARAM>{30, 100}), Reports());
    EXPECT_EQ(100, slider.GetPos());
    EXPECT_EQ("100", BuddyText());
}

TEST_F(BitmapSliderTest, ThumbWindowSitsOnTheTrackbarThumb)
{
    slider.SetPosAndNotify(50);
    driver.Pump();
    CRect thumb, window;
    slider.GetThumbRect(&thumb);
    slider.m_wndThumb.GetWindowRect(&window);
    slider.ScreenToClient(&window);
    // The left edge follows the trackbar's own thumb, but the top is the margin of 3 and the size
    // is that of one frame.
    EXPECT_EQ(thumb.left, window.left);
    EXPECT_EQ(3, window.top);
    EXPECT_EQ(6, window.Width());
    EXPECT_EQ(12, window.Height());
}

TEST_F(BitmapSliderTest, DragReportsEachMoveThenTheFinalValue)
{
    slider.SetPos(40);
    driver.Pump();
    // Measuring the thumb at both values first gives drag end points that fit 10 and 40 without
    // any arithmetic on the channel width. The log is cleared afterwards, so only the drag is
    // counted.
    const POINT at40 = ThumbCentre();
    slider.SetPos(10);
    driver.Pump();
    const POINT at10 = ThumbCentre();
    Log().clear();

    driver.Drag(slider, at10, at40, 3);
    const std::vector<LPARAM> reports = Reports();
    // Three moves and the release make four reports. A move reports the value from before it, so
    // even the third is below 40 and only the release brings the final value.
    ASSERT_EQ(4u, reports.size());
    EXPECT_EQ(10, reports.front());  // the first move reports the value before it
    EXPECT_LT(reports[2], 40);
    EXPECT_EQ(40, reports.back());
    EXPECT_EQ(40, slider.GetPos());
    EXPECT_EQ("40", BuddyText());
}

TEST_F(BitmapSliderTest, ChannelClickPagesAndReportsOnRelease)
{
    slider.SetPos(10);
    driver.Pump();
    Log().clear();
    POINT screen{190, 10};
    ClientToScreen(slider, &screen);
    driver.MoveMouseToScreen(screen);
    InjectMouseButton(MouseButton::Left, true, screen);
    driver.Pump();
    // The click at x = 190 is far right of the thumb, yet the position goes up by one page instead
    // of jumping there. The report waits for the button to be released.
    const int paged = 10 + slider.GetPageSize();
    EXPECT_EQ(paged, slider.GetPos());
    EXPECT_TRUE(Reports().empty());
    InjectMouseButton(MouseButton::Left, false, screen);
    driver.Pump();
    EXPECT_EQ((std::vector<LPARAM>{paged}), Reports());
}

TEST_F(BitmapSliderTest, WheelChangesNothingAndKeyChangesAreReported)
{
    slider.SetPos(50);
    slider.SetFocus();
    driver.Pump();
    Log().clear();
    // The line size is still 0 from SetUp, so the arrow keys move by nothing; with 5, the same key
    // takes 50 to 55 and is reported.
    driver.Wheel(slider, -120);
    driver.Press(VK_RIGHT);
    driver.Press(VK_LEFT);
    EXPECT_EQ(50, slider.GetPos());
    EXPECT_TRUE(Reports().empty()) << "no change, no report";
    slider.SetLineSize(5);
    driver.Press(VK_RIGHT);
    EXPECT_EQ(55, slider.GetPos());
    EXPECT_EQ((std::vector<LPARAM>{55}), Reports());
}

TEST_F(BitmapSliderTest, PaintsChannelFilledPartAndThumbFrames)
{
    slider.SetPos(0);
    WindowPicture picture;
    ASSERT_TRUE(RenderWindow(parent, &picture));
    EXPECT_EQ(RGB(117, 117, 117), SliderPixel(picture, 100, 1));   // background
    EXPECT_EQ(RGB(157, 157, 157), SliderPixel(picture, 100, 10));  // channel
    // At the far left only the few pixels before the thumb are filled.
    RECT thumbAtLeft;
    slider.GetThumbWindowRect(&thumbAtLeft);
    // The filled colour has to appear from the margin at x = 3 up to the pixel before the thumb,
    // and nowhere else in the row.
    for (int x = 0; x < 200; ++x)
        ASSERT_EQ(x >= 3 && x < thumbAtLeft.left, SliderPixel(picture, x, 10) == RGB(144, 238, 144)) << x;
    const POINT thumb0 = ThumbCentre();
    EXPECT_EQ(kFrameColours[0], SliderPixel(picture, thumb0.x, thumb0.y));

    slider.SetPos(60);
    ASSERT_TRUE(RenderWindow(parent, &picture));
    const POINT thumb = ThumbCentre();
    // The thumb is 6 pixels wide, so 10 pixels from its centre is clear of it on either side:
    // filled to the left, bare channel to the right.
    EXPECT_EQ(RGB(144, 238, 144), SliderPixel(picture, thumb.x - 10, 10));
    EXPECT_EQ(RGB(157, 157, 157), SliderPixel(picture, thumb.x + 10, 10));
    EXPECT_EQ(kFrameColours[0], SliderPixel(picture, thumb.x, thumb.y));

    // Hover shows frame 1; the mouse leaving shows frame 0 again.
    driver.MoveMouse(slider.m_wndThumb, POINT{3, 6});
    driver.Advance(10);
    ASSERT_TRUE(RenderWindow(parent, &picture));
    EXPECT_EQ(kFrameColours[1], SliderPixel(picture, thumb.x, thumb.y));
    driver.MoveMouse(parent, POINT{5, 50});
    driver.Advance(10);
    ASSERT_TRUE(RenderWindow(parent, &picture));
    EXPECT_EQ(kFrameColours[0], SliderPixel(picture, thumb.x, thumb.y));
    if (const char* dir = getenv("VIDMELD_PNG_DIR"))
        SavePicturePng(picture, (std::string(dir) + "/bitmap-slider.png").c_str());
}

TEST_F(BitmapSliderTest, ChannelImageReplacesTheColour)
{
    Bitmap stripe(4, 4, PixelFormat32bppARGB);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            stripe.SetPixel(x, y, Color(255, 10, 20, 200));
    slider.SetChannelImage(&stripe);
    slider.SetPos(0);
    slider.Invalidate();
    WindowPicture picture;
    ASSERT_TRUE(RenderWindow(parent, &picture));
    // The image is only 4 pixels wide, so its colour at x = 100 shows that it is spread along the
    // channel.
    EXPECT_EQ(RGB(10, 20, 200), SliderPixel(picture, 100, 10));
    EXPECT_FALSE(slider.LoadChannelImage(u"/nonexistent/picture.png"));
    // A failed load leaves the current image in place.
    EXPECT_EQ(&stripe, slider.m_pImgChannel);
}

TEST_F(BitmapSliderTest, ThumbIsSetOnlyOnce)
{
    const HWND first = slider.m_wndThumb.GetSafeHwnd();
    CBitItem other(kTallStrip, 0, 12, 0);
    // SetUp has already given the slider a thumb, so this second one is ignored: the window and
    // its item stay as they were.
    slider.SetThumbBitmap(&other);
    EXPECT_EQ(first, slider.m_wndThumb.GetSafeHwnd());
    EXPECT_NE(&other, slider.m_wndThumb.m_pItem);
    EXPECT_EQ(2, slider.m_tooltip.GetToolCount());
}

} // namespace
