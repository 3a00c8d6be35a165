// Command lines that end where the published tool would exit: through the
// test front (exit status and standard error) and in-process (returned code,
// same messages, the process goes on).
#include "EngineTestSupport.h"

#include <fstream>

using namespace enginetest;

namespace {

// Runs one table of failing command lines in two ways and compares the outcomes. Each FatalCase
// gives the arguments, the expected exit status and a part of the expected messages. The fixture
// makes one input file for the suite, and Cases builds the table around its paths. The front runs
// as a child process first; an engine in this process then gets the same arguments and must log
// the same text. A last test repeats failing runs on a single engine.
struct FatalCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string message;
};

class FatalPathTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Returning here leaves media null, which SetUp takes as the sign to skip each test.
        if (!HaveFFmpegTool() || !LibrariesReady())
            return;
        media = new TempFolder("fatal");
        MakeMedia({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=0.2", "-c:v", "mpeg4",
                   *media / "in.mkv"});
        // One byte is enough: the case needs a file of that name, not a playable one.
        std::ofstream(*media / "exists.mkv") << "x";
    }
    static void TearDownTestSuite()
    {
        delete media;
        media = nullptr;
    }
    void SetUp() override
    {
        if (!media)
            GTEST_SKIP() << "the ffmpeg tool or the FFmpeg libraries are missing";
    }

    // Built on each call and not as a constant, because the paths depend on the folder that the
    // suite's set-up creates.
    static std::vector<FatalCase> Cases()
    {
        const std::string in = *media / "in.mkv";
        const std::string out = *media / "out.mkv";
        const std::string exists = *media / "exists.mkv";
        return {
            {"no arguments", {}, 1,
             "Hyper fast Audio and Video encoder\n"
             "usage:  [options] [[infile options] -i infile]... {[outfile options] outfile}...\n\n"
             "Use -h to get full help or, even better, run 'man '\n"},
            {"inputs only", {"-i", in}, 1, "At least one output file must be specified\n"},
            {"bad map", {"-i", in, "-map", "3", out}, 1, "Invalid input file index: 3.\n"},
            {"unknown target", {"-i", in, "-target", "foo", out}, 1,
             "Unknown target: foo\nFailed to set value 'foo' for option 'target'\n"
             "Error parsing options for output file " + out + ".\nError opening output files: Invalid argument\n"},
            {"existing output", {"-i", in, exists}, 1,
             "File '" + exists + "' already exists. Overwrite ? [y/N] Not overwriting - exiting\n"},
            {"removed option", {"-sameq", "-i", in, out}, 1, "Error parsing global options: Invalid argument\n"},
            {"bad log level", {"-loglevel", "noisy", "-i", in, out}, 1,
             "Invalid loglevel \"noisy\". Possible levels are numbers or:\n\"quiet\"\n\"panic\"\n"},
            {"unknown option", {"-bogus", "-i", in, out}, 1,
             "Unrecognized option 'bogus'.\nError splitting the argument list: Option not found\n"},
            // The set-up of the transcode refuses an output without streams.
            {"output without streams", {"-y", "-i", in, "-vn", out}, 1, "Output file #0 does not contain any stream\n"},
        };
    }

    static TempFolder* media;
};

TempFolder* FatalPathTest::media = nullptr;

} // namespace

TEST_F(FatalPathTest, TheFrontEndsWithTheToolsStatusAndMessages)
{
#ifndef VM_TRANSCODE_FRONT
    GTEST_SKIP() << "the test front is not built";
#else
    for (const FatalCase& c : Cases()) {
        std::vector<std::string> command = {VM_TRANSCODE_FRONT};
        command.insert(command.end(), c.args.begin(), c.args.end());
        // The child's standard error is kept, since the in-process run below is measured against
        // it.
        ProcessResult result = RunProgram(command);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_NE(result.standardError.find(c.message), std::string::npos) << c.name << ":\n" << result.standardError;

        // In-process: the same messages and a code the caller can tell from success.
        CFFMpeg engine;
        LogCapture log(engine);
        Args args(c.args);
        // The engine returns the negated status, so a tool exit of 1 becomes -1 and cannot be
        // taken for the 0 of success.
        EXPECT_EQ(engine.Main(args.argc(), args.argv()), -c.status) << c.name;
        EXPECT_EQ(engine.ExitStatus(), c.status) << c.name;
        // Stricter than the search above: the engine's text up to info level must equal the
        // child's standard error as a whole.
        EXPECT_EQ(log.info, result.standardError) << c.name;
        // A failed run must also give up its file records, or a next run on this engine would
        // start with them.
        EXPECT_TRUE(engine.Globals().inputFiles.empty() && engine.Globals().outputFiles.empty()) << c.name;
    }
#endif
}

TEST_F(FatalPathTest, OneEngineRunsAgainAfterAFailedRun)
{
    CFFMpeg engine;
    LogCapture log(engine);
    // Two failures alternate, one for a missing output and one for a map to input 7 when just
    // input 0 exists. Repeating them shows whether a round leaves something behind for the next.
    for (int round = 0; round < 3; ++round) {
        Args inputsOnly{"-i", *media / "in.mkv"};
        EXPECT_EQ(engine.Main(inputsOnly.argc(), inputsOnly.argv()), -1);
        Args badMap{"-i", *media / "in.mkv", "-map", "7", *media / "o.mkv"};
        EXPECT_EQ(engine.Main(badMap.argc(), badMap.argv()), -1);
    }
    // The stop flag must be down again, since the engine is meant to be used for further runs.
    EXPECT_EQ(engine.m_bStop.load(), 0);
    EXPECT_TRUE(log.Has("Invalid input file index: 7.\n"));
}
