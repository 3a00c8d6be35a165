// The output wizard on a real X display (a private Xvfb), in-process:
// xdotool chooses "Device", goes on, opens the profile picker and picks a
// profile, types a name into its field and reaches the create step with
// the settings collected.
#include "Vidmeld/Production/OutputDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/ScreenPump.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"
#include "tests/support/XvfbDriving.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testwindows::PumpUntil;

// Finds a control's centre in screen coordinates, the system the simulated clicks use. The id must
// belong to a control already created in that window, because the GetDlgItem result is used
// directly.
CPoint ScreenCentre(CWnd& window, int id)
{
    CRect box;
    window.GetDlgItem(id)->GetWindowRect(&box);
    return box.CenterPoint();
}

} // namespace

TEST(OutputWizardXvfbTest, DeviceAndProfilePickedThroughXReachTheCreateStep)
{
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    xvfbdriving::XvfbSession session(1000, 700);
    ASSERT_TRUE(session.Ready()) << session.Failure();
    {
        // This inner block makes the wizard, the app and the scratch folder go away before the X
        // session declared outside it, so no window outlives its display.
        testfiles::TempFolder folder;
        for (const char* name : {"outtitles.dat", "outtitles01.dat", "Datas/format01.dat", "Datas/format02.dat"}) {
            // Two of the names lie in the Datas subfolder, which a fresh scratch folder lacks, and
            // copy_file does not create folders. For the other two the parent is the scratch
            // folder itself and nothing happens.
            fs::create_directories((folder.Path() / name).parent_path());
            fs::copy_file(fs::path(VM_PROGRAM_DIR) / name, folder.Path() / name);
        }
        // The device tiles' pictures.
        fs::copy(fs::path(VM_PROGRAM_DIR) / "Datas/formatimage", folder.Path() / "Datas/formatimage");
        CQorEditorApp app;
        app.m_strProgramFolder = folder.Folder();
        app.m_strWindowTitle = "Vidmeld";
        app.LoadSkinImages();
        COutputDlg wizard(nullptr);
        // Created modeless, so control comes back to the test, which then pumps messages itself
        // through PumpUntil. DoModal would block here.
        ASSERT_TRUE(wizard.Create(IDD_OUTPUT, nullptr));
        wizard.ShowWindow(SW_SHOW);
        ::SetForegroundWindow(wizard.m_hWnd);
        EXPECT_TRUE(xvfbdriving::Settle());

        ASSERT_TRUE(xvfbdriving::Click(ScreenCentre(wizard.m_dlgSel, IDC_OUTSEL_DEVICE)));
        // A click travels through the X server and arrives some time later, so each result is
        // polled for instead of being read straight after Click.
        EXPECT_TRUE(PumpUntil([&] { return wizard.m_dlgSel.m_nTarget == 1; }));
        ASSERT_TRUE(xvfbdriving::Click(ScreenCentre(wizard, IDC_OUTW_NEXT)));
        ASSERT_TRUE(PumpUntil([&] { return wizard.m_nStep == 1; }));
        COutput_DeviceDlg& page = wizard.m_dlgDevice;
        // The test picks the profile at index 1, so two names are the least it can work with.
        ASSERT_GE(page.m_arrNames.GetSize(), 2);

        // The selector opens the picker; its second cell picks the profile.
        CPoint selector = page.m_rcSelector.CenterPoint();
        // m_rcSelector is relative to the page's client area, while Click wants a screen point.
        page.ClientToScreen(&selector);
        ASSERT_TRUE(xvfbdriving::Click(selector));
        // Waiting for the paint keeps a half-drawn picker out of the saved picture, and the cells
        // are read only after it.
        ASSERT_TRUE(PumpUntil([&] { return xvfbdriving::Painted(page.m_dlgPicker.m_hWnd); }));
        CRect shown;
        wizard.GetWindowRect(&shown);
        EXPECT_TRUE(xvfbdriving::SaveDisplayPng(dialogtests::OutputPng("output-wizard-xvfb-picker.png"), shown.left,
                                                shown.top, shown.Width(), shown.Height()));
        ASSERT_GE(page.m_dlgPicker.m_arrCells.GetSize(), 2);
        const Gdiplus::RectF& cell = page.m_dlgPicker.m_arrCells[1];
        // The cells are float rectangles in the picker's client area. The cast drops the fraction:
        // X 10 and width 101 give 60.5, so 60, which is still well inside the cell.
        CPoint cellCentre(static_cast<int>(cell.X + cell.Width / 2), static_cast<int>(cell.Y + cell.Height / 2));
        page.m_dlgPicker.ClientToScreen(&cellCentre);
        ASSERT_TRUE(xvfbdriving::Click(cellCentre));
        // Both conditions count: the second profile is chosen and the picker has gone, so it
        // cannot take the clicks that follow.
        EXPECT_TRUE(PumpUntil([&] { return page.m_nSelected == 1 && !page.m_dlgPicker.IsWindowVisible(); }));

        // The name typed into its field: a click gives the edit the key
        // focus, the proposed name is erased key by key.
        ASSERT_TRUE(xvfbdriving::Click(ScreenCentre(page, IDC_OUTDEV_NAME)));
        ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == page.GetDlgItem(IDC_OUTDEV_NAME)->m_hWnd; }));
        std::vector<std::string> typing = {"key", "End"};
        // The bound is inclusive, so one BackSpace more than the name's length is sent: a
        // five-letter name gets six. The surplus key finds an empty field and changes nothing.
        for (int i = 0; i <= page.m_strName.GetLength(); ++i)
            typing.push_back("BackSpace");
        // These words continue the same xdotool command, after End and the BackSpaces, so the
        // erasing is finished before the first letter comes. The delay is 30 milliseconds between
        // keystrokes.
        for (const char* word : {"type", "--delay", "30", "lesson"})
            typing.push_back(word);
        ASSERT_TRUE(xvfbdriving::Send(typing));
        // Reads the edit control itself, so it reports what has really arrived there. It serves
        // both as the polled condition and as the failure text.
        auto nameText = [&] {
            char text[64] = {};
            ::GetDlgItemTextA(page.m_hWnd, IDC_OUTDEV_NAME, text, sizeof text);
            return std::string(text);
        };
        EXPECT_TRUE(PumpUntil([&] { return nameText() == "lesson"; })) << nameText();
        ASSERT_TRUE(xvfbdriving::Click(ScreenCentre(wizard, IDC_OUTW_NEXT)));
        ASSERT_TRUE(PumpUntil([&] { return wizard.m_nStep == 2; }));
        EXPECT_EQ(wizard.m_pCurrentPage, &wizard.m_dlgCreate);
        // The typed name must have reached the collected settings as part of the output path, not
        // just the field on the page.
        EXPECT_NE(std::string(wizard.m_settings.outputPath).find("lesson"), std::string::npos)
            << wizard.m_settings.outputPath;
        EXPECT_EQ(std::string(wizard.m_settings.outputPath).substr(std::string(wizard.m_settings.outputPath).size() - 4),
                  ".mp4");
        textCheck.ExpectShown("Produce a video for a device");
        textCheck.ExpectShown("Tablet");
        wizard.DestroyWindow();
    }
}
