// The screenshot tool on a 200 x 100 screen whose grab gives known pixels
// (red = x, green = y, blue 64, a pure blue block at 150..169, 60..79):
// a drag and a double click inside give exactly the dragged area; a click
// without a move selects nothing; Shift with the arrows shrinks from the
// far side; Escape clears, a second ends; the hint names the colour under
// the cursor; a selection past the edge is cut at the screen; the hint box
// jumps between its corners; the clipboard copy of the frozen screen. The
// tool with a selection and its information box is written to
// "screenshot-tool.png", the source choice to "catch-source.png".
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/ScreenSource.h"
#include "Platform/Window/TestDriver.h"
#include "Vidmeld/ImageEditor/CatchScreenDlg.h"
#include "Vidmeld/ImageEditor/CatchSelDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Rectangles in failure messages as their corners.
void PrintTo(const CRect& r, std::ostream* out)
{
    *out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

using dialogtests::OutputPng;

constexpr int kWidth = 200, kHeight = 100;

bool InBlue(int x, int y) { return x >= 150 && x < 170 && y >= 60 && y < 80; }

// The screen's colour at a point as red, green, blue.
COLORREF ScreenColour(int x, int y) { return InBlue(x, y) ? RGB(0, 0, 255) : RGB(x, y, 64); }

bool GrabKnownScreen(BYTE* bits, int width, int height, int stride)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            BYTE* p = bits + y * stride + x * 4;
            const COLORREF c = ScreenColour(x, y);
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
            p[3] = 255;
        }
    return true;
}

// Whether the picture holds the screen's pixels from (left, top) on.
::testing::AssertionResult ShowsScreenAt(Gdiplus::Bitmap* picture, int left, int top)
{
    for (UINT y = 0; y < picture->GetHeight(); ++y)
        for (UINT x = 0; x < picture->GetWidth(); ++x) {
            Gdiplus::Color c;
            picture->GetPixel(static_cast<INT>(x), static_cast<INT>(y), &c);
            const COLORREF want = ScreenColour(left + static_cast<int>(x), top + static_cast<int>(y));
            if (RGB(c.GetR(), c.GetG(), c.GetB()) != want)
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs";
        }
    return ::testing::AssertionSuccess();
}

// Mouse messages straight to the tool: on a screen this small its hint box
// covers most of the points the mouse would reach.
void Mouse(HWND window, UINT message, int x, int y)
{
    const WPARAM buttons = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK ? MK_LBUTTON : 0;
    ::SendMessageA(window, message, buttons, MAKELPARAM(x, y));
}

void Drag(HWND window, POINT from, POINT to)
{
    Mouse(window, WM_LBUTTONDOWN, from.x, from.y);
    ::SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((from.x + to.x) / 2, (from.y + to.y) / 2));
    ::SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    Mouse(window, WM_LBUTTONUP, to.x, to.y);
}

std::string HintOf(CCatchScreenDlg& tool)
{
    CString text;
    tool.m_editHint.GetWindowText(text);
    return text.GetString();
}

class CatchScreenTest : public ::testing::Test {
protected:
    testfiles::TextCheckScope textCheck;
    void SetUp() override
    {
        SetDisplayGrabber(&GrabKnownScreen);
        app.m_strWindowTitle = "Vidmeld";
        app.LoadSkinImages();
    }
    void TearDown() override { SetDisplayGrabber(nullptr); }

    WindowTestDriver driver{kWidth, kHeight};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
};

TEST_F(CatchScreenTest, DragAndDoubleClickGiveTheDraggedArea)
{
    CCatchScreenDlg tool(nullptr);
    dialogs.AnswerDialog(IDD_CATCHSCREEN).Do([&](HWND window) {
        CRect rect;
        ::GetWindowRect(window, &rect);
        EXPECT_EQ(rect, CRect(0, 0, kWidth, kHeight));
        Drag(window, {10, 10}, {60, 40});
        EXPECT_EQ(CRect(tool.m_tracker.m_rect), CRect(10, 10, 60, 40));
        Mouse(window, WM_LBUTTONDBLCLK, 30, 20);
    });
    ASSERT_EQ(tool.DoModal(), IDOK);
    ASSERT_NE(tool.m_pResult, nullptr);
    EXPECT_EQ(tool.m_pResult->GetWidth(), 50u);
    EXPECT_EQ(tool.m_pResult->GetHeight(), 30u);
    EXPECT_TRUE(ShowsScreenAt(tool.m_pResult, 10, 10));
}

TEST_F(CatchScreenTest, SelectionKeysEscapeAndRightClick)
{
    // Keys go through the tool's own message loop: each check runs when the
    // loop next idles, after the keys pressed before it.
    CCatchScreenDlg tool(nullptr);
    int checks = 0;
    dialogs.AnswerDialog(IDD_CATCHSCREEN).Do([&](HWND window) {
        // A press and release without a move selects nothing.
        Mouse(window, WM_LBUTTONDOWN, 50, 50);
        Mouse(window, WM_MOUSEMOVE, 50, 50);
        Mouse(window, WM_LBUTTONUP, 50, 50);
        EXPECT_FALSE(tool.m_bSelected);
        Drag(window, {20, 20}, {120, 60});
        EXPECT_TRUE(tool.m_bSelected);
        // Shift stays down until the loop has taken the arrow.
        driver.KeyDown(VK_SHIFT);
        driver.Press(VK_RIGHT);
        driver.WhenIdle([&, window] {
            driver.KeyUp(VK_SHIFT);
            ++checks;
            EXPECT_EQ(CRect(tool.m_tracker.m_rect), CRect(21, 20, 120, 60)) << "99 wide, the right edge kept";
            driver.KeyDown(VK_SHIFT);
            driver.Press(VK_DOWN);
            driver.WhenIdle([&, window] {
                driver.KeyUp(VK_SHIFT);
                ++checks;
                EXPECT_EQ(CRect(tool.m_tracker.m_rect), CRect(21, 21, 120, 60)) << "the top edge moved down";
                driver.Press(VK_LEFT);
                driver.WhenIdle([&, window] {
                    ++checks;
                    EXPECT_EQ(CRect(tool.m_tracker.m_rect), CRect(20, 21, 119, 60)) << "moved one to the left";
                    // A right click clears the selection; a new drag makes one.
                    Mouse(window, WM_RBUTTONDOWN, 100, 50);
                    EXPECT_FALSE(tool.m_bSelected);
                    EXPECT_EQ(CRect(tool.m_tracker.m_rect), CRect(-1, -1, -1, -1));
                    Drag(window, {20, 20}, {60, 60});
                    EXPECT_TRUE(tool.m_bSelected);
                    driver.Press(VK_ESCAPE);
                    driver.WhenIdle([&, window] {
                        ++checks;
                        EXPECT_FALSE(tool.m_bSelected) << "the first Escape clears";
                        EXPECT_TRUE(::IsWindowVisible(window));
                        driver.Press(VK_ESCAPE);
                    });
                });
            });
        });
    });
    EXPECT_EQ(tool.DoModal(), IDCANCEL);
    EXPECT_EQ(checks, 4);
    EXPECT_EQ(tool.m_pResult, nullptr);
}

TEST_F(CatchScreenTest, HintNamesTheColourUnderTheCursorAndJumpsAside)
{
    CCatchScreenDlg tool(nullptr);
    dialogs.AnswerDialog(IDD_CATCHSCREEN).Do([&](HWND window) {
        EXPECT_NE(HintOf(tool).find("Press the left key of mouse to select a range."), std::string::npos);
        Mouse(window, WM_MOUSEMOVE, 160, 70);
        EXPECT_NE(HintOf(tool).find("Current pixels RGB (0,0,255)"), std::string::npos) << HintOf(tool);
        Mouse(window, WM_MOUSEMOVE, 30, 90);
        EXPECT_NE(HintOf(tool).find("RGB (30,90,64)"), std::string::npos) << HintOf(tool);

        // The hint box: the first move over it keeps it at (10, 10), later
        // ones send it between the corners.
        HWND hint = ::GetDlgItem(window, IDC_CATCHSCREEN_HINT);
        auto boxLeft = [&] {
            CRect r;
            ::GetWindowRect(hint, &r);
            return r.left;
        };
        EXPECT_EQ(boxLeft(), 10);
        for (int expected : {10, kWidth - 180, 10, kWidth - 180}) {
            Mouse(hint, WM_MOUSEMOVE, 5, 5);
            EXPECT_EQ(boxLeft(), expected);
        }

        // A drag past the bottom-right corner, the information box shown
        // while the button is down.
        ::SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(120, 50));
        ::SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(260, 140));
        EXPECT_NE(HintOf(tool).find("Release the left key"), std::string::npos);
        ::SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(260, 140));
        Mouse(window, WM_MOUSEMOVE, 150, 70);
        EXPECT_NE(HintOf(tool).find("Double click the left key"), std::string::npos);
        EXPECT_EQ(tool.SelectionOnScreen(), CRect(120, 50, kWidth, kHeight));
        Mouse(window, WM_LBUTTONDBLCLK, 150, 70);
    });
    ASSERT_EQ(tool.DoModal(), IDOK);
    ASSERT_NE(tool.m_pResult, nullptr);
    EXPECT_EQ(tool.m_pResult->GetWidth(), 80u);
    EXPECT_EQ(tool.m_pResult->GetHeight(), 50u);
    EXPECT_TRUE(ShowsScreenAt(tool.m_pResult, 120, 50));
}

TEST(CatchScreenPicture, SelectionAndInformationBox)
{
    testfiles::TextCheckScope textCheck;
    WindowTestDriver driver{640, 400};
    DialogDriver dialogs{driver};
    SetDisplayGrabber(&GrabKnownScreen);
    CCatchScreenDlg tool(nullptr);
    dialogs.AnswerDialog(IDD_CATCHSCREEN).Do([&](HWND window) {
        Mouse(window, WM_LBUTTONDOWN, 240, 150);
        ::SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(520, 330));
        driver.SavePng(window, OutputPng("screenshot-tool.png"));
        Mouse(window, WM_LBUTTONUP, 520, 330);
        driver.Press(VK_ESCAPE);
        driver.Press(VK_ESCAPE);
    });
    EXPECT_EQ(tool.DoModal(), IDCANCEL);
    SetDisplayGrabber(nullptr);
}

TEST_F(CatchScreenTest, FrozenCopyGoesToTheClipboardAndEmptyGivesNothing)
{
    CCatchScreenDlg tool(nullptr);
    RECT empty{30, 30, 30, 40};
    EXPECT_EQ(tool.CopyScreenRect(&empty, TRUE), nullptr);
    RECT part{-10, 90, 20, 120};
    HBITMAP copy = tool.CopyScreenRect(&part, TRUE);
    ASSERT_NE(copy, nullptr);
    BITMAP info{};
    ::GetObjectA(copy, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 20);
    EXPECT_EQ(info.bmHeight, 10);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    EXPECT_EQ(::GetClipboardData(CF_BITMAP), copy);
    std::unique_ptr<Gdiplus::Bitmap> picture(Gdiplus::Bitmap::FromHBITMAP(copy, nullptr));
    ::EmptyClipboard();
    ::CloseClipboard();
    ASSERT_TRUE(picture);
    EXPECT_TRUE(ShowsScreenAt(picture.get(), 0, 90));
}

TEST(CatchSourceChoice, GivesTheCheckedButton)
{
    testfiles::TextCheckScope textCheck;
    WindowTestDriver driver{640, 400};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
    app.m_strWindowTitle = "Vidmeld";
    app.LoadSkinImages();
    struct Case {
        int button;
        int source;
    };
    for (const Case& c : {Case{0, 0}, Case{IDC_CATCHSEL_VIDEO, 2}, Case{IDC_CATCHSEL_FILE, 3}}) {
        CCatchSelDlg dialog(nullptr);
        auto& answer = dialogs.AnswerDialog(IDD_CATCHSEL);
        if (c.button)
            answer.Click(c.button);
        else
            answer.Do([&](HWND window) { driver.SavePng(window, OutputPng("catch-source.png")); });
        answer.Press(IDOK);
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_nSource, c.source);
    }
}

} // namespace
