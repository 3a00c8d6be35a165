// The class library's wrappers of the common controls: CImageList,
// CHeaderCtrl, CListCtrl, CTreeCtrl, CToolTipCtrl, and CRectTracker (a
// rubber band and a resizable rectangle drawn with XOR on a window).
//
// - The wrappers are thin: each member sends the control's message.
// - Owner draw is reflected: WM_DRAWITEM from a control whose object
//   overrides DrawItem runs it; otherwise the parent's map sees it.
#pragma once

#include "Platform/Afx/AfxBasicControls.h"
#include "Platform/Afx/AfxWin.h"
#include "Platform/Kernel/AfxColl.h"
#include "Platform/Window/CommCtrl.h"

#include <memory>

// The object of a control window as a T: its own when it has one of that
// class, else `spare` (kept by the caller) pointed at the window.
template <class T> T* ControlObject(HWND window, std::unique_ptr<T>& spare)
{
    // Lets callers pass the result of a message straight in: no header or no running edit becomes
    // a null object.
    if (!window)
        return nullptr;
    // The cast yields null both for a window without an object and for one whose object is of
    // another class; either case goes on to the spare.
    if (T* own = dynamic_cast<T*>(CWnd::FromHandlePermanent(window)))
        return own;
    // Made on first use and then kept, so repeated calls do not allocate again.
    if (!spare)
        spare = std::make_unique<T>();
    // The spare follows the latest window. A pointer from an earlier call then refers to the new
    // window too, so fetch it again rather than keep it.
    spare->m_hWnd = window;
    return spare.get();
}

// Reflected WM_MEASUREITEM to a control's MeasureItem.
#define ON_WM_MEASUREITEM_REFLECT()                                                                                    \
    {                                                                                                                  \
        WM_REFLECT_BASE + WM_MEASUREITEM, 0, 0, 0,                                                                     \
            AFX_THUNK(self->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)); return TRUE;)                  \
    }                                                                                                                  \
    ,

// Wraps an image list that it either owns or borrows. Attach, and Create through it, make it the
// owner; FromHandle gives borrowed wrappers. Only an owned list is destroyed with the object.
class CImageList {
public:
    CImageList() = default;
    ~CImageList() { DeleteImageList(); }
    // Copying is ruled out because two owners of one handle would both destroy it.
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    // A temporary wrapper for a list the object does not own.
    static CImageList* FromHandle(HIMAGELIST list);
    // Images are cx by cy pixels. The list has room for initial images and gains room for grow
    // more when it is full.
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // Images cx wide cut from a bitmap resource of the current resource
    // module, masked by one colour (CLR_NONE: no mask).
    BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
    // Looks in the current resource module first, then in the executable if that is another
    // module.
    BOOL Create(LPCSTR bitmapName, int cx, int grow, COLORREF mask);
    // Takes ownership on success. FALSE means that the handle was null or a list is already held,
    // and the caller keeps the handle.
    BOOL Attach(HIMAGELIST list);
    // The caller must destroy the returned list, if this object owned it.
    HIMAGELIST Detach();
    BOOL DeleteImageList();
    // May be null; the controls' SetImageList methods use it to pass the list on.
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    operator HIMAGELIST() const { return m_hImageList; }

    int Add(CBitmap* image, CBitmap* mask);
    int Add(CBitmap* image, COLORREF maskColour);
    // An index of -1 tells ImageList_ReplaceIcon to append. The result is the new image's index,
    // or -1 on failure.
    int Add(HICON icon) { return ImageList_ReplaceIcon(m_hImageList, -1, icon); }
    BOOL Replace(int index, CBitmap* image, CBitmap* mask);
    int Replace(int index, HICON icon) { return ImageList_ReplaceIcon(m_hImageList, index, icon); }
    // Images behind the removed one move down by one index, so stored indices have to follow. An
    // index of -1 removes them all.
    BOOL Remove(int index) { return ImageList_Remove(m_hImageList, index); }
    int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
    BOOL SetImageCount(UINT count) { return ImageList_SetImageCount(m_hImageList, count); }
    BOOL Draw(CDC* dc, int index, POINT at, UINT style);
    BOOL DrawEx(CDC* dc, int index, POINT at, SIZE size, COLORREF background, COLORREF foreground, UINT style);
    // CLR_NONE makes the images draw transparently through their masks. The previous colour is
    // returned.
    COLORREF SetBkColor(COLORREF colour) { return ImageList_SetBkColor(m_hImageList, colour); }
    COLORREF GetBkColor() const { return ImageList_GetBkColor(m_hImageList); }
    BOOL GetImageInfo(int index, IMAGEINFO* info) const { return ImageList_GetImageInfo(m_hImageList, index, info); }
    // Makes a new icon, which the caller has to destroy.
    HICON ExtractIcon(int index) { return ImageList_GetIcon(m_hImageList, index, ILD_NORMAL); }

    // The drag image (one at a time, see ImageList_BeginDrag).
    BOOL BeginDrag(int index, CPoint hotspot) { return ImageList_BeginDrag(m_hImageList, index, hotspot.x, hotspot.y); }
    // Comes after BeginDrag and is paired with DragLeave; EndDrag finishes the whole drag. The
    // point counts from the window's upper left corner, not its client area, or from the screen's
    // when lock is null.
    static BOOL DragEnter(CWnd* lock, CPoint point)
    {
        return ImageList_DragEnter(lock ? lock->GetSafeHwnd() : nullptr, point.x, point.y);
    }
    static BOOL DragMove(CPoint point) { return ImageList_DragMove(point.x, point.y); }
    // Hide the drag image before repainting beneath it and show it afterwards, or traces of it
    // stay on the window.
    static BOOL DragShowNolock(BOOL show) { return ImageList_DragShowNolock(show); }
    static BOOL DragLeave(CWnd* lock) { return ImageList_DragLeave(lock ? lock->GetSafeHwnd() : nullptr); }
    static void EndDrag() { ImageList_EndDrag(); }

    // Public, so it can be set directly. That does not change m_owned, which is how FromHandle
    // borrows a list.
    HIMAGELIST m_hImageList = nullptr;

private:
    // True only after a successful Attach, and cleared by Detach and DeleteImageList.
    bool m_owned = false;
};

// Most members pass an index in wParam and a structure in lParam. The structure's mask has to say
// which fields are to be read or written.
class CHeaderCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
    // The caller sets the mask, and for text also the buffer and its size, before the call.
    BOOL GetItem(int index, HDITEM* item) const
    {
        return static_cast<BOOL>(SendMessage(HDM_GETITEM, index, reinterpret_cast<LPARAM>(item)));
    }
    BOOL SetItem(int index, HDITEM* item)
    {
        return static_cast<BOOL>(SendMessage(HDM_SETITEM, index, reinterpret_cast<LPARAM>(item)));
    }
    // Returns the new heading's index, or -1 on failure.
    int InsertItem(int index, HDITEM* item)
    {
        return static_cast<int>(SendMessage(HDM_INSERTITEM, index, reinterpret_cast<LPARAM>(item)));
    }
    BOOL DeleteItem(int index) { return static_cast<BOOL>(SendMessage(HDM_DELETEITEM, index)); }
    BOOL GetItemRect(int index, LPRECT rect) const
    {
        return static_cast<BOOL>(SendMessage(HDM_GETITEMRECT, index, reinterpret_cast<LPARAM>(rect)));
    }
    // The caller supplies both pointers in the structure: the rectangle to lay out in, and the
    // WINDOWPOS that receives the header's place.
    BOOL Layout(HDLAYOUT* layout)
    {
        return static_cast<BOOL>(SendMessage(HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(layout)));
    }
    // The point goes in through info, which also receives the flags and the index; the return
    // value is -1 off the headings.
    int HitTest(HDHITTESTINFO* info)
    {
        return static_cast<int>(SendMessage(HDM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
    }
    // Headings can be dragged into another order without changing their index; this turns a place
    // from the left into an index.
    int OrderToIndex(int order) const { return static_cast<int>(SendMessage(HDM_ORDERTOINDEX, order)); }
    // The array must have room for count entries, and count should match GetItemCount.
    BOOL GetOrderArray(int* order, int count) const
    {
        return static_cast<BOOL>(SendMessage(HDM_GETORDERARRAY, count, reinterpret_cast<LPARAM>(order)));
    }
    // Takes its arguments in the opposite order to GetOrderArray.
    BOOL SetOrderArray(int count, int* order)
    {
        return static_cast<BOOL>(SendMessage(HDM_SETORDERARRAY, count, reinterpret_cast<LPARAM>(order)));
    }
    CImageList* SetImageList(CImageList* list);
    CImageList* GetImageList() const;

    // Draws an HDF_OWNERDRAW heading; the default leaves it to the parent.
    virtual void DrawItem(LPDRAWITEMSTRUCT item);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    // Set by the default DrawItem and cleared before each WM_DRAWITEM, so it describes the latest
    // draw only.
    bool m_drawItemUnhandled = false;
};

// Rows and columns are held by the control, and most members turn into one message. Column 0 is
// the item itself; subitems count from 1.
class CListCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Declaring this name hides the versions in CWnd, which the using line below brings back.
    BOOL CreateEx(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::CreateEx;

    COLORREF GetBkColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETBKCOLOR)); }
    BOOL SetBkColor(COLORREF colour)
    {
        return static_cast<BOOL>(SendMessage(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(colour)));
    }
    COLORREF GetTextColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETTEXTCOLOR)); }
    BOOL SetTextColor(COLORREF colour)
    {
        return static_cast<BOOL>(SendMessage(LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(colour)));
    }
    COLORREF GetTextBkColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETTEXTBKCOLOR)); }
    BOOL SetTextBkColor(COLORREF colour)
    {
        return static_cast<BOOL>(SendMessage(LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(colour)));
    }
    CImageList* GetImageList(int kind) const;
    CImageList* SetImageList(CImageList* list, int kind);
    DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
    // The zero in wParam means that no mask applies: the whole set of extended styles is replaced.
    // To add one, pass GetExtendedStyle() combined with it. The previous set is returned.
    DWORD SetExtendedStyle(DWORD style)
    {
        return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, style));
    }
    CHeaderCtrl* GetHeaderCtrl() const;

    int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
    // For an ordinary list this just reserves memory ahead of many insertions; for an
    // LVS_OWNERDATA list it sets the number of rows.
    void SetItemCount(int count) { SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(count)); }
    // The structure goes both ways: mask, iItem and iSubItem choose what to read, and the control
    // fills in the rest.
    BOOL GetItem(LVITEM* item) const
    {
        return static_cast<BOOL>(SendMessage(LVM_GETITEM, 0, reinterpret_cast<LPARAM>(item)));
    }
    BOOL SetItem(const LVITEM* item)
    {
        return static_cast<BOOL>(SendMessage(LVM_SETITEM, 0, reinterpret_cast<LPARAM>(item)));
    }
    BOOL SetItem(int item, int subItem, UINT mask, LPCTSTR text, int image, UINT state, UINT stateMask, LPARAM lParam);
    // Returns the index the item really got, which in a sorting list can differ from the one asked
    // for. Use it for later calls; -1 means failure.
    int InsertItem(const LVITEM* item)
    {
        return static_cast<int>(SendMessage(LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(item)));
    }
    int InsertItem(int item, LPCTSTR text);
    int InsertItem(int item, LPCTSTR text, int image);
    int InsertItem(UINT mask, int item, LPCTSTR text, UINT state, UINT stateMask, int image, LPARAM lParam);
    // The items behind move down by one, so a loop that deletes by index should run from the last
    // to the first.
    BOOL DeleteItem(int item) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(item))); }
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
    CString GetItemText(int item, int subItem) const;
    int GetItemText(int item, int subItem, LPTSTR text, int length) const;
    BOOL SetItemText(int item, int subItem, LPCTSTR text);
    DWORD_PTR GetItemData(int item) const;
    BOOL SetItemData(int item, DWORD_PTR data);
    // Bits outside mask come back as 0.
    UINT GetItemState(int item, UINT mask) const
    {
        return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(item), mask));
    }
    BOOL SetItemState(int item, UINT state, UINT mask);
    BOOL SetItemState(int item, LVITEM* state)
    {
        return static_cast<BOOL>(
            SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(state)));
    }
    // The state image index sits in bits 12 to 15: 1 is an empty box, 2 a ticked one. 0x2000 >> 12
    // is 2, less 1 is 1, so TRUE. Without a state image, 0 - 1 wraps to a huge unsigned number and
    // gives FALSE.
    BOOL GetCheck(int item) const { return ((GetItemState(item, LVIS_STATEIMAGEMASK) >> 12) - 1) == 1; }
    BOOL SetCheck(int item, BOOL check = TRUE)
    {
        // Writes the state image index that GetCheck reads: 2 becomes 0x2000 and 1 becomes 0x1000.
        // The mask keeps selection and focus as they are.
        return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2U : 1U), LVIS_STATEIMAGEMASK);
    }
    // The search begins after item and leaves it out, so -1 starts with the first one. The result
    // is -1 when nothing matches.
    int GetNextItem(int item, int flags) const
    {
        return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(item), flags));
    }
    // Starts a walk over the selection; go on with GetNextSelectedItem while the position is not
    // null.
    POSITION GetFirstSelectedItemPosition() const;
    int GetNextSelectedItem(POSITION& position) const;
    UINT GetSelectedCount() const { return static_cast<UINT>(SendMessage(LVM_GETSELECTEDCOUNT)); }
    int GetSelectionMark() const { return static_cast<int>(SendMessage(LVM_GETSELECTIONMARK)); }
    // Moves the anchor of a shift selection, which does not select anything itself. The previous
    // anchor is returned, or -1.
    int SetSelectionMark(int item) { return static_cast<int>(SendMessage(LVM_SETSELECTIONMARK, 0, item)); }
    // The code is an LVIR_* value that picks the whole row, the icon or the label.
    BOOL GetItemRect(int item, LPRECT rect, UINT code) const;
    BOOL GetSubItemRect(int item, int subItem, int code, CRect& rect) const;
    int GetTopIndex() const { return static_cast<int>(SendMessage(LVM_GETTOPINDEX)); }
    int GetCountPerPage() const { return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE)); }
    BOOL GetOrigin(LPPOINT point) const
    {
        return static_cast<BOOL>(SendMessage(LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(point)));
    }
    int GetStringWidth(LPCTSTR text) const
    {
        return static_cast<int>(SendMessage(LVM_GETSTRINGWIDTH, 0, reinterpret_cast<LPARAM>(text)));
    }
    BOOL EnsureVisible(int item, BOOL partialOk)
    {
        return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(item), partialOk));
    }
    BOOL Scroll(CSize size)
    {
        return static_cast<BOOL>(SendMessage(LVM_SCROLL, static_cast<WPARAM>(size.cx), size.cy));
    }
    BOOL RedrawItems(int first, int last)
    {
        return static_cast<BOOL>(SendMessage(LVM_REDRAWITEMS, static_cast<WPARAM>(first), last));
    }
    BOOL Update(int item) { return static_cast<BOOL>(SendMessage(LVM_UPDATE, static_cast<WPARAM>(item))); }
    // The search starts behind start, so -1 covers the list from its first item. The result is -1
    // when nothing is found.
    int FindItem(LVFINDINFO* find, int start = -1) const
    {
        return static_cast<int>(SendMessage(LVM_FINDITEM, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(find)));
    }
    int HitTest(LVHITTESTINFO* info) const
    {
        return static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
    }
    int HitTest(CPoint point, UINT* flags = nullptr) const;
    // Differs from HitTest in that it also stores the column in info->iSubItem.
    int SubItemHitTest(LVHITTESTINFO* info)
    {
        return static_cast<int>(SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(info)));
    }
    // The callback is given the lParam values of two items, not their indices, so each item needs
    // data that identifies it. The data argument reaches it as the third parameter.
    BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data)
    {
        return static_cast<BOOL>(SendMessage(LVM_SORTITEMS, data, reinterpret_cast<LPARAM>(compare)));
    }
    // A new image list (the caller's to delete) with the item's label.
    CImageList* CreateDragImage(int item, LPPOINT upperLeft);
    // Starts editing the item's label (LVS_EDITLABELS lists start it on a
    // second click too); the editor while an edit runs, else null.
    CEdit* EditLabel(int item);
    CEdit* GetEditControl() const;
    // Here the callback is given the current indices of the two items, so they can be compared by
    // their texts without any item data.
    BOOL SortItemsEx(PFNLVCOMPARE compare, DWORD_PTR data)
    {
        return static_cast<BOOL>(SendMessage(LVM_SORTITEMSEX, data, reinterpret_cast<LPARAM>(compare)));
    }

    int InsertColumn(int column, const LVCOLUMN* info)
    {
        return static_cast<int>(
            SendMessage(LVM_INSERTCOLUMN, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(info)));
    }
    // Width and subitem are optional: -1 leaves either one to the control. The result is the new
    // column's index, or -1.
    int InsertColumn(int column, LPCTSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    BOOL DeleteColumn(int column)
    {
        return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(column)));
    }
    // As with GetItem, the caller's mask chooses the fields to fill.
    BOOL GetColumn(int column, LVCOLUMN* info) const
    {
        return static_cast<BOOL>(
            SendMessage(LVM_GETCOLUMN, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(info)));
    }
    BOOL SetColumn(int column, const LVCOLUMN* info)
    {
        return static_cast<BOOL>(
            SendMessage(LVM_SETCOLUMN, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(info)));
    }
    int GetColumnWidth(int column) const
    {
        return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column)));
    }
    BOOL SetColumnWidth(int column, int width)
    {
        // The width travels in the low word of lParam, so just its low 16 bits are sent.
        return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(width, 0)));
    }

    // Draws an LVS_OWNERDRAWFIXED row; the default leaves it to the parent.
    virtual void DrawItem(LPDRAWITEMSTRUCT item);
    // Offers WM_DRAWITEM to DrawItem first, and passes it to CWnd when the default version ran.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    bool m_drawItemUnhandled = false;
    // Stands in for a header window that has no CHeaderCtrl of its own. Mutable because the const
    // GetHeaderCtrl creates it on demand.
    mutable std::unique_ptr<CHeaderCtrl> m_headerObject;
    // The same for the label editor; EditLabel and GetEditControl share it.
    mutable std::unique_ptr<CEdit> m_editObject;
};

// Items are named by HTREEITEM handles rather than indices. A handle stays the same while other
// items come and go, and ends with its own item.
class CTreeCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    UINT GetCount() const { return static_cast<UINT>(SendMessage(TVM_GETCOUNT)); }
    UINT GetIndent() const { return static_cast<UINT>(SendMessage(TVM_GETINDENT)); }
    void SetIndent(UINT indent) { SendMessage(TVM_SETINDENT, indent); }
    CImageList* GetImageList(int kind) const;
    CImageList* SetImageList(CImageList* list, int kind);
    UINT GetVisibleCount() const { return static_cast<UINT>(SendMessage(TVM_GETVISIBLECOUNT)); }
    SHORT GetItemHeight() const { return static_cast<SHORT>(SendMessage(TVM_GETITEMHEIGHT)); }
    // Returns the previous height. A height of -1 restores the default.
    SHORT SetItemHeight(SHORT height)
    {
        return static_cast<SHORT>(SendMessage(TVM_SETITEMHEIGHT, static_cast<WPARAM>(height)));
    }
    COLORREF GetBkColor() const { return static_cast<COLORREF>(SendMessage(TVM_GETBKCOLOR)); }
    // Returns the previous colour, unlike the list view's setter, which reports success.
    COLORREF SetBkColor(COLORREF colour)
    {
        return static_cast<COLORREF>(SendMessage(TVM_SETBKCOLOR, 0, static_cast<LPARAM>(colour)));
    }
    COLORREF GetTextColor() const { return static_cast<COLORREF>(SendMessage(TVM_GETTEXTCOLOR)); }
    COLORREF SetTextColor(COLORREF colour)
    {
        return static_cast<COLORREF>(SendMessage(TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(colour)));
    }

    // The named walks below all come here, differing just in the TVGN_* code. Null means there is
    // no such item and ends a walk.
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const
    {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    // This query and others that pass null concern the tree as a whole, so there is no item to
    // start from.
    HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
    // Visible here means not hidden by a collapsed parent; the item may still be scrolled out of
    // view.
    HTREEITEM GetNextVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXTVISIBLE); }
    HTREEITEM GetPrevVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUSVISIBLE); }
    HTREEITEM GetLastVisibleItem() const { return GetNextItem(nullptr, TVGN_LASTVISIBLE); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    HTREEITEM GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    BOOL ItemHasChildren(HTREEITEM item) const;

    // The caller's mask and hItem choose what is read, and the control fills in the rest.
    BOOL GetItem(TVITEM* item) const
    {
        return static_cast<BOOL>(SendMessage(TVM_GETITEM, 0, reinterpret_cast<LPARAM>(item)));
    }
    BOOL SetItem(TVITEM* item)
    {
        return static_cast<BOOL>(SendMessage(TVM_SETITEM, 0, reinterpret_cast<LPARAM>(item)));
    }
    BOOL SetItem(HTREEITEM item, UINT mask, LPCTSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                 LPARAM lParam);
    // An item that cannot be read gives an empty string.
    CString GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, LPCTSTR text);
    BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
    BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
    UINT GetItemState(HTREEITEM item, UINT mask) const
    {
        return static_cast<UINT>(SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), mask));
    }
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
    DWORD_PTR GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const;
    // Reads bits 12 to 15 as CListCtrl::GetCheck does: 0x2000 >> 12 is 2, a ticked box; 1 is an
    // empty one and 0 means no box.
    BOOL GetCheck(HTREEITEM item) const { return (GetItemState(item, TVIS_STATEIMAGEMASK) >> 12) == 2; }
    BOOL SetCheck(HTREEITEM item, BOOL check = TRUE)
    {
        // Sends 0x2000 for a tick and 0x1000 for an empty box, with a mask that leaves the other
        // state bits alone.
        return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2U : 1U), TVIS_STATEIMAGEMASK);
    }

    HTREEITEM InsertItem(LPTVINSERTSTRUCT insert)
    {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(insert)));
    }
    // The result is the new item's handle, to be passed as parent for items beneath it, or null on
    // failure.
    HTREEITEM InsertItem(UINT mask, LPCTSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                         LPARAM lParam, HTREEITEM parent, HTREEITEM after);
    HTREEITEM InsertItem(LPCTSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(LPCTSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST);
    // Removes the item's whole subtree too, so handles to anything beneath it are no longer valid.
    BOOL DeleteItem(HTREEITEM item)
    {
        return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)));
    }
    // Deleting TVI_ROOT is the control's own way of emptying the tree.
    BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
    // The code is a TVE_* value, so despite the name this also collapses or toggles an item.
    BOOL Expand(HTREEITEM item, UINT code)
    {
        return static_cast<BOOL>(SendMessage(TVM_EXPAND, code, reinterpret_cast<LPARAM>(item)));
    }
    // The code decides what is meant: the selection itself, the drop highlight or the first
    // visible line. Null clears the selection or the highlight.
    BOOL Select(HTREEITEM item, UINT code)
    {
        return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    BOOL SelectItem(HTREEITEM item) { return Select(item, TVGN_CARET); }
    // Marks the item under a drag without moving the real selection, which GetSelectedItem goes on
    // returning. Pass null when the drag ends.
    BOOL SelectDropTarget(HTREEITEM item) { return Select(item, TVGN_DROPHILITE); }
    BOOL SelectSetFirstVisible(HTREEITEM item) { return Select(item, TVGN_FIRSTVISIBLE); }
    HTREEITEM HitTest(CPoint point, UINT* flags = nullptr) const;
    HTREEITEM HitTest(TVHITTESTINFO* info) const
    {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
    }
    BOOL EnsureVisible(HTREEITEM item)
    {
        return static_cast<BOOL>(SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item)));
    }
    // A new image list (the caller's to delete) with the item's label.
    CImageList* CreateDragImage(HTREEITEM item);
    // Starts an edit of the label and returns its editor, or null if none started.
    CEdit* EditLabel(HTREEITEM item);
    CEdit* GetEditControl() const;
    // TRUE drops the text typed so far, FALSE keeps it.
    BOOL EndEditLabelNow(BOOL cancel) { return static_cast<BOOL>(SendMessage(TVM_ENDEDITLABELNOW, cancel)); }
    // Sorts the direct children of item by their texts.
    BOOL SortChildren(HTREEITEM item)
    {
        return static_cast<BOOL>(SendMessage(TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(item)));
    }
    // The structure names the parent and the callback, which is given the lParam values of two
    // items and the structure's own lParam.
    BOOL SortChildrenCB(LPTVSORTCB sort)
    {
        return static_cast<BOOL>(SendMessage(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(sort)));
    }

private:
    // Used when the label editor has no CEdit of its own, and pointed at the current editor on
    // each request.
    mutable std::unique_ptr<CEdit> m_editObject;
};

// Holds a set of tools, each found again by its window and id, so the calls that change or remove
// one need the pair it was added with.
class CToolTipCtrl : public CWnd {
public:
    // The parent owns the popup window; style is added to WS_POPUP.
    BOOL Create(CWnd* parent, DWORD style = 0);

    // A tool for a whole window (id 0) or for a rectangle of it (the
    // client area without one); the window is subclassed so that the tip
    // sees its mouse messages.
    BOOL AddTool(CWnd* window, LPCTSTR text = LPSTR_TEXTCALLBACK, LPCRECT rect = nullptr, UINT_PTR id = 0);
    void DelTool(CWnd* window, UINT_PTR id = 0);
    // Changes the text of a tool that was added before; it does not add one.
    void UpdateTipText(LPCTSTR text, CWnd* window, UINT_PTR id = 0);
    void Activate(BOOL activate) { SendMessage(TTM_ACTIVATE, activate); }
    // Needed for windows that are not subclassed, where the tip would not see the mouse. AddTool
    // asks for subclassing, so its tools do without.
    void RelayEvent(LPMSG msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
    // Sets the initial, reshow and display times together, in proportion to one value; the other
    // overload sets a single one. Times are in milliseconds.
    void SetDelayTime(UINT delay) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, MAKELPARAM(delay, 0)); }
    void SetDelayTime(DWORD which, int delay) { SendMessage(TTM_SETDELAYTIME, which, MAKELPARAM(delay, 0)); }
    int GetDelayTime(DWORD which) const { return static_cast<int>(SendMessage(TTM_GETDELAYTIME, which)); }
    // A width also makes the tip break its text into lines, while -1 allows any width. The
    // previous width is returned.
    int SetMaxTipWidth(int width) { return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, width)); }
    void SetTipBkColor(COLORREF colour) { SendMessage(TTM_SETTIPBKCOLOR, colour); }
    void SetTipTextColor(COLORREF colour) { SendMessage(TTM_SETTIPTEXTCOLOR, colour); }
    int GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
    void Pop() { SendMessage(TTM_POP); }
    void Update() { SendMessage(TTM_UPDATE); }

private:
    // Fills in the size and identity of a tool, leaving text and rectangle to the caller.
    void FillInToolInfo(TOOLINFO& info, CWnd* window, UINT_PTR id) const;
};

// A rectangle the user moves and resizes with the mouse, or a rubber band
// the user drags out. Tracking captures the mouse and runs a message loop
// until the button is released (TRUE) or the drag is cancelled with
// Escape, the right button or a lost capture (FALSE).
class CRectTracker {
public:
    // The values are separate bits, so they can be combined in m_nStyle: solidLine | resizeInside
    // is 1 | 8 = 9.
    enum StyleFlags {
        solidLine = 1,
        dottedLine = 2,
        hatchedBorder = 4,
        resizeInside = 8,
        resizeOutside = 16,
        hatchInside = 32,
    };
    // Corners are 0 to 3 and edges 4 to 7, both clockwise from the top. hitTopLeft is 0, so
    // compare with hitNothing instead of testing for zero.
    enum TrackerHit {
        hitNothing = -1,
        hitTopLeft = 0,
        hitTopRight = 1,
        hitBottomRight = 2,
        hitBottomLeft = 3,
        hitTop = 4,
        hitRight = 5,
        hitBottom = 6,
        hitLeft = 7,
        hitMiddle = 8,
    };

    CRectTracker() = default;
    // The rectangle is copied, so the caller's may go away afterwards; the pointer is dereferenced
    // and must not be null.
    CRectTracker(LPCRECT rect, UINT style) : m_rect(*rect), m_nStyle(style) { }
    virtual ~CRectTracker() = default;

    void Draw(CDC* dc) const;
    void GetTrueRect(LPRECT rect) const;
    BOOL SetCursor(CWnd* window, UINT hitTest) const;
    BOOL Track(CWnd* window, CPoint point, BOOL allowInvert = FALSE, CWnd* clipTo = nullptr);
    // Inverting is allowed by default here, unlike in Track, so a band may be drawn out in any
    // direction from its starting point.
    BOOL TrackRubberBand(CWnd* window, CPoint point, BOOL allowInvert = TRUE);
    int HitTest(CPoint point) const;
    int NormalizeHit(int hit) const;

    virtual void DrawTrackerRect(LPCRECT rect, CWnd* clipTo, CDC* dc, CWnd* window);
    // Does nothing by default, leaving the rectangle as it is. It takes a pointer, so an override
    // can change the rectangle in place.
    virtual void AdjustRect(int handle, LPRECT rect) { }
    // An empty hook for derived classes; the old rectangle comes as its argument.
    virtual void OnChangedRect(const CRect& oldRect) { }
    virtual UINT GetHandleMask() const;

    CRect m_rect;
    // In pixels, width then height; public, so a program can change it before tracking.
    CSize m_sizeMin{4, 4};
    int m_nHandleSize = 7;
    // A combination of StyleFlags. The default constructor leaves it at 0, with no line, border or
    // handle style chosen.
    UINT m_nStyle = 0;

protected:
    BOOL TrackHandle(int handle, CWnd* window, CPoint point, CWnd* clipTo);
    void GetHandleRect(int handle, CRect* rect) const;
    int HitTestHandles(CPoint point) const;

    BOOL m_bAllowInvert = FALSE;
    CRect m_rectLast;
    CSize m_sizeLast;
    BOOL m_bErase = FALSE;
    BOOL m_bFinalErase = FALSE;
};
