// The image document's windows on a 1280 x 800 screen without a display:
// the picture output dialog (type and size, sides below 1 refused with the
// range prompt), the layer manager pane and the layer dialog, each written
// as a PNG to the build folder.
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/TestDriver.h"
#include "Vidmeld/ImageEditor/LayerDlg.h"
#include "Vidmeld/ImageEditor/LayerManDlg.h"
#include "Vidmeld/ImageEditor/Vidmeld_OutputDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/TipDlg.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using dialogtests::OutputPng;
using dialogtests::TextOf;

// Draws the window into a picture and reads one pixel from it. A failed render gives CLR_INVALID
// (0xFFFFFFFF), which no RGB() value equals, so a colour check on it fails instead of passing by
// chance.
COLORREF PixelOf(HWND window, int x, int y)
{
    WindowPicture picture;
    if (!RenderWindow(window, &picture))
        return CLR_INVALID;
    return picture.Pixel(x, y);
}

// Answers to modal dialogs are queued on the dialog driver before DoModal, because that call
// returns only once the dialog has closed; the queued steps run while it is open.
class ImageDocumentDialogsTest : public ::testing::Test {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        app.m_strWindowTitle = "Vidmeld";
        app.LoadSkinImages();
    }

    // The text of the next message box, answered with its OK button.
    std::shared_ptr<std::string> AnswerMessageBox()
    {
        // The string is filled when the box opens, after this method has returned, so the queued
        // step and the caller share ownership. It stays empty if no box comes.
        auto text = std::make_shared<std::string>();
        dialogs.AnswerDialog(IDD_TIPDLG)
            .Do([text](HWND window) {
                // Lines are joined without a separator, so an expected text must be written as one
                // run.
                if (auto* box = dynamic_cast<CTipDlg*>(CWnd::FromHandlePermanent(window)))
                    for (INT_PTR i = 0; i < box->m_arrLines.GetSize(); ++i)
                        *text += box->m_arrLines[i].str();
            })
            .Press(IDC_TIP_OK);
        return text;
    }

    // Declaration order matters: the dialog driver is built on the window driver, and members are
    // destroyed in reverse, so the application goes first and the window driver last.
    WindowTestDriver driver{1280, 800};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
};

TEST_F(ImageDocumentDialogsTest, OutputDialogOffersTheTypesAtTheCanvasSize)
{
    CVidmeld_OutputDlg dialog(nullptr);
    dialog.m_nWidth = 640;
    dialog.m_nHeight = 480;
    // The checks see the values the dialog opened with, since the steps that change the controls
    // come after them.
    dialogs.AnswerDialog(IDD_VIDMELD_OUTPUT)
        .Do([&](HWND window) {
            EXPECT_EQ(dialog.m_strTitle, "Output Image");
            EXPECT_EQ(::SendDlgItemMessageA(window, IDC_OUTPUT_TYPE, CB_GETCOUNT, 0, 0), 4);
            EXPECT_EQ(::SendDlgItemMessageA(window, IDC_OUTPUT_TYPE, CB_GETCURSEL, 0, 0), 0);
            EXPECT_EQ(TextOf(window, IDC_OUTPUT_TYPE), "bmp");
            EXPECT_EQ(TextOf(window, IDC_OUTPUT_WIDTH), "640");
            EXPECT_EQ(TextOf(window, IDC_OUTPUT_HEIGHT), "480");
            for (int hidden : {IDC_OUTPUT_PATH, IDC_OUTPUT_BROWSE}) {
                EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(window, hidden)));
                EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(window, hidden)));
            }
            driver.SavePng(window, OutputPng("output-dialog.png"));
        })
        .SelectIndex(IDC_OUTPUT_TYPE, 2)
        .SetText(IDC_OUTPUT_WIDTH, "1280")
        .SetText(IDC_OUTPUT_HEIGHT, "960")
        .Press(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // The list index comes back unchanged as the type; ExportImage takes the same number 2 for
    // JPEG.
    EXPECT_EQ(dialog.m_nImageType, 2) << "jpg";
    EXPECT_EQ(dialog.m_nWidth, 1280);
    EXPECT_EQ(dialog.m_nHeight, 960);
    EXPECT_EQ(dialog.m_strFilePath, "");

    CVidmeld_OutputDlg cancelled(nullptr);
    cancelled.m_nWidth = 10;
    cancelled.m_nHeight = 20;
    // The typed 99 must be dropped on Cancel, leaving the width at the 10 set before.
    dialogs.AnswerDialog(IDD_VIDMELD_OUTPUT).SetText(IDC_OUTPUT_WIDTH, "99").Press(IDCANCEL);
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(cancelled.m_nWidth, 10);
}

TEST_F(ImageDocumentDialogsTest, OutputDialogRefusesSidesBelowOne)
{
    struct Case {
        int id;
        const char* typed;
        const char* prompt;
    };
    // 0 and -4 are integers outside 1 to 65535 and get the range prompt; "wide" is no number at
    // all and gets the other one.
    for (const Case& c : {Case{IDC_OUTPUT_WIDTH, "0", "Please enter an integer between 1 and 65535."},
                          Case{IDC_OUTPUT_HEIGHT, "-4", "Please enter an integer between 1 and 65535."},
                          Case{IDC_OUTPUT_WIDTH, "wide", "Please enter an integer."}}) {
        // A new dialog with valid sides for each case, so only the typed field can be refused.
        CVidmeld_OutputDlg dialog(nullptr);
        dialog.m_nWidth = 640;
        dialog.m_nHeight = 480;
        bool stayedOpen = false;
        // Queued first because the box opens inside the SendMessage below, which does not return
        // until the box is answered.
        auto prompt = AnswerMessageBox();
        dialogs.AnswerDialog(IDD_VIDMELD_OUTPUT)
            .SetText(c.id, c.typed)
            .Do([&](HWND window) {
                ::SendMessageA(window, WM_COMMAND, IDOK, 0);
                // Visibility is checked too, since a modal dialog that has been ended can still
                // exist as a window until its loop returns.
                stayedOpen = ::IsWindow(window) && ::IsWindowVisible(window);
            })
            .Press(IDCANCEL);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL) << c.typed;
        EXPECT_TRUE(stayedOpen) << c.typed;
        EXPECT_EQ(*prompt, c.prompt) << c.typed;
    }
    // Nothing left over means every case did bring up its message box.
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

TEST_F(ImageDocumentDialogsTest, LayerManagerPaneIsAGreyViewOfTheDocument)
{
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, "#32770", "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 400), nullptr, 0));
    CLayerManDlg pane(&host);
    ASSERT_TRUE(pane.Create(IDD_LAYERMAN, &host));
    pane.MoveWindow(0, 0, 200, 300);
    pane.ShowWindow(SW_SHOW);
    // Creating the pane is enough to enter its window in the project manager's list of views.
    const std::vector<HWND>& views = app.m_projManager.m_views;
    EXPECT_NE(std::find(views.begin(), views.end(), pane.GetSafeHwnd()), views.end());
    EXPECT_EQ(PixelOf(pane.GetSafeHwnd(), 5, 5), RGB(113, 113, 113));
    // The last pixel of the 200 x 300 pane: with the one near the opposite corner it shows that
    // the grey reaches the edges.
    EXPECT_EQ(PixelOf(pane.GetSafeHwnd(), 199, 299), RGB(113, 113, 113));
    driver.SavePng(pane.GetSafeHwnd(), OutputPng("layer-manager.png"));
    pane.DestroyWindow();
    host.DestroyWindow();
}

TEST_F(ImageDocumentDialogsTest, LayerDialogOnThePanelBackground)
{
    CLayerDlg dialog(nullptr);
    dialogs.AnswerDialog(IDD_LAYER)
        .Do([&](HWND window) {
            CRect client;
            ::GetClientRect(window, &client);
            // Measured up from the bottom of the client area, as the dialog's height is not set
            // here.
            EXPECT_EQ(PixelOf(window, 10, client.Height() - 10), RGB(162, 162, 162));
            driver.SavePng(window, OutputPng("layer-dialog.png"));
        })
        .Press(IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

} // namespace
