// test_batch's answers from a whole run: a test that fails there shows its
// output of that run beside its run alone, naming both runs.
#include "tests/support/ProcessRun.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using testfiles::RunToolCapturing;
using testfiles::TempFolder;
using testfiles::ToolOutput;

namespace {

// The sample program linked into a folder of the test's own, where
// test_batch leaves its records beside it.
class TestBatchTest : public ::testing::Test {
protected:
    TestBatchTest() { std::filesystem::create_symlink(VM_BATCH_SAMPLE, m_program); }

    ToolOutput Whole(const std::string& part = {}) const
    {
        std::vector<std::string> args{VM_TEST_BATCH, "--whole", m_program.string()};
        if (!part.empty())
            args.push_back(part);
        return RunToolCapturing(args, STDOUT_FILENO, std::chrono::minutes(2));
    }

    // One test's CTest entry, as CTest runs it.
    ToolOutput Entry(const std::string& test, int parts = 1) const
    {
        std::vector<std::string> args{VM_TEST_BATCH};
        if (parts > 1)
            args.push_back("--parts=" + std::to_string(parts));
        args.insert(args.end(), {m_program.string(), "--gtest_filter=Sample." + test, "--gtest_also_run_disabled_tests"});
        return RunToolCapturing(args, STDOUT_FILENO, std::chrono::minutes(2));
    }

    TempFolder m_folder{"test-batch"};
    std::filesystem::path m_program = m_folder.Path() / "sample_tests";
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(TestBatchTest, AFailureOfTheWholeRunOnlyShowsItsOutputThereAndPassesAlone)
{
    const ToolOutput whole = Whole();
    ASSERT_EQ(whole.status, 0) << whole.text;
    EXPECT_TRUE(Has(whole.text, "1 passed, 0 skipped, 2 failed")) << whole.text;

    const ToolOutput passed = Entry("LeavesState");
    EXPECT_EQ(passed.status, 0) << passed.text;
    EXPECT_TRUE(Has(passed.text, "[       OK ] Sample.LeavesState (in the whole run of its program)")) << passed.text;
    EXPECT_FALSE(Has(passed.text, "sets the flag")) << "a passed test runs no more: " << passed.text;

    const ToolOutput leaned = Entry("NeedsCleanState");
    EXPECT_EQ(leaned.status, 1) << leaned.text;
    // The whole run's account: the test's own lines and its failure, and
    // nothing of the other tests.
    EXPECT_TRUE(Has(leaned.text, "Sample.NeedsCleanState in the whole run of " + m_program.string() + ":\n"))
        << leaned.text;
    EXPECT_TRUE(Has(leaned.text, "NeedsCleanState found the flag set")) << leaned.text;
    EXPECT_TRUE(Has(leaned.text, "NeedsCleanState found what LeavesState left")) << leaned.text;
    EXPECT_FALSE(Has(leaned.text, "AlwaysFails")) << leaned.text;
    // Then its run alone, which passes.
    EXPECT_TRUE(Has(leaned.text, "Sample.NeedsCleanState in a run of its own:")) << leaned.text;
    EXPECT_TRUE(Has(leaned.text, "NeedsCleanState found the flag clear")) << leaned.text;
    EXPECT_TRUE(Has(leaned.text, "failed in the whole run of " + m_program.string() +
                                     " and passed in a run of its own"))
        << leaned.text;
    EXPECT_LT(leaned.text.find("found the flag set"), leaned.text.find("found the flag clear")) << leaned.text;

    const ToolOutput failing = Entry("AlwaysFails");
    EXPECT_EQ(failing.status, 1) << failing.text;
    EXPECT_TRUE(Has(failing.text, "AlwaysFails failed as it always does")) << failing.text;
    EXPECT_TRUE(Has(failing.text, "and failed too in a run of its own")) << failing.text;
}

TEST_F(TestBatchTest, AFailureInAPartNamesThatPart)
{
    // Two parts: the first runs LeavesState and NeedsCleanState, the second
    // AlwaysFails.
    for (const char* part : {"--part=1/2", "--part=2/2"}) {
        const ToolOutput whole = Whole(part);
        ASSERT_EQ(whole.status, 0) << whole.text;
    }
    const ToolOutput leaned = Entry("NeedsCleanState", 2);
    EXPECT_EQ(leaned.status, 1) << leaned.text;
    EXPECT_TRUE(Has(leaned.text, "failed in the whole run of " + m_program.string() +
                                     " (part 1 of 2) and passed in a run of its own"))
        << leaned.text;
    const ToolOutput failing = Entry("AlwaysFails", 2);
    EXPECT_EQ(failing.status, 1) << failing.text;
    EXPECT_TRUE(Has(failing.text, "Sample.AlwaysFails in the whole run of " + m_program.string() + " (part 2 of 2):\n"))
        << failing.text;
    EXPECT_TRUE(Has(failing.text, "AlwaysFails logs this line\n")) << failing.text;
    EXPECT_TRUE(Has(failing.text, "AlwaysFails failed as it always does")) << failing.text;
}

} // namespace
