// Tags, gain and filters: the Xing/Info/LAME tag of the first frame (with
// its CRC), ID3 play length, relative volume and Replay Gain, and the
// resampler and fade-in arithmetic.
#include "mp3engine/Mp3EngineInternal.h"

#include "ReUse/Audio/MP3/Mad/tests/Mp3TestFiles.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <id3tag.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using mp3test::Bytes;

// The first frame of an ffmpeg MP3 (its Info/Xing frame), after the ID3 tag.
Bytes FirstFrame(const std::vector<std::string>& args)
{
    testfiles::TempFolder folder("mp3tags");
    const std::string file = (folder.Path() / "in.mp3").string();
    std::vector<std::string> stereo = {"-ac", "2"};
    stereo.insert(stereo.end(), args.begin(), args.end());
    if (!mp3test::MakeMp3(file, 1, stereo))
        return {};
    const Bytes bytes = mp3test::Read(file);
    const long start = mp3test::Id3Size(bytes, 0);
    mp3test::Frame frame;
    int side = 0;
    if (!mp3test::ParseHeader(bytes, start, &frame, &side))
        return {};
    return Bytes(bytes.begin() + start, bytes.begin() + start + frame.length);
}

// Decodes the frame with libmad and parses its tag.
int ParseFrameTag(Bytes frame, Mp3StreamTag* tag)
{
    // A second copy of the frame follows so that libmad finds the next header.
    Bytes data = frame;
    data.insert(data.end(), frame.begin(), frame.end());
    data.resize(data.size() + MAD_BUFFER_GUARD, 0);
    mad_stream stream;
    mad_frame madFrame;
    mad_stream_init(&stream);
    mad_frame_init(&madFrame);
    mad_stream_buffer(&stream, data.data(), data.size());
    int result = -2;
    if (mad_frame_decode(&madFrame, &stream) == 0) {
        ResetStreamTag(tag);
        result = ParseStreamTag(tag, &stream, &madFrame);
    }
    mad_frame_finish(&madFrame);
    mad_stream_finish(&stream);
    return result;
}

void FixCrc(Bytes& frame)
{
    const unsigned short crc = Crc16Update(frame.data(), 190, 0);
    frame[190] = uint8_t(crc >> 8);
    frame[191] = uint8_t(crc);
}

constexpr size_t kLame = 36 + 120; // the LAME part after the Info data (stereo, MPEG-1)

TEST(EngineStreamTag, InfoAndXingFramesWithTheirLameTag)
{
    const Bytes info = FirstFrame({"-b:a", "128k"});
    ASSERT_GE(info.size(), 192u);
    ASSERT_EQ(memcmp(info.data() + 36, "Info", 4), 0);
    Mp3StreamTag tag;
    ASSERT_EQ(ParseFrameTag(info, &tag), 0);
    EXPECT_TRUE(tag.flags & MP3_TAG_XING);
    EXPECT_FALSE(tag.flags & MP3_TAG_VBR);
    EXPECT_TRUE(tag.flags & MP3_TAG_LAME);
    EXPECT_TRUE(tag.xing.flags & 1);
    EXPECT_GT(tag.xing.frames, 30u);

    const Bytes xing = FirstFrame({"-q:a", "4"});
    ASSERT_EQ(ParseFrameTag(xing, &tag), 0);
    EXPECT_TRUE(tag.flags & MP3_TAG_VBR);

    // A wrong CRC: the LAME data is not taken, the encoder text stays.
    Bytes bad = info;
    bad[kLame + 21] ^= 0x40; // the encoder delay
    ASSERT_EQ(ParseFrameTag(bad, &tag), 0);
    EXPECT_TRUE(tag.flags & MP3_TAG_XING);
    EXPECT_FALSE(tag.flags & MP3_TAG_LAME);
    FixCrc(bad);
    ASSERT_EQ(ParseFrameTag(bad, &tag), 0);
    EXPECT_TRUE(tag.flags & MP3_TAG_LAME);
}

TEST(EngineStreamTag, ReplayGainRecordsAndTheVersionRule)
{
    Bytes frame = FirstFrame({"-b:a", "128k"});
    ASSERT_GE(frame.size(), 192u);
    // Radio: name 1, originator 3 (automatic), negative, 65 tenths.
    frame[kLame + 15] = 0x2E, frame[kLame + 16] = 0x41;
    // Audiophile: name 2, originator 2 (user), positive, 20 tenths.
    frame[kLame + 17] = 0x48, frame[kLame + 18] = 0x14;
    const struct {
        const char* word;
        int radio;
        int audiophile;
    } cases[] = {{"LAME3.99r", -125, -40}, {"LAME3.95.", -125, -40}, {"LAME3.95 ", -65, 20}, {"Lavc3.99r", -65, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        memcpy(frame.data() + kLame, c.word, 9);
        FixCrc(frame);
        Mp3StreamTag tag;
        ASSERT_EQ(ParseFrameTag(frame, &tag), 0);
        ASSERT_TRUE(tag.flags & MP3_TAG_LAME);
        EXPECT_EQ(tag.lame.replayGain[0].name, 1);
        EXPECT_EQ(tag.lame.replayGain[0].originator, 3);
        EXPECT_EQ(tag.lame.replayGain[0].adjustment, c.radio);
        EXPECT_EQ(tag.lame.replayGain[1].adjustment, c.audiophile);
        Mp3PlayerState player;
        player.output.replayGain = 1;
        ApplyReplayGain(&player, tag.lame.replayGain);
        EXPECT_DOUBLE_EQ(player.output.volumeAdjust, c.radio / 10.0);
        player.output.replayGain = 0x11;
        ApplyReplayGain(&player, tag.lame.replayGain);
        EXPECT_DOUBLE_EQ(player.output.volumeAdjust, c.audiophile / 10.0);
        EXPECT_TRUE(player.output.replayGain & 2);
    }
}

TEST(EngineStreamTag, ShortAncillaryDataIsNoTag)
{
    Bytes frame = FirstFrame({"-b:a", "128k"});
    ASSERT_GE(frame.size(), 192u);
    unsigned char buffer[64] = {'X', 'i', 'n', 'g', 0, 0, 0, 0x0F};
    mad_stream stream;
    mad_stream_init(&stream);
    mad_stream_buffer(&stream, buffer, sizeof buffer);
    stream.this_frame = buffer;
    stream.next_frame = buffer + 60;
    mad_bit_init(&stream.anc_ptr, buffer);
    mad_frame madFrame;
    mad_frame_init(&madFrame);
    for (unsigned bits : {0u, 31u, 40u, 100u, 400u}) {
        stream.anc_bitlen = bits;
        Mp3StreamTag tag;
        ParseStreamTag(&tag, &stream, &madFrame);
        EXPECT_FALSE(tag.flags & (MP3_TAG_XING | MP3_TAG_LAME)) << bits;
    }
    mad_frame_finish(&madFrame);
    mad_stream_finish(&stream);
}

// ---- ID3 frames ----
Bytes Syncsafe(size_t n)
{
    return {uint8_t((n >> 21) & 0x7F), uint8_t((n >> 14) & 0x7F), uint8_t((n >> 7) & 0x7F), uint8_t(n & 0x7F)};
}

Bytes Id3Frame(const char* id, const Bytes& body)
{
    Bytes f(id, id + 4);
    const Bytes size = Syncsafe(body.size());
    f.insert(f.end(), size.begin(), size.end());
    f.push_back(0), f.push_back(0);
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

id3_tag* MakeTag(const std::vector<Bytes>& frames)
{
    Bytes body;
    for (const auto& f : frames)
        body.insert(body.end(), f.begin(), f.end());
    Bytes tag = {'I', 'D', '3', 4, 0, 0};
    const Bytes size = Syncsafe(body.size());
    tag.insert(tag.end(), size.begin(), size.end());
    tag.insert(tag.end(), body.begin(), body.end());
    return id3_tag_parse(tag.data(), tag.size());
}

TEST(EngineId3, LengthRelativeVolumeAndReplayGain)
{
    const Bytes tlen = {3, '4', '5', '0', '0', 0};
    // RVA2: a front-right entry with a 16-bit peak, then the master volume -3.5 dB.
    const Bytes rva2 = {'t', 'r', 'a', 'c', 'k', 0, 2, 0x02, 0x00, 16, 0x7F, 0xFF, 1, 0xF9, 0x00, 0};
    const Bytes rgad = {0, 0, 0, 0, 0x2C, 0x23, 0, 0};
    id3_tag* tag = MakeTag({Id3Frame("TLEN", tlen), Id3Frame("RVA2", rva2), Id3Frame("RGAD", rgad)});
    ASSERT_NE(tag, nullptr);
    Mp3PlayerState player;
    player.verbosity = -1;
    ProcessId3Tag(tag, &player);
    EXPECT_EQ(mad_timer_count(player.stats.totalTime, MAD_UNITS_MILLISECONDS), 4500);
    EXPECT_DOUBLE_EQ(player.output.volumeAdjust, -3.5);

    Mp3PlayerState gain;
    gain.verbosity = -1;
    gain.output.replayGain = 1;
    gain.options = MP3_OPT_IGNOREVOLADJ;
    ProcessId3Tag(tag, &gain);
    EXPECT_DOUBLE_EQ(gain.output.volumeAdjust, 3.5); // RGAD radio +3.5 dB, RVA2 ignored
    id3_tag_delete(tag);
}

TEST(EngineId3, TruncatedRelativeVolumeEntriesStayInTheirFrame)
{
    const std::vector<Bytes> bodies = {
        {'x', 0, 2, 0x01, 0x00, 255, 1, 2},  // a peak of 255 bits in a frame of 2 bytes
        {'x', 0, 1, 0x01},                   // a master entry cut short
        {'x', 0, 2, 0x01, 0x00, 8},          // peak byte missing
        {'x', 0},                            // no entries
    };
    for (const auto& body : bodies) {
        id3_tag* tag = MakeTag({Id3Frame("RVA2", body)});
        if (!tag)
            continue;
        Mp3PlayerState player;
        player.verbosity = -1;
        ProcessId3Tag(tag, &player);
        EXPECT_DOUBLE_EQ(player.output.volumeAdjust, 0.0);
        id3_tag_delete(tag);
    }
}

// A tag header declaring `declared` bytes in all (the header included), or
// a footer when `id` is "3DI".
Bytes TagHeader(const char* id, size_t declared)
{
    Bytes header = {uint8_t(id[0]), uint8_t(id[1]), uint8_t(id[2]), 4, 0, uint8_t(id[0] == '3' ? 0x10 : 0)};
    const Bytes size = Syncsafe(declared - 10);
    header.insert(header.end(), size.begin(), size.end());
    return header;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// libid3tag's file reader asks for the memory a tag declares before it
// reads: a few bytes declaring 200 MB took seconds per run under the
// sanitizers. The check walks the tags that reader reads and refuses a file
// whose tags overrun it, looking at each tag once.
TEST(EngineId3, FileTagsThatOverrunTheFileAreRefusedBeforeTheyAreRead)
{
    constexpr size_t kHuge = 200'000'000;
    const Bytes frames(64, 0);
    const Bytes v1 = Cat({{'T', 'A', 'G'}, Bytes(125, ' ')});
    // A tag with a SEEK frame pointing `skip` bytes past its end.
    const auto seekTag = [](uint32_t skip) {
        const Bytes seek = Id3Frame("SEEK", {uint8_t(skip >> 24), uint8_t(skip >> 16), uint8_t(skip >> 8), uint8_t(skip)});
        return Cat({TagHeader("ID3", 10 + seek.size()), seek});
    };
    // A tag with a footer: header, 20 bytes of padding, and the footer,
    // which counts the padding only.
    const auto footed = [](size_t headerDeclares) {
        return Cat({TagHeader("ID3", headerDeclares), Bytes(20, 0), TagHeader("3DI", 30)});
    };
    struct Case {
        const char* name;
        Bytes file;
        bool fit;
        unsigned examined;
    };
    const std::vector<Case> cases = {
        {"no tags", frames, true, 0},
        {"head tag that fits", Cat({TagHeader("ID3", 30), Bytes(20, 0), frames}), true, 1},
        {"head tag to the last byte", Cat({TagHeader("ID3", 74), frames}), true, 1},
        {"head tag one byte over", Cat({TagHeader("ID3", 75), frames}), false, 1},
        {"head tag of 200 MB", Cat({TagHeader("ID3", kHuge), frames}), false, 1},
        {"a SEEK to a tag that fits", Cat({seekTag(5), Bytes(5, 0), TagHeader("ID3", 20), frames}), true, 2},
        {"a SEEK to a tag of 200 MB", Cat({seekTag(5), Bytes(5, 0), TagHeader("ID3", kHuge), frames}), false, 2},
        {"a SEEK past the end", Cat({seekTag(1000), frames}), true, 1},
        {"footed tag that fits", Cat({frames, footed(40)}), true, 1},
        {"footed tag of 200 MB", Cat({frames, footed(kHuge)}), false, 1},
        {"footed tag before ID3v1", Cat({frames, footed(40), v1}), true, 1},
        {"footed tag of 200 MB before ID3v1", Cat({frames, footed(kHuge), v1}), false, 1},
        {"footer pointing before the file", Cat({Bytes(5, 0), TagHeader("3DI", 40)}), true, 1},
    };
    testfiles::TempFolder folder("mp3tags");
    for (const Case& c : cases) {
        const std::string path = (folder.Path() / "tags.mp3").string();
        mp3test::Write(path, c.file);
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_NE(fd, -1);
        unsigned examined = 99;
        EXPECT_EQ(Id3FileTagsFit(fd, &examined), c.fit) << c.name;
        EXPECT_EQ(examined, c.examined) << c.name;
        close(fd);
    }

    // A chain of SEEK frames each pointing at the next tag is followed to
    // its end, one tag at a time.
    Bytes chain;
    for (int i = 0; i < 50; ++i)
        chain = Cat({chain, seekTag(0)});
    chain = Cat({chain, frames});
    const std::string path = (folder.Path() / "chain.mp3").string();
    mp3test::Write(path, chain);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_NE(fd, -1);
    unsigned examined = 0;
    EXPECT_TRUE(Id3FileTagsFit(fd, &examined));
    EXPECT_EQ(examined, 50u);
    close(fd);

    // A file the project's encoder writes, with its ID3 tag, passes.
    const std::string encoded = (folder.Path() / "encoded.mp3").string();
    ASSERT_TRUE(mp3test::MakeMp3(encoded, 1));
    const int encodedFd = open(encoded.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_NE(encodedFd, -1);
    EXPECT_TRUE(Id3FileTagsFit(encodedFd, &examined));
    EXPECT_EQ(examined, 1u);
    close(encodedFd);

    // A pipe is no file: its tags are read from the stream.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    EXPECT_FALSE(Id3FileTagsFit(pipeFds[0]));
    close(pipeFds[0]);
    close(pipeFds[1]);
}

TEST(EngineFilters, ResamplerLimitsAndLinearInterpolation)
{
    Mp3Resampler r;
    EXPECT_EQ(InitResampler(&r, 44100, 0), -1);
    EXPECT_EQ(InitResampler(&r, 48000 * 6 + 6, 48000), -1);
    EXPECT_EQ(InitResampler(&r, 48000 * 6, 48000), 0);
    ASSERT_EQ(InitResampler(&r, 22050, 44100), 0);
    std::vector<mad_fixed_t> in = {0, 0x01000000, 0x02000000, 0x03000000};
    std::vector<mad_fixed_t> out(16);
    const unsigned n = ResampleBlock(&r, unsigned(in.size()), in.data(), out.data());
    ASSERT_EQ(n, 6u);
    for (unsigned i = 0; i < n; ++i)
        EXPECT_EQ(out[i], mad_fixed_t(i) * 0x00800000) << i;
    // The next block continues between the last sample and its first.
    std::vector<mad_fixed_t> next = {0x04000000, 0x05000000};
    const unsigned m = ResampleBlock(&r, 2, next.data(), out.data());
    ASSERT_GE(m, 2u);
    EXPECT_EQ(out[0], 0x03000000);
    EXPECT_EQ(out[1], 0x03800000);
}

TEST(EngineFilters, FadeInRisesOneStepPerSubbandSlot)
{
    Mp3PlayerState player;
    mad_timer_set(&player.fadeIn, 5, 0, 1);
    mad_frame frame;
    mad_frame_init(&frame);
    frame.header.layer = MAD_LAYER_III;
    frame.header.mode = MAD_MODE_SINGLE_CHANNEL;
    frame.header.samplerate = 44100;
    for (auto& slot : frame.sbsample[0])
        for (auto& s : slot)
            s = MAD_F_ONE / 2;
    mad_timer_set(&player.stats.playTimer, 1, 0, 1); // 44100 samples played
    FadeInFilter(nullptr, &player, &frame);
    const double start = 44100.0 / (5 * 44100.0);
    const double step = 32.0 / (5 * 44100.0);
    EXPECT_NEAR(double(frame.sbsample[0][0][0]) / MAD_F_ONE, 0.5 * start, 1e-6);
    EXPECT_NEAR(double(frame.sbsample[0][35][7]) / MAD_F_ONE, 0.5 * (start + 35 * step), 1e-6);
    // Past the fade, nothing changes.
    mad_timer_set(&player.stats.playTimer, 5, 0, 1);
    frame.sbsample[0][0][0] = 123;
    FadeInFilter(nullptr, &player, &frame);
    EXPECT_EQ(frame.sbsample[0][0][0], 123);
    mad_frame_finish(&frame);
}

int g_nextKey = -1;
int NextKey()
{
    const int key = g_nextKey;
    g_nextKey = -1;
    return key;
}

TEST(EngineKeys, KeyTable)
{
    Mp3PlayerState player;
    player.verbosity = -1;
    const struct {
        int key;
        int answer; // the key read after "s" or "p"
        double playSeconds;
        int control;
        double amplify;
        int select;
        bool stopRun;
    } cases[] = {
        {'q', -1, 0, 4, 0, 0, false},  {3, -1, 0, 4, 0, 0, false},    {'f', -1, 0, 1, 0, 0, false},
        {'>', -1, 0, 1, 0, 0, false},  {'b', -1, 1, 2, 0, 0, false},  {'b', -1, 5, 3, 0, 0, false},
        {'+', -1, 0, 0, 0.5, 0, false}, {'-', -1, 0, 0, -0.5, 0, false}, {'1', -1, 0, 0, 0, 1, false},
        {'2', -1, 0, 0, 0, 2, false},  {'s', 'f', 0, 1, 0, 0, false}, {'p', 'p', 0, 0, 0, 0, false},
        {'p', 'q', 0, 4, 0, 0, false}, {'x', -1, 0, 4, 0, 0, true},   {'z', -1, 0, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        player = Mp3PlayerState();
        player.verbosity = -1;
        mad_timer_set(&player.stats.playTimer, (unsigned long)(c.playSeconds), 0, 1);
        g_nextKey = c.answer;
        HandleEngineKey(&player, c.key, NextKey);
        EXPECT_EQ(player.control, c.control);
        EXPECT_DOUBLE_EQ(player.output.amplify, c.amplify);
        EXPECT_EQ(player.output.select, c.select);
        EXPECT_EQ(player.stopRun, c.stopRun);
    }
    player = Mp3PlayerState();
    SetGain(&player, 2, 3.0);
    HandleEngineKey(&player, '_', NextKey);
    EXPECT_DOUBLE_EQ(player.output.amplify, 0.0);
    EXPECT_EQ(player.output.gain, MAD_F_ONE);
}

} // namespace
