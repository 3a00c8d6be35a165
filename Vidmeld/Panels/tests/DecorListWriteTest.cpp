// The decoration pages' list files when they cannot be replaced (made
// read-only, so that the last step of the rewrite fails): each page shows
// the program's failure text, and the file keeps its earlier bytes with
// nothing left beside it.
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/QorMan/SurveyList.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Effects/FrameEffects.h"
#include "Vidmeld/Panels/CallOutDlg.h"
#include "Vidmeld/Panels/CaptionsDlg.h"
#include "Vidmeld/Panels/CursorEffectDlg.h"
#include "Vidmeld/Panels/SurveyDlg.h"
#include "Vidmeld/Shell/AppServices.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Panels/tests/PageTestSupport.h"
#include "Vidmeld/Views/tests/PaneTestSupport.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

// Runs one failure check over four list pages, each described by a row of functions. For a row,
// the test seeds the manager's list and its file, records the file's bytes and the folder's entry
// count, and takes away write permission. Only then does it make the page, hand it the same
// manager and send the command that rewrites the list. The message text, the bytes and the entry
// count are compared afterwards, so the seeding has to come before both the recording and the
// permission change.
struct DecorListRow {
    const char* name;
    UINT templateId;
    std::function<std::unique_ptr<CTaskPageBase>()> make;
    // Fills the manager's list and writes its file; the file's path.
    std::function<CString(CQorProjManager&, const CString& folder)> seed;
    // The command that rewrites the file.
    std::function<void(CTaskPageBase&)> act;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name as the parameter,
// instead of a dump of the struct's bytes.
void PrintTo(const DecorListRow& row, std::ostream* out) { *out << row.name; }

std::vector<DecorListRow> DecorListRows()
{
    return {
        {"callouts", IDD_CALLOUT, [] { return std::make_unique<CCallOutDlg>(); },
         [](CQorProjManager& m, const CString&) {
             // No save call follows, unlike in the other rows: the insert is given the path, and
             // the test's check for a non-empty file depends on it having written the list.
             for (int64_t start : {1000, 2000}) {
                 CalloutItem c;
                 c.SetText("kept");
                 m.InsertCallout(m.m_calloutPath, m.m_callouts, start, c);
             }
             return m.m_calloutPath;
         },
         [](CTaskPageBase& page) {
             // The cast holds because the same row's make function built the page. This row
             // deletes a single callout, so an entry must be selected first; the other rows send a
             // delete-all command and need no selection.
             auto& callouts = static_cast<CCallOutDlg&>(page);
             callouts.m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
             page.SendMessage(WM_COMMAND, ID_CALLOUT_DEL, 0);
         }},
        {"captions", IDD_CAPTIONS, [] { return std::make_unique<CCaptionsDlg>(); },
         [](CQorProjManager& m, const CString&) {
             for (int64_t start : {1000, 2000})
                 m.InsertCaption(m.m_captionPath, m.m_captions, start, CaptionItem{});
             m.SaveCaptions(m.m_captionPath, m.m_captions);
             return m.m_captionPath;
         },
         [](CTaskPageBase& page) { page.SendMessage(WM_COMMAND, ID_CAPTIONS_DELALL, 0); }},
        {"cursor decorations", IDD_CURSOREFFECT, [] { return std::make_unique<CCursorEffectDlg>(); },
         [](CQorProjManager& m, const CString& folder) {
             for (int64_t start : {1000, 2000})
                 m.InsertCursorEffect(m.m_cursorEffects, start, CursorEffectItem{});
             m.SaveCursorEffects(m.m_cursorEffectPath, folder, m.m_cursorEffects);
             return m.m_cursorEffectPath;
         },
         [](CTaskPageBase& page) { page.SendMessage(WM_COMMAND, ID_CURSOREFFECT_DELALL, 0); }},
        {"surveys", IDD_SURVEY, [] { return std::make_unique<CSurveyDlg>(); },
         [](CQorProjManager& m, const CString&) {
             for (int64_t start : {1000, 2000})
                 m.InsertQuizItem(m.m_quizzes, start, QuizItem{});
             SaveSurveyList(m.m_quizPath, m.m_quizzes);
             return m.m_quizPath;
         },
         [](CTaskPageBase& page) { page.SendMessage(WM_COMMAND, ID_SURVEY_DELALL, 0); }},
    };
}

class DecorListWriteTest : public pagetest::PageFixture, public ::testing::WithParamInterface<DecorListRow> {
protected:
    void SetUp() override { SetUpPage("Lists", 720, 620); }
    void TearDown() override
    {
        // The page is still null if the test stopped at an assertion before making it. Its window
        // goes before the base fixture takes down what it set up.
        if (page)
            page->DestroyWindow();
        PageFixture::TearDown();
    }

    // A member of the derived fixture, so it is destroyed before the base fixture's members, which
    // the page refers to.
    std::unique_ptr<CTaskPageBase> page;
};

TEST_P(DecorListWriteTest, AListFileThatCannotBeReplacedIsReportedAndKept)
{
    namespace fs = std::filesystem;
    const DecorListRow& row = GetParam();
    const CString file = row.seed(manager, folder.Folder());
    const testfiles::Bytes old = testfiles::ReadBytes(file);
    ASSERT_FALSE(old.empty());
    // Counted after seeding, so the list file itself is included; the iterator does not descend
    // into subfolders.
    const auto before = std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator());
    // Only the write bits are removed. The read bits stay, since the file is read again at the
    // end.
    fs::permissions(testfiles::HostSpelling(file),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);

    page = row.make();
    // Set before Create, so the page already has its list while its window is being made.
    page->m_pProjManager = &manager;
    ASSERT_TRUE(page->Create(row.templateId, &host));
    page->MoveWindow(0, 0, 700, 600);
    page->ShowWindow(SW_SHOW);
    driver.Pump();
    // The answer must be waiting before the command is sent: a message box is modal, and
    // SendMessage does not return until it is closed.
    auto box = panetest::AnswerMessageBox(dialogs);
    row.act(*page);
    driver.Pump();
    EXPECT_EQ(*box, "It is failed.");
    EXPECT_EQ(testfiles::ReadBytes(file), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), before)
        << "no working file left";
}

INSTANTIATE_TEST_SUITE_P(Pages, DecorListWriteTest, ::testing::ValuesIn(DecorListRows()),
                         [](const ::testing::TestParamInfo<DecorListRow>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so the space is dropped: "cursor decorations"
                             // becomes "cursordecorations". Names must still differ after this.
                             std::string name;
                             for (const char c : std::string(info.param.name))
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     name += c;
                             return name;
                         });

} // namespace
