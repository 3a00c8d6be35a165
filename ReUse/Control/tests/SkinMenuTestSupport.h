// Shared pieces of the skinned-menu tests: the skin's colours, a memory
// picture an item is drawn into, and an owner window that passes its menu
// items on to the skin as the panes do. Included by one test file per test
// program (the owner's message map is defined here).
#pragma once

#include "ReUse/Control/SkinMenu/SkinMenu.h"

#include "Platform/Window/AfxWin.h"

#include <gtest/gtest.h>

namespace skinmenutest {

constexpr COLORREF kIconColumn = RGB(100, 100, 100);
constexpr COLORREF kItemBack = RGB(89, 89, 89);
constexpr COLORREF kGreen = RGB(70, 112, 27);
constexpr COLORREF kSeparator = RGB(200, 200, 200);
constexpr COLORREF kText = RGB(210, 210, 210);

// A 32-bit memory picture an item is drawn into, black at first.
class ItemCanvas {
public:
    ItemCanvas(int width, int height) : m_dc(CreateCompatibleDC(nullptr))
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_old = SelectObject(m_dc, m_bitmap);
        RECT all{0, 0, width, height};
        HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
        FillRect(m_dc, &all, black);
        DeleteObject(black);
    }
    ~ItemCanvas()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    ItemCanvas(const ItemCanvas&) = delete;
    ItemCanvas& operator=(const ItemCanvas&) = delete;

    HDC Dc() const { return m_dc; }
    COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y); }
    // True when a pixel of the text colour lies in the columns [from, to).
    bool TextBetween(int from, int to, int height) const
    {
        for (int x = from; x < to; ++x)
            for (int y = 0; y < height; ++y)
                if (At(x, y) == kText)
                    return true;
        return false;
    }

private:
    HDC m_dc;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
};

// Draws one item record at (0, 0) in the given state, as the menu would.
inline void DrawRecord(CSkinMenu& skin, const ItemCanvas& canvas, const SkinMenuItem& record, UINT state, int width,
                       int height)
{
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_MENU;
    item.itemID = static_cast<UINT>(record.nId);
    item.itemState = state;
    item.hDC = canvas.Dc();
    item.rcItem = RECT{0, 0, width, height};
    item.itemData = reinterpret_cast<ULONG_PTR>(&record);
    skin.DrawItem(&item);
}

// The record an owner-drawn item carries, or null.
inline const SkinMenuItem* RecordOf(HMENU menu, UINT position)
{
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA | MIIM_FTYPE;
    if (!GetMenuItemInfoA(menu, position, TRUE, &info) || !(info.fType & MFT_OWNERDRAW))
        return nullptr;
    return reinterpret_cast<const SkinMenuItem*>(info.dwItemData);
}

// A window that passes its menu items on to the skin, as the panes do.
class CSkinOwner : public CWnd {
public:
    CSkinMenu* skin = nullptr;

protected:
    afx_msg void OnDrawItem(int, LPDRAWITEMSTRUCT item)
    {
        if (item->CtlType == ODT_MENU)
            skin->DrawItem(item);
    }
    afx_msg void OnMeasureItem(int, LPMEASUREITEMSTRUCT item)
    {
        if (item->CtlType == ODT_MENU)
            skin->MeasureItem(item);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSkinOwner, CWnd)
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

} // namespace skinmenutest
