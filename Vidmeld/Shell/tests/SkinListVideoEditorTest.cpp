// The application's report list: flat grey header with white headings and
// 16-pixel rows, on a list bound from a dialog's control.
#include "Platform/Window/tests/WindowTestSupport.h"

#include "Vidmeld/Shell/SkinListCtrlEx_VideoEditor.h"

#include "tests/support/TextCheck.h"

namespace {

// The id links the raw control to its list object: SubclassDlgItem looks it up among the panel's
// children, so both uses must agree.
constexpr int kListId = 200;
// The header's flat grey 180, darkened just enough for its white headings
// to read at 3:1.
const COLORREF kHeaderGrey = textcheck::ReadableGround(RGB(180, 180, 180), RGB(255, 255, 255));

// The control is made by plain Win32 calls and then taken over by the list object. Its two columns
// are 220 pixels wide together, which leaves a bare header strip in the 300-pixel list.
class SkinListVideoEditorTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0, nullptr, ::GetSysColorBrush(COLOR_WINDOW)), "panel",
                                    WS_POPUP | WS_VISIBLE, 0, 0, 360, 260, nullptr, nullptr));
        ASSERT_NE(nullptr, ::CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 10, 10, 300, 200,
                                             parent.m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kListId)),
                                             nullptr, nullptr));
        // The list object has no window before this call, so the scrollbar, column and row calls
        // have to come after it.
        ASSERT_TRUE(list.SubclassDlgItem(kListId, &parent));
        list.InitSkinScrollbars();
        list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        list.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
        list.InsertColumn(1, "Length", LVCFMT_RIGHT, 100);
        for (int i = 0; i < 3; ++i) {
            list.InsertItem(i, "clip");
            list.SetItemText(i, 1, "1.000");
        }
        driver.Pump();
    }
    void TearDown() override
    {
        // Destroying the panel destroys its child list too, while both C++ objects still exist.
        parent.DestroyWindow();
        WindowTest::TearDown();
    }

    testfiles::TextCheckScope textCheck; // headings and rows show whole and readable
    CWnd parent;
    CSkinListCtrlEx_VideoEditor list;
};

TEST_F(SkinListVideoEditorTest, ConstructionSetsTheApplicationLook)
{
    // No window is attached here, so the values come from construction alone. The fields hold the
    // plain 180, while painted pixels are compared with the darkened kHeaderGrey.
    CSkinListCtrlEx_VideoEditor fresh;
    EXPECT_EQ(fresh.m_HeaderCtrl.m_R, 180);
    EXPECT_EQ(fresh.m_HeaderCtrl.m_G, 180);
    EXPECT_EQ(fresh.m_HeaderCtrl.m_B, 180);
    EXPECT_EQ(fresh.m_HeaderCtrl.m_nGradientStep, 0);
    EXPECT_EQ(fresh.m_HeaderCtrl.m_crText, RGB(255, 255, 255));
    EXPECT_EQ(fresh.m_nRowHeight, 16);
    EXPECT_EQ(fresh.m_crText, RGB(0, 0, 0)) << "the rest keeps the skinned list's defaults";
    EXPECT_EQ(fresh.m_nLockColumn, -1);
}

TEST_F(SkinListVideoEditorTest, RowsAreSixteenPixelsWhateverTheFont)
{
    CFont big;
    // A 28-pixel font is taller than the row, so a height that followed the font would come out
    // above 16.
    ASSERT_TRUE(big.CreateFont(28, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Sans"));
    list.SetFont(&big);
    for (int i = 0; i < 3; ++i) {
        CRect row;
        ASSERT_TRUE(list.GetItemRect(i, &row, LVIR_BOUNDS));
        EXPECT_EQ(row.Height(), 16) << i;
    }
}

TEST_F(SkinListVideoEditorTest, HeaderIsFlatGreyWithWhiteHeadings)
{
    list.RedrawHeader();
    WindowPicture picture;
    ASSERT_TRUE(RenderWindow(parent.m_hWnd, &picture));
    CRect header;
    list.m_HeaderCtrl.GetClientRect(&header);
    // Header points go through screen coordinates because the picture is of the whole panel and is
    // asked by screen position.
    auto at = [&](int x, int y) {
        POINT p{x, y};
        ::ClientToScreen(list.m_HeaderCtrl.m_hWnd, &p);
        return picture.PixelAtScreen(p);
    };
    // Column 0 is 120 pixels wide and its short heading starts at the left, so x = 100 meets bare
    // ground and not a letter.
    EXPECT_EQ(at(100, 0), kHeaderGrey);
    EXPECT_EQ(at(100, header.bottom - 1), kHeaderGrey) << "no gradient";
    EXPECT_EQ(at(header.right - 5, header.bottom / 2), kHeaderGrey) << "the strip after the last heading";
    bool white = false;
    // One exactly white pixel is enough, and the search stops at the first.
    for (int x = 0; x < 60 && !white; ++x)
        for (int y = 0; y < header.bottom && !white; ++y)
            white = at(x, y) == RGB(255, 255, 255);
    EXPECT_TRUE(white) << "white heading text";
}

} // namespace
