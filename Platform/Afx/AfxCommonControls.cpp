// The class library's common-control wrappers.
#include "Platform/Afx/AfxCommonControls.h"

#include "Platform/Resource/WinResource.h"

#include <cstring>
#include <map>
#include <memory>

// ------------------------------------------------------------- CImageList

CImageList* CImageList::FromHandle(HIMAGELIST list)
{
    // Null in gives null out, so the controls' GetImageList and SetImageList return null where
    // there is no list.
    if (!list)
        return nullptr;
    // One wrapper per list for the life of the process; wrappers never own.
    static std::map<HIMAGELIST, std::unique_ptr<CImageList>> wrappers;
    // The lookup adds an empty slot for a handle not seen before. Later calls with that handle
    // find the same wrapper, so callers get a stable pointer and must not delete it.
    auto& wrapper = wrappers[list];
    if (!wrapper) {
        wrapper = std::make_unique<CImageList>();
        // Set directly rather than through Attach, which would mark the list as owned and have the
        // wrapper destroy it.
        wrapper->m_hImageList = list;
    }
    return wrapper.get();
}

// A failed ImageList_Create yields null, which Attach turns into FALSE. The object must be empty
// beforehand, since Attach also refuses a second list.
BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow)
{
    return Attach(ImageList_Create(cx, cy, flags, initial, grow));
}

BOOL CImageList::Attach(HIMAGELIST list)
{
    // Overwriting a held handle would lose track of that list, so Detach or DeleteImageList has to
    // come first.
    if (!list || m_hImageList)
        return FALSE;
    m_hImageList = list;
    m_owned = true;
    return TRUE;
}

// Hands the list to the caller: with the handle and the ownership flag cleared, the destructor
// finds nothing to destroy.
HIMAGELIST CImageList::Detach()
{
    HIMAGELIST list = m_hImageList;
    m_hImageList = nullptr;
    m_owned = false;
    return list;
}

// Also run by the destructor. The object is empty afterwards and can take a new list; calling it
// again returns FALSE.
BOOL CImageList::DeleteImageList()
{
    if (!m_hImageList)
        return FALSE;
    // A list that is not owned is merely let go, which counts as success.
    const BOOL done = m_owned ? ImageList_Destroy(m_hImageList) : TRUE;
    m_hImageList = nullptr;
    m_owned = false;
    return done;
}

// Either bitmap pointer may be null and is then passed on as a null handle; the mask is null for
// lists without one. The result is the index of the first new image, or -1.
int CImageList::Add(CBitmap* image, CBitmap* mask)
{
    return ImageList_Add(m_hImageList, image ? HBITMAP(*image) : nullptr, mask ? HBITMAP(*mask) : nullptr);
}

// Derives the mask from the picture: pixels of maskColour become transparent.
int CImageList::Add(CBitmap* image, COLORREF maskColour)
{
    return ImageList_AddMasked(m_hImageList, image ? HBITMAP(*image) : nullptr, maskColour);
}

BOOL CImageList::Replace(int index, CBitmap* image, CBitmap* mask)
{
    return ImageList_Replace(m_hImageList, index, image ? HBITMAP(*image) : nullptr, mask ? HBITMAP(*mask) : nullptr);
}

// Draws at the image's own size; DrawEx below can draw a part of it and override the colours.
BOOL CImageList::Draw(CDC* dc, int index, POINT at, UINT style)
{
    return dc ? ImageList_Draw(m_hImageList, index, dc->GetSafeHdc(), at.x, at.y, style) : FALSE;
}

BOOL CImageList::DrawEx(CDC* dc, int index, POINT at, SIZE size, COLORREF background, COLORREF foreground, UINT style)
{
    // A size of 0 by 0 draws the whole image.
    return dc ? ImageList_DrawEx(m_hImageList, index, dc->GetSafeHdc(), at.x, at.y, size.cx, size.cy, background,
                                 foreground, style)
              : FALSE;
}

namespace {

// Shared by the Create methods below. The window text is empty and the style is passed on as
// given, whereas CBasicControl::CreateControl adds WS_CHILD.
BOOL CreateControl(CWnd& control, LPCSTR className, DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return control.CreateEx(exStyle, className, "", style, rect, parent, id);
}

// Runs the control's DrawItem for its own WM_DRAWITEM; false when the
// class left it unhandled (the parent's map then gets it).
template <class Control>
BOOL ReflectDrawItem(Control& control, bool& unhandled, UINT message, LPARAM lParam, LRESULT* result)
{
    if (message != WM_DRAWITEM)
        return FALSE;
    // Must be cleared before each draw, or a mark left by an earlier message would make a handled
    // one look unhandled.
    unhandled = false;
    control.DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    // The flag is set only when the class's default DrawItem ran, either directly or from an
    // override that called it.
    if (unhandled)
        return FALSE;
    if (result)
        *result = TRUE;
    return TRUE;
}

} // namespace

// ------------------------------------------------------------ CHeaderCtrl

BOOL CHeaderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(*this, WC_HEADER, 0, style, rect, parent, id);
}

// Returns the list used before, or null. A null argument removes the current list; the control
// does not take over the caller's object.
CImageList* CHeaderCtrl::SetImageList(CImageList* list)
{
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        SendMessage(HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list ? list->GetSafeHandle() : nullptr))));
}

CImageList* CHeaderCtrl::GetImageList() const
{
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(HDM_GETIMAGELIST)));
}

// Draws nothing and records that fact for ReflectDrawItem. An override that calls this version
// therefore hands the item back to the parent.
void CHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT) { m_drawItemUnhandled = true; }

BOOL CHeaderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (ReflectDrawItem(*this, m_drawItemUnhandled, message, lParam, result))
        return TRUE;
    // Reached by a WM_DRAWITEM that DrawItem declined as well as by the other messages.
    return CWnd::OnChildNotify(message, wParam, lParam, result);
}

// -------------------------------------------------------------- CListCtrl

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(*this, WC_LISTVIEW, 0, style, rect, parent, id);
}

BOOL CListCtrl::CreateEx(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(*this, WC_LISTVIEW, exStyle, style, rect, parent, id);
}

// The kind is an LVSIL_* value, since a list view has separate lists for large icons, small icons
// and state images.
CImageList* CListCtrl::GetImageList(int kind) const
{
    return CImageList::FromHandle(
        reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, static_cast<WPARAM>(kind))));
}

// Replaces the list of one kind and returns the previous one of that kind, or null.
CImageList* CListCtrl::SetImageList(CImageList* list, int kind)
{
    return CImageList::FromHandle(
        reinterpret_cast<HIMAGELIST>(SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(kind),
                                                 reinterpret_cast<LPARAM>(list ? list->GetSafeHandle() : nullptr))));
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const
{
    HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
    // A header that the program has attached to its own CHeaderCtrl is returned as that object;
    // otherwise m_headerObject stands in for it.
    return ControlObject(header, m_headerObject);
}

// The mask decides which of the arguments count, so callers pass zeros for the fields they leave
// out of it.
BOOL CListCtrl::SetItem(int item, int subItem, UINT mask, LPCTSTR text, int image, UINT state, UINT stateMask,
                        LPARAM lParam)
{
    LVITEM info{};
    info.mask = mask;
    info.iItem = item;
    info.iSubItem = subItem;
    // LVITEM has a writable text pointer because the reading messages fill it; setting an item
    // only reads the text.
    info.pszText = const_cast<LPSTR>(text);
    info.iImage = image;
    info.state = state;
    info.stateMask = stateMask;
    info.lParam = lParam;
    return SetItem(&info);
}

// Just the text is marked as valid in the mask, so the zeros for image, state and data are
// ignored.
int CListCtrl::InsertItem(int item, LPCTSTR text) { return InsertItem(LVIF_TEXT, item, text, 0, 0, 0, 0); }

int CListCtrl::InsertItem(int item, LPCTSTR text, int image)
{
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, item, text, 0, 0, image, 0);
}

// iSubItem stays 0, as an insertion creates a row. The texts of further columns are set afterwards
// with SetItemText.
int CListCtrl::InsertItem(UINT mask, int item, LPCTSTR text, UINT state, UINT stateMask, int image, LPARAM lParam)
{
    LVITEM info{};
    info.mask = mask;
    info.iItem = item;
    info.pszText = const_cast<LPSTR>(text);
    info.state = state;
    info.stateMask = stateMask;
    info.iImage = image;
    info.lParam = lParam;
    return InsertItem(&info);
}

CString CListCtrl::GetItemText(int item, int subItem) const
{
    // Doubles the buffer until the text fits.
    for (int size = 256;; size *= 2) {
        std::string buffer(static_cast<size_t>(size), '\0');
        // The control cuts the text to size - 1 characters without saying so. A result of 255 with
        // a buffer of 256 may thus be a cut text and is read again with 512; 254 is known to be
        // complete.
        const int length = GetItemText(item, subItem, buffer.data(), size);
        // The doubling stops at 1 << 20 (1048576) characters, where the text is returned even if
        // it was cut.
        if (length < size - 1 || size >= (1 << 20))
            return CString(buffer.c_str(), length);
    }
}

// Returns the number of characters copied, without the terminating zero. No mask is needed,
// because LVM_GETITEMTEXT uses just the subitem, the pointer and the size.
int CListCtrl::GetItemText(int item, int subItem, LPTSTR text, int length) const
{
    LVITEM info{};
    info.iSubItem = subItem;
    info.pszText = text;
    info.cchTextMax = length;
    return static_cast<int>(SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&info)));
}

BOOL CListCtrl::SetItemText(int item, int subItem, LPCTSTR text)
{
    LVITEM info{};
    info.iSubItem = subItem;
    info.pszText = const_cast<LPSTR>(text);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&info)));
}

// A failed read also gives 0, so stored data of 0 cannot be told apart from a missing item.
DWORD_PTR CListCtrl::GetItemData(int item) const
{
    LVITEM info{};
    info.mask = LVIF_PARAM;
    info.iItem = item;
    return GetItem(&info) ? static_cast<DWORD_PTR>(info.lParam) : 0;
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data)
{
    return SetItem(item, 0, LVIF_PARAM, nullptr, 0, 0, 0, static_cast<LPARAM>(data));
}

// Changes just the bits in mask: state 0 with mask LVIS_SELECTED deselects the item and keeps its
// focus. An item of -1 applies the change to the whole list.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask)
{
    LVITEM info{};
    info.state = state;
    info.stateMask = mask;
    return SetItemState(item, &info);
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const
{
    // A POSITION holds the index plus one, so that item 0 does not look like null. With no
    // selection, -1 + 1 gives the null that ends the caller's loop.
    return reinterpret_cast<POSITION>(static_cast<INT_PTR>(GetNextItem(-1, LVNI_SELECTED) + 1));
}

// Returns the item at position and moves position on. With items 0 and 3 selected, the first
// position is 1; this returns 0 and leaves 4, then returns 3 and leaves null. The position must
// not be null on entry.
int CListCtrl::GetNextSelectedItem(POSITION& position) const
{
    const int item = static_cast<int>(reinterpret_cast<INT_PTR>(position)) - 1;
    // The search goes on from the current item before the caller acts on it, so deleting the
    // returned item shifts the index already stored here.
    position = reinterpret_cast<POSITION>(static_cast<INT_PTR>(GetNextItem(item, LVNI_SELECTED) + 1));
    return item;
}

BOOL CListCtrl::GetItemRect(int item, LPRECT rect, UINT code) const
{
    if (!rect)
        return FALSE;
    // The rectangle is input as well as output: LVM_GETITEMRECT reads the LVIR_* code from left
    // before filling in the result.
    rect->left = static_cast<LONG>(code);
    return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(rect)));
}

BOOL CListCtrl::GetSubItemRect(int item, int subItem, int code, CRect& rect) const
{
    // LVM_GETSUBITEMRECT expects the LVIR_* code in left and the column in top; both are
    // overwritten by the result.
    rect.left = code;
    rect.top = subItem;
    return static_cast<BOOL>(SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(item),
                                         reinterpret_cast<LPARAM>(static_cast<RECT*>(&rect))));
}

int CListCtrl::HitTest(CPoint point, UINT* flags) const
{
    LVHITTESTINFO info{};
    info.pt = point;
    // The result is -1 when the point is on no item. The flags then still tell where it lies, so
    // they are copied in both cases.
    const int item = HitTest(&info);
    if (flags)
        *flags = info.flags;
    return item;
}

int CListCtrl::InsertColumn(int column, LPCTSTR heading, int format, int width, int subItem)
{
    LVCOLUMN info{};
    info.mask = LVCF_TEXT | LVCF_FMT;
    info.pszText = const_cast<LPSTR>(heading);
    info.fmt = format;
    // A width of -1 means "not given": leaving LVCF_WIDTH out of the mask keeps the control from
    // reading cx.
    if (width != -1) {
        info.mask |= LVCF_WIDTH;
        info.cx = width;
    }
    // The same convention: InsertColumn(0, "Name") ends up with just LVCF_TEXT and LVCF_FMT in the
    // mask.
    if (subItem != -1) {
        info.mask |= LVCF_SUBITEM;
        info.iSubItem = subItem;
    }
    return InsertColumn(column, &info);
}

namespace {

CImageList* OwnedImageList(HIMAGELIST list)
{
    if (!list)
        return nullptr;
    auto* wrapper = new CImageList;
    // Attach cannot refuse here, as the list is not null and the wrapper is new. It marks the list
    // as owned, so deleting the wrapper destroys the list, unlike a wrapper from FromHandle.
    wrapper->Attach(list);
    return wrapper;
}

} // namespace

// The control also writes the image's starting position to upperLeft.
CImageList* CListCtrl::CreateDragImage(int item, LPPOINT upperLeft)
{
    return OwnedImageList(reinterpret_cast<HIMAGELIST>(
        SendMessage(LVM_CREATEDRAGIMAGE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(upperLeft))));
}

// Null when no edit was started. The editor belongs to the control and goes away with the edit, so
// the pointer is of use only until then.
CEdit* CListCtrl::EditLabel(int item)
{
    return ControlObject(reinterpret_cast<HWND>(SendMessage(LVM_EDITLABEL, static_cast<WPARAM>(item))), m_editObject);
}

// Shares m_editObject with EditLabel, so during one edit both return the same object.
CEdit* CListCtrl::GetEditControl() const
{
    return ControlObject(reinterpret_cast<HWND>(SendMessage(LVM_GETEDITCONTROL)), m_editObject);
}

void CListCtrl::DrawItem(LPDRAWITEMSTRUCT) { m_drawItemUnhandled = true; }

BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (ReflectDrawItem(*this, m_drawItemUnhandled, message, lParam, result))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, result);
}

// -------------------------------------------------------------- CTreeCtrl

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(*this, WC_TREEVIEW, 0, style, rect, parent, id);
}

CImageList* CTreeCtrl::GetImageList(int kind) const
{
    return CImageList::FromHandle(
        reinterpret_cast<HIMAGELIST>(SendMessage(TVM_GETIMAGELIST, static_cast<WPARAM>(kind))));
}

// The kind is a TVSIL_* value. The previous list of that kind is returned, or null.
CImageList* CTreeCtrl::SetImageList(CImageList* list, int kind)
{
    return CImageList::FromHandle(
        reinterpret_cast<HIMAGELIST>(SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(kind),
                                                 reinterpret_cast<LPARAM>(list ? list->GetSafeHandle() : nullptr))));
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const
{
    TVITEM info{};
    info.mask = TVIF_CHILDREN | TVIF_HANDLE;
    info.hItem = item;
    // A failed read counts as having no children.
    return GetItem(&info) && info.cChildren != 0;
}

// As in CListCtrl, the mask selects the arguments that count; the setters below fill the rest with
// zeros.
BOOL CTreeCtrl::SetItem(HTREEITEM item, UINT mask, LPCTSTR text, int image, int selectedImage, UINT state,
                        UINT stateMask, LPARAM lParam)
{
    TVITEM info{};
    info.mask = mask;
    info.hItem = item;
    info.pszText = const_cast<LPSTR>(text);
    info.iImage = image;
    info.iSelectedImage = selectedImage;
    info.state = state;
    info.stateMask = stateMask;
    info.lParam = lParam;
    return SetItem(&info);
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const
{
    // Grows the buffer in the same way as CListCtrl::GetItemText.
    for (int size = 256;; size *= 2) {
        std::string buffer(static_cast<size_t>(size), '\0');
        // Set up anew in each round, because every round has its own buffer and the control may
        // change the structure.
        TVITEM info{};
        info.mask = TVIF_TEXT | TVIF_HANDLE;
        info.hItem = item;
        info.pszText = buffer.data();
        info.cchTextMax = size;
        if (!GetItem(&info))
            return CString();
        // TVM_GETITEM reports success but no length, so the text has to be measured.
        const int length = static_cast<int>(std::strlen(buffer.c_str()));
        if (length < size - 1 || size >= (1 << 20))
            return CString(buffer.c_str(), length);
    }
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCTSTR text) { return SetItem(item, TVIF_TEXT, text, 0, 0, 0, 0, 0); }

// On failure both output arguments keep their old values.
BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const
{
    TVITEM info{};
    info.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    info.hItem = item;
    if (!GetItem(&info))
        return FALSE;
    image = info.iImage;
    selectedImage = info.iSelectedImage;
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage)
{
    return SetItem(item, TVIF_IMAGE | TVIF_SELECTEDIMAGE, nullptr, image, selectedImage, 0, 0, 0);
}

// Only the bits in mask change, which lets SetCheck alter the state image without touching
// selection or expansion.
BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask)
{
    return SetItem(item, TVIF_STATE, nullptr, 0, 0, state, mask, 0);
}

// As with the list view, 0 may be the stored value or a failed read.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const
{
    TVITEM info{};
    info.mask = TVIF_PARAM | TVIF_HANDLE;
    info.hItem = item;
    return GetItem(&info) ? static_cast<DWORD_PTR>(info.lParam) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data)
{
    return SetItem(item, TVIF_PARAM, nullptr, 0, 0, 0, 0, static_cast<LPARAM>(data));
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const
{
    if (!rect)
        return FALSE;
    *reinterpret_cast<HTREEITEM*>(rect) = item;
    // The item handle written over the start of the rectangle is how the message learns which item
    // is meant; the result then replaces it. The call fails for an item inside a collapsed parent.
    return static_cast<BOOL>(SendMessage(TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(rect)));
}

// The shorter overloads end here. The parent and the sibling to insert after sit outside the item
// part, so the mask does not cover them.
HTREEITEM CTreeCtrl::InsertItem(UINT mask, LPCTSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                                LPARAM lParam, HTREEITEM parent, HTREEITEM after)
{
    TVINSERTSTRUCT insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = mask;
    insert.item.pszText = const_cast<LPSTR>(text);
    insert.item.iImage = image;
    insert.item.iSelectedImage = selectedImage;
    insert.item.state = state;
    insert.item.stateMask = stateMask;
    insert.item.lParam = lParam;
    return InsertItem(&insert);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR text, HTREEITEM parent, HTREEITEM after)
{
    return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
}

// The two images differ in use: the second is shown while the item is selected.
HTREEITEM CTreeCtrl::InsertItem(LPCTSTR text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after)
{
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0, 0, parent, after);
}

CImageList* CTreeCtrl::CreateDragImage(HTREEITEM item)
{
    // The tree message takes the item in lParam, whereas the list view's version takes it in
    // wParam.
    return OwnedImageList(
        reinterpret_cast<HIMAGELIST>(SendMessage(TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(item))));
}

CEdit* CTreeCtrl::EditLabel(HTREEITEM item)
{
    return ControlObject(reinterpret_cast<HWND>(SendMessage(TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(item))),
                         m_editObject);
}

CEdit* CTreeCtrl::GetEditControl() const
{
    return ControlObject(reinterpret_cast<HWND>(SendMessage(TVM_GETEDITCONTROL)), m_editObject);
}

// Returns null when the point is on no item; flags then still describe the place.
HTREEITEM CTreeCtrl::HitTest(CPoint point, UINT* flags) const
{
    TVHITTESTINFO info{};
    info.pt = point;
    HTREEITEM item = HitTest(&info);
    if (flags)
        *flags = info.flags;
    return item;
}

// ----------------------------------------------------------- CToolTipCtrl

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style)
{
    // A tip is a popup, not a child, so that it can reach beyond its parent, which becomes its
    // owner. The size is 0 because the control sizes itself to the text when it shows.
    return CWnd::CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | style, 0, 0, 0, 0,
                          parent ? parent->GetSafeHwnd() : nullptr, nullptr);
}

// A tool is recognised by its hwnd and uId together. AddTool, DelTool and UpdateTipText all build
// the pair here, so the same window and id lead to the same tool.
void CToolTipCtrl::FillInToolInfo(TOOLINFO& info, CWnd* window, UINT_PTR id) const
{
    // Cleared first, since callers pass an uninitialised structure and fill in just a few more
    // fields.
    info = TOOLINFO{};
    info.cbSize = sizeof info;
    HWND handle = window ? window->GetSafeHwnd() : nullptr;
    // Id 0 stands for the window as a whole: TTF_IDISHWND says that uId holds a window handle
    // instead of a number.
    if (id == 0) {
        HWND parent = ::GetParent(handle);
        // The tip sends its notifications, such as requests for callback text, to hwnd. That is
        // the parent, or the window itself if it has none.
        info.hwnd = parent ? parent : handle;
        info.uFlags = TTF_IDISHWND;
        info.uId = reinterpret_cast<UINT_PTR>(handle);
    } else {
        info.hwnd = handle;
        info.uId = id;
    }
}

BOOL CToolTipCtrl::AddTool(CWnd* window, LPCTSTR text, LPCRECT rect, UINT_PTR id)
{
    if (!window)
        return FALSE;
    TOOLINFO info;
    FillInToolInfo(info, window, id);
    info.uFlags |= TTF_SUBCLASS;
    // For a whole window the tip uses the window's own area, so a rectangle passed with id 0 is
    // ignored.
    if (id != 0) {
        if (rect)
            info.rect = *rect;
        else
            window->GetClientRect(&info.rect);
    }
    // LPSTR_TEXTCALLBACK is a marker value rather than a string and passes through the cast
    // unchanged.
    info.lpszText = const_cast<LPSTR>(text);
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)));
}

// Needs the same window and id as AddTool; text and rectangle play no part in finding the tool.
void CToolTipCtrl::DelTool(CWnd* window, UINT_PTR id)
{
    TOOLINFO info;
    FillInToolInfo(info, window, id);
    SendMessage(TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::UpdateTipText(LPCTSTR text, CWnd* window, UINT_PTR id)
{
    TOOLINFO info;
    FillInToolInfo(info, window, id);
    info.lpszText = const_cast<LPSTR>(text);
    SendMessage(TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&info));
}

BOOL CImageList::Create(LPCSTR bitmapName, int cx, int grow, COLORREF mask)
{
    HIMAGELIST list = ImageList_LoadBitmap(AfxGetResourceHandle(), bitmapName, cx, grow, mask);
    // Falls back to the executable's own bitmaps, unless the first try already looked there.
    if (!list && AfxGetResourceHandle() != GetModuleHandleA(nullptr))
        list = ImageList_LoadBitmap(GetModuleHandleA(nullptr), bitmapName, cx, grow, mask);
    return list ? Attach(list) : FALSE;
}

// Turns the number into the pointer form of a resource name, so both overloads share one search.
BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask)
{
    return Create(MAKEINTRESOURCE(bitmapId), cx, grow, mask);
}
