/*
 * Tests the colour button and its popup through the messages they send to their parent. A click on
 * the button opens the popup, which holds the mouse capture while it is open. Mouse moves, clicks
 * and keys then reach the popup, and RecordingParent notes each hover, open, close, pick and
 * cancel in order. Open sets the start colour and clears the notes, so an expected sequence begins
 * with the opening. Some tests also set the popup's hot cell directly or compare rendered pixels.
 */
#include "ReUse/Control/ColorSelectButton/XBColorPicker.h"
#include "ReUse/Control/ColorSelectButton/XBColorPopup.h"

#include "Platform/Window/CommCtrl.h"
#include "Platform/Window/TestDriver.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One message from the button: the colour comes in wParam and the button's control id in lParam.
struct Report {
    UINT message;
    COLORREF colour;
    LPARAM id;
};

// The window holding the button: records what the button reports.
class RecordingParent : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The range test relies on the hover message having the lowest number of the group and the
        // cancel message the highest. Recorded messages still go on to the base class.
        if (message >= WM_COLOURPICKER_HOVER && message <= WM_COLOURPICKER_CANCELLED)
            reports.push_back(Report{message, static_cast<COLORREF>(wParam), lParam});
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // Drops colours and ids, so a test can compare the plain order of events with a list.
    std::vector<UINT> Messages() const
    {
        std::vector<UINT> out;
        for (const Report& r : reports)
            out.push_back(r.message);
        return out;
    }
    std::vector<Report> reports;
};

constexpr int kButtonId = 1301;
constexpr UINT kHover = WM_COLOURPICKER_HOVER;
constexpr UINT kOpened = WM_COLOURPICKER_OPENED;
constexpr UINT kClosed = WM_COLOURPICKER_CLOSED;
constexpr UINT kPicked = WM_COLOURPICKER_PICKED;
constexpr UINT kCancelled = WM_COLOURPICKER_CANCELLED;

class ColourPickerTest : public ::testing::Test {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override { ASSERT_TRUE(MakeButton(CRect(20, 20, 60, 40))); }
    void TearDown() override
    {
        // A test may end with its popup still open, so it is closed here while the button and
        // parent still exist.
        if (CXBColorPopup* popup = Popup())
            popup->DestroyWindow();
        driver.Pump();
    }

    // The button at a place of the parent, which covers the whole screen.
    bool MakeButton(const CRect& place)
    {
        // The parent is made once and kept, but the button is made anew on each call, so a test
        // can move it to another place after SetUp.
        if (!parent.GetSafeHwnd() &&
            !parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                             nullptr))
            return false;
        if (button.GetSafeHwnd())
            button.DestroyWindow();
        const bool made = button.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, place, &parent, kButtonId);
        driver.Pump();
        return made;
    }
    // Finds the popup through the mouse capture, so the result is null once it has closed or when
    // a window of another class has the capture.
    CXBColorPopup* Popup() { return dynamic_cast<CXBColorPopup*>(CWnd::FromHandlePermanent(::GetCapture())); }
    CXBColorPopup* Open(COLORREF colour)
    {
        button.SetColor(colour);
        // Cleared after SetColor and before the click, so whatever setting the colour reports is
        // not counted.
        parent.reports.clear();
        driver.Advance(1000);  // two quick clicks on the same spot would be a double click
        driver.Click(button);
        return Popup();
    }
    POINT CellCentre(CXBColorPopup* popup, int cell)
    {
        CRect rect;
        popup->CellRect(cell, &rect);
        return rect.CenterPoint();
    }

    // Members are destroyed in reverse order, so the button goes before its parent, and the driver
    // outlasts both.
    WindowTestDriver driver{800, 600};
    RecordingParent parent;
    CXBColorPicker button;
};

TEST_F(ColourPickerTest, ButtonFitsItsSizeAndOpensThePopup)
{
    CRect rect;
    button.GetWindowRect(&rect);
    const int edge = GetSystemMetrics(SM_CYEDGE);
    // The expected height is worked out from the system metrics, not from the 20 pixels asked for:
    // the button sets its own height and keeps only the width of 40.
    const int arrow = std::max(std::max(GetSystemMetrics(SM_CXHTHUMB), 5 * GetSystemMetrics(SM_CXEDGE)),
                               std::max(GetSystemMetrics(SM_CYVTHUMB), 5 * edge));
    EXPECT_EQ(arrow + 2 * edge, rect.Height());
    EXPECT_EQ(40, rect.Width());
    EXPECT_TRUE(button.GetStyle() & BS_OWNERDRAW);

    CXBColorPopup* popup = Open(RGB(255, 0, 0));
    ASSERT_NE(nullptr, popup);
    EXPECT_TRUE(button.m_bPopupOpen);
    ASSERT_EQ(1u, parent.reports.size());
    EXPECT_EQ(kOpened, parent.reports[0].message);
    EXPECT_EQ(RGB(255, 0, 0), parent.reports[0].colour);
    EXPECT_EQ(kButtonId, parent.reports[0].id);
    CRect shown;
    popup->GetWindowRect(&shown);
    // With room below, the popup hangs from the button's lower left corner.
    EXPECT_EQ(rect.left, shown.left);
    EXPECT_EQ(rect.bottom, shown.top);
    EXPECT_EQ(40, popup->m_tooltip.GetToolCount());
}

TEST_F(ColourPickerTest, StartCellFollowsTheColour)
{
    // A palette colour starts on its own cell, CLR_DEFAULT on the automatic row, and a colour
    // missing from the palette, such as RGB(1, 2, 3), on the custom row.
    const struct {
        COLORREF colour;
        int cell;
    } cases[] = {{RGB(255, 0, 0), 16}, {CLR_DEFAULT, CXBColorPopup::kAutoCell}, {RGB(1, 2, 3), CXBColorPopup::kMoreCell},
                 {RGB(255, 255, 255), 39}};
    for (const auto& c : cases) {
        CXBColorPopup* popup = Open(c.colour);
        ASSERT_NE(nullptr, popup);
        EXPECT_EQ(c.cell, popup->m_nStartCell);
        // Each popup has to be closed before the next round, since Open clicks the button again.
        driver.Press(VK_ESCAPE);
        EXPECT_EQ(nullptr, Popup());
    }
}

TEST_F(ColourPickerTest, HoverReportsColoursAndEscapeRestoresTheStart)
{
    // With live tracking the button takes on the hovered colour at once, so Escape has something
    // to undo: blue from cell 13, then the start colour red again.
    button.m_bLiveTrack = TRUE;
    CXBColorPopup* popup = Open(RGB(255, 0, 0));
    ASSERT_NE(nullptr, popup);
    driver.MoveMouse(*popup, CellCentre(popup, 13));
    EXPECT_EQ(RGB(0, 0, 255), button.GetColor());  // live tracking
    driver.MoveMouse(*popup, CellCentre(popup, CXBColorPopup::kMoreCell));
    driver.MoveMouse(*popup, CellCentre(popup, CXBColorPopup::kAutoCell));
    driver.Press(VK_ESCAPE);

    const std::vector<Report>& r = parent.reports;
    // The close is reported before the cancel, and the cancel carries the start colour, not the
    // one hovered last.
    EXPECT_EQ((std::vector<UINT>{kOpened, kHover, kHover, kHover, kClosed, kCancelled}), parent.Messages());
    ASSERT_EQ(6u, r.size());
    EXPECT_EQ(RGB(0, 0, 255), r[1].colour);
    EXPECT_EQ(RGB(255, 0, 0), r[2].colour);  // the custom row reports the start colour
    EXPECT_EQ(CLR_DEFAULT, r[3].colour);
    EXPECT_EQ(RGB(255, 0, 0), r[5].colour);
    EXPECT_EQ(RGB(255, 0, 0), button.GetColor());
    EXPECT_FALSE(button.m_bPopupOpen);
}

TEST_F(ColourPickerTest, ReleaseInsideAndOutsideThePopup)
{
    CXBColorPopup* popup = Open(RGB(0, 0, 0));
    ASSERT_NE(nullptr, popup);
    driver.Click(*popup, CellCentre(popup, 26));
    // The second hover report comes after the pick, because the button's colour changed from black
    // to yellow.
    EXPECT_EQ((std::vector<UINT>{kOpened, kHover, kClosed, kPicked, kHover}), parent.Messages());
    EXPECT_EQ(RGB(255, 255, 0), parent.reports[3].colour);
    EXPECT_EQ(RGB(255, 255, 0), button.GetColor());

    // The same colour again: no change report after the pick.
    popup = Open(RGB(255, 255, 0));
    ASSERT_NE(nullptr, popup);
    driver.Click(*popup, CellCentre(popup, 26));
    EXPECT_EQ((std::vector<UINT>{kOpened, kHover, kClosed, kPicked}), parent.Messages());

    popup = Open(RGB(255, 255, 0));
    ASSERT_NE(nullptr, popup);
    driver.MoveMouse(*popup, CellCentre(popup, 0));
    // The point lies outside the popup, but the click still reaches it through the capture. It
    // cancels without a further hover report, and the button stays yellow although cell 0 was
    // hovered.
    driver.Click(parent, POINT{700, 500});
    EXPECT_EQ((std::vector<UINT>{kOpened, kHover, kClosed, kCancelled}), parent.Messages());
    EXPECT_EQ(RGB(255, 255, 0), button.GetColor());
}

TEST_F(ColourPickerTest, ArrowKeysWalkThePaletteAndTheRows)
{
    // The palette is 10 cells wide, so down from 14 gives 24, while right from 9 runs on to 10 in
    // the next row. The automatic row lies above the cells and the custom row below, and the two
    // wrap into each other. With no hot cell, -1, each arrow key leads to cell 0.
    const int autoCell = CXBColorPopup::kAutoCell, moreCell = CXBColorPopup::kMoreCell;
    const struct {
        int from;
        UINT key;
        int to;
    } cases[] = {{35, VK_DOWN, moreCell}, {39, VK_RIGHT, moreCell}, {0, VK_LEFT, autoCell}, {0, VK_UP, autoCell},
                 {autoCell, VK_DOWN, 0},   {autoCell, VK_UP, moreCell}, {moreCell, VK_DOWN, autoCell},
                 {moreCell, VK_UP, 39},    {9, VK_RIGHT, 10},          {10, VK_LEFT, 9},
                 {14, VK_DOWN, 24},        {24, VK_UP, 14},            {-1, VK_DOWN, 0},
                 {-1, VK_UP, 0},           {-1, VK_LEFT, 0},           {-1, VK_RIGHT, 0}};
    CXBColorPopup* popup = Open(RGB(1, 2, 3));
    ASSERT_NE(nullptr, popup);
    for (const auto& c : cases) {
        // Setting the start cell directly keeps the cases independent of each other, and one open
        // popup serves them all.
        popup->m_nHotCell = c.from;
        driver.Press(c.key);
        EXPECT_EQ(c.to, popup->m_nHotCell) << c.from << " key " << c.key;
    }
    // Enter picks the hot cell.
    popup->m_nHotCell = 0;
    driver.Press(VK_RIGHT);
    driver.Press(VK_RETURN);
    EXPECT_EQ(nullptr, Popup());
    const std::vector<UINT> messages = parent.Messages();
    // Needed before the iterator arithmetic below, since end() - 3 is undefined for a shorter
    // list. Only the tail is compared, because the walk above may have added reports of its own.
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ((std::vector<UINT>{kClosed, kPicked, kHover}), std::vector<UINT>(messages.end() - 3, messages.end()));
    EXPECT_EQ(RGB(165, 42, 0), button.GetColor());
}

TEST_F(ColourPickerTest, PopupStaysOnScreen)
{
    ASSERT_TRUE(MakeButton(CRect(760, 20, 800, 40)));
    CXBColorPopup* popup = Open(RGB(0, 0, 0));
    ASSERT_NE(nullptr, popup);
    CRect shown;
    popup->GetWindowRect(&shown);
    // The button ends at the right edge of the 800 pixel screen, so a popup wider than its 40
    // pixels has to move left to fit.
    EXPECT_EQ(800, shown.right);
    driver.Press(VK_ESCAPE);

    ASSERT_TRUE(MakeButton(CRect(20, 580, 60, 600)));
    CRect rect;
    // Read back from the window, because the button's height is not the one it was created with.
    button.GetWindowRect(&rect);
    popup = Open(RGB(0, 0, 0));
    ASSERT_NE(nullptr, popup);
    popup->GetWindowRect(&shown);
    EXPECT_EQ(rect.top, shown.bottom);  // opens above the button
}

TEST_F(ColourPickerTest, CustomRowOpensTheColourDialog)
{
    CXBColorPopup* popup = Open(RGB(10, 20, 30));
    ASSERT_NE(nullptr, popup);
    popup->m_nHotCell = CXBColorPopup::kMoreCell;
    // The colour dialog runs inside the Press below, which does not return until it closes. The
    // key that answers it therefore has to be arranged beforehand and goes in once the dialog is
    // waiting.
    driver.WhenIdle([] { InjectKey(VK_RETURN, true); InjectKey(VK_RETURN, false); });
    driver.Press(VK_RETURN);
    ASSERT_FALSE(driver.Stalled());
    EXPECT_EQ(kPicked, parent.reports.back().message);
    EXPECT_EQ(RGB(10, 20, 30), parent.reports.back().colour);

    popup = Open(RGB(10, 20, 30));
    ASSERT_NE(nullptr, popup);
    popup->m_nHotCell = CXBColorPopup::kMoreCell;
    // Escape in the dialog ends the whole pick as a cancel, which reports the start colour.
    driver.WhenIdle([] { InjectKey(VK_ESCAPE, true); InjectKey(VK_ESCAPE, false); });
    driver.Press(VK_RETURN);
    ASSERT_FALSE(driver.Stalled());
    EXPECT_EQ(kCancelled, parent.reports.back().message);
    EXPECT_EQ(RGB(10, 20, 30), parent.reports.back().colour);

    // The popup destroyed while the colour dialog is open: the pick ends
    // without touching the popup again.
    popup = Open(RGB(10, 20, 30));
    ASSERT_NE(nullptr, popup);
    popup->m_nHotCell = CXBColorPopup::kMoreCell;
    // The handle is copied because the popup object may be gone by the time the window is checked.
    const HWND popupWindow = popup->GetSafeHwnd();
    driver.WhenIdle([popupWindow] { ::DestroyWindow(popupWindow); });
    driver.Press(VK_RETURN);
    ASSERT_FALSE(driver.Stalled());
    EXPECT_FALSE(::IsWindow(popupWindow));
}

TEST_F(ColourPickerTest, PaintsSwatchAndCells)
{
    button.SetColor(RGB(0, 0, 255));
    WindowPicture picture;
    ASSERT_TRUE(RenderWindow(parent, &picture));
    CRect rect;
    button.GetWindowRect(&rect);
    EXPECT_EQ(RGB(0, 0, 255), picture.PixelAtScreen(rect.CenterPoint()));
    // "Automatic" paints no colour into the swatch (its value would read as black): the face shows.
    button.SetColor(CLR_DEFAULT);
    ASSERT_TRUE(RenderWindow(parent, &picture));
    EXPECT_EQ(::GetSysColor(COLOR_BTNFACE), picture.PixelAtScreen(rect.CenterPoint()));
    button.SetColor(RGB(0, 0, 255));

    CXBColorPopup* popup = Open(RGB(0, 0, 255));
    ASSERT_NE(nullptr, popup);
    ASSERT_TRUE(RenderWindow(*popup, &picture));
    // Samples the first and last cells and two between them, so a shift in the grid would show as
    // a wrong colour.
    for (int cell : {0, 16, 26, 39}) {
        POINT p = CellCentre(popup, cell);
        EXPECT_EQ(CXBColorPopup::PaletteColour(cell), picture.Pixel(p.x, p.y)) << cell;
    }
    // The picture is saved only when the environment variable names a folder; no check depends on
    // it.
    if (const char* dir = std::getenv("VIDMELD_PNG_DIR"))
        SavePicturePng(picture, (std::string(dir) + "/colour-popup.png").c_str());
}

} // namespace
