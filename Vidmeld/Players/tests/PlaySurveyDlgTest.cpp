// The quiz window through the window test driver: answers of every kind
// are stored in the question records, the page buttons stay within the
// questions, the commit hides the window and lets the playback go on; long
// lines are cut into pieces. Its picture is written to the build folder.
#include "Vidmeld/Players/PlaySurveyDlg.h"

#include "ReUse/kvtTimeline/PlaybackFlags.h"
#include "Vidmeld/res/resource.h"

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/TestDriver.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace {

QuizQuestionItem Question(const char* text, int8_t kind, std::vector<const char*> answers)
{
    QuizQuestionItem question;
    question.text = text;
    question.record.SetKind(kind);
    for (const char* label : answers) {
        QuizAnswerItem answer;
        answer.text = label;
        question.answers.push_back(answer);
    }
    question.record.SetAnswerCount(static_cast<uint8_t>(answers.size()));
    return question;
}

class PlaySurveyDlgTest : public ::testing::Test {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::Ok, Gdiplus::GdiplusStartup(&m_token, &input, nullptr));
        quiz.name = "Product quiz";
        quiz.questions.push_back(Question("Which colour do you like best?\nPick one.", 0, {"Red", "Green", "Blue"}));
        quiz.questions.push_back(Question("Which of these do you use?", 1, {"Editor", "Recorder"}));
        quiz.questions.push_back(Question("Anything else?", 2, {""}));
        ASSERT_TRUE(dialog.Create(IDD_PLAYSURVEY));
        dialog.ShowWindow(SW_SHOW);
        dialog.m_onCommit = [this] { ++commits; };
    }
    void TearDown() override
    {
        dialog.DestroyWindow();
        Gdiplus::GdiplusShutdown(m_token);
    }

    HWND Window() { return dialog.GetSafeHwnd(); }
    void ClickButton(int i) { driver.Click(Window(), dialog.m_rcButtons[i].CenterPoint()); }
    HWND Control(int i) { return ::GetDlgItem(Window(), static_cast<int>(CPlaySurveyDlg::kFirstControlId) + i); }

    ULONG_PTR m_token = 0;
    WindowTestDriver driver{1024, 768};
    CPlaySurveyDlg dialog;
    QuizItem quiz;
    int commits = 0;
};

TEST_F(PlaySurveyDlgTest, AnswersOfEveryKindAreStoredAndThePagesStayWithinTheQuestions)
{
    EXPECT_EQ(dialog.m_buttonTexts[0], "Prev question");
    EXPECT_EQ(dialog.m_buttonTexts[2], "Commit anwser");
    dialog.ShowSurvey(&quiz);
    driver.Pump();
    ASSERT_EQ(dialog.m_nQuestion, 0);
    ASSERT_NE(Control(0), nullptr);

    // "Prev question" on the first question stays; no choice stores 255.
    ClickButton(0);
    EXPECT_EQ(dialog.m_nQuestion, 0);
    EXPECT_EQ(quiz.questions[0].answerStates.size(), 3u);
    EXPECT_EQ(quiz.questions[0].answerStates[0].choice, 255);
    EXPECT_EQ(quiz.questions[0].record.AnswerStateCount(), 3);

    ::UpdateWindow(Window());
    driver.ClickControl(Window(), CPlaySurveyDlg::kFirstControlId + 1);
    driver.Pump();
    EXPECT_EQ(quiz.questions[0].answerStates[0].choice, 1);
    driver.SavePng(Window(), VM_TEST_OUTPUT_DIR "/quiz-window.png");
    ClickButton(1);
    EXPECT_EQ(quiz.questions[0].answerStates[0].choice, 1);
    ASSERT_EQ(dialog.m_nQuestion, 1);

    ::UpdateWindow(Window());
    driver.ClickControl(Window(), CPlaySurveyDlg::kFirstControlId + 1);
    driver.Pump();
    ClickButton(1);
    EXPECT_EQ(quiz.questions[1].answerStates[0].choice, 0);
    EXPECT_EQ(quiz.questions[1].answerStates[1].choice, 1);
    ASSERT_EQ(dialog.m_nQuestion, 2);

    ::SetWindowTextA(Control(0), "More captions");
    ClickButton(1); // "Next question" on the last stays
    EXPECT_EQ(dialog.m_nQuestion, 2);
    EXPECT_EQ(quiz.questions[2].answerStates[0].choice, 255);
    EXPECT_EQ(quiz.questions[2].answerStates[0].text, "More captions");
    EXPECT_EQ(quiz.questions[2].answerStates[0].textLength, 13);

    // Back on the first page its answer is checked again.
    ClickButton(0);
    ClickButton(0);
    EXPECT_EQ(::SendMessageA(Control(1), BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(PlaySurveyDlgTest, CommitHidesTheWindowAndResumesThePlayback)
{
    dialog.ShowSurvey(&quiz);
    PlaybackPauseFlag = 1;
    ClickButton(2);
    EXPECT_FALSE(dialog.IsWindowVisible());
    EXPECT_EQ(PlaybackPauseFlag.load(), 0);
    EXPECT_EQ(commits, 1);

    // Another survey keeps the page when it has that many questions.
    QuizItem shorter;
    shorter.questions.push_back(Question("Only one", 0, {"Yes"}));
    dialog.m_nQuestion = 2;
    dialog.ShowSurvey(&quiz);
    EXPECT_EQ(dialog.m_nQuestion, 2);
    dialog.ShowSurvey(&shorter);
    EXPECT_EQ(dialog.m_nQuestion, 0);

    dialog.EnableChildWindows(FALSE);
    EXPECT_FALSE(::IsWindowEnabled(Control(0)));
    dialog.EnableChildWindows(TRUE);
    EXPECT_TRUE(::IsWindowEnabled(Control(0)));
}

TEST(PlaySurveyWrapTest, LongLinesAreCutIntoPiecesWithoutSplittingCharacters)
{
    std::string line(100, 'x');
    std::vector<CString> pieces = CPlaySurveyDlg::WrapLine(line.c_str(), 3, 100);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].GetLength(), 33);
    EXPECT_EQ(pieces[1].GetLength(), 33);
    EXPECT_EQ(pieces[2].GetLength(), 34);

    // Three-byte characters: no piece ends inside one.
    std::string wide;
    for (int i = 0; i < 20; ++i)
        wide += "\xe4\xb8\xad";
    pieces = CPlaySurveyDlg::WrapLine(wide.c_str(), 7, 60);
    std::string joined;
    for (const CString& piece : pieces) {
        ASSERT_EQ(piece.GetLength() % 3, 0) << piece.GetString();
        joined += piece.GetString();
    }
    EXPECT_EQ(joined, wide);
    EXPECT_GT(pieces.size(), 1u);
    EXPECT_EQ(CPlaySurveyDlg::WrapLine("", 3, 10).size(), 0u);
    EXPECT_EQ(CPlaySurveyDlg::WrapLine("abc", 3, 0).size(), 1u);
}

} // namespace

namespace {

TEST_F(PlaySurveyDlgTest, TheCompositorsQuizWindowIsThisDialog)
{
    std::unique_ptr<QuizWindow> window = PlaySurveyQuizWindows().CreateQuizWindow(nullptr);
    ASSERT_NE(window, nullptr);
    window->Show(TRUE);
    window->MoveTo({10, 20, 410, 320});
    EXPECT_TRUE(window->ShowSurvey(&quiz));
    window->EnableChildWindows(FALSE);
    // A second window with the template's caption, where it was moved.
    dialog.ShowWindow(SW_HIDE);
    HWND shown = nullptr;
    for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
        char title[32] = {};
        ::GetWindowTextA(w, title, sizeof title);
        if (w != Window() && std::string(title) == "Survey/Quiz")
            shown = w;
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(::IsWindowVisible(shown));
    RECT r;
    ::GetWindowRect(shown, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    window->Show(FALSE);
    EXPECT_FALSE(::IsWindowVisible(shown));
}

} // namespace

namespace {

// With our dialog font the three button texts fit their buttons, which grow
// evenly about the centres 90 apart and stay apart; the question's last line
// ("Pick one.") shows whole above the first answer.
TEST_F(PlaySurveyDlgTest, ButtonTextsAndTheQuestionLinesFitTheirPlaces)
{
    CClientDC dc(&dialog);
    dc.SelectObject(dialog.GetFont());
    for (int i = 0; i < 3; ++i) {
        const CRect& button = dialog.m_rcButtons[i];
        EXPECT_LE(dc.GetTextExtent(dialog.m_buttonTexts[i]).cx + 4, button.Width()) << i;
        EXPECT_EQ(button.left + button.right, 2 * (dialog.m_rcContent.left + 60 + 90 * i)) << i;
        EXPECT_GE(button.Width(), 60);
        if (i > 0) {
            EXPECT_LT(dialog.m_rcButtons[i - 1].right, button.left) << i;
        }
    }

    dialog.ShowSurvey(&quiz);
    driver.Pump();
    WindowPicture shot;
    ASSERT_TRUE(RenderWindow(Window(), &shot));
    ASSERT_FALSE(dialog.m_answerControls.empty());
    const CRect first = dialog.m_answerControls[0].rect;
    // Rows of text (brighter than the grey ground) at the lines' first letters, above the first
    // answer: the question's two lines.
    auto textRow = [&](int y) {
        for (int x = dialog.m_rcContent.left; x < dialog.m_rcContent.left + 30; ++x) {
            POINT p{x, y};
            ::ClientToScreen(Window(), &p);
            const COLORREF c = shot.PixelAtScreen(p);
            if (GetRValue(c) >= 170 && GetGValue(c) >= 170 && GetBValue(c) >= 170)
                return true;
        }
        return false;
    };
    std::vector<std::pair<int, int>> lines; // first and last row of each
    for (int y = 0; y < first.top; ++y) {
        if (!textRow(y))
            continue;
        if (!lines.empty() && lines.back().second == y - 1)
            lines.back().second = y;
        else
            lines.emplace_back(y, y);
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_LT(lines[1].second + 1, first.top) << "a gap above the first answer";
    // "Pick" and "Which" rise and end alike: nothing of the note is covered.
    EXPECT_EQ(lines[1].second - lines[1].first, lines[0].second - lines[0].first);
}

} // namespace
