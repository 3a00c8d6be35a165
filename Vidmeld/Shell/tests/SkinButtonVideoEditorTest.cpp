// The application's skin button: its grey band scheme in the normal,
// hover, pressed and disabled states.
#include "Platform/Window/tests/WindowTestSupport.h"

#include "Vidmeld/Shell/xSkinButton_VideoEditor.h"
#include "tests/support/TextCheck.h"

namespace {

// Draws a real button inside a plain parent window and reads the rendered pixels back to judge
// band colours and text position. SetUp makes the parent; a test that draws calls CreateButton,
// then Render, and may measure the text in that picture with TextBox and Lightest. The measuring
// rests on fixed geometry: the button covers 10..110 by 10..40 of the parent, so its top band row
// is picture row 10. TextBox expects a band that starts at 100, so it suits the normal, pressed
// and disabled states but not the hovered one.
constexpr COLORREF kGrey = RGB(100, 100, 100);
constexpr COLORREF kLight = RGB(130, 130, 130);

class SkinButtonVideoEditorTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0, nullptr, ::GetSysColorBrush(COLOR_WINDOW)), "parent",
                                    WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr));
    }
    void TearDown() override
    {
        // The child goes before its parent, and both before the base class tears down its own
        // part.
        button.DestroyWindow();
        parent.DestroyWindow();
        WindowTest::TearDown();
    }

    void CreateButton(const char* text, DWORD style = BS_PUSHBUTTON)
    {
        ASSERT_TRUE(button.Create(text, WS_CHILD | WS_VISIBLE | style, CRect(10, 10, 110, 40), &parent, 1));
    }

    WindowPicture Render()
    {
        WindowPicture picture;
        EXPECT_TRUE(RenderWindow(parent.m_hWnd, &picture));
        return picture;
    }

    // Box of the text: the pixels inside the button that differ from the
    // grey band (100 at the top row, 3 darker per row); empty without text.
    static CRect TextBox(const WindowPicture& picture)
    {
        CRect ink(0, 0, 0, 0);
        // The scan stays 3 pixels inside the button's edges. Rows run downwards, so the first
        // differing pixel settles the top, and later ones can only widen the left, right and
        // bottom.
        for (int y = 13; y < 37; ++y) {
            // Row 13 expects 100 - 3 * 3 = 91, and row 36 expects 22.
            const int level = 100 - 3 * (y - 10);
            for (int x = 13; x < 107; ++x)
                if (picture.Pixel(x, y) != RGB(level, level, level)) {
                    if (ink.IsRectEmpty())
                        ink = CRect(x, y, x + 1, y + 1);
                    ink.left = std::min<int>(ink.left, x);
                    ink.right = std::max<int>(ink.right, x + 1);
                    ink.bottom = std::max<int>(ink.bottom, y + 1);
                }
        }
        return ink;
    }

    // The lightest pixel of the text box: the text's own colour.
    static int Lightest(const WindowPicture& picture, const CRect& box)
    {
        // Green stands for the whole grey level. An empty box gives 0.
        int lightest = 0;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                lightest = std::max<int>(lightest, GetGValue(picture.Pixel(x, y)));
        return lightest;
    }

    CWnd parent;
    CxSkinButton_VideoEditor button;
};

} // namespace

TEST_F(SkinButtonVideoEditorTest, ANewButtonHasTheGreySchemeAndKeepsTheSkinButtonDefaults)
{
    EXPECT_EQ(button.m_crText, RGB(240, 240, 240));
    // Index 2 alone is lighter; the hover test below sees the same kLight on screen.
    const COLORREF fills[5] = {kGrey, kGrey, kLight, kGrey, kGrey};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(button.m_crFill[i], fills[i]) << i;
    EXPECT_EQ(button.m_bBandFill, 1);
    EXPECT_EQ(button.m_nGlyph, 0);
    EXPECT_EQ(button.m_bDropArrow, 0);
    EXPECT_EQ(button.m_nFocusMargin, 0);
    EXPECT_EQ(button.m_nTextStyle & 0x20, 0);
}

TEST_F(SkinButtonVideoEditorTest, TheBandLightensUnderTheMouseAndReturnsOnLeaveOrPress)
{
    CreateButton("");
    WindowPicture picture = Render();
    EXPECT_EQ(picture.Pixel(60, 10), kGrey);
    EXPECT_EQ(picture.Pixel(60, 20), RGB(70, 70, 70)) << "3 darker per row";

    driver.MoveMouse(button.m_hWnd, CPoint(50, 15));
    picture = Render();
    EXPECT_EQ(picture.Pixel(60, 10), kLight);
    EXPECT_EQ(picture.Pixel(60, 20), RGB(100, 100, 100));

    driver.MoveMouse(parent.m_hWnd, CPoint(250, 80));
    driver.Pump();
    EXPECT_EQ(Render().Pixel(60, 10), kGrey) << "left";

    // Hovers again first, so that the band is light and the press has something to turn back to
    // grey.
    driver.MoveMouse(button.m_hWnd, CPoint(50, 15));
    SendMessageA(button.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 15));
    EXPECT_EQ(Render().Pixel(60, 10), kGrey) << "pressed";
    SendMessageA(button.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(50, 15));
}

TEST_F(SkinButtonVideoEditorTest, TheTextReadsOnTheBandOfEveryState)
{
    testfiles::TextCheckScope textCheck; // texts whole and at 4.5:1 (tests/support/TextCheck.h)
    CreateButton("Save");
    // The pictures are dropped: these renders make the button draw while textCheck is alive, in
    // turn normal, hovered and pressed.
    Render();
    driver.MoveMouse(button.m_hWnd, CPoint(50, 15));
    Render();
    button.SetState(TRUE);
    Render();
    EXPECT_TRUE(textCheck.WasShown("Save"));
}

TEST_F(SkinButtonVideoEditorTest, PressingOnlyMovesTheTextOnePixel)
{
    CreateButton("Save");
    const CRect normal = TextBox(Render());
    ASSERT_FALSE(normal.IsRectEmpty()) << "text drawn";

    button.SetState(TRUE);
    const WindowPicture picture = Render();
    EXPECT_EQ(picture.Pixel(60, 10), kGrey);
    CRect moved = normal;
    // One pixel right and one down. Comparing whole boxes also proves that the text keeps its
    // size.
    moved.OffsetRect(1, 1);
    EXPECT_EQ(TextBox(picture), moved);
}

TEST_F(SkinButtonVideoEditorTest, ADisabledButtonKeepsTheGreyBandWithCentredText)
{
    CreateButton("Save");
    // A new button has this bit clear, so it is set before the render.
    button.m_nTextStyle |= 0x20;
    button.EnableWindow(FALSE);
    const WindowPicture picture = Render();
    EXPECT_EQ(picture.Pixel(60, 10), kGrey);
    const CRect text = TextBox(picture);
    ASSERT_FALSE(text.IsRectEmpty());
    // The button's middle is (10 + 110) / 2 = 60.
    EXPECT_NEAR((text.left + text.right) / 2, 60, 3);
}

// A disabled button (the output wizard's Prev and Exit while it runs, Exif
// without a record) reads as disabled: its text is the same shape, drawn
// once in a grey between the band and the enabled text, yet legible.
TEST_F(SkinButtonVideoEditorTest, ADisabledButtonGreysItsTextAndDrawsItOnce)
{
    CreateButton("Save");
    WindowPicture picture = Render();
    const CRect enabledBox = TextBox(picture);
    const int enabledInk = Lightest(picture, enabledBox);
    button.EnableWindow(FALSE);
    picture = Render();
    const CRect disabledBox = TextBox(picture);
    // A second copy of the text, shifted by even one pixel, would widen the box.
    EXPECT_EQ(disabledBox, enabledBox) << "one copy of the text, where the enabled one lies";
    const int ink = Lightest(picture, disabledBox);
    EXPECT_LE(ink, enabledInk - 50) << "greyed";
    // Measured against the band's lightest row; the rows below are darker, so light text stands
    // out more there.
    EXPECT_GE(textcheck::ContrastRatio(RGB(ink, ink, ink), kGrey), 2.0) << "still legible";
}
