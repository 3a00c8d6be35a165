// ControlHelper: selecting, finding, moving and deleting rows; copies
// between lists; selected rows as text and back; import and export files;
// columns; tree copies; the image drag; and the in-place editor moving on
// Enter.
#include "ReUse/ControlHelper.h"

#include "Platform/Afx/AfxWin.h"
#include "Platform/Window/CommonDialogs.h"
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/Control/Edit/EditLstCtrl.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using testfiles::TempFolder;

// Gives the file's content as one string, so tests can compare separators such as "\r\n" exactly.
std::string FileText(const CString& path)
{
    const testfiles::Bytes bytes = testfiles::ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteText(const CString& path, const std::string& text)
{
    testfiles::WriteBytes(path, testfiles::Bytes(text.begin(), text.end()));
}

// Lets a test write an array in one expression. What the numbers mean depends on the function
// called: column numbers for the file functions, one flag per column for the row text functions.
CUIntArray Uints(std::initializer_list<UINT> values)
{
    CUIntArray array;
    for (const UINT v : values)
        array.Add(v);
    return array;
}

CStringArray Strings(std::initializer_list<const char*> values)
{
    CStringArray array;
    for (const char* v : values)
        array.Add(v);
    return array;
}

// Gives each test two report lists with the same three columns under one popup window, so one can
// serve as source and the other as target. Fill and Select set up a state, and Rows and Selected
// read it back in a form that compares in one line.
class ControlHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 50, 50, 500, 400, nullptr, nullptr));
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(10, 10, 240, 200), &parent, 100));
        ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(250, 10, 490, 200), &parent, 101));
        // These headings and the width of 80 are known values that the export and import tests
        // compare with or replace.
        for (CListCtrl* l : {&list, &other}) {
            l->InsertColumn(0, "Name", LVCFMT_LEFT, 80);
            l->InsertColumn(1, "Size", LVCFMT_LEFT, 60);
            l->InsertColumn(2, "Note", LVCFMT_LEFT, 60);
        }
        driver.Pump();
    }
    void TearDown() override
    {
        // Destroying the parent takes its child windows along; pumping afterwards handles messages
        // still queued while the fixture's objects exist.
        parent.DestroyWindow();
        driver.Pump();
    }

    // Rows of "name|size|note" lines.
    static void Fill(CListCtrl& l, std::initializer_list<const char*> rows)
    {
        // Replaces the whole content, so earlier rows, selection and item data do not carry over.
        l.DeleteAllItems();
        for (const char* row : rows) {
            CStringArray cells;
            SplitCells(row, cells);
            const int index = l.InsertItem(l.GetItemCount(), cells[0]);
            // Cell 0 went in with the row itself, so the loop starts at column 1.
            for (int c = 1; c < cells.GetSize(); ++c)
                l.SetItemText(index, c, cells[c]);
        }
    }
    static void SplitCells(const std::string& row, CStringArray& cells)
    {
        size_t start = 0;
        // Each bar ends a cell, and the search goes on just after it, so two bars in a row give an
        // empty cell.
        for (size_t bar; (bar = row.find('|', start)) != std::string::npos; start = bar + 1)
            cells.Add(CString(row.substr(start, bar - start)));
        // The rest after the last bar is added even when empty: "b||" gives "b" and two empty
        // cells.
        cells.Add(CString(row.substr(start)));
    }
    // Every row as "name|size|note".
    static std::vector<std::string> Rows(const CListCtrl& l)
    {
        // Reads columns 0 to 2 and keeps empty cells visible, as in "b||".
        std::vector<std::string> rows;
        for (int r = 0; r < l.GetItemCount(); ++r)
            rows.push_back(l.GetItemText(r, 0).str() + "|" + l.GetItemText(r, 1).str() + "|" +
                           l.GetItemText(r, 2).str());
        return rows;
    }
    static std::vector<int> Selected(const CListCtrl& l)
    {
        // Row numbers come out in ascending order, whatever order Select was given.
        std::vector<int> rows;
        for (int r = 0; r < l.GetItemCount(); ++r)
            if (l.GetItemState(r, LVIS_SELECTED))
                rows.push_back(r);
        return rows;
    }
    static void Select(CListCtrl& l, std::initializer_list<int> rows)
    {
        // Item -1 addresses all rows, so the old selection goes first and an empty list of rows
        // leaves nothing selected.
        l.SetItemState(-1, 0, LVIS_SELECTED);
        for (const int r : rows)
            l.SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
    }

    // Declared before the windows, so it is built first and destroyed last.
    WindowTestDriver driver{800, 600};
    CWnd parent;
    CListCtrl list;
    CListCtrl other;
};

// ------------------------------------------------------------ selection

TEST_F(ControlHelperTest, SelectListRowLeavesOneRowAndKeepsTheSelectionStyle)
{
    for (const bool single : {false, true}) {
        CListCtrl l;
        const DWORD style = WS_CHILD | WS_VISIBLE | LVS_REPORT | (single ? LVS_SINGLESEL : 0);
        ASSERT_TRUE(l.Create(style, CRect(10, 210, 240, 290), &parent, 102));
        l.InsertColumn(0, "Name", LVCFMT_LEFT, 80);
        // Thirty rows do not fit in a control 80 pixels high, so row 25 starts out of view and has
        // to be scrolled to.
        for (int r = 0; r < 30; ++r)
            l.InsertItem(r, "row");
        if (!single)
            Select(l, {0, 2, 4});
        // The focus starts on row 0, so finding it on row 25 below proves that it moved with the
        // selection.
        l.SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);

        SelectListRow(25, &l);
        EXPECT_EQ(Selected(l), std::vector<int>{25}) << single;
        EXPECT_EQ(l.GetNextItem(-1, LVNI_FOCUSED), 25);
        CRect item, client;
        l.GetItemRect(25, &item, LVIR_BOUNDS);
        l.GetClientRect(&client);
        EXPECT_GE(item.top, client.top);
        EXPECT_LE(item.bottom, client.bottom) << "fully in view";
        EXPECT_EQ((l.GetStyle() & LVS_SINGLESEL) != 0, single) << "the selection style is as before";
        // -1 and 30 are the nearest numbers outside rows 0 to 29.
        SelectListRow(-1, &l);
        SelectListRow(30, &l);
        EXPECT_EQ(Selected(l), std::vector<int>{25}) << "rows outside the list change nothing";
        l.DestroyWindow();
    }
}

TEST_F(ControlHelperTest, FindListRowWholeOrPrefix)
{
    Fill(list, {"Preview", "Preset 2", "Pre"});
    struct Case {
        const char* text;
        int whole;
        int row;
    };
    // With 0 the text has to start the cell and the first such row wins: "Pre" finds row 0
    // although row 2 matches it exactly. With 1 the whole cell must match, ignoring case, so
    // "preset 2" finds row 1 and "Preset" finds none.
    for (const Case c : {Case{"Pre", 0, 0}, Case{"Preset", 0, 1}, Case{"Preset", 1, -1}, Case{"preset 2", 1, 1},
                         Case{"Pre", 1, 2}, Case{"Post", 0, -1}}) {
        EXPECT_EQ(FindListRow(&list, c.text, c.whole), c.row) << c.text << " " << c.whole;
    }
    // Without an exact "Pre" in the list, the whole-text search returns -1 and does not settle for
    // a prefix.
    Fill(list, {"Preset 2"});
    EXPECT_EQ(FindListRow(&list, "Pre", 0), 0);
    EXPECT_EQ(FindListRow(&list, "Pre", 1), -1);
}

TEST_F(ControlHelperTest, MovingRowsSwapsTextsAndStopsAtTheEnds)
{
    Fill(list, {"a|1|x", "b|2|y", "c|3|z"});
    // Marks position 0, so that the check after the move can tell whether data travels with the
    // texts.
    list.SetItemData(0, 100);

    Select(list, {2});
    MoveSelectedRowDown(&list);
    Select(list, {0});
    MoveSelectedRowUp(&list);
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"a|1|x", "b|2|y", "c|3|z"})) << "nothing moves past an end";
    Select(list, {});
    MoveSelectedRowDown(&list);
    EXPECT_EQ(Rows(list)[0], "a|1|x");

    Select(list, {0});
    MoveSelectedRowDown(&list);
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"b|2|y", "a|1|x", "c|3|z"}));
    EXPECT_EQ(Selected(list), std::vector<int>{1}) << "the selection follows the row";
    EXPECT_EQ(list.GetItemData(0), 100u) << "item data stays with its position";

    // The second argument is the first column to swap. From "b|2|y" and "a|1|x" columns 1 and 2
    // change places, which gives "b|1|x" and "a|2|y"; the selection still moves up.
    MoveSelectedRowUp(&list, 1); // column 0 stays
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"b|1|x", "a|2|y", "c|3|z"}));
    EXPECT_EQ(Selected(list), std::vector<int>{0});

    // A null list is accepted and does nothing, like a row number past the end.
    SwapListRows(nullptr, 0, 0, 1);
    SwapListRows(&list, 0, 0, 7); // out of range: nothing
    EXPECT_EQ(Rows(list)[0], "b|1|x");
}

TEST_F(ControlHelperTest, SelectingFindingDeletingAndNumberingRows)
{
    Fill(list, {"Alpha|1|", "beta|2|", "Gamma|3|"});
    // Ignores case and needs the cell to start with the text, so "BE" finds "beta".
    EXPECT_EQ(SelectRowByPrefix("BE", 0, &list), 1);
    EXPECT_EQ(Selected(list), std::vector<int>{1});
    // The cell is shorter than the text searched for, so this is no match.
    EXPECT_EQ(SelectRowByPrefix("betamax", 0, &list), 0);
    EXPECT_EQ(SelectAllRows(&list), 3);
    EXPECT_EQ(Selected(list), (std::vector<int>{0, 1, 2}));

    // FindRowByColumns: every (column, text) pair must match.
    struct Find {
        CUIntArray columns;
        CStringArray texts;
        BOOL caseSensitive;
        int row;
    };
    // A text may stand anywhere in its cell: "amm" is found in "Gamma". In the fourth case "a"
    // occurs in all three names, so the second pair, "2" in column 1, picks row 1. No pairs at all
    // give -1 and not the first row.
    const Find finds[] = {
        {Uints({0, 1}), Strings({"amm", "3"}), TRUE, 2},
        {Uints({0}), Strings({"ALPHA"}), TRUE, -1},
        {Uints({0}), Strings({"ALPHA"}), FALSE, 0},
        {Uints({0, 1}), Strings({"a", "2"}), TRUE, 1},
        {Uints({}), Strings({}), TRUE, -1},
    };
    for (const Find& f : finds)
        EXPECT_EQ(FindRowByColumns(&list, f.columns, f.texts, f.caseSensitive), f.row);

    // Numbering starts at row 1 and, with FALSE, writes the row number plus 1, so rows 1 and 2 get
    // 2 and 3 while row 0 stays empty. The next call starts at row 0 and, with TRUE, writes the
    // plain row number.
    NumberListRows(&list, 2, 1, FALSE);
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"Alpha|1|", "beta|2|2", "Gamma|3|3"}));
    NumberListRows(&list, 2, 0, TRUE);
    EXPECT_EQ(list.GetItemText(0, 2), CString("0"));

    Select(list, {0, 2});
    // TRUE deletes only the first selected row: Alpha goes and Gamma stays although both were
    // selected. The 1 and 2 in the last column are left from the numbering above; deleting does
    // not renumber.
    EXPECT_EQ(DeleteSelectedRows(&list, TRUE), TRUE);
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"beta|2|1", "Gamma|3|2"}));
    Select(list, {0, 1});
    // FALSE deletes each selected row, here the two that are left.
    EXPECT_EQ(DeleteSelectedRows(&list, FALSE), TRUE) << "deleting all selected rows succeeds";
    EXPECT_EQ(list.GetItemCount(), 0);
    // -1 keeps "nothing was selected" apart from a deletion that succeeded.
    EXPECT_EQ(DeleteSelectedRows(&list, FALSE), -1) << "no selected row";
}

// ------------------------------------------------------------- copying

TEST_F(ControlHelperTest, CopyRowsByNumberAndTextWithEachOperator)
{
    Fill(list, {"a|5 kg|x", "b|10|y", "c||z", "d|-3|w"});
    struct Case {
        int op;
        int value;
        const char* text;
        std::vector<std::string> byNumber; // keys of the copied rows
        std::vector<std::string> byText;
    };
    // Numbers: 5, 10, 0, -3. Texts compare by character codes.
    const Case cases[] = {
        {LIST_COMPARE_EQUAL, 5, "10", {"x"}, {"y"}},
        {LIST_COMPARE_GREATER, 0, "5", {"x", "y"}, {"x"}},
        {LIST_COMPARE_GREATER_EQUAL, 0, "10", {"x", "y", "z"}, {"x", "y"}},
        {LIST_COMPARE_LESS, 0, "10", {"w"}, {"z", "w"}},
        {LIST_COMPARE_LESS_EQUAL, 5, "", {"x", "z", "w"}, {"z"}},
        {7, 5, "10", {}, {}},
    };
    auto keys = [&] {
        // The copies put the key column first, so column 0 of the target tells which source rows
        // came over.
        std::vector<std::string> k;
        for (int r = 0; r < other.GetItemCount(); ++r)
            k.push_back(other.GetItemText(r, 0).str());
        return k;
    };
    for (const Case& c : cases) {
        other.DeleteAllItems();
        // -1 takes a range of rows and the 3 after it is the last row, itself included. Column 2
        // supplies the key and column 1 is compared. A number is read from the start of the cell,
        // so "5 kg" counts as 5 and an empty cell as 0. The call returns 1 even when nothing is
        // copied, as with the unknown operator 7.
        EXPECT_EQ(CopyRowsByNumber(&list, &other, 0, 0, -1, 3, 2, 3, 1, c.op, c.value), 1);
        EXPECT_EQ(keys(), c.byNumber) << "number op " << c.op;
        other.DeleteAllItems();
        // Takes a start row as well, here 0, before the last row. By character codes "5 kg" comes
        // after "10" since '5' is above '1', and "-3" comes before it since '-' is below '1'.
        EXPECT_EQ(CopyRowsByText(&list, &other, 0, 0, -1, 0, 3, 2, 3, 1, c.op, c.text), 1);
        EXPECT_EQ(keys(), c.byText) << "text op " << c.op;
    }

    // The copied row: key column first, then the source's columns shifted.
    other.DeleteAllItems();
    // A selector of 0 or more names a single row. From "b|10|y" the key y goes to column 0, then b
    // and 10 to columns 1 and 2, which fills the target's three columns.
    CopyRowsByNumber(&list, &other, 0, 0, 1, 3, 2, 3, 1, LIST_COMPARE_GREATER, 0);
    EXPECT_EQ(Rows(other), std::vector<std::string>{"y|b|10"});
    // Row selectors: a range from the start row, the selected rows.
    other.DeleteAllItems();
    // Rows 1 to 2, both included. The column bound of 1 leaves room for the key alone, so the
    // other cells stay empty.
    CopyRowsByText(&list, &other, 0, 0, -1, 1, 2, 0, 1, 0, LIST_COMPARE_GREATER_EQUAL, "");
    EXPECT_EQ(Rows(other), (std::vector<std::string>{"b||", "c||"}));
    Select(list, {3, 0});
    // -2 takes the selected rows, in list order and not in the order of selecting. The 1 after the
    // lists is the restart flag, which removes b and c from the call before.
    CopyRowsByText(&list, &other, 1, 0, -2, 0, 0, 0, 1, 0, LIST_COMPARE_GREATER_EQUAL, "");
    EXPECT_EQ(Rows(other), (std::vector<std::string>{"a||", "d||"})) << "restart empties the target";

    other.DeleteAllItems();
    other.InsertItem(0, "t");
    // Copies source row 1 into target row 0 from column 1 on, so "t" in column 0 stays. The huge
    // column bound simply stops at the last column.
    EXPECT_EQ(CopyListCells(&list, &other, 1, 0, 1, INT_MAX), 1);
    EXPECT_EQ(Rows(other), std::vector<std::string>{"t|10|y"});

    // Huge numbers and bounds saturate instead of overflowing.
    Fill(list, {"big|99999999999|v", "small|-99999999999|v"});
    // 99999999999 reads as INT_MAX and so equals the value compared with, while the negative one
    // ends at the other limit and is not copied. INT_MAX as last row and column bound must not
    // overflow when the loops add to it.
    CopyRowsByNumber(&list, &other, 1, 0, -1, INT_MAX, 0, INT_MAX, 1, LIST_COMPARE_EQUAL, INT_MAX);
    EXPECT_EQ(Rows(other), std::vector<std::string>{"big|big|99999999999"});
}

// ---------------------------------------------------------- rows as text

TEST_F(ControlHelperTest, SelectedRowsTextHasNoTrailingSeparatorsAndPastesBack)
{
    Fill(list, {"a|1|x", "b||", "c|3|z", "d||w"});
    Select(list, {0, 1, 3});
    // The array holds one flag per column. Empty cells at the end of a row leave no tabs, so "b||"
    // is just "b", but the empty cell inside "d||w" keeps its tab so that w stays in the third
    // field.
    EXPECT_EQ(GetSelectedRowsText(&list, Uints({1, 1, 1})), CString("a\t1\tx\r\nb\r\nd\t\tw"));
    // Without column 0 row b is empty, yet its line stays, because rows follow it.
    EXPECT_EQ(GetSelectedRowsText(&list, Uints({0, 1, 1})), CString("1\tx\r\n\r\n\tw"));
    EXPECT_EQ(GetSelectedRowsTextRange(&list, 0, 1), CString("a\t1\r\nb\r\nd"));
    // A last column past the end is cut to the columns that exist.
    EXPECT_EQ(GetSelectedRowsTextRange(&list, 0, 99), GetSelectedRowsText(&list, Uints({1, 1, 1})));
    Select(list, {1});
    EXPECT_EQ(GetSelectedRowsText(&list, Uints({0, 1, 1})), CString("")) << "trailing line breaks go";
    other.DeleteAllItems();
    EXPECT_EQ(GetSelectedRowsText(&other, Uints({1, 1, 1})), CString(""));

    // Round trip into another list: the selected rows, then new rows.
    Select(list, {0, 1, 3});
    const CString text = GetSelectedRowsText(&list, Uints({1, 1, 1}));
    // Two selected rows for three lines of text, so the third line has to be added as a new row.
    Fill(other, {"p|p|p", "p|p|p"});
    Select(other, {0, 1});
    PasteRowsText(&other, Uints({1, 1, 1}), text);
    EXPECT_EQ(Rows(other), (std::vector<std::string>{"a|1|x", "b|p|p", "d||w"})) << "missing fields leave cells";
}

TEST_F(ControlHelperTest, PasteFillsSelectedRowsThenAppends)
{
    Fill(list, {"r0|0|0", "r1|1|1", "r2|2|2"});
    Select(list, {1});
    // "a\tb" goes into the selected row and leaves its third cell at 1. The other two lines become
    // new rows; the leading tab gives an empty first cell, and "f" is dropped as there is no
    // fourth column.
    PasteRowsText(&list, Uints({1, 1, 1}), "a\tb\r\nc\r\n\td\te\tf");
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"r0|0|0", "a|b|1", "r2|2|2", "c||", "|d|e"}));

    Select(list, {0, 2});
    // Only columns 1 and 2 are written, but fields still count from column 0: y and z are used and
    // x is skipped. The empty second line uses up selected row 2, so "q" becomes a new row, and as
    // field 0 is not a chosen column that row stays empty.
    PasteRowsTextRange(&list, 1, 2, "x\ty\tz\r\n\r\nq");
    EXPECT_EQ(Rows(list)[0], "r0|y|z") << "field j goes into column j, chosen columns only";
    EXPECT_EQ(Rows(list)[2], "r2|2|2") << "an empty line writes nothing into a selected row";
    EXPECT_EQ(list.GetItemCount(), 6) << "a left-over line becomes a row";
    EXPECT_EQ(Rows(list)[5], "||");

    // Empty text adds no row.
    PasteRowsText(&list, Uints({1, 1, 1}), "");
    EXPECT_EQ(list.GetItemCount(), 6);
}

// ---------------------------------------------------------------- files

TEST_F(ControlHelperTest, ExportWritesHeadingsOnceAndAppendsRows)
{
    TempFolder temp{"ctlhelper"};
    const CString path = temp.File("out.txt");
    Fill(list, {"a|1|x", "b||", "c|3|"});
    // The array holds column numbers here. FALSE writes all rows and TRUE adds the heading line.
    // Empty cells at the end of a row leave no tabs, and the file ends without a line break.
    EXPECT_EQ(ExportListToTabFile(&list, Uints({0, 1, 2}), FALSE, TRUE, path), 1);
    EXPECT_EQ(FileText(path), "Name\tSize\tNote\r\na\t1\tx\r\nb\r\nc\t3");
    Select(list, {1, 2});
    // Only the selected rows are written this time. The file already has content, so a line break
    // is put in front of them and the headings are left out.
    EXPECT_EQ(ExportListToTabFile(&list, Uints({2, 0}), TRUE, TRUE, path), 1);
    EXPECT_EQ(FileText(path), "Name\tSize\tNote\r\na\t1\tx\r\nb\r\nc\t3\r\nb\r\nc") << "no second heading line";

    const CString custom = temp.File("custom.txt");
    // Columns are written in list order although the array says 1, 0, so the first row is "a,1".
    // The separators are the caller's own and, like the tabs, do not follow the last row.
    EXPECT_EQ(ExportListToFile(&list, Uints({1, 0}), FALSE, FALSE, ";\n", ",", custom), 1);
    EXPECT_EQ(FileText(custom), "a,1;\nb;\nc,3");

    other.DeleteAllItems();
    const CString none = temp.File("none.txt");
    // Without rows the export returns 0 and creates no file, even though headings were asked for.
    EXPECT_EQ(ExportListToTabFile(&other, Uints({0}), FALSE, TRUE, none), 0);
    EXPECT_FALSE(testfiles::fs::exists(testfiles::HostSpelling(none)));
    EXPECT_EQ(ExportListToTabFile(&list, Uints({0}), FALSE, FALSE, temp.File("missing/x.txt")), 0)
        << "a failed write is reported";
}

TEST_F(ControlHelperTest, ImportBuildsColumnsAndRows)
{
    TempFolder temp{"ctlhelper"};
    const CString path = temp.File("in.txt");
    // Has spaces in front, a row with one field too many and an empty line at the end; none of
    // these may reach the list.
    WriteText(path, "  First\tSecond\r\none\t1\r\ntwo\t2\t9\r\n\r\n");
    Fill(list, {"old|old|old"});
    // The first TRUE takes the first line as headings and rebuilds the columns from it, so three
    // columns become two. The second TRUE removes the old rows. The extra field "9" has no column
    // and is dropped.
    EXPECT_EQ(ImportListFromTabFile(&list, Uints({}), TRUE, TRUE, path), 1);
    CStringArray headings;
    GetListHeadings(&list, headings);
    ASSERT_EQ(headings.GetSize(), 2);
    EXPECT_EQ(headings[0], CString("First"));
    EXPECT_EQ(headings[1], CString("Second"));
    EXPECT_EQ(list.GetColumnWidth(0), 80);
    EXPECT_EQ(list.GetColumnWidth(1), 80);
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemText(0, 0), CString("one"));
    EXPECT_EQ(list.GetItemText(1, 1), CString("2"));

    // The column array names the column of each field; no headings: rows
    // are inserted at their line positions.
    WriteText(path, "x;1|y;2");
    Fill(other, {"old|old|old"});
    // Field 0 goes into column 2 and field 1 into column 0, so "x;1" becomes "1||x". The lines go
    // in at rows 0 and 1 and push the old row down.
    EXPECT_EQ(ImportListFromFile(&other, Uints({2, 0}), FALSE, FALSE, "|", ";", path), 1);
    EXPECT_EQ(Rows(other), (std::vector<std::string>{"1||x", "2||y", "old|old|old"}));

    WriteText(path, " \r\n ");
    // The file holds only white space, so nothing is imported and the result is 0, but the old
    // rows are gone all the same. A caller must not take 0 to mean that the list is unchanged.
    EXPECT_EQ(ImportListFromTabFile(&other, Uints({}), FALSE, TRUE, path), 0);
    EXPECT_EQ(other.GetItemCount(), 0) << "replace deletes the rows first";
    EXPECT_EQ(ImportListFromTabFile(&other, Uints({}), FALSE, FALSE, temp.File("missing.txt")), 0);
}

TEST_F(ControlHelperTest, ImportWithoutAPathAsksForOne)
{
    TempFolder temp{"ctlhelper"};
    const CString path = temp.File("picked.txt");
    WriteText(path, "k\tv");
    DialogDriver dialogs(driver);
    // The answer has to be queued before the call, because the call returns only once its dialog
    // has closed.
    dialogs.AnswerDialog(FILEOPENORD).Press(IDCANCEL);
    // A null path and, below, an empty one both ask for a file. Cancelling gives -1, which keeps
    // it apart from the 0 of a failed import.
    EXPECT_EQ(ImportListFromTabFile(&list, Uints({}), FALSE, TRUE, nullptr), -1);
    dialogs.AnswerDialog(FILEOPENORD).SetText(edt1, path.str()).Press(IDOK);
    EXPECT_EQ(ImportListFromTabFile(&list, Uints({}), FALSE, TRUE, ""), 1);
    EXPECT_EQ(Rows(list), std::vector<std::string>{"k|v|"});
    // No answer is left over, so the dialog opened for both calls.
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

TEST_F(ControlHelperTest, FillComboAndListFromFiles)
{
    TempFolder temp{"ctlhelper"};
    const CString path = temp.File("lines.txt");
    WriteText(path, "one\r\ntwo\r\nthree");
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 210, 200, 300), &parent, 103));
    // Adds one entry per line and selects the first.
    FillComboFromFile(path, &combo);
    EXPECT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.GetCurSel(), 0);
    // A file that cannot be read leaves the entries in place.
    FillComboFromFile(temp.File("missing.txt"), &combo);
    EXPECT_EQ(combo.GetCount(), 3);

    // White space around the whole text is cut, but the empty field between the two commas is
    // kept: four fields, four rows, and 4 is returned.
    WriteText(path, "\r\n a,b,,c \r\n");
    other.DeleteAllItems();
    EXPECT_EQ(FillListFromFile(&other, path, ","), 4);
    EXPECT_EQ(Rows(other), (std::vector<std::string>{"a||", "b||", "||", "c||"}));
    EXPECT_EQ(FillListFromFile(&other, temp.File("missing.txt"), ","), 0);
    WriteText(path, " \r\n");
    EXPECT_EQ(FillListFromFile(&other, path, ","), 0);
}

// -------------------------------------------------------------- columns

TEST_F(ControlHelperTest, SetupListColumnsAndReadTheHeadingsBack)
{
    CListCtrl l;
    ASSERT_TRUE(l.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(10, 210, 240, 290), &parent, 104));
    // Widths are read as leading numbers, so "120px" gives 120 and "x" gives 0. The first TRUE
    // adds check boxes to the grid and full-row styles, and the result is the number of columns.
    EXPECT_EQ(SetupListColumns(&l, TRUE, Strings({"Time", "Text", "Size"}), Strings({"70", "120px", "x"})), 3);
    EXPECT_EQ(l.GetExtendedStyle(), static_cast<DWORD>(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES));
    EXPECT_EQ(l.GetColumnWidth(0), 70);
    EXPECT_EQ(l.GetColumnWidth(1), 120);
    EXPECT_EQ(l.GetColumnWidth(2), 0);
    CStringArray headings;
    headings.Add("kept");
    // Headings are added after what the array already holds, so a caller that wants only the
    // headings has to empty it first.
    GetListHeadings(&l, headings);
    ASSERT_EQ(headings.GetSize(), 4) << "appended";
    EXPECT_EQ(headings[1], CString("Time"));
    EXPECT_EQ(headings[3], CString("Size"));
    l.DestroyWindow();

    CListCtrl plain;
    ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(10, 210, 240, 290), &parent, 105));
    SetupListColumns(&plain, FALSE, Strings({"A"}), Strings({}));
    EXPECT_EQ(plain.GetExtendedStyle(), static_cast<DWORD>(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES));
    EXPECT_EQ(plain.GetColumnWidth(0), 0) << "a missing width reads as 0";
    plain.DestroyWindow();
}

// ---------------------------------------------------------------- trees

class TreeCopy : public ControlHelperTest {
protected:
    void SetUp() override
    {
        ControlHelperTest::SetUp();
        for (CTreeCtrl* t : {&source, &target})
            ASSERT_TRUE(t->Create(WS_CHILD | WS_VISIBLE | TVS_HASLINES, CRect(10, 210, 240, 390), &parent, 110));
        // Builds A with A1 and A2 below it, A1x below A1, and B beside A. Only A and A2 carry
        // data, a pointer to a text, so copying is tried both with and without one.
        const HTREEITEM a = source.InsertItem("A");
        source.SetItemData(a, reinterpret_cast<DWORD_PTR>(kDataA));
        const HTREEITEM a1 = source.InsertItem("A1", a);
        source.InsertItem("A1x", a1);
        source.SetItemData(source.InsertItem("A2", a), reinterpret_cast<DWORD_PTR>(kDataA2));
        source.InsertItem("B");
    }
    void TearDown() override
    {
        // The texts are reached through the item data, so they are freed before the base class
        // destroys the tree windows. The source is walked too, since a test copies it into itself.
        FreeCopies(target, TVI_ROOT);
        FreeCopies(source, TVI_ROOT);
        ControlHelperTest::TearDown();
    }
    // The copies' texts belong to the tree's owner.
    void FreeCopies(CTreeCtrl& tree, HTREEITEM parentItem)
    {
        for (HTREEITEM i = tree.GetChildItem(parentItem); i; i = tree.GetNextSiblingItem(i)) {
            const auto* data = reinterpret_cast<const char*>(tree.GetItemData(i));
            // The two constants are string literals and must not be deleted; any other pointer in
            // these trees is a copy made with new[]. Items keep the freed pointer, so their data
            // must not be read afterwards.
            if (data && data != kDataA && data != kDataA2)
                delete[] data;
            FreeCopies(tree, i);
        }
    }
    // The tree below parentItem as "text[data](children)".
    static std::string Shape(CTreeCtrl& tree, HTREEITEM parentItem)
    {
        std::string out;
        for (HTREEITEM i = tree.GetChildItem(parentItem); i; i = tree.GetNextSiblingItem(i)) {
            // Each item ends with a space, the last one too, which is why expected shapes read
            // like "A1(A1x ) A2[two] ".
            out += tree.GetItemText(i).str();
            if (const auto* data = reinterpret_cast<const char*>(tree.GetItemData(i)))
                out += std::string("[") + data + "]";
            if (tree.GetChildItem(i))
                out += "(" + Shape(tree, i) + ")";
            out += " ";
        }
        return out;
    }

    // Tests and FreeCopies compare these pointers by address, not by text, to tell an original
    // from a copy.
    static constexpr const char* kDataA = "alpha";
    static constexpr const char* kDataA2 = "two";
    CTreeCtrl source;
    CTreeCtrl target;
};

TEST_F(TreeCopy, CopiesItemsTextsAndDataInOrder)
{
    const HTREEITEM root = target.InsertItem("Root");
    const HTREEITEM a = source.GetRootItem();
    // FALSE copies the item alone, without A1 and A2; TRUE further down takes everything below it
    // as well. The new item is returned.
    const HTREEITEM copy = CopyTreeItem(a, &source, root, &target, FALSE);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Shape(target, TVI_ROOT), "Root(A[alpha] ) ");
    EXPECT_NE(reinterpret_cast<const char*>(target.GetItemData(copy)), kDataA) << "a copy of the text";

    const HTREEITEM deep = CopyTreeItem(a, &source, TVI_ROOT, &target, TRUE);
    EXPECT_EQ(Shape(target, deep), "A1(A1x ) A2[two] ");

    // Goes below Root, the first top-level item, and after the copy of A already there. The deep
    // copy beside Root stays as it was.
    EXPECT_EQ(CopyTree(&source, &target), 1);
    EXPECT_EQ(Shape(target, TVI_ROOT), "Root(A[alpha] A[alpha](A1(A1x ) A2[two] ) B ) A[alpha](A1(A1x ) A2[two] ) ")
        << "under the target's first top-level item";
}

TEST_F(TreeCopy, CopyTreeIntoAnEmptyTreeOrItself)
{
    // With no top-level item to go under, the copies become top-level items themselves.
    EXPECT_EQ(CopyTree(&source, &target), 1);
    EXPECT_EQ(Shape(target, TVI_ROOT), "A[alpha](A1(A1x ) A2[two] ) B ");
    // A is both the first item to copy and the place where copies land. The copy of A inside it
    // holds just A1 and A2, as before the call, so new items are not copied again.
    EXPECT_EQ(CopyTree(&source, &source), 1) << "ends although it copies into itself";
    EXPECT_EQ(Shape(source, TVI_ROOT), "A[alpha](A1(A1x ) A2[two] A[alpha](A1(A1x ) A2[two] ) B ) B ");
}

// ----------------------------------------------------------- image drag

TEST_F(ControlHelperTest, ImageDragEndsOverAListOrElsewhere)
{
    CButton button;
    ASSERT_TRUE(button.Create("drag", WS_CHILD | WS_VISIBLE, CRect(10, 300, 90, 330), &parent, 106));
    auto start = [&] {
        // The list is allocated here and handed over; the test does not delete it.
        auto* images = new CImageList;
        EXPECT_TRUE(images->Create(16, 16, ILC_COLOR32, 1, 1));
        images->SetImageCount(1);
        BeginImageDrag(&button, images, 60, 360);
    };
    CRect listRect;
    list.GetWindowRect(&listRect);

    // Even a point over a list gives FALSE while nothing is being dragged.
    EXPECT_FALSE(EndImageDrag(listRect.CenterPoint())) << "no drag";
    start();
    EXPECT_TRUE(IsImageDragging());
    EXPECT_EQ(::GetCapture(), parent.GetSafeHwnd()) << "the source's parent captures the mouse";
    POINT at{}, hotspot{};
    ASSERT_NE(ImageList_GetDragImage(&at, &hotspot), nullptr);
    // The hot spot counts from the image's top left corner, so negative values put the image 10
    // pixels right of and 14 below the pointer.
    EXPECT_EQ(hotspot.x, -10);
    EXPECT_EQ(hotspot.y, -14);
    // The parent covers 50 to 550 across and 50 to 450 down, so this point is outside it; the drag
    // has to survive that and follow the next move.
    MoveImageDrag(CPoint(700, 580)); // over no window of the program
    MoveImageDrag(listRect.CenterPoint());
    ImageList_GetDragImage(&at, nullptr);
    EXPECT_EQ(CPoint(at), listRect.CenterPoint());
    EXPECT_TRUE(EndImageDrag(listRect.CenterPoint()));
    EXPECT_FALSE(IsImageDragging());
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_EQ(ImageList_GetDragImage(nullptr, nullptr), nullptr);

    CRect buttonRect;
    button.GetWindowRect(&buttonRect);
    // A button is no list, and the second point is over no window of the test. Both give FALSE,
    // yet the drag has to end and not stay active.
    for (const CPoint elsewhere : {buttonRect.CenterPoint(), CPoint(700, 580)}) {
        start();
        EXPECT_FALSE(EndImageDrag(elsewhere));
        EXPECT_FALSE(IsImageDragging());
    }

    start();
    start(); // a second start ends the first drag
    // One cancel is enough after two starts, as no earlier drag is left underneath.
    CancelImageDrag();
    EXPECT_FALSE(IsImageDragging());
    EXPECT_EQ(::GetCapture(), nullptr);
    // Moving and ending without a drag have to be harmless, since mouse messages can still arrive
    // after a cancel.
    MoveImageDrag(CPoint(1, 1));
    EXPECT_FALSE(EndImageDrag(listRect.CenterPoint()));
}

// ------------------------------------------------------ in-place editing

class EditorOnReturn : public ControlHelperTest {
protected:
    void SetUp() override
    {
        ControlHelperTest::SetUp();
        Fill(list, {"head|h|h", "a|1|x", "b|2|y", "c|3|z"});
        // Sees messages before they are dispatched. Enter in the editor is reported as handled, so
        // the edit control does not get it as well; other keys go through and are typed as usual.
        driver.SetPreTranslate([this](MSG& msg) {
            if (msg.hwnd != editor.GetSafeHwnd())
                return false;
            // Row 0 is the row above the first one edited and 2 is the last, so only rows 1 and 2
            // take part. row and position are updated by the call. The callback captures nothing,
            // so the fixture reaches it through the pointer argument.
            MoveEditorOnReturn(&msg, this, &list, &editor, row, 0, 2, position, editable, digits, upper, letters,
                               across, [](LPVOID self) { ++static_cast<EditorOnReturn*>(self)->calls; });
            return msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN;
        });
    }
    // Types into the open editor and presses Enter; the cell edited next.
    std::pair<int, int> TypeAndEnter(const std::string& text)
    {
        // Empties the editor first, so the cell receives exactly the typed text.
        editor.SetWindowText("");
        driver.Type(text);
        driver.Press(VK_RETURN);
        return {editor.m_nItem, editor.m_nSubItem};
    }

    CEditLstCtrl editor;
    int row = 1;
    // An index into editable, not a column number: position 1 means column 2.
    int position = 0;
    // The four arrays run in parallel: entry i of digits, upper and letters applies to the column
    // in editable[i]. Column 0 therefore turns text to upper case, and column 2 has both the
    // digits and the letters rule set.
    CUIntArray editable = Uints({0, 2});
    CUIntArray digits = Uints({0, 1});
    CUIntArray upper = Uints({1, 0});
    CUIntArray letters = Uints({0, 1});
    BOOL across = TRUE;
    int calls = 0;
};

TEST_F(EditorOnReturn, MovesAcrossColumnsAndWrapsRows)
{
    editor.BeginEdit(&list, 1, 0, 0);
    EXPECT_EQ(TypeAndEnter("ab"), std::make_pair(1, 2));
    EXPECT_EQ(list.GetItemText(1, 0), CString("AB")) << "column position 0: upper case";
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(editor.GetStyle() & ES_NUMBER) << "column position 1 takes digits only";
    EXPECT_EQ(position, 1);

    // The digits rule lets "42" be typed, but the letters rule refuses it on Enter, so the cell
    // keeps x. The editor moves on all the same.
    EXPECT_EQ(TypeAndEnter("42"), std::make_pair(2, 0)) << "past the last editable column: next row";
    EXPECT_EQ(list.GetItemText(1, 2), CString("x")) << "letters only rejects 42";
    EXPECT_EQ(row, 2);
    EXPECT_EQ(position, 0);

    // Stores Q in row 2 and moves to its column 2. The "7" that follows is refused like "42", and
    // the move wraps from row 2 to row 1.
    TypeAndEnter("q");
    EXPECT_EQ(TypeAndEnter("7"), std::make_pair(1, 0)) << "past the last row: back to the first";
    EXPECT_EQ(Rows(list)[2], "Q|2|y");
    // One call for each Enter, the two refused entries included.
    EXPECT_EQ(calls, 4);
}

TEST_F(EditorOnReturn, MovesDownOneColumnAndIgnoresOtherKeys)
{
    across = FALSE;
    // Without the digits and letters rules, plain words can be typed into column 2.
    digits = Uints({0, 0});
    letters = Uints({0, 0});
    position = 1;
    row = 9; // out of range: brought to the first row
    // The editor is opened on row 3 while row says 9, so the test can tell which of the two
    // decides where the text goes and which decides the next cell.
    editor.BeginEdit(&list, 3, 2, 0);
    // 9 is first set to row 1, and the step down then leads to row 2, in the same column.
    EXPECT_EQ(TypeAndEnter("ok"), std::make_pair(2, 2)) << "the current row was brought into range first";
    EXPECT_EQ(list.GetItemText(3, 2), CString("ok")) << "the edit ends on the editor's own cell";
    // Row 2 is the last, so moving down wraps to row 1.
    EXPECT_EQ(TypeAndEnter("no"), std::make_pair(1, 2));

    driver.Press(VK_TAB);
    EXPECT_EQ(calls, 2);
    // Enter sent to the list and not to the editor must leave the row alone.
    MSG enterElsewhere{list.GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    MoveEditorOnReturn(&enterElsewhere, nullptr, &list, &editor, row, 0, 2, position, editable, digits, upper, letters,
                       across, nullptr);
    EXPECT_EQ(row, 1);
    MSG enter{editor.GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    // The list has rows 0 to 3, so 4 as the row before the first leaves no row to edit.
    MoveEditorOnReturn(&enter, nullptr, &list, &editor, row, 4, 9, position, editable, digits, upper, letters, across,
                       nullptr);
    EXPECT_EQ(row, 1) << "the row before the first row is past the list";
    MoveEditorOnReturn(&enter, nullptr, &list, &editor, row, 0, 2, position, Uints({}), digits, upper, letters, across,
                       nullptr);
    EXPECT_EQ(row, 1) << "no editable column";
}

} // namespace
