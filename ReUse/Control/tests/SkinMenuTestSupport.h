// Shared pieces of the skinned-menu tests: the skin's colours, a memory
// picture an item is drawn into, and an owner window that passes its menu
// items on to the skin as the panes do (its message map is in
// SkinMenuTestSupport.cpp).
#pragma once

#include "ReUse/Control/SkinMenu/SkinMenu.h"

#include "Platform/Afx/AfxWin.h"
#include "Platform/Gdi/TextCheck.h"
#include "Platform/Gdi/tests/Canvas.h"

#include <gtest/gtest.h>

namespace skinmenutest {

constexpr COLORREF kIconColumn = RGB(100, 100, 100);
constexpr COLORREF kItemBack = RGB(89, 89, 89);
constexpr COLORREF kSeparator = RGB(200, 200, 200);
constexpr COLORREF kText = RGB(210, 210, 210);
// The skin's selection green (70, 112, 27) as it shows: a shade of it on
// which the light text reads.
inline const COLORREF kSelectionGreen = textcheck::ReadableGround(RGB(70, 112, 27), kText);

// A 32-bit memory picture an item is drawn into, black at first.
class ItemCanvas : public Canvas {
public:
    ItemCanvas(int width, int height) : Canvas(width, height, RGB(0, 0, 0)) {}

    HDC Dc() const { return dc; }
    // True when a pixel of the text colour lies in the columns [from, to).
    bool TextBetween(int from, int to, int height) const
    {
        for (int x = from; x < to; ++x)
            for (int y = 0; y < height; ++y)
                if (At(x, y) == kText)
                    return true;
        return false;
    }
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

} // namespace skinmenutest
