// The cursor-decoration page on a small project: its column and hint texts
// (in the English module too), Add in start order with
// the list file reloaded, Del, Del all over records loaded with the
// project, its menu (pictured open) and hidden buttons, Properties through the settings dialog, the dialog's previews
// (the list's cursor on an accepted choice) and pictures of the page and the dialog.
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Resource/WinResource.h"
#include "Platform/Window/MenuState.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Effects/FrameEffects.h"
#include "Vidmeld/Panels/CursorEffectDlg.h"
#include "Vidmeld/Panels/CursorSettingDlg.h"
#include "Platform/Window/ListControls.h"
#include "ReUse/AppMan/AppManager.h"
#include "Vidmeld/Shell/AppServices.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Panels/tests/PageTestSupport.h"
#include "Vidmeld/Views/tests/PaneTestSupport.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The page under test sits as a child in the host window of PageFixture, which also supplies the
// manager, the drivers and the project folder.
class CursorPageTest : public pagetest::PageFixture {
protected:
    void SetUp() override
    {
        SetUpPage("Cursor", 620, 420);
        page.m_pProjManager = &manager;
    }
    // Kept apart from SetUp so that a test can first put records or clips into the manager; the
    // page lists what it finds there when it is created.
    void Open()
    {
        ASSERT_TRUE(page.Create(IDD_CURSOREFFECT, &host));
        page.MoveWindow(0, 0, 600, 400);
        page.ShowWindow(SW_SHOW);
        driver.Pump();
    }
    void TearDown() override
    {
        // The page is a child of the host, so it goes before the base class takes its own things
        // down.
        page.DestroyWindow();
        PageFixture::TearDown();
    }
    // Reads the starts back from the list file, not from the manager's memory, so a change that
    // was never saved shows up. The order is the one in the file.
    std::vector<int64_t> StartsOnFile()
    {
        std::vector<CursorEffectItem> list;
        manager.LoadCursorEffects(manager.m_cursorEffectPath, folder.File("cursors.tmp"), list);
        std::vector<int64_t> starts;
        for (const auto& item : list)
            starts.push_back(item.record.Start());
        return starts;
    }

    testfiles::TextCheckScope textCheck; // the page and its dialogs show their texts whole and readable
    CCursorEffectDlg page;
};

TEST_F(CursorPageTest, AddKeepsStartOrderOnFileAndDelRemovesTheRow)
{
    Open();
    // Added with the later time first, so the order seen below can come only from sorting by
    // start.
    for (int64_t at : {3000, 1500}) {
        manager.m_currentTime = at;
        page.SendMessage(WM_COMMAND, ID_CURSOREFFECT_ADD, 0);
    }
    ASSERT_EQ(page.m_list.GetItemCount(), 2);
    // Starts are kept in milliseconds and shown as seconds with two decimals: 1500 becomes "1.50".
    EXPECT_EQ(page.m_list.GetItemText(0, 0), "1.50");
    EXPECT_EQ(page.m_list.GetItemText(1, 0), "3.00");
    EXPECT_EQ(StartsOnFile(), (std::vector<int64_t>{1500, 3000}));
    EXPECT_EQ(manager.m_cursorEffects[0].record.CursorWidth(), 16);
    driver.SavePng(page.GetSafeHwnd(), std::string(VM_TEST_OUTPUT_DIR) + "/cursor-decorations.png");

    // With no row selected, Del asks for one and removes nothing. The answer to its box is queued
    // first because the command does not return until the box is closed.
    auto box = panetest::AnswerMessageBox(dialogs);
    page.SendMessage(WM_COMMAND, ID_CURSOREFFECT_DEL, 0);
    EXPECT_EQ(*box, "Please select an item.");
    // Row 1 is the record at 3000, so 1500 is what remains in the file and in the list.
    page.m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    page.SendMessage(WM_COMMAND, ID_CURSOREFFECT_DEL, 0);
    EXPECT_EQ(StartsOnFile(), (std::vector<int64_t>{1500}));
    EXPECT_EQ(page.m_list.GetItemCount(), 1);
}

TEST_F(CursorPageTest, ColumnsAndHintShowTheirTexts)
{
    Open();
    const struct {
        UINT id;
        const char* text;
    } strings[] = {{114, "Start time"}, {116, "Clip Name"}, {195, "Cursor effect menu"}};
    // The program's own strings, and the same ids in the English module.
    int index = 0;
    CString name;
    HINSTANCE module = LoadLanguagePack(VM_PROGRAM_DIR, 0, &index, &name);
    ASSERT_NE(module, nullptr);
    for (const auto& s : strings) {
        char text[64] = "";
        EXPECT_GT(::LoadStringA(nullptr, s.id, text, sizeof text), 0) << s.id;
        EXPECT_STREQ(text, s.text) << s.id;
        // Emptied between the two loads; otherwise a failed second load would leave the first text
        // in place and the comparison would still pass.
        text[0] = 0;
        EXPECT_GT(::LoadStringA(module, s.id, text, sizeof text), 0) << s.id;
        EXPECT_STREQ(text, s.text) << s.id;
    }
    // The resource handle is reset before the module is freed, so that no later string or dialog
    // is looked up in an unloaded module.
    AfxSetResourceHandle(nullptr);
    FreeLibrary(module);

    for (int column : {0, 1}) {
        char heading[64] = "";
        LVCOLUMN info{};
        info.mask = LVCF_TEXT | LVCF_WIDTH;
        info.pszText = heading;
        // The caller supplies the text buffer, so its size has to be passed along with the
        // pointer.
        info.cchTextMax = sizeof heading;
        ASSERT_TRUE(page.m_list.GetColumn(column, &info)) << column;
        EXPECT_STREQ(heading, column == 0 ? "Start time" : "Clip Name");
        EXPECT_EQ(info.cx, column == 0 ? 120 : 500);
    }
    // Resting the mouse on the menu icon is enough to bring up the hint, no click is needed.
    driver.MoveMouse(page.GetSafeHwnd(), page.m_rcMenuIcon.CenterPoint());
    driver.Pump();
    EXPECT_TRUE(app.m_dlgHelpTip.IsWindowVisible());
    EXPECT_EQ(app.m_dlgHelpTip.m_strTip, "Cursor effect menu");
}

TEST_F(CursorPageTest, TheMenuAndTheHiddenButtonsReachTheirOperations)
{
    Open();
    // The header's menu, pictured open over the page.
    std::vector<UINT> items;
    bool saved = false;
    // Runs while the menu is open. The click below does not return until the menu has closed, so
    // both this callback and the dismissal have to be set up before it.
    driver.WhenIdle([&] {
        const auto menus = winsys::OpenPopupMenus();
        if (menus.empty())
            return;
        // Separators have the id 0 and are skipped, which leaves the commands in their order in
        // the menu.
        for (int i = 0; i < ::GetMenuItemCount(menus.front().first); ++i)
            if (const UINT id = ::GetMenuItemID(menus.front().first, i); id != 0)
                items.push_back(id);
        RECT area;
        page.GetWindowRect(&area);
        // The area starts as the page's rectangle and grows by each open menu's window, so the
        // picture also holds menus that reach beyond the page.
        for (const auto& [menu, window] : menus) {
            RECT r;
            ::GetWindowRect(window, &r);
            ::UnionRect(&area, &area, &r);
        }
        WindowPicture shown;
        saved = RenderScreenArea(area, &shown) &&
                SavePicturePng(shown, (std::string(VM_TEST_OUTPUT_DIR) + "/cursor-decorations-menu.png").c_str());
    });
    driver.DismissMenu();
    driver.Click(page.GetSafeHwnd(), page.m_rcMenuIcon.CenterPoint());
    EXPECT_EQ(items, (std::vector<UINT>{33057, 33060, 33130, 33059, 33129}));
    EXPECT_TRUE(saved);

    for (int id : {6538, 6539, 1095}) {
        // The buttons exist but are hidden and disabled. The cases below still send their click
        // commands to the page, which has to carry them out.
        CWnd* button = page.GetDlgItem(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_FALSE(button->IsWindowVisible()) << id;
        EXPECT_FALSE(button->IsWindowEnabled()) << id;
    }
    // Each way in: the command or button, and how many records and
    // settings dialogs it leaves.
    struct Case {
        // The cases share one page, so their order matters: two adds give 1 and then 2 records,
        // three ways into the settings leave 2, and the last command deletes one. BN_CLICKED is 0,
        // so a button's command equals its id.
        UINT command;
        size_t records;
        int settings;
    } cases[] = {
        {MAKEWPARAM(6538, BN_CLICKED), 1, 0},    {MAKEWPARAM(6538, BN_CLICKED), 2, 0},
        {ID_CURSOREFFECT_EDIT, 2, 1},            {MAKEWPARAM(1095, BN_CLICKED), 2, 1},
        {ID_CURSOREFFECT_PROPERTIES, 2, 1},      {MAKEWPARAM(6539, BN_CLICKED), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Editing and deleting need a selected row. In the first case the list is still empty and
        // there is no row to select.
        page.m_list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        int shown = 0;
        if (c.settings)
            dialogs.AnswerDialog(IDD_CURSORSETTING).Do([&](HWND) { ++shown; }).Press(IDCANCEL);
        page.SendMessage(WM_COMMAND, c.command, 0);
        EXPECT_EQ(manager.m_cursorEffects.size(), c.records);
        EXPECT_EQ(page.m_list.GetItemCount(), static_cast<int>(c.records));
        EXPECT_EQ(shown, c.settings);
        EXPECT_EQ(dialogs.PendingAnswers(), 0u);
    }
}

TEST_F(CursorPageTest, DelAllAlsoRemovesRecordsLoadedWithTheProject)
{
    // Put straight into the manager before the page exists, as loading a project would, so the
    // page itself has added none of them.
    for (int64_t at : {1000, 2000, 4000}) {
        CursorEffectItem item;
        item.record.SetStart(at);
        manager.m_cursorEffects.push_back(item);
    }
    Open();
    ASSERT_EQ(page.m_list.GetItemCount(), 3);
    page.SendMessage(WM_COMMAND, ID_CURSOREFFECT_DELALL, 0);
    EXPECT_TRUE(manager.m_cursorEffects.empty());
    EXPECT_TRUE(StartsOnFile().empty());
    EXPECT_EQ(page.m_list.GetItemCount(), 0);
}

} // namespace

namespace {

namespace fs = std::filesystem;

// Finds the dialog object behind the handle. The result is null if no permanent object belongs to
// the window or if it is of another class.
CCursorSettingDlg* SettingsOf(HWND window)
{
    return dynamic_cast<CCursorSettingDlg*>(CWnd::FromHandlePermanent(window));
}

TEST_F(CursorPageTest, PropertiesStartFromTheRecordAndWriteItBack)
{
    CursorEffectItem item;
    item.record.SetStart(500);
    // A left-click colour without a left-click shape. The dialog gets another colour for it below,
    // and the record must still hold this one after Ok.
    item.record.SetLeftClickColour(RGB(1, 2, 3));
    manager.m_cursorEffects.push_back(item);
    Open();
    page.m_list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    // The steps run in the order they are chained, so the decoration shape is already chosen when
    // the colours and sizes are set.
    dialogs.AnswerDialog(IDD_CURSORSETTING)
        .SelectIndex(IDC_CURSORSET_DECOSHAPE, 14)
        .Do([](HWND window) {
            SettingsOf(window)->m_btnDecorationColour.SetColor(RGB(10, 20, 30));
            // With no left-click shape a colour change does not count.
            SettingsOf(window)->m_btnLeftColour.SetColor(RGB(200, 0, 0));
            ::SendDlgItemMessageA(window, IDC_CURSORSET_DECOSIZE, TBM_SETPOS, TRUE, 24);
            ::SendDlgItemMessageA(window, IDC_CURSORSET_CURSORSIZE, TBM_SETPOS, TRUE, 40);
        })
        .Do([this](HWND window) {
            // The title is string 156, painted by the dialog's own OnPaint.
            EXPECT_EQ(CString("Cursor Property"), SettingsOf(window)->m_strTitle);
            driver.SavePng(window, std::string(VM_TEST_OUTPUT_DIR) + "/cursor-settings.png");
        })
        .Press(IDOK);
    page.SendMessage(WM_COMMAND, ID_CURSOREFFECT_PROPERTIES, 0);
    const CursorEffectItem& after = manager.m_cursorEffects[0];
    EXPECT_EQ(after.record.DecorationShape(), 14);
    EXPECT_EQ(after.record.DecorationColour(), RGB(10, 20, 30));
    // One slider sets the size of the decoration and another that of the cursor; each value goes
    // to both width and height, 24 by 24 and 40 by 40.
    EXPECT_EQ(after.record.DecorationWidth(), 24);
    EXPECT_EQ(after.record.DecorationHeight(), 24);
    EXPECT_EQ(after.record.CursorWidth(), 40);
    EXPECT_EQ(after.record.CursorHeight(), 40);
    EXPECT_EQ(after.record.LeftClickColour(), RGB(1, 2, 3));
    // Ok also prepares the picture of the chosen decoration, not just the values of the record.
    ASSERT_TRUE(after.picture);
    EXPECT_TRUE(after.picture->bitmap);
    std::vector<CursorEffectItem> back;
    manager.LoadCursorEffects(manager.m_cursorEffectPath, folder.File("cursors.tmp"), back);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].record.DecorationShape(), 14);
}

TEST_F(CursorPageTest, RowsShowTheMediaFolderAndDoubleClickEditsTheRecord)
{
    ClipItem clip;
    clip.record.SetDuration(2000);
    clip.record.SetMediaPath("C:\\takes\\intro.avi");
    // The clip is 2000 ms long. The record at 500 falls inside it and shows the folder of its
    // media path; the one at 2500 falls after it and shows nothing.
    manager.InsertClipIntoTrack(0, manager.GetCurrentTimeline(), clip);
    for (int64_t at : {500, 2500}) {
        CursorEffectItem item;
        item.record.SetStart(at);
        manager.m_cursorEffects.push_back(item);
    }
    Open();
    ASSERT_EQ(page.m_list.GetItemCount(), 2);
    EXPECT_EQ(page.m_list.GetItemText(0, 1), "C:\\takes");
    EXPECT_EQ(page.m_list.GetItemText(1, 1), "") << "no clip after 2000 ms";

    // A hand-made double-click notice. It names no row, so whether the dialog opens depends on the
    // list's selection. The same notice is sent again below with row 1 selected.
    NMHDR header{page.m_list.GetSafeHwnd(), IDC_CURSOREFFECT_LIST, NM_DBLCLK};
    page.SendMessage(WM_NOTIFY, IDC_CURSOREFFECT_LIST, reinterpret_cast<LPARAM>(&header));
    EXPECT_EQ(dialogs.PendingAnswers(), 0u) << "no row selected: no dialog";

    page.m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    dialogs.AnswerDialog(IDD_CURSORSETTING)
        .SelectIndex(IDC_CURSORSET_LEFTSHAPE, 3)
        .Do([](HWND window) {
            // The picker reports its choice with its id; only the left-click
            // values follow it.
            SettingsOf(window)->m_btnLeftColour.SetColor(RGB(0, 200, 0));
            // The right colour is changed on its button as well, but no message reports it and no
            // right-click shape is chosen.
            SettingsOf(window)->m_btnRightColour.SetColor(RGB(9, 9, 9));
            ::SendMessageA(window, WM_COLOURPICKER_PICKED, RGB(0, 200, 0), IDC_CURSORSET_LEFTCOLOUR);
            EXPECT_EQ(SettingsOf(window)->m_values.leftColour, RGB(0, 200, 0));
        })
        .Press(IDOK);
    page.SendMessage(WM_NOTIFY, IDC_CURSOREFFECT_LIST, reinterpret_cast<LPARAM>(&header));
    // The edit must land on the selected record, number 1, and leave number 0 without a left-click
    // shape.
    EXPECT_EQ(manager.m_cursorEffects[1].record.LeftClickShape(), 3);
    EXPECT_EQ(manager.m_cursorEffects[1].record.LeftClickColour(), RGB(0, 200, 0));
    EXPECT_EQ(manager.m_cursorEffects[1].record.RightClickShape(), 0);
    EXPECT_EQ(manager.m_cursorEffects[0].record.LeftClickShape(), 0);
    std::vector<CursorEffectItem> back;
    manager.LoadCursorEffects(manager.m_cursorEffectPath, folder.File("cursors.tmp"), back);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].record.LeftClickShape(), 3);
}

TEST_F(CursorPageTest, PreviewLoadsAnimatedCursorsAndPicturesOnWhite)
{
    const fs::path images = fs::path(VM_PROGRAM_DIR) / "Datas" / "Cursors" / "Images";
    // Copied under an upper-case name, so the loader has to recognise the extension whatever its
    // case.
    fs::copy_file(images / "pulse.ani", folder.Path() / "X.ANI");
    CCursorSettingDlg dialog;
    dialog.LoadPreviewCursor(folder.File("X.ANI"));
    EXPECT_NE(dialog.m_hCursor, nullptr);
    dialog.LoadPreviewCursor(CString((images / "ring.png").string()));
    // Loading a picture has to drop the cursor loaded before it, so that the preview holds one or
    // the other.
    EXPECT_EQ(dialog.m_hCursor, nullptr);
    ASSERT_TRUE(dialog.m_picture);
    BITMAP info{};
    ::GetObject(dialog.m_picture.get(), sizeof info, &info);
    ASSERT_EQ(info.bmWidth, 48);
    // The pixels can be read directly through bmBits at 32 bits each. The mask drops the top byte
    // and compares the colour alone, which must be white where the file is transparent.
    EXPECT_EQ(static_cast<const DWORD*>(info.bmBits)[0] & 0xFFFFFF, 0xFFFFFFu); // the corner, clear in the file

    // "Show mouse cursor." leaves itself, OK and Cancel enabled.
    dialogs.AnswerDialog(IDD_CURSORSETTING)
        .Click(IDC_CURSORSET_SHOW)
        .Do([](HWND window) {
            for (int id : {IDC_CURSORSET_SHOW, IDOK, IDCANCEL})
                EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(window, id))) << id;
            for (int id : {IDC_CURSORSET_DECOSHAPE, IDC_CURSORSET_LIST, IDC_CURSORSET_CURSORSIZE})
                EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(window, id))) << id;
        })
        .Press(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(CursorPageTest, AnAcceptedListChoiceAndSelectedCursorPreviewTheListCursor)
{
    dialogs.AnswerDialog(IDD_CURSORSETTING)
        .Do([](HWND window) {
            CCursorSettingDlg* dialog = SettingsOf(window);
            // The steps below choose the entries 0, 1 and 2 in turn, so at least three cursor
            // files are needed.
            ASSERT_GE(dialog->m_cursorFiles.GetSize(), 3);
            const CString folder = CString(VM_PROGRAM_DIR) + "\\Datas\\Cursors\\Images\\";
            // True if the preview holds anything at all: a cursor, an icon or a picture.
            auto previewed = [dialog] { return dialog->m_hCursor || dialog->m_hIcon || dialog->m_picture; };
            EXPECT_EQ(dialog->m_strCursorPath, folder + dialog->m_cursorFiles[0]);
            HWND list = ::GetDlgItem(window, IDC_CURSORSET_LIST);
            // A selection still being browsed is not yet a choice.
            ::SendMessageA(list, CB_SETCURSEL, 1, 0);
            ::SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_CURSORSET_LIST, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(list));
            EXPECT_EQ(dialog->m_strCursorPath, folder + dialog->m_cursorFiles[0]);
            ::SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_CURSORSET_LIST, CBN_SELENDOK),
                           reinterpret_cast<LPARAM>(list));
            EXPECT_EQ(dialog->m_nCursorIndex, 1);
            EXPECT_EQ(dialog->m_strCursorPath, folder + dialog->m_cursorFiles[1]);
            // The arrow key on the closed list chooses the next cursor.
            ::SendMessageA(list, WM_KEYDOWN, VK_DOWN, 0);
            // On the closed list no separate accept notice is sent by the test; the key by itself
            // has to move the choice from 1 to 2 and load that cursor.
            EXPECT_EQ(dialog->m_strCursorPath, folder + dialog->m_cursorFiles[2]);
            EXPECT_TRUE(previewed());

            // "Imported cursor" with nothing imported previews nothing; back
            // on "Selected cursor" the list's cursor shows again.
            ::SendDlgItemMessageA(window, IDC_CURSORSET_IMPORTED, BM_CLICK, 0, 0);
            EXPECT_FALSE(previewed());
            // The source decides which controls can be used: the list for a selected cursor, the
            // Browse button for an imported one.
            EXPECT_FALSE(::IsWindowEnabled(list));
            EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(window, IDC_CURSORSET_BROWSE)));
            ::SendDlgItemMessageA(window, IDC_CURSORSET_SELECTED, BM_CLICK, 0, 0);
            EXPECT_TRUE(::IsWindowEnabled(list));
            // The choice made in the list outlives the switch to "Imported cursor" and back, so
            // entry 2 is previewed again and not the first.
            EXPECT_EQ(dialog->m_strCursorPath, folder + dialog->m_cursorFiles[2]);
            EXPECT_TRUE(previewed());
        })
        .Press(IDCANCEL);
    CCursorSettingDlg dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

} // namespace
