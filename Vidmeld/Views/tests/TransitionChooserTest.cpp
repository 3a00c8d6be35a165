// The transition chooser without a display: the duration text, the list
// of names, a click that shows a transition's sample picture, the preview
// of 100 steps at 20 ms and 30 held ticks on the virtual clock that ends
// with no timer and no window context, its restart, closing it mid-preview,
// the Preview button without a row, and the modal run with empty lists.
// The chooser and the transition kind dialog are written to
// "transition-chooser*.png" and "transition-kind.png" in the build folder.
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/TestDriver.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Views/TransitionDlg.h"
#include "Vidmeld/Views/Transition_SelDlg.h"
#include "Vidmeld/Views/tests/PaneTestSupport.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace testfiles;
namespace fs = std::filesystem;

namespace {

using dialogtests::OutputPng;

class TransitionChooserTest : public ::testing::Test {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        const fs::path built = fs::path(VM_PROGRAM_DIR) / "Datas" / "Transitions";
        const fs::path transitions = folder.Path() / "Datas" / "Transitions";
        fs::create_directories(transitions);
        fs::copy_file(built / "TransFrom.dat", transitions / "TransFrom.dat");
        fs::copy_file(built / "TransTo.dat", transitions / "TransTo.dat");
        // The sample picture of "Blinds": an enciphered picture of ours.
        fs::copy_file(built / "TransFrom.dat", transitions / "Blinds.dat");
        app.m_strProgramFolder = folder.Folder();
        app.m_strWindowTitle = "Vidmeld";
        app.LoadSkinImages();
        for (const char* name : {"Wipe", "Blinds", "Dissolve", "Cross fade"})
            names.Add(name);
        for (const char* name : {"WipeLeft", "Blinds", "Dissolve", "CrossFade"})
            records.Add(name);
        chooser.m_strProgramFolder = folder.Folder();
        chooser.m_pDisplayNames = &names;
        chooser.m_pRecordNames = &records;
    }

    void Open()
    {
        ASSERT_TRUE(chooser.Create(IDD_TRANSITION_SEL, nullptr));
        chooser.ShowWindow(SW_SHOW);
        driver.Pump();
    }

    CPoint RowPoint(int row)
    {
        CRect r;
        chooser.m_list.GetItemRect(row, &r, LVIR_BOUNDS);
        return CPoint(r.left + 20, (r.top + r.bottom) / 2);
    }

    // One tick of the preview's timer.
    void Tick()
    {
        driver.Advance(CTransitionPreview::kDelay);
        driver.Pump();
    }

    TempFolder folder;
    WindowTestDriver driver{1280, 800};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
    CStringArray names, records;
    CTransition_SelDlg chooser;
};

TEST_F(TransitionChooserTest, DurationListAndSamplePicture)
{
    Open();
    EXPECT_EQ(chooser.m_strDuration, "00:00:04.12");
    char text[32] = {};
    ::GetDlgItemTextA(chooser.GetSafeHwnd(), IDC_TRANS_DURATION, text, sizeof text);
    EXPECT_STREQ(text, "00:00:04.12");
    ASSERT_EQ(chooser.m_list.GetItemCount(), 4);
    EXPECT_EQ(chooser.m_list.GetItemText(3, 0), "Cross fade");
    ASSERT_TRUE(chooser.m_pHoldPicture);
    ASSERT_TRUE(chooser.m_pShownPicture);
    CRect list, client;
    chooser.m_list.GetWindowRect(&list);
    chooser.ScreenToClient(&list);
    chooser.GetClientRect(&client);
    EXPECT_EQ(chooser.m_rcPreview, CRect(list.right + 30, list.top, client.right - 15, list.bottom + 12));
    CRect ok, cancel;
    chooser.m_btnOk.GetWindowRect(&ok);
    chooser.m_btnCancel.GetWindowRect(&cancel);
    EXPECT_EQ(cancel.left - ok.right, 20);
    chooser.ScreenToClient(&ok);
    EXPECT_EQ(ok.bottom, client.bottom - 10);
    EXPECT_EQ(chooser.m_rcBottomBand.top, ok.top - 10);

    chooser.m_slider.SetPosAndNotify(0);
    EXPECT_EQ(chooser.m_strDuration, "00:00:00.12");
    chooser.m_slider.SetPosAndNotify(6);
    ::GetDlgItemTextA(chooser.GetSafeHwnd(), IDC_TRANS_DURATION, text, sizeof text);
    EXPECT_STREQ(text, "00:00:06.12");

    // A click on a name with a sample picture shows it; one without keeps
    // what is shown.
    const Gdiplus::Image* night = chooser.m_pShownPicture.get();
    driver.Click(chooser.m_list.GetSafeHwnd(), RowPoint(0));
    EXPECT_EQ(chooser.m_pShownPicture.get(), night);
    driver.Click(chooser.m_list.GetSafeHwnd(), RowPoint(1));
    EXPECT_NE(chooser.m_pShownPicture.get(), night);
    WindowPicture shot;
    ASSERT_TRUE(RenderWindow(chooser.GetSafeHwnd(), &shot));
    driver.SavePng(chooser.GetSafeHwnd(), OutputPng("transition-chooser.png"));
    // The dawn picture fills the preview area: its sun is near the top right.
    const CRect& p = chooser.m_rcPreview;
    EXPECT_EQ(shot.Pixel(p.left + p.Width() * 230 / 320, p.top + p.Height() * 70 / 240), RGB(255, 236, 170));
    chooser.DestroyWindow();
}

TEST_F(TransitionChooserTest, PreviewStepsHoldsAndLetsGo)
{
    Open();
    driver.DoubleClick(chooser.m_list.GetSafeHwnd(), RowPoint(2));
    ASSERT_NE(chooser.m_preview.m_hWindowDC, nullptr);
    EXPECT_EQ(chooser.m_preview.m_nTimer, 111);
    EXPECT_EQ(chooser.m_preview.m_renderer.m_Item.Effect(), 3);
    EXPECT_EQ(chooser.m_preview.m_renderer.m_Item.FitMode(), 2);
    EXPECT_EQ(chooser.m_preview.m_renderer.m_nStep, 1u);
    for (int i = 0; i < 49; ++i)
        Tick();
    EXPECT_EQ(chooser.m_preview.m_renderer.m_nStep, 50u);
    driver.SavePng(chooser.GetSafeHwnd(), OutputPng("transition-chooser-preview.png"));
    // A double-click while it runs starts it again from its first step.
    driver.DoubleClick(chooser.m_list.GetSafeHwnd(), RowPoint(2));
    EXPECT_EQ(chooser.m_preview.m_renderer.m_nStep, 1u);
    ASSERT_NE(chooser.m_preview.m_hWindowDC, nullptr);
    for (int i = 0; i < 99; ++i)
        Tick();
    EXPECT_EQ(chooser.m_preview.m_renderer.m_nStep, 100u);
    EXPECT_EQ(chooser.m_preview.m_renderer.m_nTick, 0u);
    for (int i = 0; i < 30; ++i)
        Tick();
    EXPECT_EQ(chooser.m_preview.m_renderer.m_nTick, 30u);
    EXPECT_EQ(chooser.m_preview.m_nTimer, 111) << "the last picture is still held";
    EXPECT_NE(chooser.m_preview.m_hWindowDC, nullptr);
    Tick();
    EXPECT_EQ(chooser.m_preview.m_nTimer, -1);
    EXPECT_EQ(chooser.m_preview.m_hWindowDC, nullptr);
    // Nothing is left to tick.
    Tick();
    EXPECT_EQ(chooser.m_preview.m_renderer.m_nTick, 30u);

    // Closed in the middle of a preview: the timer and the context go.
    chooser.StartPreview(0);
    Tick();
    ASSERT_NE(chooser.m_preview.m_hWindowDC, nullptr);
    chooser.DestroyWindow();
    EXPECT_EQ(chooser.m_preview.m_hWindowDC, nullptr);
    EXPECT_EQ(chooser.m_preview.m_nTimer, -1);
    driver.Advance(100);
    driver.Pump();
}

TEST_F(TransitionChooserTest, PreviewNeedsARowAndAPicture)
{
    Open();
    auto box = panetest::AnswerMessageBox(dialogs);
    driver.ClickControl(chooser.GetSafeHwnd(), IDC_TRANS_PREVIEW);
    EXPECT_EQ(*box, "Please select an item.");
    EXPECT_EQ(chooser.m_preview.m_hWindowDC, nullptr);
    // Without its picture there is nothing to animate: no context is taken.
    chooser.m_pHoldPicture.reset();
    chooser.StartPreview(1);
    EXPECT_EQ(chooser.m_preview.m_hWindowDC, nullptr);
    EXPECT_EQ(chooser.m_preview.m_nTimer, -1);
    chooser.DestroyWindow();
}

TEST_F(TransitionChooserTest, ModalRunWithEmptyListsAndWithAChoice)
{
    CStringArray none;
    CTransition_SelDlg empty;
    empty.m_strProgramFolder = folder.Folder();
    empty.m_pDisplayNames = &none;
    empty.m_pRecordNames = &none;
    int rows = -1;
    dialogs.AnswerDialog(IDD_TRANSITION_SEL)
        .Do([&](HWND dialog) { rows = static_cast<int>(::SendMessage(::GetDlgItem(dialog, IDC_TRANS_LIST), LVM_GETITEMCOUNT, 0, 0)); })
        .Press(IDOK);
    EXPECT_EQ(empty.DoModal(), IDOK);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(empty.m_nSelRow, -1);
    EXPECT_EQ(empty.m_nSeconds, 4);

    chooser.m_nSelRow = 2;
    chooser.m_nSeconds = 7;
    dialogs.AnswerDialog(IDD_TRANSITION_SEL)
        .Do([&](HWND dialog) {
            auto* shown = dynamic_cast<CTransition_SelDlg*>(CWnd::FromHandlePermanent(dialog));
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->m_strDuration, "00:00:07.12");
            EXPECT_EQ(shown->m_list.GetNextItem(-1, LVNI_SELECTED), 2);
        })
        .SetCheck(IDC_TRANS_ALLTYPE, BST_CHECKED)
        .Press(IDOK);
    EXPECT_EQ(chooser.DoModal(), IDOK);
    EXPECT_EQ(chooser.m_nSelRow, 2);
    EXPECT_EQ(chooser.m_nSeconds, 7);
    EXPECT_EQ(chooser.m_bAllType, 1);
    EXPECT_EQ(chooser.m_bAllDuration, 0);
    EXPECT_TRUE(chooser.m_pHoldPicture && chooser.m_pShownPicture) << "left to the creator";
}

TEST_F(TransitionChooserTest, TransitionKindDialog)
{
    CTransitionDlg kind;
    ASSERT_TRUE(kind.Create(IDD_TRANSITION, nullptr));
    kind.ShowWindow(SW_SHOW);
    driver.Pump();
    EXPECT_NE(kind.m_btnBetween.GetSafeHwnd(), nullptr);
    EXPECT_NE(kind.m_btnInClip.GetSafeHwnd(), nullptr);
    EXPECT_NE(kind.m_btnDel.GetSafeHwnd(), nullptr);
    driver.SavePng(kind.GetSafeHwnd(), OutputPng("transition-kind.png"));
    kind.DestroyWindow();
}

} // namespace
