// The engine's locating run against a frame walker written in the test, on
// files of several layouts made with the system's ffmpeg.
#include "mp3engine/Mp3Engine.h"

#include "ReUse/Audio/MP3/Mad/tests/Mp3TestFiles.h"
#include "ReUse/DateTimeManager.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>

namespace {

// Runs the engine's entry points on MP3 files generated in temporary folders. The locating tests
// pass a command-line vector, take back a byte offset and compare it with the one a separate frame
// walk gives for the same time. The duration and cutting runs are checked against a known clip
// length and the input's own tag bytes. Argument text sits in local arrays and strings because the
// entries take mutable char pointers, so that storage must outlive the call; a null pointer
// outside the count ends each vector.
int Locate(const std::string& file, double seconds)
{
    std::string time = FormatSeconds(seconds).GetString();
    std::string name = file;
    char a0[] = "progfile", a1[] = "-s", a3[] = "-t", a4[] = "00:00:01";
    char* argv[] = {a0, a1, time.data(), a3, a4, name.data(), nullptr};
    return Mp3EngineLocate(6, argv);
}

struct Layout {
    const char* name;
    std::vector<std::string> args;
    double seconds;
};

class EngineLocate : public ::testing::TestWithParam<Layout> {};

TEST_P(EngineLocate, MatchesTheFrameWalker)
{
    testfiles::TempFolder folder("mp3locate");
    const std::string file = (folder.Path() / "in.mp3").string();
    ASSERT_TRUE(mp3test::MakeMp3(file, GetParam().seconds, GetParam().args));
    const auto bytes = mp3test::Read(file);
    const auto walk = mp3test::WalkFrames(bytes);
    ASSERT_TRUE(walk.chained);
    ASSERT_GT(walk.frames.size(), 10u);
    const std::string name = GetParam().name;
    // If the encoder stopped writing the tag or the info frame, these cases would still pass while
    // no longer testing that the engine skips them, so their presence is checked first.
    if (name == "Id3AndInfo" || name == "VbrXing") {
        EXPECT_TRUE(walk.hadInfoFrame && walk.tagEnd > 0);
    }
    if (name == "Id3v1") {
        EXPECT_EQ(memcmp(bytes.data() + bytes.size() - 128, "TAG", 3), 0);
    }
    // Samples per frame differ by layout, 1152 for MPEG-1 and 576 for MPEG-2, so they come from
    // the walk. 200 frames of 1152 at 44100 Hz last about 5.22 s.
    const double total = double(walk.frames.size()) * walk.frames[0].samples / walk.frames[0].rate;
    // The last two times straddle the end: 10 ms before it is still inside the final frame, one
    // second after it is past them all.
    for (double t : {0.0, 0.5, 3.3, total - 0.01, total + 1.0}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(Locate(file, t), mp3test::ExpectedLocate(walk, t));
    }
}

// A row's name is both the test suffix, which gtest wants unique and free of punctuation, and the
// key for the extra checks in the test body.
INSTANTIATE_TEST_SUITE_P(
    Layouts, EngineLocate,
    ::testing::Values(Layout{"Id3AndInfo", {"-b:a", "128k"}, 5},
                      Layout{"PlainCbr", {"-b:a", "128k", "-write_xing", "0", "-id3v2_version", "0"}, 5},
                      Layout{"VbrXing", {"-q:a", "4"}, 5},
                      Layout{"Mpeg2At22050", {"-ar", "22050", "-b:a", "64k"}, 5},
                      Layout{"Mono", {"-ac", "1", "-b:a", "64k"}, 5},
                      Layout{"Id3v1", {"-b:a", "128k", "-write_id3v1", "1", "-metadata", "title=clip"}, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EngineLocateEdges, ExactBoundaryLocatesTheFrameEndingThere)
{
    testfiles::TempFolder folder("mp3locate");
    const std::string file = (folder.Path() / "in.mp3").string();
    ASSERT_TRUE(mp3test::MakeMp3(file, 3, {"-ar", "48000", "-b:a", "128k"}));
    const auto walk = mp3test::WalkFrames(mp3test::Read(file));
    ASSERT_GT(walk.frames.size(), 20u);
    // 1152 samples at 48 kHz: 24 ms per frame; 0.240 s ends frame 9.
    EXPECT_EQ(Locate(file, 0.240), walk.frames[9].offset);
    // 1 ms past the boundary falls in frame 10, which spans 0.240 to 0.264 s.
    EXPECT_EQ(Locate(file, 0.241), walk.frames[10].offset);
}

TEST(EngineLocateEdges, FrameBeyondTheFirstBlockAndRepeatedRuns)
{
    testfiles::TempFolder folder("mp3locate");
    const std::string file = (folder.Path() / "in.mp3").string();
    ASSERT_TRUE(mp3test::MakeMp3(file, 10, {"-b:a", "192k"}));
    const auto walk = mp3test::WalkFrames(mp3test::Read(file));
    const long expected = mp3test::ExpectedLocate(walk, 8.0);
    // 192 kbit/s is 24000 bytes a second, so 8 s lies near byte 192000, well past this bound.
    ASSERT_GT(expected, 40000 * 3);
    EXPECT_EQ(Locate(file, 8.0), expected);
    EXPECT_EQ(Locate(file, 0.0), walk.frames[0].offset); // a second run parses afresh
    EXPECT_EQ(Locate(file, 8.0), expected);
}

TEST(EngineLocateEdges, UnreadableInputsAndBadOptionsGiveMinusOne)
{
    testfiles::TempFolder folder("mp3locate");
    EXPECT_EQ(Locate((folder.Path() / "missing.mp3").string(), 0), -1);
    const std::string junk = (folder.Path() / "junk.mp3").string();
    // Alternating bits never form the eleven set bits of a frame sync, so the file can be read but
    // holds no frame.
    mp3test::Write(junk, mp3test::Bytes(5000, 0x55));
    EXPECT_EQ(Locate(junk, 0), -1);
    const std::string empty = (folder.Path() / "empty.mp3").string();
    mp3test::Write(empty, {});
    EXPECT_EQ(Locate(empty, 0), -1);
    // A playing time of 0 is a fatal option error: the entry fails, the
    // process goes on.
    std::string name = junk;
    char a0[] = "progfile", a1[] = "-t", a2[] = "0";
    char* argv[] = {a0, a1, a2, name.data(), nullptr};
    EXPECT_EQ(Mp3EngineLocate(4, argv), -1);
}

TEST(EngineLocateEdges, DescriptorEntryReadsTheDescriptorAndClosesIt)
{
    testfiles::TempFolder folder("mp3locate");
    const std::string file = (folder.Path() / "in.mp3").string();
    ASSERT_TRUE(mp3test::MakeMp3(file, 2, {"-b:a", "128k"}));
    const auto walk = mp3test::WalkFrames(mp3test::Read(file));
    const int fd = open(file.c_str(), O_RDONLY);
    ASSERT_GT(fd, 0);
    std::string time = "0:0:0.500";
    // The test creates no file of this name, so a correct offset can only come from the
    // descriptor.
    std::string name = "ignored-name.mp3";
    char a0[] = "progfile", a1[] = "-s", a3[] = "-t", a4[] = "00:00:01";
    char* argv[] = {a0, a1, time.data(), a3, a4, name.data(), nullptr};
    EXPECT_EQ(Mp3EngineLocateDescriptor(fd, 6, argv), mp3test::ExpectedLocate(walk, 0.5));
    // The engine takes ownership of fd, so the caller must not close it again; fcntl fails once
    // the number is no longer open.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1); // closed by the run
}

TEST(EngineDuration, CountsWholeSeconds)
{
    testfiles::TempFolder folder("mp3locate");
    const std::string file = (folder.Path() / "in.mp3").string();
    ASSERT_TRUE(mp3test::MakeMp3(file, 4.5, {"-b:a", "128k"}));
    std::string name = file;
    char a0[] = "progfile";
    char* argv[] = {a0, name.data(), nullptr};
    // Encoder padding makes the clip slightly longer than 4.5 s, so 4 shows that the fraction is
    // dropped; rounding to nearest would give 5.
    EXPECT_EQ(Mp3EngineDuration(2, argv), 4);
}

TEST(EngineCut, CopiesTheLeadingTagToTheOutput)
{
    testfiles::TempFolder folder("mp3locate");
    const std::string file = (folder.Path() / "in.mp3").string();
    ASSERT_TRUE(mp3test::MakeMp3(file, 2, {"-b:a", "128k", "-metadata", "title=cut"}));
    const auto bytes = mp3test::Read(file);
    const long tag = mp3test::Id3Size(bytes, 0);
    ASSERT_GT(tag, 10);
    const std::string out = (folder.Path() / "out.mp3").string();
    std::vector<std::string> words = {"progfile", "-s", "0:0:1.000", "-t", "00:00:01", file, "-o", "avi:" + out};
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    EXPECT_EQ(Mp3EngineCut(int(words.size()), argv.data()), 0);
    EXPECT_EQ(mp3test::Read(out), mp3test::Bytes(bytes.begin(), bytes.begin() + tag));
    // Without "-o" nothing runs.
    std::vector<char*> shortVector;
    // Taken from words, which keeps its order whatever the first call did to argv. The first six
    // words stop just before "-o".
    for (int i = 0; i < 6; ++i)
        shortVector.push_back(words[size_t(i)].data());
    shortVector.push_back(nullptr);
    EXPECT_EQ(Mp3EngineCut(6, shortVector.data()), 0);
}

} // namespace
