// A drop-down combo made with WS_VSCROLL, as dialog templates make them:
// the closed combo looks exactly like one without the style (no bar beside
// it), and the style's bar belongs to the open list, which scrolls. The
// pictures "combo-with-vscroll-closed.png" and "combo-with-vscroll-open.png"
// are left in the working folder.
#include "WindowTestSupport.h"
#include "tests/support/TextCheck.h"

#include <string>

namespace {

// Compares drop-down combos with and without WS_VSCROLL, first closed by their pixels, then open
// through the popup list's own scroll information. Each test creates the parent before calling
// MakeCombo, which fills a combo with 30 items. The list is found by OpenDropListWindow while it
// is showing, so the combo must be dropped down and the messages pumped first.
class ComboBoxScrollBarTest : public WindowTest {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    HWND MakeCombo(int y, DWORD style)
    {
        // The vertical position doubles as the control id, which keeps two combos in one parent
        // distinct. The height of 100 includes room for the dropped list.
        HWND combo = CreateWindowExA(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 10, y, 150, 100,
                                     parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(y)), nullptr, nullptr);
        EXPECT_TRUE(combo);
        for (int i = 0; i < 30; ++i) {
            const std::string item = "item " + std::to_string(i);
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
        }
        SendMessageA(combo, CB_SETCURSEL, 0, 0);
        return combo;
    }
    HWND parent = nullptr;
};

// The open drop list: the visible "ComboLBox" popup.
HWND OpenDropListWindow()
{
    HWND found = nullptr;
    // Returning FALSE stops at the first match. Visibility has to be checked as well as the class
    // name, since a closed combo's list can exist while hidden.
    EnumThreadWindows(GetCurrentThreadId(),
                      [](HWND w, LPARAM p) -> BOOL {
                          char name[32] = {};
                          GetClassNameA(w, name, sizeof name);
                          if (std::string(name) == "ComboLBox" && IsWindowVisible(w)) {
                              *reinterpret_cast<HWND*>(p) = w;
                              return FALSE;
                          }
                          return TRUE;
                      },
                      reinterpret_cast<LPARAM>(&found));
    return found;
}

} // namespace

TEST_F(ComboBoxScrollBarTest, TheBarBelongsToTheOpenListNotTheClosedCombo)
{
    parent = Top(40, 40, 200, 120);
    for (DWORD kind : {DWORD(CBS_DROPDOWNLIST), DWORD(CBS_DROPDOWN)}) {
        SCOPED_TRACE(kind);
        HWND plain = MakeCombo(10, kind);
        HWND barred = MakeCombo(50, kind | WS_VSCROLL);
        driver.Pump();
        RECT a, b;
        GetClientRect(plain, &a);
        GetClientRect(barred, &b);
        EXPECT_EQ(b.right, a.right) << "no room taken by a bar";

        WindowPicture picture;
        ASSERT_TRUE(RenderWindow(parent, &picture));
        // Saved in one pass only, as the second kind would overwrite the same name.
        if (kind == CBS_DROPDOWNLIST)
            SavePicturePng(picture, "combo-with-vscroll-closed.png");
        int differing = 0;
        // The combos stand 40 pixels apart, so each pixel of the first is compared with the one 40
        // rows below it. Both show "item 0", so the text cannot account for a difference.
        for (int y = 0; y < a.bottom; ++y)
            for (int x = 0; x < a.right; ++x)
                differing += picture.Pixel(10 + x, 10 + y) != picture.Pixel(10 + x, 50 + y);
        EXPECT_EQ(differing, 0) << "the combo with WS_VSCROLL draws as the one without";

        // Open, the list shows 30 items in less room: its bar scrolls it.
        SendMessageA(barred, CB_SHOWDROPDOWN, TRUE, 0);
        driver.Pump();
        HWND list = OpenDropListWindow();
        ASSERT_TRUE(list);
        EXPECT_TRUE(GetWindowLongPtrA(list, GWL_STYLE) & WS_VSCROLL);
        SCROLLINFO bar{};
        bar.cbSize = sizeof bar;
        bar.fMask = SIF_ALL;
        ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &bar));
        // The range runs over item indexes, so 30 items end at 29. A page smaller than 30 means
        // that there is something to scroll.
        EXPECT_EQ(bar.nMax, 29);
        EXPECT_LT(static_cast<int>(bar.nPage), 30);
        EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);
        WindowPicture open;
        ASSERT_TRUE(RenderWindow(list, &open));
        if (kind == CBS_DROPDOWNLIST)
            SavePicturePng(open, "combo-with-vscroll-open.png");
        RECT inside;
        GetClientRect(list, &inside);
        // The client area must be narrower than the whole window by at least the bar: with a
        // window 150 wide and a bar of 16, its right edge may be at most 134.
        EXPECT_LT(inside.right, open.width - GetSystemMetrics(SM_CXVSCROLL) + 1) << "the open list shows the bar";
        SendMessageA(list, WM_VSCROLL, SB_PAGEDOWN, 0);
        EXPECT_GT(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0) << "the open list scrolls";
        // The list is closed before the next kind is tried, so the search in that pass cannot pick
        // up this one.
        SendMessageA(barred, CB_SHOWDROPDOWN, FALSE, 0);
        driver.Pump();
        EXPECT_FALSE(IsWindowVisible(list));
        DestroyWindow(plain);
        DestroyWindow(barred);
    }
}

TEST_F(ComboBoxScrollBarTest, ItemsChangedWhileClosedShowInTheBarOnOpening)
{
    parent = Top(40, 40, 200, 120);
    HWND combo = MakeCombo(10, CBS_DROPDOWNLIST | WS_VSCROLL);
    // Opens the list, reads its bar and closes it again, so each refill below happens while the
    // combo is closed.
    auto openBar = [&] {
        SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
        driver.Pump();
        SCROLLINFO bar{};
        bar.cbSize = sizeof bar;
        bar.fMask = SIF_ALL;
        HWND list = OpenDropListWindow();
        // An ASSERT would return from the lambda without a value, which does not compile here, so
        // a failure is only recorded and the zeroed structure is returned.
        EXPECT_TRUE(list && GetScrollInfo(list, SB_VERT, &bar));
        SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
        driver.Pump();
        return bar;
    };
    EXPECT_EQ(openBar().nMax, 29);
    // Refilled while closed: the list opens at the same size, its bar
    // counts the new items.
    for (int count : {40, 3, 30}) {
        // The counts grow, shrink to a few items and return to the first number, so a range left
        // over from the previous filling would show: the expected ends are 39, 2 and 29.
        SendMessageA(combo, CB_RESETCONTENT, 0, 0);
        for (int i = 0; i < count; ++i)
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(i).c_str()));
        const SCROLLINFO bar = openBar();
        EXPECT_EQ(bar.nMax, count - 1) << count;
        EXPECT_EQ(bar.nPos, 0) << count;
    }
    DestroyWindow(combo);
}
