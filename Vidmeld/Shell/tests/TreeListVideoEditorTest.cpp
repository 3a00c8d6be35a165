// The application's tree list: its header paints flat light grey.
#include "Platform/Window/tests/WindowTestSupport.h"

#include "Vidmeld/Shell/NewTreeListCtrl_VideoEditor.h"
#include "tests/support/TextCheck.h"

namespace {

class TreeListVideoEditorTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        parent = Top(10, 10, 320, 200, WS_POPUP);
        // Header and tree side by side, as a frame holds them.
        ASSERT_TRUE(tree.m_wndHeader.Create(WS_CHILD | WS_VISIBLE | HDS_BUTTONS, CRect(0, 0, 300, 20),
                                            CWnd::FromHandle(parent), 370));
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 20, 300, 180),
                                CWnd::FromHandle(parent), 373));
        tree.InsertColumn(0, "Name", 0, 150);
        tree.InsertColumn(1, "Start time", 0, 100);
        ShowWindow(parent, SW_SHOW);
        driver.Pump();
    }
    void TearDown() override
    {
        tree.DestroyWindow();
        tree.m_wndHeader.DestroyWindow();
        WindowTest::TearDown();
    }

    testfiles::TextCheckScope textCheck; // the headings show whole and readable
    HWND parent = nullptr;
    CNewTreeListCtrl_VideoEditor tree;
};

TEST_F(TreeListVideoEditorTest, HeaderPaintsFlatLightGrey)
{
    EXPECT_EQ(tree.m_wndHeader.m_R, 222);
    EXPECT_EQ(tree.m_wndHeader.m_G, 222);
    EXPECT_EQ(tree.m_wndHeader.m_B, 222);
    EXPECT_EQ(tree.m_wndHeader.m_nGradientStep, 0);

    WindowPicture picture;
    ASSERT_TRUE(RenderWindow(parent, &picture));
    auto at = [&](int x, int y) {
        POINT p{x, y};
        ClientToScreen(tree.m_wndHeader, &p);
        return picture.PixelAtScreen(p);
    };
    // Top and bottom rows of a heading and of the strip right of the last one.
    for (int x : {100, 200, 290})
        for (int y : {0, 19})
            EXPECT_EQ(at(x, y), RGB(222, 222, 222)) << x << ", " << y;
}

} // namespace
