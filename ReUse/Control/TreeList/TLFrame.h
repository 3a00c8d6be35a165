// The frame of a tree list: takes over a placeholder control of a dialog
// and holds the tree list, its column header and two skin scroll bars as
// its children. It lays them out on WM_SIZE, sorts the tree (descending)
// when a heading is clicked, follows column-width changes and passes every
// other notification of its children on to the dialog as WM_NOTIFY.
#pragma once

#include "ReUse/Control/SkinList/SkinHorizontalScrollbar.h"
#include "ReUse/Control/SkinList/SkinVerticleScrollbar.h"
#include "ReUse/Control/TreeList/NewTreeListCtrl.h"

// The window class a dialog template names to hold a frame as a custom control.
#define TLFRAME_CLASSNAME "VESKORTREELISTCTRL"

class CTLFrame : public CWnd {
public:
    enum ChildId : UINT { kHeaderId = 370, kTreeId = 373, kBarId = 0xFFFF };
    static constexpr int kBarThickness = 12;
    static constexpr int kTreeMargin = 14; // the tree stops this far from the right and bottom edges

    CTLFrame() = default;
    ~CTLFrame() override;

    // Takes over the dialog's control `id`, gives the tree m_imageList and
    // moves the frame to `rect` (dialog client coordinates).
    BOOL AttachToDlgItem(UINT id, CWnd* dialog, const CRect& rect);
    // Subclasses the parent's control `id` and creates the children;
    // FALSE, with nothing created, when there is no such control.
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    // Registers TLFRAME_CLASSNAME; the class atom, 0 on failure.
    static ATOM RegisterWndClass();

    void PositionScrollBars(BOOL fullHeight);
    // Sorts the children of `item` and of each following sibling that has
    // children, recursively down the tree.
    void SortAll(int column, BOOL ascending, HTREEITEM item);
    BOOL HasVerticalRange() const;
    // The smallest multiple of `width` greater than `total`.
    static int RoundUpWidth(int total, int width);

    CNewTreeListCtrl m_tree;
    CSkinVerticleScrollbar m_wndVertBar;
    CSkinHorizontalScrollbar m_wndHorzBar;
    CImageList m_imageList;
    // Header image list: bitmap resource, image width, grow count, mask colour, unused.
    int m_headerImage[5] = {0, 0, 0, 0, 0};
    // Tree image list: bitmap resource, image width, grow count, mask colour, list kind.
    int m_treeImage[5] = {0, 0, 0, 0, 0};

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);

    DECLARE_MESSAGE_MAP()

private:
    void CreateChildren();
    void OnColumnWidthChanged();
};
