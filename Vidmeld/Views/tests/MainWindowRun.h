// Runs the program's start-up on a scratch program folder, hands the shown
// main window to a test body and closes it through the exit confirmation:
// for the tests that drive a view inside the window the program builds.
#pragma once

#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/IniSettings.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace mainwindow {

// The program data the start-up reads, copied from the built program
// folder, and settings that skip the language choice.
inline void PrepareFolder(const testfiles::TempFolder &folder, const std::filesystem::path &built) {
  namespace fs = std::filesystem;
  fs::create_directories(folder.Path() / "Datas" / "Tips");
  fs::copy_file(built / "Datas" / "Tips" / "maintips.dat", folder.Path() / "Datas" / "Tips" / "maintips.dat");
  fs::copy_file(built / "Datas" / "cltShapes.dat", folder.Path() / "Datas" / "cltShapes.dat");
  const CString settings = folder.File("LogConfig.dat");
  CQorEditorApp::WriteDefaultSettings(settings);
  WriteIniInt(settings, "LogConfig", "ShowLangSel", 0);
}

// Starts the program, runs body on its main window and closes the window
// with "Yes" in the exit confirmation. Pages and the engine stay stubs.
inline void Run(CQorEditorApp &app, WindowTestDriver &driver, DialogDriver &dialogs,
                const testfiles::TempFolder &folder, const std::function<void(CQorEditorDlg &)> &body) {
  app.m_fnProgramFolder = [&folder] { return folder.Folder(); };
  app.m_fnOpenPage = [](const CString &) {};
  app.m_fnStartEngine = [](const CString &) {};
  driver.SetAutoAdvance(true);
  bool ran = false;
  dialogs.AnswerDialog(IDD_QOREDITOR_DIALOG).Do([&](HWND window) {
    auto *main = dynamic_cast<CQorEditorDlg *>(CWnd::FromHandlePermanent(window));
    ASSERT_NE(main, nullptr);
    body(*main);
    ran = true;
    dialogs.AnswerDialog(IDD_TIPDLG).Press(IDC_TIP_OK);
    driver.Click(window, main->HitRect(0).CenterPoint());
  });
  EXPECT_FALSE(app.InitInstance());
  app.ExitInstance();
  EXPECT_TRUE(ran);
  EXPECT_EQ(dialogs.Unanswered(), 0);
  EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

} // namespace mainwindow
