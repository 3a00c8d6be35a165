// Popup menus on screen: the menu window class "#32768" (layout and
// painting of the items) and the modal loop of TrackPopupMenu.
#include "Platform/Window/MenuState.h"

#include "Platform/Gdi/DeviceContext.h"
#include "Platform/Gdi/TextCheck.h"
#include "Platform/Window/WindowState.h"

#include <algorithm>
#include <cctype>

namespace winsys {

namespace {

// Item geometry of the classic look.
constexpr int kCheckColumn = 20;  // check mark left of the text
// Reserved in text and bitmap items whether or not they have a submenu, so accelerators line up
// down a column.
constexpr int kArrowColumn = 20;  // submenu arrow right of the text
constexpr int kAccelGap = 16;     // between the text and the accelerator
constexpr int kSeparatorHeight = 8;
// The floor for a line of text: a font 13 high gives 13 + 5 = 18, one 16 high gives 21.
constexpr int kMinItemHeight = 18;
constexpr int kSubMenuOverlap = 3; // a submenu covers the parent's frame
// Identifies the hover delay of a menu window. Dispatch also checks that the window belongs to a
// level, so another window's timer with the same id is dispatched normally.
constexpr UINT_PTR kShowTimer = 0x5EC0;

// Returns a copy so that callers can paint and send messages to the owner without holding the user
// lock or pointing into a list that the owner may change meanwhile. Empty for a dead handle.
std::vector<MenuItem> ItemsOf(HMENU handle)
{
    UserLock user = LockUser();
    Menu* menu = FindMenu(handle);
    return menu ? menu->items : std::vector<MenuItem>();
}

// Marks the item at `index` (none for -1) as the selected one; false when
// there is no such item. The item goes to `item`.
bool SetHighlight(HMENU handle, int index, MenuItem* item = nullptr)
{
    UserLock user = LockUser();
    Menu* menu = FindMenu(handle);
    if (!menu)
        return false;
    // Runs over the whole list, so the old highlight goes in the same pass that sets the new one,
    // and -1 simply clears it.
    for (size_t i = 0; i < menu->items.size(); ++i) {
        if (static_cast<int>(i) == index)
            menu->items[i].state |= MFS_HILITE;
        else
            menu->items[i].state &= ~MFS_HILITE;
    }
    if (index < 0 || static_cast<size_t>(index) >= menu->items.size())
        return false;
    // Copied after the update, so the caller's item already carries MFS_HILITE.
    if (item)
        *item = menu->items[static_cast<size_t>(index)];
    return true;
}

// An owner-drawn separator does not count here: its owner measures and paints it like its other
// items.
bool IsSeparator(const MenuItem& item) { return (item.type & MFT_SEPARATOR) && !(item.type & MFT_OWNERDRAW); }
bool IsEnabled(const MenuItem& item) { return !(item.state & (MF_GRAYED | MF_DISABLED)); }

// The part after the first tab, as "Ctrl+O" in "Open\tCtrl+O"; empty without a tab.
std::string AcceleratorOf(const std::string& text)
{
    const size_t tab = text.find('\t');
    return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// A stock object: callers select it and put the old font back, but need not delete it.
HFONT MenuFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

SIZE TextSize(HDC dc, const std::string& text)
{
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

// Measures every item (owner-drawn ones through the owner), lays them out
// in columns and stores their rectangles; returns the size of all items.
SIZE LayoutMenu(HMENU handle, HWND owner)
{
    // Works on a copy without the lock, because WM_MEASUREITEM runs the owner's code. The
    // rectangles go back into the live menu at the end.
    std::vector<MenuItem> items = ItemsOf(handle);
    HDC dc = GetDC(nullptr);
    HGDIOBJ oldFont = SelectObject(dc, MenuFont());
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    const int textHeight = std::max<int>(kMinItemHeight, metrics.tmHeight + 5);
    std::vector<SIZE> sizes;
    for (const MenuItem& item : items) {
        // This size also stays for a bitmap item whose bitmap is missing or cannot be queried.
        SIZE s{0, textHeight};
        if (item.type & MFT_OWNERDRAW) {
            // Width and height start at 0, so an owner that does not answer gets an item without
            // extent. The owner's numbers are taken as they are, with no check or arrow column
            // added.
            MEASUREITEMSTRUCT measure{ODT_MENU, 0, item.id, 0, 0, item.data};
            SendMessageA(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
            s = SIZE{static_cast<LONG>(measure.itemWidth), static_cast<LONG>(measure.itemHeight)};
        } else if (IsSeparator(item)) {
            // No width of its own; it is stretched to the width of its column below.
            s = SIZE{0, kSeparatorHeight};
        } else if (item.type & MFT_BITMAP) {
            BITMAP bm{};
            if (item.bitmap && GetObjectA(item.bitmap, sizeof bm, &bm))
                s = SIZE{kCheckColumn + bm.bmWidth + kArrowColumn, std::max<LONG>(bm.bmHeight, 1)};
        } else {
            const std::string accelerator = AcceleratorOf(item.text);
            // A label 60 wide with an accelerator 40 wide takes 20 + 60 + 20 + 16 + 40 = 156.
            s.cx = kCheckColumn + TextSize(dc, MenuLabel(item.text)).cx + kArrowColumn;
            if (!accelerator.empty())
                s.cx += kAccelGap + TextSize(dc, accelerator).cx;
        }
        sizes.push_back(s);
    }
    // The DC must have its old font back before it is released.
    SelectObject(dc, oldFont);
    ReleaseDC(nullptr, dc);

    // Columns: an item with a (bar) break starts a new one.
    SIZE total{0, 0};
    size_t start = 0;
    while (start < items.size()) {
        // The search for a break begins after the column's first item, so a break flag on that
        // item cannot produce an empty column.
        size_t end = start + 1;
        while (end < items.size() && !(items[end].type & (MFT_MENUBREAK | MFT_MENUBARBREAK)))
            ++end;
        LONG width = 0, y = 0;
        // The widest item sets the width of the column. Sizes 100x18, 0x8 and 120x18 give rows at
        // y 0, 18 and 26, each 120 wide; the next column then starts at x 120, and the total
        // height is that of the tallest column.
        for (size_t i = start; i < end; ++i)
            width = std::max(width, sizes[i].cx);
        for (size_t i = start; i < end; ++i) {
            items[i].rect = RECT{total.cx, y, total.cx + width, y + sizes[i].cy};
            y += sizes[i].cy;
        }
        total.cx += width;
        total.cy = std::max(total.cy, y);
        start = end;
    }
    UserLock user = LockUser();
    // The menu was unlocked while the owner measured and may be gone or changed. Equal counts keep
    // the index in range for both lists; otherwise the old rectangles stay.
    if (Menu* menu = FindMenu(handle); menu && menu->items.size() == items.size())
        for (size_t i = 0; i < items.size(); ++i)
            menu->items[i].rect = items[i].rect;
    return total;
}

// Centred in the check column: for an item at left 0, top 0 and bottom 18 the centre is (10, 9).
// The tick is one thin line drawn three times, a pixel lower each time, to give it weight.
void DrawCheck(HDC dc, const RECT& item, bool radio, COLORREF colour)
{
    const int cx = item.left + kCheckColumn / 2, cy = (item.top + item.bottom) / 2;
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
    if (radio) {
        Ellipse(dc, cx - 3, cy - 3, cx + 3, cy + 3);
    } else {
        for (int dy = 0; dy < 3; ++dy) {
            const POINT mark[3] = {{cx - 4, cy - 1 + dy}, {cx - 2, cy + 1 + dy}, {cx + 3, cy - 4 + dy}};
            Polyline(dc, mark, 3);
        }
    }
    // Pen and brush have to leave the DC before they are deleted, as GDI does not delete an object
    // that is still selected.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

void DrawArrow(HDC dc, const RECT& item, COLORREF colour)
{
    // With the item's right edge at 120 the arrow's base is at x 108 and its tip at 112, inside
    // the arrow column that LayoutMenu reserved. CheckSubMenuArrow looks for it there.
    const int x = item.right - kArrowColumn / 2 - 2, cy = (item.top + item.bottom) / 2;
    const POINT arrow[3] = {{x, cy - 4}, {x + 4, cy}, {x, cy + 4}};
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
    Polygon(dc, arrow, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

// Draws label and accelerator into the same rectangle, one from the left and one from the right;
// LayoutMenu made it wide enough for both and the gap.
void DrawTexts(HDC dc, const MenuItem& item, RECT r)
{
    const size_t tab = item.text.find('\t');
    // The label keeps its "&", which DrawTextA turns into the underlined mnemonic. Without a tab,
    // substr takes the whole text. The accelerator is drawn with DT_NOPREFIX, so an "&" in it
    // shows as such.
    const std::string label = item.text.substr(0, tab);
    RECT labelRect{r.left + kCheckColumn, r.top, r.right - kArrowColumn, r.bottom};
    DrawTextA(dc, label.c_str(), static_cast<int>(label.size()), &labelRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    if (tab != std::string::npos) {
        const std::string accelerator = item.text.substr(tab + 1);
        DrawTextA(dc, accelerator.c_str(), static_cast<int>(accelerator.size()), &labelRect,
                  DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    }
}

// The text check (Platform/Gdi/TextCheck.h) of an owner-drawn item: one
// with a text, as high as a line of text, that its owner painted without
// any text. An item that never had a text (a picture) is its owner's.
void CheckOwnerDrawnItem(HDC dc, const MenuItem& item, unsigned textsBefore)
{
    auto context = LookupDC(dc);
    HWND window = textcheck::WindowFor(context ? context->OwnerWindow() : nullptr);
    const std::string label = MenuLabel(item.text);
    // A count that moved since textsBefore means that some text was noted during the owner's
    // WM_DRAWITEM, which is enough to pass the item.
    if (!window || label.empty() || textcheck::TextsNoted() != textsBefore)
        return;
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    // Measured against the font now in the DC, which after RestoreDC is the menu font: with
    // tmHeight 20, items lower than 10 are left out, and the limit does not drop below 8.
    if (item.rect.bottom - item.rect.top < std::max<LONG>(8, metrics.tmHeight / 2))
        return; // a separator
    textcheck::Record(textcheck::Fault::MenuItemWithoutText, window, label, item.rect,
                      "its owner painted it without text");
}

// The text check of an item that opens a submenu: its arrow must show, some
// pixels in the arrow's place that stand out from the item's ground beside
// it.
void CheckSubMenuArrow(HDC dc, const MenuItem& item)
{
    auto context = LookupDC(dc);
    HWND window = textcheck::WindowFor(context ? context->OwnerWindow() : nullptr);
    if (!window || item.rect.bottom - item.rect.top < 8)
        return;
    const int left = item.rect.right - kArrowColumn, cy = (item.rect.top + item.rect.bottom) / 2;
    // The ground is sampled at right - 2, just beyond the scanned columns, which end at right - 3,
    // so the sample is not itself among the counted pixels.
    const COLORREF ground = GetPixel(dc, item.rect.right - 2, item.rect.top + 2);
    int marked = 0;
    // Scans 18 columns by 11 rows around the middle, one row more above and below than DrawArrow
    // uses. Counting several pixels of contrast 2.0 or more keeps a few stray ones from passing as
    // an arrow.
    for (int y = cy - 5; y <= cy + 5; ++y)
        for (int x = left; x < item.rect.right - 2; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            if (c != CLR_INVALID && ground != CLR_INVALID && textcheck::ContrastRatio(c, ground) >= 2.0)
                ++marked;
        }
    if (marked < 6)
        textcheck::Record(textcheck::Fault::SubMenuWithoutArrow, window, MenuLabel(item.text), item.rect,
                          "no arrow shows that it opens a submenu");
}

// Owner-drawn items go to the owner and then get just the arrow and the checks; the rest is
// painted here in the order ground, text or bitmap, check mark, arrow, so that the marks lie on
// top.
void DrawItem(HDC dc, HMENU menu, HWND owner, const MenuItem& item)
{
    const bool selected = (item.state & MFS_HILITE) != 0;
    if (item.type & MFT_OWNERDRAW) {
        // Translates the menu's state bits into the ODS_ bits that WM_DRAWITEM uses.
        UINT state = (selected ? ODS_SELECTED : 0) | ((item.state & MF_GRAYED) ? ODS_GRAYED : 0) |
                     ((item.state & MF_DISABLED) ? ODS_DISABLED : 0) | ((item.state & MFS_CHECKED) ? ODS_CHECKED : 0) |
                     ((item.state & MFS_DEFAULT) ? ODS_DEFAULT : 0);
        // For menus the window field of the structure carries the menu handle, hence the cast.
        DRAWITEMSTRUCT draw{ODT_MENU, 0, item.id, ODA_DRAWENTIRE, state, reinterpret_cast<HWND>(menu), dc,
                            item.rect, item.data};
        // The owner may change font, colours or clipping; restoring the saved state keeps that
        // from reaching the items painted after this one.
        const int saved = SaveDC(dc);
        const unsigned textsBefore = textcheck::TextsNoted();
        SendMessageA(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
        // The system draws the arrow of an item that opens a submenu, in
        // the colour its owner drew the text with.
        const COLORREF ownerText = GetTextColor(dc);
        // The text colour belongs to the saved state, so it had to be read before this call.
        RestoreDC(dc, saved);
        if (item.subMenu)
            DrawArrow(dc, item.rect, ownerText);
        if (textcheck::Enabled()) {
            CheckOwnerDrawnItem(dc, item, textsBefore);
            if (item.subMenu)
                CheckSubMenuArrow(dc, item);
        }
        return;
    }
    RECT r = item.rect;
    if (item.type & MFT_MENUBARBREAK) {
        RECT line{r.left, 0, r.left + 2, 10000};
        DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
    }
    // Leaves before the highlight is considered, so a separator looks the same when the mouse
    // selects it. The line lies 8 / 2 - 1 = 3 pixels below the item's top.
    if (IsSeparator(item)) {
        RECT line{r.left + 1, r.top + kSeparatorHeight / 2 - 1, r.right - 1, r.bottom};
        DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
        return;
    }
    // Looks at MF_GRAYED alone: an item with just MF_DISABLED keeps the normal colours, though
    // IsEnabled refuses it. Grey also wins over the highlight colour for the text.
    const bool grayed = (item.state & MF_GRAYED) != 0;
    FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    const COLORREF text = grayed ? GetSysColor(COLOR_GRAYTEXT)
                                 : GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    if (item.type & MFT_BITMAP) {
        BITMAP bm{};
        if (item.bitmap && GetObjectA(item.bitmap, sizeof bm, &bm)) {
            HDC source = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(source, item.bitmap);
            BitBlt(dc, r.left + kCheckColumn, r.top, bm.bmWidth, bm.bmHeight, source, 0, 0, SRCCOPY);
            // The bitmap must leave the memory DC before that is deleted: it belongs to the menu
            // item, and a bitmap can be selected into one DC at a time.
            SelectObject(source, old);
            DeleteDC(source);
        }
    } else {
        if (grayed && !selected) { // the classic embossed grey
            // The light copy, one pixel right and down, has to be drawn first so that the grey
            // text covers it. It is left out on the highlight.
            RECT shadow = r;
            OffsetRect(&shadow, 1, 1);
            SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
            // Lives to the end of this block, so it covers the shadow and is gone when the real
            // text is drawn.
            textcheck::Decoration shadowOnly;
            DrawTexts(dc, item, shadow);
        }
        SetTextColor(dc, text);
        textcheck::Inactive disabled(grayed);
        DrawTexts(dc, item, r);
    }
    if (item.state & MFS_CHECKED)
        DrawCheck(dc, r, (item.type & MFT_RADIOCHECK) != 0, text);
    if (item.subMenu) {
        DrawArrow(dc, r, text);
        if (textcheck::Enabled())
            CheckSubMenuArrow(dc, item);
    }
}

void PaintMenu(HWND window, HDC dc)
{
    // OpenLevel stores both values in the window before it sizes and shows it.
    HMENU menu = reinterpret_cast<HMENU>(GetWindowLongPtrA(window, kMenuWindowMenu));
    HWND owner = reinterpret_cast<HWND>(GetWindowLongPtrA(window, kMenuWindowOwner));
    RECT client{};
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
    HGDIOBJ oldFont = SelectObject(dc, MenuFont());
    // Keeps the text background from painting over the highlight or the owner's ground.
    SetBkMode(dc, TRANSPARENT);
    // Iterates over a copy, so an owner that changes the menu while handling WM_DRAWITEM does not
    // disturb the loop.
    for (const MenuItem& item : ItemsOf(menu))
        DrawItem(dc, menu, owner, item);
    SelectObject(dc, oldFont);
}

LRESULT CALLBACK MenuWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        PaintMenu(window, dc);
        EndPaint(window, &paint);
        return 0;
    }
    // Here the caller supplies the DC in wParam, so there is no BeginPaint and EndPaint pair.
    case WM_PRINTCLIENT: PaintMenu(window, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_ERASEBKGND: return 1; // the paint fills everything
    // A click on the menu leaves the active window as it is.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

// ------------------------------------------------------------ the loop

struct Level {
    HMENU menu;
    HWND window;
    // Position of the highlighted item, or -1. For a level with an open submenu it is the item
    // that opened it, which PlaceSubMenu relies on.
    int selected = -1;
};

// The modal loop of one TrackPopupMenuEx call. Run fetches messages, Dispatch hands input to the
// On... methods, and these change the stack of open menus through Select, OpenSubMenu and
// CloseLevelsAbove. The loop ends once Choose or Cancel sets m_done.
class MenuTracker {
public:
    MenuTracker(HMENU root, HWND owner, UINT flags) : m_root(root), m_owner(owner), m_flags(flags)
    {
        UserLock user = LockUser();
        Menu* menu = FindMenu(root);
        m_system = menu && menu->systemOf;
    }

    // The chosen command, 0 when dismissed; false when nothing could show.
    bool Run(int x, int y, UINT* chosen);
    // Just sets the flag: the menus stay open until Run sees it after the current message and
    // closes them.
    void Cancel() { m_done = true; }
    const std::vector<Level>& Levels() const { return m_levels; }

private:
    // TPM_NONOTIFY silences the loop's notifications, but WM_MEASUREITEM and WM_DRAWITEM are still
    // sent, as owner-drawn items cannot be shown without them.
    bool Notify() const { return !(m_flags & TPM_NONOTIFY); }
    bool OpenLevel(HMENU menu, int x, int y);
    POINT PlaceRoot(int x, int y, SIZE size) const;
    POINT PlaceSubMenu(SIZE size) const;
    void CloseLevelsAbove(size_t level);
    void Select(size_t level, int index, bool byMouse);
    void SelectNext(size_t level, int step);
    void OpenSubMenu(size_t level, int index, bool selectFirst);
    void Choose(size_t level, int index);
    int LevelAt(POINT screen) const;
    int ItemAt(size_t level, POINT screen) const;
    void OnMouse(const MSG& msg);
    void OnKey(UINT key);
    void OnChar(unsigned char ch);
    void OnShowTimer(size_t level);
    int LevelOf(HWND window) const;
    void Dispatch(MSG& msg);

    HMENU m_root;
    HWND m_owner;
    UINT m_flags;
    bool m_system = false;
    // Open menus, root first; each one after the first is a submenu of the one before it. The
    // level owns its window, which CloseLevelsAbove destroys.
    std::vector<Level> m_levels;
    // The root's window while the loop runs. Losing the capture to another window ends the loop.
    HWND m_capture = nullptr;
    bool m_done = false;
    // Stays 0 unless Choose accepts an item, so a dismissed menu reports no command.
    UINT m_chosen = 0;
};

// Set just for the time of Run, one per thread. OpenPopupMenus and EndMenu reach the running loop
// through it.
thread_local MenuTracker* t_tracker = nullptr;

bool MenuTracker::Run(int x, int y, UINT* chosen)
{
    if (Notify()) {
        SendMessageA(m_owner, WM_ENTERMENULOOP, TRUE, 0);
        SendMessageA(m_owner, WM_INITMENU, reinterpret_cast<WPARAM>(m_root), 0);
    }
    // Fails for a menu without items or when no window can be made. The loop is then skipped, but
    // the closing notifications below still go out, so the owner sees a matched pair of enter and
    // exit.
    const bool shown = OpenLevel(m_root, x, y);
    if (shown) {
        // Mouse input of the thread now goes to the root's window wherever the pointer is; OnMouse
        // therefore finds the level from the screen point and not from the message's window.
        m_capture = m_levels.front().window;
        SetCapture(m_capture);
    }
    MSG msg;
    while (shown && !m_done) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // GetMessageA has taken WM_QUIT out of the queue; without posting it again the
            // application's own loop would not end.
            PostQuitMessage(static_cast<int>(msg.wParam)); // for the loops outside
            break;
        }
        Dispatch(msg);
        // Checked after each message, since handling it may have destroyed the owner or the menu
        // or moved the capture.
        if (!IsWindow(m_owner) || !IsMenu(m_root) || GetCapture() != m_capture)
            break;
    }
    // Released only while it is still ours; a window that took the capture keeps it.
    if (m_capture && GetCapture() == m_capture)
        ReleaseCapture();
    if (!m_levels.empty())
        CloseLevelsAbove(static_cast<size_t>(-1));
    if (Notify()) {
        // Flags of 0xFFFF with a null menu tell the owner that the menu has closed.
        SendMessageA(m_owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        SendMessageA(m_owner, WM_EXITMENULOOP, TRUE, 0);
    }
    *chosen = m_done ? m_chosen : 0;
    return shown;
}

void MenuTracker::Dispatch(MSG& msg)
{
    const UINT m = msg.message;
    // Non-client messages are included, because the pointer may be over the frame of a menu or of
    // some other window.
    if ((m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK)) {
        OnMouse(msg);
    } else if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
        // Posts the WM_CHAR for this key, which comes back through the loop to OnChar; mnemonics
        // depend on it.
        TranslateMessage(&msg);
        OnKey(static_cast<UINT>(msg.wParam));
    } else if (m == WM_CHAR || m == WM_SYSCHAR) {
        OnChar(static_cast<unsigned char>(msg.wParam));
    } else if (m == WM_KEYUP || m == WM_SYSKEYUP) {
        // the menu has the keyboard
    } else if (m == WM_TIMER && msg.wParam == kShowTimer && LevelOf(msg.hwnd) >= 0) {
        OnShowTimer(static_cast<size_t>(LevelOf(msg.hwnd)));
    } else {
        // The rest goes to its own window, so menus get their WM_PAINT and the thread's other
        // windows keep working during the loop.
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Opens a menu as the new deepest level. The steps depend on their order: the owner fills the
// menu, the items are laid out, the place is found from the parent, and only then is the level
// pushed.
bool MenuTracker::OpenLevel(HMENU menu, int x, int y)
{
    if (Notify()) {
        // The new level is not on the stack yet, so back() is the parent and its selection the
        // position of the item being opened.
        const int parentItem = m_levels.empty() ? 0 : m_levels.back().selected;
        SendMessageA(m_owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                     MAKELPARAM(parentItem, m_system && m_levels.empty()));
    }
    // Counted after WM_INITMENUPOPUP, as the owner may have filled an empty menu in answer to it.
    if (GetMenuItemCount(menu) <= 0)
        return false;
    const SIZE content = LayoutMenu(menu, m_owner);
    RECT frame{0, 0, content.cx, content.cy};
    // Grows the content by the window frame: with a frame of 3 on each side, 120x44 becomes
    // 126x50.
    AdjustWindowRectEx(&frame, kMenuWindowStyle, FALSE, kMenuWindowExStyle);
    const SIZE size{frame.right - frame.left, frame.bottom - frame.top};
    const POINT at = m_levels.empty() ? PlaceRoot(x, y, size) : PlaceSubMenu(size);
    HWND window = CreateWindowExA(kMenuWindowExStyle, MENU_WINDOW_CLASS, "", kMenuWindowStyle, at.x, at.y, 0, 0,
                                  nullptr, nullptr, nullptr, nullptr);
    if (!window)
        return false;
    SetWindowLongPtrA(window, kMenuWindowMenu, reinterpret_cast<LONG_PTR>(menu));
    SetWindowLongPtrA(window, kMenuWindowOwner, reinterpret_cast<LONG_PTR>(m_owner));
    // Pushed before the window is shown, so that GetMenuItemRect already finds the menu if the
    // owner calls it during the first paint. PlaceSubMenu has to run earlier, while back() is
    // still the parent.
    m_levels.push_back(Level{menu, window, -1});
    SetWindowPos(window, HWND_TOPMOST, at.x, at.y, size.cx, size.cy,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    // Paints at once instead of waiting for the loop to fetch WM_PAINT.
    UpdateWindow(window);
    return true;
}

POINT MenuTracker::PlaceRoot(int x, int y, SIZE size) const
{
    const int screenX = GetSystemMetrics(SM_CXSCREEN), screenY = GetSystemMetrics(SM_CYSCREEN);
    int left = x, top = y;
    if (m_flags & TPM_CENTERALIGN)
        left = x - size.cx / 2;
    else if (m_flags & TPM_RIGHTALIGN)
        left = x - size.cx;
    if (m_flags & TPM_VCENTERALIGN)
        top = y - size.cy / 2;
    else if (m_flags & TPM_BOTTOMALIGN)
        top = y - size.cy;
    // Off the right or bottom edge, a menu opens to the other side of the
    // point; what still does not fit is pushed inside the screen.
    if (left + size.cx > screenX && !(m_flags & (TPM_CENTERALIGN | TPM_RIGHTALIGN)))
        left = x - size.cx;
    // On an 800x600 screen a 200x300 menu at (700, 400) without alignment flags would reach 900
    // and 700; it flips to left 500 and top 100.
    if (top + size.cy > screenY && !(m_flags & (TPM_VCENTERALIGN | TPM_BOTTOMALIGN)))
        top = y - size.cy;
    // The opposite flip for a right-aligned menu: 200 wide at x 50 it would start at -150, so it
    // opens to the right from 50.
    if (left < 0 && (m_flags & TPM_RIGHTALIGN))
        left = x;
    if (top < 0 && (m_flags & TPM_BOTTOMALIGN))
        top = y;
    // The max is applied last, so a menu wider than the screen starts at 0 and loses its far side;
    // the same holds for the height.
    left = std::max(0, std::min<int>(left, screenX - size.cx));
    top = std::max(0, std::min<int>(top, screenY - size.cy));
    return POINT{left, top};
}

// Needs the parent as the deepest level with the opening item selected, which OpenSubMenu sees to.
POINT MenuTracker::PlaceSubMenu(SIZE size) const
{
    const Level& parent = m_levels.back();
    RECT parentRect{}, item{};
    GetWindowRect(parent.window, &parentRect);
    GetMenuItemRect(nullptr, parent.menu, static_cast<UINT>(parent.selected), &item);
    const int screenX = GetSystemMetrics(SM_CXSCREEN), screenY = GetSystemMetrics(SM_CYSCREEN);
    // Adjusting an empty rectangle yields the frame's thickness, with a negative top. With
    // frame.top at -3 and the item at 100, the submenu starts at 97 and its first item lines up
    // with the parent's.
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, kMenuWindowStyle, FALSE, kMenuWindowExStyle);
    int left = parentRect.right - kSubMenuOverlap;
    int top = item.top + frame.top;
    // A parent from 600 to 780 on a screen 800 wide and a submenu of 150: 777 + 150 is too far, so
    // it goes to the left side at 600 - 150 + 3 = 453.
    if (left + size.cx > screenX)
        left = parentRect.left - size.cx + kSubMenuOverlap;
    // Lines up the bottoms instead: the submenu's frame ends just below the item's lower edge.
    if (top + size.cy > screenY)
        top = item.bottom - frame.top - size.cy;
    left = std::max(0, std::min<int>(left, screenX - size.cx));
    top = std::max(0, std::min<int>(top, screenY - size.cy));
    return POINT{left, top};
}

// Closes from the deepest level upwards and keeps the given one; -1 closes the root as well.
void MenuTracker::CloseLevelsAbove(size_t level)
{
    const size_t keep = level == static_cast<size_t>(-1) ? 0 : level + 1;
    while (m_levels.size() > keep) {
        // A copy, since its handles are still needed after the pop.
        const Level closing = m_levels.back();
        SetHighlight(closing.menu, -1);
        // Popped before the window is destroyed and the owner told, so code run by either no
        // longer finds this level open. An empty stack then also marks the root for MF_SYSMENU.
        m_levels.pop_back();
        KillTimer(closing.window, kShowTimer);
        DestroyWindow(closing.window);
        if (Notify())
            SendMessageA(m_owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(closing.menu),
                         MAKELPARAM(0, (m_system && m_levels.empty()) ? MF_SYSMENU : 0));
    }
}

// Moves the highlight of one level, repaints it and tells the owner. Selecting the same item again
// does nothing, so small mouse moves do not repeat WM_MENUSELECT.
void MenuTracker::Select(size_t level, int index, bool byMouse)
{
    Level& l = m_levels[level];
    if (l.selected == index)
        return;
    MenuItem chosen;
    // Also false for -1, which clears the selection; the owner gets no message then.
    if (!SetHighlight(l.menu, index, &chosen))
        index = -1;
    l.selected = index;
    // A delay started for the item selected before must not open a submenu for this one.
    KillTimer(l.window, kShowTimer);
    InvalidateRect(l.window, nullptr, TRUE);
    UpdateWindow(l.window);
    if (Notify() && index >= 0) {
        const UINT flags = (chosen.type | chosen.state | MF_HILITE | (chosen.subMenu ? MF_POPUP : 0) |
                            (byMouse ? MF_MOUSESELECT : 0) | (m_system ? MF_SYSMENU : 0)) & 0xFFFF;
        // An item with a submenu is reported by position, a command by its id, as WM_MENUSELECT
        // defines it.
        const UINT id = chosen.subMenu ? static_cast<UINT>(index) : chosen.id;
        SendMessageA(m_owner, WM_MENUSELECT, MAKEWPARAM(id, flags), reinterpret_cast<LPARAM>(l.menu));
    }
}

void MenuTracker::SelectNext(size_t level, int step)
{
    const std::vector<MenuItem> items = ItemsOf(m_levels[level].menu);
    const int count = static_cast<int>(items.size());
    int index = m_levels[level].selected;
    // Wraps at both ends: with 5 items, 4 + 1 goes to 0 and 0 - 1 to 4; without a selection it
    // starts at 0 or 4 by direction. Separators are skipped, disabled items are not. The count of
    // tries ends the search in a menu of nothing but separators.
    for (int tries = 0; tries < count; ++tries) {
        index = index < 0 ? (step > 0 ? 0 : count - 1) : (index + step + count) % count;
        if (!IsSeparator(items[static_cast<size_t>(index)])) {
            Select(level, index, false);
            return;
        }
    }
}

void MenuTracker::OpenSubMenu(size_t level, int index, bool selectFirst)
{
    // The copy keeps `item` valid below, while Select and OpenLevel send messages that let the
    // owner change the menu.
    const std::vector<MenuItem> items = ItemsOf(m_levels[level].menu);
    if (index < 0 || static_cast<size_t>(index) >= items.size())
        return;
    const MenuItem& item = items[static_cast<size_t>(index)];
    if (!item.subMenu || !IsEnabled(item) || !IsMenu(item.subMenu))
        return;
    // Deeper levels go first and the item is selected next, because OpenLevel places the submenu
    // by the last level and its selection.
    CloseLevelsAbove(level);
    Select(level, index, false);
    // The point is unused for a submenu. Keyboard callers ask for the first item to be selected;
    // the mouse leaves the new menu without a selection.
    if (OpenLevel(item.subMenu, 0, 0) && selectFirst)
        SelectNext(m_levels.size() - 1, 1);
}

void MenuTracker::Choose(size_t level, int index)
{
    const std::vector<MenuItem> items = ItemsOf(m_levels[level].menu);
    if (index < 0 || static_cast<size_t>(index) >= items.size())
        return;
    const MenuItem& item = items[static_cast<size_t>(index)];
    if (item.subMenu) {
        // With a deeper level already open there is nothing to do. This is the usual case for a
        // click, whose press has opened the submenu before the release gets here.
        if (m_levels.size() == level + 1)
            OpenSubMenu(level, index, false);
        return;
    }
    // Separators, disabled items and items without a command choose nothing.
    if (IsSeparator(item) || !IsEnabled(item) || item.id == 0)
        return;
    // Run returns this id once the current message is done; nothing is sent to the owner from
    // here.
    m_chosen = item.id;
    m_done = true;
}

int MenuTracker::LevelAt(POINT screen) const
{
    // Deepest first, as a submenu lies on top of its parent where the two overlap.
    for (size_t i = m_levels.size(); i-- > 0;) {
        RECT r{};
        GetWindowRect(m_levels[i].window, &r);
        if (PtInRect(&r, screen))
            return static_cast<int>(i);
    }
    return -1;
}

int MenuTracker::ItemAt(size_t level, POINT screen) const
{
    return MenuItemFromPoint(nullptr, m_levels[level].menu, screen);
}

void MenuTracker::OnMouse(const MSG& msg)
{
    UINT m = msg.message;
    // The two message ranges have the same order, so a shift is enough: WM_NCLBUTTONDOWN (0xA1)
    // becomes 0xA1 - 0xA0 + 0x200 = 0x201, WM_LBUTTONDOWN.
    if (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK)
        m = m - WM_NCMOUSEMOVE + WM_MOUSEMOVE;
    const bool down = m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_LBUTTONDBLCLK ||
                      m == WM_RBUTTONDBLCLK || m == WM_MBUTTONDBLCLK;
    const bool up = m == WM_LBUTTONUP || m == WM_RBUTTONUP || m == WM_MBUTTONUP;
    // Which buttons may act on an item: the left one, and the right one with TPM_RIGHTBUTTON.
    // Outside the menus a press of the middle button closes them too.
    const bool allowed = m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == WM_LBUTTONDBLCLK ||
                         ((m_flags & TPM_RIGHTBUTTON) &&
                          (m == WM_RBUTTONDOWN || m == WM_RBUTTONUP || m == WM_RBUTTONDBLCLK));
    const int level = LevelAt(msg.pt);
    if (level < 0) {
        // Only a press closes the menu. A release outside is ignored, so letting go of the button
        // that opened the menu does not dismiss it.
        if (down) {
            Cancel(); // a click outside closes the menu and goes nowhere
            m_chosen = 0;
        } else if (m == WM_MOUSEMOVE && !m_levels.empty()) {
            // Clears just the deepest level; its parents keep the items that lead to it.
            Select(m_levels.size() - 1, -1, true);
        }
        return;
    }
    const size_t l = static_cast<size_t>(level);
    const int index = ItemAt(l, msg.pt);
    if (m == WM_MOUSEMOVE) {
        // Resting on the item that opened a submenu must not close that submenu.
        if (index == m_levels[l].selected)
            return;
        CloseLevelsAbove(l);
        Select(l, index, true);
        // An enabled item with a submenu starts the delay. This has to follow Select, which kills
        // the timer of the window.
        const std::vector<MenuItem> items = ItemsOf(m_levels[l].menu);
        if (index >= 0 && items[static_cast<size_t>(index)].subMenu && IsEnabled(items[static_cast<size_t>(index)]))
            SetTimer(m_levels[l].window, kShowTimer, kMenuShowDelay, nullptr);
        return;
    }
    if (index < 0 || !allowed)
        return;
    if (down) {
        // Input may arrive without a move before it, so the press selects the item itself.
        if (index != m_levels[l].selected) {
            CloseLevelsAbove(l);
            Select(l, index, true);
        }
        if (m_levels.size() == l + 1)
            OpenSubMenu(l, index, false);
    } else if (up) {
        Choose(l, index);
    }
}

void MenuTracker::OnShowTimer(size_t level)
{
    // SetTimer repeats until it is killed, and one shot is wanted. If a click or key opened a
    // deeper level in the meantime, nothing more is opened.
    KillTimer(m_levels[level].window, kShowTimer);
    if (m_levels.size() == level + 1)
        OpenSubMenu(level, m_levels[level].selected, false);
}

int MenuTracker::LevelOf(HWND window) const
{
    for (size_t l = 0; l < m_levels.size(); ++l)
        if (m_levels[l].window == window)
            return static_cast<int>(l);
    return -1;
}

void MenuTracker::OnKey(UINT key)
{
    // Keys act on the deepest menu. The loop runs with the root open, so there is at least one
    // level.
    const size_t deepest = m_levels.size() - 1;
    switch (key) {
    case VK_DOWN: SelectNext(deepest, 1); break;
    case VK_UP: SelectNext(deepest, -1); break;
    case VK_RIGHT: OpenSubMenu(deepest, m_levels[deepest].selected, true); break;
    // Steps back to the parent, whose selection is still on the item that opened the submenu; in
    // the root it does nothing.
    case VK_LEFT:
        if (deepest > 0)
            CloseLevelsAbove(deepest - 1);
        break;
    case VK_RETURN: {
        const int index = m_levels[deepest].selected;
        const std::vector<MenuItem> items = ItemsOf(m_levels[deepest].menu);
        if (index >= 0 && items[static_cast<size_t>(index)].subMenu)
            OpenSubMenu(deepest, index, true);
        else
            Choose(deepest, index);
        break;
    }
    // Leaves one level at a time and ends the loop from the root, while Alt and F10 end it from
    // any depth.
    case VK_ESCAPE:
        if (deepest > 0)
            CloseLevelsAbove(deepest - 1);
        else
            Cancel();
        break;
    case VK_MENU:
    case VK_F10: Cancel(); break;
    default: break;
    }
}

void MenuTracker::OnChar(unsigned char ch)
{
    if (ch < 0x20)
        return; // Enter, Escape and the like were keys
    const size_t deepest = m_levels.size() - 1;
    Level& level = m_levels[deepest];
    const std::vector<MenuItem> items = ItemsOf(level.menu);
    // MenuLabel gives mnemonics in lower case, so the typed character is lowered too. It arrives
    // unsigned, as tolower needs.
    const char wanted = static_cast<char>(std::tolower(ch));
    std::vector<int> matches;
    for (size_t i = 0; i < items.size(); ++i) {
        char mnemonic = 0;
        // Items without a text drawn here keep mnemonic 0 and do not match; their letters go to
        // the owner as WM_MENUCHAR further down.
        if (!(items[i].type & (MFT_OWNERDRAW | MFT_BITMAP | MFT_SEPARATOR)))
            MenuLabel(items[i].text, &mnemonic);
        if (mnemonic && mnemonic == wanted)
            matches.push_back(static_cast<int>(i));
    }
    // A single match acts at once: a submenu opens, a command is chosen, and a disabled command is
    // just selected.
    if (matches.size() == 1) {
        const MenuItem& item = items[static_cast<size_t>(matches.front())];
        if (item.subMenu)
            OpenSubMenu(deepest, matches.front(), true);
        else if (IsEnabled(item))
            Choose(deepest, matches.front());
        else
            Select(deepest, matches.front(), false);
        return;
    }
    if (matches.size() > 1) { // several share the letter: move among them
        // The matches are in ascending order. With {1, 4, 6} and 4 selected the next is 6; from 6
        // it wraps to 1, and without a selection (-1) it starts at 1.
        auto next = std::upper_bound(matches.begin(), matches.end(), level.selected);
        Select(deepest, next == matches.end() ? matches.front() : *next, false);
        return;
    }
    if (!Notify())
        return;
    const LRESULT answer = SendMessageA(m_owner, WM_MENUCHAR, MAKEWPARAM(ch, MF_POPUP),
                                        reinterpret_cast<LPARAM>(level.menu));
    // The owner answers with an item position in the low word and an MNC_ action in the high word.
    // An answer of 0, MNC_IGNORE, falls through to the default.
    const int index = LOWORD(answer);
    switch (HIWORD(answer)) {
    case MNC_EXECUTE: Choose(deepest, index); break;
    case MNC_SELECT:
        if (static_cast<size_t>(index) < items.size())
            Select(deepest, index, false);
        break;
    case MNC_CLOSE: Cancel(); break;
    default: break;
    }
}

} // namespace

void RegisterMenuWindowClass()
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_SAVEBITS | CS_DROPSHADOW;
    wc.lpfnWndProc = MenuWindowProc;
    // Room for the two values OpenLevel stores: the menu and its owner.
    wc.cbWndExtra = 2 * sizeof(LONG_PTR);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // Class backgrounds take a system colour as its index plus one.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_MENU + 1);
    wc.lpszClassName = MENU_WINDOW_CLASS;
    RegisterClassExA(&wc);
}

std::vector<std::pair<HMENU, HWND>> OpenPopupMenus()
{
    // A snapshot, so callers may click, send messages or close menus while they go through it.
    std::vector<std::pair<HMENU, HWND>> open;
    if (t_tracker)
        for (const Level& level : t_tracker->Levels())
            open.emplace_back(level.menu, level.window);
    return open;
}

} // namespace winsys

using namespace winsys;

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS)
{
    if (!IsMenu(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (!IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // One menu loop per thread: a handler that tries to open another menu during the loop gets an
    // error.
    if (t_tracker) {
        SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
        return FALSE;
    }
    MenuTracker tracker(menu, owner, flags);
    // Read before the loop, because the owner may destroy the menu while it runs and the choice
    // must still go out as the right message.
    bool system = false;
    {
        UserLock user = LockUser();
        Menu* m = FindMenu(menu);
        system = m && m->systemOf;
    }
    t_tracker = &tracker;
    UINT chosen = 0;
    const bool shown = tracker.Run(x, y, &chosen);
    // The tracker lives on this stack frame, so the pointer must be cleared before returning.
    t_tracker = nullptr;
    // The result is the command itself, 0 when dismissed, and nothing is posted.
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    // Posted, not sent, so the owner handles the command after the menus are gone and this call
    // can return.
    if (chosen && !(flags & TPM_NONOTIFY))
        PostMessageA(owner, system ? WM_SYSCOMMAND : WM_COMMAND, system ? chosen : MAKEWPARAM(chosen, 0), 0);
    // TRUE means that the menu was shown, even if the user dismissed it.
    return shown ? TRUE : FALSE;
}

BOOL EndMenu()
{
    if (!t_tracker)
        return FALSE;
    t_tracker->Cancel();
    // Run may be blocked in GetMessageA and looks at the flag after a message has come in.
    PostThreadMessageA(ThisThread(), WM_NULL, 0, 0); // wakes the loop
    return TRUE;
}

BOOL GetMenuItemRect(HWND, HMENU menu, UINT item, LPRECT rect)
{
    if (!rect)
        return FALSE;
    HWND window = nullptr;
    // The window parameter is ignored; the window comes from the calling thread's open menus, and
    // a menu that is not shown there gives FALSE. If a menu is open at two levels, the deeper one
    // counts.
    for (const auto& [shown, w] : OpenPopupMenus())
        if (shown == menu)
            window = w;
    if (!window)
        return FALSE;
    {
        UserLock user = LockUser();
        Menu* m = FindMenu(menu);
        if (!m || item >= m->items.size())
            return FALSE;
        *rect = m->items[item].rect;
    }
    // Treats the rectangle as two points and turns client coordinates into screen coordinates.
    MapWindowPoints(window, nullptr, reinterpret_cast<LPPOINT>(rect), 2);
    return TRUE;
}

int MenuItemFromPoint(HWND, HMENU menu, POINT screen)
{
    HWND window = nullptr;
    for (const auto& [shown, w] : OpenPopupMenus())
        if (shown == menu)
            window = w;
    if (!window)
        return -1;
    ScreenToClient(window, &screen);
    RECT client{};
    GetClientRect(window, &client);
    // A point on the frame belongs to no item.
    if (!PtInRect(&client, screen))
        return -1;
    UserLock user = LockUser();
    Menu* m = FindMenu(menu);
    if (!m)
        return -1;
    // PtInRect leaves out the right and bottom edges, so a point between two neighbours matches
    // just the second. The space below a short column matches nothing and gives -1.
    for (size_t i = 0; i < m->items.size(); ++i)
        if (PtInRect(&m->items[i].rect, screen))
            return static_cast<int>(i);
    return -1;
}
