// An engine whose libraries could not be loaded refuses to run, cleanly.
// (Its own process: the process-wide loader is given a table with a missing
// library and no system search.)
#include "EngineTestSupport.h"

#include "ReUse/kvtFFMpeg/DLLManager.h"

using namespace enginetest;

TEST(NoLibrariesTest, TheRunRefusesToStartWhenARequiredLibraryIsMissing)
{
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
}

TEST(NoLibrariesTest, LibrariesWithoutTheEngineFunctionsAreRefusedToo)
{
    // The fake libraries load, but export none of the engine's names.
    const FFmpegLibrary table[] = {{"libvmfake_a.so", true}};
    ASSERT_EQ(LoadFFmpegLibrariesFromTable(VM_FAKE_LIBRARY_DIR, table, 1, false), 1);
    ASSERT_NE(GetFFmpegResolver(), nullptr);
    CFFMpeg engine;
    LogCapture log(engine);
    Args args{"-i", "in.mkv", "out.mkv"};
    EXPECT_EQ(engine.Main(args.argc(), args.argv()), -1);
    EXPECT_TRUE(log.Has("was not found"));
}
