// The picture-in-picture, overlay, audio and text-effect dialogs that no
// window opens: what each keeps on OK and Cancel, and a picture of each.
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/TestDriver.h"
#include "Vidmeld/Panels/AudioEditDlg.h"
#include "Vidmeld/Panels/OverlayPropertyDlg.h"
#include "Vidmeld/Panels/PIPDlg.h"
#include "Vidmeld/Panels/PIPEditDlg.h"
#include "Vidmeld/Panels/SelectTextEffectDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using dialogtests::OutputPng;

// Each test queues a script for a dialog and then calls DoModal, which blocks while the script
// runs and returns the button that ended it. What was kept is read from the dialog object
// afterwards.
class UnopenedDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.m_strProgramFolder = VM_PROGRAM_DIR;
        app.LoadSkinImages();
    }
    // A step that saves the dialog's picture.
    std::function<void(HWND)> Picture(const std::string& name)
    {
        // The name is captured by value because the step runs later, inside DoModal, when the
        // caller's string may be gone.
        return [this, name](HWND window) { EXPECT_TRUE(driver.SavePng(window, OutputPng(name))); };
    }
    std::function<void(HWND)> StaysOpen(bool* open)
    {
        // Writes through the pointer while the script runs, so the bool must live until DoModal
        // returns. Tests start it as false, so a step that never ran also fails.
        return [open](HWND window) { *open = ::IsWindow(window) && ::IsWindowVisible(window); };
    }

    testfiles::TextCheckScope textCheck; // the dialogs show their texts whole and readable
    WindowTestDriver driver{1280, 800};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
};

TEST_F(UnopenedDialogsTest, PipSettingsKeepTheTextsOnOkOnly)
{
    CPIPEditDlg dialog;
    // The dialog has its own ids for OK and Cancel, yet DoModal must still return the usual IDOK
    // and IDCANCEL.
    dialogs.AnswerDialog(IDD_PIPEDIT)
        .SetText(IDC_PIPEDIT_NAME, "Corner")
        .SetText(IDC_PIPEDIT_START, "00:00:01;500")
        .SetText(IDC_PIPEDIT_END, "00:00:04;0")
        .Do(Picture("pip-settings.png"))
        .Press(IDC_PIPEDIT_OK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_strName, "Corner");
    EXPECT_EQ(dialog.m_strStartTime, "00:00:01;500");
    EXPECT_EQ(dialog.m_strEndTime, "00:00:04;0");

    // The same object is run again, so "Corner" from the first run must outlast the cancelled
    // "Other".
    dialogs.AnswerDialog(IDD_PIPEDIT).SetText(IDC_PIPEDIT_NAME, "Other").Press(IDC_PIPEDIT_CANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_strName, "Corner");

    CPIPDlg plain;
    dialogs.AnswerDialog(IDD_PIP).Do(Picture("pip-plain.png")).Press(IDOK);
    EXPECT_EQ(plain.DoModal(), IDOK);
    for (const CString& text : plain.m_strTexts)
        EXPECT_TRUE(text.IsEmpty());
}

TEST_F(UnopenedDialogsTest, EditAudioKeepsItsChoicesOnOk)
{
    CAudioEditDlg dialog;
    dialogs.AnswerDialog(IDD_AUDIOEDIT)
        .SetCheck(IDC_AUDIOEDIT_NOISE, BST_CHECKED)
        .SetCheck(IDC_AUDIOEDIT_CLICKS, BST_CHECKED)
        .SetText(IDC_AUDIOEDIT_NOISE_SENSITIVITY, "40")
        .Do(Picture("edit-audio.png"))
        .Press(IDCANCEL);
    // Cancel is tried first, while the members still hold their starting values, so anything kept
    // by mistake stands out.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_bRemoveNoise, 0) << "Cancel keeps nothing";
    EXPECT_TRUE(dialog.m_strNoiseSensitivity.IsEmpty());

    dialogs.AnswerDialog(IDD_AUDIOEDIT)
        .SetCheck(IDC_AUDIOEDIT_NOISE, BST_CHECKED)
        .SetCheck(IDC_AUDIOEDIT_OPTIMIZE, BST_CHECKED)
        .SetText(IDC_AUDIOEDIT_CLICKS_SENSITIVITY, "25")
        .Press(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_bRemoveNoise, 1);
    EXPECT_EQ(dialog.m_bRemoveClipAudio, 0);
    // The box for clicks was ticked only in the cancelled run. A 0 here shows that nothing carried
    // over into the second run.
    EXPECT_EQ(dialog.m_bRemoveClicks, 0);
    EXPECT_EQ(dialog.m_bOptimizeSound, 1);
    EXPECT_EQ(dialog.m_strClickSensitivity, "25");
}

TEST_F(UnopenedDialogsTest, OverlayPropertyEndsOnlyOnCancel)
{
    COverlayPropertyDlg dialog;
    bool open = false;
    dialogs.AnswerDialog(IDD_OVERLAYPROPERTY)
        .Do(Picture("overlay-property.png"))
        .Press(IDOK)
        .Do(StaysOpen(&open))
        .Press(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(open) << "OK does nothing";
}

TEST_F(UnopenedDialogsTest, SelectTextEffectShowsTheGradientAndIgnoresOkAndCancel)
{
    // The colours are set on the app before the dialog runs, because the dialog paints its
    // gradient from them.
    app.m_clrGradientStart = RGB(250, 250, 250);
    app.m_clrGradientEnd = RGB(30, 60, 120);
    CSelectTextEffectDlg dialog;
    bool open = false;
    COLORREF nearStart = 0, nearEnd = 0;
    dialogs.AnswerDialog(IDD_SELECTTEXTEFFECT)
        .Do([&](HWND window) {
            WindowPicture shown;
            ASSERT_TRUE(RenderWindow(window, &shown));
            CRect client;
            ::GetClientRect(window, &client);
            // Two pixels inside opposite corners. The right and bottom of a client rectangle lie
            // just outside it, so the last column is right - 1 and right - 3 is two further in.
            POINT first{2, 2}, last{client.right - 3, client.bottom - 3};
            ::ClientToScreen(window, &first);
            ::ClientToScreen(window, &last);
            nearStart = shown.PixelAtScreen(first);
            nearEnd = shown.PixelAtScreen(last);
        })
        .Do(Picture("select-text-effect.png"))
        .Press(IDOK)
        .Press(IDCANCEL)
        .Do(StaysOpen(&open))
        .Do([&](HWND) { dialog.EndDialog(IDABORT); });
    EXPECT_EQ(dialog.DoModal(), IDABORT);
    EXPECT_TRUE(open) << "OK and Cancel do nothing";
    // The limits leave room for points not quite at the ends of the gradient: red 250 must be
    // above 230 at the start, and at the end red 30 below 60 and blue 120 above 100.
    EXPECT_GT(GetRValue(nearStart), 230);
    EXPECT_LT(GetRValue(nearEnd), 60);
    EXPECT_GT(GetBValue(nearEnd), 100);
}

} // namespace
