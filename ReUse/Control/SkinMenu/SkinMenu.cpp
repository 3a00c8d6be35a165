/*
 * Turns a menu's items into owner-drawn ones, measures and paints them, and takes the frame off
 * popup menu windows through a thread hook. MakeOwnerDraw stores one record per item and gives its
 * address to the menu as item data; MeasureItem and DrawItem get that address back and choose the
 * layout by the record's nId. An id's position in m_arrImageIds is also its picture's position in
 * m_ImageList, so the two have to be filled together. The hook handle and the replaced window
 * procedure are static, shared by all objects, and the hook must be in place before a popup window
 * is created.
 */
#include "ReUse/Control/SkinMenu/SkinMenu.h"

#include "Platform/Afx/AfxToolBar.h"
#include "Platform/Gdi/TextCheck.h"
#include "Platform/Window/Menus.h"
#include "Platform/Kernel/WinSync.h"

#include <algorithm>
#include <cstring>

namespace {

// Backgrounds are split at this offset, and the text of items other than -2 starts to the right of
// it.
constexpr int kIconColumn = 20; // width of the icon column
constexpr LONG kMinItemWidth = 180;
constexpr LONG kItemHeight = 24;
constexpr LONG kSeparatorHeight = 2;
constexpr int kAcceleratorMargin = 12; // right of the accelerator column

} // namespace

// One handle and one saved procedure serve all objects, so an InstallHook needs its RemoveHook
// before another object installs.
HHOOK CSkinMenu::s_hook = nullptr;
WNDPROC CSkinMenu::s_previousProc = nullptr;

CSkinMenu::~CSkinMenu()
{
    // Does nothing when RemoveHook has already run, because the flag is then FALSE.
    RemoveHook();
}

// ------------------------------------------------------------ the hook

void CSkinMenu::InstallHook(HINSTANCE instance, BOOL enable)
{
    m_bHookEnabled = enable;
    // The hook covers the calling thread alone, so this must be the thread that tracks the menu.
    // WH_CALLWNDPROC runs before a sent message reaches its window, early enough to catch
    // WM_CREATE.
    if (enable)
        s_hook = SetWindowsHookExA(WH_CALLWNDPROC, MenuHookProc, instance, GetCurrentThreadId());
}

BOOL CSkinMenu::RemoveHook()
{
    // A second call returns FALSE without touching the handle.
    if (!m_bHookEnabled)
        return FALSE;
    const BOOL removed = UnhookWindowsHookEx(s_hook);
    s_hook = nullptr;
    m_bHookEnabled = FALSE;
    return removed;
}

LRESULT CALLBACK CSkinMenu::MenuHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call && call->message == WM_CREATE) {
        char name[11] = {};
        // "#32768" has six characters. A longer class name is cut to nine by the size of 10 and
        // gives 9, so it fails the length test. The procedure test keeps a window from being
        // subclassed twice: s_previousProc would then be MenuWndProc itself, and forwarding a
        // message would recurse without end.
        if (GetClassNameA(call->hwnd, name, 10) == 6 && std::strcmp(name, MENU_WINDOW_CLASS) == 0 &&
            reinterpret_cast<WNDPROC>(GetWindowLongPtrA(call->hwnd, GWL_WNDPROC)) != MenuWndProc) {
            // The swap happens before the message is delivered, so MenuWndProc receives this same
            // WM_CREATE.
            s_previousProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(call->hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(MenuWndProc)));
        }
    }
    // Passed on whether or not the window was a menu, so other hooks in the chain still see the
    // message.
    return CallNextHookEx(s_hook, code, wParam, lParam);
}

LRESULT CALLBACK CSkinMenu::MenuWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        // The menu's own procedure creates its state first; the frame bits are cleared from the
        // finished window afterwards.
        const LRESULT result = CallWindowProcA(s_previousProc, window, message, wParam, lParam);
        SetWindowLongPtrA(window, GWL_STYLE, GetWindowLongPtrA(window, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_BORDER));
        SetWindowLongPtrA(window, GWL_EXSTYLE,
                          GetWindowLongPtrA(window, GWL_EXSTYLE) &
                              ~static_cast<LONG_PTR>(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE));
        return result;
    }
    case WM_WINDOWPOSCHANGING: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        if (pos) {
            // Takes the room of the removed frame off the proposed size: with a border of 1 pixel,
            // 2 * 1 + 4 = 6 pixels in each direction. The change is made before forwarding, so the
            // previous procedure already sees the smaller size.
            pos->cx -= 2 * GetSystemMetrics(SM_CXBORDER) + 4;
            pos->cy -= 2 * GetSystemMetrics(SM_CYBORDER) + 4;
        }
        CallWindowProcA(s_previousProc, window, message, wParam, lParam);
        return 0;
    }
    case WM_GETICON:
        return 0;
    // WM_PRINT would draw the non-client frame too; as WM_PRINTCLIENT the request covers the
    // client area alone.
    case WM_PRINT:
        return CallWindowProcA(s_previousProc, window, WM_PRINTCLIENT, wParam, lParam);
    default:
        return CallWindowProcA(s_previousProc, window, message, wParam, lParam);
    }
}

// ------------------------------------------------------ owner-drawn items

int CSkinMenu::MakeOwnerDraw(HMENU menu, BOOL topLevel)
{
    // An invalid handle also gives 1, so the result does not tell whether anything was converted.
    if (!::IsMenu(menu) || !CMenu::FromHandle(menu))
        return 1;
    // Runs before the lookup below, which adds an entry when the menu has none.
    DropRecordsOfDestroyedMenus();
    ConvertItems(menu, topLevel, m_records[menu]);
    return 1;
}

// Recursion passes the same vector down, so the records of submenus are kept under the outermost
// menu's handle and live as long as its entry.
void CSkinMenu::ConvertItems(HMENU menu, BOOL topLevel, std::vector<std::unique_ptr<SkinMenuItem>>& records)
{
    // GetMenuItemCount gives -1 on failure, and the loop then does not run.
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        auto record = std::make_unique<SkinMenuItem>();
        // GetMenuItemID gives 0 for a separator and 0xFFFFFFFF for an item that opens a submenu;
        // the cast makes the latter -1. With topLevel set it becomes -2, while the recursive call
        // passes FALSE, so deeper levels keep -1.
        record->nId = static_cast<int>(::GetMenuItemID(menu, i));
        if (record->nId < 0 && topLevel)
            record->nId = -2;
        const int length = ::GetMenuStringA(menu, i, nullptr, 0, MF_BYPOSITION);
        if (length > 0) {
            // The length excludes the terminator, hence the extra byte. A separator has no text
            // and leaves strText empty.
            std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
            ::GetMenuStringA(menu, i, text.data(), length + 1, MF_BYPOSITION);
            record->strText = text.data();
        }
        // The item keeps its grey and check state through the change.
        const HMENU submenu = ::GetSubMenu(menu, i);
        // For an item with a submenu the high byte of the state holds the submenu's item count;
        // the mask keeps that out of the flags.
        const UINT keep = ::GetMenuState(menu, i, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
        ::ModifyMenuA(menu, i, MF_BYPOSITION | MF_OWNERDRAW | keep, static_cast<UINT_PTR>(record->nId),
                      reinterpret_cast<LPCSTR>(record.get()));
        // The menu already holds the record's address. Moving the unique_ptr, or growing the
        // vector later, leaves the record where it is on the heap.
        records.push_back(std::move(record));
        if (submenu)
            ConvertItems(submenu, FALSE, records);
    }
}

void CSkinMenu::DropRecordsOfDestroyedMenus()
{
    // erase returns the next valid iterator, so the loop may remove entries while walking the map.
    for (auto it = m_records.begin(); it != m_records.end();)
        it = ::IsMenu(it->first) ? std::next(it) : m_records.erase(it);
}

void CSkinMenu::MeasureItem(LPMEASUREITEMSTRUCT item)
{
    // These defaults stand when the item carries no record.
    item->itemWidth = kMinItemWidth;
    item->itemHeight = kItemHeight;
    const auto* record = reinterpret_cast<const SkinMenuItem*>(item->itemData);
    if (!record)
        return;
    if (record->nId != 0) {
        HDC screen = ::GetDC(nullptr);
        TEXTMETRICA metrics{};
        ::GetTextMetricsA(screen, &metrics);
        ::ReleaseDC(nullptr, screen);
        // An estimate from the average character width of the screen DC's font, counting the tab
        // and accelerator too. At 7 pixels per character, 30 characters give 210, while 20 give
        // 140 and are raised to 180.
        const UINT width = static_cast<UINT>(record->strText.GetLength()) * static_cast<UINT>(metrics.tmAveCharWidth);
        item->itemWidth = std::max<UINT>(width, kMinItemWidth);
    } else {
        item->itemHeight = kSeparatorHeight;
    }
}

void CSkinMenu::DrawItem(LPDRAWITEMSTRUCT item)
{
    const auto* record = reinterpret_cast<const SkinMenuItem*>(item->itemData);
    CDC* dc = CDC::FromHandle(item->hDC);
    if (!record || !dc)
        return;
    const CRect rect(item->rcItem);
    const BOOL selected = (item->itemState & ODS_SELECTED) != 0;
    dc->SetBkMode(TRANSPARENT);
    CRect textRect = rect;
    // Moves the text past the icon column; items with -2 use the full rectangle instead.
    textRect.left += kIconColumn;

    switch (record->nId) {
    case -2:
        DrawTopItemBackground(dc, rect, selected);
        DrawItemText(dc, rect, record->strText);
        break;
    case -1:
        // The same colour at both ends gives a flat fill.
        if (selected)
            FillGradient(dc, rect, m_clrSelectedFrom, m_clrSelectedFrom, TRUE);
        else
            DrawItemBackground(dc, rect, FALSE);
        DrawItemText(dc, textRect, CString("\t   ") + record->strText);
        break;
    case 0: {
        DrawItemBackground(dc, rect, FALSE);
        Gdiplus::Graphics graphics(item->hDC);
        Gdiplus::Pen pen(m_clrSeparator, 1.0f);
        // Starts 2 pixels right of the icon column and stops 2 short of the right edge, on the
        // second pixel row of the separator's height of 2.
        graphics.DrawLine(&pen, static_cast<INT>(rect.left + 22), static_cast<INT>(rect.top + 1),
                          static_cast<INT>(rect.right - 2), static_cast<INT>(rect.top + 1));
        break;
    }
    default: {
        // A grey command shows no selection.
        const BOOL grayed = (item->itemState & ODS_GRAYED) != 0;
        // The background comes first, since icon and text are painted over it.
        DrawItemBackground(dc, rect, selected && !grayed);
        const int image = FindImageIndex(static_cast<UINT>(record->nId));
        if (grayed) {
            if (image >= 0)
                DrawItemIcon(dc, rect, image, TRUE);
            DrawGrayedItemText(dc, textRect, record->strText);
        } else {
            if (image >= 0)
                DrawItemIcon(dc, rect, image, FALSE);
            const CString mark = (item->itemState & ODS_CHECKED) ? "※√" : "       ";
            DrawItemText(dc, textRect, mark + record->strText);
        }
        break;
    }
    }
}

// With duplicate ids the first position wins.
int CSkinMenu::FindImageIndex(UINT id) const
{
    for (INT_PTR i = 0; i < m_arrImageIds.GetSize(); ++i)
        if (m_arrImageIds.GetAt(i) == id)
            return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------- images

int CSkinMenu::LoadToolbarImages(UINT toolbarId, int width, int growth, CImageList* images, CUIntArray* ids)
{
    if (!toolbarId || width <= 0 || !images || !ids)
        return -1;
    CToolBar toolbar;
    if (!toolbar.Create(AfxGetMainWnd(), WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR) ||
        !toolbar.LoadToolBar(toolbarId))
        return -1;
    const int count = toolbar.GetCount();
    // From here on a failure leaves `images` empty; the earlier returns leave it untouched. `ids`
    // gains nothing on any failure.
    images->DeleteImageList();
    if (count <= 0 || !images->Create(toolbarId, width, growth, TOOLBAR_MASK_COLOUR))
        return -1;
    int added = 0;
    for (int i = 0; i < count; ++i) {
        const UINT id = toolbar.GetItemID(i);
        // Separators have id 0 and no picture in the bitmap. Buttons 101, 0, 102 therefore give
        // the ids 101, 102, matching images 0 and 1.
        if (id != 0) {
            ids->Add(id);
            ++added;
        }
    }
    return added; // the temporary toolbar's window goes with its object
}

int CSkinMenu::AddToolbarImages(UINT toolbarId, int width, int growth)
{
    CImageList images;
    CUIntArray ids;
    const int count = LoadToolbarImages(toolbarId, width, growth, &images, &ids);
    if (count < 0)
        return -1;
    int cx = 0, cy = 0;
    // The first successful call fixes the image size for m_ImageList; later toolbars are added to
    // the existing list.
    if (!m_ImageList.GetSafeHandle() && (!ImageList_GetIconSize(images, &cx, &cy) ||
                                         !m_ImageList.Create(cx, cy, ILC_COLOR32 | ILC_MASK, count, growth)))
        return -1;
    // Only images that have an id (and ids that have an image) are taken,
    // so that FindImageIndex keeps pointing at the right picture.
    int added = 0;
    for (int i = 0; i < count && i < images.GetImageCount(); ++i) {
        // ExtractIcon makes a new icon that belongs to the caller. The list copies it, so it is
        // destroyed whether or not Add succeeded.
        HICON icon = images.ExtractIcon(i);
        const bool taken = icon && m_ImageList.Add(icon) >= 0;
        if (icon)
            ::DestroyIcon(icon);
        // Stopping at the first failure keeps ids and pictures paired; those already added stay,
        // and the result counts them.
        if (!taken)
            break;
        m_arrImageIds.Add(ids.GetAt(i));
        ++added;
    }
    return added;
}

BOOL CSkinMenu::AttachWithToolbar(HMENU menu, UINT toolbarId, int width, int growth)
{
    if (!Attach(menu))
        return FALSE;
    MakeOwnerDraw(menu, TRUE);
    // The list is refilled, so the ids start over with it.
    m_arrImageIds.RemoveAll();
    // If loading fails, the menu is still attached and owner-drawn. The id array is then empty, so
    // its commands are painted without icons.
    return LoadToolbarImages(toolbarId, width, growth, &m_ImageList, &m_arrImageIds) >= 0;
}

// ------------------------------------------------------------- painting

void CSkinMenu::DrawItemBackground(CDC* dc, const CRect& rect, BOOL selected)
{
    if (selected) {
        dc->SelectStockObject(NULL_BRUSH);
        dc->SelectStockObject(NULL_PEN);
        CRect inner = rect;
        // A 180 by 24 item is filled at 178 by 22, icon column included.
        inner.DeflateRect(1, 1);
        FillGradient(dc, inner, m_clrSelectedFrom, m_clrSelectedTo, TRUE);
        return;
    }
    Gdiplus::Graphics graphics(dc->GetSafeHdc());
    Gdiplus::SolidBrush column(m_clrIconColumn);
    Gdiplus::SolidBrush back(m_clrItemBack);
    // The two fills meet at kIconColumn: 20 and 160 pixels of a 180-pixel item.
    graphics.FillRectangle(&column, static_cast<INT>(rect.left), static_cast<INT>(rect.top), kIconColumn,
                           static_cast<INT>(rect.Height()));
    graphics.FillRectangle(&back, static_cast<INT>(rect.left + kIconColumn), static_cast<INT>(rect.top),
                           static_cast<INT>(rect.Width() - kIconColumn), static_cast<INT>(rect.Height()));
}

void CSkinMenu::DrawTopItemBackground(CDC* dc, const CRect& rect, BOOL selected)
{
    if (!selected) {
        DrawItemBackground(dc, rect, FALSE);
        // The first level's text starts over the icon column: there the
        // column takes a shade of itself on which the text reads.
        const COLORREF column = textcheck::ReadableGround(m_clrIconColumn.ToCOLORREF(), m_clrText.ToCOLORREF());
        Gdiplus::Graphics graphics(dc->GetSafeHdc());
        Gdiplus::SolidBrush brush(Gdiplus::Color(255, GetRValue(column), GetGValue(column), GetBValue(column)));
        graphics.FillRectangle(&brush, static_cast<INT>(rect.left), static_cast<INT>(rect.top), kIconColumn,
                               static_cast<INT>(rect.Height()));
        return;
    }
    dc->SelectStockObject(NULL_PEN);
    CRect inner = rect;
    inner.DeflateRect(1, 1);
    FillGradient(dc, inner, m_clrSelectedFrom, m_clrSelectedFrom, TRUE);
}

void CSkinMenu::FillGradient(CDC* dc, const CRect& rect, const Gdiplus::Color& from, const Gdiplus::Color& to,
                             BOOL vertical)
{
    // A gradient brush cannot be built on an empty rectangle.
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    // The selection under the item's text: where the text colour would not
    // read on it, the whole gradient moves to a shade of itself that does.
    const int step = textcheck::ReadableGradientStep(from.ToCOLORREF(), to.ToCOLORREF(), m_clrText.ToCOLORREF());
    auto shaded = [&](const Gdiplus::Color& c) {
        const COLORREF s = textcheck::Shade(c.ToCOLORREF(), step);
        return Gdiplus::Color(c.GetA(), GetRValue(s), GetGValue(s), GetBValue(s));
    };
    Gdiplus::Graphics graphics(dc->GetSafeHdc());
    const Gdiplus::Rect area(rect.left, rect.top, rect.Width(), rect.Height());
    // The calls in this class pass TRUE, which is angle 0: the colours change from left to right.
    Gdiplus::LinearGradientBrush brush(area, shaded(from), shaded(to), vertical ? 0.0f : 1.0f, FALSE);
    graphics.FillRectangle(&brush, area);
}

void CSkinMenu::DrawLabel(CDC* dc, CRect rect, const CString& text, UINT format)
{
    // A tab that opens the text is as wide as four spaces, so that an item
    // opening a submenu (a tab and three spaces before its name) lines up
    // with the commands beside it (seven spaces); the accelerator after a
    // tab goes right-aligned into a column of its own, as in every menu.
    CString label = text;
    int opening = 0;
    while (opening < label.GetLength() && label[opening] == '\t')
        ++opening;
    // Must precede the search for a tab below, which would otherwise take an opening tab for the
    // accelerator's and push the name to the right.
    if (opening > 0)
        label = CString(' ', 4 * opening) + label.Mid(opening);
    const int tab = label.Find('\t');
    if (tab >= 0) {
        CRect column = rect;
        column.right -= kAcceleratorMargin;
        // "Copy\tCtrl+C" draws "Ctrl+C" ending 12 pixels before the right edge, and the label is
        // then cut to "Copy". Without DT_NOPREFIX an ampersand underlines the letter after it.
        dc->DrawText(label.Mid(tab + 1), &column, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
        label = label.Left(tab);
    }
    dc->DrawText(label, &rect, format);
}

void CSkinMenu::DrawItemText(CDC* dc, CRect rect, const CString& text)
{
    // Commands thus begin 20 + 8 = 28 pixels from the item's left edge, and -2 items 8 pixels from
    // it.
    rect.left += 8;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(m_clrText.ToCOLORREF());
    DrawLabel(dc, rect, text, DT_SINGLELINE | DT_VCENTER);
}

void CSkinMenu::DrawGrayedItemText(CDC* dc, CRect rect, const CString& text)
{
    DrawItemBackground(dc, rect, FALSE);
    // Measured from the item's edge this is 20 + 16 = 36 pixels, followed by four spaces, where an
    // enabled command has 28 pixels and seven spaces.
    rect.left += 16;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(m_clrText.ToCOLORREF());
    DrawLabel(dc, rect, CString("    ") + text, DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER);
}

void CSkinMenu::DrawItemIcon(CDC* dc, CRect rect, int index, BOOL grayed)
{
    rect.DeflateRect(3, 3);
    // Only the top left corner is used, so the picture is not scaled or clipped to the rectangle.
    // Of the 20-pixel column, 17 remain from there.
    m_ImageList.Draw(dc, index, rect.TopLeft(), ILD_TRANSPARENT | (grayed ? ILD_BLEND50 : ILD_BLEND25));
}

void CSkinMenu::DrawLinearGradient(CDC* dc, const CRect& rect, COLORREF from, COLORREF to, BOOL horizontal)
{
    const int extent = horizontal ? rect.Width() : rect.Height();
    // Also guards the divisions by extent below.
    if (extent <= 0)
        return;
    // Signed change per pixel, kept as double so that small differences over a long extent are not
    // lost. From 0 to 100 over 50 pixels the step is 2, and the last line, i = 49, gets 98: `to`
    // itself is not reached.
    const double steps[3] = {
        (static_cast<double>(GetRValue(to)) - GetRValue(from)) / extent,
        (static_cast<double>(GetGValue(to)) - GetGValue(from)) / extent,
        (static_cast<double>(GetBValue(to)) - GetBValue(from)) / extent,
    };
    for (int i = 0; i < extent; ++i) {
        const COLORREF colour = RGB(static_cast<int>(GetRValue(from) + steps[0] * i),
                                    static_cast<int>(GetGValue(from) + steps[1] * i),
                                    static_cast<int>(GetBValue(from) + steps[2] * i));
        CPen pen;
        pen.CreatePen(PS_SOLID, 1, colour);
        CPen* old = dc->SelectObject(&pen);
        if (horizontal) {
            dc->MoveTo(rect.left + i, rect.top);
            // LineTo leaves out its end point, so the line stays inside the rectangle.
            dc->LineTo(rect.left + i, rect.bottom);
        } else {
            dc->MoveTo(rect.left, rect.top + i);
            dc->LineTo(rect.right, rect.top + i);
        }
        // The pen must be out of the DC before its object is destroyed at the end of the pass,
        // since GDI does not delete a selected pen properly.
        dc->SelectObject(old);
    }
}
