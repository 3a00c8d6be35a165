// The callouts page over the application's shape table: Add's names and
// rows, the list file, Delete and Delete all, the style commands with their
// menus, dialogs and redraw notices (the effect menu with its picture), a
// row click and a row chosen from the canvas, a name whose number no int
// holds, and a picture of the page.
#include "Platform/Window/CommonDialogs.h"
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/MenuState.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "ReUse/TextFiles.h"
#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Effects/FrameEffects.h"
#include "Vidmeld/Panels/CalloutFields.h"
#include "Vidmeld/Panels/CallOutDlg.h"
#include "Vidmeld/Shell/AppServices.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Panels/tests/PageTestSupport.h"
#include "Vidmeld/Views/tests/PaneTestSupport.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// A view of the manager that keeps the redraw areas and commits it hears.
class CalloutViewSpy : public CDialog {
public:
    // The template only lends the spy a window that can receive messages; no test touches its
    // controls.
    CalloutViewSpy() : CDialog(IDD_PICKCOLOR) {}
    std::vector<RECT> redraws;
    int commits = 0;

protected:
    afx_msg LRESULT OnRedraw(WPARAM, LPARAM lParam)
    {
        // Copied at once, because lParam is just a pointer and the tests look at the areas after
        // the notice has returned.
        redraws.push_back(*reinterpret_cast<const RECT*>(lParam));
        return 0;
    }
    afx_msg LRESULT OnCommit(WPARAM, LPARAM)
    {
        ++commits;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

// Without these two entries the notices would go to CDialog's default handling and the spy would
// record nothing.
BEGIN_MESSAGE_MAP(CalloutViewSpy, CDialog)
    ON_MESSAGE(kMsgRepaintRect, OnRedraw)
    ON_MESSAGE(kMsgSelectionCommitted, OnCommit)
END_MESSAGE_MAP()

class CalloutPageTest : public pagetest::PageFixture {
protected:
    void SetUp() override
    {
        SetUpPage("Clt", 720, 620, false);
        CStringArray lines;
        ASSERT_TRUE(ReadEncryptedTextLines(CString(VM_PROGRAM_DIR) + "\\Datas\\cltShapes.dat", "\r\n", lines));
        SplitTabTable(lines, manager.m_shapeColumns);
        // One test adds a callout from shape index 1, so the table needs at least two shapes.
        ASSERT_GE(manager.m_shapeIds.GetSize(), 2);
        ASSERT_TRUE(spy.Create(IDD_PICKCOLOR, nullptr));
        // Registered by window handle, so this has to follow the spy's Create.
        manager.AddView(spy.GetSafeHwnd());
        // Set before Create, so that the manager and its shape table are there for whatever the
        // page does while its window is built.
        page.m_pProjManager = &manager;
        ASSERT_TRUE(page.Create(IDD_CALLOUT, &host));
        page.MoveWindow(0, 0, 700, 600);
        page.ShowWindow(SW_SHOW);
        driver.Pump();
    }
    void TearDown() override
    {
        // Taken down in the reverse of SetUp's order: the page, the spy, then the base fixture.
        page.DestroyWindow();
        spy.DestroyWindow();
        PageFixture::TearDown();
    }
    // A new callout starts at the manager's current time, so setting that first chooses the start
    // in milliseconds.
    void AddAt(int64_t ms)
    {
        manager.m_currentTime = ms;
        page.OnAdd();
    }
    // SendMessage returns only when the command is done, including any dialog or menu it opens.
    // Answers and idle callbacks therefore have to be queued before this call, or it would wait on
    // them.
    void Command(UINT id) { page.SendMessage(WM_COMMAND, id, 0); }
    // The reference is to the manager's own record, so a test can change it in place; at() throws
    // if there is no such callout.
    CalloutRecord& Record(size_t i) { return manager.m_callouts.at(i).record; }
    // A file that cannot be opened gives an empty vector, which then fails the size checks.
    std::vector<uint8_t> CotFile()
    {
        std::ifstream in(folder.File("Clt.cot").str(), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    CalloutViewSpy spy;
    CCallOutDlg page;
};

TEST_F(CalloutPageTest, AddNamesRowsAndTheListFile)
{
    const CString base = manager.m_shapeSecondColumn[0];
    // Both callouts share shape and time, so the number alone tells their names apart, and the
    // later one lands behind the earlier at the same start.
    AddAt(4000);
    AddAt(4000);
    ASSERT_EQ(manager.m_callouts.size(), 2u);
    EXPECT_EQ(manager.m_callouts[0].name, base + "1");
    EXPECT_EQ(manager.m_callouts[1].name, base + "2");
    EXPECT_EQ(Record(0).Duration(), 1000);
    EXPECT_EQ(Record(0).KindIdentifier(), manager.m_shapeIds[0]);
    EXPECT_EQ(Fields(Record(0)).NoFill(), 1);

    // The list file: an int32 count and the 568-byte records.
    std::vector<uint8_t> file = CotFile();
    // Two callouts make 4 + 2 * 568 = 1140 bytes.
    ASSERT_EQ(file.size(), 4u + 2 * 568u);
    int32_t count = 0;
    std::memcpy(&count, file.data(), 4);
    EXPECT_EQ(count, 2);

    // An earlier Add gets its row at its record's index.
    page.m_nCurShape = 1;
    // A start of 1000 comes before the two at 4000, so this callout takes index 0 and the others
    // move to 1 and 2. Its name begins again at 1 because numbers are counted for each base name.
    AddAt(1000);
    ASSERT_EQ(page.m_list.GetItemCount(), 3);
    EXPECT_EQ(manager.m_callouts[0].name, manager.m_shapeSecondColumn[1] + "1");
    EXPECT_EQ(page.m_list.GetItemText(0, 0), manager.m_callouts[0].name);
    // The start column shows seconds with three decimals: 1000 ms becomes 1.000.
    EXPECT_EQ(page.m_list.GetItemText(0, 1), "1.000");
    EXPECT_EQ(page.m_list.GetItemText(2, 0), base + "2");

    // Delete on that row removes that callout from the list and the file.
    page.SelectRow(0);
    Command(ID_CALLOUT_DEL);
    ASSERT_EQ(manager.m_callouts.size(), 2u);
    EXPECT_EQ(manager.m_callouts[0].name, base + "1");
    EXPECT_EQ(page.m_list.GetItemCount(), 2);
    // Back to 1140 bytes from 4 + 3 * 568 = 1708, so Delete has to write the list out again too.
    EXPECT_EQ(CotFile().size(), 4u + 2 * 568u);

    // Without a shape at the current index nothing is added.
    page.m_nCurShape = static_cast<int>(manager.m_shapeIds.GetSize());
    // The size is one past the last valid index, the smallest value that has to be refused.
    AddAt(0);
    EXPECT_EQ(manager.m_callouts.size(), 2u);
}

TEST_F(CalloutPageTest, AddAfterANameWithANumberPastAnIntStaysAtTheGreatest)
{
    // A name renamed to a number no int holds: the next one is the
    // greatest int, not a wrapped or negative one.
    const CString base = manager.m_shapeSecondColumn[0];
    AddAt(4000);
    manager.m_callouts[0].SetName(base + "99999999999");
    AddAt(4000);
    ASSERT_EQ(manager.m_callouts.size(), 2u);
    // 99999999999 is above 2147483647, so it is held there, and counting one further must not wrap
    // to -2147483648.
    EXPECT_EQ(manager.m_callouts[1].name, base + "2147483647");
}

TEST_F(CalloutPageTest, DeleteAllNeedsARowAndAsks)
{
    AddAt(0);
    AddAt(500);
    auto box = panetest::AnswerMessageBox(dialogs);
    // Add leaves no row selected, so Delete all stops at the message before it asks for
    // confirmation.
    Command(ID_CALLOUT_DELALL);
    EXPECT_EQ(*box, "Please select an item.");
    EXPECT_EQ(manager.m_callouts.size(), 2u);

    // Which row is selected does not matter; one selection is enough to reach the question about
    // all of them.
    page.SelectRow(1);
    dialogs.AnswerDialog(IDD_TIPDLG).Press(IDC_TIP_CANCEL); // "No"
    Command(ID_CALLOUT_DELALL);
    EXPECT_EQ(manager.m_callouts.size(), 2u);
    EXPECT_EQ(page.m_list.GetItemCount(), 2);

    dialogs.AnswerDialog(IDD_TIPDLG).Press(IDC_TIP_OK); // "Yes"
    Command(ID_CALLOUT_DELALL);
    EXPECT_TRUE(manager.m_callouts.empty());
    EXPECT_EQ(page.m_list.GetItemCount(), 0);
    // The file stays, holding just its 4-byte count and no records.
    EXPECT_EQ(CotFile().size(), 4u);
}

TEST_F(CalloutPageTest, StyleCommandsChangeTheRecordAndNotify)
{
    AddAt(0);
    page.SelectRow(0);
    // Set by hand, so the notices checked below can be known by left 3 and bottom 60.
    Record(0).SetDrawnRect({3, 4, 50, 60});

    // The border menu's check mark follows the flag.
    for (uint8_t flag : {0, 1}) {
        Fields(Record(0)).SetNoBorder(flag);
        // A start value that stays if no popup is found, so the assertion after the command
        // catches a menu that never opened.
        UINT state = 0xFFFF;
        // The menu runs its own loop inside Command, so its state can only be read from this
        // callback while it is open. DismissMenu then closes it and lets Command return.
        driver.WhenIdle([&] {
            const auto menus = winsys::OpenPopupMenus();
            if (!menus.empty())
                state = ::GetMenuState(menus.front().first, ID_CALLOUT_NOBORDER, MF_BYCOMMAND);
        });
        driver.DismissMenu();
        Command(IDC_CALLOUT_BORDER);
        ASSERT_NE(state, 0xFFFFu);
        EXPECT_EQ((state & MF_CHECKED) != 0, flag == 1);
    }

    // Drops whatever the menu loop caused, so that the count of five covers just the commands
    // below.
    spy.redraws.clear();
    Command(ID_CALLOUT_BORDER_16PX);
    EXPECT_EQ(Fields(Record(0)).BorderWidth(), 16);
    // The loop above left the flag at 1; choosing a width has to clear it, or the new border would
    // not be drawn.
    EXPECT_EQ(Fields(Record(0)).NoBorder(), 0);
    Command(ID_CALLOUT_BORDER_1PX);
    EXPECT_EQ(Fields(Record(0)).BorderWidth(), 1);
    Command(ID_CALLOUT_FLIPH);
    EXPECT_EQ(Fields(Record(0)).FlipHorizontal(), 1);
    // The same command a second time undoes the flip, since it toggles the flag.
    Command(ID_CALLOUT_FLIPH);
    EXPECT_EQ(Fields(Record(0)).FlipHorizontal(), 0);
    Command(ID_CALLOUT_NOBORDER);
    EXPECT_EQ(Fields(Record(0)).NoBorder(), 1);
    // One notice for each command: two widths, two flips and the no-border switch.
    ASSERT_EQ(spy.redraws.size(), 5u);
    for (const RECT& r : spy.redraws) {
        EXPECT_EQ(r.left, 3);
        EXPECT_EQ(r.bottom, 60);
    }

    // Cancelled dialogs change nothing; only the picture's sends its redraw.
    manager.m_callouts[0].SetPicturePath("C:\\old.bmp");
    spy.redraws.clear();
    dialogs.AnswerDialog(FILEOPENORD).Press(IDCANCEL);
    Command(ID_CALLOUT_IMAGE);
    EXPECT_EQ(manager.m_callouts[0].picturePath, "C:\\old.bmp");
    EXPECT_EQ(spy.redraws.size(), 1u);
    spy.redraws.clear();
    dialogs.AnswerDialog(COLORDLGORD).Press(IDCANCEL);
    Command(ID_CALLOUT_COLORFILL);
    dialogs.AnswerDialog(IDD_TRANSPARENCY).Press(IDCANCEL);
    Command(ID_CALLOUT_TRANSPARENCY);
    EXPECT_TRUE(spy.redraws.empty());
    // A new callout starts without a fill, and the cancelled colour dialog must not switch it on.
    EXPECT_EQ(Fields(Record(0)).NoFill(), 1);

    // A gradient through its editor: colours and type into the record.
    dialogs.AnswerDialog(IDD_GRADIENTCONFIG).Press(IDOK);
    // Nothing is altered in the editor before OK, so red and green are the colours it opens with.
    // Accepting them also turns the fill on: NoFill goes from 1 to 0.
    Command(ID_CALLOUT_GRADIENTFILL);
    EXPECT_EQ(Fields(Record(0)).FillKind(), 2);
    EXPECT_EQ(Fields(Record(0)).NoFill(), 0);
    EXPECT_EQ(Fields(Record(0)).FillColour(), RGB(255, 0, 0));
    EXPECT_EQ(Fields(Record(0)).SecondFillColour(), RGB(0, 255, 0));
    EXPECT_EQ(spy.redraws.size(), 1u);

    // A style command without a selection: the message and nothing else.
    page.SelectRow(-1);
    // The highlight is cleared in the list control as well, so that neither the page's row nor the
    // control still points at a callout.
    for (int i = 0; i < page.m_list.GetItemCount(); ++i)
        page.m_list.SetItemState(i, 0, LVIS_SELECTED);
    auto box = panetest::AnswerMessageBox(dialogs);
    Command(ID_CALLOUT_FLIPV);
    EXPECT_EQ(*box, "Please select an item.");
    EXPECT_EQ(Fields(Record(0)).FlipVertical(), 0);
}

TEST_F(CalloutPageTest, TheEffectButtonOpensItsMenuWithOrWithoutASelection)
{
    AddAt(0);
    Record(0).SetDrawnRect({3, 4, 50, 60});
    for (bool selected : {true, false}) {
        SCOPED_TRACE(selected ? "a callout selected" : "none selected");
        page.SelectRow(selected ? 0 : -1);
        if (!selected)
            page.m_list.SetItemState(0, 0, LVIS_SELECTED);
        spy.redraws.clear();
        std::vector<UINT> items;
        bool saved = false;
        driver.WhenIdle([&] {
            const auto menus = winsys::OpenPopupMenus();
            if (menus.empty())
                return;
            // GetMenuItemID gives -1 for an entry that opens a submenu, so such entries still
            // count towards the seven.
            for (int i = 0; i < ::GetMenuItemCount(menus.front().first); ++i)
                items.push_back(::GetMenuItemID(menus.front().first, i));
            if (!selected)
                return;
            // Starts as the page's rectangle and grows by each popup's, so that menu parts hanging
            // over the page's edge are in the picture too.
            RECT area;
            page.GetWindowRect(&area);
            for (const auto& [menu, window] : menus) {
                RECT r;
                ::GetWindowRect(window, &r);
                ::UnionRect(&area, &area, &r);
            }
            WindowPicture shown;
            saved = RenderScreenArea(area, &shown) &&
                    SavePicturePng(shown, (std::string(VM_TEST_OUTPUT_DIR) + "/callouts-effect-menu.png").c_str());
        });
        driver.DismissMenu();
        Command(IDC_CALLOUT_EFFECT);
        // Shadow, the Style submenu, Transparency, Flip, fit to text, keep aspect, Rotate.
        ASSERT_EQ(items.size(), 7u);
        EXPECT_EQ(items.front(), static_cast<UINT>(ID_CALLOUT_SHADOW));
        // Opening the menu for a selected callout sends one redraw, even though it is dismissed
        // with nothing chosen.
        EXPECT_EQ(spy.redraws.size(), selected ? 1u : 0u);
        EXPECT_EQ(dialogs.Unanswered(), 0) << "no selection asked for";
        if (selected) {
            EXPECT_TRUE(saved);
        }
    }
}

TEST_F(CalloutPageTest, RowClickCommitsAndTheCanvasSelectsARow)
{
    testfiles::TextCheckScope textCheck;
    AddAt(0);
    AddAt(2500);
    // Put back to 0, so that the 2500 expected below can only come from clicking the row.
    manager.m_currentTime = 0;
    CRect row;
    page.m_list.GetItemRect(1, &row, LVIR_BOUNDS);
    driver.Click(page.m_list.GetSafeHwnd(), row.CenterPoint());
    driver.Pump();
    EXPECT_EQ(page.m_nCurRow, 1);
    EXPECT_EQ(manager.m_currentTime, 2500);
    EXPECT_EQ(spy.commits, 1);

    // With page 5 current the message selects the row in its lParam, here 0. With page 2 current
    // the same message for row 1 is ignored, so row 0 stays selected.
    app.m_nCurrentPage = 5;
    page.SendMessage(kMsgCanvasItemSelected, 0, 0);
    EXPECT_EQ(page.SelectedRow(), 0);
    app.m_nCurrentPage = 2;
    page.SendMessage(kMsgCanvasItemSelected, 0, 1);
    EXPECT_EQ(page.SelectedRow(), 0);

    driver.Pump();
    driver.SavePng(page.GetSafeHwnd(), std::string(VM_TEST_OUTPUT_DIR) + "/callouts-page.png");
    for (const char* text : {"Name", "Start time(s)", "Duration(s)", "Rounded rectangle1", "2.500"})
        textCheck.ExpectShown(text);
}

} // namespace
