// The paged thumbnail pickers: a grid of cells, each a picture and/or a
// name, with four page buttons (first, previous, next, last) in a narrow
// column at the right edge. CSelectDlg is embedded as a child in task pages
// and dialogs; CSelectDlg_Modal is the same picker as a drop-down popup
// that takes the mouse capture and reports an item click with
// WM_USER+1005 (it is not run modally).
//
// The owner hands in the item lists (name lists and pictures stay the
// owner's and must outlive the picker) and plain callbacks that take the
// user data; a callback reads m_nSelected and m_ptClick.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/AfxColl.h"

// The item-click message of the pickers (wParam 0, lParam 0).
constexpr UINT WM_PICKER_ITEMCLICK = WM_USER + 1005;

using PickerCallback = void (*)(void* userData);

// What both pickers share: layout, paging, page buttons with their hints,
// selection and the callbacks. The two differ in how they count, paint and
// report an item click.
class CSelectDlgBase : public CDialog {
public:
    CSelectDlgBase(UINT templateId, CWnd* parent);

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    // Repaints the grid.
    void RedrawItems();
    // 0 first page, 1 previous, 2 next, 3 last.
    void GoPage(int how);
    // Items per page.
    int PageSize() const { return m_nCols * m_nRows; }
    // Recomputes the cells and buttons for a client size.
    void Layout(int width, int height);

    CArray<Gdiplus::RectF> m_arrCells;
    CPoint m_ptHover{-1, -1};
    int m_nHoverTimer = -1;
    CRect m_rcGrid;
    CRect m_rcButtonColumn;
    CRect m_rcPageButtons[4];
    int m_nPageButtons = 4;
    CStringArray m_arrTips;
    int m_nPage = 0;
    int m_nFirst = 0;
    int m_nCellHeight = 80;
    int m_nCellWidth = 100;
    int m_nGap = 10;
    int m_nMode = -1;
    int m_nCols = 4;
    int m_nRows = 4;
    Gdiplus::Color m_clrBack1{255, 114, 114, 114};
    Gdiplus::Color m_clrBack2{255, 114, 114, 114};
    COLORREF m_clrText = RGB(230, 216, 173);
    Gdiplus::Color m_clrCell{255, 255, 255, 255};
    int m_nButtonColumnWidth = 20;
    int m_nTipPlacement = 2;
    COLORREF m_clrButton = RGB(236, 236, 236);
    COLORREF m_clrButtonHot = RGB(200, 200, 200);
    CPtrArray* m_pNameLists = nullptr; // of CStringArray*; only the first is used
    CPtrArray* m_pImages = nullptr;    // of Gdiplus::Image*, by item index
    void* m_pUserData = nullptr;
    PickerCallback m_pfnDblClick = nullptr;
    PickerCallback m_pfnClick = nullptr;
    PickerCallback m_pfnRClick = nullptr;
    CPoint m_ptClick;
    CRect m_rcLastHit;
    int m_nSelected = -1;
    CRect m_rcPlacement;
    int m_nCount = 0;

protected:
    // The first name list, or null.
    const CStringArray* Names() const;
    // Whether each item's cell shows a picture (a cell without one is a
    // blank box to the user).
    bool ShowsPictures() const;
    // The picture of item k, or null.
    Gdiplus::Image* ImageAt(int k) const;
    // The cell of index i of the page as whole pixels.
    CRect CellRect(int i) const;
    // The item count the lists give at initialisation.
    virtual void CountFromLists();
    // Paints the cells of the page: their fill, the selection, the
    // pictures and the names.
    void DrawItems(CDC* dc);
    // Odd cells lightened (the embedded picker) or all alike.
    virtual bool AlternateCells() const = 0;
    // Mode 0 gives the name a 15-pixel band at the cell's bottom.
    virtual bool NameBand() const = 0;
    // Where a picture goes inside its picture rectangle.
    virtual Gdiplus::RectF PictureRect(const Gdiplus::RectF& p) const;
    virtual UINT NameFormat() const;
    virtual void NotifyItemClick() = 0;
    void DrawPageButtons(CDC* dc);
    // Whether the selected item's cell holds the point.
    bool SelectedCellHolds(CPoint point) const;
    void ShowButtonHint(int button);
    // Repaints the page buttons whose hover state differs between a and b.
    void RepaintChangedButtons(CPoint a, CPoint b);

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()
};

// The embedded picker (template 271, child). The item click goes to the
// parent window.
class CSelectDlg : public CSelectDlgBase {
public:
    explicit CSelectDlg(CWnd* parent = nullptr);

    int m_nThumbWidth = 0; // with the height, 0: fit to the cell
    int m_nThumbHeight = 0;

protected:
    bool AlternateCells() const override { return true; }
    bool NameBand() const override { return true; }
    Gdiplus::RectF PictureRect(const Gdiplus::RectF& p) const override;
    void NotifyItemClick() override;
};

// The drop-down picker (template 360, popup). The item click goes to
// m_hNotifyWnd.
class CSelectDlg_Modal : public CSelectDlgBase {
public:
    explicit CSelectDlg_Modal(CWnd* parent = nullptr);

    HWND m_hNotifyWnd = nullptr;

protected:
    void CountFromLists() override;
    bool AlternateCells() const override { return false; }
    bool NameBand() const override { return false; }
    UINT NameFormat() const override;
    void NotifyItemClick() override;
};
