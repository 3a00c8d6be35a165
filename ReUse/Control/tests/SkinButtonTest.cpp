// The skin button: its kinds, check state and radio groups driven by mouse
// and keys, the hover look, the painting of its states and glyphs, and the
// region built from a mask bitmap.
#include "Platform/Window/tests/WindowTestSupport.h"

#include "ReUse/Control/Button/xSkinButton.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/StringManager.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

namespace {

// The fills differ from one another in each channel and the text colour lies far from them, so a
// single pixel read tells which state was painted.
constexpr COLORREF kNormal = RGB(10, 20, 30);
constexpr COLORREF kPressed = RGB(40, 50, 60);
constexpr COLORREF kButtonHover = RGB(70, 80, 90);
constexpr COLORREF kDisabled = RGB(100, 110, 120);
constexpr COLORREF kText = RGB(250, 250, 0);

// A parent that reflects owner drawing to its buttons and records each
// click notification with the check state the button shows at that moment.
class CParentWnd : public CWnd {
public:
    // Holds one entry per notification, in order of arrival. Tests compare the list or its size,
    // so a lost or doubled click shows even where the final check state looks right.
    std::vector<int> clicks;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // WM_COMMAND carries the notification code in the high word of wParam and the button's
        // window in lParam. The state is asked for while the notification is still being handled,
        // so a button that toggled after telling its parent would be recorded with its old value.
        if (HIWORD(wParam) == BN_CLICKED)
            clicks.push_back(static_cast<int>(::SendMessageA(reinterpret_cast<HWND>(lParam), BM_GETCHECK, 0, 0)));
        return CWnd::OnCommand(wParam, lParam);
    }
};

// Fixture for the button tests. Make adds buttons to one parent window, the inherited driver feeds
// them mouse and keys, and Render draws the parent so that pixels can be read. RectIn finds a
// button inside that picture and InkBox finds what was drawn on top of its fill.
class SkinButtonTest : public WindowTest {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        WindowTest::SetUp();
        // A popup without caption or border: its client area starts at the window's corner, so
        // client coordinates serve as picture coordinates. A failed ASSERT here keeps the test
        // body from running without a parent.
        ASSERT_TRUE(parentWnd.CreateEx(0, AfxRegisterWndClass(0, nullptr, ::GetSysColorBrush(COLOR_WINDOW)), "parent",
                                       WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
        parent = parentWnd.m_hWnd;
    }
    void TearDown() override
    {
        // The button objects are deleted while their parent window still exists. References
        // returned by Make are dead from here on.
        buttons.clear();
        parentWnd.DestroyWindow();
        WindowTest::TearDown();
    }

    // A button at (10 + 110 i, 10), 100 x 30, with distinct flat fills.
    CxSkinButton& Make(DWORD style, int id, const char* text = "", DWORD extra = 0)
    {
        auto button = std::make_unique<CxSkinButton>();
        // Two columns, filled row by row. With two buttons already made, 2 % 2 = 0 and 2 / 2 = 1
        // put the third at (10, 50), and the fourth goes to (120, 50).
        const int x = 10 + 110 * static_cast<int>(buttons.size() % 2);
        const int y = 10 + 40 * static_cast<int>(buttons.size() / 2);
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and does not
        // compile in a function that returns a reference.
        EXPECT_TRUE(button->Create(text, WS_CHILD | WS_VISIBLE | style | extra, CRect(x, y, x + 100, y + 30),
                                   CWnd::FromHandle(parent), id));
        button->SetFillColors(kNormal, kPressed, kButtonHover, kDisabled, RGB(1, 2, 3));
        button->SetTextColor(kText);
        // The vector holds pointers, so a reference handed out earlier stays valid when a later
        // Make call makes the vector grow.
        buttons.push_back(std::move(button));
        return *buttons.back();
    }

    // The picture is a snapshot and does not follow later changes, so a test renders again after
    // each step it wants to see.
    WindowPicture Render()
    {
        WindowPicture picture;
        EXPECT_TRUE(RenderWindow(parent, &picture));
        return picture;
    }

    // Box of the pixels inside the button's rectangle that differ from `fill`;
    // empty when there are none.
    static CRect InkBox(const WindowPicture& picture, const CRect& r, COLORREF fill)
    {
        // The box starts inside out, so the first differing pixel sets all four sides. If left is
        // still INT_MAX at the end, no pixel differed.
        CRect ink(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
        // A rim of 3 pixels is left out, since the rounded corners show the parent's ground and
        // would count as ink. A 100 x 30 button is scanned over 94 x 24 pixels.
        for (int y = r.top + 3; y < r.bottom - 3; ++y)
            for (int x = r.left + 3; x < r.right - 3; ++x)
                if (picture.Pixel(x, y) != fill) {
                    ink.left = std::min<int>(ink.left, x);
                    ink.top = std::min<int>(ink.top, y);
                    // Right and bottom lie one past the last ink pixel, as usual for a CRect: a
                    // lone pixel at x = 20 gives left 20 and right 21.
                    ink.right = std::max<int>(ink.right, x + 1);
                    ink.bottom = std::max<int>(ink.bottom, y + 1);
                }
        return ink.left == INT_MAX ? CRect(0, 0, 0, 0) : ink;
    }

    static CRect RectIn(const CxSkinButton& button, HWND parentWindow)
    {
        CRect r;
        // This gives screen coordinates. The mapping below treats the rectangle as two points and
        // moves both into the parent's client area, where the picture is read.
        button.GetWindowRect(&r);
        ::MapWindowPoints(nullptr, parentWindow, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    // A copy of parentWnd's handle, null until SetUp has created the window.
    HWND parent = nullptr;
    std::vector<std::unique_ptr<CxSkinButton>> buttons;
    CParentWnd parentWnd;
    // A read-only view of the parent's list. A test that wants to empty the list has to go through
    // parentWnd.clicks.
    const std::vector<int>& clicks = parentWnd.clicks;
};

} // namespace

TEST_F(SkinButtonTest, AttachingFixesTheKindAndMakesTheButtonOwnerDrawn)
{
    // Of these styles, the two automatic check and radio styles get a kind of their own. A group
    // box and a button that is already owner-drawn count as push buttons.
    const struct {
        DWORD style;
        int kind;
    } cases[] = {{BS_PUSHBUTTON, CxSkinButton::kindPush},
                 {BS_DEFPUSHBUTTON, CxSkinButton::kindPush},
                 {BS_AUTOCHECKBOX, CxSkinButton::kindCheck},
                 {BS_AUTORADIOBUTTON, CxSkinButton::kindRadio},
                 {BS_GROUPBOX, CxSkinButton::kindPush},
                 {BS_OWNERDRAW, CxSkinButton::kindPush}};
    int id = 100;
    for (const auto& c : cases) {
        CxSkinButton& button = Make(c.style, id++);
        EXPECT_EQ(button.m_nKind, c.kind) << "style " << c.style;
        // The type bits now say owner-drawn, so the original kind can no longer be read from the
        // style and has to be kept in m_nKind.
        EXPECT_EQ(button.GetButtonStyle() & BS_TYPEMASK, static_cast<UINT>(BS_OWNERDRAW));
    }
}

TEST_F(SkinButtonTest, ClicksAndSpaceToggleACheckBoxAndTheParentSeesTheNewState)
{
    CxSkinButton& box = Make(BS_AUTOCHECKBOX, 1);
    driver.Click(box.m_hWnd);
    EXPECT_EQ(box.GetCheck(), 1);
    driver.Click(box.m_hWnd);
    EXPECT_EQ(box.GetCheck(), 0);
    // The values are those seen during the notifications: 1 then 0 means that the state had
    // changed before the parent was told.
    EXPECT_EQ(clicks, (std::vector<int>{1, 0}));

    // Keyboard input goes to the window with the focus, so the box takes it before the key
    // presses.
    box.SetFocus();
    driver.Press(VK_SPACE);
    EXPECT_EQ(box.GetCheck(), 1);
    // A held space key repeats its key-down: it toggles once.
    driver.KeyDown(VK_SPACE);
    driver.KeyDown(VK_SPACE);
    driver.KeyUp(VK_SPACE);
    // The box stood at 1, so one toggle gives 0. A toggle for each of the two key-downs would have
    // come back to 1.
    EXPECT_EQ(box.GetCheck(), 0);

    // Drops the entries of the clicks and key presses above, so that the size below counts the
    // double click alone.
    parentWnd.clicks.clear();
    driver.DoubleClick(box.m_hWnd, CPoint(50, 15));
    EXPECT_EQ(box.GetCheck(), 0) << "a double click is two presses";
    // Two toggles from 0 end at 0 again, which looks the same as no reaction at all. The number of
    // notifications tells the two apart.
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(SkinButtonTest, APushButtonKeepsNoCheckState)
{
    CxSkinButton& push = Make(BS_PUSHBUTTON, 1);
    push.SetCheck(1);
    EXPECT_EQ(push.GetCheck(), 0);
    driver.Click(push.m_hWnd);
    // The field is read directly: a GetCheck that merely answered 0 for push buttons could hide a
    // stored state.
    EXPECT_EQ(push.m_bChecked, 0);
}

TEST_F(SkinButtonTest, CheckingARadioButtonUnchecksTheRestOfItsGroupOnly)
{
    // WS_GROUP opens a group that runs, in creation order, up to the next control with that style.
    // The first three buttons form one group and the fourth begins another.
    CxSkinButton& first = Make(BS_AUTORADIOBUTTON, 1, "", WS_GROUP);
    CxSkinButton& second = Make(BS_AUTORADIOBUTTON, 2);
    CxSkinButton& third = Make(BS_AUTORADIOBUTTON, 3);
    CxSkinButton& outside = Make(BS_AUTORADIOBUTTON, 4, "", WS_GROUP);
    first.SetCheck(1);
    outside.SetCheck(1);
    driver.Pump();

    driver.Click(second.m_hWnd);
    EXPECT_EQ(second.GetCheck(), 1);
    EXPECT_EQ(first.GetCheck(), 0);
    EXPECT_EQ(third.GetCheck(), 0);
    EXPECT_EQ(outside.GetCheck(), 1) << "another group";

    // The uncheck comes before the check and the pump after both, so a delayed effect of the
    // uncheck on the group would still reach the third button and be seen.
    second.SetCheck(0);
    third.SetCheckState(1);
    driver.Pump();
    EXPECT_EQ(third.GetCheck(), 1) << "unchecking leaves the siblings alone";

    driver.Click(third.m_hWnd);
    EXPECT_EQ(third.GetCheck(), 1) << "a click on a checked radio keeps it checked";
}

TEST_F(SkinButtonTest, ReleasingOutsideChangesNothingAndThePushedLookFollowsThePointer)
{
    CxSkinButton& box = Make(BS_AUTOCHECKBOX, 1);
    driver.MoveMouse(box.m_hWnd, CPoint(50, 15));
    // Press and release are sent as separate messages, because driver.Click offers no place to
    // move the pointer between them.
    SendMessageA(box.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 15));
    EXPECT_TRUE(box.m_bButtonDown);
    EXPECT_TRUE(box.GetState() & BST_PUSHED);

    driver.MoveMouse(parent, CPoint(250, 150));
    // Two states are kept apart here: m_bButtonDown lasts until the release, while the pushed bit
    // drops as soon as the pointer is outside and returns with it.
    EXPECT_FALSE(box.GetState() & BST_PUSHED);
    driver.MoveMouse(box.m_hWnd, CPoint(40, 15));
    EXPECT_TRUE(box.GetState() & BST_PUSHED);
    driver.MoveMouse(parent, CPoint(250, 150));

    // Mouse messages carry coordinates of the receiving window. With the button at (10, 10), the
    // parent's (250, 150) becomes (240, 140), well outside its 100 x 30 pixels.
    CPoint release(250, 150);
    ::MapWindowPoints(parent, box.m_hWnd, &release, 1);
    SendMessageA(box.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(release.x, release.y));
    driver.Pump();
    EXPECT_EQ(box.GetCheck(), 0);
    EXPECT_FALSE(box.m_bButtonDown);
    EXPECT_TRUE(clicks.empty());
    // This release lies inside the button, but the press has already ended, so it must not count
    // as a click.
    SendMessageA(box.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(50, 15));
    EXPECT_EQ(box.GetCheck(), 0) << "a release without a press on the button";
}

TEST_F(SkinButtonTest, HoverLightensABandButtonUntilTheMouseLeavesOrPresses)
{
    CxSkinButton& button = Make(BS_PUSHBUTTON, 1);
    button.m_bBandFill = 1;
    const CRect r = RectIn(button, parent);
    // The band darkens downwards, so the top row is the place where the fill shows unchanged. The
    // middle column keeps clear of the rounded corners.
    EXPECT_EQ(Render().Pixel(r.left + 50, r.top), kNormal);

    driver.MoveMouse(button.m_hWnd, CPoint(50, 15));
    EXPECT_TRUE(button.m_bHover);
    WindowPicture picture = Render();
    EXPECT_EQ(picture.Pixel(r.left + 50, r.top), kButtonHover);
    // Two rows down the hover fill (70, 80, 90) has lost 2 x 3 = 6 in each channel, which gives
    // (64, 74, 84).
    EXPECT_EQ(picture.Pixel(r.left + 50, r.top + 2), RGB(64, 74, 84)) << "3 darker per row";

    driver.MoveMouse(parent, CPoint(250, 150));
    driver.Pump();
    EXPECT_FALSE(button.m_bHover);
    EXPECT_EQ(Render().Pixel(r.left + 50, r.top), kNormal);

    driver.MoveMouse(button.m_hWnd, CPoint(50, 15));
    EXPECT_TRUE(button.m_bHover);
    SendMessageA(button.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 15));
    EXPECT_FALSE(button.m_bHover);
    // Ends the press, so that none is left open when the fixture destroys the button.
    SendMessageA(button.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(50, 15));
}

TEST_F(SkinButtonTest, EachStatePaintsItsFillInsideRoundedCorners)
{
    CxSkinButton& normal = Make(BS_PUSHBUTTON, 1);
    CxSkinButton& checked = Make(BS_AUTOCHECKBOX, 2);
    CxSkinButton& disabled = Make(BS_PUSHBUTTON, 3);
    checked.SetCheck(1);
    disabled.EnableWindow(FALSE);
    const WindowPicture picture = Render();
    // A checked box is expected to use the same fill as a pressed button.
    const struct {
        CxSkinButton* button;
        COLORREF fill;
    } cases[] = {{&normal, kNormal}, {&checked, kPressed}, {&disabled, kDisabled}};
    for (const auto& c : cases) {
        const CRect r = RectIn(*c.button, parent);
        // These buttons have no text or glyph, so their centre shows the bare fill.
        EXPECT_EQ(picture.Pixel(r.left + 50, r.top + 15), c.fill);
        EXPECT_NE(picture.Pixel(r.left, r.top), c.fill) << "the corner is clipped";
    }
}

TEST_F(SkinButtonTest, PressedTextMovesOneDownRightAndDisabledTextIsAlwaysCentred)
{
    CxSkinButton& normal = Make(BS_PUSHBUTTON, 1, "Go");
    CxSkinButton& checked = Make(BS_AUTOCHECKBOX, 2, "Go");
    CxSkinButton& left = Make(BS_PUSHBUTTON, 3, "Go");
    CxSkinButton& disabledLeft = Make(BS_PUSHBUTTON, 4, "Go");
    checked.SetCheck(1);
    left.m_nTextStyle |= 0x20;
    // The disabled button gets the same bit as the left-aligned one, which shows that the bit has
    // no effect on disabled text.
    disabledLeft.m_nTextStyle |= 0x20;
    disabledLeft.EnableWindow(FALSE);
    const WindowPicture picture = Render();

    const CRect rn = RectIn(normal, parent), rc = RectIn(checked, parent);
    const CRect inkNormal = InkBox(picture, rn, kNormal);
    const CRect inkChecked = InkBox(picture, rc, kPressed);
    // Without text InkBox returns an empty box at the origin, and the offsets compared below would
    // mean nothing.
    ASSERT_LT(inkNormal.left, inkNormal.right) << "text drawn";
    // Both offsets are taken from the button's own edge, because the two buttons stand in
    // different columns, at x = 10 and x = 120.
    EXPECT_EQ(inkChecked.left - rc.left, inkNormal.left - rn.left + 1);
    EXPECT_EQ(inkChecked.top - rc.top, inkNormal.top - rn.top + 1);

    const CRect rl = RectIn(left, parent), rd = RectIn(disabledLeft, parent);
    const CRect inkLeft = InkBox(picture, rl, kNormal);
    const CRect inkDisabled = InkBox(picture, rd, kDisabled);
    EXPECT_LT(inkLeft.left - rl.left, 8) << "left-aligned";
    // The middle of a button 100 wide is 50. The tolerance of 3 leaves room for letters that do
    // not fill their cells evenly.
    EXPECT_NEAR((inkDisabled.left + inkDisabled.right) / 2 - rd.left, 50, 3) << "centred";
}

// Disabled, each skin draws its text once in one colour halfway between
// the text's and the ground's, greys its picture and its glyph.
TEST_F(SkinButtonTest, ADisabledButtonGreysItsTextPictureAndGlyphInEverySkin)
{
    auto half = [](COLORREF a, COLORREF b) {
        return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2,
                   (GetBValue(a) + GetBValue(b)) / 2);
    };
    // With text (250, 250, 0) on the disabled fill (100, 110, 120) this comes to (175, 180, 60).
    const COLORREF receding = half(kText, kDisabled);
    // The picture has one opaque colour, so stretching it over the button cannot bring in other
    // shades before it is greyed.
    Gdiplus::Bitmap red(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            red.SetPixel(x, y, Gdiplus::Color(255, 255, 0, 0));

    CxSkinButton& flat = Make(BS_PUSHBUTTON, 1, "Go");
    CxSkinButton& picture = Make(BS_PUSHBUTTON, 2);
    CxSkinButton& glyph = Make(BS_PUSHBUTTON, 3);
    picture.SetSkinImages(&red, &red, &red, 0, 0, 0, 1, 0, 0);
    glyph.m_nGlyph = XSKIN_GLYPH_MAXIMIZE;
    glyph.m_crPen = RGB(255, 0, 0);
    for (CxSkinButton* b : {&flat, &picture, &glyph})
        b->EnableWindow(FALSE);
    const WindowPicture shot = Render();

    // Every text pixel lies between the ground and the greyed colour, which
    // the strongest strokes reach: no second, lighter copy beside it.
    const CRect r = RectIn(flat, parent);
    const CRect ink = InkBox(shot, r, kDisabled);
    ASSERT_FALSE(ink.IsRectEmpty());
    int strongest = 0;
    for (int y = ink.top; y < ink.bottom; ++y)
        for (int x = ink.left; x < ink.right; ++x) {
            const COLORREF p = shot.Pixel(x, y);
            // From ground to greyed text, red rises from 100 to 175 and blue falls from 120 to 60.
            // Smoothed edges lie between those ends, while a lighter copy of the text would leave
            // the range.
            strongest = std::max<int>(strongest, GetRValue(p));
            EXPECT_TRUE(GetRValue(p) >= GetRValue(kDisabled) && GetRValue(p) <= GetRValue(receding) &&
                        GetBValue(p) <= GetBValue(kDisabled) && GetBValue(p) >= GetBValue(receding))
                << x - r.left << "," << y - r.top;
        }
    // Thin strokes may not cover a whole pixel, so the strongest red may stay up to 24 below 175.
    EXPECT_NEAR(strongest, GetRValue(receding), 24) << "text in the greyed colour";

    const CRect rp = RectIn(picture, parent);
    const COLORREF middle = shot.Pixel(rp.left + 50, rp.top + 15);
    EXPECT_NE(middle, RGB(255, 0, 0));
    EXPECT_NE(middle, kDisabled) << "the picture shows, greyed";
    // Nearly equal red and green mean that the picture has lost its hue. The ground's own red and
    // green differ by 10, so some difference is allowed where it shows through.
    EXPECT_NEAR(GetRValue(middle), GetGValue(middle), 8) << "grey over the ground";

    const CRect rg = RectIn(glyph, parent);
    // Halfway between (255, 0, 0) and (100, 110, 120) is (177, 55, 60), rounded down. The pixel
    // lies on the top edge of the frame.
    EXPECT_EQ(shot.Pixel(rg.left + 50, rg.top + 3), half(RGB(255, 0, 0), kDisabled)) << "glyph frame greyed";
}

TEST_F(SkinButtonTest, AFocusMarginShowsTheFocusRectangleAndMovesTheGlyph)
{
    CxSkinButton& noMargin = Make(BS_PUSHBUTTON, 1);
    CxSkinButton& margin = Make(BS_PUSHBUTTON, 2);
    margin.m_nFocusMargin = 3;
    for (CxSkinButton* b : {&noMargin, &margin}) {
        b->m_nGlyph = XSKIN_GLYPH_MAXIMIZE;
        b->m_crPen = RGB(255, 0, 0);
    }
    noMargin.SetFocus();
    const CRect r0 = RectIn(noMargin, parent);
    WindowPicture picture = Render();
    EXPECT_EQ(picture.Pixel(r0.left + 50, r0.top + 3), RGB(255, 0, 0)) << "glyph frame at 3";
    EXPECT_EQ(picture.Pixel(r0.left + 50, r0.top + 15), kPressed) << "focused fill";
    // The rectangle is shrunk by 1 and InkBox skips another 3, so the scan begins 4 pixels in,
    // just inside the glyph frame at 3. Whatever it found would be something other than that
    // frame.
    EXPECT_TRUE(InkBox(picture, CRect(r0.left + 1, r0.top + 1, r0.right - 1, r0.bottom - 1), kPressed).IsRectEmpty())
        << "nothing but the glyph frame: no focus rectangle";

    margin.SetFocus();
    const CRect r3 = RectIn(margin, parent);
    picture = Render();
    EXPECT_EQ(picture.Pixel(r3.left + 50, r3.top + 6), RGB(255, 0, 0)) << "glyph frame moved in by 3";
    // The glyph frame now lies 6 pixels in, so a pixel at 3 that differs from the fill belongs to
    // the focus rectangle.
    EXPECT_NE(picture.Pixel(r3.left + 3, r3.top + 15), kPressed) << "focus rectangle at the margin";
}

TEST_F(SkinButtonTest, GlyphsDrawWithThePenAndReservedKindsDrawNothing)
{
    CxSkinButton& button = Make(BS_PUSHBUTTON, 1);
    button.m_crPen = RGB(255, 0, 0);
    const CRect r = RectIn(button, parent);
    const int L = r.left, T = r.top, Rt = r.right, B = r.bottom, W = 100, H = 30;
    // Each case names one pixel that the glyph must cover. For the left arrow that is 100 / 4 + 10
    // = 35 from the left edge, at half the height.
    const struct {
        int glyph;
        POINT inked;
    } cases[] = {
        {XSKIN_GLYPH_CLOSE, {L + 4, T + 4}},
        {XSKIN_GLYPH_MINIMIZE, {L + 50, B - 4}},
        {XSKIN_GLYPH_ARROW_LEFT, {L + W / 4 + 10, T + H / 2}},
        {XSKIN_GLYPH_ARROW_DOWN, {L + W / 2, T + 15}},
        {XSKIN_GLYPH_CORNER_RIGHT, {L + 20, T + 8}},
    };
    for (const auto& c : cases) {
        button.m_nGlyph = c.glyph;
        // The glyph is set by writing a plain field, which does not ask for a repaint, so the
        // button is invalidated by hand.
        button.Invalidate();
        EXPECT_EQ(Render().Pixel(c.inked.x, c.inked.y), RGB(255, 0, 0)) << "glyph " << c.glyph;
    }
    button.m_nGlyph = XSKIN_GLYPH_DROP_TRIANGLE;
    button.Invalidate();
    // The triangle comes out in a light grey of its own although the pen is red.
    EXPECT_EQ(Render().Pixel(Rt - 8, T + H / 2 - 2), RGB(211, 211, 211));

    // Values without a glyph, a negative one included, must leave the interior as bare fill.
    for (int reserved : {5, 12, 14, -1}) {
        button.m_nGlyph = reserved;
        button.Invalidate();
        EXPECT_TRUE(InkBox(Render(), r, kNormal).IsRectEmpty()) << "glyph " << reserved;
    }
}

TEST_F(SkinButtonTest, TheDropArrowIsATriangleLeftOfTheRightEdge)
{
    CxSkinButton& button = Make(BS_PUSHBUTTON, 1);
    button.m_bDropArrow = 1;
    const CRect r = RectIn(button, parent);
    const WindowPicture picture = Render();
    EXPECT_EQ(picture.Pixel(r.right - 14, r.top + 15), RGB(55, 74, 244));
    // At 25 pixels from the right edge the arrow has ended and the fill shows again.
    EXPECT_EQ(picture.Pixel(r.right - 25, r.top + 15), kNormal);
}

TEST_F(SkinButtonTest, TheCursorMessageShowsTheButtonCursorOnlyWhenItHasOne)
{
    CxSkinButton& button = Make(BS_PUSHBUTTON, 1);
    // The message packs the hit-test code into the low word and the mouse message that caused it
    // into the high word.
    const LPARAM hit = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
    button.SetButtonCursor(::LoadCursorA(nullptr, IDC_CROSS));
    EXPECT_EQ(SendMessageA(button.m_hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(button.m_hWnd), hit), TRUE);
    // Loading a stock cursor gives the same shared handle again, so the handles can be compared,
    // and none of them is to be destroyed.
    EXPECT_EQ(::GetCursor(), ::LoadCursorA(nullptr, IDC_CROSS));
    button.SetButtonCursor(nullptr);
    // FALSE reports the message as not handled, which leaves the choice of cursor to others.
    EXPECT_EQ(SendMessageA(button.m_hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(button.m_hWnd), hit), FALSE);
}

TEST_F(SkinButtonTest, TheMaskRegionCoversTheNonWhitePixelsRunByRun)
{
    EXPECT_EQ(CxSkinButton::CreateRgnFromBitmap(nullptr, RGB(255, 255, 255)), nullptr);

    HDC screen = ::GetDC(nullptr);
    // Made from the screen's context, because a bitmap compatible with a fresh memory context
    // would be monochrome and could not hold the colours below.
    HBITMAP mask = ::CreateCompatibleBitmap(screen, 6, 3);
    ::ReleaseDC(nullptr, screen);
    HDC dc = ::CreateCompatibleDC(nullptr);
    // The old bitmap is remembered so that the mask can be taken out again: a bitmap can be
    // selected into just one context at a time, and the function under test has to read it.
    HGDIOBJ previous = ::SelectObject(dc, mask);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            ::SetPixel(dc, x, y, RGB(255, 255, 255));
    // Row 0: a run at 1..2 and one reaching the row's end at 4..5; row 2: all.
    for (POINT p : {POINT{1, 0}, POINT{2, 0}, POINT{4, 0}, POINT{5, 0}})
        ::SetPixel(dc, p.x, p.y, RGB(0, 0, 0));
    // This colour is neither black nor white: whatever differs from the given white belongs to the
    // region. Row 1 stays white and must add nothing.
    for (int x = 0; x < 6; ++x)
        ::SetPixel(dc, x, 2, RGB(200, 10, 10));
    ::SelectObject(dc, previous);
    ::DeleteDC(dc);

    // The caller owns the returned region and deletes it at the end, as it does the mask.
    HRGN region = CxSkinButton::CreateRgnFromBitmap(mask, RGB(255, 255, 255));
    ASSERT_NE(region, nullptr);
    const bool expected[3][6] = {{0, 1, 1, 0, 1, 1}, {0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(::PtInRegion(region, x, y) != 0, expected[y][x]) << x << "," << y;
    ::DeleteObject(region);
    ::DeleteObject(mask);
}

TEST_F(SkinButtonTest, TheToolTipIsCreatedOnceAndItsTextReplaced)
{
    CxSkinButton& button = Make(BS_PUSHBUTTON, 1);
    button.SetToolTipText("first");
    ASSERT_TRUE(::IsWindow(button.m_tooltip.m_hWnd));
    const HWND tip = button.m_tooltip.m_hWnd;
    button.SetToolTipText("second");
    EXPECT_EQ(button.m_tooltip.m_hWnd, tip);
    // A count of 1 shows that the second text replaced the first instead of being added as another
    // tool.
    EXPECT_EQ(button.m_tooltip.GetToolCount(), 1);
}

TEST_F(SkinButtonTest, PictureSkinsFromFilesPaintTheStatesAndAMissingFileFallsBackToTheFill)
{
    testfiles::TempFolder folder;
    // One-colour pictures: red for normal, blue for hover.
    auto save = [&](const char* name, const Gdiplus::Color& colour) {
        Gdiplus::Bitmap picture(4, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                picture.SetPixel(x, y, colour);
        const CString path = folder.File(name);
        // GDI+ takes wide file names. The converted copy belongs to the unique_ptr and lives until
        // the lambda returns.
        std::unique_ptr<WCHAR[]> wide(AnsiToWide(path));
        const CLSID bmp = GetEncoderClsid("image/bmp");
        EXPECT_EQ(picture.Save(wide.get(), &bmp), Gdiplus::Ok);
        return path;
    };
    const CString normal = save("normal.bmp", Gdiplus::Color(255, 255, 0, 0));
    const CString hover = save("hover.bmp", Gdiplus::Color(255, 0, 0, 255));

    CxSkinButton& button = Make(BS_PUSHBUTTON, 1);
    // The mode 5 must be cut down to 2 and the margin -2 raised to 0. The second picture is left
    // out.
    button.SetSkinFiles(normal, nullptr, hover, 0, 0, 0, 5, 0, -2);
    EXPECT_EQ(button.m_nDrawMode, 2) << "above 1 is tiled";
    EXPECT_EQ(button.m_nFocusMargin, 0) << "a negative margin is none";
    const CRect r = RectIn(button, parent);
    EXPECT_EQ(Render().Pixel(r.left + 50, r.top + 15), RGB(255, 0, 0));
    driver.MoveMouse(button.m_hWnd, CPoint(50, 15));
    EXPECT_EQ(Render().Pixel(r.left + 50, r.top + 15), RGB(0, 0, 255));

    const CString missing = folder.File("missing.bmp");
    // A mode below zero must end as 0. The failed load must leave no picture behind, or the
    // earlier red one would still be painted.
    button.SetSkinFiles(missing, nullptr, nullptr, 0, 0, 0, -1, 0, 0);
    EXPECT_EQ(button.m_nDrawMode, 0);
    EXPECT_EQ(button.m_pImgNormal, nullptr);
    // The pointer still rests on the button from the hover check, so it moves away first to bring
    // back the normal state.
    driver.MoveMouse(parent, CPoint(250, 150));
    driver.Pump();
    EXPECT_EQ(Render().Pixel(r.left + 50, r.top + 15), kNormal);
}
