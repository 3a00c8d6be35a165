// Survey lists: round trips of surveys, questions and answers, the stored
// form's edge cases, and lists read at a position inside another file.
#include "QorTestSupport.h"

#include "ReUse/QorMan/SurveyList.h"

#include <csignal>
#include <sys/resource.h>

using namespace qortest;

namespace {

// Builds one answer. The feedback is a std::string so that a caller can pass a text of a chosen
// length.
QuizAnswerItem Answer(const char* text, const std::string& feedback, const char* detail)
{
    QuizAnswerItem a;
    a.text = text;
    a.feedback = feedback.c_str();
    a.detail = detail;
    a.record.SetU8<9>(7); // a byte no field names travels unchanged
    return a;
}

// The list shared by the tests: one survey with two finished questions, and one whose only
// question has no text and is therefore not stored.
std::vector<QuizItem> SampleList()
{
    std::vector<QuizItem> list(2);
    list[0].name = "Survey";
    list[0].feedback = "Thanks";
    list[0].record.SetTime(1500);
    list[0].record.SetKind(1);
    QuizQuestionItem q1;
    q1.text = "Which colour?";
    q1.feedback = "";
    q1.record.SetKind(2);
    q1.answers.push_back(Answer("Red", std::string(127, 'f'), "warm"));
    // It stands between two answers with text, so dropping it or ending the list at it would show
    // as a wrong answer count.
    q1.answers.push_back(Answer("", "", ""));     // an answer without any text
    q1.answers.push_back(Answer("Blue", "cool", ""));
    list[0].questions.push_back(q1);
    QuizQuestionItem q2;
    q2.text = "Why?";
    q2.feedback = "Because";
    list[0].questions.push_back(q2);
    list[1].name = "Quiz";
    QuizQuestionItem unfinished; // last question without text: left out
    unfinished.answers.push_back(Answer("x", "", ""));
    list[1].questions.push_back(unfinished);
    return list;
}

// Compares two lists level by level. Sizes are asserted before each loop, so indexing the actual
// list cannot run past its end.
void ExpectSameList(const std::vector<QuizItem>& expected, const std::vector<QuizItem>& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t s = 0; s < expected.size(); ++s) {
        EXPECT_EQ(expected[s].name.str(), actual[s].name.str());
        EXPECT_EQ(expected[s].feedback.str(), actual[s].feedback.str());
        EXPECT_EQ(expected[s].record.Time(), actual[s].record.Time());
        ASSERT_EQ(expected[s].questions.size(), actual[s].questions.size());
        for (size_t q = 0; q < expected[s].questions.size(); ++q) {
            const QuizQuestionItem& e = expected[s].questions[q];
            const QuizQuestionItem& a = actual[s].questions[q];
            EXPECT_EQ(e.text.str(), a.text.str());
            EXPECT_EQ(e.feedback.str(), a.feedback.str());
            EXPECT_EQ(e.record.Kind(), a.record.Kind());
            ASSERT_EQ(e.answers.size(), a.answers.size());
            for (size_t i = 0; i < e.answers.size(); ++i) {
                EXPECT_EQ(e.answers[i].text.str(), a.answers[i].text.str());
                EXPECT_EQ(e.answers[i].feedback.str(), a.answers[i].feedback.str());
                EXPECT_EQ(e.answers[i].detail.str(), a.answers[i].detail.str());
                // The expected value is the constant set by Answer(), not the byte of the expected
                // record, so lists compared here must have been built with that helper.
                EXPECT_EQ(7, a.answers[i].record.U8<9>());
            }
        }
    }
}

} // namespace

TEST(SurveyList, RoundTripKeepsEveryTextAndDropsTheUnfinishedQuestion)
{
    TempFolder temp;
    const CString path = temp.File("quiz.sqz");
    const std::vector<QuizItem> list = SampleList();
    ASSERT_EQ(1, SaveSurveyList(path, list));
    std::vector<QuizItem> loaded;
    ASSERT_EQ(1, LoadSurveyList(path, loaded, 0));
    std::vector<QuizItem> expected = list;
    // The unfinished question never reaches the file, so the second survey must load with no
    // questions and a stored count of 0.
    expected[1].questions.clear();
    ExpectSameList(expected, loaded);
    EXPECT_EQ(0, loaded[1].record.QuestionCount());
    // Saving what was loaded gives the same bytes.
    const Bytes first = ReadBytes(path);
    ASSERT_EQ(1, SaveSurveyList(path, loaded));
    EXPECT_TRUE(first == ReadBytes(path));
    FreeSurveyList(loaded);
    EXPECT_TRUE(loaded.empty());
}

TEST(SurveyList, EmptyListIsAZeroCount)
{
    TempFolder temp;
    const CString path = temp.File("empty.sqz");
    ASSERT_EQ(1, SaveSurveyList(path, {}));
    // The file consists of the four-byte count alone.
    EXPECT_TRUE(ReadBytes(path) == Bytes(4, 0));
    std::vector<QuizItem> loaded;
    // Loading returns 0 for a valid empty list as well as for a missing file, so the result does
    // not tell the two apart.
    EXPECT_EQ(0, LoadSurveyList(path, loaded, 0));
    EXPECT_EQ(0, LoadSurveyList(temp.File("missing.sqz"), loaded, 0));
    EXPECT_TRUE(loaded.empty());
}

TEST(SurveyList, ListReadAtAPositionInsideAnotherFile)
{
    TempFolder temp;
    const CString path = temp.File("side.dat");
    // The 777 filler bytes put the list at an uneven position and would give a wrong count if
    // reading started at the beginning of the file.
    Bytes bytes(777, 0xAB);
    const Bytes list = SerializeSurveyList(SampleList());
    bytes.insert(bytes.end(), list.begin(), list.end());
    WriteBytes(path, bytes);
    std::vector<QuizItem> loaded;
    ASSERT_EQ(1, LoadSurveyList(path, loaded, 777));
    ASSERT_EQ(2u, loaded.size());
    EXPECT_EQ("Which colour?", loaded[0].questions[0].text.str());
}

// Parses every shorter prefix of a two-survey list. Each cut takes bytes from the second survey,
// so at most the first may remain, and only with both its questions.
TEST(SurveyList, TruncatedListsKeepTheWholeSurveysOnly)
{
    const Bytes list = SerializeSurveyList(SampleList());
    std::vector<QuizItem> whole;
    ASSERT_EQ(1, ParseSurveyList(list.data(), list.size(), whole));
    for (size_t cut = 0; cut < list.size(); ++cut) {
        std::vector<QuizItem> loaded;
        // The return value is not checked because it depends on whether the cut falls before or
        // after the end of the first survey.
        ParseSurveyList(list.data(), cut, loaded);
        ASSERT_LE(loaded.size(), 1u) << cut;
        if (!loaded.empty()) {
            EXPECT_EQ(whole[0].questions.size(), loaded[0].questions.size());
        }
    }
}

TEST(SurveyList, AFailedSaveLeavesThePreviousListWhole)
{
    // The test uses a folder of its own because it counts the folder's entries at the end.
    TempFolder temp("surveysave");
    const CString path = temp.File("project.sqz");
    std::vector<QuizItem> small(1);
    small[0].name = "Kept";
    ASSERT_EQ(1, SaveSurveyList(path, small));
    const Bytes before = ReadBytes(path);
    ASSERT_FALSE(before.empty());

    // A list larger than the files this process may now write.
    std::vector<QuizItem> large(1);
    // The name alone is 65536 bytes, sixteen times the 4096-byte limit set below, so the save must
    // fail partway through writing.
    large[0].name = CString(std::string(64 * 1024, 'x').c_str());
    struct rlimit old {};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    struct sigaction ignore {}, previous {};
    // Exceeding the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error that the save can report.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    struct rlimit limit = old;
    // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft one
    // again.
    limit.rlim_cur = 4096;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
    const int saved = SaveSurveyList(path, large);
    // The limit covers the whole process, so it is restored before the checks, where a failing
    // assertion could leave the test early.
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_EQ(0, saved);
    EXPECT_EQ(before, ReadBytes(path));
    // No working file is left beside the list.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()));
}
