// The shell's dialogs and popups on a 1280 x 800 screen without a display:
// the program's message box, the skinned dialog base, the hint and progress
// popups and the language chooser, each also written as a PNG to the build
// folder.
#include "Platform/Resource/WinResource.h"
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/TestDriver.h"
#include "Platform/Window/WinUserDefs.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/IniSettings.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"
#include "Vidmeld/Shell/HelpTipDlg.h"
#include "Vidmeld/Shell/LangSelDlg.h"
#include "Vidmeld/Shell/ProgressDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/SearchParamDlg.h"
#include "Vidmeld/Views/TimelinePosTipDlg.h"
#include "Vidmeld/Views/TransparencyDlg.h"
#include "Vidmeld/Shell/TipDlg.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

using namespace testfiles;

namespace {

// The dialogs' ground and the darker border and bottom band (40 less).
constexpr COLORREF kDialogBack = RGB(180, 180, 180);
constexpr COLORREF kBandColour = RGB(140, 140, 140);

constexpr int kDialogsScreenWidth = 1280, kDialogsScreenHeight = 800;

using dialogtests::OutputPng;

// Renders the window again at each call, so it sees the current state. A failed render gives
// CLR_INVALID, which equals no RGB colour, so a comparison for equality then fails.
COLORREF PixelOf(HWND window, int x, int y)
{
    WindowPicture picture;
    if (!RenderWindowAlone(window, &picture))
        return CLR_INVALID;
    return picture.Pixel(x, y);
}

// GetWindowRect gives screen coordinates. Both corners are converted in place, which works because
// left and top, and right and bottom, lie in memory like two POINTs.
CRect ClientRectOf(HWND window, HWND child)
{
    CRect r;
    ::GetWindowRect(child, &r);
    ::ScreenToClient(window, reinterpret_cast<POINT*>(&r.left));
    ::ScreenToClient(window, reinterpret_cast<POINT*>(&r.right));
    return r;
}

// The driver comes before the dialog driver that uses it, and both before the app, so they outlive
// it. The dialogs find the title and the skin images in the app.
class ShellDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.m_strWindowTitle = "Vidmeld";
        app.LoadSkinImages();
        // Addresses are collected here instead of being opened, so a test can check that a button
        // opened nothing.
        app.m_fnOpenPage = [this](const CString& address) { opened.push_back(address.str()); };
    }

    testfiles::TextCheckScope textCheck; // every dialog shows its texts whole and readable
    WindowTestDriver driver{kDialogsScreenWidth, kDialogsScreenHeight};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
    std::vector<std::string> opened;
};

// ---- The message box ----

enum class Act { First, Second, Escape, CloseButton, Enter };

// One row of the table: the box type, what the user does and the value AfxMessageBox has to
// return.
struct BoxCase {
    UINT type;
    Act act;
    int expected;
};

TEST_F(ShellDialogsTest, MessageBoxAnswersEveryButtonKind)
{
    // Escape and the x return IDCANCEL, except for MB_YESNO, where they count as No. A plain MB_OK
    // box also gives IDCANCEL then, unlike the system's own message box, so callers must not take
    // IDOK for granted. The three-way box shows two buttons, and its Cancel is reached through
    // Escape or the x. Icon and default-button bits change nothing, not even for Enter.
    const std::vector<BoxCase> cases = {
        {MB_OK, Act::First, IDOK},
        {MB_OK, Act::Escape, IDCANCEL},
        {MB_OK, Act::CloseButton, IDCANCEL},
        {MB_OK, Act::Enter, IDOK},
        {MB_OKCANCEL, Act::First, IDOK},
        {MB_OKCANCEL, Act::Second, IDCANCEL},
        {MB_OKCANCEL, Act::Escape, IDCANCEL},
        {MB_OKCANCEL, Act::CloseButton, IDCANCEL},
        {MB_OKCANCEL, Act::Enter, IDOK},
        {MB_YESNO, Act::First, IDYES},
        {MB_YESNO, Act::Second, IDNO},
        {MB_YESNO, Act::Escape, IDNO},
        {MB_YESNO, Act::CloseButton, IDNO},
        {MB_YESNO, Act::Enter, IDYES},
        {MB_YESNOCANCEL, Act::First, IDYES},
        {MB_YESNOCANCEL, Act::Second, IDNO},
        {MB_YESNOCANCEL, Act::Escape, IDCANCEL},
        {MB_YESNOCANCEL, Act::CloseButton, IDCANCEL},
        {MB_YESNOCANCEL, Act::Enter, IDYES},
        {MB_YESNO | MB_ICONQUESTION, Act::First, IDYES},
        {MB_YESNO | MB_ICONQUESTION, Act::Second, IDNO},
        {MB_YESNO | MB_ICONQUESTION, Act::Escape, IDNO},
        {MB_YESNO | MB_ICONQUESTION, Act::CloseButton, IDNO},
        {MB_YESNO | MB_ICONQUESTION, Act::Enter, IDYES},
        {MB_OKCANCEL | MB_DEFBUTTON2, Act::First, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, Act::Second, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON2, Act::Escape, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON2, Act::CloseButton, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON2, Act::Enter, IDOK},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " act " << static_cast<int>(c.act));
        bool secondShown = false;
        // Starts true so that the check after the box holds for the actions that do not press
        // Enter.
        bool stayedOpenOnEnter = true;
        std::string firstText, secondText;
        // The steps are queued before the box opens, because AfxMessageBox returns only when the
        // box has closed. They run inside that call, so the locals they capture by reference are
        // still alive.
        auto& answer = dialogs.AnswerDialog(IDD_TIPDLG).Do([&](HWND box) {
            HWND second = ::GetDlgItem(box, IDC_TIP_CANCEL);
            secondShown = ::IsWindowVisible(second) && ::IsWindowEnabled(second);
            char text[64];
            ::GetWindowTextA(::GetDlgItem(box, IDC_TIP_OK), text, sizeof text);
            // Copied at once, since the same buffer takes the second button's text next.
            firstText = text;
            ::GetWindowTextA(second, text, sizeof text);
            secondText = text;
        });
        switch (c.act) {
        case Act::First:
            answer.Press(IDC_TIP_OK);
            break;
        case Act::Second:
            answer.Press(IDC_TIP_CANCEL);
            break;
        case Act::Escape:
            // The key press is one more step of the same answer, so it comes after the button
            // texts have been read.
            answer.Do([&](HWND) { driver.Press(VK_ESCAPE); });
            break;
        case Act::CloseButton:
            answer.Do([&](HWND box) { driver.ClickControl(box, kCaptionCloseId); });
            break;
        case Act::Enter:
            // Enter does nothing; the first button then answers.
            answer.Do([&](HWND) { driver.Press(VK_RETURN); })
                .Do([&](HWND box) { stayedOpenOnEnter = ::IsWindow(box) && ::IsWindowVisible(box); })
                .Press(IDC_TIP_OK);
            break;
        }
        EXPECT_EQ(AfxMessageBox("Shall we?", c.type), c.expected);
        EXPECT_TRUE(stayedOpenOnEnter);
        // The mask drops the icon and default-button bits, so MB_YESNO with MB_ICONQUESTION is
        // judged as MB_YESNO.
        const UINT kind = c.type & MB_TYPEMASK;
        EXPECT_EQ(secondShown, kind != MB_OK);
        const bool yesNo = kind == MB_YESNO || kind == MB_YESNOCANCEL;
        EXPECT_EQ(firstText, yesNo ? "Yes" : "Ok");
        // A hidden second button has no text worth checking, so an MB_OK box skips this.
        if (secondShown) {
            EXPECT_EQ(secondText, yesNo ? "No" : "Cancel");
        }
    }
    // An answer left over would mean that an expected box did not open.
    EXPECT_EQ(dialogs.Unanswered(), 0);
    EXPECT_FALSE(driver.Stalled());
}

TEST_F(ShellDialogsTest, ShortPromptTakesOneRowWithOkCentred)
{
    CTipDlg box(nullptr);
    box.m_bFixedWidth = TRUE;
    box.m_arrLines.Add("Saved Successfully.");
    dialogs.AnswerDialog(IDD_TIPDLG)
        .Do([&](HWND window) {
            EXPECT_EQ(box.m_nRows, 1);
            CRect client;
            ::GetClientRect(window, &client);
            const CRect ok = ClientRectOf(window, ::GetDlgItem(window, IDC_TIP_OK));
            // Halving whole pixels can lose one, so the two centres may differ by 1.
            EXPECT_NEAR(ok.left + ok.Width() / 2, client.Width() / 2, 1);
            EXPECT_GE(ok.top, box.m_rcBottomBand.top);
            EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(window, IDC_TIP_CANCEL)));
            // Centred on the screen.
            CRect window_;
            ::GetWindowRect(window, &window_);
            // The screen's centre is (640, 400): a box 300 wide has to start at 640 - 150 = 490.
            EXPECT_EQ(window_.left, kDialogsScreenWidth / 2 - window_.Width() / 2);
            EXPECT_EQ(window_.top, kDialogsScreenHeight / 2 - window_.Height() / 2);
            // The skin: border, caption band, bottom band.
            EXPECT_EQ(PixelOf(window, 0, 50), kBandColour);
            EXPECT_EQ(PixelOf(window, client.Width() / 2, box.m_rcBottomBand.top + 2), kBandColour);
            driver.SavePng(window, OutputPng("message-box.png"));
        })
        .Press(IDC_TIP_OK);
    // The steps queued above run during this call, before it returns.
    EXPECT_EQ(box.DoModal(), IDOK);
}

TEST_F(ShellDialogsTest, LongPromptWrapsInEvenRowsAboveTheButtons)
{
    CTipDlg box(nullptr);
    box.m_bFixedWidth = TRUE;
    box.m_bTwoButtons = TRUE;
    CString prompt;
    for (int i = 0; i < 40; ++i)
        prompt += "abcdefghi ";
    // Forty times ten characters, the trailing space included; the row count below is worked out
    // from this 400.
    ASSERT_EQ(prompt.GetLength(), 400);
    box.m_arrLines.Add(prompt);
    dialogs.AnswerDialog(IDD_TIPDLG)
        .Do([&](HWND window) {
            EXPECT_GT(box.m_nRows, 1);
            // The wrap rounds to an even number of characters and keeps at least two.
            EXPECT_EQ(box.m_nCharsPerRow % 2, 0);
            EXPECT_GE(box.m_nCharsPerRow, 2);
            // Without a device context nothing is drawn and the call just returns the number of
            // rows the text takes.
            const int rows = box.DrawLines(nullptr, 0);
            // This is 400 divided by the characters per row, rounded up: with 60 per row, (400 +
            // 59) / 60 gives 7 rows.
            EXPECT_EQ(rows, (400 + box.m_nCharsPerRow - 1) / box.m_nCharsPerRow);
            const CRect ok = ClientRectOf(window, ::GetDlgItem(window, IDC_TIP_OK));
            const CRect cancel = ClientRectOf(window, ::GetDlgItem(window, IDC_TIP_CANCEL));
            // The text height over the row count is the height of one row, so the buttons must
            // start below the last row of text. The max keeps a row count of 0 from dividing by
            // zero.
            EXPECT_GE(ok.top, box.m_rcText.top + rows * (box.m_rcText.Height() / std::max(box.m_nRows, 1)));
            EXPECT_EQ(cancel.left, ok.right + box.m_nMargin);
            EXPECT_EQ(ok.top, cancel.top);
            driver.SavePng(window, OutputPng("message-box-long.png"));
        })
        .Press(IDC_TIP_CANCEL);
    EXPECT_EQ(box.DoModal(), IDCANCEL);
}

TEST_F(ShellDialogsTest, HeadingsAndTheFirstRunNotice)
{
    CTipDlg box(nullptr);
    box.m_strBoxTitle = "Properties";
    box.m_nWidth = 400;
    const char* lines[] = {"FileName: clip.png", "Video Stream #1", "Solution: 640 x 480"};
    // One kind for each line, at the same index: 1 makes the line a heading, 0 leaves it plain
    // text. The two arrays have to grow together.
    const UINT kinds[] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) {
        box.m_arrLines.Add(lines[i]);
        box.m_arrLineKinds.Add(kinds[i]);
    }
    dialogs.AnswerDialog(IDD_TIPDLG)
        .Do([&](HWND window) {
            EXPECT_EQ(box.m_strTitle, "Properties");
            // The heading's light-blue rules at the middle of its row.
            const int rowHeight = box.m_rcText.Height() / box.m_nRows;
            const int middle = box.m_rcText.top + rowHeight + rowHeight / 2;
            EXPECT_EQ(PixelOf(window, box.m_rcText.left + box.m_nLineGap, middle), RGB(173, 216, 230));
            driver.SavePng(window, OutputPng("properties-box.png"));
        })
        .Press(IDC_TIP_OK);
    box.DoModal();

    // The first-run notice: "No tips" shown; Ok returns it, Escape keeps
    // the earlier value.
    for (bool ok : {true, false}) {
        CTipDlg notice(nullptr);
        notice.m_bShowCheck = TRUE;
        notice.m_arrLines.Add("If you are using this software for the first time, we strongly recommend you to read "
                              "Starting Guide on our web site.");
        // The check box is ticked in both runs, so the difference in m_bNoTips below comes from
        // how the box was closed.
        auto& answer = dialogs.AnswerDialog(IDD_TIPDLG)
                           .Do([&](HWND window) {
                               HWND check = ::GetDlgItem(window, IDC_TIP_NOTIPS);
                               EXPECT_TRUE(::IsWindowVisible(check) && ::IsWindowEnabled(check));
                               if (ok)
                                   driver.SavePng(window, OutputPng("first-run-notice.png"));
                           })
                           .SetCheck(IDC_TIP_NOTIPS, BST_CHECKED);
        if (ok)
            answer.Press(IDC_TIP_OK);
        else
            answer.Do([&](HWND) { driver.Press(VK_ESCAPE); });
        EXPECT_EQ(notice.DoModal(), ok ? IDOK : IDCANCEL);
        EXPECT_EQ(notice.m_bNoTips, ok ? TRUE : FALSE);
    }
}

TEST_F(ShellDialogsTest, WrapKeepsARowAndTwoCharactersPerRow)
{
    // CalcWrap is called directly on a box without a window, so the sizes are passed in instead of
    // being measured.
    CTipDlg box(nullptr);
    box.m_nWidth = 44; // narrower than three characters beside the margins
    box.m_arrLines.Add("a");
    // An empty line must not bring the row count or the characters per row down to 0, by which
    // later code divides.
    box.m_arrLines.Add("");
    box.CalcWrap(0, 7, 20);
    EXPECT_GE(box.m_nRows, 1);
    EXPECT_GE(box.m_nCharsPerRow, 2);
    // Emptied first so that the nine characters added next are the whole text.
    box.m_arrLines.RemoveAll();
    box.m_arrLines.Add(CString('x', 9));
    box.CalcWrap(2, 7, 500); // the square root falls below 1
    EXPECT_EQ(box.m_nCharsPerRow, 8);
    // Nine characters at eight per row need a second row for the last one.
    EXPECT_EQ(box.m_nRows, 2);
}

// ---- The skinned base ----

class CProbeSkinDlg : public CBaseSkinDlg {
public:
    // Borrows the language chooser's template, as the base needs some dialog resource to be
    // created from.
    CProbeSkinDlg() : CBaseSkinDlg(IDD_LANGSEL) {}
    // Counts the call and does not close the dialog. If the x went through this override, cancels
    // would be 1 and the dialog would stay open.
    void OnCancel() override { ++cancels; }
    int cancels = 0;
};

TEST_F(ShellDialogsTest, SkinnedBasePaintsItsFrameAndPlacesItsButtons)
{
    CProbeSkinDlg dialog;
    dialogs.AnswerDialog(IDD_LANGSEL)
        .Do([&](HWND window) {
            CRect client;
            ::GetClientRect(window, &client);
            // Taken before the window grows, so the second check can compare with exactly 100
            // pixels more.
            const int right = client.right;
            EXPECT_EQ(dialog.m_rcCaption.Height(), 34);
            // The test sets no title; this one comes from the app's window title given in SetUp.
            EXPECT_EQ(dialog.m_strTitle, "Vidmeld");
            EXPECT_EQ(PixelOf(window, 0, 60), kBandColour) << "border";
            EXPECT_EQ(PixelOf(window, 60, 40), kDialogBack) << "background below the band";
            EXPECT_NE(PixelOf(window, 120, 30), kDialogBack) << "caption band";
            EXPECT_EQ(PixelOf(window, 60, client.bottom - 20), kBandColour) << "bottom band";
            driver.SavePng(window, OutputPng("skinned-dialog.png"));
            // The three buttons are 16 pixels wide with gaps of 3 and hang on the right edge. In a
            // window 500 wide the x starts at 484, "?" at 465 and the minimize button at 446.
            auto check = [&](int width) {
                EXPECT_EQ(ClientRectOf(window, ::GetDlgItem(window, kCaptionMinimizeId)),
                          CRect(width - 54, 0, width - 38, 16));
                EXPECT_EQ(ClientRectOf(window, ::GetDlgItem(window, kCaptionHelpId)), CRect(width - 35, 0, width - 19, 16));
                EXPECT_EQ(ClientRectOf(window, ::GetDlgItem(window, kCaptionCloseId)), CRect(width - 16, 0, width, 16));
            };
            check(right);
            const CRect bandBefore = dialog.m_rcBottomBand;
            CRect outer;
            ::GetWindowRect(window, &outer);
            ::MoveWindow(window, outer.left, outer.top, outer.Width() + 100, outer.Height(), TRUE);
            // The buttons must follow the new right edge after the move.
            check(right + 100);
            EXPECT_EQ(dialog.m_rcBottomBand, bandBefore) << "the bottom band keeps its place";
            // Caption drag only in the band.
            CPoint band(80, 10), below(80, 60);
            ::ClientToScreen(window, &band);
            ::ClientToScreen(window, &below);
            // WM_NCHITTEST takes screen coordinates, hence the conversion. The band is 34 high, so
            // y = 10 lies in it and y = 60 below it; HTCAPTION is the answer that lets the system
            // drag the window.
            EXPECT_EQ(::SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(band.x, band.y)), HTCAPTION);
            EXPECT_NE(::SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(below.x, below.y)), HTCAPTION);
            // "?" opens nothing while the help address is empty.
            driver.ClickControl(window, kCaptionHelpId);
            EXPECT_TRUE(opened.empty());
            // The last step, because the window is gone after it.
            driver.ClickControl(window, kCaptionCloseId);
        });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.cancels, 0) << "x ends through the base cancel";

    // Without caption: only the fill.
    CProbeSkinDlg plain;
    plain.m_bNoCaption = TRUE;
    dialogs.AnswerDialog(IDD_LANGSEL)
        .Do([&](HWND window) {
            // Without a caption the buttons are not created at all, rather than hidden.
            EXPECT_EQ(::GetDlgItem(window, kCaptionCloseId), nullptr);
            CRect client;
            ::GetClientRect(window, &client);
            // Even the corner pixel has the ground colour, so there is no border either.
            EXPECT_EQ(PixelOf(window, 0, 0), kDialogBack);
            EXPECT_EQ(PixelOf(window, 60, 10), kDialogBack);
            EXPECT_EQ(PixelOf(window, 60, client.bottom - 5), kDialogBack);
            CPoint band(80, 10);
            ::ClientToScreen(window, &band);
            EXPECT_NE(::SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(band.x, band.y)), HTCAPTION);
            driver.SavePng(window, OutputPng("skinned-dialog-plain.png"));
        })
        .Press(IDOK);
    plain.DoModal();

    // Without the bottom band and without a logo.
    delete app.m_pImgLogo;
    // Set to null after the delete, because the next dialog looks at the app's logo when it paints
    // its band.
    app.m_pImgLogo = nullptr;
    CProbeSkinDlg noBand;
    noBand.m_bShowBottomBand = FALSE;
    dialogs.AnswerDialog(IDD_LANGSEL)
        .Do([&](HWND window) {
            CRect client;
            ::GetClientRect(window, &client);
            EXPECT_EQ(PixelOf(window, 60, client.bottom - 20), kDialogBack);
            // Two points of one row, where the logo would be, have the same colour when just the
            // band is painted.
            EXPECT_EQ(PixelOf(window, 10, 10), PixelOf(window, 25, 10)) << "no logo in the band";
        })
        .Press(IDOK);
    noBand.DoModal();
}

TEST_F(ShellDialogsTest, BoxWithAParentIsCentredOverIt)
{
    CProbeSkinDlg parent;
    ASSERT_TRUE(parent.Create(IDD_LANGSEL, nullptr));
    // The centre of this place is (350, 320), from which the box's expected corner is worked out.
    parent.MoveWindow(100, 120, 500, 400);
    parent.ShowWindow(SW_SHOW);
    CTipDlg box(&parent);
    box.m_arrLines.Add("Please select an item.");
    dialogs.AnswerDialog(IDD_TIPDLG)
        .Do([&](HWND window) {
            CRect r;
            ::GetWindowRect(window, &r);
            EXPECT_EQ(r.left, 100 + 250 - r.Width() / 2);
            EXPECT_EQ(r.top, 120 + 200 - r.Height() / 2);
        })
        .Press(IDC_TIP_OK);
    EXPECT_EQ(box.DoModal(), IDOK);
    parent.DestroyWindow();
}

// ---- Hint and progress popups ----

TEST_F(ShellDialogsTest, HintStaysOnScreenAndKeepsItsFirstTimer)
{
    CHelpTipDlg& tip = app.m_dlgHelpTip;
    ASSERT_TRUE(tip.Create(IDD_HELPTIP, nullptr));
    tip.SetTipText("Open project");
    CRect r;
    tip.GetWindowRect(&r);
    TEXTMETRICA tm{};
    {
        // The block gives the device context back before the popup is shown.
        CClientDC dc(&tip);
        dc.GetTextMetrics(&tm);
    }
    // "Open project" has 12 characters, each counted with the font's average width, plus 30
    // pixels: an average of 7 would give 114.
    EXPECT_EQ(r.Width(), 12 * tm.tmAveCharWidth + 30);
    EXPECT_EQ(r.Height(), 30);
    // Asked for 5 pixels from the lower right corner, the popup would run off the screen; it is
    // moved back to end one pixel before each edge.
    tip.ShowAt(kDialogsScreenWidth - 5, kDialogsScreenHeight - 5, 2000);
    tip.GetWindowRect(&r);
    EXPECT_EQ(r.right, kDialogsScreenWidth - 1);
    EXPECT_EQ(r.bottom, kDialogsScreenHeight - 1);
    EXPECT_TRUE(tip.IsWindowVisible());
    driver.SavePng(tip.GetSafeHwnd(), OutputPng("hint-popup.png"));

    // At 1500 ms the first timer has 500 ms left. The second hint changes the text but does not
    // start the time again, so 600 ms later the popup is gone; a new timer would have kept it
    // until 3500.
    driver.Advance(1500);
    tip.SetTipText("Save project");
    tip.ShowAt(100, 100, 2000);
    EXPECT_EQ(tip.m_strTip, "Save project");
    driver.Advance(600);
    EXPECT_FALSE(tip.IsWindowVisible()) << "hidden 2000 ms after the first hint";
    EXPECT_EQ(tip.m_nTimerId, -1);

    tip.ShowWindow(SW_SHOW);
    tip.HideTip();
    EXPECT_TRUE(tip.IsWindowVisible()) << "no timer runs: HideTip leaves it";
    tip.DestroyWindow();
}

TEST_F(ShellDialogsTest, ProgressBarFollowsTheSharedValueAndClosesAt100)
{
    // The popup reads its progress from this global, so it is set before the popup is created and
    // the first text is "5%".
    g_nProgress = 5;
    app.m_dlgProgress.m_strStatus = "Loading Modules  ...";
    app.ShowProgressPopup(FALSE, FALSE, TRUE);
    CProgressDlg& popup = app.m_dlgProgress;
    HWND window = popup.GetSafeHwnd();
    ASSERT_NE(window, nullptr);
    // A second request must keep the window that exists, as the same handle shows.
    app.ShowProgressPopup(FALSE, FALSE, FALSE);
    EXPECT_EQ(popup.GetSafeHwnd(), window) << "created once";
    EXPECT_EQ(popup.m_strPercent, "5%");

    // A 200-pixel bar at 45 %: 88 green pixels.
    CWnd* bar = popup.GetDlgItem(IDC_PROGRESS_BAR);
    bar->MoveWindow(10, 60, 200, 12);
    // The bar was moved by hand, so the popup has to work out its places again before it paints.
    popup.Layout();
    g_nProgress = 45;
    // The percentage text is refreshed once a second, so a full second has to pass for it to read
    // 45%.
    driver.Advance(1000);
    EXPECT_EQ(popup.m_strPercent, "45%");
    WindowPicture picture;
    ASSERT_TRUE(RenderWindowAlone(window, &picture));
    int green = 0;
    // Row 66 runs through the middle of the bar, which covers 60 to 72, and the green pixels along
    // it give the length of the filled part.
    for (int x = 0; x < picture.width; ++x)
        green += picture.Pixel(x, 66) == RGB(144, 238, 144);
    EXPECT_EQ(green, 88);
    driver.SavePng(window, OutputPng("progress-popup.png"));

    g_nProgress = 0;
    // No time passes here: painting takes the shared value itself, so a repaint is enough to empty
    // the bar.
    popup.Invalidate();
    ASSERT_TRUE(RenderWindowAlone(window, &picture));
    green = 0;
    for (int x = 0; x < picture.width; ++x)
        green += picture.Pixel(x, 66) == RGB(144, 238, 144);
    EXPECT_EQ(green, 0);

    // Painted between two refreshes, the percentage agrees with the bar.
    g_nProgress = 60;
    driver.Advance(500);
    EXPECT_EQ(popup.m_strPercent, "45%") << "refreshed once a second";
    // The stored text still says 45%, but a repaint now must draw 60% beside a bar at 60%. The
    // picture after the refresh serves as the measure: the two have to agree in every pixel.
    popup.Invalidate();
    WindowPicture between;
    ASSERT_TRUE(RenderWindowAlone(window, &between));
    driver.Advance(500);
    EXPECT_EQ(popup.m_strPercent, "60%");
    popup.Invalidate();
    ASSERT_TRUE(RenderWindowAlone(window, &picture));
    EXPECT_TRUE(between.rgba == picture.rgba) << "the percentage painted between refreshes differs";
    g_nProgress = 100;
    // The check for 100 runs more often than the refresh, so 100 ms are enough to close the popup.
    driver.Advance(100);
    EXPECT_FALSE(::IsWindow(window)) << "closed (the mouse let go) within a poll of 100";
    // The window is destroyed but the dialog object belongs to the app, so its last text can still
    // be read.
    EXPECT_EQ(popup.m_strPercent, "100%");

    // Shown again later it is created anew; a modal run ends itself at 100.
    g_nProgress = 30;
    CProgressDlg modal;
    // DoModal does not return until the dialog ends, so the clock has to run by itself for its
    // timers to fire.
    driver.SetAutoAdvance(true);
    // Queued before DoModal for the same reason; the value turns 100 once the dialog is up and
    // waiting.
    driver.WhenIdle([&] { g_nProgress = 100; });
    EXPECT_EQ(modal.DoModal(), IDOK);
    driver.SetAutoAdvance(false);
}

// ---- The language chooser ----

TEST_F(ShellDialogsTest, LanguageChooserTakesOkAndIgnoresEscape)
{
    CLangSelDlg chooser(nullptr);
    dialogs.AnswerDialog(IDD_LANGSEL)
        .Do([&](HWND window) {
            HWND list = ::GetDlgItem(window, IDC_LANG_LIST);
            EXPECT_EQ(::SendMessageA(list, CB_GETCOUNT, 0, 0), 8);
            // The first language is preselected, so Ok without a choice would take index 0.
            EXPECT_EQ(::SendMessageA(list, CB_GETCURSEL, 0, 0), 0);
            char name[64] = {};
            ::SendMessageA(list, CB_GETLBTEXT, 6, reinterpret_cast<LPARAM>(name));
            EXPECT_STREQ(name, "简体中文");
            // Pressed while the dialog waits; the choice and Ok queued after it can work only if
            // the window is still open.
            driver.Press(VK_ESCAPE);
            EXPECT_TRUE(::IsWindow(window)) << "Escape does nothing";
            driver.SavePng(window, OutputPng("language-chooser.png"));
        })
        .SelectIndex(IDC_LANG_LIST, 2)
        .Press(IDOK);
    EXPECT_EQ(chooser.DoModal(), IDOK);
    EXPECT_EQ(chooser.m_nLanguage, 2);

    CLangSelDlg closed(nullptr);
    // Index 4 is chosen in the list and then dropped, because the selection is read on Ok alone.
    dialogs.AnswerDialog(IDD_LANGSEL)
        .SelectIndex(IDC_LANG_LIST, 4)
        .Do([&](HWND window) { driver.ClickControl(window, kCaptionCloseId); });
    EXPECT_EQ(closed.DoModal(), IDCANCEL);
    EXPECT_EQ(closed.m_nLanguage, 0) << "x reads no selection";
}

TEST_F(ShellDialogsTest, FirstRunChoosesTheLanguageOnce)
{
    TempFolder folder;
    app.m_strProgramFolder = folder.Folder();
    const CString settings = folder.File("LogConfig.dat");
    CQorEditorApp::WriteDefaultSettings(settings);
    EXPECT_EQ(GetIniString(settings, "LogConfig", "ProductName"), "Vidmeld");
    EXPECT_EQ(GetIniInt(settings, "LogConfig", "ShowLangSel"), 1);
    // Changes a value by hand, so the second call would show if it wrote the defaults over an
    // existing file.
    WriteIniString(settings, "LogConfig", "ProductName", "Kept");
    CQorEditorApp::WriteDefaultSettings(settings);
    EXPECT_EQ(GetIniString(settings, "LogConfig", "ProductName"), "Kept") << "written only when missing";

    // A German module (the English one under that name) and its data.
    std::filesystem::create_directories(folder.Path() / "Lang");
    // Index 2 of the list leads to the name "ger" and to the folder "lang03", one more than the
    // index. The module must be a real one, since it is loaded.
    std::filesystem::copy_file(std::string(VM_PROGRAM_DIR) + "/Lang/eng.dat", folder.Path() / "Lang" / "ger.dat");
    std::filesystem::create_directories(folder.Path() / "lang03");
    // Three known bytes, so the copy can be told from any other ToolsInit.dat.
    WriteBytes(folder.File("lang03/ger.dat"), {'g', 'e', 'r'});

    // Has to be queued before ReadLanguageChoice, which opens the chooser itself while ShowLangSel
    // is 1.
    dialogs.AnswerDialog(IDD_LANGSEL).SelectIndex(IDC_LANG_LIST, 2).Press(IDOK);
    app.ReadLanguageChoice(settings);
    EXPECT_EQ(GetIniInt(settings, "LogConfig", "LangSel"), 2);
    // Clearing the flag is what keeps the chooser away on the next start.
    EXPECT_EQ(GetIniInt(settings, "LogConfig", "ShowLangSel"), 0);
    EXPECT_EQ(app.m_strLanguageName, "ger");
    EXPECT_NE(app.m_hLanguageModule, nullptr);
    EXPECT_EQ(ReadBytes(folder.File("ToolsInit.dat")), (Bytes{'g', 'e', 'r'})) << "copied with the copy flag";
    // Resources are looked up in the language module by now. The handle goes back to the program
    // first, or later dialogs would search a module that has been unloaded.
    AfxSetResourceHandle(AfxGetInstanceHandle());
    FreeLibrary(app.m_hLanguageModule);
    // Set to null so the freed handle is not used or freed again.
    app.m_hLanguageModule = nullptr;

    // No chooser on the next start.
    std::filesystem::remove(folder.Path() / "ToolsInit.dat");
    // The copy was removed before this call, so a file found afterwards would mean that the data
    // was copied again without a new choice.
    app.ReadLanguageChoice(settings);
    EXPECT_EQ(app.m_nLanguageIndex, 2);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "ToolsInit.dat"));
    AfxSetResourceHandle(AfxGetInstanceHandle());
    FreeLibrary(app.m_hLanguageModule);
    app.m_hLanguageModule = nullptr;

    // "x" stores 0.
    WriteIniInt(settings, "LogConfig", "ShowLangSel", 1);
    dialogs.AnswerDialog(IDD_LANGSEL).SelectIndex(IDC_LANG_LIST, 5).Do([&](HWND window) {
        driver.ClickControl(window, kCaptionCloseId);
    });
    app.ReadLanguageChoice(settings);
    EXPECT_EQ(GetIniInt(settings, "LogConfig", "LangSel"), 0);
    AfxSetResourceHandle(AfxGetInstanceHandle());
    // Closing with the x stores language 0, and the temporary folder holds no module but the
    // German one, so there may be nothing to free.
    if (app.m_hLanguageModule)
        FreeLibrary(app.m_hLanguageModule);
    app.m_hLanguageModule = nullptr;
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

// ---- Media properties ----

TEST_F(ShellDialogsTest, MediaPropertiesShowWhatThePictureGives)
{
    TempFolder folder;
    // A 3 MB file that is no picture: the lines up to the type only.
    Bytes junk(3145728, 0x5A);
    WriteBytes(folder.File("broken.png"), junk);
    std::vector<std::string> lines;
    // Runs while the box is open and copies its lines, as the box is gone once ShowMediaProperties
    // returns. The old lines are cleared first, so if no CTipDlg is active the size check fails
    // instead of reading the previous file's lines.
    auto keep = [&](HWND) {
        CTipDlg* box = dynamic_cast<CTipDlg*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
        lines.clear();
        if (box)
            for (INT_PTR i = 0; i < box->m_arrLines.GetSize(); ++i)
                lines.push_back(box->m_arrLines[i].str());
    };
    dialogs.AnswerDialog(IDD_TIPDLG).Do(keep).Press(IDC_TIP_OK);
    app.ShowMediaProperties(folder.File("broken.png"));
    ASSERT_EQ(lines.size(), 3u);
    // The junk is 3 x 1024 x 1024 = 3145728 bytes, so the size is counted in units of 1024 x 1024
    // with three decimals.
    EXPECT_EQ(lines[1], "File size: 3.000 M");
    EXPECT_EQ(lines[2], "Type: Image");

    // A real picture adds its size and depth.
    Gdiplus::Bitmap picture(40, 30, PixelFormat32bppARGB);
    ASSERT_TRUE(SaveImageFile(&picture, "image/png", folder.File("shot.png")));
    dialogs.AnswerDialog(IDD_TIPDLG)
        .Do(keep)
        .Do([&](HWND window) { driver.SavePng(window, OutputPng("media-properties.png")); })
        .Press(IDC_TIP_OK);
    app.ShowMediaProperties(folder.File("shot.png"));
    // The same three lines as for the broken file, and then three more from the decoded picture.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3], "Width: 40");
    EXPECT_EQ(lines[4], "Height: 30");
    // The depth in bits per pixel, as the picture was saved from a 32-bit bitmap.
    EXPECT_EQ(lines[5], "PixFormat: 32");
}

// ---- Search text, transparency and the position tip ----

TEST_F(ShellDialogsTest, SearchTextIsTrimmedOnOk)
{
    // A text of spaces becomes empty, and outer spaces go while the one inside "Fade in" stays.
    for (const auto& [typed, kept] : {std::pair<std::string, std::string>{"   ", ""}, {"  Fade in ", "Fade in"}}) {
        CSearchParamDlg search(nullptr);
        dialogs.AnswerDialog(IDD_SEARCHPARAM).SetText(IDC_SEARCH_TEXT, typed).Press(IDOK);
        EXPECT_EQ(search.DoModal(), IDOK);
        EXPECT_EQ(search.m_strSearch, kept.c_str());
    }
    CSearchParamDlg cancelled(nullptr);
    dialogs.AnswerDialog(IDD_SEARCHPARAM).SetText(IDC_SEARCH_TEXT, "x").Press(IDCANCEL);
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    // Cancel leaves the result as it was, although a text had been typed.
    EXPECT_EQ(cancelled.m_strSearch, "");
}

TEST_F(ShellDialogsTest, TransparencyPreviewFollowsTheSlider)
{
    struct Case {
        int value;
        COLORREF centre;
        const char* png;
    };
    for (const Case& c : {Case{0, RGB(104, 251, 79), "transparency-0.png"},
                          Case{100, RGB(165, 74, 255), "transparency-100.png"}}) {
        CTransparencyDlg dialog(nullptr);
        // Differs from both values of the table, so the result cannot simply be the starting
        // value.
        dialog.m_nTransparency = 40;
        dialogs.AnswerDialog(IDD_TRANSPARENCY)
            .Do([&](HWND window) {
                EXPECT_EQ(dialog.m_strTitle, "Transparency");
                // Moves the slider and tells the dialog, as a drag would; the Pump after it lets
                // the preview repaint.
                dialog.m_slider.SetPosAndNotify(c.value);
                driver.Pump();
                const CRect square = dialog.PreviewRect();
                EXPECT_EQ(PixelOf(window, square.left + 50, square.top + 50), c.centre);
                // This corner shows the ground at either value. At 100 the centre has the same
                // colour, since the shape over it has become wholly transparent.
                EXPECT_EQ(PixelOf(window, square.left + 5, square.top + 5), RGB(165, 74, 255));
                driver.SavePng(window, OutputPng(c.png));
            })
            .Press(IDOK);
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_nTransparency, c.value);
    }
    // Cancel: the caller keeps its value.
    int callerValue = 30;
    CTransparencyDlg dialog(nullptr);
    dialog.m_nTransparency = callerValue;
    dialogs.AnswerDialog(IDD_TRANSPARENCY).Do([&](HWND) { dialog.m_slider.SetPosAndNotify(90); }).Press(IDCANCEL);
    // The dialog works on its own copy, and the caller takes that copy over on IDOK alone, so the
    // 90 set on the slider is lost.
    if (dialog.DoModal() == IDOK)
        callerValue = dialog.m_nTransparency;
    EXPECT_EQ(callerValue, 30);
}

TEST_F(ShellDialogsTest, PositionTipIsTranslucent)
{
    CTimelinePosTipDlg tip(nullptr);
    ASSERT_TRUE(tip.Create(IDD_TIMELINEPOSTIP, nullptr));
    EXPECT_TRUE(tip.GetExStyle() & WS_EX_LAYERED);
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(::GetLayeredWindowAttributes(tip.GetSafeHwnd(), nullptr, &alpha, &flags));
    // Out of 255, which makes the tip about 55 percent opaque.
    EXPECT_EQ(alpha, 140);
    tip.SetText("00:01:05");
    // Shown without activation, so the tip does not take the focus from the window being worked
    // in.
    tip.ShowWindow(SW_SHOWNOACTIVATE);
    driver.SavePng(tip.GetSafeHwnd(), OutputPng("position-tip.png"));
    tip.DestroyWindow();
}

TEST_F(ShellDialogsTest, HoverTrackingStopsOneTickAfterLeaving)
{
    CProbeSkinDlg owner;
    owner.m_bNoCaption = TRUE;
    ASSERT_TRUE(owner.Create(IDD_LANGSEL, nullptr));
    owner.ShowWindow(SW_SHOW);
    ASSERT_TRUE(app.m_dlgHelpTip.Create(IDD_HELPTIP, nullptr));
    app.m_dlgHelpTip.SetTipText("hint");
    // The long time keeps the hint's own timer out of the way; if it disappears here, TrackHover
    // has hidden it.
    app.m_dlgHelpTip.ShowAt(10, 10, 5000);
    const CRect hot(10, 10, 60, 40);
    // The owner armed its timer when the cursor entered, and keeps that point.
    driver.MoveMouse(owner.GetSafeHwnd(), CPoint(20, 20));
    CPoint last(20, 20);
    // The test calls TrackHover itself in place of the timer's ticks, so the clock is not
    // advanced; -1 in this variable will mean that the timer was stopped.
    int timer = static_cast<int>(owner.SetTimer(200, 80, nullptr));
    app.TrackHover(&owner, hot, &last, &timer); // inside
    EXPECT_EQ(last, CPoint(20, 20));
    EXPECT_NE(timer, -1);
    driver.MoveMouse(owner.GetSafeHwnd(), CPoint(100, 100));
    // The cursor is outside, but the point kept from the last call is still inside, so this call
    // just takes over the new point. The next call finds both outside, stops the timer and hides
    // the hint.
    app.TrackHover(&owner, hot, &last, &timer); // first tick outside
    EXPECT_NE(timer, -1);
    EXPECT_TRUE(app.m_dlgHelpTip.IsWindowVisible());
    app.TrackHover(&owner, hot, &last, &timer); // the next one stops
    EXPECT_EQ(timer, -1);
    EXPECT_FALSE(app.m_dlgHelpTip.IsWindowVisible());
    app.m_dlgHelpTip.DestroyWindow();
    owner.DestroyWindow();
}

TEST_F(ShellDialogsTest, SettingsColoursTakeTheLowByte)
{
    TempFolder folder;
    const CString settings = folder.File("LogConfig.dat");
    WriteIniInt(settings, "LogConfig", "TooFR", 300);
    WriteIniInt(settings, "LogConfig", "StbFB", 77);
    app.ReadSettings(settings);
    // 300 does not fit in a byte, and 300 - 256 = 44 is what remains.
    EXPECT_EQ(app.m_nTooFR, 44);
    EXPECT_EQ(app.m_nStbFB, 77);
    // Keys missing from the file read as 0 or as an empty text, which also replaces the title set
    // in SetUp.
    EXPECT_EQ(app.m_nTooTG, 0);
    EXPECT_EQ(app.m_strWindowTitle, "");

    // The static-text rule keeps other kinds' brushes.
    CClientDC dc(nullptr);
    // A stock brush, which belongs to the system and needs no deleting.
    HBRUSH mine = reinterpret_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    // For these kinds the brush passed in has to come back unchanged; just the static kind gets a
    // ground of its own.
    for (UINT kind : {CTLCOLOR_EDIT, CTLCOLOR_LISTBOX, CTLCOLOR_BTN})
        EXPECT_EQ(app.CtlColorStatic(&mine, &dc, kind), mine);
    // White labels do not read on the light grey: they lie on a darker
    // shade of it; on a ground where they read, the dialog shows through.
    HBRUSH label = app.CtlColorStatic(&mine, &dc, CTLCOLOR_STATIC);
    LOGBRUSH plate{};
    // GetObject returns the number of bytes it filled in, so this also proves that the handle is a
    // brush.
    ASSERT_EQ(::GetObjectA(label, sizeof plate, &plate), static_cast<int>(sizeof plate));
    EXPECT_EQ(plate.lbStyle, static_cast<UINT>(BS_SOLID));
    EXPECT_EQ(plate.lbColor, RGB(117, 117, 117));
    // White on this grey has a contrast of about 4.6 to 1, just above the limit, so a slightly
    // lighter shade would fail.
    EXPECT_GE(textcheck::ContrastRatio(plate.lbColor, RGB(255, 255, 255)), 4.5);
    EXPECT_EQ(dc.GetTextColor(), RGB(255, 255, 255));
    app.m_clrDialogBack = Gdiplus::Color(255, 90, 90, 90);
    // On this darker ground white reads well enough, at about 6.9 to 1, so no plate is needed and
    // the empty brush lets the dialog show.
    EXPECT_EQ(app.CtlColorStatic(&mine, &dc, CTLCOLOR_STATIC), ::GetStockObject(NULL_BRUSH));
}

} // namespace
