// The output wizard on a real X display (a private Xvfb), in-process:
// xdotool chooses "Device", goes on, opens the profile picker and picks a
// profile, types a name into its field and reaches the create step with
// the settings collected.
#include "Platform/Window/Presentation.h"
#include "Vidmeld/Production/OutputDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/ScreenPump.h"
#include "tests/support/TestFiles.h"
#include "tests/support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testwindows::PumpUntil;

CPoint ScreenCentre(CWnd& window, int id)
{
    CRect box;
    window.GetDlgItem(id)->GetWindowRect(&box);
    return box.CenterPoint();
}

int Click(CPoint at)
{
    return testfiles::RunTool({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "sleep", "0.2",
                               "click", "1"});
}

} // namespace

TEST(OutputWizardXvfbTest, DeviceAndProfilePickedThroughXReachTheCreateStep)
{
    testfiles::XvfbDisplay display(1000, 700);
    ASSERT_TRUE(display.Ready()) << "Xvfb could not start";
    std::string why;
    ASSERT_TRUE(StartPresentation(&why)) << why;
    {
        testfiles::TempFolder folder;
        for (const char* name : {"outtitles.dat", "outtitles01.dat", "Datas/format01.dat", "Datas/format02.dat"}) {
            fs::create_directories((folder.Path() / name).parent_path());
            fs::copy_file(fs::path(VM_PROGRAM_DIR) / name, folder.Path() / name);
        }
        CQorEditorApp app;
        app.m_strProgramFolder = folder.Folder();
        app.m_strWindowTitle = "Vidmeld";
        app.LoadSkinImages();
        COutputDlg wizard(nullptr);
        ASSERT_TRUE(wizard.Create(IDD_OUTPUT, nullptr));
        wizard.ShowWindow(SW_SHOW);
        ::SetForegroundWindow(wizard.m_hWnd);
        PumpUntil([] { return false; }, std::chrono::milliseconds(300));

        ASSERT_EQ(Click(ScreenCentre(wizard.m_dlgSel, IDC_OUTSEL_DEVICE)), 0);
        EXPECT_TRUE(PumpUntil([&] { return wizard.m_dlgSel.m_nTarget == 1; }));
        ASSERT_EQ(Click(ScreenCentre(wizard, IDC_OUTW_NEXT)), 0);
        ASSERT_TRUE(PumpUntil([&] { return wizard.m_nStep == 1; }));
        COutput_DeviceDlg& page = wizard.m_dlgDevice;
        ASSERT_GE(page.m_arrNames.GetSize(), 2);

        // The selector opens the picker; its second cell picks the profile.
        CPoint selector = page.m_rcSelector.CenterPoint();
        page.ClientToScreen(&selector);
        ASSERT_EQ(Click(selector), 0);
        ASSERT_TRUE(PumpUntil([&] { return page.m_dlgPicker.IsWindowVisible() != FALSE; }));
        PumpUntil([] { return false; }, std::chrono::milliseconds(200));
        ASSERT_GE(page.m_dlgPicker.m_arrCells.GetSize(), 2);
        const Gdiplus::RectF& cell = page.m_dlgPicker.m_arrCells[1];
        CPoint cellCentre(static_cast<int>(cell.X + cell.Width / 2), static_cast<int>(cell.Y + cell.Height / 2));
        page.m_dlgPicker.ClientToScreen(&cellCentre);
        ASSERT_EQ(Click(cellCentre), 0);
        EXPECT_TRUE(PumpUntil([&] { return page.m_nSelected == 1 && !page.m_dlgPicker.IsWindowVisible(); }));

        // The name typed into its field: a click gives the edit the key
        // focus, the proposed name is erased key by key.
        const CPoint name = ScreenCentre(page, IDC_OUTDEV_NAME);
        std::vector<std::string> typing = {"xdotool", "mousemove", std::to_string(name.x), std::to_string(name.y),
                                           "sleep", "0.2", "click", "1", "sleep", "0.2", "key", "End"};
        for (int i = 0; i <= page.m_strName.GetLength(); ++i)
            typing.push_back("BackSpace");
        for (const char* word : {"type", "--delay", "30", "lesson"})
            typing.push_back(word);
        ASSERT_EQ(testfiles::RunTool(typing), 0);
        auto nameText = [&] {
            char text[64] = {};
            ::GetDlgItemTextA(page.m_hWnd, IDC_OUTDEV_NAME, text, sizeof text);
            return std::string(text);
        };
        EXPECT_TRUE(PumpUntil([&] { return nameText() == "lesson"; })) << nameText();
        ASSERT_EQ(Click(ScreenCentre(wizard, IDC_OUTW_NEXT)), 0);
        ASSERT_TRUE(PumpUntil([&] { return wizard.m_nStep == 2; }));
        EXPECT_EQ(wizard.m_pCurrentPage, &wizard.m_dlgCreate);
        EXPECT_NE(std::string(wizard.m_settings.outputPath).find("lesson"), std::string::npos)
            << wizard.m_settings.outputPath;
        EXPECT_EQ(std::string(wizard.m_settings.outputPath).substr(std::string(wizard.m_settings.outputPath).size() - 4),
                  ".mp4");
        wizard.DestroyWindow();
    }
    StopPresentation();
}
