// The tree list control: column texts in the item records, items and
// positions, sorting, copy and move, record lifetime, clicks on buttons
// and rows with the messages to the dialog, and the painted rows.
#include "TreeListTestSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>

namespace {

// Checks the tree list control from its bare item records up to its painted pixels. The first
// tests need no window: they write and read column texts in a CTLItem and compare records
// directly. The others start from the fixture's shown dialog, which has a 150-pixel and a
// 100-pixel column and an empty message log. They insert rows, act through the control or through
// injected mouse input, then read back records, logged messages or a rendered picture. Tests about
// deletion put their own WM_NOTIFY handler in the shared table, and the fixture clears that table
// before the frame goes.
TEST(TreeListItemTest, SubTextSplitsAndReplacesFieldsAtTheSeparator)
{
    // One write: `before` and `after` are the whole record text with its separators, and `column`
    // counts from 0.
    struct Case {
        const char* before;
        int column;
        const char* text;
        const char* after;
    };
    // Columns the text lacks are filled up with separators: "x" in column 3 of "a" needs three of
    // them, which gives "a'''x". The first row writes a text that holds a separator itself, so one
    // write fills two fields.
    const Case cases[] = {
        {"", 0, "Bob's clip", "Bob's clip"},
        {"Bob's clip", 1, "Video", "Bob'Video"},
        {"a", 3, "x", "a'''x"},
        {"", 1, "x", "'x"},
        {"a'b'c", 1, "X", "a'X'c"},
        {"a'b'c", 0, "", "'b'c"},
        {"a'b'c", 2, "X", "a'b'X"},
        {"a'b'", 1, "X", "a'X"}, // a separator ending the string is not kept
        {"a'", 1, "X", "a'X"},
        {"a''c", 1, "X", "a'X'c"},
        {"a", 1, "x", "a'x"},
    };
    for (const Case& c : cases) {
        // A fresh record for each row, so no text is carried over from the row before.
        CTLItem item;
        item.m_strText = c.before;
        item.SetSubText(c.column, c.text);
        EXPECT_EQ(item.m_strText.str(), c.after) << "'" << c.before << "' column " << c.column;
        // A text with an apostrophe cannot come back from one column: "Bob's clip" written to
        // column 0 reads back as "Bob". Only the stored text is checked for it.
        if (!std::strchr(c.text, '\'')) {
            EXPECT_EQ(item.GetSubText(c.column).str(), c.text) << "'" << c.before << "' column " << c.column;
        }
    }

    // One read: `text` is the whole record text, `expected` the single field.
    struct Read {
        const char* text;
        int column;
        const char* expected;
    };
    // "a'''x" holds the fields "a", "", "" and "x". Column 1 is therefore empty and column 3 is
    // "x", while column 4 lies past the end and also answers empty, so a caller cannot tell an
    // empty field from a missing one.
    const Read reads[] = {
        {"", 0, ""},         {"", 2, ""},        {"a'''x", 1, ""},   {"a'''x", 3, "x"},
        {"a'''x", 4, ""},    {"a'b", 0, "a"},    {"a'b", 1, "b"},    {"a'b'", 2, ""},
        {"'x", 0, ""},       {"'x", 1, "x"},
    };
    for (const Read& r : reads) {
        CTLItem item;
        item.m_strText = r.text;
        EXPECT_EQ(item.GetSubText(r.column).str(), r.expected) << "'" << r.text << "' column " << r.column;
    }
}

TEST(TreeListItemTest, RecordDefaults)
{
    CTLItem item;
    EXPECT_TRUE(item.m_strText.IsEmpty());
    EXPECT_EQ(item.m_pUserData, nullptr);
    EXPECT_EQ(item.m_chSeparator, '\'');
    EXPECT_FALSE(item.m_bBold);
    EXPECT_EQ(item.m_crText, GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_FALSE(item.m_bHasChildren);
    // The middle ground for sorting: the tests below raise an item to 2000 to bring it ahead of
    // items that keep this value.
    EXPECT_EQ(item.m_nPriority, 1000);
    EXPECT_FALSE(item.m_bAlignToParent);
    // -1 stands for no icon. The click tests rely on it too: a row with -1 ignores its expand
    // button.
    EXPECT_EQ(item.m_nIcon, -1);
}

// Sorting by CompareItems alone: texts, digit runs, groups and priority.
TEST(TreeListItemTest, CompareItemsOrdersDigitRunsByValueAndKeepsGroupsFirst)
{
    // The caller owns the record through the unique_ptr, and CompareItems only gets the raw
    // pointer, so the owner must stay in scope during the comparison.
    auto record = [](const char* text, BOOL children = FALSE, int priority = 1000) {
        auto r = std::make_unique<CTLItem>();
        r->m_strText = text;
        r->m_bHasChildren = children;
        r->m_nPriority = priority;
        return r;
    };
    // The members are the column, ascending, and groups first, in that order.
    const TLSortInfo up{0, TRUE, TRUE};
    const TLSortInfo down{0, FALSE, TRUE};
    struct Case {
        const char* a;
        const char* b;
        int ascending; // sign of the ascending result
    };
    // The two long digit runs exceed a 64-bit integer, so comparing them by conversion would fail.
    // The run of zeros ending in 1 shows that leading zeros add nothing: its value 1 comes before
    // 2. "apple" before "Banana" needs an order that ignores case, as a byte comparison would put
    // the capital first.
    const Case cases[] = {
        {"Clip 2", "Clip 10", -1},
        {"Clip 10", "Clip 11", -1},
        {"Clip 9", "Clip 10", -1},
        {"Clip 2", "clip 10", 1}, // prefixes differ in case: plain text
        {"Clip 007", "Clip 7", -1}, // equal values: the texts decide
        {"Clip 99999999999999999999999", "Clip 100000000000000000000000", -1},
        {"Clip 000000000000000000000000000000001", "Clip 2", -1},
        {"apple", "Banana", -1},
        {"", "a", -1},
        {"Take 5", "Clip 5", 1},
    };
    for (const Case& c : cases) {
        auto a = record(c.a);
        auto b = record(c.b);
        const int asc = CNewTreeListCtrl::CompareItems(a.get(), b.get(), up);
        const int desc = CNewTreeListCtrl::CompareItems(a.get(), b.get(), down);
        // Only the sign of the result counts, so it is reduced to -1, 0 or 1 before comparing.
        EXPECT_EQ((asc > 0) - (asc < 0), c.ascending) << c.a << " vs " << c.b;
        // Descending has to be the exact mirror, also for "Clip 007" and "Clip 7", whose values
        // are equal.
        EXPECT_EQ((desc > 0) - (desc < 0), -c.ascending) << c.a << " vs " << c.b;
    }

    // Groups and priority keep their order in both directions.
    auto folder = record("z folder", TRUE);
    // By text alone "a file" would come first, so only the group flag or the priority can put one
    // of the "z" records ahead of it.
    auto file = record("a file");
    auto urgent = record("z urgent", FALSE, 2000);
    for (const TLSortInfo& info : {up, down}) {
        EXPECT_LT(CNewTreeListCtrl::CompareItems(folder.get(), file.get(), info), 0);
        // The swapped arguments must give the opposite sign, or a sort could not settle on one
        // order.
        EXPECT_GT(CNewTreeListCtrl::CompareItems(file.get(), folder.get(), info), 0);
        EXPECT_LT(CNewTreeListCtrl::CompareItems(urgent.get(), file.get(), info), 0);
    }
    // With groups first switched off the texts decide again, and "z folder" comes after "a file".
    const TLSortInfo mixed{0, TRUE, FALSE};
    EXPECT_GT(CNewTreeListCtrl::CompareItems(folder.get(), file.get(), mixed), 0) << "groups-first off";
}

// InsertItem stores the text as it is given, so an apostrophe in a name starts the next column at
// once: "Bob's clip" shows "Bob" and "s clip".
TEST_F(TreeListTest, ItemTextsLiveInTheRecordAndApostrophesSplitColumns)
{
    HTREEITEM bob = tree.InsertItem("Bob's clip", 0);
    ASSERT_TRUE(bob);
    EXPECT_EQ(tree.GetItemText(bob, 0).str(), "Bob");
    EXPECT_EQ(tree.GetItemText(bob, 1).str(), "s clip");
    EXPECT_TRUE(tree.SetItemText(bob, 1, "Video"));
    EXPECT_EQ(tree.GetItemText(bob, 0).str(), "Bob");
    EXPECT_EQ(tree.GetItemText(bob, 1).str(), "Video");
    // The qualified call goes past the control's own GetItemText to what the native tree holds.
    EXPECT_EQ(std::string(tree.CTreeCtrl::GetItemText(bob)), "") << "the native text stays empty";

    HTREEITEM a = tree.InsertItem("a");
    EXPECT_TRUE(tree.SetItemText(a, 3, "x"));
    EXPECT_EQ(tree.GetItemRecord(a)->m_strText.str(), "a'''x");
    EXPECT_EQ(tree.GetItemText(a, 1).str(), "");
    EXPECT_EQ(tree.GetItemText(a, 2).str(), "");

    HTREEITEM blank = tree.InsertItem("");
    // The stored text becomes "'Video": the leading separator keeps column 0 empty instead of
    // letting the new text slide into it.
    tree.SetItemText(blank, 1, "Video");
    EXPECT_EQ(tree.GetItemText(blank, 0).str(), "");
    EXPECT_EQ(tree.GetItemText(blank, 1).str(), "Video");

    // The user pointer, colour, bold and priority are the record's.
    int user = 0;
    // Only the address matters here; the int is never read.
    EXPECT_TRUE(tree.SetItemUserData(bob, &user));
    EXPECT_EQ(tree.GetItemUserData(bob), &user);
    EXPECT_TRUE(tree.SetItemBold(bob, TRUE, FALSE));
    EXPECT_TRUE(tree.GetItemBold(bob));
    EXPECT_TRUE(tree.SetItemPriority(bob, 2000));
    EXPECT_EQ(tree.GetItemPriority(bob), 2000);
    EXPECT_TRUE(tree.SetItemColor(bob, RGB(1, 2, 3), FALSE));
    EXPECT_EQ(tree.GetItemRecord(bob)->m_crText, RGB(1, 2, 3));
    // The icon index given to InsertItem is still there after the text, colour, bold and priority
    // writes.
    EXPECT_EQ(tree.GetItemRecord(bob)->m_nIcon, 0);

    // InsertItemEx keeps the caller's pointer; InsertImageItem has no icon.
    HTREEITEM ex = tree.InsertItemEx(TVIF_TEXT | TVIF_PARAM, "Quiz", 0, 0, 0, 0, &user, TVI_ROOT, TVI_LAST);
    EXPECT_EQ(tree.GetItemUserData(ex), &user);
    HTREEITEM image = tree.InsertImageItem("Survey", 0, 0);
    EXPECT_EQ(tree.GetItemRecord(image)->m_nIcon, -1);
}

// A missing record must not crash the accessors: setters answer FALSE, and getters answer empty,
// null or -1.
TEST_F(TreeListTest, ItemsWithoutRecordAnswerEmpty)
{
    // A native item inserted past the control has no record.
    HTREEITEM bare = tree.CTreeCtrl::InsertItem("bare");
    ASSERT_TRUE(bare);
    EXPECT_FALSE(tree.SetItemText(bare, 0, "x"));
    EXPECT_EQ(tree.GetItemText(bare, 0).str(), "");
    EXPECT_FALSE(tree.SetItemUserData(bare, this));
    EXPECT_EQ(tree.GetItemUserData(bare), nullptr);
    EXPECT_FALSE(tree.SetItemBold(bare, TRUE));
    // -1 tells a missing record apart from the default priority of 1000.
    EXPECT_EQ(tree.GetItemPriority(bare), -1);
    EXPECT_FALSE(tree.SetItemAlignToParent(bare, TRUE));
    EXPECT_FALSE(tree.DeleteItem(bare));
    EXPECT_EQ(tree.GetCount(), 1u) << "no record: the native item stays";
    // The fixture has two columns, so 7 is out of range; width and alignment both answer 0 for it.
    EXPECT_EQ(tree.GetColumnWidth(7), 0);
    EXPECT_EQ(tree.GetColumnAlign(7), 0);
}

// The total width is the sum of the columns: 150 + 100 = 250 from the fixture, then 60 and 40 more
// make 350.
TEST_F(TreeListTest, ColumnsFillTheHeaderAndItsHeadings)
{
    EXPECT_EQ(tree.GetColumnCount(), 2);
    EXPECT_EQ(tree.GetColumnsWidth(), 250);
    EXPECT_EQ(tree.GetColumnWidth(1), 100);
    EXPECT_EQ(tree.InsertColumn(2, "Size", 1, 60), 2);
    EXPECT_EQ(tree.InsertColumn(3, "Date", 2, 40), 3);
    EXPECT_EQ(tree.GetColumnAlign(0), 0);
    EXPECT_EQ(tree.GetColumnAlign(2), 1);
    EXPECT_EQ(tree.GetColumnAlign(3), 2);
    EXPECT_EQ(tree.GetColumnsWidth(), 350);
    EXPECT_EQ(tree.m_wndHeader.m_strHeadings.GetSize(), 4);
    EXPECT_EQ(std::string(tree.m_wndHeader.m_strHeadings[2]), "Size");
    // One format character for each column. Columns 2 and 3 were given alignments 1 and 2, which
    // GetColumnAlign reports, yet their headings stay at 0.
    EXPECT_EQ(tree.m_wndHeader.m_strFormat.str(), "0000") << "headings always left-aligned";
}

// An item's index counts only the siblings before it under the same parent, so a first child has
// index 0 wherever its parent stands.
TEST_F(TreeListTest, PositionsCountAmongSiblings)
{
    HTREEITEM first = tree.InsertItem("first");
    HTREEITEM second = tree.InsertItem("second");
    HTREEITEM child = tree.InsertItem("child", -1, second);
    // Inserting a child marks the parent as a group in the same step, without a separate call.
    EXPECT_TRUE(tree.GetItemRecord(second)->m_bHasChildren);
    EXPECT_EQ(tree.GetRootItemByIndex(0), first);
    EXPECT_EQ(tree.GetRootItemByIndex(1), second);
    EXPECT_EQ(tree.GetRootItemByIndex(2), nullptr);
    EXPECT_EQ(tree.GetRootItemByIndex(-1), nullptr);
    EXPECT_EQ(tree.GetItemIndex(second), 1);
    EXPECT_EQ(tree.GetItemIndex(child), 0);
    // The item exists but has another parent, which counts as not found.
    EXPECT_EQ(tree.GetChildIndex(first, child), -1);
    EXPECT_EQ(tree.GetChildByIndex(second, 0), child);
    EXPECT_EQ(tree.GetChildByIndex(second, 1), nullptr);
    EXPECT_EQ(tree.GetRootItemText(1).str(), "second");
    EXPECT_EQ(tree.GetSelectedItemIndex(), -1);
    tree.SelectItem(second);
    EXPECT_EQ(tree.GetSelectedItemIndex(), 1);

    int user = 0;
    tree.SetItemUserData(first, &user);
    EXPECT_EQ(tree.FindItem("second"), second);
    EXPECT_EQ(tree.FindItem("Second"), nullptr) << "case-sensitive";
    EXPECT_EQ(tree.FindItem("child"), nullptr) << "one level only";
    // The third argument is the item the search starts at. Starting at a child moves the search to
    // that child's level.
    EXPECT_EQ(tree.FindItem("child", 0, child), child);
    // A user pointer narrows the search: text and pointer must both match, so the next search for
    // "second" fails because only "first" carries the pointer.
    EXPECT_EQ(tree.FindItem("first", 0, nullptr, &user), first);
    EXPECT_EQ(tree.FindItem("second", 0, nullptr, &user), nullptr);
    // The start item itself is examined, not just the siblings after it.
    EXPECT_EQ(tree.FindItem("second", 0, second), second);

    EXPECT_TRUE(tree.DeleteRootItem(0));
    EXPECT_EQ(tree.GetRootItemByIndex(0), second);
    EXPECT_TRUE(tree.DeleteItem(child));
    EXPECT_FALSE(tree.GetItemRecord(second)->m_bHasChildren) << "the parent's state follows the deletion";
}

// GetItemCount is a running number of insertions here and not the number of rows present: it stays
// at 3 once the tree is empty and goes to 4 with the next item. GetCount gives the rows that
// exist.
TEST_F(TreeListTest, ItemCountKeepsGrowingAcrossDeleteAll)
{
    tree.InsertItem("one");
    HTREEITEM two = tree.InsertItem("two");
    tree.InsertItem("child", -1, two);
    EXPECT_EQ(tree.GetItemCount(), 3);
    EXPECT_TRUE(tree.DeleteAllItems());
    EXPECT_EQ(tree.GetCount(), 0u);
    EXPECT_EQ(tree.GetItemCount(), 3);
    tree.InsertItem("three");
    EXPECT_EQ(tree.GetItemCount(), 4);
}

// Every deletion notification forwarded to the dialog can still read the
// record of the item going away (ASan reports a record freed too early).
TEST_F(TreeListTest, RecordsOutliveTheNativeDeletion)
{
    std::vector<std::string> seen;
    // Stands in for the dialog's notification handler and captures `seen` by reference, so it must
    // not run after this test's locals are gone.
    Handlers()[{dialog, WM_NOTIFY}] = [&](HWND, UINT, WPARAM, LPARAM lParam) -> LRESULT {
        auto* nm = reinterpret_cast<NMTREEVIEWA*>(lParam);
        // The record pointer travels in itemOld.lParam. It is null for an item without a record,
        // which is skipped.
        if (nm->hdr.code == TVN_DELETEITEMA && nm->itemOld.lParam)
            seen.push_back(reinterpret_cast<CTLItem*>(nm->itemOld.lParam)->GetSubText(0).str());
        return 0;
    };
    HTREEITEM folder = tree.InsertItem("folder");
    tree.InsertItem("inner", -1, folder);
    tree.InsertItem("loose");
    ASSERT_TRUE(tree.DeleteItem(folder));
    // Children are reported before their parent, so the parent's record has to last until its
    // whole branch is gone.
    EXPECT_EQ(seen, (std::vector<std::string>{"inner", "folder"}));
    tree.InsertItem("again");
    ASSERT_TRUE(tree.DeleteAllItems());
    // "inner" and "folder" from the first deletion, then "loose" and "again", make four.
    EXPECT_EQ(seen.size(), 4u);
    tree.InsertItem("left at the end");
    // Destroys the control with an item still in it, so the last record is read during
    // destruction. The fixture's TearDown then finds no window and skips its own call.
    frame.DestroyWindow();
    EXPECT_EQ(seen.back(), "left at the end");
}

// Deleting everything and destroying the control free the records of every
// top-level item, its following siblings and all nested branches, each read
// by its deletion notification first (LeakSanitizer reports a record left).
TEST_F(TreeListTest, DeleteAllAndDestructionFreeEveryRecordOfTheTree)
{
    // One way of emptying the tree. `remove` gets both control and frame, as each way needs a
    // different one.
    struct Case {
        const char* name;
        std::function<void(CNewTreeListCtrl&, CTLFrame&)> remove;
    };
    // Destruction comes last: the same control serves both.
    const Case cases[] = {
        {"delete all", [](CNewTreeListCtrl& t, CTLFrame&) { EXPECT_TRUE(t.DeleteAllItems()); }},
        {"destruction", [](CNewTreeListCtrl&, CTLFrame& f) { f.DestroyWindow(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order does not matter here, but the number does: a multiset would also show an item
        // reported twice.
        std::multiset<std::string> seen;
        Handlers()[{dialog, WM_NOTIFY}] = [&](HWND, UINT, WPARAM, LPARAM lParam) -> LRESULT {
            auto* nm = reinterpret_cast<NMTREEVIEWA*>(lParam);
            if (nm->hdr.code == TVN_DELETEITEMA && nm->itemOld.lParam)
                seen.insert(reinterpret_cast<CTLItem*>(nm->itemOld.lParam)->GetSubText(0).str());
            return 0;
        };
        // Three levels and several siblings on two of them, so a walk that misses either following
        // siblings or nested children leaves a name out.
        HTREEITEM first = tree.InsertItem("first");
        HTREEITEM inner = tree.InsertItem("inner", -1, first);
        tree.InsertItem("deep", -1, inner);
        tree.InsertItem("inner sibling", -1, first);
        HTREEITEM second = tree.InsertItem("second");
        tree.InsertItem("second child", -1, second);
        tree.InsertItem("third");
        c.remove(tree, frame);
        EXPECT_EQ(seen, (std::multiset<std::string>{"first", "inner", "deep", "inner sibling", "second",
                                                    "second child", "third"}));
        // The handler refers to this round's `seen`, which ends with the loop body, so it is taken
        // out of the table first.
        Handlers().erase({dialog, WM_NOTIFY});
    }
}

TEST_F(TreeListTest, SortsByValueAndKeepsGroupsAndPriorityInBothDirections)
{
    tree.InsertItem("Clip 11");
    tree.InsertItem("Clip 2");
    tree.InsertItem("Clip 10");
    // A null parent sorts the top level. By plain text "Clip 10" would come before "Clip 2"; by
    // value 2 comes first.
    ASSERT_TRUE(tree.SortItems(0, TRUE, nullptr));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Clip 2", "Clip 10", "Clip 11"}));
    tree.DeleteAllItems();

    HTREEITEM folder = tree.InsertItem("Zeta folder");
    // The child turns "Zeta folder" into a group, which is what keeps it at the top in both
    // directions.
    tree.InsertItem("inside", -1, folder);
    HTREEITEM urgent = tree.InsertItem("Omega");
    tree.SetItemPriority(urgent, 2000);
    tree.InsertItem("Alpha");
    tree.InsertItem("Beta");
    tree.SortItems(0, TRUE, nullptr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Zeta folder", "Omega", "Alpha", "Beta"}));
    // Only "Alpha" and "Beta" change places. The group and the raised priority are compared before
    // the direction is applied.
    tree.SortItems(0, FALSE, nullptr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Zeta folder", "Omega", "Beta", "Alpha"}));
}

// Only items without children can be copied or moved. A refusal answers null, and the names
// checked further down show that "other" stayed where it was.
TEST_F(TreeListTest, CopyAndMoveRefuseBranchesAndCarryTheRecord)
{
    HTREEITEM folder = tree.InsertItem("folder", 0);
    HTREEITEM clip = tree.InsertItem("clip'mp4", 0);
    HTREEITEM other = tree.InsertItem("other", 0);
    tree.InsertItem("inner", -1, other);
    int user = 0;
    tree.SetItemUserData(clip, &user);
    tree.SetItemBold(clip, TRUE, FALSE);

    EXPECT_EQ(tree.CopyItem(other, folder, TVI_LAST), nullptr);
    EXPECT_EQ(tree.MoveItem(other, folder, TVI_LAST), nullptr);

    HTREEITEM copy = tree.CopyItem(clip, folder, TVI_LAST);
    ASSERT_TRUE(copy);
    EXPECT_EQ(tree.GetItemText(copy, 1).str(), "mp4");
    // The pointer is copied, not what it points to, so both records now refer to the same object.
    EXPECT_EQ(tree.GetItemUserData(copy), &user);
    EXPECT_TRUE(tree.GetItemBold(copy));
    // The source was inserted with icon 0, but the copy starts without one.
    EXPECT_EQ(tree.GetItemRecord(copy)->m_nIcon, -1);
    EXPECT_NE(tree.GetItemRecord(copy), tree.GetItemRecord(clip)) << "a record of its own";
    EXPECT_TRUE(tree.GetItemRecord(folder)->m_bHasChildren);

    // A native tree cannot give an item a new parent, so the result is checked under "other" and
    // through the returned handle.
    HTREEITEM moved = tree.MoveItem(clip, other, TVI_FIRST);
    ASSERT_TRUE(moved);
    EXPECT_EQ(Names(), (std::vector<std::string>{"folder", "other"}));
    // TVI_FIRST puts the moved item ahead of the child that was already there.
    EXPECT_EQ(Names(other), (std::vector<std::string>{"clip", "inner"}));
}

// Gives each click test three collapsed top-level rows: a group with icon 0, a group with icon -1,
// and a childless row with icon 0. Their indexes are 0, 1 and 2.
class TreeListClickTest : public TreeListTest {
protected:
    void SetUp() override
    {
        TreeListTest::SetUp();
        folder = tree.InsertItem("Folder'Dir", 0);
        tree.InsertItem("Clip 1'Video", -1, folder);
        plain = tree.InsertItem("Plain folder", -1);
        tree.InsertItem("Clip 2", -1, plain);
        leaf = tree.InsertItem("Leaf'Video", 0);
        // Handles what the insertions left in the queue before the log is cleared, so a test
        // counts only messages from its own clicks.
        driver.Pump();
        Log().clear();
    }

    // The expand button of a top-level row.
    POINT ButtonPoint(HTREEITEM item) { return RowPoint(item, tree.GetIndent() / 2); }
    bool Expanded(HTREEITEM item) { return (tree.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0; }

    HTREEITEM folder{}, plain{}, leaf{};
};

// An expand click changes two things together, the native expanded state and the record's icon: 1
// while open, 0 while closed.
TEST_F(TreeListClickTest, ButtonClickTogglesExpansionAndTheOpenIcon)
{
    driver.Click(tree, ButtonPoint(folder));
    EXPECT_TRUE(Expanded(folder));
    EXPECT_EQ(tree.GetItemRecord(folder)->m_nIcon, 1);
    driver.Advance(1000); // no double click
    driver.Click(tree, ButtonPoint(folder));
    EXPECT_FALSE(Expanded(folder));
    EXPECT_EQ(tree.GetItemRecord(folder)->m_nIcon, 0);
    driver.Advance(1000);

    // Icon -1: the click does nothing.
    driver.Click(tree, ButtonPoint(plain));
    EXPECT_FALSE(Expanded(plain));
    EXPECT_EQ(tree.GetItemRecord(plain)->m_nIcon, -1);
    driver.Advance(1000);

    // A leaf with icon 0 keeps it.
    driver.Click(tree, ButtonPoint(leaf));
    EXPECT_EQ(tree.GetItemRecord(leaf)->m_nIcon, 0);
}

// One click sends the dialog two WM_LBUTTONUP messages with zero parameters, one for the press and
// one for the release.
TEST_F(TreeListClickTest, PressAndReleaseEachTellTheDialog)
{
    driver.Click(tree, RowPoint(leaf, 60));
    EXPECT_EQ(ZeroMessages(WM_LBUTTONUP), 2);
    EXPECT_EQ(tree.GetSelectedItem(), leaf);
    EXPECT_EQ(tree.m_hClickedItem, leaf);
    EXPECT_EQ(tree.m_nClickedIndex, 2);
    EXPECT_EQ(GetFocus(), tree.GetSafeHwnd());
    // Lets time pass so that the next click is not taken as the second half of a double click.
    driver.Advance(500);

    // Below the rows: nothing hit, the dialog still hears both.
    Log().clear();
    driver.Click(tree, POINT{60, 150});
    EXPECT_EQ(ZeroMessages(WM_LBUTTONUP), 2);
    EXPECT_EQ(tree.m_hClickedItem, nullptr);
    EXPECT_EQ(tree.m_nClickedIndex, -1);
    // A click on empty space forgets the clicked item but leaves the selection alone.
    EXPECT_EQ(tree.GetSelectedItem(), leaf);
}

// Press and release are injected separately, because the driver's Click would leave no time in
// between for the hold timer.
TEST_F(TreeListClickTest, HoldTimerMarksALongPress)
{
    POINT p = RowPoint(leaf, 60);
    // The injected mouse input takes screen coordinates, while RowPoint answers in the tree's own.
    ClientToScreen(tree, &p);
    InjectMouseMove(p);
    InjectMouseButton(MouseButton::Left, true, p);
    driver.Pump();
    EXPECT_FALSE(tree.m_bPressHeld);
    driver.Advance(100);
    EXPECT_TRUE(tree.m_bPressHeld);
    InjectMouseButton(MouseButton::Left, false, p);
    driver.Pump();
    EXPECT_FALSE(tree.m_bPressHeld);
    EXPECT_FALSE(tree.m_bDragging) << "dragging never starts";
}

// x = 200 lies in the second column, which runs from 150 to 250, so the toggle does not depend on
// hitting the button or the label.
TEST_F(TreeListClickTest, DoubleClickRightOfTheFirstColumnTogglesAndTellsTheDialog)
{
    driver.DoubleClick(tree, RowPoint(folder, 200));
    EXPECT_TRUE(Expanded(folder));
    EXPECT_EQ(tree.GetItemRecord(folder)->m_nIcon, 1);
    EXPECT_EQ(ZeroMessages(WM_LBUTTONDBLCLK), 1) << "through the frame";
}

TEST_F(TreeListTest, EmptyTreePaintsTheGreyGradient)
{
    const WindowPicture picture = Render();
    CRect client;
    tree.GetClientRect(&client);
    const COLORREF top = At(picture, tree, 40, 0);
    // The bottom edge of a client rectangle is exclusive, so the last painted line is bottom - 1.
    const COLORREF bottom = At(picture, tree, 40, client.bottom - 1);
    EXPECT_NEAR(GetRValue(top), 220, 2);
    EXPECT_NEAR(GetGValue(top), 220, 2);
    EXPECT_NEAR(GetRValue(bottom), 180, 2);
    EXPECT_NEAR(GetBValue(bottom), 180, 2);
    // A value strictly between both ends rules out a picture made of two flat areas.
    const COLORREF middle = At(picture, tree, 40, client.bottom / 2);
    EXPECT_GT(GetRValue(middle), GetRValue(bottom));
    EXPECT_LT(GetRValue(middle), GetRValue(top));
}

TEST_F(TreeListTest, SelectedRowShowsTheHighlightBandAcrossTheColumns)
{
    HTREEITEM first = tree.InsertItem("First'Video");
    HTREEITEM second = tree.InsertItem("Second'Picture");
    tree.SelectItem(second);
    const WindowPicture picture = Render();
    // Only its y is used. The columns end at 250, so 245 is still inside the band and 260 is
    // beyond it.
    const POINT selected = RowPoint(second, 200);
    const POINT other = RowPoint(first, 245);
    EXPECT_EQ(At(picture, tree, 245, selected.y), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_NE(At(picture, tree, other.x, other.y), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_NE(At(picture, tree, 260, selected.y), GetSysColor(COLOR_HIGHLIGHT)) << "the band ends at the columns";
}

// The flag on the parent reaches the children during painting, so the child is checked once before
// Render and once after it.
TEST_F(TreeListTest, AlignToParentSpreadsToChildrenAndFillsTheirBands)
{
    HTREEITEM quiz = tree.InsertItem("Quiz");
    HTREEITEM question = tree.InsertItem("Question", -1, quiz);
    EXPECT_TRUE(tree.SetItemAlignToParent(quiz, TRUE, TRUE));
    EXPECT_TRUE(tree.GetItemState(quiz, TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_FALSE(tree.GetItemAlignToParent(question));
    const WindowPicture picture = Render();
    EXPECT_TRUE(tree.GetItemAlignToParent(question)) << "spread at painting time";
    RECT parentLabel, row;
    // TRUE asks for the label's rectangle alone, FALSE for the whole row.
    ASSERT_TRUE(tree.GetItemRect(quiz, &parentLabel, TRUE));
    ASSERT_TRUE(tree.GetItemRect(question, &row, FALSE));
    // The child's band starts at the parent's label and is window-coloured.
    EXPECT_EQ(At(picture, tree, parentLabel.left + 1, row.top + 1), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(At(picture, tree, 245, row.top + 1), GetSysColor(COLOR_WINDOW));
    // Two pixels left of the parent's label is outside the band, so the background shows there.
    EXPECT_NE(At(picture, tree, parentLabel.left - 2, row.top + 1), GetSysColor(COLOR_WINDOW));
}

TEST_F(TreeListTest, IconSitsLeftOfTheBandOnTheRowBottom)
{
    Gdiplus::Bitmap red(6, 5, PixelFormat32bppARGB);
    for (UINT y = 0; y < 5; ++y)
        for (UINT x = 0; x < 6; ++x)
            red.SetPixel(x, y, Gdiplus::Color(255, 255, 0, 0));
    // Slot 0 is empty and slot 1 holds the red square. With a count of 2, icon index 2 is the
    // first one past the end.
    Gdiplus::Image* icons[] = {nullptr, &red};
    tree.m_ppIcons = icons;
    tree.m_nIconCount = 2;
    HTREEITEM withIcon = tree.InsertItem("With icon", 1);
    HTREEITEM nullIcon = tree.InsertItem("Null icon", 0);
    HTREEITEM outOfRange = tree.InsertItem("Out of range", 2);
    const WindowPicture picture = Render();
    RECT label, row;
    ASSERT_TRUE(tree.GetItemRect(withIcon, &label, TRUE));
    ASSERT_TRUE(tree.GetItemRect(withIcon, &row, FALSE));
    // The 6 by 5 image covers label.left - 6 to label.left - 1 and row.bottom - 5 to row.bottom -
    // 1. Two opposite corners must be red, and the pixels one step further left and one step
    // higher must not.
    EXPECT_EQ(At(picture, tree, label.left - 6, row.bottom - 5), RGB(255, 0, 0));
    EXPECT_EQ(At(picture, tree, label.left - 1, row.bottom - 1), RGB(255, 0, 0));
    EXPECT_NE(At(picture, tree, label.left - 7, row.bottom - 1), RGB(255, 0, 0));
    EXPECT_NE(At(picture, tree, label.left - 1, row.bottom - 6), RGB(255, 0, 0));
    for (HTREEITEM item : {nullIcon, outOfRange}) {
        ASSERT_TRUE(tree.GetItemRect(item, &label, TRUE));
        ASSERT_TRUE(tree.GetItemRect(item, &row, FALSE));
        // This point would lie inside the icon if one were drawn, so a null slot and an index out
        // of range both have to draw nothing.
        EXPECT_NE(At(picture, tree, label.left - 3, row.bottom - 3), RGB(255, 0, 0));
    }
    // The array and the bitmap are locals, and the frame is still alive until TearDown, so the
    // control must let go of them here.
    tree.m_ppIcons = nullptr;
}

// DrawItemText on a memory bitmap against plain DrawText references.
class DrawItemTextTest : public TreeListTest {
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 20;

    // Gives `draw` the same white bitmap, font and text colour on each call and returns the pixels
    // row by row, so two results can be compared with ==.
    std::vector<COLORREF> Paint(const std::function<void(CDC&)>& draw)
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap bitmap;
        // Made with 32 bits explicitly, because a new memory DC starts with a one-pixel monochrome
        // bitmap.
        bitmap.CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
        CBitmap* oldBitmap = dc.SelectObject(&bitmap);
        CFont* oldFont = dc.SelectObject(CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))));
        dc.FillSolidRect(0, 0, kWidth, kHeight, RGB(255, 255, 255));
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(0, 0, 0));
        draw(dc);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels.push_back(dc.GetPixel(x, y));
        // The old objects go back first: `bitmap` is destroyed before `dc`, and GDI does not
        // delete a bitmap that is still selected.
        dc.SelectObject(oldFont);
        dc.SelectObject(oldBitmap);
        return pixels;
    }
    std::vector<COLORREF> Item(const char* text, int width)
    {
        return Paint([&](CDC& dc) { tree.DrawItemText(&dc, text, CRect(0, 0, 150, kHeight), width, 0); });
    }
    // The reference picture. DrawText clips at `right`, so a text that is too wide is cut off
    // there without dots.
    std::vector<COLORREF> Plain(const std::string& text, int right)
    {
        return Paint([&](CDC& dc) {
            CRect r(0, 0, right, kHeight);
            dc.DrawText(text.c_str(), static_cast<int>(text.size()), &r, DT_VCENTER | DT_SINGLELINE | DT_LEFT);
        });
    }
    static bool Blank(const std::vector<COLORREF>& pixels)
    {
        return std::all_of(pixels.begin(), pixels.end(), [](COLORREF c) { return c == RGB(255, 255, 255); });
    }
    // Measures inside Paint to get the same font as the pictures; the pixels themselves are
    // dropped.
    int Extent(const std::string& text)
    {
        int cx = 0;
        Paint([&](CDC& dc) { cx = dc.GetTextExtent(text.c_str(), static_cast<int>(text.size())).cx; });
        return cx;
    }
};

TEST_F(DrawItemTextTest, LongTextsEndInDotsAndNarrowCellsShowDotsOrNothing)
{
    // A text that fits is drawn whole inside width - 4.
    EXPECT_EQ(Item("Clip", 120), Plain("Clip", 116));

    // A longer text becomes a shorter prefix followed by "...".
    const std::string longText = "A rather long clip name";
    // Wide enough for a few letters and the dots but not for the whole text. The cell keeps 4
    // pixels free, so the text gets Extent + 4.
    const int width = Extent("A rather") + 8;
    const std::vector<COLORREF> cut = Item(longText.c_str(), width);
    bool matched = false;
    // The cut position depends on the font, so each prefix length is tried until one gives the
    // same picture.
    for (size_t n = 0; n < longText.size() && !matched; ++n)
        matched = cut == Plain(longText.substr(0, n) + "...", width - 4);
    EXPECT_TRUE(matched) << "a prefix of the text with \"...\"";
    EXPECT_NE(cut, Plain(longText, width - 4));

    // Cuts fall between whole UTF-8 characters.
    const std::string accented = "\xC3\xA9t\xC3\xA9 \xC3\xA0 la plage d'\xC3\xA9t\xC3\xA9";
    const std::vector<COLORREF> cutAccented = Item(accented.c_str(), Extent("\xC3\xA9t\xC3\xA9 \xC3\xA0") + 8);
    matched = false;
    // Bytes of the form 10xxxxxx continue a UTF-8 character. In C3 A9 the offset of C3 is tried
    // and that of A9 is skipped, so a match proves that no character was split.
    for (size_t n = 0; n < accented.size() && !matched; ++n)
        if ((static_cast<unsigned char>(accented[n]) & 0xC0) != 0x80)
            matched = cutAccented == Plain(accented.substr(0, n) + "...", Extent("\xC3\xA9t\xC3\xA9 \xC3\xA0") + 4);
    EXPECT_TRUE(matched);

    // Not even the first character fits: "..." alone, clipped to the cell.
    EXPECT_EQ(Item("Wide", 10), Plain("...", 6));
    // Without this check two blank pictures would also count as equal.
    EXPECT_FALSE(Blank(Item("Wide", 10)));
    // Four pixels or less: nothing.
    EXPECT_TRUE(Blank(Item("Wide", 4)));
    EXPECT_TRUE(Blank(Item("", 100)));
}

TEST_F(TreeListTest, RendersRowsColumnsAndSelectionToPng)
{
    // The columns (300 pixels) are wider than the tree (286): the sizes
    // run under its right edge until the horizontal bar scrolls them in.
    textCheck.AllowCut(" MB");
    tree.InsertColumn(2, "Size", 1, 50);
    // The closing separator leaves the third column empty for the group row.
    HTREEITEM media = tree.InsertItem("Media'Folder'", 0);
    tree.InsertItem("Intro clip'Video'12 MB", -1, media);
    HTREEITEM selected = tree.InsertItem("A very long clip name that will not fit'Video'300 MB", -1, media);
    tree.InsertItem("Music'Audio'4 MB", -1, media);
    tree.InsertItem("Bob's clip", -1);
    tree.Expand(media, TVE_EXPAND);
    // Expanding through the native call leaves the record's icon as it was, so the open icon is
    // set by hand.
    tree.GetItemRecord(media)->m_nIcon = 1;
    tree.SetItemBold(media, TRUE, FALSE);
    tree.SelectItem(selected);
    driver.Pump();
    // TREELIST_PNG names a picture to keep for a look; else a temporary one.
    const char* keep = std::getenv("TREELIST_PNG");
    // The process id keeps test runs at the same time from writing to one file.
    const std::string path = keep ? keep : "/tmp/treelist_" + std::to_string(getpid()) + ".png";
    ASSERT_TRUE(driver.SavePng(dialog, path));
    if (!keep)
        std::remove(path.c_str());
}

} // namespace
