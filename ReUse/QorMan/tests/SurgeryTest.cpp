// File surgery: time ranges and joins that the reader plays frame-exact,
// audio stream removal, replaced player-window blocks, single frame records
// and a frame saved as a bitmap file.
#include "QorTestSupport.h"

#include "ReUse/QorMan/Common/QorFileSurgery.h"

#include <cmath>

using namespace qortest;

namespace {

// Twelve frames at 10 per second: keys at 0 and 6, patches and unchanged
// frames between them; 1.2 s of sound.
class SurgerySource : public ::testing::Test {
protected:
    // Builds the twelve frames and encodes them with the sound. A fatal failure in here keeps the
    // test body from running.
    void SetUp() override
    {
        Frame a(48, 32);
        a.FillNoise(5);
        Frame b(48, 32);
        b.FillNoise(6);
        for (int i = 0; i < 12; ++i) {
            Frame f = i < 6 ? a : b;
            // The rectangle goes onto a fresh copy of the noise, so changes do not add up: frame 3
            // equals key frame 0 again and is stored as unchanged.
            if (i % 3 == 2)
                f.FillRect(i, 2, 5, 4, uint8_t(i), 0, 0);
            frames.push_back(f);
        }
        source = temp.File("source.trc");
        CQorEncoder encoder;
        encoder.m_tempFolder = temp.Folder();
        ASSERT_EQ(0, encoder.Open(MakeInfo(source, 48, 32, 10.0f)));
        encoder.OpenAudio(44100, 1, 1, 128);
        Bytes pcm;
        // 52920 samples at 44100 per second are 1.2 s, the playing time of twelve frames at 10 per
        // second. Each sample is pushed as 16 bits, low byte first.
        for (int i = 0; i < 52920; ++i) {
            const int16_t v = int16_t(8000 * std::sin(2 * M_PI * 440 * i / 44100.0));
            pcm.push_back(uint8_t(v & 0xFF));
            pcm.push_back(uint8_t((v >> 8) & 0xFF));
        }
        encoder.EncodeAudio(pcm.data(), int(pcm.size()));
        for (const Frame& f : frames)
            ASSERT_EQ(0, encoder.AddFramePixels(f.bits.data(), int(f.bits.size())));
        encoder.CloseAudio();
        encoder.Close();
        // The tests rely on these kinds. With frame 3 depending on key 0, a cut starting at frame
        // 3 needs picture data from outside its range.
        ASSERT_EQ(std::vector<QorFrameKind>({kQorKeyFrame, kQorUnchangedFrame, kQorPatchFrame, kQorUnchangedFrame,
                                             kQorUnchangedFrame, kQorPatchFrame, kQorKeyFrame, kQorUnchangedFrame,
                                             kQorPatchFrame, kQorUnchangedFrame, kQorUnchangedFrame,
                                             kQorPatchFrame}),
                  encoder.FrameKinds());
    }

    // Opens the recording with a new decoder and compares frame k with source frame
    // sourceIndexes[k]. The ASSERT macros leave only this helper, so the calling test goes on
    // after a failure.
    void ExpectFrames(const CString& path, const std::vector<int>& sourceIndexes)
    {
        CQorDecoder decoder;
        decoder.m_path = path;
        decoder.Reset();
        ASSERT_EQ(1, decoder.Open());
        ASSERT_EQ(int(sourceIndexes.size()), decoder.FrameCount());
        for (size_t k = 0; k < sourceIndexes.size(); ++k) {
            ASSERT_EQ(0, decoder.Seek(int64_t(k), 1));
            QorFramePicture picture;
            ASSERT_EQ(0, decoder.DecodeFrame(picture)) << k;
            EXPECT_TRUE(picture.bits == frames[sourceIndexes[k]].bits) << k;
        }
    }

    TempFolder temp;
    std::vector<Frame> frames;
    CString source;
};

} // namespace

TEST_F(SurgerySource, RangeCopiesAppendFrameExact)
{
    const CString target = temp.File("cut.trc");
    // Frames starting in [250, 850): 3 to 8; frame 3 refers to a key before the range.
    ASSERT_EQ(1, CopyQorTimeRange(target, source, 250, 850));
    ExpectFrames(target, {3, 4, 5, 6, 7, 8});
    // The target exists already, so the copy is appended. A start of -1 takes the source from its
    // beginning, and the end is exclusive: frames 0 and 1 start at 0 and 100 ms, while frame 2
    // starts at 200 and stays out.
    ASSERT_EQ(1, CopyQorTimeRange(target, source, -1, 200));
    ExpectFrames(target, {3, 4, 5, 6, 7, 8, 0, 1});
    // The target's sound holds whole MP3 frames of both ranges.
    int64_t dataPos = 0;
    QorAudioHeader header;
    ASSERT_TRUE(LocateQorAudioStream(target, 0, dataPos, header));
    const Bytes file = ReadBytes(target);
    const Mp3FrameSpan span = FindMp3Frames(file.data() + dataPos, size_t(header.DataLength()));
    // Whole MP3 frames from the first byte to the last mean that no partial frame is left at the
    // cuts or where the two ranges meet.
    EXPECT_EQ(0u, span.begin);
    EXPECT_EQ(size_t(header.DataLength()), span.end);
    // The ranges last 0.6 s and 0.2 s; the tolerance allows for cutting the sound at MP3 frame
    // borders.
    EXPECT_NEAR(0.8, span.seconds, 0.1);
    EXPECT_NEAR(span.seconds, header.DurationSeconds(), 1e-3);
    // Player-window blocks follow the sound.
    QorPlayerSettings settings;
    QorUserInfo user;
    QorPictureBytes a, b;
    EXPECT_TRUE(ReadQorPlaySettings(target, settings, user, a, b));
    // Recordings of another frame size are refused and left as they are.
    const CString other = temp.File("other.trc");
    WriteRecording(other, {Frame(8, 8)}, 10.0f, temp.Folder());
    EXPECT_EQ(0, CopyQorTimeRange(target, other, -1, -1));
    ExpectFrames(target, {3, 4, 5, 6, 7, 8, 0, 1});
}

TEST_F(SurgerySource, JoinPlaysBothRecordingsAndRemovingTheSoundKeepsTheFrames)
{
    const CString joined = temp.File("joined.trc");
    // The same file serves as both inputs, so the expected order is 0 to 11 twice.
    ASSERT_EQ(1, JoinQorRecordings(joined, source, source));
    std::vector<int> order;
    for (int i = 0; i < 24; ++i)
        order.push_back(i % 12);
    ExpectFrames(joined, order);
    QorAudioHeader sourceAudio, joinedAudio;
    int64_t pos = 0;
    ASSERT_TRUE(LocateQorAudioStream(source, 0, pos, sourceAudio));
    ASSERT_TRUE(LocateQorAudioStream(joined, 0, pos, joinedAudio));
    // The sound of each copy is the stretch of its frames' time (1.2 s), in
    // whole MP3 frames of 26 ms.
    EXPECT_GT(sourceAudio.DurationSeconds(), 1.2f);
    // The tolerance of 0.06 s is a little over two MP3 frames.
    EXPECT_NEAR(2.4, joinedAudio.DurationSeconds(), 0.06);

    ASSERT_EQ(0, RemoveQorAudioStream(joined, 0));
    // The only stream is gone after the first call, so removing it again fails.
    EXPECT_EQ(-1, RemoveQorAudioStream(joined, 0));
    const Bytes file = ReadBytes(joined);
    // Both fields are 0 in a recording written without sound, and removal must bring them back to
    // that.
    EXPECT_EQ(0, I32At(file, 4 + 752));
    EXPECT_EQ(0, I32At(file, 1928 + 28));
    ExpectFrames(joined, order);
    // The blocks must have moved up to the new end of the file; leftover sound bytes would break
    // this sum.
    EXPECT_EQ(size_t(LocateQorPlayerSettings(joined, CString()) + 136 + 1144 + 84), file.size());
}

TEST_F(SurgerySource, PlayerWindowBlocksAreReplacedInPlace)
{
    QorPlayerSettings settings;
    settings.SetTitle("Replaced");
    settings.SetControlCount(9);
    // The source had no settings picture, so the file grows by 77 bytes and the user info moves
    // back. The next replacement has to find it at its new place.
    ASSERT_EQ(1, ReplaceQorPlayerSettings(source, CString(), settings, Bytes(77, 1)));
    QorUserInfo info;
    info.SetText("New text");
    ASSERT_EQ(1, ReplaceQorUserInfo(source, CString(), info, Bytes(5, 2)));
    QorPlayerSettings s;
    QorUserInfo u;
    QorPictureBytes sp, up;
    ASSERT_TRUE(ReadQorPlaySettings(source, s, u, sp, up));
    EXPECT_EQ("Replaced", s.Title().str());
    EXPECT_TRUE(sp == Bytes(77, 1));
    EXPECT_EQ("New text", u.Text().str());
    EXPECT_TRUE(up == Bytes(5, 2));
    int64_t tail = LocateQorPlayerSettings(source, CString()) + 136 + 77 + 1144 + 5;
    QorTimeCaption caption;
    // The call moves tail past the block it reads, which is why tail can be compared with the file
    // size afterwards.
    EXPECT_TRUE(ReadQorTailBlock(source, tail, caption));
    EXPECT_EQ(size_t(tail), ReadBytes(source).size());
    ExpectFrames(source, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
}

TEST_F(SurgerySource, SingleFramesAndFrameImages)
{
    QorPictureBytes data;
    // An unchanged frame is a success with empty data; only an index outside 0 to 11 returns 0.
    ASSERT_EQ(1, ReadQorFrameData(source, 1, data, nullptr, nullptr));
    EXPECT_TRUE(data.empty()); // unchanged frame
    ASSERT_EQ(1, ReadQorFrameData(source, 6, data, nullptr, nullptr));
    EXPECT_FALSE(data.empty());
    EXPECT_EQ(0, ReadQorFrameData(source, 12, data, nullptr, nullptr));

    const CString bmp = temp.File("frame.bmp");
    // Frame 8 is a patch on key frame 6, so the saved image must be the composed picture and not
    // just the stored rectangle.
    ASSERT_EQ(1, SaveQorFrameImage(source, 8, bmp));
    const Bytes file = ReadBytes(bmp);
    // The two bitmap headers take 14 + 40 = 54 bytes. A row is 48 x 3 = 144 bytes, already a
    // multiple of 4, so no padding is added.
    ASSERT_EQ(size_t(54 + 144 * 32), file.size());
    EXPECT_EQ('B', file[0]);
    EXPECT_EQ(48, I32At(file, 18));
    EXPECT_EQ(32, I32At(file, 22));
    // Bottom-up rows: the file's last row is the frame's top row.
    EXPECT_TRUE(std::equal(frames[8].bits.begin(), frames[8].bits.begin() + 144, file.end() - 144));
    EXPECT_EQ(0, SaveQorFrameImage(source, 12, bmp));
    EXPECT_EQ("", ReadQorDirectoryText(CString(), source).str());
}
