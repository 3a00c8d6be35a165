// The captions page on a small project: Add and Add in order with their
// defaults and messages, import before existing times, Set duration over
// several rows (cut to milliseconds, refusing what a caption cannot hold),
// the list's right-click menu, the exports read back (and a failed export keeping the old
// file), the batch timing's cases and the steps it refuses, and pictures
// of the page and the batch timing dialog.
#include "Platform/Window/CommonDialogs.h"
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/MenuState.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Effects/FrameEffects.h"
#include "Vidmeld/Panels/CaptionReaders.h"
#include "Vidmeld/Panels/CaptionsDlg.h"
#include "Vidmeld/Panels/Captions_BatchSettingTime.h"
#include "Vidmeld/Panels/TextEffectDlg.h"
#include "Vidmeld/Effects/MotionManager.h"
#include "Vidmeld/Effects/TextEffectManager.h"
#include "Vidmeld/Shell/AppServices.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Panels/tests/PageTestSupport.h"
#include "Vidmeld/Views/tests/PaneTestSupport.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using dialogtests::OutputPng;

// Sends the captions page its commands and checks that three views of the captions agree: the
// manager's list in memory, the page's rows, and the captions file as read back by OnFile. A test
// fills the list, selects rows, queues the answers for the dialogs and message boxes it expects,
// then sends the command. SendMessage returns only when the handler has finished, so an answer
// queued later would come too late for a modal dialog. The style tests extend the same fixture
// with animation and style managers, while the batch timing cases skip the page and work on plain
// lists. Times are whole milliseconds.
CaptionItem Caption(int64_t start, int64_t duration, const char* text)
{
    return MakeReadCaption(start, duration, text);
}

// The manager, driver and host come from the base fixture. The page is a member here, so it is
// destroyed before them and its manager pointer stays valid for its whole life.
class CaptionsPageTest : public pagetest::PageFixture {
protected:
    void SetUp() override
    {
        SetUpPage("Words", 720, 520);
        // Makes the timeline two minutes long; the Add in order test relies on this figure as its
        // end.
        manager.GetCurrentTimeline()->record.SetCachedLength(120000);
        // Set before Create, so the page has its manager from its first window message on.
        page.m_pProjManager = &manager;
        ASSERT_TRUE(page.Create(IDD_CAPTIONS, &host));
        page.MoveWindow(0, 0, 700, 500);
        page.ShowWindow(SW_SHOW);
        driver.Pump();
    }
    void TearDown() override
    {
        // The page's window is a child of the host and has to go before the base takes its own
        // windows down.
        page.DestroyWindow();
        PageFixture::TearDown();
    }
    // Without such a track Add only shows a message and adds nothing, so tests that add captions
    // call this first. The record keeps its own track count, which has to be brought into line
    // with the vector by hand.
    void AddCaptionTrack()
    {
        TimelineItem* timeline = manager.GetCurrentTimeline();
        TrackItem& track = timeline->tracks.emplace_back();
        track.record.SetKind(5);
        track.record.SetName("Captions");
        timeline->record.SetTrackCount(static_cast<int8_t>(timeline->tracks.size()));
    }
    // Reads into a fresh list, so a test sees what was really saved and not what the manager still
    // holds in memory.
    std::vector<CaptionItem> OnFile()
    {
        std::vector<CaptionItem> list;
        manager.LoadCaptions(manager.m_captionPath, list);
        return list;
    }
    // Replaces the list directly, with no command involved, so the rows must be rebuilt here or
    // they would still show the previous captions.
    void SetCaptions(std::vector<CaptionItem> list)
    {
        manager.m_captions = std::move(list);
        page.RebuildRows();
    }
    // Adds to the selection and clears nothing. A test that wants other rows later must first
    // deselect with row -1, which stands for all rows.
    void Select(std::initializer_list<int> rows)
    {
        for (int row : rows)
            page.m_list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }
    // The rows agree with the captions, in order.
    void ExpectRowsInStep()
    {
        // The count is checked first because the loop uses the row number as an index into the
        // captions. A failed ASSERT leaves only this helper, and the calling test runs on.
        ASSERT_EQ(page.RowCount(), static_cast<int>(manager.m_captions.size()));
        for (int i = 0; i < page.RowCount(); ++i)
            EXPECT_EQ(page.RowText(i, 2), manager.m_captions[static_cast<size_t>(i)].text) << i;
    }

    testfiles::TextCheckScope textCheck; // the page and its dialogs show their texts whole and readable
    CCaptionsDlg page;
};

TEST_F(CaptionsPageTest, HiddenButtonsRunTheirCommandsAndEnterInTheTextBoxSetsTheText)
{
    // The template's controls under the page's own ids.
    for (int id : {6571, 6572, 6573, 6574, 6575, 6576, 6577, 6578, 1101, 1102, 1103, 1038, 1041, 1104, 1105}) {
        CWnd* control = page.GetDlgItem(id);
        ASSERT_NE(control, nullptr) << id;
        EXPECT_FALSE(control->IsWindowVisible()) << id;
        // The text box is the one control left enabled, although it is hidden like the rest.
        EXPECT_EQ(control->IsWindowEnabled(), id == IDC_CAPTIONS_TEXTBOX) << id;
    }
    AddCaptionTrack();
    // A hidden, disabled button cannot be clicked, so the test sends the notification that a click
    // would produce.
    page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CAPTIONS_BTN_ADD, BN_CLICKED), 0);
    ASSERT_EQ(manager.m_captions.size(), 1u);

    // Enter without a selected row changes nothing.
    page.SetDlgItemText(IDC_CAPTIONS_TEXTBOX, "typed");
    // A hand-made key release, passed straight to PreTranslateMessage. The page reports it as
    // handled both times, even when no row is selected and no text changes.
    MSG enter{page.GetDlgItem(IDC_CAPTIONS_TEXTBOX)->GetSafeHwnd(), WM_KEYUP, VK_RETURN, 0, 0, {}};
    EXPECT_TRUE(page.PreTranslateMessage(&enter));
    EXPECT_NE(manager.m_captions[0].text, "typed");
    Select({0});
    EXPECT_TRUE(page.PreTranslateMessage(&enter));
    EXPECT_EQ(manager.m_captions[0].text, "typed");
    EXPECT_EQ(page.RowText(0, 2), "typed");
    EXPECT_EQ(OnFile()[0].text, "typed");
}

TEST_F(CaptionsPageTest, AddGivesTheDefaultsThenCopiesTheLastCaption)
{
    // Must be queued before the command. The returned string is shared with the answerer and holds
    // the box's text once the command is back.
    auto box = panetest::AnswerMessageBox(dialogs);
    page.SendMessage(WM_COMMAND, ID_CAPTIONS_ADD, 0);
    EXPECT_NE(box->find("No any Caption tracks"), std::string::npos);
    EXPECT_TRUE(manager.m_captions.empty());

    AddCaptionTrack();
    manager.m_currentTime = 3000;
    page.SendMessage(WM_COMMAND, ID_CAPTIONS_ADD, 0);
    ASSERT_EQ(manager.m_captions.size(), 1u);
    // This reference points into the vector, so it must not be used after the next Add, which may
    // move the elements. The later checks index the list afresh.
    const CaptionItem& first = manager.m_captions[0];
    const TextEffectRecord text = first.record.TextEffect();
    EXPECT_EQ(first.record.Start(), 3000);
    EXPECT_EQ(first.record.Duration(), 4000);
    EXPECT_EQ(text.FillColour(), 0xFFFFFFu);
    EXPECT_EQ(text.OutlineColour(), 0xFFFFFFu);
    EXPECT_EQ(text.Rect(), (PercentRect{10, 80, 80, 10}));
    // The expected face and height are asked of the system's stock font, since they can differ
    // between machines.
    LOGFONTA stock{};
    ::GetObject(::GetStockObject(DEVICE_DEFAULT_FONT), sizeof stock, &stock);
    EXPECT_EQ(text.FontFace(), CString(stock.lfFaceName));
    EXPECT_EQ(text.FontHeight(), stock.lfHeight);
    EXPECT_EQ(first.text, "Vidmeld");
    EXPECT_EQ(page.RowText(0, 0), "0:0:3.000");
    EXPECT_EQ(page.RowText(0, 1), "0:0:4.000");

    // Moves the existing caption away from the defaults, so that a copy can be told from a new
    // default caption: 2500 against 4000 for the duration, and a different fill colour.
    manager.m_captions[0].record.SetDuration(2500);
    TextEffectRecord styled = text;
    styled.SetFillColour(0x00FF00);
    manager.m_captions[0].record.SetTextEffect(styled);
    manager.m_captions[0].motion = std::make_shared<MotionState>();
    // Earlier than the existing start of 3000, so the new caption must be sorted in at index 0 and
    // the old one moves to index 1.
    manager.m_currentTime = 1000;
    page.SendMessage(WM_COMMAND, ID_CAPTIONS_ADD, 0);
    ASSERT_EQ(manager.m_captions.size(), 2u);
    EXPECT_EQ(manager.m_captions[0].record.Start(), 1000);
    EXPECT_EQ(manager.m_captions[0].record.Duration(), 2500);
    EXPECT_EQ(manager.m_captions[0].record.TextEffect().FillColour(), 0x00FF00u);
    ASSERT_TRUE(manager.m_captions[0].motion);
    // The copy needs a motion object of its own; with a shared one, a change to either caption's
    // motion would show in both.
    EXPECT_NE(manager.m_captions[0].motion, manager.m_captions[1].motion);
    ExpectRowsInStep();
    EXPECT_EQ(OnFile().size(), 2u);
}

TEST_F(CaptionsPageTest, AddInOrderReachesTheEnd)
{
    AddCaptionTrack();
    manager.m_currentTime = 118000;
    page.SendMessage(WM_COMMAND, ID_CAPTIONS_ADDINORDER, 0);
    ASSERT_EQ(manager.m_captions.size(), 1u);
    // The caption starts at the timeline's length, not at the current time of 118000. The next
    // call finds no room left, so it reports the end and the list stays at one.
    EXPECT_EQ(manager.m_captions[0].record.Start(), 120000);
    auto box = panetest::AnswerMessageBox(dialogs);
    page.SendMessage(WM_COMMAND, ID_CAPTIONS_ADDINORDER, 0);
    EXPECT_EQ(*box, "The end is reached.");
    EXPECT_EQ(manager.m_captions.size(), 1u);
}

TEST_F(CaptionsPageTest, ImportBeforeExistingTimesComesBackSorted)
{
    // The existing caption lies between the two imported ones, and the file lists the later one
    // first. Appending in file order would give middle, late, early, so only a sort over the whole
    // list passes.
    SetCaptions({Caption(10000, 1000, "middle")});
    const CString srt = folder.File("in.srt");
    testfiles::WriteBytes(srt, testfiles::Bytes{});
    const std::string text = "1\r\n00:00:20,000 --> 00:00:21,000\r\nlate\r\n\r\n"
                             "2\r\n00:00:01,500 --> 00:00:04,000\r\nearly\r\n";
    testfiles::WriteBytes(srt, testfiles::Bytes(text.begin(), text.end()));
    dialogs.AnswerDialog(FILEOPENORD).SetText(edt1, testfiles::HostSpelling(srt)).Press(IDOK);
    page.SendMessage(WM_COMMAND, ID_CAPTIONS_IMPORT, 0);
    ASSERT_EQ(manager.m_captions.size(), 3u);
    EXPECT_EQ(manager.m_captions[0].text, "early");
    EXPECT_EQ(manager.m_captions[1].text, "middle");
    EXPECT_EQ(manager.m_captions[2].text, "late");
    ExpectRowsInStep();
    EXPECT_EQ(page.RowText(0, 0), "0:0:1.500");
    ASSERT_EQ(OnFile().size(), 3u);
    EXPECT_EQ(OnFile()[0].text, "early");
}

TEST_F(CaptionsPageTest, SetDurationCutsToMillisecondsOnEverySelectedRow)
{
    // The value is cut, not rounded: 1.0005 s is 1000.5 ms and becomes 1000, and 0.0019 s is 1.9
    // ms and becomes 1. 2.3 has no exact binary form, yet must give 2300 and not 2299. Values that
    // are refused leave the old duration of 1000, and a negative one gets a message of its own.
    struct Case {
        const char* text;
        int64_t duration;    // of the selected rows afterwards
        const char* cell;    // their duration cell
        const char* refusal; // the dialog's message, null when taken
    } cases[] = {
        {"2.3", 2300, "0:0:2.300", nullptr},
        {"1.0005", 1000, "0:0:1.000", nullptr},
        {"0.0019", 1, "0:0:0.001", nullptr},
        {"inf", 1000, "0:0:1.000", "Please enter a number."},
        {"1e300", 1000, "0:0:1.000", "Please enter a number."},
        {"5e12", 1000, "0:0:1.000", "Please enter a number between 0.0001 and 1000000000000."},
        {"-2", 1000, "0:0:1.000", "Invalid duration."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetCaptions({Caption(0, 1000, "a"), Caption(1000, 1000, "b"), Caption(2000, 1000, "c"), Caption(3000, 1000, "d")});
        // Row 2 is left out on purpose; its duration must still be 1000 afterwards.
        Select({0, 1, 3});
        std::shared_ptr<std::string> box;
        if (c.refusal) {
            // A refused value keeps the dialog open, so the script needs the extra Cancel to close
            // it and let SendMessage return.
            dialogs.AnswerDialog(IDD_DURATION).SetText(IDC_DURATION_VALUE, c.text).Press(IDOK).Press(IDCANCEL);
            box = panetest::AnswerMessageBox(dialogs);
        } else {
            dialogs.AnswerDialog(IDD_DURATION).SetText(IDC_DURATION_VALUE, c.text).Press(IDOK);
        }
        page.SendMessage(WM_COMMAND, ID_CAPTIONS_SETDURATION, 0);
        if (box) {
            EXPECT_EQ(*box, c.refusal);
        }
        const int64_t expected[] = {c.duration, c.duration, 1000, c.duration};
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(manager.m_captions[i].record.Duration(), expected[i]) << i;
        if (!c.refusal) {
            EXPECT_EQ(OnFile()[3].record.Duration(), c.duration);
        }
        EXPECT_EQ(page.RowText(1, 1), c.cell);
    }
}

TEST_F(CaptionsPageTest, RightClickOpensThePlainMenuAtTheCursor)
{
    SetCaptions({Caption(0, 1000, "a")});
    std::vector<UINT> items;
    // Starts as true so that the test fails if the idle callback never finds an open menu.
    bool skinned = true;
    driver.WhenIdle([&] {
        const auto menus = winsys::OpenPopupMenus();
        if (menus.empty())
            return;
        const HMENU popup = menus.front().first;
        for (int i = 0; i < ::GetMenuItemCount(popup); ++i) {
            const UINT id = ::GetMenuItemID(popup, i);
            // Separators report id 0 and submenus report -1, so the list holds plain commands
            // only.
            if (id != 0 && id != static_cast<UINT>(-1))
                items.push_back(id);
        }
        skinned = (::GetMenuState(popup, 0, MF_BYPOSITION) & MF_OWNERDRAW) != 0;
    });
    // Arranged before the notification, because the open menu runs its own loop and would
    // otherwise keep SendMessage from returning.
    driver.DismissMenu();
    NMHDR header{page.m_list.GetSafeHwnd(), static_cast<UINT_PTR>(IDC_CAPTIONS_LIST), static_cast<UINT>(NM_RCLICK)};
    page.SendMessage(WM_NOTIFY, IDC_CAPTIONS_LIST, reinterpret_cast<LPARAM>(&header));
    const std::vector<UINT> expected = {33109, 33110, 33113, 33111, 33112, 33116, 33114, 33115, 33172, 33117, 33107, 33036, 33120};
    EXPECT_EQ(items, expected);
    EXPECT_FALSE(skinned);
}

TEST_F(CaptionsPageTest, SetStartTimeAndDeleteKeepRowsInStepWithTheFile)
{
    SetCaptions({Caption(1000, 1000, "a"), Caption(2000, 1000, "b"), Caption(3000, 1000, "c")});
    Select({0});
    // Moves "a" from 1000 to 5000, past "c" at 3000. The list must be sorted again to b, c, a,
    // both in memory and on file.
    manager.m_currentTime = 5000;
    page.SendMessage(WM_COMMAND, ID_CAPTIONS_SETSTART, 0);
    EXPECT_EQ(manager.m_captions[2].text, "a");
    EXPECT_EQ(OnFile()[2].text, "a");
    ExpectRowsInStep();
    // Clears the old selection first, as Select only adds; otherwise Delete could take more than
    // row 1.
    page.m_list.SetItemState(-1, 0, LVIS_SELECTED);
    Select({1});
    page.SendMessage(WM_COMMAND, ID_CAPTIONS_DEL, 0);
    ASSERT_EQ(manager.m_captions.size(), 2u);
    EXPECT_EQ(OnFile().size(), 2u);
    ExpectRowsInStep();
    auto box = panetest::AnswerMessageBox(dialogs);
    page.m_list.SetItemState(-1, 0, LVIS_SELECTED);
    page.SendMessage(WM_COMMAND, ID_CAPTIONS_REMOVESTART, 0);
    EXPECT_EQ(*box, "Please select an item.");
    page.SendMessage(WM_COMMAND, ID_CAPTIONS_DELALL, 0);
    EXPECT_TRUE(manager.m_captions.empty());
    EXPECT_TRUE(OnFile().empty());
    EXPECT_EQ(page.RowCount(), 0);
}

TEST_F(CaptionsPageTest, ExportsReadBackTheSameCaptions)
{
    // The second caption has -1 as its start, meaning no start time, to show how each format deals
    // with that.
    SetCaptions({Caption(1500, 2500, "first"), Caption(-1, 4000, "second"), Caption(60290, 1000, "third")});
    for (const char* name : {"out.txt", "out.srt", "out.cap"}) {
        const CString path = folder.File(name);
        dialogs.AnswerDialog(FILEOPENORD).SetText(edt1, testfiles::HostSpelling(path)).Press(IDOK);
        page.SendMessage(WM_COMMAND, ID_CAPTIONS_EXPORT, 0);
        std::vector<CaptionItem> back;
        ASSERT_EQ(ReadCaptionFile(path, back), 3) << name;
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(back[i].text, manager.m_captions[i].text) << name;
        // For the text format only the captions' count and wording are compared, not their times.
        if (std::string(name) == "out.txt")
            continue;
        // SubRip comes back with a real time in place of -1: the end of the caption before, 1500 +
        // 2500 = 4000. The cap format keeps the -1 itself.
        const int64_t starts[] = {1500, std::string(name) == "out.srt" ? 4000 : -1, 60290};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(back[i].record.Start(), starts[i]) << name << i;
            EXPECT_EQ(back[i].record.Duration(), manager.m_captions[i].record.Duration()) << name << i;
        }
    }
}

TEST_F(CaptionsPageTest, FailedExportKeepsTheOldFile)
{
    std::vector<CaptionItem> many;
    // The wording alone is 39 characters, so 200 captions make at least 7800 bytes, well over the
    // 4096 allowed below.
    for (int i = 0; i < 200; ++i)
        many.push_back(Caption(i * 1000, 1000, "a caption long enough to pass the limit"));
    SetCaptions(many);
    const CString path = folder.File("old.srt");
    const testfiles::Bytes old{'o', 'l', 'd'};
    testfiles::WriteBytes(path, old);
    auto box = panetest::AnswerMessageBox(dialogs);
    // Run in a child process so that the size limit does not touch the rest of the tests. A result
    // of 0 means ExportFile itself returned false.
    const int result = testfiles::RunInChild([&] { return page.ExportFile(path) ? 1 : 0; }, 4096, 30);
    EXPECT_EQ(result, 0);
    // Holds only if the export leaves the target alone until its whole output has been written.
    EXPECT_EQ(testfiles::ReadBytes(path), old);
}

TEST_F(CaptionsPageTest, BatchTimingThroughTheDialogAndPictures)
{
    SetCaptions({Caption(0, 1000, "a"), Caption(1000, 1000, "b"), Caption(2000, 1000, "c")});
    driver.SavePng(page.GetSafeHwnd(), OutputPng("captions-page.png"));
    dialogs.AnswerDialog(IDD_CAPTIONS_BATCHTIME)
        .Do([this](HWND dialog) { driver.SavePng(dialog, OutputPng("caption-batch-timing.png")); })
        .Click(IDC_BATCHTIME_MODE1)
        .SetText(IDC_BATCHTIME_STEP, "1.5")
        .Press(IDOK);
    page.SendMessage(WM_COMMAND, ID_CAPTIONS_BATCHTIME, 0);
    // Mode 1 adds the step to both start and duration: with 1.5 s, a caption at 1000 lasting 1000
    // goes to 2500 lasting 2500. No row was selected, yet all three change.
    const int64_t starts[] = {1500, 2500, 3500};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(manager.m_captions[i].record.Start(), starts[i]);
        EXPECT_EQ(manager.m_captions[i].record.Duration(), 2500);
        EXPECT_EQ(OnFile()[i].record.Start(), starts[i]);
    }
    EXPECT_EQ(page.RowText(0, 0), "0:0:1.500");
}

TEST_F(CaptionsPageTest, BatchTimingRefusesAStepTheCaptionsTimesCannotHold)
{
    // All four get the range message, even the infinite and not-a-number ones, unlike the duration
    // dialog, which answers "inf" with a plain request for a number.
    for (const char* step : {"1e300", "inf", "nan", "-2e12"}) {
        SCOPED_TRACE(step);
        SetCaptions({Caption(0, 1000, "a"), Caption(1000, 1000, "b")});
        dialogs.AnswerDialog(IDD_CAPTIONS_BATCHTIME)
            .Click(IDC_BATCHTIME_MODE1)
            .SetText(IDC_BATCHTIME_STEP, step)
            .Press(IDOK)
            .Press(IDCANCEL);
        const auto box = panetest::AnswerMessageBox(dialogs);
        page.SendMessage(WM_COMMAND, ID_CAPTIONS_BATCHTIME, 0);
        EXPECT_EQ(*box, "Please enter a number between -1000000000000 and 1000000000000.");
        EXPECT_EQ(manager.m_captions[0].record.Start(), 0);
        EXPECT_EQ(manager.m_captions[1].record.Start(), 1000);
        // Shows that the refusal, its message box and the Cancel all took place. An unused answer
        // would be left over for the next step's dialog.
        EXPECT_EQ(dialogs.PendingAnswers(), 0u);
    }
}

// The style dialog over a caption: Cancel and the close button put back
// every byte and the holder; OK with an empty box leaves no text; style 0
// is no style.
class CaptionStyleTest : public CaptionsPageTest {
protected:
    void SetUp() override
    {
        // Comes first because it creates the page that the lines below fill in.
        CaptionsPageTest::SetUp();
        CStringArray lines;
        // Line order gives the index: "None" is 0 and "Spin" is 1, the number ChangeEverything
        // picks. The style list below is laid out the same way, with "Gold" as 1.
        lines.Add("None\tnone\t-");
        lines.Add("Spin\tspin01\t1,0,2;0.1,0.1;0.9,0.9\t0,1,1,0,255;1,1,1,360,255");
        motions.LoadPresets(lines, "");
        styles.LoadStyles("None\tnone\r\nGold\tgold01\t255,65535,255;3,0,128,0;2,0,0,-16777216,4294967295\r\n", "");
        // The page only borrows these two managers, which belong to the fixture. Its window is
        // destroyed in TearDown, before they go.
        page.m_pMotions = &motions;
        page.m_pTextStyles = &styles;
        CaptionItem caption = Caption(1000, 2000, "hello");
        TextEffectRecord text = caption.record.TextEffect();
        text.SetFillColour(0xFFFFFF);
        text.SetOutlineColour(0x2040C0);
        text.SetBackgroundColour(0x303030);
        text.SetFontFace("DejaVu Sans");
        text.SetFontHeight(-16);
        caption.record.SetTextEffect(text);
        SetCaptions({caption});
        Select({0});
    }
    // Changes colours, transparency, animation, style and the text box.
    static void ChangeEverything(HWND window)
    {
        // FromHandlePermanent gives the existing dialog object for the window, or null if there is
        // none, and the cast then rejects a window of another kind.
        auto* dialog = dynamic_cast<CTextEffectDlg*>(CWnd::FromHandlePermanent(window));
        ASSERT_NE(dialog, nullptr);
        // Points into the very caption being edited, not a copy. The dialog works on that caption
        // directly, so Cancel has something real to undo.
        uint8_t* text = dialog->m_pCaption->record.Bytes() + CaptionRecord::kTextEffectOffset;
        text[152] = 0x99;
        text[92] = 0x55;
        // This byte is the background transparency; the OK test reads the same 70 back through
        // BackgroundTransparency.
        text[160] = 70;
        dialog->ChooseAnimation(1);
        dialog->ChooseStyle(1);
        ::SetDlgItemTextA(window, IDC_TEXTEFFECT_TEXT, "");
    }

    CMotionManager motions;
    CTextEffectManager styles;
};

TEST_F(CaptionStyleTest, CancelAndCloseRestoreEveryByteAndTheHolder)
{
    // A copy by value, taken before the first dialog. The second pass compares with the same copy,
    // so it also depends on the first pass having restored everything.
    const CaptionRecord before = manager.m_captions[0].record;
    for (int button : {IDCANCEL, static_cast<int>(kCaptionCloseId)}) {
        dialogs.AnswerDialog(IDD_TEXTEFFECT).Do(ChangeEverything).Press(button);
        page.SendMessage(WM_COMMAND, ID_CAPTIONS_EDIT, 0);
        const CaptionItem& after = manager.m_captions[0];
        EXPECT_EQ(std::memcmp(after.record.Bytes(), before.Bytes(), 456), 0) << button;
        // The motion, style and text are kept outside the record's bytes, so the comparison above
        // cannot see them and each needs its own check.
        EXPECT_FALSE(after.motion) << button;
        EXPECT_EQ(after.style, nullptr) << button;
        EXPECT_EQ(after.text, "hello") << button;
    }
}

TEST_F(CaptionStyleTest, OkKeepsTheChangesAndAnEmptyBoxLeavesNoText)
{
    dialogs.AnswerDialog(IDD_TEXTEFFECT)
        .Do([this](HWND window) {
            // The picture is taken before the changes, while the dialog still shows the caption as
            // set up.
            driver.SavePng(window, OutputPng("caption-style.png"));
            ChangeEverything(window);
        })
        .Press(IDOK);
    page.SendMessage(WM_COMMAND, ID_CAPTIONS_EDIT, 0);
    const CaptionItem& after = manager.m_captions[0];
    const TextEffectRecord text = after.record.TextEffect();
    EXPECT_TRUE(after.text.IsEmpty());
    EXPECT_EQ(text.MotionIndex(), 1);
    EXPECT_EQ(text.MotionName(), "Spin");
    ASSERT_TRUE(after.motion);
    // The caption's motion points to the manager's own preset, and its style likewise to the
    // manager's own entry; neither is a copy.
    EXPECT_EQ(after.motion->preset, motions.GetPreset(1));
    EXPECT_EQ(text.StyleIndex(), 1);
    EXPECT_EQ(after.style, styles.GetStyle(1));
    EXPECT_EQ(text.BackgroundTransparency(), 70);
    EXPECT_TRUE(OnFile()[0].text.IsEmpty());
    EXPECT_EQ(page.RowText(0, 2), "");

    dialogs.AnswerDialog(IDD_TEXTEFFECT)
        .Do([](HWND window) { dynamic_cast<CTextEffectDlg*>(CWnd::FromHandlePermanent(window))->ChooseStyle(0); })
        .Press(IDOK);
    page.SendMessage(WM_COMMAND, ID_CAPTIONS_EDIT, 0);
    EXPECT_EQ(manager.m_captions[0].record.TextEffect().StyleIndex(), 0);
    // Index 0 is stored as a null pointer, not as a pointer to the "None" entry.
    EXPECT_EQ(manager.m_captions[0].style, nullptr);
}

// The batch timing's cases, each over its own captions.
TEST(CaptionBatchTiming, Cases)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int64_t, int64_t>> before; // start, duration
        // Mode 0 moves the start and keeps the duration; mode 1 adds the step to both; mode 2
        // takes it from both, so {1500, 1500} with a step of 1 becomes {500, 500}.
        CaptionBatchTiming timing;
        // Matters when startTime is 1: both captions then count from this time, 7000 + 1000 =
        // 8000, whatever their own starts were.
        int64_t now;
        // The first row that cannot take its change ends the run: it and the rows after it keep
        // their values. With mode 2 and a step of 2, row 0 at 1500 would go to -500, so row 1
        // stays at 3000 too, though it had room.
        std::vector<std::pair<int64_t, int64_t>> after;
    };
    // Both end settings default to no limit. endCaption counts rows from 0 and includes the row it
    // names, so 1 changes rows 0 and 1; yet 0 means no limit, not row 0 alone.
    auto timing = [](int startTime, int mode, const char* step, int endCaption = -1, const char* endTime = "") {
        CaptionBatchTiming t;
        t.startTime = startTime;
        t.mode = mode;
        t.step = step;
        t.endCaption = endCaption;
        t.endTime = endTime;
        return t;
    };
    // The end time is held against the new start: with "10", 8000 goes to 9000, but 9500 would
    // reach 10500 and stays. 1 h 20 min 7 s is 4807000 ms, so a caption may move there but not to
    // 4808500. Near INT64_MAX, adding 1000 to a value only 5 below the top would overflow, so that
    // caption stays as it was.
    const Case cases[] = {
        {"mode 1 moves and lengthens", {{0, 1000}, {1000, 1000}, {2000, 1000}}, timing(0, 1, "1.5"), 0,
         {{1500, 2500}, {2500, 2500}, {3500, 2500}}},
        {"mode 2 moves and shortens", {{1500, 1500}, {3000, 1500}}, timing(0, 2, "1"), 0, {{500, 500}, {2000, 500}}},
        {"mode 2 stops before a negative start", {{1500, 5000}, {3000, 5000}}, timing(0, 2, "2"), 0,
         {{1500, 5000}, {3000, 5000}}},
        {"mode 2 stops before a negative duration", {{5000, 3000}, {9000, 1000}}, timing(0, 2, "2"), 0,
         {{3000, 1000}, {9000, 1000}}},
        {"mode 0 from the current time", {{0, 1000}, {5000, 1000}}, timing(1, 0, "1"), 7000,
         {{8000, 1000}, {8000, 1000}}},
        {"mode 1 stops above the end time", {{8000, 1000}, {9500, 1000}}, timing(0, 1, "1", -1, "10"), 0,
         {{9000, 2000}, {9500, 1000}}},
        {"end time in the example's form", {{4806000, 1000}, {4807500, 1000}}, timing(0, 1, "1", -1, "01:20:07:18"),
         0, {{4807000, 2000}, {4807500, 1000}}},
        {"end caption 1 stops after row 1", {{0, 10}, {10, 10}, {20, 10}}, timing(0, 1, "1", 1), 0,
         {{1000, 1010}, {1010, 1010}, {20, 10}}},
        {"end caption 0 sets no limit", {{0, 10}, {10, 10}}, timing(0, 1, "1", 0), 0, {{1000, 1010}, {1010, 1010}}},
        {"no start time counts from 0 in mode 0", {{-1, 10}}, timing(0, 0, "0.01"), 0, {{10, 10}}},
        {"a shift past the largest time stops", {{INT64_MAX - 5, 10}}, timing(0, 0, "1"), 0, {{INT64_MAX - 5, 10}}},
    };
    for (const Case& c : cases) {
        std::vector<CaptionItem> captions;
        for (const auto& [start, duration] : c.before)
            captions.push_back(Caption(start, duration, "x"));
        ApplyCaptionBatchTiming(captions, 0, c.timing, c.now);
        for (size_t i = 0; i < captions.size(); ++i) {
            EXPECT_EQ(captions[i].record.Start(), c.after[i].first) << c.name << " " << i;
            EXPECT_EQ(captions[i].record.Duration(), c.after[i].second) << c.name << " " << i;
        }
    }
}

} // namespace
