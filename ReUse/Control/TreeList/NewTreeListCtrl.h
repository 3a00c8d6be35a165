// The tree list: a tree view with columns. The native tree keeps the
// hierarchy, selection, expansion, hit testing and row geometry; every row
// is painted here over a grey vertical gradient, one text per column cut
// with "..." and an optional icon. Each item carries a CTLItem record (its
// lParam) with the column texts joined by an apostrophe. The column header
// is a member but a sibling window: both live in a CTLFrame, which creates
// them, lays them out, sorts on heading clicks and passes the tree's
// notifications on to the dialog.
#pragma once

#include "Platform/Afx/AfxCommonControls.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "ReUse/Control/SkinList/SkinScrollbarParts.h"
#include "ReUse/Control/SkinListEx/HeaderCtrlCl.h"

#include <functional>
#include <vector>

// One record per tree item.
class CTLItem {
public:
    CTLItem();

    // The text of a column: field `column` of m_strText split at every
    // separator; "" when there are fewer fields.
    CString GetSubText(int column) const;
    // Replaces field `column`, keeping every other field; appends empty
    // fields first when the text has fewer.
    void SetSubText(int column, const CString& text);

    CString m_strText;          // the column texts joined by m_chSeparator
    void* m_pUserData = nullptr; // the caller's, never dereferenced here
    char m_chSeparator = '\'';
    BOOL m_bBold = FALSE;
    COLORREF m_crText;          // text colour while not selected
    BOOL m_bHasChildren = FALSE; // read by sorting
    int m_nPriority = 1000;     // a higher value sorts first
    BOOL m_bAlignToParent = FALSE; // band from the parent's label, column 0 right-aligned
    int m_nIcon = -1;           // index into the control's icons; 0 closed, 1 open
};

// What CNewTreeListCtrl::CompareItems sorts by.
struct TLSortInfo {
    int nColumn;
    BOOL bAscending;
    BOOL bGroupsFirst; // items with children before items without
};

class CNewTreeListCtrl : public CTreeCtrl {
public:
    CNewTreeListCtrl();
    ~CNewTreeListCtrl() override;

    // Columns. Alignment 0 left, 1 right, 2 centre; width -1 keeps the
    // header's default. Returns the new column's index, -1 on failure.
    int InsertColumn(int column, LPCTSTR heading, int align = 0, int width = -1, int unused = -1);
    int GetColumnCount() const { return m_nColumns; }
    int GetColumnsWidth() const { return m_nColumnsWidth; }
    int GetColumnWidth(int column);
    int GetColumnAlign(int column);
    void RecalcColumnsWidth();
    void SetHeaderColor(int r, int g, int b, int step);

    // Items. Each new item gets a record; column 0 is `text` (apostrophes
    // in it start further columns).
    HTREEITEM InsertItem(LPCTSTR text, int icon = -1, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    HTREEITEM InsertImageItem(LPCTSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                              HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItemEx(UINT mask, LPCTSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                           void* userData, HTREEITEM parent, HTREEITEM after);
    BOOL SetItemText(HTREEITEM item, int column, LPCTSTR text);
    CString GetItemText(HTREEITEM item, int column = 0);
    BOOL SetItemUserData(HTREEITEM item, void* data);
    void* GetItemUserData(HTREEITEM item);
    BOOL SetItemColor(HTREEITEM item, COLORREF colour, BOOL redraw = TRUE);
    BOOL SetItemBold(HTREEITEM item, BOOL bold, BOOL redraw = TRUE);
    BOOL GetItemBold(HTREEITEM item);
    BOOL SetItemPriority(HTREEITEM item, int priority);
    int GetItemPriority(HTREEITEM item);
    BOOL SetItemAlignToParent(HTREEITEM item, BOOL align, BOOL redraw = TRUE);
    BOOL GetItemAlignToParent(HTREEITEM item);
    // Deletes the item and its branch; their records go once the native
    // items are gone. 0 (and nothing deleted) for an item without record.
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems();
    // Items inserted since construction; deletions do not lower it.
    int GetItemCount() const { return m_nItemCount; }
    CTLItem* GetItemRecord(HTREEITEM item) const;

    // Positions among siblings (0-based; -1 or null when absent).
    int GetChildIndex(HTREEITEM parent, HTREEITEM item);
    int GetItemIndex(HTREEITEM item);
    int GetSelectedItemIndex();
    HTREEITEM GetChildByIndex(HTREEITEM parent, int index);
    HTREEITEM GetRootItemByIndex(int index);
    CString GetRootItemText(int index, int column = 0);
    BOOL DeleteRootItem(int index);
    // The first of `start` (the first top-level item when null) and its
    // following siblings whose column text equals `text` and, with a
    // user pointer, whose user data equals it.
    HTREEITEM FindItem(const CString& text, int column = 0, HTREEITEM start = nullptr, void* userData = nullptr);

    BOOL Expand(HTREEITEM item, UINT code) { return CTreeCtrl::Expand(item, code); }
    BOOL SortItems(int column, BOOL ascending, HTREEITEM parent);
    // <0 when a sorts before b.
    static int CompareItems(const CTLItem* a, const CTLItem* b, const TLSortInfo& info);

    // Both refuse (null) an item with children.
    HTREEITEM CopyItem(HTREEITEM item, HTREEITEM newParent, HTREEITEM after);
    HTREEITEM MoveItem(HTREEITEM item, HTREEITEM newParent, HTREEITEM after);

    void FillBackground();
    void ToggleItem(HTREEITEM item);
    // Draws `text` cut to `width` with "..." into `rect` (see the painter).
    void DrawItemText(CDC* dc, CString text, CRect rect, int width, int align);
    CRect GetColumnRect(int left, int top, int right, int bottom);
    void UpdateMirroredHeader();

    int m_nColumns = 0;
    int m_nColumnsWidth = 0;
    int m_nItemCount = 0;
    HTREEITEM m_hClickedItem = nullptr;
    int m_nClickedIndex = -1;
    int m_nIconCount = 0;
    Gdiplus::Image** m_ppIcons = nullptr; // not owned
    CHeaderCtrlCl m_wndHeader;
    CFont m_headerFont;
    CImageList m_imageList;
    int m_nOffset = 0; // horizontal origin of all painting, 0 or negative
    Gdiplus::Color m_clrGradientTop{255, 220, 220, 220};
    Gdiplus::Color m_clrGradientBottom{255, 180, 180, 180};
    BOOL m_bGroupsFirst = TRUE;
    BOOL m_bMirror = FALSE;

    // Drag state.
    BOOL m_bDragging = FALSE;
    BOOL m_bPressHeld = FALSE;
    HTREEITEM m_hDragItem = nullptr;
    HTREEITEM m_hDropItem = nullptr;
    HTREEITEM m_hPrevDropItem = nullptr;
    UINT_PTR m_nHoldTimer = 0;
    UINT_PTR m_nScrollTimer = 0;
    CImageList* m_pDragImage = nullptr;

    static constexpr UINT_PTR kHoldTimerId = 1000;
    static constexpr UINT kHoldTimerPeriod = 70;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnDestroy();
    afx_msg void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params);

    DECLARE_MESSAGE_MAP()

private:
    // Starts dragging the pressed item; intentionally does nothing.
    void BeginDrag(CPoint point);
    void Drop();
    HTREEITEM GetDropFolder(HTREEITEM target);
    bool IsInBranch(HTREEITEM branch, HTREEITEM item);
    // The records of the item and every item beneath it, or of all siblings
    // from `item` on with their branches.
    void CollectRecords(HTREEITEM item, bool withSiblings, std::vector<CTLItem*>& out);
    // Frees the records of `item` and every item beneath it, with
    // `withSiblings` also of its following siblings and their branches,
    // once `deleteNative` has deleted those native items (their deletion
    // notifications still read the records); a failed deletion keeps them.
    BOOL FreeItemData(HTREEITEM item, bool withSiblings, const std::function<BOOL()>& deleteNative);
    void SetHasChildren(HTREEITEM parent);
    HTREEITEM InsertRecord(CTLItem* record, UINT mask, int image, int selectedImage, UINT state, UINT stateMask,
                           HTREEITEM parent, HTREEITEM after);
    CWnd* FrameParent();
    void PaintRows(CDC& dc, COLORREF windowColour, CFont& normal, CFont& bold);

    // The frame's skin bars scroll the tree; its own bars stay hidden.
    COwnScrollBarsHider m_ownBars;
};
