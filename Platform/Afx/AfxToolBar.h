// CToolBar: the class library's toolbar, a "ToolbarWindow32" control laid
// along its parent's top (or bottom) edge. Without docking: the bar places
// itself when it is created and when its sizes change.
//
// - LoadToolBar reads a toolbar resource (version 1, image width and
//   height, button count, the ids; 0 for a separator) and the bitmap
//   resource of the same name, whose images are masked by RGB(192, 192, 192).
// - Resources come from the resource module, then the program's own.
#pragma once

#include "Platform/Afx/AfxCommonControls.h"
#include "Platform/Resource/ResourceFormat.h"
#include "Platform/Window/ToolBar.h"

#define RT_TOOLBAR MAKEINTRESOURCE(res::kTypeToolBar)
#define AFX_IDW_TOOLBAR 0xE800

// Bar styles, kept apart from the window styles they share bits with.
#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L
#define CBRS_BORDER_LEFT 0x0100L
#define CBRS_BORDER_TOP 0x0200L
#define CBRS_BORDER_RIGHT 0x0400L
#define CBRS_BORDER_BOTTOM 0x0800L
#define CBRS_BORDER_ANY 0x0F00L
#define CBRS_TOOLTIPS 0x0010L
#define CBRS_FLYBY 0x0020L
#define CBRS_SIZE_DYNAMIC 0x0004L
#define CBRS_SIZE_FIXED 0x0002L
#define CBRS_GRIPPER 0x00400000L
#define CBRS_ALL 0x0040FFFFL
#define CBRS_NOALIGN 0x00000000L
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)

// The grey of toolbar bitmaps that shows the button face.
#define TOOLBAR_MASK_COLOUR RGB(192, 192, 192)

class CToolBar : public CWnd {
public:
    CToolBar() = default;

    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR);
    BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = TBSTYLE_FLAT, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                  CRect borders = CRect(0, 0, 0, 0), UINT id = AFX_IDW_TOOLBAR);

    BOOL LoadToolBar(LPCTSTR name);
    BOOL LoadToolBar(UINT id) { return LoadToolBar(MAKEINTRESOURCE(id)); }
    // The button images from a bitmap resource cut at the image width.
    BOOL LoadBitmap(LPCTSTR name);
    BOOL LoadBitmap(UINT id) { return LoadBitmap(MAKEINTRESOURCE(id)); }
    // Replaces the buttons: one per id, ID_SEPARATOR (0) a separator; the
    // other buttons take the images in order. A null array makes `count`
    // empty buttons.
    BOOL SetButtons(const UINT* ids, int count);
    void SetSizes(SIZE button, SIZE image);

    int GetCount() const { return static_cast<int>(SendMessage(TB_BUTTONCOUNT)); }
    UINT GetItemID(int index) const;
    void GetItemRect(int index, LPRECT rect) const;
    int CommandToIndex(UINT id) const { return static_cast<int>(SendMessage(TB_COMMANDTOINDEX, id)); }
    DWORD GetBarStyle() const { return m_dwStyle; }

protected:
    DWORD m_dwStyle = 0; // the CBRS_ bits
    CImageList m_images;
    SIZE m_imageSize{16, 15};
};
