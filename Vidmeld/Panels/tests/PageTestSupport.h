// The shared fixture of the decoration page tests: the application with
// its skin pictures and hint popup from the build's program folder, a
// project manager with the application's services and its lists in a
// scratch folder, and a shown host dialog for the page, on a test display.
#pragma once

#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Effects/FrameEffects.h"
#include "Vidmeld/Shell/AppServices.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace pagetest {

class PageFixture : public ::testing::Test {
protected:
    // The manager's lists named listName in the scratch folder (after a
    // default timeline where `timeline`), the host width x height.
    void SetUpPage(const char* listName, int width, int height, bool timeline = true)
    {
        app.m_strWindowTitle = "Vidmeld";
        app.m_strProgramFolder = VM_PROGRAM_DIR;
        app.LoadSkinImages();
        ASSERT_TRUE(app.m_dlgHelpTip.Create(IDD_HELPTIP, nullptr));
        InstallApplicationServices(manager, effects);
        if (timeline)
            manager.CreateDefaultTimeline();
        manager.SetProjectPaths(CString(folder.Path().string().c_str()), listName);
        ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
        host.MoveWindow(0, 0, width, height);
        host.ShowWindow(SW_SHOW);
    }
    // After the page's own end.
    void TearDown() override
    {
        host.DestroyWindow();
        app.m_dlgHelpTip.DestroyWindow();
    }

    testfiles::TempFolder folder;
    WindowTestDriver driver{1280, 800};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
    CFrameEffects effects;
    CQorProjManager manager;
    CDialog host{IDD_PICKCOLOR};
};

} // namespace pagetest
