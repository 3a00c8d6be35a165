// The survey and quiz page on a small project: surveys and quizzes added
// through their dialogs in start order with the ".sqz" reloaded equal,
// questions and answers through the question dialog, Delete, Up and Delete
// all, the settings and answer dialogs' rules, the decoration pages' own
// template, menu and command ids, and pictures of the page and every dialog.
#include "Platform/Resource/ResourceTemplates.h"
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/QorMan/SurveyList.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Effects/FrameEffects.h"
#include "Vidmeld/Panels/SurveyDlg.h"
#include "Vidmeld/Panels/SurveyItemInfoDlg.h"
#include "Vidmeld/Panels/Survey_AnwserItemInfoDlg.h"
#include "Vidmeld/Panels/Survey_QuizSettings.h"
#include "Vidmeld/Panels/Survey_SurveySettingsDlg.h"
#include "Vidmeld/Shell/AppServices.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Panels/tests/PageTestSupport.h"
#include "Vidmeld/Views/tests/PaneTestSupport.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using dialogtests::OutputPng;

template <class Dialog> Dialog* SurveyDialogOf(HWND window)
{
    return dynamic_cast<Dialog*>(CWnd::FromHandlePermanent(window));
}

// Tests queue the answers to the dialogs first and send the menu command last. SendMessage returns
// only when the page has handled the command, its modal dialogs included, so an answer queued
// afterwards would come too late. Results are then read from three places that must agree: the
// tree rows, manager.m_quizzes and the file at manager.m_quizPath.
class SurveyPageTest : public pagetest::PageFixture {
protected:
    void SetUp() override
    {
        SetUpPage("Quiz", 620, 420);
        // The page works on the fixture's own manager, so a test can set the current time there
        // and look at the records behind the rows.
        page.m_pProjManager = &manager;
    }
    // Each test calls this itself, because SetUp only prepares the host. A test can therefore
    // check resources before there is a page window.
    void Open()
    {
        ASSERT_TRUE(page.Create(IDD_SURVEY, &host));
        page.MoveWindow(0, 0, 600, 400);
        page.ShowWindow(SW_SHOW);
        driver.Pump();
    }
    void TearDown() override
    {
        // The page is a child of host, so its window is closed before the base fixture takes down
        // the rest.
        page.DestroyWindow();
        PageFixture::TearDown();
    }
    // A survey (kind 0) or quiz (1) of the answer type at the time, through
    // the page's menu command and its two dialogs.
    void AddThroughDialogs(int kind, int64_t at, const std::string& name, int answerType = 0)
    {
        // The new item takes its start from the manager's current time, in milliseconds: 12500
        // here shows as "12.50" in the row's second column.
        manager.m_currentTime = at;
        // Only 2 picks the simple answer. Any other value, the default 0 included, picks the
        // selection type.
        const int typeButton = answerType == 2 ? IDC_ANSWERTYPE_SIMPLE : IDC_ANSWERTYPE_SELECTION;
        // The answer type is asked first and the settings second. Which settings dialog follows
        // depends on the kind, so only that one gets an answer.
        dialogs.AnswerDialog(IDD_SURVEY_ANSWERTYPE).Click(typeButton).Press(IDOK);
        if (kind == 1)
            dialogs.AnswerDialog(IDD_SURVEY_QUIZSETTINGS).SetText(IDC_QUIZSET_NAME, name).Press(IDOK);
        else
            dialogs.AnswerDialog(IDD_SURVEY_SETTINGS).SetText(IDC_SURVEYSET_NAME, name).Press(IDOK);
        page.SendMessage(WM_COMMAND, kind == 1 ? ID_SURVEY_ADDQUIZ : ID_SURVEY_ADDSURVEY, 0);
    }
    // A question with its answers added through the question dialog on the
    // selected row.
    void AddQuestion(const std::string& text, const std::vector<std::string>& answers)
    {
        // Kept as a reference so that the loop can add one click on Add for each answer to the
        // same queued script, before OK is put at its end.
        auto& answer = dialogs.AnswerDialog(IDD_SURVEY_ITEMINFO).SetText(IDC_SURVEYITEM_QUESTION, text);
        for (size_t i = 0; i < answers.size(); ++i)
            answer.Click(IDC_SURVEYITEM_ADD);
        answer.Press(IDOK);
        // Each click on Add opens an answer dialog while the question dialog is still up. With
        // {"Red", "Blue"} the script clicks twice, and the two answers queued here fill those
        // dialogs in turn, so "Blue" ends up as answers[1].
        for (const std::string& each : answers)
            dialogs.AnswerDialog(IDD_SURVEY_ANSWERINFO).SetText(IDC_ANSWERINFO_TEXT, each).Press(IDOK);
        page.SendMessage(WM_COMMAND, ID_SURVEY_ADDQUESTION, 0);
    }
    // Counts root rows only, from 0 in the order shown; question rows are children and are not
    // counted.
    void SelectRoot(int index) { page.Tree().SelectItem(page.Tree().GetRootItemByIndex(index)); }
    // Reads the file afresh rather than looking at m_quizzes, so a change that reached memory but
    // was not saved makes the test fail.
    std::vector<QuizItem> OnFile()
    {
        std::vector<QuizItem> list;
        LoadSurveyList(manager.m_quizPath, list);
        return list;
    }
    std::vector<std::string> RootTexts(int column)
    {
        std::vector<std::string> texts;
        // Steps along the siblings of the first root, so questions are left out. Column 0 holds
        // the name and column 1 the start in seconds; an empty tree gives an empty list.
        for (HTREEITEM row = page.Tree().GetRootItem(); row; row = page.Tree().GetNextSiblingItem(row))
            texts.push_back(page.Tree().GetItemText(row, column).GetString());
        return texts;
    }

    testfiles::TextCheckScope textCheck; // the page and its dialogs show their texts whole and readable
    CSurveyDlg page;
};

TEST_F(SurveyPageTest, ThePagesTemplatesAndMenusCarryTheirOwnIds)
{
    // The survey, captions and cursor pages: template, menu and its commands.
    const struct {
        UINT templateId;
        UINT menuId;
        // In menu order without separators; the whole lists are compared, so a moved command fails
        // just like a missing one.
        std::vector<UINT> commands;
    } pages[] = {
        {140, 264, {33154, 33155, 33156, 33113, 33111, 33112, 33160, 33161}},
        {139, 212, {33109, 33110, 33113, 33111, 33112, 33116, 33114, 33115, 33172, 33117, 33107, 33036, 33120}},
        {134, 179, {33057, 33060, 33130, 33059, 33129}},
    };
    for (const auto& p : pages) {
        // Puts the menu id into each failure message, as the same checks run for all three pages.
        SCOPED_TRACE(p.menuId);
        EXPECT_NE(FindDialogTemplate(nullptr, MAKEINTRESOURCE(p.templateId)), nullptr);
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(p.menuId));
        // The commands sit in the first popup of the loaded menu, not on its top level.
        CMenu* popup = menu.GetSubMenu(0);
        ASSERT_NE(popup, nullptr);
        std::vector<UINT> commands;
        // GetMenuItemID gives 0 for a separator, which is skipped, and -1 for an item that opens a
        // submenu. Such an item would enter the list as a huge number and fail the comparison.
        for (UINT i = 0; i < popup->GetMenuItemCount(); ++i)
            if (const UINT id = popup->GetMenuItemID(static_cast<int>(i)); id != 0)
                commands.push_back(id);
        EXPECT_EQ(commands, p.commands);
    }
    // Their dialogs: caption batch timing, style and display settings; the
    // survey's answer type, survey and quiz settings, question and answer;
    // the cursor settings.
    for (UINT id : {210, 275, 156, 215, 159, 157, 160, 161, 186})
        EXPECT_NE(FindDialogTemplate(nullptr, MAKEINTRESOURCE(id)), nullptr) << id;
    Open();
    // The ids are written as numbers, here and above, so a constant changed in resource.h does not
    // quietly change the expectation with it.
    for (int id : {1070, 6580, 6581, 6582, 6583, 6584, 6585, 6586, 6587})
        EXPECT_NE(page.GetDlgItem(id), nullptr) << id;
}

TEST_F(SurveyPageTest, SurveysAndQuizzesStayInStartOrderAndTheFileReloadsEqual)
{
    Open();
    // Added first but starting at 20 s, so the quiz added next at 12.5 s has to be put in front of
    // it rather than at the end.
    AddThroughDialogs(0, 20000, "Later survey");
    dialogs.AnswerDialog(IDD_SURVEY_ANSWERTYPE)
        .Do([this](HWND window) { driver.SavePng(window, OutputPng("survey-answer-type.png")); })
        .Click(IDC_ANSWERTYPE_SIMPLE)
        .Press(IDOK);
    dialogs.AnswerDialog(IDD_SURVEY_QUIZSETTINGS)
        .SetText(IDC_QUIZSET_NAME, "Early quiz")
        .SelectIndex(IDC_QUIZSET_NUMBERING, 4)
        .SetCheck(IDC_QUIZSET_SHOWFEEDBACK, BST_CHECKED)
        .SetText(IDC_QUIZSET_FEEDBACK, "Well done")
        .SetCheck(IDC_QUIZSET_SCORE, BST_CHECKED)
        .SetText(IDC_QUIZSET_RIGHTTEXT, "Right")
        .Do([this](HWND window) { driver.SavePng(window, OutputPng("survey-quiz-settings.png")); })
        .Press(IDOK);
    // Set after the answers are queued but before the command is sent. The time counts when the
    // command runs, not when its answers are written down.
    manager.m_currentTime = 12500;
    page.SendMessage(WM_COMMAND, ID_SURVEY_ADDQUIZ, 0);
    EXPECT_EQ(RootTexts(0), (std::vector<std::string>{"Early quiz", "Later survey"}));
    EXPECT_EQ(RootTexts(1), (std::vector<std::string>{"12.50", "20.00"}));
    EXPECT_EQ(dialogs.Unanswered(), 0);

    // Row 1 is "Later survey". The question must therefore turn up in stored[1] and leave the quiz
    // in stored[0] alone.
    SelectRoot(1);
    AddQuestion("Which colour?", {"Red", "Blue"});
    std::vector<QuizItem> stored = OnFile();
    ASSERT_EQ(stored.size(), 2u);
    const QuizItem& quiz = stored[0];
    EXPECT_EQ(quiz.name, "Early quiz");
    EXPECT_EQ(quiz.record.Kind(), 1);
    // The simple answer type is stored as 2, and the numbering below as the index picked in its
    // list, 4.
    EXPECT_EQ(quiz.record.QuestionType(), 2);
    EXPECT_EQ(quiz.record.Numbering(), 4);
    EXPECT_EQ(quiz.record.ShowFeedback(), 1);
    EXPECT_EQ(quiz.feedback, "Well done");
    EXPECT_EQ(quiz.record.Time(), 12500);
    EXPECT_EQ(stored[1].record.Kind(), 0);
    ASSERT_EQ(stored[1].questions.size(), 1u);
    EXPECT_EQ(stored[1].questions[0].text, "Which colour?");
    ASSERT_EQ(stored[1].questions[0].answers.size(), 2u);
    EXPECT_EQ(stored[1].questions[0].answers[1].text, "Blue");
    // Saved again from what was read, the file is the same bytes.
    EXPECT_EQ(SerializeSurveyList(stored), SerializeSurveyList(manager.m_quizzes));
    driver.SavePng(page.GetSafeHwnd(), OutputPng("survey-page.png"));
}

TEST_F(SurveyPageTest, QuestionsGoToTheSurveyOfTheSelectedRowAndEmptyOnesAreDropped)
{
    Open();
    AddThroughDialogs(0, 1000, "Survey");
    SelectRoot(0);
    AddQuestion("First", {});
    // A question row stands for its survey.
    page.Tree().SelectItem(page.Tree().GetChildByIndex(page.Tree().GetRootItemByIndex(0), 0));
    // The selected row is now the question "First", yet the new question becomes the survey's
    // second child, not a child of "First".
    AddQuestion("Second", {});
    ASSERT_EQ(manager.m_quizzes[0].questions.size(), 2u);
    EXPECT_EQ(manager.m_quizzes[0].questions[1].text, "Second");
    EXPECT_EQ(page.Tree().GetItemText(page.Tree().GetChildByIndex(page.Tree().GetRootItemByIndex(0), 1)), "Second");

    // "New Question" twice without typing adds one question; closing drops it.
    size_t whileOpen = 0;
    dialogs.AnswerDialog(IDD_SURVEY_ITEMINFO)
        .Click(IDC_SURVEYITEM_NEWQUESTION)
        .Click(IDC_SURVEYITEM_NEWQUESTION)
        .Do([&](HWND window) {
            // Counted while the dialog is still open, because the blank question is in the records
            // only until it closes: two stored questions and one new one make 3, although the
            // button was clicked twice.
            whileOpen = manager.m_quizzes[0].questions.size();
            driver.SavePng(window, OutputPng("survey-question.png"));
            // The disabled name field greys its text on its own face, not
            // on the labels' dark ground where it would not show.
            WindowPicture picture;
            ASSERT_TRUE(RenderWindow(window, &picture));
            CRect name;
            ::GetWindowRect(::GetDlgItem(window, IDC_SURVEYITEM_NAME), &name);
            // Four pixels in from the right edge at half height, which meets the field's ground
            // and neither its border nor the short name at the other end.
            const COLORREF ground = picture.PixelAtScreen(POINT{name.right - 4, name.CenterPoint().y});
            EXPECT_GT(textcheck::ContrastRatio(::GetSysColor(COLOR_GRAYTEXT), ground), 2.0) << "the survey's name shows";
        })
        .Press(IDCANCEL);
    // The lambda above runs inside this call, so whileOpen has its value only once the call has
    // returned.
    page.SendMessage(WM_COMMAND, ID_SURVEY_ADDQUESTION, 0);
    EXPECT_EQ(whileOpen, 3u);
    EXPECT_EQ(manager.m_quizzes[0].questions.size(), 2u);
    EXPECT_EQ(OnFile()[0].questions.size(), 2u);
    // The blank question must leave the tree too, so there is no third child beside "First" and
    // "Second".
    EXPECT_EQ(page.Tree().GetChildByIndex(page.Tree().GetRootItemByIndex(0), 2), nullptr);
}

TEST_F(SurveyPageTest, SimpleAnswerQuestionsShowNoAnswerList)
{
    Open();
    AddThroughDialogs(1, 500, "Short", 2);
    SelectRoot(0);
    // Starts as true so that the test fails if the step that measures the list never runs.
    bool listShown = true;
    dialogs.AnswerDialog(IDD_SURVEY_ITEMINFO)
        .Do([&](HWND window) {
            CRect client, list;
            ::GetClientRect(window, &client);
            ::GetWindowRect(::GetDlgItem(window, IDC_SURVEYITEM_ANSWERS), &list);
            ::ScreenToClient(window, reinterpret_cast<POINT*>(&list.left));
            // The list counts as hidden when it starts at or below the lower edge of the client
            // area. In a client area 200 high, a list whose top is at 210 is out of sight even if
            // its window still exists.
            listShown = list.top < client.bottom;
            driver.SavePng(window, OutputPng("survey-question-simple.png"));
        })
        .SetText(IDC_SURVEYITEM_QUESTION, "Why?")
        .Press(IDOK);
    page.SendMessage(WM_COMMAND, ID_SURVEY_ADDQUESTION, 0);
    EXPECT_FALSE(listShown);
    EXPECT_EQ(OnFile()[0].questions[0].text, "Why?");
}

TEST_F(SurveyPageTest, DeleteUpAndDeleteAllKeepRowsFileAndRecordsInStep)
{
    Open();
    auto box = panetest::AnswerMessageBox(dialogs);
    // With nothing in the tree there is no selected row, so Up answers with a message. The text is
    // read through box after the command, when the message box has been shown.
    page.SendMessage(WM_COMMAND, ID_SURVEY_UP, 0);
    EXPECT_EQ(*box, "Please select an item.");

    AddThroughDialogs(0, 1000, "A");
    AddThroughDialogs(1, 2000, "B");
    AddThroughDialogs(0, 3000, "C");
    // Row 1 is "B", the quiz whose three questions must travel with it when it moves up and go
    // with it when it is deleted.
    SelectRoot(1);
    AddQuestion("q1", {});
    AddQuestion("q2", {});
    AddQuestion("q3", {});
    ASSERT_EQ(OnFile()[1].questions.size(), 3u);

    // Up on the first row changes nothing; on the second it swaps.
    SelectRoot(0);
    page.SendMessage(WM_COMMAND, ID_SURVEY_UP, 0);
    EXPECT_EQ(RootTexts(0), (std::vector<std::string>{"A", "B", "C"}));
    SelectRoot(1);
    // Up may break the start order: B at 2000 now stands before A at 1000, and the page does not
    // sort them back.
    page.SendMessage(WM_COMMAND, ID_SURVEY_UP, 0);
    EXPECT_EQ(RootTexts(0), (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_EQ(manager.m_quizzes[0].name, "B");
    EXPECT_EQ(manager.m_quizzes[1].name, "A");
    // The third child of the first row is still "q3", so B's questions moved along with it.
    EXPECT_EQ(page.Tree().GetItemText(page.Tree().GetChildByIndex(page.Tree().GetRootItemByIndex(0), 2)), "q3");

    // Deleting the quiz of three questions: No keeps it, Yes removes it.
    SelectRoot(0);
    // The confirmation is turned down here. The selection stays on B, so the second Delete below,
    // which is confirmed, meets the same quiz.
    dialogs.AnswerDialog(IDD_TIPDLG).Press(IDC_TIP_CANCEL);
    page.SendMessage(WM_COMMAND, ID_SURVEY_DEL, 0);
    EXPECT_EQ(manager.m_quizzes.size(), 3u);
    auto confirm = panetest::AnswerMessageBox(dialogs);
    page.SendMessage(WM_COMMAND, ID_SURVEY_DEL, 0);
    EXPECT_EQ(*confirm, "Are you sure to delete selected items?");
    std::vector<QuizItem> stored = OnFile();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].name, "A");
    EXPECT_EQ(stored[1].name, "C");
    EXPECT_EQ(RootTexts(0), (std::vector<std::string>{"A", "C"}));

    page.SendMessage(WM_COMMAND, ID_SURVEY_DELALL, 0);
    EXPECT_TRUE(manager.m_quizzes.empty());
    // Once nothing is left the file is removed, not written as an empty list.
    EXPECT_FALSE(std::filesystem::exists(std::string(manager.m_quizPath.GetString())));
    EXPECT_EQ(page.Tree().GetRootItem(), nullptr);
}

TEST_F(SurveyPageTest, EditTakesTheNewSettingsAndComesBackInStartOrder)
{
    Open();
    AddThroughDialogs(0, 1000, "First");
    AddThroughDialogs(0, 5000, "Second");
    SelectRoot(0);
    // Edit also gives the item the current time: "First" goes from 1.00 to 9.00 and so falls
    // behind "Second" at 5.00.
    manager.m_currentTime = 9000;
    // Edit opens the settings straight away. Unlike adding, it does not ask for the answer type,
    // so no answer is queued for that dialog.
    dialogs.AnswerDialog(IDD_SURVEY_SETTINGS)
        .SetText(IDC_SURVEYSET_NAME, "Moved")
        .Do([this](HWND window) { driver.SavePng(window, OutputPng("survey-settings.png")); })
        .Press(IDOK);
    page.SendMessage(WM_COMMAND, ID_SURVEY_EDIT, 0);
    EXPECT_EQ(RootTexts(0), (std::vector<std::string>{"Second", "Moved"}));
    EXPECT_EQ(RootTexts(1), (std::vector<std::string>{"5.00", "9.00"}));
    EXPECT_EQ(OnFile()[1].name, "Moved");
}

} // namespace

namespace {

// Runs the dialogs by themselves with DoModal, without page or project. What a dialog keeps is
// read from its members after it has closed, which works because the dialog object outlives its
// window.
class SurveyDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.m_strProgramFolder = VM_PROGRAM_DIR;
        app.LoadSkinImages();
    }

    testfiles::TextCheckScope textCheck; // the dialogs show their texts whole and readable
    WindowTestDriver driver{1280, 800};
    // Built from driver, so it has to stay declared after it: members are constructed in the order
    // of their declaration.
    DialogDriver dialogs{driver};
    CQorEditorApp app;
};

TEST_F(SurveyDialogsTest, UncheckedFeedbackIsEmptiedAndDisabled)
{
    CSurvey_SurveySettingsDlg dialog;
    dialog.m_strFeedback = "Thanks";
    // The box starts checked with a text in the field, so the single click below unchecks it.
    dialog.m_bShowFeedback = 1;
    // Starts as true, so the check below also fails if the step that reads the field's state never
    // runs.
    bool enabledAfter = true;
    dialogs.AnswerDialog(IDD_SURVEY_SETTINGS)
        .Click(IDC_SURVEYSET_SHOWFEEDBACK)
        .Do([&](HWND window) { enabledAfter = ::IsWindowEnabled(::GetDlgItem(window, IDC_SURVEYSET_FEEDBACK)); })
        .Press(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(enabledAfter);
    EXPECT_EQ(dialog.m_bShowFeedback, 0);
    // Unchecking empties the text for good: "Thanks" does not come back with OK, although the test
    // never cleared the field.
    EXPECT_TRUE(dialog.m_strFeedback.IsEmpty());
}

TEST_F(SurveyDialogsTest, AnswerFeedbackIsKeptOnlyWhenPersonalAndAtMost127Bytes)
{
    textCheck.AllowCut("fffff"); // 200 letters run past the field, which scrolls as edits do
    CSurvey_AnwserItemInfoDlg personal;
    dialogs.AnswerDialog(IDD_SURVEY_ANSWERINFO)
        .SetText(IDC_ANSWERINFO_TEXT, "Yes")
        .Click(IDC_ANSWERINFO_PERSONAL)
        .SetText(IDC_ANSWERINFO_FEEDBACK, std::string(200, 'f'))
        .SetText(IDC_ANSWERINFO_DETAIL, "Because")
        .Do([this](HWND window) { driver.SavePng(window, OutputPng("survey-answer.png")); })
        .Press(IDOK);
    ASSERT_EQ(personal.DoModal(), IDOK);
    EXPECT_EQ(personal.m_bDefaultFeedback, 0);
    // Of the 200 letters typed, the first 127 are kept and the other 73 dropped. The dialog still
    // closes with OK.
    EXPECT_EQ(personal.m_strFeedback.GetLength(), 127);
    EXPECT_EQ(personal.m_strDetail, "Because");

    CSurvey_AnwserItemInfoDlg fallback;
    // Starts as a personal answer with old texts. Choosing the default must clear the feedback and
    // the detail, not just set the flag.
    fallback.m_bDefaultFeedback = 0;
    fallback.m_strFeedback = "Old";
    fallback.m_strDetail = "Old detail";
    dialogs.AnswerDialog(IDD_SURVEY_ANSWERINFO).Click(IDC_ANSWERINFO_DEFAULT).Press(IDOK);
    ASSERT_EQ(fallback.DoModal(), IDOK);
    EXPECT_EQ(fallback.m_bDefaultFeedback, 1);
    EXPECT_TRUE(fallback.m_strFeedback.IsEmpty());
    EXPECT_TRUE(fallback.m_strDetail.IsEmpty());
}

} // namespace
