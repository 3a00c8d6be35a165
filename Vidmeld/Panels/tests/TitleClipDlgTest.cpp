// The title-clip list in a scratch program folder: New, Edit (one caption
// left, a rename that asks before replacing), Del, names that are refused
// with no file touched, a stored rectangle the editor's fields cannot hold,
// and pictures of the list, the editor and the gallery of title cards, all
// under the text check.
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/kvtTimeline/DecorationFiles.h"
#include "Vidmeld/Effects/MotionManager.h"
#include "Vidmeld/Effects/tests/EffectDataFiles.h"
#include "Vidmeld/Panels/TitleClipDlg.h"
#include "Vidmeld/Panels/TitleClip_NewDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Views/tests/PaneTestSupport.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using dialogtests::OutputPng;

// A temporary folder stands in for both the program folder and the page's data folder, so clips
// are really written and deleted without touching an installation. Tests drive the page by its
// commands and compare the files on disk with the rows of the list.
class TitleClipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.m_strProgramFolder = folder.Folder();
        app.LoadSkinImages();
        // The host only serves as a parent window, whatever its template shows. It must exist
        // before the page is created in it.
        ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
        host.MoveWindow(0, 0, 620, 520);
        host.ShowWindow(SW_SHOW);
        // Set before Create, because the page lists the clips it finds as it opens.
        page.m_strDataFolder = folder.Folder();
        ASSERT_TRUE(page.Create(IDD_TITLECLIP, &host));
        page.MoveWindow(0, 0, 600, 500);
        page.ShowWindow(SW_SHOW);
        driver.Pump();
    }
    void TearDown() override
    {
        // The child goes before its parent, in the reverse of the order in SetUp.
        page.DestroyWindow();
        host.DestroyWindow();
    }
    fs::path Clips() const { return folder.Path() / "Datas" / "TitleClips"; }
    std::set<std::string> Files() const
    {
        std::set<std::string> names;
        // The folder may not exist before the first clip is saved, and directory_iterator throws
        // on a missing folder. No folder counts as no files.
        if (fs::exists(Clips()))
            for (const auto& entry : fs::directory_iterator(Clips()))
                names.insert(entry.path().filename().string());
        return names;
    }
    std::vector<CaptionItem> Read(const std::string& name) const
    {
        const testfiles::Bytes bytes = testfiles::ReadBytes(CString((Clips() / name).string()));
        std::vector<CaptionItem> list;
        ReadCaptionList(bytes.data(), bytes.size(), list);
        return list;
    }
    void New(const char* name, const char* text)
    {
        // The answer must be queued before the command, since SendMessage does not return until
        // the editor has closed.
        dialogs.AnswerDialog(IDD_TITLECLIP_EDIT).SetText(IDC_TITLEEDIT_NAME, name).SetText(IDC_TITLEEDIT_TEXT, text).Press(IDOK);
        page.SendMessage(WM_COMMAND, IDC_TITLECLIP_NEW, 0);
    }
    // Adds the row to the selection without clearing the others. Where a row may already be
    // selected, a test first clears all of them by passing -1 as the row.
    void SelectRow(int row) { page.m_list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED); }

    testfiles::TextCheckScope textCheck;
    testfiles::TempFolder folder;
    WindowTestDriver driver{1280, 800};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
    CDialog host{IDD_PICKCOLOR};
    // Declared last and so destroyed first, while the app, the driver and the temporary folder
    // still exist.
    CTitleClipDlg page;
};

TEST_F(TitleClipTest, NewEditAndDelKeepOneCaptionPerClip)
{
    New("Opening", "Hello there");
    ASSERT_EQ(Files(), (std::set<std::string>{"Opening.tcl"}));
    auto clip = Read("Opening.tcl");
    ASSERT_EQ(clip.size(), 1u);
    EXPECT_EQ(clip[0].text, "Hello there");
    // A new clip has no place on a timeline yet: its start is -1 until something sets it.
    EXPECT_EQ(clip[0].record.Start(), -1);
    EXPECT_EQ(clip[0].record.TextEffect().FillColour(), 0xFFFFFFu);
    // New under a name already taken adds a caption to that clip instead of replacing it. The file
    // then holds two captions while the list still shows one row, which sets up the edit below.
    New("Opening", "");
    EXPECT_EQ(Read("Opening.tcl").size(), 2u);
    ASSERT_EQ(page.m_list.GetItemCount(), 1);

    SelectRow(0);
    dialogs.AnswerDialog(IDD_TITLECLIP_EDIT)
        .Do([this](HWND dialog) { driver.SavePng(dialog, OutputPng("title-clip-editor.png")); })
        .SetText(IDC_TITLEEDIT_TEXT, "Changed")
        .SetText(IDC_TITLEEDIT_X, "12")
        .Press(IDOK);
    // Saving the edit brings the clip's two captions down to one, carrying the changed text and
    // position.
    page.SendMessage(WM_COMMAND, IDC_TITLECLIP_EDIT, 0);
    clip = Read("Opening.tcl");
    ASSERT_EQ(clip.size(), 1u);
    EXPECT_EQ(clip[0].text, "Changed");
    EXPECT_EQ(clip[0].record.TextEffect().Rect().x, 12.0f);

    // A rename onto another clip asks first; No keeps both files as they were.
    New("Closing", "Bye");
    page.m_list.SetItemState(-1, 0, LVIS_SELECTED);
    SelectRow(1); // rows by name: Closing, Opening
    ASSERT_EQ(page.m_list.GetItemText(1, 0), "Opening");
    dialogs.AnswerDialog(IDD_TITLECLIP_EDIT).SetText(IDC_TITLEEDIT_NAME, "Closing").Press(IDOK);
    // The question about replacing comes after OK in the editor, so its answer is queued second.
    // Cancel gives up the whole rename.
    dialogs.AnswerDialog(IDD_TIPDLG).Press(IDC_TIP_CANCEL);
    page.SendMessage(WM_COMMAND, IDC_TITLECLIP_EDIT, 0);
    EXPECT_EQ(Files(), (std::set<std::string>{"Closing.tcl", "Opening.tcl"}));
    EXPECT_EQ(Read("Closing.tcl")[0].text, "Bye");
    driver.SavePng(page.GetSafeHwnd(), OutputPng("title-clips.png"));

    page.m_list.SetItemState(-1, 0, LVIS_SELECTED);
    // Row 0 is "Closing", so only that file may go.
    SelectRow(0);
    page.SendMessage(WM_COMMAND, IDC_TITLECLIP_DEL, 0);
    EXPECT_EQ(Files(), (std::set<std::string>{"Opening.tcl"}));
    EXPECT_EQ(page.m_list.GetItemCount(), 1);
    // Nothing left in the queue means every expected dialog did open, the question about replacing
    // included.
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

TEST_F(TitleClipTest, NamesOutsideTheFolderAreRefusedAndNothingIsTouched)
{
    New("Kept", "x");
    const auto before = Files();
    // A step to the parent folder, both kinds of slash, a drive colon and an empty name: each must
    // bring up the message and leave the set of files as it was.
    for (const char* name : {"../x", "a\\b", "a/b", "c:d", ""}) {
        auto box = panetest::AnswerMessageBox(dialogs);
        New(name, "y");
        EXPECT_NE(box->find("may not hold"), std::string::npos) << name;
        EXPECT_EQ(Files(), before) << name;
    }
    // Seen from Datas/TitleClips, the name "../x" would have landed here, where Files() does not
    // look.
    EXPECT_FALSE(fs::exists(folder.Path() / "Datas" / "x.tcl"));
    EXPECT_EQ(Read("Kept.tcl").size(), 1u);

    // An edit that renames to a refused name deletes nothing.
    SelectRow(0);
    auto box = panetest::AnswerMessageBox(dialogs);
    dialogs.AnswerDialog(IDD_TITLECLIP_EDIT).SetText(IDC_TITLEEDIT_NAME, "..\\..\\gone").Press(IDOK);
    page.SendMessage(WM_COMMAND, IDC_TITLECLIP_EDIT, 0);
    // The old file must survive as well, so the name has to be refused before the edit removes or
    // writes anything.
    EXPECT_EQ(Files(), before);
}

TEST_F(TitleClipTest, ARectangleTheFieldsCannotHoldOpensHeldToTheirRange)
{
    // A clip file may hold any float in its rectangle; the editor's whole
    // number fields take each cut and held to their range.
    // The extremes run past their narrow fields, which scroll as edits do.
    textCheck.AllowCut("2147483647");
    textCheck.AllowCut("-2147483648");
    New("Wide", "w");
    auto clip = Read("Wide.tcl");
    ASSERT_EQ(clip.size(), 1u);
    // A copy: the new rectangle reaches the clip only through SetTextEffect below.
    TextEffectRecord text = clip[0].record.TextEffect();
    // One value for each case: 1e30 is held to the largest int, 2147483647, and -1e30 to the
    // smallest, -2147483648. Not-a-number becomes 0, and 12.75 is cut to 12, not rounded to 13.
    text.SetRect({1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN(), 12.75f});
    clip[0].record.SetTextEffect(text);
    // Written past the page, whose row for "Wide" stays as it was. The editor shows these values
    // because Edit reads the file when it opens.
    testfiles::WriteBytes(CString((Clips() / "Wide.tcl").string()), WriteCaptionList(clip));
    SelectRow(0);
    dialogs.AnswerDialog(IDD_TITLECLIP_EDIT)
        .Do([](HWND dialog) {
            EXPECT_EQ(dialogtests::TextOf(dialog, IDC_TITLEEDIT_X), "2147483647");
            EXPECT_EQ(dialogtests::TextOf(dialog, IDC_TITLEEDIT_Y), "-2147483648");
            EXPECT_EQ(dialogtests::TextOf(dialog, IDC_TITLEEDIT_WIDTH), "0");
            EXPECT_EQ(dialogtests::TextOf(dialog, IDC_TITLEEDIT_HEIGHT), "12");
        })
        .Press(IDCANCEL);
    page.SendMessage(WM_COMMAND, IDC_TITLECLIP_EDIT, 0);
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
    EXPECT_EQ(Read("Wide.tcl")[0].record.TextEffect().Rect().x, 1e30f) << "a cancelled edit keeps the file";
}

TEST_F(TitleClipTest, ExistingClipsAreListedWhenThePageOpens)
{
    New("Beta", "b");
    New("alpha", "a");
    // Given no data folder of its own, unlike page; the app's program folder is the same temporary
    // folder.
    CTitleClipDlg second;
    ASSERT_TRUE(second.Create(IDD_TITLECLIP, &host));
    ASSERT_EQ(second.m_list.GetItemCount(), 2);
    // Sorted without regard to case: by plain character codes "Beta" would come first, as capitals
    // precede small letters.
    EXPECT_EQ(second.m_list.GetItemText(0, 0), "alpha");
    EXPECT_EQ(second.m_list.GetItemText(1, 0), "Beta");
    second.DestroyWindow();

    // The gallery is shown alone, as the container shows one page at a time,
    // with the cards' pictures as the installation ships them.
    page.ShowWindow(SW_HIDE);
    effecttest::WriteDataPicture(*effecttest::Thumbnail(80, 60, 0xFF808080), folder.File("none.dat"));
    // The file name matches the second tab-separated field of the card's line below, "spin01",
    // with ".dat" added.
    effecttest::WriteDataPicture(*effecttest::Thumbnail(80, 60, 0xFFC04040), folder.File("spin01.dat"));
    CMotionManager cards;
    CStringArray lines;
    lines.Add("None\tnone\t-");
    lines.Add("Spin\tspin01\t1,0,2;0.1,0.1;0.9,0.9\t0,1,1,0,255;1,1,1,360,255");
    cards.LoadPresets(lines, folder.Folder());
    CTitleClip_NewDlg gallery;
    // The gallery gets only a pointer. It is set before Create, and cards is declared before
    // gallery so that it lives longer.
    gallery.m_pCards = &cards;
    ASSERT_TRUE(gallery.Create(IDD_TITLECLIP_NEW, &host));
    gallery.MoveWindow(0, 0, 400, 400);
    gallery.ShowWindow(SW_SHOW);
    driver.Pump();
    driver.SavePng(gallery.GetSafeHwnd(), OutputPng("title-clip-gallery.png"));
    textCheck.ExpectShown("Spin");
    gallery.DestroyWindow();
}

} // namespace
