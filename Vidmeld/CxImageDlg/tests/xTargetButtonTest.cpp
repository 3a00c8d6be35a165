// The target button without a display: the icon and text places of a
// 100 x 24 button, hover with its corner marks at their pixels, a radio
// group, a press dragged off a check box, a release without a press, the
// space key and its repeats, and the states
// written as PNGs to the build folder.
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/TestDriver.h"
#include "Vidmeld/CxImageDlg/xTargetButton.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using dialogtests::OutputPng;

class HostDlg : public CDialog {
public:
    HostDlg() : CDialog(IDD_PICKCOLOR) {}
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
    // A button of a kind made at (x, 10), 100 x 24, then subclassed.
    void Make(CxTargetButton& button, DWORD style, int x, UINT id, const char* text)
    {
        ASSERT_TRUE(::CreateWindowExA(0, "Button", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, 10, 100, 24,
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

} // namespace
