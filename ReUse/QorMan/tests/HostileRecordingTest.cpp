// Damaged and hostile recordings: truncated at every block, lengths and
// counts past the end, times out of range, random byte damage. Every reader
// fails cleanly, takes no more memory than the file justifies (the sanitizer
// build turns any stray access or conversion into a failure), and a
// recording whose times are out of range is refused.
#include "QorTestSupport.h"

#include "ReUse/QorMan/Common/QorFileSurgery.h"
#include "ReUse/QorMan/SurveyList.h"

#include "Platform/Kernel/WinFile.h"

#include "tests/support/LargestAllocation.h"

#include <cmath>

using namespace qortest;

namespace {

// Exercises every reader on the file; returns the frames decoded, or -1
// when the recording reader refuses the file.
int ReadEverything(const CString& path, const CString& scratch)
{
    int decoded = 0;
    CQorDecoder decoder;
    decoder.m_path = path;
    decoder.m_tempFolder = scratch;
    decoder.Reset();
    if (!decoder.Open()) {
        decoded = -1;
    } else {
        for (int i = 0; i < decoder.FrameCount() && i < 64; ++i) {
            QorFramePicture picture;
            if (decoder.Seek(i, 1) == 0 && decoder.DecodeFrame(picture) == 0)
                ++decoded;
        }
    }
    QorFileDirectory directory;
    std::vector<QorAudioHeader> audio;
    std::vector<QorVideoHeader> video;
    ReadQorStreamTables(path, directory, audio, video);
    QorPictureList cursors, markers;
    std::vector<QorCursorStyleEntry> styles;
    ExtractQorCursors(path, cursors, markers, styles);
    QorPlayerSettings settings;
    QorUserInfo user;
    QorPictureBytes a, b;
    ReadQorPlaySettings(path, settings, user, a, b);
    CQorFileData data;
    data.LoadStreams(path);
    QorPictureBytes mp3;
    ExtractQorAudioRange(path, 0, 100, 500, mp3, nullptr, nullptr);
    ExtractQorAudioRange(path, 1, 0, -1, mp3, nullptr, nullptr);
    ReadQorFrameData(path, 1, mp3, nullptr, nullptr);
    std::vector<QuizItem> quizzes;
    LoadSurveyList(path, quizzes, LocateQorPlayerSettings(path, CString()) + 136 + 1144);
    const CString target = scratch + "/copy.trc";
    DeleteFileA(target);
    CopyQorTimeRange(target, path, -1, -1);
    return decoded;
}

// ReadEverything, holding the largest allocation to what a file of this
// size can justify: its own size a few times over, and a frame that zlib
// could have shrunk into it.
int ReadEverythingBounded(const CString& path, const CString& scratch)
{
    const size_t size = ReadBytes(path).size();
    testalloc::LargestAllocation largest;
    const int decoded = ReadEverything(path, scratch);
    EXPECT_LE(largest.Stop(), 8 * size + 256 * 1024) << "largest allocation for a file of " << size;
    return decoded;
}

void PutF32(Bytes& bytes, size_t at, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i)
        bytes.at(at + i) = uint8_t(bits >> (8 * i));
}

class HostileRecording : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = temp.File("good.trc");
        scratch = temp.Folder();
        CQorEncoder encoder;
        encoder.m_tempFolder = temp.Folder();
        QorRecordInfo info = MakeInfo(path, 24, 12, 10.0f);
        info.cursorSwitch = 1;
        info.markerSwitch = 1;
        ASSERT_EQ(0, encoder.Open(info));
        encoder.m_cursorPictures = {Bytes(20, 1)};
        encoder.m_markerPictures = {Bytes(8, 2), Bytes(3, 3)};
        encoder.OpenAudio(8000, 1, 1, 32);
        Bytes pcm(8000 * 2, 0);
        for (size_t i = 0; i < pcm.size(); i += 2)
            pcm[i + 1] = uint8_t(int(40 * std::sin(i * 0.05))); // a signed sample, high byte
        encoder.EncodeAudio(pcm.data(), int(pcm.size()));
        Frame f(24, 12);
        f.FillNoise(9);
        for (int i = 0; i < 6; ++i) {
            if (i == 3)
                f.FillNoise(10);
            if (i % 2)
                f.FillRect(i, 1, 2, 2, 1, 2, 3);
            ASSERT_EQ(0, encoder.AddFramePixels(f.bits.data(), int(f.bits.size())));
        }
        encoder.CloseAudio();
        encoder.Close();
        good = ReadBytes(path);
        ASSERT_EQ(6, ReadEverythingBounded(path, scratch));
    }

    // Block boundaries of the good file.
    std::vector<size_t> Boundaries() const
    {
        std::vector<size_t> cuts = {0, 3, 4, 100, 1828, 1900, 1928, 1990, 1996};
        const int32_t table = 1996 + I32At(good, 1828 + 44);
        for (int i = 0; i < 6; ++i)
            cuts.push_back(1996 + size_t(I32At(good, table + 4 * i)));
        cuts.push_back(size_t(table));
        cuts.push_back(size_t(table) + 24);
        const size_t audio = 1996 + size_t(I32At(good, 1828 + 40));
        cuts.push_back(audio);
        const size_t settings = audio + size_t(I32At(good, 1928 + 28));
        cuts.push_back(settings);
        cuts.push_back(settings + 136);
        cuts.push_back(settings + 136 + 1144);
        cuts.push_back(good.size() - 1);
        return cuts;
    }

    TempFolder temp;
    CString path;
    CString scratch;
    Bytes good;
};

} // namespace

TEST_F(HostileRecording, TruncatedAtEveryBlock)
{
    const CString cut = temp.File("cut.trc");
    for (size_t boundary : Boundaries())
        for (int delta : {-1, 0, 1, 9, 14}) {
            const int64_t size = int64_t(boundary) + delta;
            if (size < 0 || size_t(size) > good.size())
                continue;
            WriteBytes(cut, Bytes(good.begin(), good.begin() + size));
            ReadEverythingBounded(cut, scratch);
        }
}

TEST_F(HostileRecording, LengthsAndCountsPastTheEnd)
{
    const int32_t table = 1996 + I32At(good, 1828 + 44);
    const size_t record = 1996 + size_t(I32At(good, table + 4)); // frame 1
    const size_t audio = 1996 + size_t(I32At(good, 1828 + 40));
    const size_t settings = audio + size_t(I32At(good, 1928 + 28));
    const size_t cursorTables = size_t(table) + 24;
    struct Damage {
        const char* what;
        size_t at;
        // The frame geometry: a value that no sound recording has makes the
        // reader refuse the file.
        bool refused = false;
    };
    const Damage fields[] = {
        {"video stream count", 4 + 744},   {"further video bytes", 4 + 748}, {"audio stream count", 4 + 752},
        {"further audio bytes", 4 + 756},  {"survey size", 4 + 788},         {"width", 1828 + 4, true},
        {"frame size", 1828 + 12, true},   {"data length", 1828 + 40},       {"table offset", 1828 + 44, true},
        {"frame count", 1828 + 56, true},  {"audio length", 1928 + 28},      {"frame reference", record + 5},
        {"frame data length", record + 9}, {"table entry", size_t(table) + 8}, {"cursor table count", cursorTables},
        {"cursor picture length", cursorTables + 4}, {"settings picture", settings + 132},
        {"user picture", settings + 136 + 1140},
    };
    const int32_t values[] = {0x7FFFFFFF, -1, -2147483647 - 1, 0x10000, int32_t(good.size())};
    const CString damaged = temp.File("damaged.trc");
    for (const Damage& d : fields)
        for (int32_t v : values) {
            SCOPED_TRACE(d.what);
            Bytes bytes = good;
            for (int i = 0; i < 4; ++i)
                bytes.at(d.at + i) = uint8_t(uint32_t(v) >> (8 * i));
            WriteBytes(damaged, bytes);
            const int decoded = ReadEverythingBounded(damaged, scratch);
            if (d.refused && (v == 0x7FFFFFFF || v < 0)) {
                EXPECT_EQ(-1, decoded) << v;
            }
        }
}

// A negative video length that an audio length of the same size makes up
// for puts the sound's bytes before the file's start: refused, and nothing
// of the sum is taken.
TEST_F(HostileRecording, SoundBeforeTheFileStartIsRefused)
{
    Bytes bytes = good;
    const int32_t back = 1200000000;
    const auto put = [&bytes](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.at(at + i) = uint8_t(uint32_t(v) >> (8 * i));
    };
    put(1828 + 40, -back);
    put(1928 + 28, back + I32At(good, 1928 + 28));
    const CString damaged = temp.File("before-start.trc");
    WriteBytes(damaged, bytes);
    int64_t position = 0;
    QorAudioHeader header;
    EXPECT_FALSE(LocateQorAudioStream(damaged, 0, position, header));
    QorPictureBytes mp3;
    EXPECT_EQ(0, ExtractQorAudioRange(damaged, 0, 0, -1, mp3, nullptr, nullptr));
    EXPECT_TRUE(mp3.empty());
    ReadEverythingBounded(damaged, scratch);
}

TEST_F(HostileRecording, RandomByteDamage)
{
    std::mt19937 rng(1234);
    const CString damaged = temp.File("random.trc");
    for (int round = 0; round < 150; ++round) {
        Bytes bytes = good;
        const int hits = 1 + int(rng() % 8);
        for (int h = 0; h < hits; ++h) {
            // Mostly the header and the frame data, where lengths live.
            const size_t at = rng() % 2 ? rng() % 2200 : rng() % bytes.size();
            bytes[at] = uint8_t(rng());
        }
        WriteBytes(damaged, bytes);
        ReadEverythingBounded(damaged, scratch);
    }
}

// Frame rates and durations outside what a recording can have are refused
// where the header is read: no reader goes on with them.
TEST_F(HostileRecording, TimesOutOfRangeAreRefused)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    const struct {
        const char* what;
        size_t at;
        float value;
        bool noFrames;
    } cases[] = {
        {"frame rate 1e-30", 1828 + 20, 1e-30f, false}, {"frame rate 0", 1828 + 20, 0.0f, false},
        {"frame rate NaN", 1828 + 20, nan, false},       {"frame rate inf", 1828 + 20, inf, false},
        {"frame rate 1e30", 1828 + 20, 1e30f, false},    {"negative rate, no frames", 1828 + 20, -5.0f, true},
        {"audio duration 1e30", 1928 + 24, 1e30f, false}, {"audio duration NaN", 1928 + 24, nan, false},
        {"audio duration -1", 1928 + 24, -1.0f, false},  {"audio duration inf", 1928 + 24, inf, false},
    };
    const CString damaged = temp.File("times.trc");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = good;
        PutF32(bytes, c.at, c.value);
        if (c.noFrames)
            for (int i = 0; i < 4; ++i)
                bytes.at(1828 + 56 + i) = 0;
        WriteBytes(damaged, bytes);

        CQorDecoder decoder;
        decoder.m_path = damaged;
        decoder.m_tempFolder = scratch;
        decoder.Reset();
        EXPECT_EQ(0, decoder.Open());
        EXPECT_EQ(-1, decoder.Seek(100, 0));
        QorFileDirectory directory;
        std::vector<QorAudioHeader> audio;
        std::vector<QorVideoHeader> video;
        EXPECT_FALSE(ReadQorStreamTables(damaged, directory, audio, video));
        QorPictureBytes mp3;
        int64_t duration = -1;
        EXPECT_EQ(0, ExtractQorAudioRange(damaged, 0, 0, -1, mp3, &duration, nullptr));
        EXPECT_EQ(0, duration);
        EXPECT_EQ(0, GetQorFrameCountOrDuration(FALSE, damaged));
        EXPECT_EQ(0, ConvertQorFrameTime(damaged, TRUE, 5));
        EXPECT_EQ(0, SaveQorFrameImage(damaged, 0, temp.File("frame.bmp")));
        const CString target = temp.File("range.trc");
        DeleteFileA(target);
        EXPECT_EQ(0, CopyQorTimeRange(target, damaged, -1, -1));
        EXPECT_EQ(-1, ReadEverythingBounded(damaged, scratch));
    }
}

// Times given to a sound recording are held to its frames and bytes: the
// ends of the int64 range give the first or no frame, the whole or no sound.
TEST_F(HostileRecording, TimeConversionsSaturate)
{
    CQorDecoder decoder;
    decoder.m_path = path;
    decoder.m_tempFolder = scratch;
    decoder.Reset();
    ASSERT_EQ(1, decoder.Open());
    EXPECT_EQ(-1, decoder.Seek(INT64_MAX, 0));
    EXPECT_EQ(-1, decoder.Seek(INT64_MIN, 0));
    EXPECT_EQ(-1, decoder.Seek(600, 0)); // exactly the duration
    EXPECT_EQ(0, decoder.Seek(599, 0));
    EXPECT_EQ(5u, decoder.CurrentIndex());
    EXPECT_EQ(0, decoder.Seek(-1, 0)); // within the first frame's tenth of a second
    EXPECT_EQ(0u, decoder.CurrentIndex());

    EXPECT_EQ(6, GetQorFrameCountOrDuration(TRUE, path));
    EXPECT_EQ(600, GetQorFrameCountOrDuration(FALSE, path));
    EXPECT_EQ(INT64_MAX, ConvertQorFrameTime(path, TRUE, INT64_MAX));
    EXPECT_EQ(INT64_MIN, ConvertQorFrameTime(path, TRUE, INT64_MIN));
    EXPECT_EQ(92233720368547760, ConvertQorFrameTime(path, FALSE, INT64_MAX)); // INT64_MAX / 1000 x 10, in doubles

    QorPictureBytes mp3;
    int64_t duration = -1;
    EXPECT_EQ(0, ExtractQorAudioRange(path, 0, INT64_MAX, 500, mp3, &duration, nullptr));
    EXPECT_EQ(1, ExtractQorAudioRange(path, 0, 0, INT64_MAX, mp3, &duration, nullptr));
    EXPECT_EQ(size_t(I32At(good, 1928 + 28)), mp3.size());

    // Runs of frames from times: huge or undefined times decode nothing.
    for (double seconds : {1e300, -1e300, double(NAN), double(INFINITY)}) {
        SCOPED_TRACE(seconds);
        std::vector<QorRenderedFrame> frames;
        QorRenderRequest request;
        request.path = path;
        request.video = decoder.Header().video;
        request.table = &decoder.FrameTable();
        request.startSeconds = seconds;
        request.endSeconds = seconds;
        request.output = &frames;
        RenderQorFrames(request);
        EXPECT_TRUE(frames.empty());
    }
    std::vector<QorRenderedFrame> frames;
    QorRenderRequest request;
    request.path = path;
    request.video = decoder.Header().video;
    request.table = &decoder.FrameTable();
    request.startSeconds = 0.1;
    request.endSeconds = 1e300;
    request.output = &frames;
    EXPECT_EQ(5, RenderQorFrames(request));

    const CString target = temp.File("range.trc");
    DeleteFileA(target);
    EXPECT_EQ(1, CopyQorTimeRange(target, path, INT64_MIN, INT64_MAX));
    EXPECT_EQ(6, GetQorFrameCountOrDuration(TRUE, target));
    DeleteFileA(target);
    CopyQorTimeRange(target, path, INT64_MAX, INT64_MAX);
    EXPECT_EQ(0, GetQorFrameCountOrDuration(TRUE, target));
}
