// ControlHelper: free functions over report lists (CListCtrl and its
// skinned subclasses) and tree controls: selecting, finding and moving rows,
// copying cells and rows between lists, selected rows as tab-separated text
// and back, importing and exporting lists as text files, numbering rows,
// setting up columns, one image drag at a time, and moving the in-place
// editor from cell to cell on Enter.
//
// - Rows and columns are 0-based. Texts of rows use "\r\n" between rows and
//   "\t" between fields unless the caller passes separators; field j of a
//   line belongs to column j (or to the column named at position j of a
//   column-number array).
// - A column-number array lists the included columns by index; a
//   column-flag array is indexed by column and includes a column whose
//   element is not 0.
// - Cell and field positions beyond what a row or line holds are skipped.
// - Functions taking a list or tree expect a valid one (SwapListRows
//   accepts null). User-interface thread only.
#pragma once

#include "Platform/Afx/AfxCommonControls.h"
#include "Platform/Afx/AfxListControls.h"
#include "Platform/Kernel/AfxColl.h"
#include "Platform/Kernel/AfxString.h"

class CEditLstCtrl;

// ---------------------------------------------------------------- rows

// Makes the row the only selected row and the focus row and scrolls it fully
// into view. The list's LVS_SINGLESEL style is as it was before afterwards.
// A row outside the list changes nothing.
void SelectListRow(int row, CListCtrl* list);
// The first row whose column-0 text equals the text (whole != 0) or begins
// with it (whole == 0), case-insensitively; -1 when none.
int FindListRow(CListCtrl* list, LPCSTR text, int whole);
// Swap the first selected row with the row below (above) and select it
// there; nothing without a selection or at the last (first) row.
void MoveSelectedRowDown(CListCtrl* list, int firstColumn = 0);
void MoveSelectedRowUp(CListCtrl* list, int firstColumn = 0);
// Exchanges the texts of the columns from firstColumn on, then selects
// rowB. Item data, images and states stay where they are. Nothing for a
// null list or a row out of range.
void SwapListRows(CListCtrl* list, int firstColumn, int rowA, int rowB);
// Selects (as SelectListRow) the first row whose cell in the column begins
// with the text, case-insensitively: 1, or 0 when none matches.
int SelectRowByPrefix(const CString& text, int column, CListCtrl* list);
// Selects every row; the row count.
int SelectAllRows(CListCtrl* list);
// Deletes the selected rows (only the first with firstOnly): the result of
// the last deletion, or -1 when no row was selected.
int DeleteSelectedRows(CListCtrl* list, BOOL firstOnly);
// The first row whose cell of column[p] contains text[p] for every p (both
// lower-cased unless caseSensitive); -1 when none or the array is empty.
int FindRowByColumns(CListCtrl* list, const CUIntArray& columns, const CStringArray& texts,
                     BOOL caseSensitive = TRUE);
// Writes "%d" of the row index (zeroBased) or index + 1 into the column of
// every row from firstRow on.
void NumberListRows(CListCtrl* list, int column, int firstRow, BOOL zeroBased);

// ------------------------------------------------- copying between lists

// Copies the cells firstColumn..lastColumn of the source row into the
// target row; 1.
int CopyListCells(CListCtrl* source, CListCtrl* target, int sourceRow, int targetRow, int firstColumn,
                  int lastColumn);
// Appends a row to the target: column 0 the source row's keyColumn cell,
// columns 1..columnCount-1 the source row's columns 0..columnCount-2; 1.
int AppendShiftedRow(CListCtrl* source, CListCtrl* target, int unusedA, int unusedB, int sourceRow, int keyColumn,
                     int columnCount);

// Operators of CopyRowsByNumber and CopyRowsByText.
enum ListCompareOperator {
    LIST_COMPARE_LESS_EQUAL = -2,
    LIST_COMPARE_LESS = -1,
    LIST_COMPARE_EQUAL = 0,
    LIST_COMPARE_GREATER = 1,
    LIST_COMPARE_GREATER_EQUAL = 2,
};
// Append (AppendShiftedRow) every walked source row whose compareColumn cell
// satisfies the operator against the value; any other operator matches
// nothing. rowSelector >= 0: only that row; -1: rows from the start row
// (row 0 for the number form) to lastRow; below -1: the selected rows. The
// number form compares the cell's leading decimal integer (0 when none),
// the text form the cell text by character codes. A non-zero restart
// empties the target first; a negative compareColumn copies every walked
// row. passedOn is not used. Both return 1.
int CopyRowsByNumber(CListCtrl* source, CListCtrl* target, int restart, int passedOn, int rowSelector, int lastRow,
                     int keyColumn, int columnCount, int compareColumn, int op, int value);
int CopyRowsByText(CListCtrl* source, CListCtrl* target, int restart, int passedOn, int rowSelector, int startRow,
                   int lastRow, int keyColumn, int columnCount, int compareColumn, int op, const CString& value);

// ----------------------------------------------------------- rows as text

// The selected rows' chosen cells: fields joined by "\t" without trailing
// tabs, rows joined by "\r\n" without trailing line breaks.
CString GetSelectedRowsText(CListCtrl* list, const CUIntArray& columnFlags);
CString GetSelectedRowsTextRange(CListCtrl* list, int firstColumn, int lastColumn);
// Line i of the text goes into the i-th selected row (field j into chosen
// column j); lines left over become new rows at the end.
void PasteRowsText(CListCtrl* list, const CUIntArray& columnFlags, const CString& text);
void PasteRowsTextRange(CListCtrl* list, int firstColumn, int lastColumn, const CString& text);

// ------------------------------------------------------------------ files

// Adds every "\r\n" line of the file to the combo box and selects item 0.
void FillComboFromFile(LPCSTR path, CComboBox* combo);
// Appends every part of the trimmed file split at the separator as a row;
// the number of parts, 0 for a missing or empty file.
int FillListFromFile(CListCtrl* list, LPCSTR path, LPCSTR separator);
// Imports a text file; without a path the Open file dialog asks for one.
// With replace all rows are deleted first. With headings line 0 becomes
// the columns (replacing the old ones with replace), 80 pixels wide each.
// Every other line is inserted as a row at its line position.
// ImportListFromFile writes field p into the column named at position p of
// columns; ImportListFromTabFile writes field p into column p.
// -1 when the dialog was cancelled, 0 when nothing was read, else 1.
int ImportListFromFile(CListCtrl* list, const CUIntArray& columns, BOOL headings, BOOL replace,
                       LPCSTR rowSeparator, LPCSTR fieldSeparator, LPCSTR path);
int ImportListFromTabFile(CListCtrl* list, const CUIntArray& ignored, BOOL headings, BOOL replace, LPCSTR path);
// Appends the rows (only the selected ones with selectedOnly) of the chosen
// columns to the file, after a heading line when headings is set and the
// file is new, and after a row separator when the file has content. Empty
// cells at the end of a row leave no separator. 0 for an empty list or a
// failed write, else 1.
int ExportListToFile(CListCtrl* list, const CUIntArray& columns, BOOL selectedOnly, BOOL headings,
                     LPCSTR rowSeparator, LPCSTR fieldSeparator, LPCSTR path);
// As ExportListToFile with "\r\n" and "\t"; leading line breaks of the
// rows are removed too.
int ExportListToTabFile(CListCtrl* list, const CUIntArray& columns, BOOL selectedOnly, BOOL headings, LPCSTR path);

// ---------------------------------------------------------------- columns

// Full-row select and grid lines (plus check boxes), and one left-aligned
// column per heading as wide as the width text at the same position (0
// when missing); the number of headings.
int SetupListColumns(CListCtrl* list, BOOL checkBoxes, const CStringArray& headings, const CStringArray& widths);
// Appends the heading of every column.
void GetListHeadings(CListCtrl* list, CStringArray& headings);

// ------------------------------------------------------------------ trees

// Appends under targetParent a copy of the item (and with recursive its
// subtree, in order). Item data is taken as a zero-terminated text: the
// copy gets a new char[] copy of it that the target tree's owner releases
// with delete[]; null data stays null. Returns the new item.
HTREEITEM CopyTreeItem(HTREEITEM item, CTreeCtrl* source, HTREEITEM targetParent, CTreeCtrl* target,
                       BOOL recursive);
// Copies every top-level item of the source with its subtree under the
// target's first top-level item (at the top level when the target is
// empty); 1. A tree may be copied into itself.
int CopyTree(CTreeCtrl* source, CTreeCtrl* target);

// ------------------------------------------------------------- image drag

// Starts dragging image 0 of the list (hot spot -10, -14) at the screen
// point over the desktop and captures the mouse for the source's parent.
// The drag owns the heap-allocated image list until it ends.
void BeginImageDrag(CWnd* source, CImageList* images, int x, int y);
// While dragging: moves the image to the screen point; the window under it
// becomes the drag's current window.
void MoveImageDrag(CPoint point);
// Ends the drag: TRUE when the window under the screen point is a list
// control; FALSE for it elsewhere or without a drag.
BOOL EndImageDrag(CPoint point);
BOOL IsImageDragging();
// Abandons the drag: the image goes, the capture is released.
void CancelImageDrag();

// ------------------------------------------------------ in-place editing

typedef void (*EditorMoveCallback)(LPVOID argument);
// On Enter pressed in the editor: ends the edit of the current cell with
// the column position's upper-case and letters-only flags, calls the
// callback (when given) and opens the editor on the next cell: the next
// editable column (wrapping to the first one on the next row) with
// acrossColumns, else the next row; a row past lastRow wraps to
// rowBeforeFirst + 1. The flag arrays are indexed by column position.
void MoveEditorOnReturn(const MSG* message, LPVOID callbackArgument, CListCtrl* list, CEditLstCtrl* editor, int& row,
                        int rowBeforeFirst, int lastRow, int& columnPosition, const CUIntArray& editableColumns,
                        const CUIntArray& digitsOnly, const CUIntArray& upperCase, const CUIntArray& lettersOnly,
                        BOOL acrossColumns, EditorMoveCallback callback);
