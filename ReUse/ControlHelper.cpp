// ControlHelper: list and tree utilities (see the header).
#include "ReUse/ControlHelper.h"

#include "Platform/Afx/AfxCommonDialogs.h"
#include "ReUse/Control/Edit/EditLstCtrl.h"
#include "ReUse/FileManager.h"
#include "ReUse/StringManager.h"
#include "ReUse/TextFiles.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Moves rows and items between list controls, tree controls, text and files, and also runs one
// image drag and the step of an in-place editor from cell to cell. Public functions with several
// variants share a helper: CopyMatchingRows for copies between lists, RowsText and PasteRows for
// text, ImportList and ExportList for files. The data stays in the controls, which are read and
// written directly. The one state kept between calls is the image drag, which BeginImageDrag fills
// and FinishImageDrag resets.
constexpr char kRowSeparator[] = "\r\n";
constexpr char kFieldSeparator[] = "\t";
constexpr int kImportedColumnWidth = 80;
// Buffer sizes include the closing zero, so an export reads headings of up to 10239 bytes and
// GetListHeadings up to 259.
constexpr int kHeadingBufferSize = 10240;
constexpr int kListHeadingBufferSize = 260;

// A list without a header control counts as having no columns, so loops over the columns simply do
// nothing.
int ColumnCount(const CListCtrl* list)
{
    const CHeaderCtrl* header = list->GetHeaderCtrl();
    return header ? header->GetItemCount() : 0;
}

// The selected rows in order.
std::vector<int> SelectedRows(const CListCtrl* list)
{
    std::vector<int> rows;
    // The search begins after the given row, so -1 takes in row 0; a negative answer ends the
    // loop.
    for (int row = list->GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list->GetNextItem(row, LVNI_SELECTED))
        rows.push_back(row);
    return rows;
}

bool ArrayContains(const CUIntArray& values, int value)
{
    for (INT_PTR i = 0; i < values.GetSize(); ++i)
        if (static_cast<int>(values[i]) == value)
            return true;
    return false;
}

// Lets a flag array be shorter than the columns it describes: a missing flag counts as off.
UINT ElementOrZero(const CUIntArray& values, int index)
{
    return index >= 0 && index < values.GetSize() ? values[index] : 0;
}

// Flags of the chosen columns of a column range, indexed by column.
CUIntArray RangeFlags(int firstColumn, int lastColumn)
{
    // Columns 2 to 4 give 0, 0, 1, 1, 1. A last column below 0 gives an empty array, which chooses
    // nothing.
    CUIntArray flags;
    for (int column = 0; column <= lastColumn; ++column)
        flags.Add(column >= firstColumn ? 1 : 0);
    return flags;
}

std::vector<CString> Split(const CString& text, LPCSTR delimiter)
{
    CStringArray parts;
    SplitString(text, delimiter, parts);
    std::vector<CString> result;
    for (INT_PTR i = 0; i < parts.GetSize(); ++i)
        result.push_back(parts[i]);
    return result;
}

// Whether `order` (below 0, 0 or above 0) satisfies the operator.
bool Satisfies(int order, int op)
{
    // An unknown operator is satisfied by no order, so a copy that compares with one takes no
    // rows.
    switch (op) {
    case LIST_COMPARE_EQUAL: return order == 0;
    case LIST_COMPARE_GREATER: return order > 0;
    case LIST_COMPARE_GREATER_EQUAL: return order >= 0;
    case LIST_COMPARE_LESS: return order < 0;
    case LIST_COMPARE_LESS_EQUAL: return order <= 0;
    default: return false;
    }
}

// The rows a copy walks: one row, a range, or the selected rows.
std::vector<int> WalkedRows(const CListCtrl* source, int rowSelector, int startRow, int lastRow)
{
    const int count = source->GetItemCount();
    // A selector of 0 or more names one row, anything below -1 means the selection, and exactly -1
    // means the range. A single row past the end gives an empty walk.
    if (rowSelector >= 0)
        return rowSelector < count ? std::vector<int>{rowSelector} : std::vector<int>{};
    if (rowSelector < -1)
        return SelectedRows(source);
    std::vector<int> rows;
    // The range is cut to the rows that exist: with 10 rows, -3 to 99 walks 0 to 9.
    for (int row = std::max(startRow, 0); row <= std::min(lastRow, count - 1); ++row)
        rows.push_back(row);
    return rows;
}

// Appends each walked row that passes `compare`. A compare column below 0 switches the test off,
// so all walked rows are copied. The result is 1 however many rows matched.
template <class Compare>
int CopyMatchingRows(CListCtrl* source, CListCtrl* target, int restart, const std::vector<int>& rows, int keyColumn,
                     int columnCount, int compareColumn, const Compare& compare)
{
    if (restart)
        target->DeleteAllItems();
    for (const int row : rows)
        if (compareColumn < 0 || compare(source->GetItemText(row, compareColumn)))
            AppendShiftedRow(source, target, 0, 0, row, keyColumn, columnCount);
    return 1;
}

CString RowsText(CListCtrl* list, const CUIntArray& columnFlags)
{
    // Flags beyond the list's last column are ignored, and columns beyond the last flag are left
    // out.
    const int columns = std::min<int>(ColumnCount(list), static_cast<int>(columnFlags.GetSize()));
    CString text;
    for (const int row : SelectedRows(list)) {
        CString line;
        // The separator is written before each chosen column but the first, so an empty cell in
        // the middle keeps its place.
        bool first = true;
        for (int column = 0; column < columns; ++column) {
            if (!columnFlags[column])
                continue;
            if (!first)
                line += kFieldSeparator;
            line += list->GetItemText(row, column);
            first = false;
        }
        // Empty cells at the end leave no separators behind: "a" followed by two empty cells
        // becomes just "a".
        text += line.TrimRight(kFieldSeparator);
        text += kRowSeparator;
    }
    // Takes off the break after the last row, and with it those of empty rows at the end.
    return text.TrimRight(kRowSeparator);
}

void PasteRows(CListCtrl* list, const CUIntArray& columnFlags, const CString& text)
{
    if (text.IsEmpty())
        return;
    // Read once before anything is written, so rows appended below cannot change which rows get
    // overwritten.
    const std::vector<int> selected = SelectedRows(list);
    const std::vector<CString> lines = Split(text, kRowSeparator);
    for (size_t i = 0; i < lines.size(); ++i) {
        const int row = i < selected.size() ? selected[i] : list->InsertItem(list->GetItemCount(), "");
        // A failed insertion stops the paste; the lines already written stay.
        if (row < 0)
            return;
        const std::vector<CString> fields = Split(lines[i], kFieldSeparator);
        // Field and column share one index. With flags 0 and 1 the line "x", tab, "y" leaves
        // column 0 alone and writes "y" to column 1; skipped fields do not shift the others.
        for (size_t column = 0; column < fields.size(); ++column)
            if (ElementOrZero(columnFlags, static_cast<int>(column)))
                list->SetItemText(row, static_cast<int>(column), fields[column]);
    }
}

// The path of an import: the given one, or the one the Open dialog gives;
// false when the dialog was cancelled.
bool ImportPath(LPCSTR path, CString& chosen)
{
    if (path && *path) {
        chosen = path;
        return true;
    }
    CFileDialog dialog(TRUE, "txt", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "Txt Files(*.txt)|*.txt|All Files(*.*)|*.*||");
    if (dialog.DoModal() != IDOK)
        return false;
    chosen = dialog.GetPathName();
    return true;
}

// Returns -1 when the dialog was cancelled, 0 when the file had no text and 1 after an import.
// With a null `columns` field p goes to column p.
int ImportList(CListCtrl* list, const CUIntArray* columns, BOOL headings, BOOL replace, LPCSTR rowSeparator,
               LPCSTR fieldSeparator, LPCSTR path)
{
    CString chosen;
    if (!ImportPath(path, chosen))
        return -1;
    // Done only after a path is known, so cancelling keeps the rows. A blank file still leaves the
    // list empty when `replace` is set.
    if (replace)
        list->DeleteAllItems();
    CString text = ReadTextFile(chosen);
    // Without this a row break at the end of the file would give one more, empty row.
    text.Trim();
    if (text.IsEmpty())
        return 0;
    const std::vector<CString> lines = Split(text, rowSeparator);
    if (lines.empty())
        return 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::vector<CString> fields = Split(lines[i], fieldSeparator);
        if (headings && i == 0) {
            // Deleted from the last to the first, because each deletion renumbers the columns
            // after it.
            if (replace)
                for (int column = ColumnCount(list) - 1; column >= 0; --column)
                    list->DeleteColumn(column);
            for (size_t p = 0; p < fields.size(); ++p)
                list->InsertColumn(static_cast<int>(p), fields[p], LVCFMT_LEFT, kImportedColumnWidth);
            continue;
        }
        const int position = static_cast<int>(i) - (headings ? 1 : 0);
        // The array maps fields to columns: with 2, 0 the first field goes to column 2 and the
        // second to column 0. Fields without an entry are dropped.
        if (columns) {
            // Inserted empty, since column 0 need not be among the mapped columns.
            const int row = list->InsertItem(position, "");
            for (size_t p = 0; p < fields.size() && row >= 0; ++p)
                if (static_cast<INT_PTR>(p) < columns->GetSize())
                    list->SetItemText(row, static_cast<int>((*columns)[static_cast<INT_PTR>(p)]), fields[p]);
        } else {
            const int row = list->InsertItem(position, fields.empty() ? CString() : fields[0]);
            for (size_t p = 1; p < fields.size() && row >= 0; ++p)
                list->SetItemText(row, static_cast<int>(p), fields[p]);
        }
    }
    return 1;
}

CString ColumnHeading(CListCtrl* list, int column, int bufferSize)
{
    std::vector<char> buffer(static_cast<size_t>(bufferSize), '\0');
    LVCOLUMN info{};
    info.mask = LVCF_TEXT;
    info.pszText = buffer.data();
    info.cchTextMax = bufferSize;
    if (!list->GetColumn(column, &info))
        return CString();
    buffer.back() = '\0';
    // Reads through info.pszText as the control left it instead of through the buffer; null gives
    // an empty heading.
    return CString(info.pszText ? info.pszText : "");
}

// Returns 0 for an empty list or a failed write, otherwise 1. New text is written behind what the
// file already holds, which is why headings and the first separator depend on the file's state.
int ExportList(CListCtrl* list, const CUIntArray& columns, BOOL selectedOnly, BOOL headings, LPCSTR rowSeparator,
               LPCSTR fieldSeparator, LPCSTR path, bool trimLeadingRows)
{
    const int rowCount = list->GetItemCount();
    if (rowCount == 0)
        return 0;
    std::vector<int> chosen;
    // Walks the list's columns, not the array, so the array's order and duplicates have no effect:
    // 3, 1, 3 exports column 1 and then column 3.
    for (int column = 0; column < ColumnCount(list); ++column)
        if (ArrayContains(columns, column))
            chosen.push_back(column);

    CString headingLine;
    if (headings) {
        for (const int column : chosen) {
            headingLine += ColumnHeading(list, column, kHeadingBufferSize);
            headingLine += fieldSeparator;
        }
        headingLine.TrimRight(fieldSeparator);
    }

    std::vector<int> rows;
    if (selectedOnly) {
        rows = SelectedRows(list);
    } else {
        for (int row = 0; row < rowCount; ++row)
            rows.push_back(row);
    }
    CString body;
    for (const int row : rows) {
        CString line;
        for (const int column : chosen) {
            line += list->GetItemText(row, column);
            line += fieldSeparator;
        }
        // Rows with empty cells at the end come out shorter than the others.
        line.TrimRight(fieldSeparator);
        body += line;
        body += rowSeparator;
    }
    body.TrimRight(rowSeparator);
    if (trimLeadingRows)
        body.TrimLeft(rowSeparator);

    // Headings go only into a file that does not exist yet, so a second export to the same path
    // does not repeat them.
    CString text = headings && !FileExists(path) ? headingLine : CString();
    // A separator is needed after the headings or after earlier contents. A new file without
    // headings starts directly with the first row.
    if (!text.IsEmpty() || GetFileLength(path) > 0)
        text += rowSeparator;
    text += body;
    // Nothing to write counts as success, and the file is not touched.
    if (text.IsEmpty())
        return 1;
    return WriteFileAt(path, text.GetString(), -1, static_cast<DWORD>(text.GetLength()), nullptr) == -1 ? 0 : 1;
}

// A tree item read with its subtree, so a copy never sees its own new items.
struct TreeNode {
    CString text;
    // Tells null item data from an empty string: null stays null in the copy, while an empty
    // string gets a copy of its own.
    bool hasData = false;
    std::string data;
    std::vector<TreeNode> children;
};

// Reads the item data as a pointer to zero-terminated text. The tree must therefore hold null or
// such a pointer; a plain number stored there would be dereferenced.
TreeNode ReadTreeItem(CTreeCtrl* tree, HTREEITEM item, bool recursive)
{
    TreeNode node;
    node.text = tree->GetItemText(item);
    if (const auto* data = reinterpret_cast<const char*>(tree->GetItemData(item))) {
        node.hasData = true;
        node.data = data;
    }
    if (recursive)
        for (HTREEITEM child = tree->GetChildItem(item); child; child = tree->GetNextSiblingItem(child))
            node.children.push_back(ReadTreeItem(tree, child, true));
    return node;
}

HTREEITEM InsertTreeNode(CTreeCtrl* tree, HTREEITEM parent, const TreeNode& node)
{
    const HTREEITEM item = tree->InsertItem(node.text, parent, TVI_LAST);
    // If the item cannot be inserted, its whole branch is left out.
    if (!item)
        return nullptr;
    if (node.hasData) {
        // Each copied item gets its own text, one byte longer for the closing zero, so source and
        // target can free theirs separately. It comes from new char[] and needs delete[].
        auto copy = std::make_unique<char[]>(node.data.size() + 1);
        std::memcpy(copy.get(), node.data.c_str(), node.data.size() + 1);
        // The tree takes the text over only when storing the pointer succeeded; otherwise the
        // unique_ptr frees it here.
        if (tree->SetItemData(item, reinterpret_cast<DWORD_PTR>(copy.get())))
            copy.release(); // the target tree's owner releases it
    }
    for (const TreeNode& child : node.children)
        InsertTreeNode(tree, item, child);
    return item;
}

// The one image drag.
struct ImageDrag {
    // Owned by the drag from BeginImageDrag on and deleted in FinishImageDrag.
    CImageList* images = nullptr;
    HWND capture = nullptr;
    bool dragging = false;
};

// Holds the single drag shared by the functions below; it is created on first use.
ImageDrag& Drag()
{
    static ImageDrag drag;
    return drag;
}

// Releases the capture, removes the drag image and deletes the image list.
void FinishImageDrag()
{
    ImageDrag& drag = Drag();
    // Another window may have taken the capture in the meantime, and that one must keep it.
    if (drag.capture && ::GetCapture() == drag.capture)
        ::ReleaseCapture();
    drag.dragging = false;
    // The drag has to leave the desktop window and end before the image list behind it is deleted.
    ImageList_DragLeave(::GetDesktopWindow());
    ImageList_EndDrag();
    delete drag.images;
    // Clears the pointers, so a later call finds no list to delete twice.
    drag = ImageDrag{};
}

} // namespace

// ---------------------------------------------------------------- rows

void SelectListRow(int row, CListCtrl* list)
{
    if (row < 0 || row >= list->GetItemCount()) // -1 would address every row
        return;
    // Single selection is switched on for a moment so that choosing this row deselects the others.
    // A list that had the style before keeps it.
    const bool hadSingleSelection = (list->GetStyle() & LVS_SINGLESEL) != 0;
    list->ModifyStyle(0, LVS_SINGLESEL);
    list->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list->EnsureVisible(row, FALSE);
    if (!hadSingleSelection)
        list->ModifyStyle(LVS_SINGLESEL, 0);
}

int FindListRow(CListCtrl* list, LPCSTR text, int whole)
{
    LVFINDINFO find{};
    // A partial search matches rows whose text begins with `text`, not rows that contain it
    // somewhere.
    find.flags = whole ? LVFI_STRING : LVFI_STRING | LVFI_PARTIAL;
    find.psz = text;
    return list->FindItem(&find, -1);
}

void MoveSelectedRowDown(CListCtrl* list, int firstColumn)
{
    const int row = list->GetNextItem(-1, LVNI_SELECTED);
    // Covers both no selection (-1) and the last row, which has nowhere to go.
    if (row < 0 || row >= list->GetItemCount() - 1)
        return;
    SwapListRows(list, firstColumn, row, row + 1);
}

void MoveSelectedRowUp(CListCtrl* list, int firstColumn)
{
    const int row = list->GetNextItem(-1, LVNI_SELECTED);
    if (row <= 0)
        return;
    SwapListRows(list, firstColumn, row, row - 1);
}

// Exchanges cell texts only; item data, images and check marks stay with their rows. Columns
// before `firstColumn` keep their place too, which suits a column of row numbers.
void SwapListRows(CListCtrl* list, int firstColumn, int rowA, int rowB)
{
    if (!list)
        return;
    const int count = list->GetItemCount();
    if (rowA < 0 || rowB < 0 || rowA >= count || rowB >= count)
        return;
    for (int column = std::max(firstColumn, 0); column < ColumnCount(list); ++column) {
        const CString textA = list->GetItemText(rowA, column);
        list->SetItemText(rowA, column, list->GetItemText(rowB, column));
        list->SetItemText(rowB, column, textA);
    }
    // The selection follows the text to rowB, so repeated moves carry the same entry along.
    SelectListRow(rowB, list);
}

int SelectRowByPrefix(const CString& text, int column, CListCtrl* list)
{
    CString wanted = text;
    wanted.MakeLower();
    for (int row = 0; row < list->GetItemCount(); ++row) {
        // Only as many characters as were asked for are compared: for "ab" the cell "ABC" is cut
        // to "AB" and matches in lower case. An empty text matches row 0 if there is one.
        CString cell = list->GetItemText(row, column).Left(wanted.GetLength());
        if (cell.MakeLower() == wanted) {
            SelectListRow(row, list);
            return 1;
        }
    }
    return 0;
}

int SelectAllRows(CListCtrl* list)
{
    const int count = list->GetItemCount();
    for (int row = 0; row < count; ++row)
        list->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    return count;
}

int DeleteSelectedRows(CListCtrl* list, BOOL firstOnly)
{
    // Stays -1 when nothing was selected; otherwise it is the result of the last deletion.
    int result = -1;
    // Each search starts from the top again, because a deletion moves the following rows up.
    for (int row = list->GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list->GetNextItem(-1, LVNI_SELECTED)) {
        result = list->DeleteItem(row);
        // A row that cannot be deleted would be found again each time, so a failure has to end the
        // loop.
        if (firstOnly || !result)
            break;
    }
    return result;
}

int FindRowByColumns(CListCtrl* list, const CUIntArray& columns, const CStringArray& texts, BOOL caseSensitive)
{
    if (columns.GetSize() == 0)
        return -1;
    for (int row = 0; row < list->GetItemCount(); ++row) {
        bool all = true;
        // Columns and texts go in pairs, and entries without a partner are ignored. A row matches
        // when each cell contains its text.
        for (INT_PTR p = 0; p < columns.GetSize() && p < texts.GetSize() && all; ++p) {
            CString cell = list->GetItemText(row, static_cast<int>(columns[p]));
            CString wanted = texts[p];
            if (!caseSensitive) {
                cell.MakeLower();
                wanted.MakeLower();
            }
            all = cell.Find(wanted) >= 0;
        }
        if (all)
            return row;
    }
    return -1;
}

void NumberListRows(CListCtrl* list, int column, int firstRow, BOOL zeroBased)
{
    for (int row = std::max(firstRow, 0); row < list->GetItemCount(); ++row) {
        CString number;
        // The number comes from the row's position in the list, not from `firstRow`: starting at
        // row 3, the first number written is 4, or 3 when zero-based.
        number.Format("%d", zeroBased ? row : row + 1);
        list->SetItemText(row, column, number);
    }
}

// ------------------------------------------------- copying between lists

int CopyListCells(CListCtrl* source, CListCtrl* target, int sourceRow, int targetRow, int firstColumn, int lastColumn)
{
    // Columns the target does not have are left out. The target row has to exist already, as
    // nothing is inserted here.
    const int last = std::min(lastColumn, ColumnCount(target) - 1);
    for (int column = std::max(firstColumn, 0); column <= last; ++column)
        target->SetItemText(targetRow, column, source->GetItemText(sourceRow, column));
    return 1;
}

// Column 0 gets the key cell and the source columns follow one place to the right. With key column
// 2 and four columns, the cells a, b, c, d become c, a, b, c.
int AppendShiftedRow(CListCtrl* source, CListCtrl* target, int, int, int sourceRow, int keyColumn, int columnCount)
{
    const int row = target->InsertItem(target->GetItemCount(), source->GetItemText(sourceRow, keyColumn));
    const int columns = std::min(columnCount, ColumnCount(target));
    for (int column = 1; column < columns && row >= 0; ++column)
        target->SetItemText(row, column, source->GetItemText(sourceRow, column - 1));
    return 1;
}

int CopyRowsByNumber(CListCtrl* source, CListCtrl* target, int restart, int, int rowSelector, int lastRow,
                     int keyColumn, int columnCount, int compareColumn, int op, int value)
{
    return CopyMatchingRows(source, target, restart, WalkedRows(source, rowSelector, 0, lastRow), keyColumn,
                            columnCount, compareColumn, [&](const CString& cell) {
                                const int number = LeadingInteger(cell);
                                // Two comparisons instead of a subtraction, which could overflow
                                // for numbers far apart. A cell of 3 against 5 gives -1, which
                                // satisfies "less".
                                return Satisfies(number < value ? -1 : number > value ? 1 : 0, op);
                            });
}

// Compares cells byte by byte as text, so case matters and "10" is less than "9"; CopyRowsByNumber
// orders them by value.
int CopyRowsByText(CListCtrl* source, CListCtrl* target, int restart, int, int rowSelector, int startRow, int lastRow,
                   int keyColumn, int columnCount, int compareColumn, int op, const CString& value)
{
    return CopyMatchingRows(source, target, restart, WalkedRows(source, rowSelector, startRow, lastRow), keyColumn,
                            columnCount, compareColumn,
                            [&](const CString& cell) { return Satisfies(cell.str().compare(value.str()), op); });
}

// ----------------------------------------------------------- rows as text

CString GetSelectedRowsText(CListCtrl* list, const CUIntArray& columnFlags)
{
    return RowsText(list, columnFlags);
}

CString GetSelectedRowsTextRange(CListCtrl* list, int firstColumn, int lastColumn)
{
    // Cut to the real columns first, since RangeFlags adds a flag for each column up to the last
    // one.
    return RowsText(list, RangeFlags(firstColumn, std::min(lastColumn, ColumnCount(list) - 1)));
}

void PasteRowsText(CListCtrl* list, const CUIntArray& columnFlags, const CString& text)
{
    PasteRows(list, columnFlags, text);
}

void PasteRowsTextRange(CListCtrl* list, int firstColumn, int lastColumn, const CString& text)
{
    PasteRows(list, RangeFlags(firstColumn, std::min(lastColumn, ColumnCount(list) - 1)), text);
}

// ------------------------------------------------------------------ files

void FillComboFromFile(LPCSTR path, CComboBox* combo)
{
    const CString text = ReadTextFile(path);
    if (text.IsEmpty())
        return;
    for (const CString& line : Split(text, kRowSeparator))
        combo->AddString(line);
    // The combo is not emptied beforehand, so entry 0 may be one it already had.
    combo->SetCurSel(0);
}

// Returns the number of rows added, each with one part of the file in column 0, or 0 for a missing
// or blank file.
int FillListFromFile(CListCtrl* list, LPCSTR path, LPCSTR separator)
{
    if (!FileExists(path))
        return 0;
    CString text = ReadTextFile(path);
    text.Trim();
    if (text.IsEmpty())
        return 0;
    const std::vector<CString> parts = Split(text, separator);
    for (const CString& part : parts)
        list->InsertItem(list->GetItemCount(), part);
    return static_cast<int>(parts.size());
}

int ImportListFromFile(CListCtrl* list, const CUIntArray& columns, BOOL headings, BOOL replace, LPCSTR rowSeparator,
                       LPCSTR fieldSeparator, LPCSTR path)
{
    return ImportList(list, &columns, headings, replace, rowSeparator, fieldSeparator, path);
}

int ImportListFromTabFile(CListCtrl* list, const CUIntArray&, BOOL headings, BOOL replace, LPCSTR path)
{
    // The null array makes ImportList put each field into the column of the same number.
    return ImportList(list, nullptr, headings, replace, kRowSeparator, kFieldSeparator, path);
}

int ExportListToFile(CListCtrl* list, const CUIntArray& columns, BOOL selectedOnly, BOOL headings,
                     LPCSTR rowSeparator, LPCSTR fieldSeparator, LPCSTR path)
{
    return ExportList(list, columns, selectedOnly, headings, rowSeparator, fieldSeparator, path, false);
}

int ExportListToTabFile(CListCtrl* list, const CUIntArray& columns, BOOL selectedOnly, BOOL headings, LPCSTR path)
{
    // The last argument also drops empty rows at the start of the exported text, which
    // ExportListToFile keeps.
    return ExportList(list, columns, selectedOnly, headings, kRowSeparator, kFieldSeparator, path, true);
}

// ---------------------------------------------------------------- columns

int SetupListColumns(CListCtrl* list, BOOL checkBoxes, const CStringArray& headings, const CStringArray& widths)
{
    list->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | (checkBoxes ? LVS_EX_CHECKBOXES : 0));
    for (INT_PTR i = 0; i < headings.GetSize(); ++i) {
        // A heading without a matching width gets 0, which leaves its column there but not
        // visible.
        const int width = i < widths.GetSize() ? LeadingInteger(widths[i]) : 0;
        list->InsertColumn(static_cast<int>(i), headings[i], LVCFMT_LEFT, width);
    }
    return static_cast<int>(headings.GetSize());
}

void GetListHeadings(CListCtrl* list, CStringArray& headings)
{
    const int count = ColumnCount(list);
    // Adds to whatever the array already holds.
    for (int column = 0; column < count; ++column)
        headings.Add(ColumnHeading(list, column, kListHeadingBufferSize));
}

// ------------------------------------------------------------------ trees

HTREEITEM CopyTreeItem(HTREEITEM item, CTreeCtrl* source, HTREEITEM targetParent, CTreeCtrl* target, BOOL recursive)
{
    return InsertTreeNode(target, targetParent, ReadTreeItem(source, item, recursive != FALSE));
}

int CopyTree(CTreeCtrl* source, CTreeCtrl* target)
{
    std::vector<TreeNode> items;
    for (HTREEITEM item = source->GetRootItem(); item; item = source->GetNextSiblingItem(item))
        items.push_back(ReadTreeItem(source, item, true));
    // Looked up once before the first insertion. Looked up again for each node, the first new item
    // would become the parent of all that follow when the target starts empty.
    const HTREEITEM root = target->GetRootItem();
    for (const TreeNode& node : items)
        InsertTreeNode(target, root ? root : TVI_ROOT, node);
    return 1;
}

// ------------------------------------------------------------- image drag

void BeginImageDrag(CWnd* source, CImageList* images, int x, int y)
{
    // There is one drag at a time, so an earlier one is ended and its image list deleted before
    // the new one starts.
    if (Drag().images || Drag().dragging)
        FinishImageDrag();
    if (!images)
        return;
    // The image list belongs to this function as soon as it is passed in, so it is deleted even
    // when no drag can start.
    if (!source) {
        delete images;
        return;
    }
    ImageDrag& drag = Drag();
    drag.images = images;
    // A negative hot spot puts the image 10 pixels to the right of the pointer and 14 below it, so
    // the pointer does not cover it.
    images->BeginDrag(0, CPoint(-10, -14));
    ImageList_DragEnter(::GetDesktopWindow(), x, y);
    drag.dragging = true;
    // The parent receives the mouse messages during the drag; a window without a parent captures
    // them itself.
    const HWND parent = ::GetParent(source->GetSafeHwnd());
    drag.capture = parent ? parent : source->GetSafeHwnd();
    ::SetCapture(drag.capture);
}

void MoveImageDrag(CPoint point)
{
    if (!Drag().dragging)
        return;
    CImageList::DragMove(point);
    // The drag image is hidden while the cursor changes and shown again afterwards.
    CImageList::DragShowNolock(FALSE);
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    CImageList::DragShowNolock(TRUE);
}

BOOL EndImageDrag(CPoint point)
{
    if (!Drag().dragging)
        return FALSE;
    FinishImageDrag();
    const HWND under = ::WindowFromPoint(point);
    // FromHandlePermanent finds only windows attached to a CWnd object. The answer is TRUE when
    // that object is a CListCtrl, and FALSE for other windows or none.
    return under && dynamic_cast<CListCtrl*>(CWnd::FromHandlePermanent(under)) ? TRUE : FALSE;
}

BOOL IsImageDragging()
{
    return Drag().dragging ? TRUE : FALSE;
}

void CancelImageDrag()
{
    FinishImageDrag();
}

// ------------------------------------------------------ in-place editing

void MoveEditorOnReturn(const MSG* message, LPVOID callbackArgument, CListCtrl* list, CEditLstCtrl* editor, int& row,
                        int rowBeforeFirst, int lastRow, int& columnPosition, const CUIntArray& editableColumns,
                        const CUIntArray& digitsOnly, const CUIntArray& upperCase, const CUIntArray& lettersOnly,
                        BOOL acrossColumns, EditorMoveCallback callback)
{
    // Reacts only to Return pressed in the open editor itself; other messages leave everything as
    // it is.
    if (!message || message->message != WM_KEYDOWN || message->wParam != VK_RETURN || !editor->GetSafeHwnd() ||
        message->hwnd != editor->GetSafeHwnd())
        return;
    const int columns = static_cast<int>(editableColumns.GetSize());
    if (rowBeforeFirst >= list->GetItemCount() || columns == 0)
        return;
    // -1 makes row 0 the first one. The largest int is left as it is, because adding 1 would
    // overflow.
    const int firstRow = rowBeforeFirst < INT_MAX ? rowBeforeFirst + 1 : rowBeforeFirst;
    // A row outside the range starts over at the first one, and a bad column position likewise at
    // 0.
    if (row <= rowBeforeFirst || row > lastRow)
        row = firstRow;
    if (columnPosition < 0 || columnPosition >= columns)
        columnPosition = 0;

    // Must come before the position moves: the flags belong to the column being left, and the
    // callback still finds `row` and `columnPosition` at that cell.
    editor->EndEdit(ElementOrZero(upperCase, columnPosition), ElementOrZero(lettersOnly, columnPosition));
    if (callback)
        callback(callbackArgument);

    // With editable columns 1 and 3 and rows 0 to 2, Return goes from row 0 column 1 to row 0
    // column 3, then to row 1 column 1. After row 2 column 3 it returns to row 0 column 1.
    if (acrossColumns && columnPosition + 1 < columns) {
        ++columnPosition;
    } else {
        if (acrossColumns)
            columnPosition = 0;
        row = row < lastRow ? row + 1 : firstRow;
    }
    // `columnPosition` is an index into the editable columns, so the list column has to be looked
    // up, while the digits flag uses the position itself.
    editor->BeginEdit(list, row, static_cast<int>(editableColumns[columnPosition]),
                      ElementOrZero(digitsOnly, columnPosition));
}
