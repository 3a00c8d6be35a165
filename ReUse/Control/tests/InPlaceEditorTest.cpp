// CEditLstCtrl: the editor over a report-list cell (alignment, width,
// clipping, scrolling into view), storing the text back (upper case,
// letters only, rejection), digits only, and ending on deactivation.
#include "ReUse/Control/Edit/EditLstCtrl.h"

#include "Platform/Afx/AfxWin.h"
#include "Platform/Window/TestDriver.h"

#include <gtest/gtest.h>

namespace {

// Opens one editor object over cells of a report list and checks the window it shows and the text
// it leaves behind. SetUp rebuilds the parent, the list and three filled rows for each test; the
// list is 220 wide while its columns add up to 260, so the last column is cut off and the view can
// scroll sideways. The storing tests call BeginEdit, change the editor's text, finish through
// EndEdit or a deactivation message, and then read the cell back from the list.
class InPlaceEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 50, 50, 400, 300, nullptr, nullptr));
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(10, 10, 230, 200), &parent, 100));
        list.InsertColumn(0, "Name", LVCFMT_LEFT, 100);
        list.InsertColumn(1, "Count", LVCFMT_RIGHT, 70);
        list.InsertColumn(2, "Code", LVCFMT_CENTER, 90);
        for (int row = 0; row < 3; ++row) {
            list.InsertItem(row, "name");
            list.SetItemText(row, 1, "12");
            list.SetItemText(row, 2, "old");
        }
        driver.Pump();
    }
    void TearDown() override
    {
        parent.DestroyWindow();
        driver.Pump();
    }

    // The editor's rectangle in the list's client coordinates.
    CRect EditorRect()
    {
        CRect rect;
        editor.GetWindowRect(&rect);
        list.ScreenToClient(&rect);
        return rect;
    }

    // Declared before the windows, so it is destroyed after them.
    WindowTestDriver driver{800, 600};
    CWnd parent;
    CListCtrl list;
    CEditLstCtrl editor;
};

} // namespace

TEST_F(InPlaceEditor, OpensOverTheCellWithTheColumnsAlignment)
{
    CRect client;
    list.GetClientRect(&client);
    struct Case {
        int column;
        DWORD align;
    };
    for (const Case c : {Case{0, ES_LEFT}, Case{1, ES_RIGHT}, Case{2, ES_CENTER}}) {
        CRect cell;
        ASSERT_TRUE(list.GetSubItemRect(1, c.column, LVIR_BOUNDS, cell));
        editor.BeginEdit(&list, 1, c.column, 0);
        ASSERT_NE(editor.GetSafeHwnd(), nullptr);
        EXPECT_EQ(::GetParent(editor.GetSafeHwnd()), list.GetSafeHwnd());
        EXPECT_EQ(editor.GetDlgCtrlID(), static_cast<int>(CEditLstCtrl::kEditorId));
        // ES_LEFT is zero and cannot be tested as a bit, so the whole alignment mask is compared.
        EXPECT_EQ(editor.GetStyle() & (ES_LEFT | ES_RIGHT | ES_CENTER), c.align) << c.column;
        EXPECT_FALSE(editor.GetStyle() & ES_NUMBER);
        EXPECT_TRUE(editor.IsWindowVisible());
        EXPECT_EQ(::GetFocus(), editor.GetSafeHwnd());
        EXPECT_STREQ(editor.GetText(), list.GetItemText(1, c.column));
        const CRect rect = EditorRect();
        EXPECT_EQ(rect.left, cell.left) << c.column;
        EXPECT_EQ(rect.top, cell.top);
        // The width comes from the column, because LVIR_BOUNDS for sub-item 0 spans the whole row.
        // Column 2 would run from 170 to 260, past the client edge, so there the smaller value
        // wins.
        EXPECT_EQ(rect.right, std::min<LONG>(cell.left + list.GetColumnWidth(c.column), client.right))
            << "as wide as the column, clipped at the list's edge";
    }
    EXPECT_LT(EditorRect().right - EditorRect().left, 90) << "the last column is clipped";
    // Each edit replaces the window of the one before.
    int editors = 0;
    // A report list also has its header as a child window, so children are counted by control ID.
    for (HWND child = ::GetWindow(list.GetSafeHwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        editors += ::GetDlgCtrlID(child) == static_cast<int>(CEditLstCtrl::kEditorId);
    EXPECT_EQ(editors, 1);
}

TEST_F(InPlaceEditor, ACellLeftOfTheViewIsScrolledIn)
{
    list.Scroll(CSize(120, 0));
    driver.Pump();
    CRect before;
    list.GetSubItemRect(0, 0, LVIR_BOUNDS, before);
    // Guards the premise: without a cell starting left of the view, the checks below would prove
    // nothing.
    ASSERT_LT(before.left, 0);
    editor.BeginEdit(&list, 0, 0, 0);
    CRect after;
    list.GetSubItemRect(0, 0, LVIR_BOUNDS, after);
    EXPECT_EQ(after.left, 0) << "the list scrolled the cell to its left edge";
    EXPECT_EQ(EditorRect().left, 0);
    EXPECT_EQ(EditorRect().right, list.GetColumnWidth(0));
}

TEST_F(InPlaceEditor, EndEditStoresOrRejectsTheText)
{
    struct Case {
        const char* typed;
        UINT upperCase;
        UINT lettersOnly;
        const char* stored;
    };
    // The letters-only check turns down the whole text, not single characters: "ab1" and "a b"
    // leave "old" in place. An empty text passes it and clears the cell. Upper-casing leaves
    // digits alone, so "x2" becomes "X2".
    const Case cases[] = {
        {"abc", 1, 1, "ABC"}, {"abc", 0, 1, "abc"}, {"ab1", 1, 1, "old"},  {"ab1", 0, 0, "ab1"},
        {"a b", 0, 1, "old"}, {"x2", 1, 0, "X2"},   {"", 0, 1, ""},
    };
    for (const Case& c : cases) {
        // Puts the marker back, so that a rejected text shows as "old" and not as the result of
        // the previous case.
        list.SetItemText(2, 2, "old");
        editor.BeginEdit(&list, 2, 2, 0);
        editor.SetWindowText(c.typed);
        editor.EndEdit(c.upperCase, c.lettersOnly);
        EXPECT_STREQ(list.GetItemText(2, 2), c.stored) << c.typed << " " << c.upperCase << c.lettersOnly;
        EXPECT_FALSE(editor.IsWindowVisible());
    }
    CEditLstCtrl unused;
    unused.EndEdit(1, 1); // no window: nothing happens
    EXPECT_EQ(unused.GetSafeHwnd(), nullptr);
}

TEST_F(InPlaceEditor, DigitsOnlyRefusesLettersAndDeactivationStores)
{
    editor.BeginEdit(&list, 0, 1, 1);
    EXPECT_TRUE(editor.GetStyle() & ES_NUMBER);
    // Clears the "12" taken from the cell, so that only typed characters remain.
    editor.SetWindowText("");
    driver.Type("4a2Z");
    EXPECT_STREQ(editor.GetText(), "42");

    editor.SendMessage(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
    EXPECT_STREQ(list.GetItemText(0, 1), "42") << "stored as typed";
    EXPECT_FALSE(editor.IsWindowVisible());
}
