// The gradient editor: its starting stops, the type from the drop-down
// list, a new colour for stop 1 on the bar at once, and its picture.
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/TestDriver.h"
#include "Vidmeld/Panels/GradientConfigDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the gradient editor through clicks and messages while DoModal holds the test. Each test
// hands its steps to AnswerDialog first, since they have to run inside the dialog's own loop, and
// reads the editor's final state once DoModal has returned. The window driver is declared ahead of
// the dialog driver because members are built in that order and the second is given the first.
class GradientEditorTest : public ::testing::Test {
protected:
    WindowTestDriver driver{1024, 768};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
};

TEST_F(GradientEditorTest, StartsRedAndGreenAndTakesTheChosenType)
{
    testfiles::TextCheckScope textCheck;
    CGradientConfigDlg editor;
    EXPECT_EQ(editor.StopColour(0), RGB(255, 0, 0));
    EXPECT_EQ(editor.StopColour(1), RGB(0, 255, 0));
    dialogs.AnswerDialog(IDD_GRADIENTCONFIG)
        .Do([&](HWND window) {
            driver.Click(window, editor.m_rcFace.CenterPoint());
            driver.Pump();
            // A failed ASSERT leaves this lambda, not the whole test.
            ASSERT_TRUE(editor.m_dlgDropList.IsWindowVisible());
            driver.SavePng(window, std::string(VM_TEST_OUTPUT_DIR) + "/gradient-edit-list.png");
            // Cells count from 0, so this fourth cell is the one that gives type 3 below.
            const Gdiplus::RectF cell = editor.m_dlgDropList.m_arrCells[3];
            driver.Click(editor.m_dlgDropList.GetSafeHwnd(),
                         CPoint(static_cast<int>(cell.X + cell.Width / 2), static_cast<int>(cell.Y + cell.Height / 2)));
            driver.Pump();
            EXPECT_FALSE(editor.m_dlgDropList.IsWindowVisible());
        })
        .Press(IDOK);
    ASSERT_EQ(editor.DoModal(), IDOK);
    EXPECT_EQ(editor.m_nGradientType, 3);
}

TEST_F(GradientEditorTest, NewColourOfStopOneShowsAtTheBarsEnd)
{
    testfiles::TextCheckScope textCheck;
    CGradientConfigDlg editor;
    COLORREF barEnd = 0;
    dialogs.AnswerDialog(IDD_GRADIENTCONFIG)
        .Do([&](HWND window) {
            driver.Click(window, editor.StopSquare(1).CenterPoint());
            driver.Pump();
            EXPECT_EQ(editor.m_nSelectedStop, 1);
            // No picker opens here: the button gets the blue and the picked message is sent by
            // hand with the same colour.
            editor.m_btnColor.SetColor(RGB(0, 0, 255));
            ::SendMessageA(window, WM_COLOURPICKER_PICKED, RGB(0, 0, 255), IDC_GRADIENT_COLOR);
            driver.Pump();
            HDC dc = ::GetDC(window);
            // A rectangle's right edge lies outside it, so this reads just within the bar; the
            // value is kept for checks after the window has gone.
            barEnd = ::GetPixel(dc, editor.m_rcBar.right - 2, editor.m_rcBar.CenterPoint().y);
            ::ReleaseDC(window, dc);
            driver.SavePng(window, std::string(VM_TEST_OUTPUT_DIR) + "/gradient-edit.png");
            for (const char* label : {"Gradient Edit", "Type:", "Horizontal", "Color:"})
                textCheck.ExpectShown(label);
        })
        .Press(IDOK);
    ASSERT_EQ(editor.DoModal(), IDOK);
    EXPECT_EQ(editor.StopColour(1), RGB(0, 0, 255));
    EXPECT_EQ(editor.StopColour(0), RGB(255, 0, 0));
    // Bounds rather than an exact blue, as the pixel lies just short of the end.
    EXPECT_GT(GetBValue(barEnd), 200);
    EXPECT_LT(GetGValue(barEnd), 60);
}

} // namespace
