// CRectTracker: hit areas, moving and resizing with the mouse, the rubber
// band, cancelling, and XOR drawing that leaves the window as it was.
#include "Platform/Afx/AfxCommonControls.h"
#include "Platform/Window/InputInjection.h"
#include "Platform/Window/tests/WindowTestSupport.h"
#include "tests/support/TextCheck.h"

namespace {

// The tests run CRectTracker's mouse loops on a real window and compare the rectangle they leave
// behind. Track and TrackRubberBand return only when the drag ends, so the mouse input is queued
// with driver.WhenIdle before the call and delivered from inside the loop. Points are given in
// client coordinates and turned into screen coordinates just before injection. SetUp makes the
// window foreground and focused so that injected input, Escape included, reaches it.
class RectTrackerTest : public WindowTest {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        WindowTest::SetUp();
        window = Top(100, 100, 300, 200);
        SetForegroundWindow(window);
        SetFocus(window);
        driver.Pump();
    }
    // Queues mouse moves through the points and a release at the last one,
    // each when the tracker's loop waits for input.
    void QueueDrag(std::vector<POINT> points)
    {
        // Each point is captured by value because the lambda runs later, inside the tracker's
        // loop, when the loop variable is gone.
        for (POINT p : points)
            driver.WhenIdle([this, p] {
                POINT screen = p;
                ClientToScreen(window, &screen);
                InjectMouseMove(screen);
            });
        // Takes the last point for the release, so the list must hold at least one point.
        driver.WhenIdle([this, last = points.back()] {
            POINT screen = last;
            ClientToScreen(window, &screen);
            InjectMouseButton(MouseButton::Left, false, screen);
        });
    }
    COLORREF Pixel(int x, int y)
    {
        WindowPicture picture;
        EXPECT_TRUE(RenderWindow(window, &picture));
        return picture.Pixel(x, y);
    }
    HWND window = nullptr;
};

TEST_F(RectTrackerTest, HitTestFindsHandlesAndTheInside)
{
    CRectTracker tracker(CRect(50, 50, 150, 120), CRectTracker::solidLine | CRectTracker::resizeInside);
    EXPECT_EQ(tracker.HitTest(CPoint(51, 51)), CRectTracker::hitTopLeft);
    EXPECT_EQ(tracker.HitTest(CPoint(148, 118)), CRectTracker::hitBottomRight);
    EXPECT_EQ(tracker.HitTest(CPoint(100, 52)), CRectTracker::hitTop);
    EXPECT_EQ(tracker.HitTest(CPoint(100, 85)), CRectTracker::hitMiddle);
    EXPECT_EQ(tracker.HitTest(CPoint(10, 10)), CRectTracker::hitNothing);
    // An inverted rectangle reports the handle where it shows.
    tracker.m_rect = CRect(150, 120, 50, 50);
    // Left 150 exceeds right 50 and top 120 exceeds bottom 50, so both axes swap and the stored
    // top left shows at the bottom right.
    EXPECT_EQ(tracker.NormalizeHit(CRectTracker::hitTopLeft), CRectTracker::hitBottomRight);
    CRect outer;
    CRectTracker border(CRect(50, 50, 150, 120), CRectTracker::resizeOutside);
    border.GetTrueRect(&outer);
    // Handles outside the frame add 7 pixels on each side: 50 - 7 = 43, 150 + 7 = 157 and 120 + 7
    // = 127.
    EXPECT_EQ(outer, CRect(43, 43, 157, 127));
}

TEST_F(RectTrackerTest, TrackMovesTheRectangleAndLeavesNoTrace)
{
    CRectTracker tracker(CRect(50, 50, 150, 120), CRectTracker::solidLine);
    // This pixel lies on the top edge of the frame at its final place, y = 60, so a frame left
    // undrawn there would change it.
    const COLORREF before = Pixel(130, 60);
    QueueDrag({POINT{110, 90}, POINT{120, 95}});
    EXPECT_TRUE(tracker.Track(CWnd::FromHandle(window), CPoint(100, 85)));
    // The offset is the last point minus the start: 120 - 100 = 20 across and 95 - 85 = 10 down,
    // added to all four sides.
    EXPECT_EQ(tracker.m_rect, CRect(70, 60, 170, 130));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Pixel(130, 60), before) << "the XOR frame is erased at the end";
}

TEST_F(RectTrackerTest, ResizingKeepsTheMinimumSizeAndEscapeCancels)
{
    CRectTracker tracker(CRect(50, 50, 150, 120), CRectTracker::resizeInside);
    // Moving from (148, 118) to (20, 20) would put the right side at 22 and the bottom at 22, past
    // the fixed corner at 50, so both stop 4 pixels beyond it.
    QueueDrag({POINT{20, 20}});
    EXPECT_TRUE(tracker.Track(CWnd::FromHandle(window), CPoint(148, 118)));
    EXPECT_EQ(tracker.m_rect, CRect(50, 50, 54, 54)) << "the moving corner stops at the minimum size";

    tracker.m_rect = CRect(50, 50, 150, 120);
    driver.WhenIdle([this] {
        POINT screen{200, 180};
        ClientToScreen(window, &screen);
        InjectMouseMove(screen);
    });
    // Escape is queued after a move, so the drag has something to undo. No button release is
    // queued; the key alone must end the loop.
    driver.WhenIdle([] { InjectKey(VK_ESCAPE, true); });
    EXPECT_FALSE(tracker.Track(CWnd::FromHandle(window), CPoint(148, 118)));
    EXPECT_EQ(tracker.m_rect, CRect(50, 50, 150, 120)) << "a cancelled drag restores the rectangle";
}

TEST_F(RectTrackerTest, RubberBandFollowsTheMouse)
{
    CRectTracker tracker;
    QueueDrag({POINT{40, 30}, POINT{80, 60}});
    EXPECT_TRUE(tracker.TrackRubberBand(CWnd::FromHandle(window), CPoint(20, 20)));
    EXPECT_EQ(tracker.m_rect, CRect(20, 20, 80, 60));

    QueueDrag({POINT{5, 8}});
    EXPECT_TRUE(tracker.TrackRubberBand(CWnd::FromHandle(window), CPoint(20, 20)));
    // The anchor stays in left and top, so right 5 is less than left 20 until the caller
    // normalizes the rectangle.
    EXPECT_EQ(tracker.m_rect, CRect(20, 20, 5, 8)) << "the band may be dragged up and left";
    tracker.m_rect.NormalizeRect();
    EXPECT_EQ(tracker.m_rect, CRect(5, 8, 20, 20));

    QueueDrag({POINT{20, 20}});
    EXPECT_FALSE(tracker.TrackRubberBand(CWnd::FromHandle(window), CPoint(20, 20))) << "no movement, no band";
}

} // namespace
