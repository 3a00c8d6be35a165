// The caption display settings dialog: its title and lists, the choices it
// keeps on OK and drops on Cancel, the font and back-image pickers, and a
// picture of it.
#include "Platform/Window/CommonDialogs.h"
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/TestDriver.h"
#include "Vidmeld/Panels/CaptionSettingsDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using dialogtests::OutputPng;
using dialogtests::TextOf;

// Scripts the caption display settings dialog through both ways out, OK and Cancel, and checks the
// values left in its members. The fixture declares the driver before the dialog answerer that is
// built on it, and sets the program folder before a dialog is made. A test queues its answers
// first and then calls DoModal, which plays them while the dialog runs and returns once the last
// button press closes it. The result members are read after that, so the tests see what a caller
// would see.
class CaptionSettingsDlgTest : public ::testing::Test {
protected:
    void SetUp() override { app.m_strProgramFolder = VM_PROGRAM_DIR; }

    testfiles::TextCheckScope textCheck; // the dialog shows its texts whole and readable
    testfiles::TempFolder folder;
    WindowTestDriver driver{1280, 800};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
};

TEST_F(CaptionSettingsDlgTest, OkKeepsTheChosenValuesAndColours)
{
    textCheck.AllowCut("back.bmp"); // the scratch folder's long path runs past the field, which scrolls as edits do
    const CString image = folder.File("back.bmp");
    std::ofstream(image.GetString()) << "BM";
    CCaptionSettingsDlg dialog;
    dialog.m_crText = RGB(250, 240, 10);
    std::string title, transparencies, firstAlign;
    // The browse and font clicks each open a nested modal dialog, so this script goes on only
    // after the answers queued further down have closed those. That is why the second Do step can
    // already find the picked path in its field.
    dialogs.AnswerDialog(IDD_CAPTIONSETTINGS)
        .Do([&](HWND window) {
            char text[128] = {};
            ::GetWindowTextA(window, text, sizeof text);
            title = text;
            transparencies = std::to_string(::SendDlgItemMessageA(window, IDC_CAPTIONSET_TRANSPARENCY, CB_GETCOUNT, 0, 0));
            EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(window, IDC_CAPTIONSET_TYPES)));
            EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(window, IDC_CAPTIONSET_TYPES)));
        })
        .SelectIndex(IDC_CAPTIONSET_TRANSPARENCY, 2)
        .SelectIndex(IDC_CAPTIONSET_ALIGN, 1)
        .SelectIndex(IDC_CAPTIONSET_POSITION, 1)
        .Click(IDC_CAPTIONSET_BROWSE)
        .Click(IDC_CAPTIONSET_FONT)
        .Do([&](HWND window) {
            EXPECT_EQ(TextOf(window, IDC_CAPTIONSET_BACKIMAGE), std::string(image.GetString()));
            // Sets the button's colour directly instead of going through a colour dialog; OK must
            // still carry it into m_crBack.
            dialog.m_btnBackColour.SetColor(RGB(0, 0, 128));
            EXPECT_TRUE(driver.SavePng(window, OutputPng("caption-display-settings.png")));
        })
        .Press(IDOK);
    dialogs.AnswerDialog(FILEOPENORD).SetText(edt1, image.GetString()).Press(IDOK);
    dialogs.AnswerDialog(FORMATDLGORD31).SetText(cmb3, "20").Press(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(title, "Displaying Settings Of Caption");
    EXPECT_EQ(transparencies, "3");
    EXPECT_EQ(dialog.m_nTransparency, 2);
    EXPECT_EQ(dialog.m_nAlign, 1);
    EXPECT_EQ(dialog.m_nPosition, 1);
    EXPECT_EQ(dialog.m_strBackImage, image);
    // The weight serves as the sign of a choice: it is 0 until a font is picked, as the Cancel
    // test shows.
    EXPECT_NE(dialog.m_font.lfWeight, 0) << "a font was chosen";
    EXPECT_EQ(dialog.m_crText, RGB(250, 240, 10));
    EXPECT_EQ(dialog.m_crBack, RGB(0, 0, 128));
}

TEST_F(CaptionSettingsDlgTest, CancelKeepsTheOldValues)
{
    CCaptionSettingsDlg dialog;
    dialogs.AnswerDialog(IDD_CAPTIONSETTINGS)
        .SelectIndex(IDC_CAPTIONSET_ALIGN, 2)
        .Do([&](HWND) { dialog.m_btnTextColour.SetColor(RGB(1, 2, 3)); })
        .Press(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_nAlign, 0);
    EXPECT_EQ(dialog.m_crText, RGB(255, 255, 255));
    EXPECT_EQ(dialog.m_font.lfWeight, 0);
}

} // namespace
