// An engine whose libraries could not be loaded refuses to run, cleanly.
// The loader and the engine's function table are filled once per process,
// as in the program, so each case runs in a process of its own (this program
// started again for the one test, as the framework does for an exit test),
// whose loader is given a table with a missing library and no system search.
#include "EngineTestSupport.h"

#include "ReUse/kvtFFMpeg/DLLManager.h"

#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace enginetest;

namespace {

// Ends the process that ran the body: its failed checks go to the error
// output (which the test shows) and the status says whether there were any.
[[noreturn]] void EndWithTheBodysResult()
{
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result->total_part_count(); ++i) {
        const ::testing::TestPartResult& part = result->GetTestPartResult(i);
        std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "", part.line_number(),
                     part.summary());
    }
    std::fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
}

// Runs body in a fresh process of this test program, where nothing was
// loaded yet; its checks' failures fail the test.
void InAProcessOfItsOwn(const std::function<void()>& body)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT((body(), EndWithTheBodysResult()), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

} // namespace

TEST(NoLibrariesTest, TheRunRefusesToStartWhenARequiredLibraryIsMissing)
{
    InAProcessOfItsOwn([] {
        const FFmpegLibrary table[] = {
            {"libvmfake_a.so", true}, {"libavformat-missing.so.59", true}, {"libvmfake_b.so", true}};
        EXPECT_EQ(LoadFFmpegLibrariesFromTable(VM_FAKE_LIBRARY_DIR, table, 3, false), 0);
        EXPECT_EQ(GetFFmpegResolver(), nullptr);
        EXPECT_EQ(FFmpegLoader().ModuleCount(), 1u);

        std::string why;
        EXPECT_EQ(GetFFApi(&why), nullptr);
        EXPECT_NE(why.find("not loaded"), std::string::npos);

        CFFMpeg engine;
        LogCapture log(engine);
        Args args{"-i", "in.mkv", "out.mkv"};
        EXPECT_EQ(engine.Main(args.argc(), args.argv()), -1);
        EXPECT_EQ(engine.ExitStatus(), 1);
        EXPECT_TRUE(log.Has("The transcoding engine cannot start: the FFmpeg libraries are not loaded."));
        EXPECT_EQ(engine.ParseAndOpenFiles(args.argc(), args.argv(), ParseInputsOnly), -1);
    });
}

TEST(NoLibrariesTest, LibrariesWithoutTheEngineFunctionsAreRefusedToo)
{
    InAProcessOfItsOwn([] {
        // The fake libraries load, but export none of the engine's names.
        const FFmpegLibrary table[] = {{"libvmfake_a.so", true}};
        ASSERT_EQ(LoadFFmpegLibrariesFromTable(VM_FAKE_LIBRARY_DIR, table, 1, false), 1);
        ASSERT_NE(GetFFmpegResolver(), nullptr);
        CFFMpeg engine;
        LogCapture log(engine);
        Args args{"-i", "in.mkv", "out.mkv"};
        EXPECT_EQ(engine.Main(args.argc(), args.argv()), -1);
        EXPECT_TRUE(log.Has("was not found"));
    });
}
