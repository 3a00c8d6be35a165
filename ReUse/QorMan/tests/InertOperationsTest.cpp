// The writer's and the sound finder's operations that do nothing: they give
// their fixed results and leave the recording and the streams found as they
// were.
#include "QorTestSupport.h"

using namespace qortest;

// Makes the same two-frame recording twice, once plainly through WriteRecording and once with
// Prepare and Flush called around the frames, and compares the files whole, so size, rate and
// frame order must match. The sound finder's test instead loads a one-frame recording and holds
// its header counts and a few header values against a second round of the same calls.
TEST(InertOperations, WriterPrepareAndFlushLeaveTheRecordingByteForByte)
{
    TempFolder temp;
    Frame first(32, 16), second(32, 16);
    first.FillScreen(3);
    second.FillScreen(5);
    WriteRecording(temp.File("plain.trc"), {first, second}, 10.0f, temp.Folder());

    CQorEncoder encoder;
    encoder.m_tempFolder = temp.Folder();
    EXPECT_EQ(0, encoder.Prepare());
    ASSERT_EQ(0, encoder.Open(MakeInfo(temp.File("called.trc"), 32, 16, 10.0f)));
    EXPECT_EQ(0, encoder.Flush());
    ASSERT_EQ(0, encoder.AddFramePixels(first.bits.data(), int(first.bits.size())));
    EXPECT_EQ(0, encoder.Prepare());
    EXPECT_EQ(0, encoder.Flush());
    ASSERT_EQ(0, encoder.AddFramePixels(second.bits.data(), int(second.bits.size())));
    ASSERT_EQ(1, encoder.Close());
    EXPECT_EQ(0, encoder.Flush());
    EXPECT_EQ(2, encoder.FrameCount());

    EXPECT_TRUE(ReadBytes(temp.File("called.trc")) == ReadBytes(temp.File("plain.trc")));
}

TEST(InertOperations, SoundFinderPrepareAndFlushKeepTheStreamsFound)
{
    TempFolder temp;
    Frame frame(32, 16);
    frame.FillScreen(9);
    const CString path = temp.File("one.trc");
    WriteRecording(path, {frame}, 10.0f, temp.Folder());

    CQorFileData data;
    EXPECT_EQ(0, data.Prepare());
    // Flush answers 1 here, with nothing loaded as well as later, while the writer's Flush answers
    // 0.
    EXPECT_EQ(1, data.Flush());
    EXPECT_TRUE(data.m_videoHeaders.empty());
    ASSERT_EQ(1, data.LoadStreams(path));
    // Counted before the second round, so lists that a call emptied or filled twice would show
    // below.
    const size_t videos = data.m_videoHeaders.size(), audios = data.m_audioHeaders.size();
    ASSERT_EQ(1u, videos);
    EXPECT_EQ(0, data.Prepare());
    EXPECT_EQ(1, data.Flush());
    EXPECT_EQ(videos, data.m_videoHeaders.size());
    EXPECT_EQ(audios, data.m_audioHeaders.size());
    EXPECT_EQ(32, data.m_videoHeaders[0].Width());
    EXPECT_EQ(1, data.m_directory.VideoStreamCount());
}
