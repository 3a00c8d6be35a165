/*
 * Loads the built language module and checks that its strings, a dialog template, its bitmaps and
 * its image lists can be found and have the expected content. LoadLanguagePack comes first because
 * the later lookups of strings, the dialog and the image lists name no module; the bitmaps are
 * loaded from the returned handle. The resource handle is cleared before the module is freed.
 */
#include "Platform/Resource/WinResource.h"
#include "Platform/Gdi/WinGdi.h"
#include "Platform/Afx/AfxCommonControls.h"
#include "Platform/Window/ResourceLoaders.h"
#include "Platform/Window/WinUserDefs.h"
#include "ReUse/AppMan/AppManager.h"
#include "Vidmeld/res/resource.h"

#include <gtest/gtest.h>

// The English module that the build writes into the program folder.
TEST(EnglishModuleTest, LoadsAsTheLanguageModule)
{
    int index = 0;
    CString name;
    HINSTANCE module = LoadLanguagePack(VM_PROGRAM_DIR, 0, &index, &name);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(name, "eng");
    CString text;
    ASSERT_TRUE(text.LoadString(IDS_SELECT_ITEM));
    EXPECT_EQ(text, "Please select an item.");
    ASSERT_TRUE(text.LoadString(IDS_SELECT_LAYER));
    EXPECT_EQ(text, "Please Select a layer.");
    const DialogTemplate* about = FindDialogTemplate(nullptr, MAKEINTRESOURCE(IDD_ABOUTBOX));
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->caption, "About Vidmeld");
    // Calling back() on an empty list is undefined, so this check has to stop the test.
    ASSERT_FALSE(about->items.empty());
    EXPECT_EQ(about->items.back().id, IDOK);

    // The skin bitmaps, at the sizes their controls cut them by.
    struct Skin {
        UINT id;
        LONG width, height;
    };
    for (const Skin& skin : {Skin{IDB_SLIDER_THUMB, 18, 12}, Skin{IDB_SLIDER_CHANNEL, 100, 15},
                             Skin{IDB_SLIDER_FILLED, 100, 15}, Skin{IDB_TREE_ITEMS, 64, 16},
                             Skin{IDB_HEADER_SORT, 32, 16}}) {
        HBITMAP bitmap = LoadBitmapA(module, MAKEINTRESOURCE(skin.id));
        ASSERT_NE(bitmap, nullptr) << skin.id;
        BITMAP info{};
        ASSERT_NE(GetObject(bitmap, sizeof info, &info), 0);
        EXPECT_EQ(info.bmWidth, skin.width) << skin.id;
        EXPECT_EQ(info.bmHeight, skin.height) << skin.id;
        DeleteObject(bitmap);
    }

    // The tree's and the header's image lists: 16-pixel images whose
    // backgrounds (white, black) are masked away.
    struct Images {
        UINT id;
        COLORREF mask;
        int count;
    };
    // The counts follow from the bitmap widths: 64 / 16 = 4 images and 32 / 16 = 2.
    for (const Images& images :
         {Images{IDB_TREE_ITEMS, RGB(255, 255, 255), 4}, Images{IDB_HEADER_SORT, RGB(0, 0, 0), 2}}) {
        CImageList list;
        ASSERT_TRUE(list.Create(images.id, 16, 10, images.mask)) << images.id;
        EXPECT_EQ(list.GetImageCount(), images.count) << images.id;
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap canvas;
        canvas.CreateBitmap(16, 16, 1, 32, nullptr);
        CBitmap* old = dc.SelectObject(&canvas);
        // A colour that equals neither mask, so an untouched pixel can be told from a white or
        // black one that was drawn.
        const COLORREF under = RGB(1, 2, 3);
        dc.FillSolidRect(0, 0, 16, 16, under);
        EXPECT_TRUE(list.Draw(&dc, 0, CPoint(0, 0), ILD_TRANSPARENT));
        EXPECT_EQ(dc.GetPixel(0, 0), under) << images.id << ": the corner is background";
        EXPECT_NE(dc.GetPixel(8, 9), under) << images.id << ": the middle is picture";
        // The canvas is destroyed before the device context, being declared after it, so it must
        // be deselected first.
        dc.SelectObject(old);
    }
    // Cleared first so that no later lookup goes to a freed module.
    AfxSetResourceHandle(nullptr);
    FreeLibrary(module);
}
