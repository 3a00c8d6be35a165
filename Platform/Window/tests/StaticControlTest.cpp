// The "Static" class: clicks with SS_NOTIFY, pictures, owner drawing and
// the colours the parent chooses.
#include "WindowTestSupport.h"

#include "Platform/Window/BasicControls.h"
#include "tests/support/TextCheck.h"

namespace {

// Gives each test a parent window at (50, 50) and a way to put "Static" controls on it. The
// controls report through the parent, so the tests either read its logged WM_COMMAND messages or
// install a handler for it that draws or picks colours. Such a handler has to be in place before
// the control is painted.
class StaticTest : public WindowTest {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        WindowTest::SetUp();
        parent = Top(50, 50, 300, 200);
    }

    // Places each control at (10, 10) with the same id, so two of them at once would overlap; a
    // test that clicks destroys the first before it creates the next.
    HWND Static(DWORD style, const char* text = "Label", int cx = 120, int cy = 30)
    {
        return CreateWindowExA(0, "Static", text, WS_CHILD | WS_VISIBLE | style, 10, 10, cx, cy, parent,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kId)), nullptr, nullptr);
    }

    // Collects the notification codes the parent received from controls with the id kId, in log
    // order.
    std::vector<UINT> Codes() const
    {
        std::vector<UINT> codes;
        for (const Received& r : Log())
            if (r.window == parent && r.message == WM_COMMAND && LOWORD(r.wParam) == kId)
                codes.push_back(HIWORD(r.wParam));
        return codes;
    }

    static constexpr int kId = 12;
    HWND parent = nullptr;
};

} // namespace

TEST_F(StaticTest, OnlySsNotifyStaticsTakeTheMouseAndReportClicks)
{
    HWND quiet = Static(SS_LEFT);
    EXPECT_EQ(driver.Click(quiet), parent) << "the click falls through to the parent";
    DestroyWindow(quiet);

    HWND notifying = Static(SS_LEFT | SS_NOTIFY);
    // The first static had the same id, so a notification from it would also turn up in the list
    // below.
    EXPECT_EQ(driver.Click(notifying), notifying);
    driver.DoubleClick(notifying, POINT{5, 5});
    EnableWindow(notifying, FALSE);
    // The single click gives the first STN_CLICKED; the double click adds another and then
    // STN_DBLCLK.
    EXPECT_EQ(Codes(), (std::vector<UINT>{STN_CLICKED, STN_CLICKED, STN_DBLCLK, STN_DISABLE}));
    EXPECT_EQ(SendMessageA(notifying, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST_F(StaticTest, ABitmapStaticTakesThePictureSizeUnlessCentred)
{
    HBITMAP bitmap = CreateBitmap(40, 20, 1, 32, nullptr);
    HWND picture = Static(SS_BITMAP, "");
    // STM_SETIMAGE returns the previous picture, and there was none.
    EXPECT_EQ(SendMessageA(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)), 0);
    EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessageA(picture, STM_GETIMAGE, IMAGE_BITMAP, 0)), bitmap);
    RECT r;
    GetClientRect(picture, &r);
    EXPECT_EQ(r.right, 40);
    EXPECT_EQ(r.bottom, 20);

    HWND centred = Static(SS_BITMAP | SS_CENTERIMAGE, "", 100, 60);
    SendMessageA(centred, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    GetClientRect(centred, &r);
    // The width of 100 stays, where the first static shrank from 120 by 30 to the picture's 40 by
    // 20.
    EXPECT_EQ(r.right, 100);

    HICON icon = LoadIconA(nullptr, IDI_APPLICATION);
    HWND iconic = Static(SS_ICON, "");
    SendMessageA(iconic, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(iconic, STM_GETICON, 0, 0)), icon);
    EXPECT_EQ(SendMessageA(iconic, STM_GETIMAGE, IMAGE_BITMAP, 0), 0) << "asked for the other kind";
    driver.Pump();
    // Both statics still refer to the bitmap, so they go before it is deleted.
    DestroyWindow(picture);
    DestroyWindow(centred);
    DeleteObject(bitmap);
}

TEST_F(StaticTest, OwnerDrawnStaticsDrawThroughTheParent)
{
    DRAWITEMSTRUCT drawn{};
    Handlers()[{parent, WM_DRAWITEM}] = [&](HWND, UINT, WPARAM, LPARAM lParam) -> LRESULT {
        // Copied, because the structure behind lParam is only valid during the message.
        drawn = *reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        return TRUE;
    };
    HWND owned = Static(SS_OWNERDRAW);
    driver.Pump();
    EXPECT_EQ(drawn.CtlType, static_cast<UINT>(ODT_STATIC));
    EXPECT_EQ(drawn.CtlID, static_cast<UINT>(kId));
    EXPECT_EQ(drawn.hwndItem, owned);
    EXPECT_EQ(drawn.itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
}

TEST_F(StaticTest, TheParentsBrushAndTextColourPaintTheLabel)
{
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    Handlers()[{parent, WM_CTLCOLORSTATIC}] = [&](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, RGB(0, 0, 255));
        // With an opaque background the text would paint its own box over the brush.
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(yellow);
    };
    HWND label = Static(SS_CENTER, "WWWW", 120, 30);
    WindowPicture picture;
    ASSERT_TRUE(RenderWindow(parent, &picture));
    // The label's corner is at 50 + 10 = 60 on the screen and it is 30 high, so (61, 88) lies just
    // inside its lower left corner, away from the centred text.
    EXPECT_EQ(picture.PixelAtScreen(POINT{61, 88}), RGB(255, 255, 0)) << "the corner shows the brush";
    int blue = 0;
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 130; ++x) {
            const COLORREF c = picture.Pixel(x, y);
            // The limits let in softened glyph edges but keep out the yellow ground, which has no
            // blue, and white, which has full red.
            if (GetBValue(c) > 150 && GetRValue(c) < 100)
                ++blue;
        }
    EXPECT_GT(blue, 10) << "the text is in the parent's colour";
    DestroyWindow(label);
    DeleteObject(yellow);
}
