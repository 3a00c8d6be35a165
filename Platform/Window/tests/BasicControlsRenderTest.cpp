// What the basic controls look like: a picture of a set of them, with the
// colours of the classic look pinned at known pixels.
#include "WindowTestSupport.h"

#include "Platform/Window/BasicControls.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <filesystem>

namespace {

class BasicControlsRenderTest : public WindowTest {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        WindowTest::SetUp();
        parent = Top(0, 0, 400, 220);
    }

    HWND Control(const char* cls, const char* text, DWORD style, int x, int y, int cx, int cy, DWORD exStyle = 0)
    {
        return CreateWindowExA(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent, nullptr,
                               nullptr, nullptr);
    }

    // Whether some pixel of a rectangle (picture coordinates) is dark, as
    // text in the default colour is.
    static bool HasDarkPixel(const WindowPicture& p, RECT r)
    {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const COLORREF c = p.Pixel(x, y);
                if (GetRValue(c) < 90 && GetGValue(c) < 90 && GetBValue(c) < 90)
                    return true;
            }
        return false;
    }

    HWND parent = nullptr;
};

} // namespace

TEST_F(BasicControlsRenderTest, TheClassicLookOfButtonsChecksRadiosLabelsAndEdits)
{
    HWND push = Control("Button", "OK", BS_PUSHBUTTON, 10, 10, 100, 28);
    HWND checked = Control("Button", "Checked", BS_AUTOCHECKBOX, 10, 50, 120, 20);
    Control("Button", "Unchecked", BS_AUTOCHECKBOX, 10, 75, 120, 20);
    HWND radio = Control("Button", "Radio", BS_AUTORADIOBUTTON, 10, 100, 120, 20);
    Control("Static", "A label", SS_LEFT, 10, 130, 150, 20);
    Control("Edit", "Edit text", ES_AUTOHSCROLL | WS_BORDER, 10, 160, 150, 24);
    Control("Button", "Group", BS_GROUPBOX, 200, 10, 180, 120);
    Control("Button", "Disabled", BS_DEFPUSHBUTTON | WS_DISABLED, 200, 140, 100, 28);
    SendMessageA(checked, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(radio, BM_SETCHECK, BST_CHECKED, 0);

    WindowPicture p;
    ASSERT_TRUE(RenderWindow(parent, &p));
    testfiles::TempFolder folder("basic-controls");
    const std::string png = (folder.Path() / "controls.png").string();
    ASSERT_TRUE(SavePicturePng(p, png.c_str()));
    EXPECT_GT(std::filesystem::file_size(png), 1000u);

    // The push button: raised edge around the face.
    EXPECT_EQ(p.Pixel(10, 10), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(p.Pixel(109, 37), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(p.Pixel(11, 11), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(p.Pixel(15, 15), GetSysColor(COLOR_BTNFACE));
    EXPECT_TRUE(HasDarkPixel(p, RECT{40, 14, 80, 34})) << "the caption";

    // Check boxes: a window-coloured box, the tick in the text colour.
    EXPECT_EQ(p.Pixel(10 + 6, 50 + 10), GetSysColor(COLOR_WINDOWTEXT)) << "the middle of the tick";
    EXPECT_EQ(p.Pixel(10 + 4, 50 + 13), GetSysColor(COLOR_WINDOW)) << "below the tick";
    EXPECT_EQ(p.Pixel(10 + 6, 75 + 10), GetSysColor(COLOR_WINDOW)) << "no tick when unchecked";
    EXPECT_EQ(p.Pixel(10 + 2, 50 + 3), GetSysColor(COLOR_BTNSHADOW)) << "the sunken edge";
    EXPECT_TRUE(HasDarkPixel(p, RECT{27, 52, 100, 68})) << "the label";

    // The radio button's dot.
    EXPECT_EQ(p.Pixel(10 + 6, 100 + 9), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(p.Pixel(10 + 3, 100 + 9), GetSysColor(COLOR_WINDOW));

    // The edit: its window background and its text.
    EXPECT_EQ(p.Pixel(150, 175), GetSysColor(COLOR_WINDOW));
    EXPECT_TRUE(HasDarkPixel(p, RECT{12, 162, 80, 182}));
    // The default button's dark frame, and no dark caption while disabled.
    EXPECT_EQ(p.Pixel(200, 140), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_FALSE(HasDarkPixel(p, RECT{205, 145, 295, 163}));

    // A pressed button looks sunken.
    SendMessageA(push, BM_SETSTATE, TRUE, 0);
    ASSERT_TRUE(RenderWindow(parent, &p));
    EXPECT_EQ(p.Pixel(10, 10), GetSysColor(COLOR_BTNSHADOW));
}
