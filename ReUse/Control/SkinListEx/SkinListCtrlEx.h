// The report list of the skinned dialogs: an owner-drawn list control that
// paints its rows itself (cell backgrounds and text colours by column or by
// cell, a fixed row height, a check box mark, the selection colour), with
// the coloured header on its native header and two skin scroll bars placed
// beside it in the parent window.
//
// The owner binds the list to its template control (PreSubclassWindow makes
// it owner-drawn and takes the header over), calls InitSkinScrollbars once,
// inserts the columns in order 0, 1, 2 ..., calls PositionScrollbars on every
// move or size and DrawHeaderCorner from its own WM_PAINT.
#pragma once

#include "Platform/Afx/AfxCommonControls.h"
#include "Platform/Kernel/AfxColl.h"
#include "ReUse/Control/SkinList/SkinHorizontalScrollbar.h"
#include "ReUse/Control/SkinList/SkinVerticleScrollbar.h"
#include "ReUse/Control/SkinListEx/HeaderCtrlCl.h"

// Sent to the list's parent after a key press while a row is selected:
// wParam the first selected row, lParam the list's window.
#define WM_SKINLIST_KEYSELECT (WM_USER + 400)

// Selects or deselects one row of a list window.
void SetItemSelected(HWND list, int index, BOOL select);
// Whether one row of a list window is selected.
BOOL IsItemSelected(HWND list, int index);

class CSkinListCtrlEx : public CListCtrl {
public:
    CSkinListCtrlEx() = default;
    ~CSkinListCtrlEx() override;

    // Appends the heading and its alignment code to the header, then
    // inserts the native column; columns go in order 0, 1, 2 ...
    using CListCtrl::InsertColumn;
    int InsertColumn(int nCol, LPCTSTR heading, int nFormat = LVCFMT_LEFT, int nWidth = -1, int nSubItem = -1);
    // Removes the heading text (the alignment codes stay) and the column.
    BOOL DeleteColumn(int nCol);

    void SetLineColor(int r, int g, int b, int step);
    void SetHeaderTextColor(COLORREF colour) { m_HeaderCtrl.m_crText = colour; }
    void SetHeaderHeightScale(float factor) { m_HeaderCtrl.m_fHeightScale = factor; }
    void RedrawHeader();
    // The text colour of all cells (the list's own text colour stays).
    BOOL SetTextColor(COLORREF colour);

    // Colours by column or by cell; the first one set for a place wins.
    void SetColumnBkColor(int column, COLORREF colour);
    void SetCellBkColor(int column, int row, COLORREF colour);
    void SetColumnTextColor(int column, COLORREF colour);
    void SetCellTextColor(int column, int row, COLORREF colour);

    // Fixed row height (0: the system height); the rows are measured again.
    void SetRowHeight(int height);
    void SetLockColumn(int column) { m_nLockColumn = column; }
    void SetCellFont(CFont* font) { m_pFont = font; }

    // Creates the two skin bars in the parent, driving this list.
    void InitSkinScrollbars();
    // Places the bars below and right of the list (the vertical one down
    // over the corner square when `fullHeight`) and updates their thumbs.
    void PositionScrollbars(BOOL fullHeight);
    // Paints the square between the header's right end and the vertical
    // bar, in `parent`'s client coordinates.
    void DrawHeaderCorner(CDC* dc, CWnd* parent);

    void HideAll();
    void ShowAll();
    void EnableAll(BOOL enable);
    void ShowWithVerticalBar();
    void ShowWithHorizontalBar();

    // Sorts the rows by the texts of a column (case-sensitive), exchanging
    // item data and texts; -1 without header, 0 when nothing to sort, 1 done.
    int SortTextItems(int nCol, BOOL bAscending, int low = 0, int high = -1);

    void DrawItem(LPDRAWITEMSTRUCT item) override;
    void MeasureItem(LPMEASUREITEMSTRUCT item);

    CHeaderCtrlCl m_HeaderCtrl;
    int m_nRowHeight = 0;
    COLORREF m_crText = 0;
    CSkinVerticleScrollbar m_VScroll;
    CSkinHorizontalScrollbar m_HScroll;
    CFont* m_pFont = nullptr; // cell font (not owned); null: the parent's font
    int m_nLockColumn = -1;   // columns from here on cannot be resized; -1: none

protected:
    void PreSubclassWindow() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnCustomDraw(NMHDR* header, LRESULT* result);
    afx_msg void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);

    DECLARE_MESSAGE_MAP()

private:
    // One colour of a column (row unused) or of a cell.
    struct ColorEntry {
        int nRow;
        int nCol;
        COLORREF rgb;
    };

    static void AddColor(CPtrList& list, int row, int column, COLORREF colour);
    // The first entry for the column (and the row when `byCell`).
    static bool FindColor(const CPtrList& list, int row, int column, bool byCell, COLORREF& colour);
    static void FreeColors(CPtrList& list);

    void TakeOverHeader();
    void UpdateBars();
    void DrawCheckBox(CDC* dc, const CRect& label, BOOL checked);

    CPtrList m_lstColumnBkColor;
    CPtrList m_lstCellBkColor;
    CPtrList m_lstColumnTextColor;
    CPtrList m_lstCellTextColor;
    COwnScrollBarsHider m_ownBars;
};
