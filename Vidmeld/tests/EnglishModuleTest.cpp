/*
 * Loads language pack 0 from the program folder and checks its name, two strings and the About
 * dialog against the expected English resources.
 */
#include "Platform/Resource/WinResource.h"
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
    // Calling back() on an empty list is undefined, so an empty dialog ends the test here.
    ASSERT_FALSE(about->items.empty());
    EXPECT_EQ(about->items.back().id, IDOK);
    // Cleared before the module is freed, so that no later resource lookup goes through a stale
    // handle.
    AfxSetResourceHandle(nullptr);
    FreeLibrary(module);
}
