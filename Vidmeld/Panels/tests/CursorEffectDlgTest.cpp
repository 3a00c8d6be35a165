// The cursor-decoration page on a small project: Add in start order with
// the list file reloaded, Del, Del all over records loaded with the
// project, and a picture of the page.
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Effects/FrameEffects.h"
#include "Vidmeld/Panels/CursorEffectDlg.h"
#include "Vidmeld/Shell/AppServices.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Views/tests/PaneTestSupport.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CursorPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.m_strProgramFolder = VM_PROGRAM_DIR;
        app.LoadSkinImages();
        ASSERT_TRUE(app.m_dlgHelpTip.Create(IDD_HELPTIP, nullptr));
        InstallApplicationServices(manager, effects);
        manager.CreateDefaultTimeline();
        manager.SetProjectPaths(CString(folder.Path().string().c_str()), "Cursor");
        ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
        host.MoveWindow(0, 0, 620, 420);
        host.ShowWindow(SW_SHOW);
        page.m_pProjManager = &manager;
    }
    void Open()
    {
        ASSERT_TRUE(page.Create(IDD_CURSOREFFECT, &host));
        page.MoveWindow(0, 0, 600, 400);
        page.ShowWindow(SW_SHOW);
        driver.Pump();
    }
    void TearDown() override
    {
        page.DestroyWindow();
        host.DestroyWindow();
        app.m_dlgHelpTip.DestroyWindow();
    }
    std::vector<int64_t> StartsOnFile()
    {
        std::vector<CursorEffectItem> list;
        manager.LoadCursorEffects(manager.m_cursorEffectPath, folder.File("cursors.tmp"), list);
        std::vector<int64_t> starts;
        for (const auto& item : list)
            starts.push_back(item.record.Start());
        return starts;
    }

    testfiles::TempFolder folder;
    WindowTestDriver driver{1280, 800};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
    CFrameEffects effects;
    CQorProjManager manager;
    CDialog host{IDD_PICKCOLOR};
    CCursorEffectDlg page;
};

TEST_F(CursorPageTest, AddKeepsStartOrderOnFileAndDelRemovesTheRow)
{
    Open();
    for (int64_t at : {3000, 1500}) {
        manager.m_currentTime = at;
        page.SendMessage(WM_COMMAND, ID_CURSOREFFECT_ADD, 0);
    }
    ASSERT_EQ(page.m_list.GetItemCount(), 2);
    EXPECT_EQ(page.m_list.GetItemText(0, 0), "1.50");
    EXPECT_EQ(page.m_list.GetItemText(1, 0), "3.00");
    EXPECT_EQ(StartsOnFile(), (std::vector<int64_t>{1500, 3000}));
    EXPECT_EQ(manager.m_cursorEffects[0].record.CursorWidth(), 16);
    driver.SavePng(page.GetSafeHwnd(), std::string(VM_TEST_OUTPUT_DIR) + "/cursor-decorations.png");

    auto box = panetest::AnswerMessageBox(dialogs);
    page.SendMessage(WM_COMMAND, ID_CURSOREFFECT_DEL, 0);
    EXPECT_EQ(*box, "Please select an item.");
    page.m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    page.SendMessage(WM_COMMAND, ID_CURSOREFFECT_DEL, 0);
    EXPECT_EQ(StartsOnFile(), (std::vector<int64_t>{1500}));
    EXPECT_EQ(page.m_list.GetItemCount(), 1);
}

TEST_F(CursorPageTest, DelAllAlsoRemovesRecordsLoadedWithTheProject)
{
    for (int64_t at : {1000, 2000, 4000}) {
        CursorEffectItem item;
        item.record.SetStart(at);
        manager.m_cursorEffects.push_back(item);
    }
    Open();
    ASSERT_EQ(page.m_list.GetItemCount(), 3);
    page.SendMessage(WM_COMMAND, ID_CURSOREFFECT_DELALL, 0);
    EXPECT_TRUE(manager.m_cursorEffects.empty());
    EXPECT_TRUE(StartsOnFile().empty());
    EXPECT_EQ(page.m_list.GetItemCount(), 0);
}

} // namespace
