// Frame-exact splicing with InsertMp3Segment, checked with the test's own
// frame walker and with the system's ffmpeg and ffprobe.
#include "ReUse/Audio/MP3/Mad/Mp3Splice.h"

#include "ReUse/Audio/MP3/Mad/tests/Mp3TestFiles.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <signal.h>
#include <sys/resource.h>

namespace {

using mp3test::Bytes;

// Google Test builds a new fixture for each test, so every test has its own temporary folder and
// may reuse names such as a.mp3 without meeting files of another test.
class Splice : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (folder.Path() / name).string(); }
    testfiles::TempFolder folder{"mp3splice"};
};

// Decodes the whole file to raw 16-bit mono on stdout and halves the byte count. Mixing down to
// one channel makes the result samples per channel, whatever the source has.
long DecodedSamples(const std::string& file)
{
    const auto out = testfiles::RunToolCapturing({"ffmpeg", "-v", "error", "-i", file, "-f", "s16le", "-ac", "1", "-"},
                                                 STDOUT_FILENO);
    return long(out.text.size() / 2);
}

double ProbeDuration(const std::string& file)
{
    const auto out = testfiles::RunToolCapturing(
        {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file}, STDOUT_FILENO);
    // atof gives 0 for text that is no number, so a failed probe shows up as a duration of 0.
    return atof(out.text.c_str());
}

TEST_F(Splice, EmptyDestinationBecomesAByteCopy)
{
    ASSERT_TRUE(mp3test::MakeMp3(Path("a.mp3"), 2, {"-b:a", "128k"}));
    mp3test::Write(Path("empty.mp3"), {});
    EXPECT_EQ(InsertMp3Segment(Path("a.mp3").c_str(), Path("empty.mp3").c_str()), 1);
    EXPECT_EQ(mp3test::Read(Path("empty.mp3")), mp3test::Read(Path("a.mp3")));
    // The second round covers a destination that does not exist yet, where the first had one of
    // zero bytes.
    EXPECT_EQ(InsertMp3Segment(Path("a.mp3").c_str(), Path("new.mp3").c_str()), 1);
    EXPECT_EQ(mp3test::Read(Path("new.mp3")), mp3test::Read(Path("a.mp3")));
}

TEST_F(Splice, AppendedClipsChainWholeFramesAndDecodeToTheSum)
{
    ASSERT_TRUE(mp3test::MakeMp3(Path("a.mp3"), 3, {"-b:a", "128k"}, 440));
    ASSERT_TRUE(mp3test::MakeMp3(Path("b.mp3"), 2, {"-b:a", "128k"}, 660));
    ASSERT_TRUE(mp3test::MakeMp3(Path("c.mp3"), 1.5, {"-b:a", "128k"}, 880));
    // The expected total comes from the three clips themselves, walked one by one before the
    // splice.
    size_t frames = 0;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
        const auto walk = mp3test::WalkFrames(mp3test::Read(Path(name)));
        ASSERT_TRUE(walk.hadInfoFrame);
        frames += walk.frames.size();
    }
    const std::string track = Path("track.mp3");
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
        ASSERT_EQ(InsertMp3Segment(Path(name).c_str(), track.c_str()), 1);
    const auto walk = mp3test::WalkFrames(mp3test::Read(track));
    EXPECT_TRUE(walk.chained);
    EXPECT_FALSE(walk.hadInfoFrame); // it described the first clip only
    // The last frame ends exactly at the end of the file, so no stray bytes follow the sound.
    EXPECT_EQ(walk.end, long(mp3test::Read(track).size()));
    EXPECT_EQ(walk.frames.size(), frames);
    // An MPEG-1 Layer III frame holds 1152 samples per channel. With no info frame left, the
    // decoder has no encoder delay or padding to trim, so each frame counts in full.
    EXPECT_EQ(DecodedSamples(track), long(frames) * 1152);
    // The tolerance is one frame, 1152 / 44100 or about 26 ms.
    EXPECT_NEAR(ProbeDuration(track), frames * 1152 / 44100.0, 1152 / 44100.0);
}

TEST_F(Splice, Id3v1BlocksStayOnceAndLast)
{
    ASSERT_TRUE(mp3test::MakeMp3(Path("a.mp3"), 1, {"-b:a", "128k", "-write_id3v1", "1", "-metadata", "title=clip"}));
    ASSERT_TRUE(mp3test::MakeMp3(Path("b.mp3"), 1, {"-b:a", "128k", "-write_id3v1", "1", "-metadata", "title=clip"}));
    const Bytes a = mp3test::Read(Path("a.mp3"));
    // An ID3v1 block is the last 128 bytes of a file and starts with "TAG". Without this check the
    // test could pass on clips that never had a block.
    ASSERT_EQ(memcmp(a.data() + a.size() - 128, "TAG", 3), 0);
    const std::string track = Path("track.mp3");
    ASSERT_EQ(InsertMp3Segment(Path("a.mp3").c_str(), track.c_str()), 1);
    ASSERT_EQ(InsertMp3Segment(Path("b.mp3").c_str(), track.c_str()), 1);
    const Bytes out = mp3test::Read(track);
    // Both clips have the same title, so this shows that one intact block is last, not which clip
    // it came from.
    EXPECT_EQ(memcmp(out.data() + out.size() - 128, a.data() + a.size() - 128, 128), 0);
    // Whole frames from the tag to the block: no second block in between.
    const auto walk = mp3test::WalkFrames(out);
    EXPECT_TRUE(walk.chained);
    EXPECT_EQ(walk.end, long(out.size()) - 128);
    EXPECT_EQ(walk.frames.size(), mp3test::WalkFrames(a).frames.size() +
                                      mp3test::WalkFrames(mp3test::Read(Path("b.mp3"))).frames.size());
}

TEST_F(Splice, DestinationOfOnlyATagBlockGetsTheSoundInFront)
{
    ASSERT_TRUE(mp3test::MakeMp3(Path("a.mp3"), 1, {"-b:a", "128k"}));
    // Only the "TAG" mark is real; the filler lets the final compare notice any changed byte.
    Bytes tag(128, 'x');
    memcpy(tag.data(), "TAG", 3);
    mp3test::Write(Path("d.mp3"), tag);
    ASSERT_EQ(InsertMp3Segment(Path("a.mp3").c_str(), Path("d.mp3").c_str()), 1);
    const Bytes out = mp3test::Read(Path("d.mp3"));
    const auto source = mp3test::WalkFrames(mp3test::Read(Path("a.mp3")));
    const auto walk = mp3test::WalkFrames(out);
    // The sound starts at offset 0: no leading tag was brought over from the source.
    EXPECT_EQ(walk.tagEnd, 0);
    EXPECT_EQ(walk.frames.size(), source.frames.size());
    EXPECT_EQ(Bytes(out.end() - 128, out.end()), tag);
}

TEST_F(Splice, FailuresLeaveTheDestinationAsItWas)
{
    ASSERT_TRUE(mp3test::MakeMp3(Path("d.mp3"), 1, {"-b:a", "128k"}));
    const Bytes before = mp3test::Read(Path("d.mp3"));
    // Bytes of 0x11 hold no frame sync at all, while 0xFF bytes are all sync bits but give bitrate
    // index 15, which no valid header uses.
    mp3test::Write(Path("junk.mp3"), Bytes(3000, 0x11));
    mp3test::Write(Path("short.mp3"), Bytes(100, 0xFF));
    for (const char* source : {"missing.mp3", "junk.mp3", "short.mp3"}) {
        SCOPED_TRACE(source);
        EXPECT_EQ(InsertMp3Segment(Path(source).c_str(), Path("d.mp3").c_str()), 0);
        EXPECT_EQ(mp3test::Read(Path("d.mp3")), before);
    }
    // A failed call must not leave a new empty destination behind either.
    EXPECT_EQ(InsertMp3Segment(Path("missing.mp3").c_str(), Path("fresh.mp3").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("fresh.mp3")));
}

TEST_F(Splice, AFailedAppendPutsTheDestinationBack)
{
    ASSERT_TRUE(mp3test::MakeMp3(Path("a.mp3"), 1, {"-b:a", "128k", "-write_id3v1", "1", "-metadata", "title=a"}));
    ASSERT_TRUE(mp3test::MakeMp3(Path("b.mp3"), 2, {"-b:a", "128k"}));
    const std::string track = Path("track.mp3");
    ASSERT_EQ(InsertMp3Segment(Path("a.mp3").c_str(), track.c_str()), 1);
    // The track now ends in an ID3v1 block, so the failed append below has a tail to restore as
    // well as a length.
    ASSERT_EQ(InsertMp3Segment(Path("a.mp3").c_str(), track.c_str()), 1); // now appended in place
    const Bytes before = mp3test::Read(track);
    // Writes past a file size limit fail (EFBIG) in the middle of the append.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // The default action of SIGXFSZ ends the process; ignored, the write returns an error that the
    // splice can handle.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    // Two seconds at 128 kbit/s are about 32000 bytes, so with 1000 bytes of room the append
    // starts and then fails. The hard limit stays as it was, which allows the soft one to be
    // raised again.
    limit.rlim_cur = before.size() + 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const int result = InsertMp3Segment(Path("b.mp3").c_str(), track.c_str());
    // Limit and signal are restored before any check, since the limit holds for every file the
    // process writes.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(mp3test::Read(track), before);
}

TEST_F(Splice, SegmentsAndMeasuresFollowTheFrames)
{
    ASSERT_TRUE(mp3test::MakeMp3(Path("a.mp3"), 4, {"-b:a", "128k"}));
    const Bytes bytes = mp3test::Read(Path("a.mp3"));
    const auto walk = mp3test::WalkFrames(bytes);
    unsigned char* buffer = nullptr;
    const int length = ReadMp3Segment(Path("a.mp3").c_str(), 1.0, 2.0, &buffer);
    // The expected offsets come from the test's own walker, not from the code under test.
    const long from = mp3test::ExpectedLocate(walk, 1.0), to = mp3test::ExpectedLocate(walk, 2.0);
    ASSERT_EQ(length, to - from);
    EXPECT_EQ(memcmp(buffer, bytes.data() + from, size_t(length)), 0);
    // The segment arrives in an array that the caller has to free.
    delete[] buffer;
    EXPECT_EQ(MeasureMp3Second(Path("a.mp3").c_str()), mp3test::ExpectedLocate(walk, 1.0) - walk.frames[0].offset);
    // A position of -1 stands for the end of the file.
    EXPECT_EQ(LocateMp3Frame(Path("a.mp3").c_str(), -1), long(bytes.size()));
    EXPECT_EQ(GetMp3Duration(Path("a.mp3").c_str()), 4);

    ASSERT_EQ(CutMp3Segment(Path("a.mp3").c_str(), 1.0, 2.0, Path("cut.mp3").c_str()), length);
    const auto cut = mp3test::WalkFrames(mp3test::Read(Path("cut.mp3")));
    EXPECT_TRUE(cut.chained);
    EXPECT_EQ(cut.tagEnd, walk.tagEnd);
    // The range is half open: a frame that starts at `from` is in the cut, one that starts at `to`
    // is not.
    long cutFrames = 0;
    for (const auto& f : walk.frames)
        cutFrames += f.offset >= from && f.offset < to;
    EXPECT_EQ(long(cut.frames.size()), cutFrames);
}

} // namespace
