// The canvas base on a 640 x 480 canvas, driven with the mouse: drawing
// and picking items in percent, handles that resize, nested and
// overlapping items, clicks that quantise once, cursors per handle, edges
// dragged past each other, turning through the rotation picture, and the
// turned geometry on its own.
#include "Platform/Gdi/tests/Canvas.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/TestDriver.h"
#include "Platform/Window/WinUserDefs.h"
#include "Vidmeld/Views/GraphicDesignerBaseDlg.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The parent: it keeps every change message with a copy of its rectangle.
class DesignerHost : public CDialog {
public:
    DesignerHost() : CDialog(IDD_PICKCOLOR) {}
    // The rectangle is held by value because later drags rewrite the same item; each entry must
    // keep the numbers that were current when its message came.
    struct Change {
        WPARAM index;
        Gdiplus::RectF rect;
    };
    std::vector<Change> changes;

protected:
    afx_msg LRESULT OnItemChanged(WPARAM wParam, LPARAM lParam)
    {
        // The message carries the item's index in wParam and the address of its rectangle in
        // lParam. It has to be sent, not reinterpreted as a number, so the copy is taken here,
        // inside the handler.
        changes.push_back({wParam, *reinterpret_cast<const Gdiplus::RectF*>(lParam)});
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DesignerHost, CDialog)
    ON_MESSAGE(kMsgCanvasItemChanged, OnItemChanged)
END_MESSAGE_MAP()

// A white canvas that paints its frames, and repaints after a drag.
class TestCanvas : public CGraphicDesignerBaseDlg {
public:
    TestCanvas() : CGraphicDesignerBaseDlg(IDD_EDITPOS_ITEM, nullptr) {}
    // The default handlers end the dialog on Enter and Escape, which would hide the canvas in the
    // middle of a test.
    void OnOK() override {}
    void OnCancel() override {}
    void OnLButtonUp(UINT flags, CPoint point) override
    {
        // The base class finishes the drag first, and only then is m_bChanged looked at. Clearing
        // the flag keeps a later release that changed nothing from asking for another repaint.
        CGraphicDesignerBaseDlg::OnLButtonUp(flags, point);
        if (m_bChanged) {
            Invalidate();
            m_bChanged = FALSE;
        }
    }

protected:
    afx_msg void OnPaint()
    {
        // CPaintDC also validates the update region; without it the window would keep receiving
        // WM_PAINT.
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, RGB(255, 255, 255));
        // The handles go on after the frames, so that a frame line cannot cover them.
        DrawItemFrames(&dc);
        DrawSelectionHandles(&dc);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestCanvas, CGraphicDesignerBaseDlg)
    ON_WM_PAINT()
END_MESSAGE_MAP()

class CanvasBaseTest : public ::testing::Test {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        // The host must exist first, as it is the canvas's parent and receives its change
        // messages.
        ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
        host.MoveWindow(0, 0, 700, 540);
        ASSERT_TRUE(canvas.Create(IDD_EDITPOS_ITEM, &host));
        canvas.MoveWindow(0, 0, 640, 480);
        // Percentages are taken of this rectangle, so one percent is 6.4 pixels across and 4.8
        // down. An item at 10, 10 therefore starts at pixel 64, 48, and the pixel numbers in the
        // tests below follow from this.
        canvas.m_rcCanvas.SetRect(0, 0, 640, 480);
        host.ShowWindow(SW_SHOW);
        canvas.ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        // The child window goes before its parent, and both go while the C++ objects behind them
        // still exist.
        canvas.DestroyWindow();
        host.DestroyWindow();
    }
    // Paints now, so that the handles follow the selected item.
    void Paint()
    {
        // Invalidate only marks the window; UpdateWindow then paints before it returns, so a test
        // can read the handle rectangles straight afterwards.
        canvas.Invalidate();
        canvas.UpdateWindow();
        driver.Pump();
    }
    // Each press comes a second after the last, so that none makes a
    // double click.
    void Click(CPoint point)
    {
        driver.Advance(1000);
        driver.Click(canvas.m_hWnd, point);
        driver.Pump();
    }
    void Drag(CPoint from, CPoint to)
    {
        driver.Advance(1000);
        driver.Drag(canvas.m_hWnd, from, to);
        driver.Pump();
    }

    // Members are built in this order and destroyed in reverse, so the driver is there before the
    // windows and outlasts them.
    WindowTestDriver driver{1024, 768};
    DesignerHost host;
    TestCanvas canvas;
};

// Stored percentages come from dividing pixels, so the comparison allows for float rounding.
void ExpectRect(const Gdiplus::RectF& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.X, x);
    EXPECT_FLOAT_EQ(r.Y, y);
    EXPECT_FLOAT_EQ(r.Width, w);
    EXPECT_FLOAT_EQ(r.Height, h);
}

TEST_F(CanvasBaseTest, EmptyItemIsDrawnAndPickedAsTheWholeCanvasFromItsCorner)
{
    // The empty item starts at 10 % of 640 and 20 % of 480, pixel 64, 96. Its zero size counts as
    // 100 %, so it reaches 704, 576, beyond the canvas. The small item covers 512 to 576 across,
    // so the click at 600, 400 meets the empty one alone.
    Gdiplus::RectF small(80, 80, 10, 10), empty(10, 20, 0, 0);
    canvas.AddItem(&small);
    canvas.AddItem(&empty);
    Paint();
    EXPECT_EQ(canvas.ItemDisplayRect(1), CRect(64, 96, 704, 576));
    EXPECT_EQ(canvas.ItemHitRect(1), CRect(64, 96, 704, 576));
    // Painting must not write the substituted size back; only the click below does.
    ExpectRect(empty, 10, 20, 0, 0);
    // Picked there; the click stores the size it was shown at.
    Click(CPoint(600, 400));
    EXPECT_EQ(canvas.m_nSelected, 1);
    ExpectRect(empty, 10, 20, 100, 100);
}

TEST_F(CanvasBaseTest, BottomRightHandleDraggedResizesInPercent)
{
    Gdiplus::RectF item(10, 10, 20, 20); // pixels 64, 48 to 192, 144
    canvas.AddItem(&item);
    Paint();
    // The first item has its handles without a click. This one is an 8-pixel square that begins 3
    // pixels left of and above the corner 192, 144.
    EXPECT_EQ(canvas.m_rcHandles[7], CRect(189, 141, 197, 149));
    // 64 pixels right and 48 down are 10 % each way, so 20 by 20 becomes 30 by 30.
    Drag(CPoint(192, 144), CPoint(256, 192));
    ExpectRect(item, 10, 10, 30, 30);
    // The whole drag reports once, however many mouse moves it took.
    ASSERT_EQ(host.changes.size(), 1u);
    EXPECT_EQ(host.changes[0].index, 0u);
    ExpectRect(host.changes[0].rect, 10, 10, 30, 30);

    // The move of a whole item keeps its size.
    Paint();
    // The press is inside the frame and clear of the handles, so the item moves: 32 pixels left
    // and 24 down are 5 % each, taking 10, 10 to 5, 15.
    Drag(CPoint(150, 100), CPoint(118, 124));
    ExpectRect(item, 5, 15, 30, 30);
}

TEST_F(CanvasBaseTest, NestedItemsGiveTheInnerAndOverlappingOnesTheLater)
{
    struct Case {
        std::vector<Gdiplus::RectF> items;
        CPoint press;
        int picked;
    };
    // The press at 96, 72 is 15 % both ways, inside both nested items, and the inner one wins in
    // either order. At 240, 180, or 37.5 %, neither item contains the other, so the higher index
    // wins. At 140, 110 only the item starting at 20 % is hit.
    const Case cases[] = {
        {{{0, 0, 50, 50}, {10, 10, 10, 10}}, {96, 72}, 1},      // inner listed last
        {{{10, 10, 10, 10}, {0, 0, 50, 50}}, {96, 72}, 0},      // inner listed first
        {{{20, 20, 30, 30}, {30, 30, 30, 30}}, {240, 180}, 1},  // overlapping: the later
        {{{30, 30, 30, 30}, {20, 20, 30, 30}}, {240, 180}, 1},
        {{{20, 20, 30, 30}, {30, 30, 30, 30}}, {140, 110}, 0},  // only the first under the point
    };
    for (const Case& c : cases) {
        // The canvas keeps the addresses it is given and a click writes through them, so each case
        // works on its own copy of the constant table.
        std::vector<Gdiplus::RectF> items = c.items;
        canvas.RemoveAllItems();
        for (Gdiplus::RectF& item : items)
            canvas.AddItem(&item);
        // With nothing selected there are no handles from the previous case to catch the press.
        canvas.m_nSelected = -1;
        Paint();
        Click(c.press);
        EXPECT_EQ(canvas.m_nSelected, c.picked) << c.press.x << "," << c.press.y;
        // The items must leave the canvas before the local vector they point into is destroyed.
        canvas.RemoveAllItems();
    }
}

TEST_F(CanvasBaseTest, ClickWithoutMovementQuantisesOnce)
{
    // These values fall between pixels: 10.3 % of 640 is 65.92. A click stores the rectangle back
    // from whole pixels, so X can no longer be 10.3.
    Gdiplus::RectF item(10.3f, 20.7f, 30.1f, 15.55f);
    canvas.AddItem(&item);
    Paint();
    Click(CPoint(150, 150));
    ASSERT_EQ(host.changes.size(), 1u);
    const Gdiplus::RectF once = item;
    EXPECT_NE(once.X, 10.3f);
    // Whole canvas pixels from now on: later clicks find the same pixels.
    for (int i = 0; i < 3; ++i) {
        Paint();
        Click(CPoint(150, 150));
        // The comparison is exact on purpose: a tolerance would hide a small drift that adds up
        // over many clicks.
        EXPECT_EQ(item.X, once.X);
        EXPECT_EQ(item.Y, once.Y);
        EXPECT_EQ(item.Width, once.Width);
        EXPECT_EQ(item.Height, once.Height);
    }
    // A click is reported even when it leaves the values as they were: one from the first click
    // and three from the loop.
    EXPECT_EQ(host.changes.size(), 4u);
}

TEST_F(CanvasBaseTest, CursorKindPerHandle)
{
    Gdiplus::RectF item(25, 25, 50, 50); // 160, 120 to 480, 360
    canvas.AddItem(&item);
    Paint();
    // Opposite corners share a kind: 3 for top left and bottom right, 1 for the other two. 2 is
    // the middle of the top or bottom edge, 4 the middle of a side, 5 the inside and 0 outside the
    // item.
    const std::pair<CPoint, int> table[] = {
        {{160, 120}, 3}, {{320, 120}, 2}, {{480, 120}, 1}, {{160, 240}, 4}, {{480, 240}, 4},
        {{160, 360}, 1}, {{320, 360}, 2}, {{480, 360}, 3}, {{300, 200}, 5}, {{40, 40}, 0},
    };
    for (const auto& [point, kind] : table)
        EXPECT_EQ(canvas.CursorKindAt(point), kind) << point.x << "," << point.y;
    driver.MoveMouse(canvas.m_hWnd, CPoint(480, 360));
    // Loading a stock cursor gives the same shared handle each time, so the handles can be
    // compared directly.
    EXPECT_EQ(::GetCursor(), ::LoadCursor(nullptr, IDC_SIZENWSE));
    driver.MoveMouse(canvas.m_hWnd, CPoint(320, 120));
    EXPECT_EQ(::GetCursor(), ::LoadCursor(nullptr, IDC_SIZENS));
    driver.MoveMouse(canvas.m_hWnd, CPoint(300, 200));
    EXPECT_EQ(::GetCursor(), ::LoadCursor(nullptr, IDC_SIZEALL));
}

TEST_F(CanvasBaseTest, EdgeDraggedPastItsOppositeStoresAPositiveWidth)
{
    Gdiplus::RectF item(10, 10, 20, 20); // 64 .. 192
    canvas.AddItem(&item);
    Paint();
    Drag(CPoint(192, 96), CPoint(0, 96)); // the right edge to 0, past the left one
    // The left edge stays at 64 and becomes the right one, so the item spans 0 to 64, which is 10
    // % of 640. Y and height are untouched by a side handle.
    ExpectRect(item, 0, 10, 10, 20);
}

TEST_F(CanvasBaseTest, WithoutACanvasAReleaseWritesNothing)
{
    Gdiplus::RectF item(10, 10, 20, 20);
    canvas.AddItem(&item);
    Paint();
    // The canvas is emptied after painting, so the press still aims at a handle that was drawn. No
    // percentage can be worked out from a zero width or height.
    canvas.m_rcCanvas.SetRectEmpty();
    Drag(CPoint(192, 144), CPoint(256, 192));
    ExpectRect(item, 10, 10, 20, 20);
    EXPECT_TRUE(host.changes.empty());
}

TEST_F(CanvasBaseTest, GoneItemsAndIndexesOutsideTheListSelectNothing)
{
    // This item acts like one whose data was deleted after it was added: it has no rectangle to
    // give and accepts none.
    struct Gone : CCanvasItem {
        std::optional<Gdiplus::RectF> GetRect() const override { return std::nullopt; }
        const Gdiplus::RectF* SetRect(const Gdiplus::RectF&) override { return nullptr; }
        int GetAngle() const override { return 0; }
        void SetAngle(int) override {}
    };
    // This overload takes ownership of the item, unlike the ones given plain addresses.
    canvas.AddItem(std::make_unique<Gone>());
    Paint();
    EXPECT_EQ(canvas.m_rcCurrent, CRect());
    EXPECT_FALSE(canvas.ItemDisplayRect(0));
    // An index past the list gives no value, just as a gone item does.
    EXPECT_FALSE(canvas.ItemDisplayRect(5));
    Click(CPoint(100, 100));
    EXPECT_TRUE(host.changes.empty());

    canvas.ResetSelection();
    EXPECT_EQ(canvas.m_nSelected, 0);
    EXPECT_TRUE(canvas.m_bEditEnabled);
    EXPECT_FALSE(canvas.m_bRotationEnabled);
    canvas.m_bEditEnabled = FALSE;
    Gdiplus::RectF item(10, 10, 20, 20);
    canvas.RemoveAllItems();
    canvas.AddItem(&item);
    canvas.m_rcCanvas.SetRect(0, 0, 640, 480);
    Paint();
    // With editing on, this press inside the frame would move the item by 100 pixels each way.
    Drag(CPoint(150, 100), CPoint(250, 200));
    ExpectRect(item, 10, 10, 20, 20);
}

// Turning through the rotation picture.
class CanvasRotationTest : public CanvasBaseTest {
protected:
    void SetUp() override
    {
        // The base fixture makes the windows; turning then needs both the flag and a picture to
        // show at the handle.
        CanvasBaseTest::SetUp();
        Gdiplus::Graphics(&picture).Clear(Gdiplus::Color(255, 0, 160, 0));
        canvas.m_bRotationEnabled = TRUE;
        canvas.m_pRotationImage = &picture;
    }
    Gdiplus::Bitmap picture{128, 128, PixelFormat32bppARGB};
};

TEST_F(CanvasRotationTest, ReleasesStoreThePolarRuleAngles)
{
    Gdiplus::RectF item(25, 25, 50, 50); // 160, 120 to 480, 360: centre 320, 240
    int angle = 0;
    canvas.AddItem(&item, &angle);
    // The diagonal (320, 240) lies at 36 degrees: the angle is the
    // pointer's, less 36, taken round to 0 .. 359.
    const std::pair<CPoint, int> table[] = {
        {{420, 340}, 9}, {{220, 340}, 99}, {{220, 140}, 189}, {{420, 140}, 279}, {{320, 240}, 324}, {{520, 240}, 324},
    };
    for (const auto& [release, expected] : table) {
        // The handle turns with the item, so the angle goes back to 0 and the canvas is repainted
        // before each press at the same spot.
        angle = 0;
        Paint();
        ASSERT_EQ(canvas.m_rcRotationHandle, CRect(495, 115, 515, 135));
        Drag(CPoint(505, 125), release);
        EXPECT_EQ(angle, expected) << release.x << "," << release.y;
        ExpectRect(item, 25, 25, 50, 50);
    }
    // Turning writes through the angle pointer alone and sends no change message.
    EXPECT_TRUE(host.changes.empty());
}

TEST_F(CanvasRotationTest, HandlePressOverAnotherItemTurnsOnlyTheSelectedOne)
{
    Gdiplus::RectF selected(25, 25, 50, 50), below(76, 22, 10, 10); // below covers the rotation picture
    int selectedAngle = 0, belowAngle = 0;
    canvas.AddItem(&selected, &selectedAngle);
    canvas.AddItem(&below, &belowAngle);
    Paint();
    // This confirms the premise: the second item really lies under the press, so it would be
    // picked if the rotation handle were not tried first.
    ASSERT_TRUE(canvas.ItemHitRect(1)->PtInRect(CPoint(505, 125)));
    Drag(CPoint(505, 125), CPoint(420, 340));
    EXPECT_EQ(canvas.m_nSelected, 0);
    EXPECT_EQ(selectedAngle, 9);
    EXPECT_EQ(belowAngle, 0);
    ExpectRect(below, 76, 22, 10, 10);
    ExpectRect(selected, 25, 25, 50, 50);
}

TEST_F(CanvasRotationTest, TurnedItemsAreHitAsDrawn)
{
    Gdiplus::RectF item(25, 25, 50, 50);
    int angle = 90; // a 320 x 240 box standing up: 200 .. 440 across, 80 .. 400 down
    canvas.AddItem(&item, &angle);
    Paint();
    // 320, 90 is inside the turned box but above the unturned one, which starts at 120. 170, 240
    // is the reverse: inside the unturned box and left of the turned one.
    EXPECT_EQ(canvas.CursorKindAt(CPoint(320, 90)), 5);
    EXPECT_EQ(canvas.CursorKindAt(CPoint(170, 240)), 0);
    // The cursor kind belongs to the handle and does not turn with it: an unturned item has kind 1
    // at its top right.
    EXPECT_EQ(canvas.CursorKindAt(CPoint(440, 80)), 3) << "handle 0 turned to the top right";
}

TEST_F(CanvasBaseTest, RotatedOutlineDrawsTheTurnedCornersAndGivesTheirRegion)
{
    // The outline is drawn straight onto the window, so painting must come first; a later repaint
    // fills the client area white again.
    Paint();
    // A 100 x 60 box turned a quarter about its centre (250, 230) stands
    // 220 .. 280 across and 180 .. 280 down.
    HRGN region = canvas.DrawRotatedOutline(CRect(200, 200, 300, 260), CPoint(250, 230), 90);
    // The caller owns the returned region and must delete it.
    ASSERT_TRUE(region);
    // 250, 190 is only in the turned box and 210, 230 only in the unturned one, so a region that
    // ignored the angle would fail on both.
    const std::pair<CPoint, BOOL> inside[] = {{{250, 190}, TRUE}, {{225, 275}, TRUE}, {{210, 230}, FALSE},
                                              {{250, 285}, FALSE}, {{290, 230}, FALSE}};
    for (const auto& [point, expected] : inside)
        EXPECT_EQ(::PtInRegion(region, point.x, point.y), expected) << point.x << "," << point.y;
    ::DeleteObject(region);

    WindowPicture shot;
    ASSERT_TRUE(RenderWindow(host.m_hWnd, &shot));
    auto at = [&](int x, int y) {
        CPoint p(x, y);
        canvas.ClientToScreen(&p);
        return shot.PixelAtScreen(p);
    };
    constexpr COLORREF kGreen = RGB(0, 128, 0);
    // These are the middles of the turned box's right, left, top and bottom sides.
    for (const CPoint& p : {CPoint(280, 230), CPoint(220, 230), CPoint(250, 180), CPoint(250, 280)})
        EXPECT_EQ(at(p.x, p.y), kGreen) << p.x << "," << p.y;
    const COLORREF ground = at(600, 450);
    EXPECT_NE(ground, kGreen);
    EXPECT_EQ(at(250, 230), ground) << "an outline, not a fill";
    EXPECT_EQ(at(200, 200), ground) << "the unturned corner stays clear";

    // A picture of a turned outline beside its rotation marker.
    Gdiplus::RectF item(40, 40, 20, 15);
    canvas.AddItem(&item);
    // This repaint wipes the first outline and brings m_rcCurrent up to date for the new item.
    Paint();
    ::DeleteObject(canvas.DrawRotatedOutline(canvas.m_rcCurrent, canvas.m_rcCurrent.CenterPoint(), 30));
    {
        CClientDC dc(&canvas);
        const CRect& r = canvas.m_rcCurrent;
        CGraphicDesignerBaseDlg::DrawRotationMarker(&dc, r.left, r.top, r.right, r.bottom, 30);
    }
    ASSERT_TRUE(RenderWindow(host.m_hWnd, &shot));
    ASSERT_TRUE(SavePicturePng(shot, (std::string(VM_TEST_OUTPUT_DIR) + "/canvas-rotated-outline.png").c_str()));
}

TEST(CanvasDrawingTest, RotationMarkerIsADottedSquareOffTheCornerCircle)
{
    // The box (20, 20, 60, 60): centre (40, 40), its top-right corner 28.28
    // away; the square's corner lies 5 right of and 5 above the point at
    // the angle on that circle.
    const std::pair<int, CRect> table[] = {{0, {73, 35, 93, 55}},
                                           {45, {65, 15, 85, 35}},
                                           {90, {45, 6, 65, 26}},
                                           {180, {16, 35, 36, 55}}};
    constexpr COLORREF kMarker = RGB(189, 186, 189);
    // Angles run anticlockwise on the screen here. At 90 the point on the circle is 40, 11.72,
    // straight above the centre, so the square starts at 45, 6.
    for (const auto& [angle, square] : table) {
        Canvas canvas(100, 100);
        CDC dc;
        dc.Attach(canvas.dc);
        CGraphicDesignerBaseDlg::DrawRotationMarker(&dc, 20, 20, 60, 60, angle);
        // The DC belongs to the test canvas; detaching it keeps the CDC destructor from deleting
        // it.
        dc.Detach();
        int marked = 0, sides[4] = {};
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const COLORREF c = canvas.At(x, y);
                if (c == kWhite)
                    continue;
                ASSERT_EQ(c, kMarker) << angle << ": " << x << "," << y;
                ++marked;
                // The right and bottom edges may fall on either of the last two pixels: for the
                // square 73 to 93, column 92 or 93 counts.
                const bool onFrame = x >= square.left && x <= square.right && y >= square.top &&
                                     y <= square.bottom &&
                                     (x == square.left || x >= square.right - 1 || y == square.top ||
                                      y >= square.bottom - 1);
                ASSERT_TRUE(onFrame) << angle << ": " << x << "," << y;
                // Each comparison adds 0 or 1, and a corner pixel counts for both of its sides.
                sides[0] += x == square.left;
                sides[1] += x >= square.right - 1;
                sides[2] += y == square.top;
                sides[3] += y >= square.bottom - 1;
            }
        // Dotted: about every other pixel of the 80-pixel frame.
        EXPECT_GT(marked, 25) << angle;
        EXPECT_LT(marked, 60) << angle;
        // The total alone could hide a missing side, so each one needs at least four marks.
        for (int side : sides)
            EXPECT_GT(side, 3) << angle;
    }
}

TEST(CanvasGeometryTest, TurnedHitTestOnAPointTable)
{
    const CRect rect(100, 100, 200, 140);
    const CPoint centre = rect.CenterPoint(); // 150, 120
    struct Case {
        int angle;
        CPoint point;
        BOOL inside;
    };
    // Turned by 90 the box covers 130 to 170 across and 70 to 170 down. At 45, the point 180, 150
    // lies 42.4 along the long axis, within its half length of 50; 105, 105 lies 21.2 off that
    // axis, beyond the half height of 20.
    const Case cases[] = {
        {0, {105, 120}, TRUE},   {0, {150, 90}, FALSE},   {90, {150, 75}, TRUE},   {90, {105, 120}, FALSE},
        {90, {165, 160}, TRUE},  {90, {190, 120}, FALSE}, {45, {150, 120}, TRUE},  {45, {180, 150}, TRUE},
        {45, {105, 105}, FALSE}, {180, {195, 135}, TRUE}, {270, {150, 165}, TRUE}, {270, {110, 120}, FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGraphicDesignerBaseDlg::HitTestRotatedRect(c.point, rect, centre, c.angle), c.inside)
            << c.angle << ": " << c.point.x << "," << c.point.y;
    // The optional last argument receives the turned corners. The top left is 50 left of and 20
    // above the centre; a quarter turn makes that 20 right and 50 above, which is 170, 70.
    CPoint corners[4];
    CGraphicDesignerBaseDlg::HitTestRotatedRect(centre, rect, centre, 90, corners);
    EXPECT_EQ(corners[0], CPoint(170, 70)); // the top-left corner turned a quarter clockwise
}

TEST(CanvasGeometryTest, RotationHandlePointAtZeroAndFortyFive)
{
    const CRect square(100, 100, 200, 200);
    // Unturned, the point is 10 to the right of the top-right corner 200, 100.
    EXPECT_EQ(CGraphicDesignerBaseDlg::GetRotationHandlePoint(square, square.CenterPoint(), 0), CPoint(210, 100));
    // At 45 degrees the top-right corner is the rightmost: 10 to its right.
    EXPECT_EQ(CGraphicDesignerBaseDlg::GetRotationHandlePoint(square, square.CenterPoint(), 45), CPoint(230, 150));
    // At 180 it is the bottom-left: 30 left of it and 10 below.
    EXPECT_EQ(CGraphicDesignerBaseDlg::GetRotationHandlePoint(square, square.CenterPoint(), 180), CPoint(70, 210));
}

TEST(CanvasGeometryTest, PolarAnglesClockwiseFromTheRight)
{
    // Y grows downwards, so 0, 1 points down and gives 90. Results are whole degrees: 3, 1 lies at
    // about 18.4 and gives 18. The zero vector has no direction and is defined as 0.
    const std::pair<CPoint, int> table[] = {{{1, 0}, 0},    {{1, 1}, 45},  {{0, 1}, 90},  {{-1, 1}, 135},
                                            {{-1, 0}, 180}, {{-1, -1}, 225}, {{0, -1}, 270}, {{1, -1}, 315},
                                            {{0, 0}, 0},    {{3, 1}, 18}};
    for (const auto& [v, degrees] : table)
        EXPECT_EQ(CGraphicDesignerBaseDlg::PolarAngle(v.x, v.y), degrees) << v.x << "," << v.y;
}

} // namespace
