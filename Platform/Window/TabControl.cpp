// The tab control ("SysTabControl32"): a row of text tabs along the top of
// the control with the selected one raised, and the page area below it.
#include "Platform/Window/CommonControlSupport.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace commctl;

namespace {

constexpr int kTabHeight = 20;
constexpr int kTabPadding = 8;

// texts and data run in parallel: entry i of each belongs to tab i, so inserts and deletes touch
// both. selected is -1 only while there are no tabs. The font is the caller's and is not deleted
// here; null means DefaultFont().
struct TabState {
    std::vector<std::string> texts;
    std::vector<LPARAM> data;
    int selected = -1;
    HFONT font = nullptr;
};

// The tabs' rectangles in client coordinates, left to right.
std::vector<RECT> TabRects(HWND window, const TabState& s)
{
    std::vector<RECT> rects;
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, s.font ? s.font : DefaultFont());
    int x = 2;
    for (const std::string& text : s.texts) {
        // Padding goes on both sides: a text 30 wide gives 30 + 2 * 8 = 46, so a first tab spans x
        // 2 to 48 and the next starts at 48. Painting, clicks and TCM_GETITEMRECT all use these
        // rectangles, so they agree.
        const int width = TextWidth(dc, text) + 2 * kTabPadding;
        rects.push_back(RECT{x, 2, x + width, kTabHeight});
        x += width;
    }
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return rects;
}

void Paint(HWND window, const TabState& s, HDC given)
{
    ControlPaint paint(window, given);
    HDC dc = paint.Dc();
    RECT client;
    GetClientRect(window, &client);
    FillSolid(dc, client, GetSysColor(COLOR_BTNFACE));
    RECT page{client.left, kTabHeight, client.right, client.bottom};
    FrameRect(dc, &page, GetSysColorBrush(COLOR_BTNSHADOW));
    HGDIOBJ old = SelectObject(dc, s.font ? s.font : DefaultFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    const std::vector<RECT> rects = TabRects(window, s);
    for (size_t i = 0; i < rects.size(); ++i) {
        RECT tab = rects[i];
        const bool selected = static_cast<int>(i) == s.selected;
        // The selected tab grows from rows 2..19 to rows 0..20. Row 20 is the top line of the page
        // frame, drawn earlier, so the tab covers it.
        if (selected) {
            tab.top -= 2;
            tab.bottom += 1;
        }
        FillSolid(dc, tab, GetSysColor(selected ? COLOR_WINDOW : COLOR_BTNFACE));
        FrameRect(dc, &tab, GetSysColorBrush(COLOR_BTNSHADOW));
        if (selected) {
            // Wipes rows 19 and 20 between the tab's side borders, which removes its lower border
            // and the page line under it, so tab and page look joined.
            RECT join{tab.left + 1, tab.bottom - 2, tab.right - 1, tab.bottom};
            FillSolid(dc, join, GetSysColor(COLOR_WINDOW));
        }
        DrawTextA(dc, s.texts[i].c_str(), static_cast<int>(s.texts[i].size()), &tab,
                  DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    SelectObject(dc, old);
}

// Both a click and TCM_SETCURSEL end here. Returns the former index, or -1 with nothing changed
// when index is out of range. It sends no notification; the click handler does that itself.
LRESULT Select(HWND window, TabState& s, int index)
{
    const int old = s.selected;
    if (index < 0 || index >= static_cast<int>(s.texts.size()))
        return -1;
    s.selected = index;
    InvalidateRect(window, nullptr, TRUE);
    return old;
}

LRESULT CALLBACK TabProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    TabState* sp = StateOf<TabState>(window);
    if (message == WM_NCCREATE) {
        SetState(window, new TabState);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    if (!sp)
        return DefWindowProcA(window, message, wParam, lParam);
    TabState& s = *sp;
    switch (message) {
    case WM_NCDESTROY:
        // The window lets go of the state before it is deleted, so messages during or after the
        // default handling find null and not a dangling pointer.
        SetState<TabState>(window, nullptr);
        delete sp;
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: Paint(window, s, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wParam);
        if (lParam)
            InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font);
    case TCM_GETITEMCOUNT: return static_cast<LRESULT>(s.texts.size());
    case TCM_INSERTITEMA: {
        const auto* item = reinterpret_cast<const TCITEMA*>(lParam);
        if (!item)
            return -1;
        const int at = std::min(static_cast<int>(wParam), static_cast<int>(s.texts.size()));
        s.texts.insert(s.texts.begin() + at, (item->mask & TCIF_TEXT) && item->pszText ? item->pszText : "");
        s.data.insert(s.data.begin() + at, item->lParam);
        // The first tab becomes selected. Later, an insert at or before the selected tab moves the
        // index along with it: with 1 selected, an insert at 0 makes it 2, still the same tab.
        if (s.selected < 0)
            s.selected = 0;
        else if (at <= s.selected)
            ++s.selected;
        InvalidateRect(window, nullptr, TRUE);
        return at;
    }
    case TCM_GETITEMA: {
        auto* item = reinterpret_cast<TCITEMA*>(lParam);
        const int at = static_cast<int>(wParam);
        if (!item || at < 0 || at >= static_cast<int>(s.texts.size()))
            return FALSE;
        // snprintf cuts the text to fit and ends it with a null: a cchTextMax of 4 turns "Pages"
        // into "Pag".
        if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0)
            std::snprintf(item->pszText, static_cast<size_t>(item->cchTextMax), "%s", s.texts[at].c_str());
        item->lParam = s.data[at];
        return TRUE;
    }
    case TCM_DELETEITEM: {
        const int at = static_cast<int>(wParam);
        if (at < 0 || at >= static_cast<int>(s.texts.size()))
            return FALSE;
        s.texts.erase(s.texts.begin() + at);
        s.data.erase(s.data.begin() + at);
        // With tabs 0 to 2 and 2 selected, deleting 0 or 2 gives 1. Deleting a selected tab that
        // has one to its right keeps the index, so that neighbour takes over. Deleting the only
        // tab gives -1.
        if (s.selected >= static_cast<int>(s.texts.size()) || at < s.selected)
            --s.selected;
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    }
    case TCM_DELETEALLITEMS:
        s.texts.clear();
        s.data.clear();
        s.selected = -1;
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    case TCM_GETITEMRECT: {
        const std::vector<RECT> rects = TabRects(window, s);
        const int at = static_cast<int>(wParam);
        if (!lParam || at < 0 || at >= static_cast<int>(rects.size()))
            return FALSE;
        *reinterpret_cast<RECT*>(lParam) = rects[at];
        return TRUE;
    }
    case TCM_GETCURSEL: return s.selected;
    case TCM_SETCURSEL: return Select(window, s, static_cast<int>(wParam));
    case TCM_ADJUSTRECT: {
        // Larger (wParam TRUE): the window for a page; else the page area.
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (rect) {
            // The two directions undo each other: FALSE turns (0, 0, 200, 100) into (2, 20, 198,
            // 98), and TRUE turns that back. The top moves by the tab height alone, without the
            // margin.
            rect->top += wParam ? -kTabHeight : kTabHeight;
            const int margin = wParam ? -2 : 2;
            rect->left += margin;
            rect->right -= margin;
            rect->bottom -= margin;
        }
        return 0;
    }
    case WM_LBUTTONDOWN: {
        const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        const std::vector<RECT> rects = TabRects(window, s);
        for (size_t i = 0; i < rects.size(); ++i) {
            if (!PtInRect(&rects[i], at) || static_cast<int>(i) == s.selected)
                continue;
            // A nonzero answer to TCN_SELCHANGING vetoes the change. A click on the tab already
            // selected does not get this far, so it notifies nobody.
            if (NotifyCode(window, TCN_SELCHANGING))
                return 0;
            Select(window, s, static_cast<int>(i));
            NotifyCode(window, TCN_SELCHANGE);
            return 0;
        }
        return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

namespace winsys {

void RegisterTabClass() { RegisterControlClass(WC_TABCONTROLA, TabProc, CS_GLOBALCLASS | CS_DBLCLKS); }

} // namespace winsys
