// The target button without a display: the icon and text places of a
// 100 x 24 button, hover with its corner marks at their pixels, a radio
// group, a press dragged off a check box, a release without a press, the
// space key and its repeats, double clicks, the tooltip's text following
// the check state, the disabled and the flat paintings at their pixels,
// and the states written as PNGs to the build folder.
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/Cursors.h"
#include "Platform/Window/TestDriver.h"
#include "Vidmeld/CxImageDlg/xTargetButton.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace {

using dialogtests::OutputPng;

class HostDlg : public CDialog {
public:
    HostDlg() : CDialog(IDD_PICKCOLOR) {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (HIWORD(wParam) == BN_CLICKED)
            ++clicks[LOWORD(wParam)];
        return CDialog::OnCommand(wParam, lParam);
    }
    std::map<int, int> clicks; // BN_CLICKED by control id
};

class TargetButtonTest : public ::testing::Test {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
        host.MoveWindow(20, 20, 300, 200);
        host.ShowWindow(SW_SHOW);
        driver.Pump();
    }
    void TearDown() override { host.DestroyWindow(); }
    // A button of a kind made at (x, y), 100 x 24, then subclassed.
    void Make(CxTargetButton& button, DWORD style, int x, UINT id, const char* text, int y = 10)
    {
        ASSERT_TRUE(::CreateWindowExA(0, "Button", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y, 100, 24,
                                      host.GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                      nullptr, nullptr));
        ASSERT_TRUE(button.SubclassDlgItem(id, &host));
    }
    COLORREF PixelOf(CxTargetButton& button, int x, int y)
    {
        WindowPicture picture;
        EXPECT_TRUE(RenderWindow(button.GetSafeHwnd(), &picture));
        return picture.Pixel(x, y);
    }

    // The text of the button's tooltip tool.
    std::string TipText(CxTargetButton& button)
    {
        char text[80] = "";
        TOOLINFO info{};
        info.cbSize = sizeof info;
        info.hwnd = host.GetSafeHwnd();
        info.uFlags = TTF_IDISHWND;
        info.uId = reinterpret_cast<UINT_PTR>(button.GetSafeHwnd());
        info.lpszText = text;
        button.m_tooltip.SendMessage(TTM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(&info));
        return text;
    }

    WindowTestDriver driver{1024, 768};
    HostDlg host;
};

TEST_F(TargetButtonTest, IconAndTextPlaces)
{
    CxTargetButton button;
    Make(button, BS_PUSHBUTTON, 10, 8001, "OK");
    button.SetIcon(IDI_FILTER_GREEN, CxTargetButton::kIconLeft);
    ASSERT_NE(button.m_hIconNormal, nullptr);
    EXPECT_TRUE(button.m_rcIcon == CRect(3, 4, 19, 20))
        << button.m_rcIcon.left << "," << button.m_rcIcon.top << " " << button.m_rcIcon.Width();
    const CRect text = button.TextRect(CRect(0, 0, 100, 24));
    EXPECT_EQ(text.left, 21);
    EXPECT_EQ(text.right, 95);
    EXPECT_EQ(button.m_nKind, CxTargetButton::kindPush);
    EXPECT_EQ(button.m_bPushLike, 1);
    driver.SavePng(button.GetSafeHwnd(), OutputPng("target-button.png"));

    // An icon that is not there leaves the button without icons.
    button.SetIcon(4242, CxTargetButton::kIconLeft);
    EXPECT_EQ(button.m_hIconNormal, nullptr);
    EXPECT_EQ(button.TextRect(CRect(0, 0, 100, 24)).left, 5);
}

TEST_F(TargetButtonTest, HoverDrawsTheMarksAndLeavingRemovesThem)
{
    CxTargetButton button;
    Make(button, BS_PUSHBUTTON, 10, 8001, "Hover");
    POINT runs[4][3];
    CxTargetButton::MarkRuns(100, 24, 0, 1, runs);
    EXPECT_EQ(runs[0][1].x, 3);
    EXPECT_EQ(runs[0][1].y, 3);
    EXPECT_EQ(runs[3][1].x, 95);
    EXPECT_EQ(runs[3][1].y, 19);
    EXPECT_EQ(runs[3][2].y, 15);

    driver.MoveMouse(button.GetSafeHwnd(), CPoint(50, 12));
    EXPECT_EQ(button.m_bHover, 1);
    // The default text colour turns to the highlight's text colour on the
    // highlight. Each run is two lines, each without its last pixel.
    for (POINT p : {POINT{3, 3}, POINT{7, 3}, POINT{3, 6}, POINT{95, 19}, POINT{91, 19}, POINT{95, 16}})
        EXPECT_EQ(PixelOf(button, p.x, p.y), GetSysColor(COLOR_HIGHLIGHTTEXT)) << p.x << "," << p.y;
    EXPECT_EQ(PixelOf(button, 50, 4), GetSysColor(COLOR_HIGHLIGHT));
    driver.SavePng(button.GetSafeHwnd(), OutputPng("target-button-hover.png"));

    driver.MoveMouse(host.GetSafeHwnd(), CPoint(250, 150));
    EXPECT_EQ(button.m_bHover, 0);
    EXPECT_EQ(PixelOf(button, 7, 3), button.m_crFace);
    EXPECT_EQ(PixelOf(button, 50, 4), button.m_crFace);
}

TEST_F(TargetButtonTest, RadioGroupDragOffAndSpace)
{
    CxTargetButton first, second, box;
    Make(first, BS_AUTORADIOBUTTON | WS_GROUP, 10, 8001, "One");
    Make(second, BS_AUTORADIOBUTTON, 120, 8002, "Two");
    EXPECT_EQ(first.m_nKind, CxTargetButton::kindRadio);
    EXPECT_EQ(first.m_bBorder, 0) << "not push-like";
    first.SetCheck(1);
    driver.Click(second.GetSafeHwnd(), CPoint(50, 12));
    driver.Pump();
    EXPECT_EQ(second.GetCheck(), 1);
    EXPECT_EQ(first.GetCheck(), 0);
    driver.SavePng(host.GetSafeHwnd(), OutputPng("target-button-radio.png"));

    ::CreateWindowExA(0, "Button", "Box", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 10, 60,
                      100, 24, host.GetSafeHwnd(), reinterpret_cast<HMENU>(8003), nullptr, nullptr);
    ASSERT_TRUE(box.SubclassDlgItem(8003, &host));
    EXPECT_EQ(box.m_nKind, CxTargetButton::kindCheck);
    // Pressed, dragged off and released elsewhere: no toggle.
    driver.Drag(box.GetSafeHwnd(), CPoint(50, 12), CPoint(250, 120));
    EXPECT_EQ(box.GetCheck(), 0);
    driver.Click(box.GetSafeHwnd(), CPoint(50, 12));
    EXPECT_EQ(box.GetCheck(), 1);
    // A release without a press on the button toggles nothing.
    SendMessageA(box.GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(50, 12));
    EXPECT_EQ(box.GetCheck(), 1);
    box.SetFocus();
    driver.Press(VK_SPACE);
    EXPECT_EQ(box.GetCheck(), 0);
    // Each repeat of a held space key toggles again.
    driver.KeyDown(VK_SPACE);
    driver.KeyDown(VK_SPACE);
    driver.KeyUp(VK_SPACE);
    EXPECT_EQ(box.GetCheck(), 0);

    // A push button stays unchecked.
    CxTargetButton push;
    ::CreateWindowExA(0, "Button", "Push", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 120, 60,
                      100, 24, host.GetSafeHwnd(), reinterpret_cast<HMENU>(8004), nullptr, nullptr);
    ASSERT_TRUE(push.SubclassDlgItem(8004, &host));
    push.SetFocus();
    driver.Press(VK_SPACE);
    push.SetCheck(1);
    EXPECT_EQ(push.GetCheck(), 0);
}

TEST_F(TargetButtonTest, TheTooltipFollowsTheCheckState)
{
    CxTargetButton box, one, two;
    Make(box, BS_AUTOCHECKBOX | WS_GROUP, 10, 8001, "Box");
    box.SetToolTipText("Show", "Hide");
    ASSERT_TRUE(::IsWindow(box.m_tooltip.m_hWnd));
    EXPECT_EQ(box.m_tooltip.GetToolCount(), 1);
    EXPECT_EQ(TipText(box), "Show");
    const struct {
        const char* step;
        std::function<void()> act;
        const char* tip;
    } steps[] = {
        {"checked by message", [&] { box.SetCheck(1); }, "Hide"},
        {"unchecked by a click", [&] { driver.Click(box.GetSafeHwnd(), CPoint(50, 12)); }, "Show"},
        {"checked by the space key",
         [&] {
             box.SetFocus();
             driver.Press(VK_SPACE);
         },
         "Hide"},
        {"new texts while checked", [&] { box.SetToolTipText("Open", "Close"); }, "Close"},
        {"unchecked by message", [&] { box.SetCheck(0); }, "Open"},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(TipText(box), step.tip) << step.step;
    }
    // The same tool throughout.
    EXPECT_EQ(box.m_tooltip.GetToolCount(), 1);

    // Without a checked text the unchecked one shows in both states; a
    // radio button unchecked by its group shows its unchecked text again.
    Make(one, BS_AUTORADIOBUTTON | WS_GROUP, 10, 8002, "One", 60);
    Make(two, BS_AUTORADIOBUTTON, 120, 8003, "Two", 60);
    one.SetToolTipText("First");
    two.SetToolTipText("Second", "Second chosen");
    one.SetCheck(1);
    EXPECT_EQ(TipText(one), "First");
    two.SetCheck(1);
    EXPECT_EQ(TipText(two), "Second chosen");
    driver.Click(one.GetSafeHwnd(), CPoint(50, 12));
    driver.Pump();
    EXPECT_EQ(one.GetCheck(), 1);
    EXPECT_EQ(two.GetCheck(), 0);
    EXPECT_EQ(TipText(two), "Second");
}

TEST_F(TargetButtonTest, ADoubleClickIsASecondPress)
{
    CxTargetButton box, push;
    Make(box, BS_AUTOCHECKBOX, 10, 8001, "Box");
    Make(push, BS_PUSHBUTTON, 120, 8002, "Push");
    // Down, up, double click, up: two presses, each released over the box,
    // so two toggles.
    driver.DoubleClick(box.GetSafeHwnd(), CPoint(50, 12));
    EXPECT_EQ(box.GetCheck(), 0);
    EXPECT_EQ(box.m_bButtonDown, 0);
    driver.Click(box.GetSafeHwnd(), CPoint(50, 12));
    EXPECT_EQ(box.GetCheck(), 1);
    // The double click alone presses the box as a button down does: held,
    // pushed, with the hover look gone; the release then toggles.
    driver.MoveMouse(box.GetSafeHwnd(), CPoint(50, 12));
    EXPECT_EQ(box.m_bHover, 1);
    box.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(50, 12));
    EXPECT_EQ(box.m_bButtonDown, 1);
    EXPECT_EQ(box.m_bHover, 0);
    EXPECT_EQ(::GetCapture(), box.GetSafeHwnd());
    EXPECT_NE(box.GetState() & BST_PUSHED, 0u);
    box.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(50, 12));
    EXPECT_EQ(box.GetCheck(), 0);
    EXPECT_EQ(box.m_bButtonDown, 0);

    // A push button reports each of the two presses as a click.
    driver.DoubleClick(push.GetSafeHwnd(), CPoint(50, 12));
    EXPECT_EQ(host.clicks[8002], 2);
    EXPECT_EQ(push.GetCheck(), 0);
}

TEST_F(TargetButtonTest, ADisabledButtonEmbossesItsIconInGrey)
{
    CxTargetButton button, flat;
    Make(button, BS_PUSHBUTTON, 10, 8001, "OK");
    Make(flat, BS_PUSHBUTTON | BS_FLAT, 120, 8002, "Flat");
    button.SetIcon(IDI_FILTER_GREEN, CxTargetButton::kIconLeft);
    ASSERT_NE(button.m_hIconNormal, nullptr);
    const auto icon = GetCursorPicture(button.m_hIconNormal);
    ASSERT_TRUE(icon);
    ASSERT_EQ(icon->width, button.m_rcIcon.Width());
    ASSERT_EQ(icon->height, button.m_rcIcon.Height());
    WindowPicture enabled, disabled;
    ASSERT_TRUE(RenderWindow(button.GetSafeHwnd(), &enabled));
    button.EnableWindow(FALSE);
    flat.EnableWindow(FALSE);
    ASSERT_TRUE(RenderWindow(button.GetSafeHwnd(), &disabled));
    driver.SavePng(host.GetSafeHwnd(), OutputPng("target-button-disabled.png"));

    // The icon's shape in the shadow colour, its copy one pixel right and
    // down in the light colour, the face elsewhere; none of its colours.
    auto opaque = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < icon->width && y < icon->height &&
               (icon->argb[static_cast<size_t>(y) * icon->width + x] >> 24) == 255;
    };
    auto clear = [&](int x, int y) {
        return x < 0 || y < 0 || x >= icon->width || y >= icon->height ||
               (icon->argb[static_cast<size_t>(y) * icon->width + x] >> 24) == 0;
    };
    int shadow = 0, light = 0, changed = 0;
    for (int y = 0; y <= icon->height; ++y)
        for (int x = 0; x <= icon->width; ++x) {
            const int px = button.m_rcIcon.left + x, py = button.m_rcIcon.top + y;
            if (opaque(x, y)) {
                EXPECT_EQ(disabled.Pixel(px, py), GetSysColor(COLOR_3DSHADOW)) << x << "," << y;
                ++shadow;
                changed += enabled.Pixel(px, py) != disabled.Pixel(px, py);
            } else if (clear(x, y) && opaque(x - 1, y - 1)) {
                EXPECT_EQ(disabled.Pixel(px, py), GetSysColor(COLOR_3DHILIGHT)) << x << "," << y;
                ++light;
            } else if (clear(x, y) && clear(x - 1, y - 1)) {
                EXPECT_EQ(disabled.Pixel(px, py), GetSysColor(COLOR_BTNFACE)) << x << "," << y;
            }
        }
    EXPECT_GT(shadow, 20);
    EXPECT_GT(light, 0);
    EXPECT_EQ(changed, shadow) << "the enabled icon shows its own colours";

    // A raised edge round a disabled button, none round a flat one.
    WindowPicture flatPicture;
    ASSERT_TRUE(RenderWindow(flat.GetSafeHwnd(), &flatPicture));
    for (POINT p : {POINT{1, 1}, POINT{99, 23}, POINT{50, 1}, POINT{1, 12}}) {
        EXPECT_NE(disabled.Pixel(p.x, p.y), GetSysColor(COLOR_BTNFACE)) << p.x << "," << p.y;
        EXPECT_EQ(flatPicture.Pixel(p.x, p.y), GetSysColor(COLOR_BTNFACE)) << p.x << "," << p.y;
    }
}

TEST_F(TargetButtonTest, AFlatButtonShowsItsBorderOnlyWhenHoveredOrPressed)
{
    CxTargetButton flat, raised;
    Make(flat, BS_PUSHBUTTON | BS_FLAT, 10, 8001, "Flat");
    Make(raised, BS_PUSHBUTTON, 120, 8002, "Raised");
    EXPECT_EQ(flat.m_bFlat, 1);
    EXPECT_EQ(raised.m_bFlat, 0);
    const COLORREF face = flat.m_crFace, light = GetSysColor(COLOR_BTNHILIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF hover = GetSysColor(COLOR_HIGHLIGHT), marks = GetSysColor(COLOR_HIGHLIGHTTEXT);
    // Pixels of the top-left and bottom-right corners, inside them, of a
    // top-left mark and of the face, in each state.
    const POINT at[] = {{0, 0}, {99, 23}, {1, 1}, {7, 3}, {50, 4}};
    struct State {
        const char* name;
        CxTargetButton* button;
        std::function<void()> enter;
        COLORREF expected[5];
    } states[] = {
        {"flat", &flat, [] {}, {face, face, face, face, face}},
        {"raised", &raised, [] {}, {light, dark, face, face, face}},
        {"flat hovered", &flat, [&] { driver.MoveMouse(flat.GetSafeHwnd(), CPoint(50, 12)); },
         {light, dark, hover, marks, hover}},
        {"flat pressed", &flat, [&] { flat.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 12)); },
         {dark, light, hover, hover, hover}},
        {"raised pressed",
         &raised,
         [&] {
             flat.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(50, 12));
             driver.MoveMouse(raised.GetSafeHwnd(), CPoint(50, 12));
             raised.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 12));
         },
         {dark, light, GetSysColor(COLOR_3DDKSHADOW), hover, hover}},
        {"flat left", &flat,
         [&] {
             raised.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(50, 12));
             driver.MoveMouse(host.GetSafeHwnd(), CPoint(250, 150));
         },
         {face, face, face, face, face}},
        // The dialog's default button: a sunken edge round a raised one.
        {"raised default",
         &raised,
         [&] {
             host.SendMessage(DM_SETDEFID, 8002);
             host.SetFocus();
             raised.Invalidate();
         },
         {dark, light, GetSysColor(COLOR_3DLIGHT), face, face}},
    };
    for (const State& state : states) {
        state.enter();
        WindowPicture picture;
        ASSERT_TRUE(RenderWindow(state.button->GetSafeHwnd(), &picture)) << state.name;
        for (size_t i = 0; i < std::size(at); ++i)
            EXPECT_EQ(picture.Pixel(at[i].x, at[i].y), state.expected[i])
                << state.name << " at " << at[i].x << "," << at[i].y;
        if (std::string(state.name) == "flat pressed")
            driver.SavePng(host.GetSafeHwnd(), OutputPng("target-button-flat-pressed.png"));
    }
    EXPECT_EQ(host.clicks[8001], 1);
    EXPECT_EQ(host.clicks[8002], 1);
}

} // namespace
