// CSkinMenu: context menus painted in the dark skin. The items of a menu
// become owner-drawn items carrying a SkinMenuItem record; while a menu is
// tracked a WH_CALLWNDPROC hook of the calling thread subclasses the popup
// menu windows ("#32768") to take their frame away.
//
// Use: InstallHook(instance, TRUE) -> LoadMenu -> MakeOwnerDraw(menu, FALSE)
// -> TrackPopupMenu (the owner forwards WM_DRAWITEM / WM_MEASUREITEM of
// ODT_MENU to DrawItem / MeasureItem) -> DestroyMenu -> RemoveHook.
// Commands whose ids have an image (LoadToolbarImages, AddToolbarImages,
// AttachWithToolbar) show it in the icon column.
#pragma once

#include "Platform/Afx/AfxCommonControls.h"
#include "Platform/Afx/AfxGdi.h"
#include "Platform/Afx/AfxMenu.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/AfxColl.h"
#include "Platform/Kernel/AfxString.h"

#include <map>
#include <memory>
#include <vector>

// The item data of one owner-drawn item.
struct SkinMenuItem {
    int nId = 0; // command id; 0 separator; -1 opens a submenu; -2 such an item at a flagged first level
    CString strText; // the item's text as the menu held it
};

class CSkinMenu : public CMenu {
public:
    CSkinMenu() = default;
    ~CSkinMenu() override;

    void InstallHook(HINSTANCE instance, BOOL enable);
    BOOL RemoveHook();

    // Turns every item of the menu and of its submenus into owner-drawn
    // items. Always 1.
    int MakeOwnerDraw(HMENU menu, BOOL topLevel);

    void DrawItem(LPDRAWITEMSTRUCT item) override;
    void MeasureItem(LPMEASUREITEMSTRUCT item) override;

    // Position of a command id in m_arrImageIds, or -1.
    int FindImageIndex(UINT id) const;

    // Item images from a toolbar resource and its bitmap (images `width`
    // wide, RGB(192, 192, 192) masked), read through a temporary toolbar on
    // the main window: `images` is refilled and the toolbar's command ids
    // are appended to `ids`, in image order. The number of ids, or -1 for a
    // missing argument, a toolbar that cannot be created or loaded, or one
    // without buttons.
    int LoadToolbarImages(UINT toolbarId, int width, int growth, CImageList* images, CUIntArray* ids);
    // Appends a toolbar's images to m_ImageList (as icons) and their ids to
    // m_arrImageIds. The number appended, or -1.
    int AddToolbarImages(UINT toolbarId, int width, int growth);
    // Takes the menu as this object's own, makes it owner-drawn (first level
    // flagged) and takes its item images from the toolbar. FALSE when the
    // menu cannot be attached (null, or this object holds one already) or
    // the images cannot be loaded.
    BOOL AttachWithToolbar(HMENU menu, UINT toolbarId, int width, int growth);

    CUIntArray m_arrImageIds;
    CImageList m_ImageList;
    Gdiplus::Color m_clrIconColumn{100, 100, 100};
    Gdiplus::Color m_clrItemBack{89, 89, 89};
    Gdiplus::Color m_clrSelectedFrom{70, 112, 27};
    Gdiplus::Color m_clrSelectedTo{70, 112, 27};
    Gdiplus::Color m_clrSeparator{200, 200, 200};
    Gdiplus::Color m_clrText{210, 210, 210};
    BOOL m_bHookEnabled = FALSE;

    static LRESULT CALLBACK MenuHookProc(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK MenuWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    void DrawItemBackground(CDC* dc, const CRect& rect, BOOL selected);
    void DrawTopItemBackground(CDC* dc, const CRect& rect, BOOL selected);
    void FillGradient(CDC* dc, const CRect& rect, const Gdiplus::Color& from, const Gdiplus::Color& to,
                      BOOL vertical);
    // An item's text: the label left, an accelerator (after a tab) right.
    void DrawItemText(CDC* dc, CRect rect, const CString& text);
    void DrawGrayedItemText(CDC* dc, CRect rect, const CString& text);
    void DrawItemIcon(CDC* dc, CRect rect, int index, BOOL grayed);

public:
    // A GDI gradient of one-pixel lines: vertical lines from left to right
    // when `horizontal` is set, horizontal lines from top to bottom otherwise.
    static void DrawLinearGradient(CDC* dc, const CRect& rect, COLORREF from, COLORREF to, BOOL horizontal);

private:
    void DrawLabel(CDC* dc, CRect rect, const CString& text, UINT format);
    void ConvertItems(HMENU menu, BOOL topLevel, std::vector<std::unique_ptr<SkinMenuItem>>& records);
    void DropRecordsOfDestroyedMenus();

    // The records live as long as the menu that carries them: they are
    // dropped once that menu is destroyed (checked on the next conversion)
    // or with this object.
    std::map<HMENU, std::vector<std::unique_ptr<SkinMenuItem>>> m_records;

    static HHOOK s_hook;
    static WNDPROC s_previousProc;
};
