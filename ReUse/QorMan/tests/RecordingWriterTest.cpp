// The writer's file layout, frame kinds and references, and frames read back
// through the reader. Expected header values follow from the format: a
// 1996-byte fixed header, 13-byte frame record headers, one int32 table entry
// per frame, a 136-byte settings block, a 1144-byte user-info block and an
// 84-byte closing block.
#include "QorTestSupport.h"

#include <zlib.h>

using namespace qortest;

namespace {

Bytes Compress1(const Bytes& data)
{
    uLongf size = compressBound(uLong(data.size()));
    Bytes out(size);
    EXPECT_EQ(Z_OK, compress2(out.data(), &size, data.data(), uLong(data.size()), 1));
    out.resize(size);
    return out;
}

} // namespace

TEST(RecordingWriter, OneFrameRecordingHasTheFormatsSizeAndHeader)
{
    TempFolder temp;
    Frame frame(64, 48);
    frame.FillScreen(7);
    QorRecordInfo info = MakeInfo(temp.File("one.trc"), 64, 48, 15.0f);
    info.title = "Lesson one";
    info.videoFormat[0] = 11;
    info.videoFormat[1] = 22;
    info.audioFormat[0] = 44100;
    info.audioFormat[1] = 16;
    info.audioFormat[2] = 2;
    info.audioFormat[3] = 9;
    CQorEncoder encoder;
    encoder.m_tempFolder = temp.Folder();
    ASSERT_EQ(0, encoder.Open(info));
    ASSERT_EQ(0, encoder.AddFramePixels(frame.bits.data(), int(frame.bits.size())));
    ASSERT_EQ(1, encoder.Close());

    const Bytes file = ReadBytes(info.outputPath);
    const Bytes data = Compress1(frame.bits);
    const int32_t L = int32_t(data.size());
    // Row stride 192 bytes (64 pixels x 3, already a multiple of 4).
    const int32_t frameSize = 192 * 48;
    ASSERT_EQ(size_t(1996 + 13 + L + 4 + 136 + 1144 + 84), file.size());

    EXPECT_EQ(-1, I32At(file, 0));
    // Directory at 4.
    EXPECT_EQ(0, std::memcmp(file.data() + 4 + 33, "Lesson one", 11));
    EXPECT_EQ(66, I64At(file, 4 + 568)); // 1 x 1000 / 15, truncated
    EXPECT_EQ(1, I32At(file, 4 + 744));
    EXPECT_EQ(0, I32At(file, 4 + 748));
    EXPECT_EQ(0, I32At(file, 4 + 752));
    EXPECT_EQ(0, I32At(file, 4 + 756));
    EXPECT_EQ(0, I32At(file, 4 + 788));
    // Video header at 1828.
    const size_t v = 1828;
    EXPECT_EQ(11, I32At(file, v + 0));
    EXPECT_EQ(64, I32At(file, v + 4));
    EXPECT_EQ(48, I32At(file, v + 8));
    EXPECT_EQ(frameSize, I32At(file, v + 12));
    EXPECT_EQ(22, I32At(file, v + 16));
    EXPECT_FLOAT_EQ(15.0f, F32At(file, v + 20));
    EXPECT_EQ(13 + L + 4, I32At(file, v + 40));
    EXPECT_EQ(13 + L, I32At(file, v + 44));
    EXPECT_EQ(0, I32At(file, v + 48));
    EXPECT_EQ(66, I32At(file, v + 52));
    EXPECT_EQ(1, I32At(file, v + 56));
    EXPECT_EQ(0, I32At(file, v + 60));
    EXPECT_EQ(0, I32At(file, v + 64));
    EXPECT_EQ(0, I32At(file, v + 68));
    // Audio header at 1928: the description's four words, no data.
    const size_t a = 1928;
    EXPECT_EQ(44100, I32At(file, a + 0));
    EXPECT_EQ(16, I32At(file, a + 4));
    EXPECT_EQ(2, I32At(file, a + 8));
    EXPECT_EQ(9, I32At(file, a + 12));
    EXPECT_EQ(0, I32At(file, a + 28));
    // The key frame record and the one-entry table holding 0.
    EXPECT_EQ(0, I32At(file, 1996));
    EXPECT_EQ(1, file[2000]);
    EXPECT_EQ(-1, I32At(file, 2001));
    EXPECT_EQ(L, I32At(file, 2005));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), file.begin() + 2009));
    EXPECT_EQ(0, I32At(file, 1996 + 13 + L));
    // Player settings (control count 9), user info, 84 zero bytes.
    const size_t p = 1996 + 13 + L + 4;
    EXPECT_EQ(9, I32At(file, p + 108));
    EXPECT_EQ(0, I32At(file, p + 132));
    EXPECT_EQ(0, I32At(file, p + 136 + 1140));
    for (size_t i = file.size() - 84; i < file.size(); ++i)
        ASSERT_EQ(0, file[i]);
    // Every byte of the header that no field names is zero.
    for (size_t i = 4; i < 4 + 33; ++i)
        ASSERT_EQ(0, file[i]) << i;
    for (size_t i = v + 72; i < v + 100; ++i)
        ASSERT_EQ(0, file[i]) << i;
}

TEST(RecordingWriter, CloseWithoutFramesLeavesAnEmptyTable)
{
    TempFolder temp;
    CQorEncoder encoder;
    ASSERT_EQ(0, encoder.Open(MakeInfo(temp.File("empty.trc"), 32, 16, 10.0f)));
    encoder.Close();
    const Bytes file = ReadBytes(temp.File("empty.trc"));
    ASSERT_EQ(size_t(1996 + 136 + 1144 + 84), file.size());
    EXPECT_EQ(0, I32At(file, 1828 + 44));
    EXPECT_EQ(0, I32At(file, 1828 + 56));
    EXPECT_EQ(0, I32At(file, 1828 + 52));
}

TEST(RecordingWriter, DurationOfAnAbsurdRateSaturates)
{
    // The writer takes the caller's rate as given; the duration it stores
    // must stay a defined, saturated figure.
    TempFolder temp;
    CQorEncoder encoder;
    ASSERT_EQ(0, encoder.Open(MakeInfo(temp.File("slow.trc"), 8, 4, 1e-30f)));
    std::vector<BYTE> pixels(QorRowStride(8) * 4, 7);
    ASSERT_EQ(0, encoder.AddFramePixels(pixels.data(), static_cast<int>(pixels.size())));
    encoder.Close();
    const Bytes file = ReadBytes(temp.File("slow.trc"));
    EXPECT_EQ(1, I32At(file, 1828 + 56));
    EXPECT_EQ(INT32_MAX, I32At(file, 1828 + 52));
}

// The generated sequence with the kinds and references the writer's rules give.
class FrameSequence : public ::testing::Test {
protected:
    void SetUp() override
    {
        Frame base(160, 120);
        base.FillNoise(1);
        frames.push_back(base);                  // 0: first frame: key
        frames.push_back(base);                  // 1: identical: unchanged, ref 0
        Frame small = base;
        small.FillRect(30, 40, 12, 9, 255, 0, 0);
        frames.push_back(small);                 // 2: small rectangle: patch, ref 0
        Frame other(160, 120);
        other.FillNoise(2);
        frames.push_back(other);                 // 3: everything changed: key
        Frame again = other;
        again.FillRect(100, 10, 20, 5, 0, 255, 0);
        frames.push_back(again);                 // 4: small change: patch, ref 3
        frames.push_back(other);                 // 5: identical to key 3: unchanged, ref 3
        Frame edge = other;
        edge.FillRect(159, 119, 1, 1, 1, 2, 3);  // 6: last pixel changed: patch, ref 3
        frames.push_back(edge);
        path = temp.File("seq.trc");
        kinds = WriteRecording(path, frames, 10.0f, temp.Folder());
    }

    TempFolder temp;
    std::vector<Frame> frames;
    CString path;
    std::vector<QorFrameKind> kinds;
};

TEST_F(FrameSequence, FramesCarryTheKindsAndReferencesOfTheRules)
{
    struct Expected {
        uint8_t changed;
        int32_t reference;
        bool noData;
    };
    const Expected expected[] = {{1, -1, false}, {0, 0, true}, {1, 0, false}, {1, -1, false},
                                 {1, 3, false},  {0, 3, true}, {1, 3, false}};
    const Bytes file = ReadBytes(path);
    const int32_t count = I32At(file, 1828 + 56);
    ASSERT_EQ(7, count);
    const int32_t table = 1996 + I32At(file, 1828 + 44);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const size_t record = 1996 + size_t(I32At(file, table + 4 * i));
        EXPECT_EQ(0, I32At(file, record));
        EXPECT_EQ(expected[i].changed, file[record + 4]);
        EXPECT_EQ(expected[i].reference, I32At(file, record + 5));
        EXPECT_EQ(expected[i].noData, I32At(file, record + 9) == 0);
    }
    // Records follow each other without gaps, and the table follows them.
    EXPECT_EQ(0, I32At(file, table));
    const size_t last = 1996 + size_t(I32At(file, table + 24));
    EXPECT_EQ(size_t(table), last + 13 + size_t(I32At(file, last + 9)));
}

TEST_F(FrameSequence, ReaderReturnsEveryFrameByteForByte)
{
    CQorDecoder decoder;
    decoder.m_path = path;
    decoder.m_tempFolder = temp.Folder();
    decoder.Reset();
    ASSERT_EQ(1, decoder.Open());
    ASSERT_EQ(7, decoder.FrameCount());
    // In order, then backwards (each key frame found again by reference).
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < 7; ++k) {
            const int i = pass == 0 ? k : 6 - k;
            SCOPED_TRACE(i);
            ASSERT_EQ(0, decoder.Seek(i, 1));
            QorFramePicture picture;
            ASSERT_EQ(0, decoder.DecodeFrame(picture));
            EXPECT_EQ(160, picture.width);
            EXPECT_EQ(120, picture.height);
            EXPECT_EQ(480, picture.stride);
            EXPECT_TRUE(picture.bits == frames[i].bits);
        }
}

TEST_F(FrameSequence, RenderRunWithACacheKeptBetweenRuns)
{
    CQorDecoder decoder;
    decoder.m_path = path;
    decoder.Reset();
    ASSERT_EQ(1, decoder.Open());
    QorKeyCache cache;
    QorFile file;
    for (int first : {2, 0, 4}) {
        std::vector<QorRenderedFrame> out;
        QorRenderRequest request;
        request.path = path;
        request.file = &file;
        request.video = decoder.Header().video;
        request.table = &decoder.FrameTable();
        request.firstIndex = first;
        request.count = 3;
        request.cache = &cache;
        request.output = &out;
        ASSERT_EQ(3, RenderQorFrames(request));
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(out[k].picture.bits == frames[first + k].bits) << first + k;
    }
    // A run past the end stops at the last frame.
    std::vector<QorRenderedFrame> out;
    QorRenderRequest request;
    request.path = path;
    request.video = decoder.Header().video;
    request.table = &decoder.FrameTable();
    request.startSeconds = 0.5;
    request.endSeconds = 9.0;
    request.output = &out;
    EXPECT_EQ(2, RenderQorFrames(request));
}

TEST_F(FrameSequence, SeekingByFrameAndByTime)
{
    CQorDecoder decoder;
    decoder.m_path = path;
    decoder.Reset();
    ASSERT_EQ(1, decoder.Open());
    struct Case {
        int64_t value;
        int byFrame;
        int result;
        uint32_t index;
    };
    // 10 frames per second: frame i shows from i x 100 ms.
    const Case cases[] = {{0, 1, 0, 0},     {6, 1, 0, 6},   {7, 1, -1, 6},  {-1, 1, -1, 6}, {0, 0, 0, 0},
                          {250, 0, 0, 2},   {399, 0, 0, 3}, {650, 0, 0, 6}, {699, 0, 0, 6}, {700, 0, -1, 6},
                          {100000, 0, -1, 6}, {-5, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.result, decoder.Seek(c.value, c.byFrame));
        EXPECT_EQ(c.index, decoder.CurrentIndex());
    }
    ASSERT_EQ(0, decoder.Seek(399, 0));
    QorFramePicture picture;
    ASSERT_EQ(0, decoder.DecodeFrame(picture));
    EXPECT_TRUE(picture.bits == frames[3].bits);
}

TEST(RecordingWriter, IncompressibleKeyFramesAreStoredAndRefusedSizesWriteNothing)
{
    TempFolder temp;
    // Noise does not shrink under zlib; every frame differs wholly.
    std::vector<Frame> frames;
    for (uint32_t s = 0; s < 3; ++s) {
        frames.emplace_back(33, 7); // odd width: rows are padded
        frames.back().FillNoise(s + 10);
    }
    CQorEncoder encoder;
    ASSERT_EQ(0, encoder.Open(MakeInfo(temp.File("noise.trc"), 33, 7, 5.0f)));
    for (const Frame& f : frames)
        ASSERT_EQ(0, encoder.AddFramePixels(f.bits.data(), int(f.bits.size())));
    Bytes wrong(10, 0);
    EXPECT_EQ(-1, encoder.AddFramePixels(wrong.data(), int(wrong.size())));
    EXPECT_EQ(-1, encoder.AddFramePixels(nullptr, int(frames[0].bits.size())));
    EXPECT_EQ(3, encoder.FrameCount());
    encoder.Close();

    CQorDecoder decoder;
    decoder.m_path = temp.File("noise.trc");
    decoder.Reset();
    ASSERT_EQ(1, decoder.Open());
    ASSERT_EQ(3, decoder.FrameCount());
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(0, decoder.Seek(i, 1));
        QorFramePicture picture;
        ASSERT_EQ(0, decoder.DecodeFrame(picture));
        EXPECT_TRUE(picture.bits == frames[i].bits);
    }
}

TEST(RecordingWriter, OpenRefusesUnusableDescriptions)
{
    TempFolder temp;
    CQorEncoder a;
    EXPECT_EQ(-1, a.Open(MakeInfo(temp.File("zero.trc"), 0, 10, 10.0f)));
    CQorEncoder b;
    EXPECT_EQ(-1, b.Open(MakeInfo(temp.File("no/such/folder/x.trc"), 10, 10, 10.0f)));
    CQorEncoder c;
    EXPECT_EQ(-1, c.Open(MakeInfo(temp.File("huge.trc"), 30000, 30000, 10.0f)));
}
