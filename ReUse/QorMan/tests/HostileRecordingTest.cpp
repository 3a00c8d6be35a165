// Damaged and hostile recordings: truncated at every block, lengths and
// counts past the end, random byte damage. Every reader must fail cleanly
// (the sanitizer build turns any stray access into a failure).
#include "QorTestSupport.h"

#include "ReUse/QorMan/Common/QorFileSurgery.h"
#include "ReUse/QorMan/SurveyList.h"

#include "Platform/WinFile.h"

#include <cmath>

using namespace qortest;

namespace {

// Exercises every reader on the file; returns the frames decoded.
int ReadEverything(const CString& path, const CString& scratch)
{
    int decoded = 0;
    CQorDecoder decoder;
    decoder.m_path = path;
    decoder.m_tempFolder = scratch;
    decoder.Reset();
    if (decoder.Open()) {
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
            pcm[i + 1] = uint8_t(40 * std::sin(i * 0.05));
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
        ASSERT_EQ(6, ReadEverything(path, scratch));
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
            ReadEverything(cut, scratch);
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
    };
    const Damage fields[] = {
        {"video stream count", 4 + 744},   {"further video bytes", 4 + 748}, {"audio stream count", 4 + 752},
        {"further audio bytes", 4 + 756},  {"survey size", 4 + 788},         {"width", 1828 + 4},
        {"frame size", 1828 + 12},         {"data length", 1828 + 40},       {"table offset", 1828 + 44},
        {"frame count", 1828 + 56},        {"audio length", 1928 + 28},      {"frame reference", record + 5},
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
            ReadEverything(damaged, scratch);
        }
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
        ReadEverything(damaged, scratch);
    }
}
