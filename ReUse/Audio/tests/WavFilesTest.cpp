// WAV reading and writing, PCM mixing (against sox), the clip player and the
// mixer volume.
#include "ReUse/Audio/ADMixerManager.h"
#include "ReUse/Audio/AudioManager.h"
#include "ReUse/Audio/WavePlayer.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using testfiles::Bytes;
using testfiles::HostSpelling;
using testfiles::TempFolder;

// Builds WAV files byte by byte, well-formed and damaged, and feeds them to the readers, writers,
// mixers and the clip player. MakeWav turns a WavSpec and sample bytes into a file image, Write
// puts it on disk, and the results are checked against the same bytes or against sox, ffmpeg and
// ffprobe. The volume tests set a mixer level and measure the peak of what comes out. Blocks
// filled by the manager belong to the test, which releases them through FreeBlock.
void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void Put16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Tag(Bytes& b, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(tag[i]));
}

// Describes one test file. The defaults give a plain 44-byte header for 16-bit stereo, so a case
// sets only the fields in which it differs.
struct WavSpec {
    uint32_t fmtSize = 16;
    uint16_t channels = 2;
    uint16_t bits = 16;
    uint32_t rate = 44100;
    const char* fmtTag = "fmt ";
    bool list = false;                 // a 26-byte LIST chunk before the data
    // The 64-bit type keeps -1 apart from 0xFFFFFFFF, which the streaming case stores as a real
    // size.
    int64_t riffSize = -1;             // -1: the file's length - 8
    int64_t dataSize = -1;             // -1: the data's length
    Bytes second;                      // a second data chunk
};

// Lays out the chunks in file order and checks nothing, so that broken headers can be built too.
// No padding is added after a chunk of odd length, so callers should pass data of even length.
Bytes MakeWav(const WavSpec& spec, const Bytes& data)
{
    Bytes b;
    Tag(b, "RIFF");
    // Holds the place of the RIFF size, which is known only once the chunks are in and is then
    // written at offset 4.
    Put32(b, 0);
    Tag(b, "WAVE");
    Tag(b, spec.fmtTag);
    Put32(b, spec.fmtSize);
    Put16(b, 1);
    Put16(b, spec.channels);
    Put32(b, spec.rate);
    // With the defaults this is 44100 * 2 * 16 / 8 = 176400 bytes a second, and the next field is
    // 4 bytes a frame.
    Put32(b, spec.rate * spec.channels * spec.bits / 8);
    Put16(b, uint16_t(spec.channels * spec.bits / 8));
    Put16(b, spec.bits);
    // A format chunk of 18 bytes gets two zero bytes after the 16 fixed ones.
    for (uint32_t i = 16; i < spec.fmtSize; ++i)
        b.push_back(0);
    if (spec.list) {
        Tag(b, "LIST");
        Put32(b, 26);
        for (int i = 0; i < 26; ++i)
            b.push_back(uint8_t('a' + i));
    }
    Tag(b, "data");
    Put32(b, spec.dataSize < 0 ? uint32_t(data.size()) : uint32_t(spec.dataSize));
    b.insert(b.end(), data.begin(), data.end());
    if (!spec.second.empty()) {
        Tag(b, "data");
        Put32(b, uint32_t(spec.second.size()));
        b.insert(b.end(), spec.second.begin(), spec.second.end());
    }
    // For a plain file with 4000 data bytes this is 4044 - 8 = 4036. The copy uses the host's byte
    // order, so the fixture needs a little-endian machine.
    const uint32_t riff = spec.riffSize < 0 ? uint32_t(b.size() - 8) : uint32_t(spec.riffSize);
    memcpy(&b[4], &riff, 4);
    return b;
}

// Gives 3, 10, 17 and so on. As 7 is odd, the pattern repeats only every 256 bytes, so data read
// from a slightly wrong offset does not match.
Bytes Counting(size_t n)
{
    Bytes data(n);
    for (size_t i = 0; i < n; ++i)
        data[i] = uint8_t(i * 7 + 3);
    return data;
}

void Write(const CString& path, const Bytes& bytes)
{
    // The stream is a temporary and closes with this statement, so the file is complete before a
    // reader opens it.
    std::ofstream(HostSpelling(path), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Releases the channel buffers first and then the array that holds them, which FreePcmBlock leaves
// to its caller. Clearing the pointer makes a second call do nothing.
void FreeBlock(AudioPcmBlock& block)
{
    if (block.buffers) {
        CAudioManager::FreePcmBlock(&block, 0);
        free(block.buffers);
        block.buffers = nullptr;
    }
}

// Runs both readers over each header variant. The table states the expected result and frame
// count, and for successful loads the samples are compared with the bytes the file was made from.
TEST(WavFiles, ReaderTable)
{
    TempFolder folder;
    const Bytes data = Counting(4000);
    struct Case {
        const char* name;
        WavSpec spec;
        Bytes data;
        int interleaved;    // result of LoadWavFile
        int planar;         // result of LoadWavFilePlanar
        uint32_t frames;    // 777: left unchanged (the interleaved reader leaves layout C's)
        size_t skip;        // cut the file short by this many bytes
    };
    WavSpec b18;
    b18.fmtSize = 18;
    WavSpec c;
    c.fmtSize = 18;
    c.list = true;
    WavSpec mono8;
    mono8.channels = 1;
    mono8.bits = 8;
    WavSpec noFmt;
    noFmt.fmtTag = "JUNK";
    WavSpec riffTooBig;
    riffTooBig.riffSize = 5000;
    WavSpec streaming;
    // This size in the RIFF field is accepted although it exceeds the file, while 5000 in the case
    // above is refused.
    streaming.riffSize = 0xFFFFFFFF;
    streaming.dataSize = 0xFFFFFFFF;
    WavSpec dataTooBig;
    // The header claims 100000 bytes but 4000 follow; the readers are expected to deliver the 1000
    // frames that are present.
    dataTooBig.dataSize = 100000;
    WavSpec noChannels;
    noChannels.channels = 0;
    const std::vector<Case> cases = {
        {"layout A", WavSpec{}, data, 1, 1, 1000, 0},
        {"layout B", b18, data, 1, 1, 1000, 0},
        {"layout C", c, data, 1, 1, 1000, 0},
        {"8-bit mono", mono8, data, 1, 1, 4000, 0},
        {"no fmt", noFmt, data, 0, 0, 777, 0},
        {"RIFF size too big", riffTooBig, data, 0, 0, 777, 0},
        {"streaming sizes", streaming, data, 1, 1, 1000, 0},
        {"data size too big", dataTooBig, data, 1, 1, 1000, 0},
        {"no channels", noChannels, data, 0, 0, 777, 0},
        {"cut inside the header", WavSpec{}, data, 0, 0, 777, 4000 + 20},
    };
    CAudioManager manager;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Bytes file = MakeWav(test.spec, test.data);
        // The cut case keeps 4044 - 4020 = 24 bytes, which ends four bytes into the format fields.
        // The RIFF size is then set to 24 - 8 = 16, so that it agrees with the short file and
        // cannot be the cause of the refusal.
        file.resize(file.size() - test.skip);
        if (test.skip)
            memcpy(&file[4], "\x10\0\0\0", 4);
        const CString path = folder.File("t.wav");
        Write(path, file);
        for (int planar = 0; planar < 2; ++planar) {
            AudioPcmBlock block;
            // A value that no case yields from its data, so a reader that leaves the field alone
            // can be recognised.
            block.frames = 777;
            const int result = planar ? manager.LoadWavFilePlanar(path, &block) : manager.LoadWavFile(path, &block);
            EXPECT_EQ(planar ? test.planar : test.interleaved, result) << planar;
            // Wrapping one side in a string compares the text; two character pointers would
            // compare addresses.
            const bool layoutC = test.name == std::string("layout C");
            const uint32_t frames = (!planar && layoutC) ? 777 : test.frames;
            EXPECT_EQ(frames, block.frames) << planar;
            if (result && block.frames != 777) {
                const uint32_t bps = test.spec.bits / 8;
                ASSERT_NE(nullptr, block.buffers);
                // Every 97th frame is enough to notice a shift and keeps the number of checks
                // small.
                for (uint32_t f = 0; f < block.frames; f += 97)
                    for (uint32_t ch = 0; ch < test.spec.channels; ++ch)
                        for (uint32_t k = 0; k < bps; ++k) {
                            // For frame 97, right channel, 16 bits, the source offset is (97 * 2 +
                            // 1) * 2 = 390. The planar reader has that sample at offset 194 of the
                            // second buffer.
                            const uint8_t want = test.data[(f * test.spec.channels + ch) * bps + k];
                            const uint8_t got = planar ? block.buffers[ch][f * bps + k]
                                                       : block.buffers[0][(f * test.spec.channels + ch) * bps + k];
                            ASSERT_EQ(want, got) << planar << " frame " << f;
                        }
            }
            // This has to come before FreeBlock, which clears the array pointer.
            if (!planar && layoutC) {
                EXPECT_EQ(nullptr, block.buffers[0]) << "no data chunk: a zeroed array";
            }
            FreeBlock(block);
        }
    }
    AudioPcmBlock block;
    EXPECT_EQ(0, manager.LoadWavFile(folder.File("missing.wav"), &block)) << "unreadable files are reported";
}

TEST(WavFiles, HeaderAndAppendReadBackExactly)
{
    TempFolder folder;
    CAudioManager manager;
    AudioPcmBlock block;
    block.channels = 2;
    block.bits = 16;
    block.rate = 44100;
    block.frames = 1000;
    block.bytes = 4000;
    const CString header = folder.File("h.wav");
    EXPECT_EQ(4, manager.WriteWavHeader(header, &block));
    Bytes bytes = testfiles::ReadBytes(header);
    ASSERT_EQ(44u, bytes.size()) << "the samples start right behind the data chunk's size";
    // An image without data has the same 44 header bytes except for the two sizes, which are
    // patched to 4036 and 4000.
    Bytes expected = MakeWav(WavSpec{}, {});
    memcpy(&expected[4], "\xC4\x0F\0\0", 4); // 36 + 4000
    memcpy(&expected[40], "\xA0\x0F\0\0", 4);
    EXPECT_EQ(expected, bytes);

    // Two appends of 22050 stereo frames each: one second.
    const CString path = folder.File("a.wav");
    std::vector<short> all;
    // The handle is null before and after each append, so the second call has only the path from
    // which to find and extend the file.
    HANDLE file = nullptr;
    for (int part = 0; part < 2; ++part) {
        AudioPcmBlock piece;
        piece.channels = 2;
        piece.bits = 16;
        piece.rate = 44100;
        piece.frames = 22050;
        std::vector<short> interleaved(44100);
        for (int f = 0; f < 22050; ++f)
            for (int ch = 0; ch < 2; ++ch)
                interleaved[2 * f + ch] = short((part * 22050 + f) * (ch ? -1 : 1) % 32000);
        all.insert(all.end(), interleaved.begin(), interleaved.end());
        manager.SplitChannels(&piece, reinterpret_cast<const BYTE*>(interleaved.data()));
        EXPECT_EQ(1, manager.AppendWavData(file, path, &piece));
        EXPECT_EQ(nullptr, file);
        FreeBlock(piece);
    }
    // An independent reader takes the length from the file: 44100 frames show that the second
    // append also brought the header's sizes up to date.
    const auto probe = testfiles::RunToolCapturing(
        {"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=duration_ts,duration",
         "-of", "default=nw=1", HostSpelling(path)},
        STDOUT_FILENO);
    ASSERT_EQ(0, probe.status);
    EXPECT_NE(std::string::npos, probe.text.find("duration_ts=44100")) << probe.text;
    EXPECT_NE(std::string::npos, probe.text.find("duration=1.000000")) << probe.text;
    const std::string raw = HostSpelling(folder.File("a.raw"));
    // Decoding to raw samples lets the contents be compared without using the manager's own
    // reader.
    ASSERT_EQ(0, testfiles::RunTool({"ffmpeg", "-v", "error", "-i", HostSpelling(path), "-f", "s16le", raw}));
    const Bytes decoded = testfiles::ReadBytes(CString(raw));
    ASSERT_EQ(all.size() * 2, decoded.size());
    EXPECT_EQ(0, memcmp(decoded.data(), all.data(), decoded.size()));
}

TEST(WavFiles, SplitChannelsAndScale)
{
    CAudioManager manager;
    AudioPcmBlock block;
    block.channels = 2;
    block.bits = 16;
    block.frames = 3;
    const BYTE source[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    manager.SplitChannels(&block, source);
    // Each 4-byte frame gives two bytes to each side, 6 bytes for 3 frames. The buffers reach at
    // least the length of the whole source, and the part behind the samples must be zero.
    const BYTE left[12] = {1, 2, 5, 6, 9, 10, 0, 0, 0, 0, 0, 0};
    const BYTE right[12] = {3, 4, 7, 8, 11, 12, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, memcmp(left, block.buffers[0], 12));
    EXPECT_EQ(0, memcmp(right, block.buffers[1], 12));
    FreeBlock(block);

    TempFolder folder;
    std::vector<short> samples = {-1000, 1000, 32767, -32768};
    Bytes data(reinterpret_cast<BYTE*>(samples.data()), reinterpret_cast<BYTE*>(samples.data()) + 8);
    Write(folder.File("s.wav"), MakeWav(WavSpec{}, data));
    ASSERT_EQ(1, manager.ScaleWavFile(folder.File("s.wav"), folder.File("h.wav"), 0.5f));
    ASSERT_EQ(1, manager.ScaleWavFile(folder.File("s.wav"), folder.File("d.wav"), 2.0f));
    AudioPcmBlock half, twice;
    ASSERT_EQ(1, manager.LoadWavFile(folder.File("h.wav"), &half));
    ASSERT_EQ(1, manager.LoadWavFile(folder.File("d.wav"), &twice));
    const short* h = reinterpret_cast<const short*>(half.buffers[0]);
    const short* d = reinterpret_cast<const short*>(twice.buffers[0]);
    // 32767 * 0.5 is 16383.5 and loses its fraction.
    EXPECT_EQ((std::vector<short>{-500, 500, 16383, -16384}), std::vector<short>(h, h + 4));
    // Doubling takes the last two samples to 65534 and -65536, which are held at the 16-bit limits
    // instead of wrapping round.
    EXPECT_EQ((std::vector<short>{-2000, 2000, 32767, -32768}), std::vector<short>(d, d + 4));
    FreeBlock(half);
    FreeBlock(twice);

    // Cutting 0.25 s to 0.5 s of one second at 8000 Hz: frames 2000 to 3999.
    WavSpec mono;
    mono.channels = 1;
    mono.rate = 8000;
    std::vector<short> second(8000);
    // Each sample equals its frame number, so the first and last samples of the cut name the
    // frames it was taken from. The end, 0.5 * 8000 = 4000, is not included.
    for (int i = 0; i < 8000; ++i)
        second[size_t(i)] = short(i);
    Write(folder.File("one.wav"),
          MakeWav(mono, Bytes(reinterpret_cast<BYTE*>(second.data()), reinterpret_cast<BYTE*>(second.data()) + 16000)));
    ASSERT_EQ(1, manager.CutWavFile(folder.File("one.wav"), folder.File("cut.wav"), 0.25f, 0.5f));
    AudioPcmBlock cut;
    ASSERT_EQ(1, manager.LoadWavFile(folder.File("cut.wav"), &cut));
    ASSERT_EQ(2000u, cut.frames);
    EXPECT_EQ(2000, reinterpret_cast<const short*>(cut.buffers[0])[0]);
    EXPECT_EQ(3999, reinterpret_cast<const short*>(cut.buffers[0])[1999]);
    FreeBlock(cut);
    EXPECT_EQ(0, manager.CutWavFile(folder.File("one.wav"), folder.File("cut.wav"), 1.5f, 2.0f))
        << "a start at or after the end";
}

// A loud two-tone fixture: overlapping sines near full scale, so the sum
// saturates often.
Bytes Tones(size_t frames, int channels, int bits, double f1, double amplitude)
{
    Bytes data;
    for (size_t i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch) {
            // The second channel has twice the frequency of the first, so a mix that confuses the
            // channels gives other samples.
            const double v = amplitude * std::sin(2 * M_PI * f1 * (ch + 1) * double(i) / 8000.0);
            if (bits == 16) {
                const short s = short(std::lround(v * 32767));
                data.push_back(uint8_t(s));
                data.push_back(uint8_t(uint16_t(s) >> 8));
            } else {
                // 8-bit WAV samples are unsigned with silence at 128; an amplitude of 0.8 peaks at
                // 128 + 102 = 230.
                data.push_back(uint8_t(128 + std::lround(v * 127)));
            }
        }
    return data;
}

// Uses sox as the reference for both mixers, once with 16-bit stereo and once with 8-bit mono, and
// requires equal bytes.
TEST(PcmMixing, AgreesWithSoxAndRefusesDifferentRates)
{
    TempFolder folder;
    CAudioManager manager;
    for (int bits : {16, 8}) {
        SCOPED_TRACE(bits);
        const int channels = bits == 16 ? 2 : 1;
        WavSpec spec;
        spec.bits = uint16_t(bits);
        spec.channels = uint16_t(channels);
        spec.rate = 8000;
        const Bytes a = Tones(6000, channels, bits, 440, 0.8);
        // The second input is 2000 frames shorter, so the end of the mix has to be the first input
        // alone.
        const Bytes b = Tones(4000, channels, bits, 660, 0.7);
        Write(folder.File("a.wav"), MakeWav(spec, a));
        Write(folder.File("b.wav"), MakeWav(spec, b));
        const std::string mixedPath = HostSpelling(folder.File("m.wav"));
        // Switching dither off makes the output repeatable, and the explicit volumes of 1 stop sox
        // from scaling the inputs down before it adds them.
        ASSERT_EQ(0, testfiles::RunTool({"sox", "-D", "-m", "-v", "1", HostSpelling(folder.File("a.wav")), "-v", "1",
                                         HostSpelling(folder.File("b.wav")), mixedPath}));
        AudioPcmBlock soxBlock;
        ASSERT_EQ(1, manager.LoadWavFile(CString(mixedPath), &soxBlock));
        ASSERT_EQ(a.size(), soxBlock.bytes);

        BYTE* inputs[2] = {const_cast<BYTE*>(a.data()), const_cast<BYTE*>(b.data())};
        DWORD sizes[2] = {DWORD(a.size()), DWORD(b.size())};
        DWORD outSize = 0;
        BYTE* out = nullptr;
        EXPECT_EQ(1, manager.MixPcmBuffers(2, inputs, sizes, nullptr, bits, &outSize, &out));
        ASSERT_EQ(a.size(), outSize);
        EXPECT_EQ(0, memcmp(out, soxBlock.buffers[0], outSize)) << "MixPcmBuffers";
        free(out);

        // The clip player mixes the same way, in place, keeping A's length.
        CWavePlayer pa, pb;
        WaveFormatChunk format{};
        format.channels = uint16_t(channels);
        format.sampleRate = 8000;
        format.bitsPerSample = uint16_t(bits);
        pa.SetFormat(&format);
        pb.SetFormat(&format);
        // The player keeps the pointer it is given, as the GetData check shows, so it gets heap
        // copies and the source bytes stay intact for comparison. The test does not free these
        // copies itself.
        BYTE* ownA = static_cast<BYTE*>(malloc(a.size()));
        BYTE* ownB = static_cast<BYTE*>(malloc(b.size()));
        memcpy(ownA, a.data(), a.size());
        memcpy(ownB, b.data(), b.size());
        pa.SetData(ownA);
        pa.SetDataSize(DWORD(a.size()));
        pb.SetData(ownB);
        pb.SetDataSize(DWORD(b.size()));
        EXPECT_EQ(1, pa.MixIn(&pb));
        EXPECT_EQ(ownA, pa.GetData());
        EXPECT_EQ(0, memcmp(ownA, soxBlock.buffers[0], a.size())) << "MixIn";
        FreeBlock(soxBlock);

        WaveFormatChunk other = format;
        other.sampleRate = 11025;
        pb.SetFormat(&other);
        // Copies the mixed samples, so that a refused mix can be shown to have left them
        // untouched.
        const Bytes before(ownA, ownA + a.size());
        EXPECT_EQ(0, pa.MixIn(&pb)) << "different rates are refused";
        EXPECT_EQ(0, memcmp(before.data(), ownA, a.size())) << "and nothing changes";
    }
    // Saturation at the edges.
    BYTE loud[4] = {0xFF, 0x7F, 0x00, 0x80};
    BYTE* twice[2] = {loud, loud};
    DWORD sizes[2] = {4, 4};
    DWORD outSize = 0;
    BYTE* out = nullptr;
    manager.MixPcmBuffers(2, twice, sizes, nullptr, 16, &outSize, &out);
    EXPECT_EQ(0, memcmp(loud, out, 4));
    free(out);
}

// Gives each clip test the file sink and shuts the wave layer down afterwards.
class ClipPlayer : public ::testing::Test {
protected:
    void SetUp() override { WaveSinkUseFile(""); }
    void TearDown() override { WinMMShutdown(); }
};

TEST_F(ClipPlayer, LoadsJoinedChunksPlaysAndSaves)
{
    TempFolder folder;
    WavSpec spec;
    spec.fmtSize = 18;
    spec.channels = 1;
    spec.second = Bytes{1, 0, 2, 0, 3, 0, 4, 0}; // a last data chunk of 8 bytes
    const Bytes first = {10, 0, 20, 0, 30, 0};
    Write(folder.File("two.wav"), MakeWav(spec, first));
    CWavePlayer player;
    ASSERT_EQ(1, player.LoadFile(folder.File("two.wav")));
    // The 6 bytes of the first data chunk and the 8 of the second are joined in file order.
    ASSERT_EQ(14u, player.GetDataSize());
    EXPECT_EQ(0, memcmp(player.GetData(), "\x0a\0\x14\0\x1e\0\1\0\2\0\3\0\4\0", 14));

    // Plays once; the end of the clip lets Play start it again.
    EXPECT_EQ(1, player.Play());
    // The clip has 7 frames, so rendering 10 runs past its end by 3. The second play therefore
    // begins at frame 10 of the rendered sound.
    WaveSinkRender(10);
    // The end of the clip is reported apart from rendering, so the stopped state is read only
    // after the layer has become idle.
    ASSERT_TRUE(WaveOutWaitIdle(5000));
    EXPECT_TRUE(player.IsStopped());
    EXPECT_EQ(1, player.Play());
    WaveSinkRender(10);
    const std::vector<short> played = WaveSinkRendered();
    const std::vector<short> clip = {10, 20, 30, 1, 2, 3, 4};
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 7; ++i) {
            // A mono sample must appear on both output channels: the first sample of the second
            // round is at indexes 20 and 21.
            EXPECT_EQ(clip[i], played[2 * (10 * round + i)]) << round << " " << i;
            EXPECT_EQ(clip[i], played[2 * (10 * round + i) + 1]);
        }
    EXPECT_EQ(1, player.Stop());

    const CString saved = folder.File("saved.wav");
    ASSERT_EQ(1, player.SaveFile(saved));
    const Bytes bytes = testfiles::ReadBytes(saved);
    // Saving writes the joined samples as one chunk behind a plain 44-byte header, although the
    // source had a longer format chunk and two data chunks.
    ASSERT_EQ(44u + 14u, bytes.size());
    uint32_t riff;
    memcpy(&riff, &bytes[4], 4);
    EXPECT_EQ(36u + 14u, riff);
    const auto probe = testfiles::RunToolCapturing({"ffprobe", "-v", "error", "-show_entries", "stream=duration_ts",
                                                    "-of", "default=nw=1", HostSpelling(saved)},
                                                   STDOUT_FILENO);
    EXPECT_NE(std::string::npos, probe.text.find("duration_ts=7")) << probe.text;
    CWavePlayer back;
    ASSERT_EQ(1, back.LoadFile(saved));
    EXPECT_EQ(14u, back.GetDataSize());

    Bytes bad = MakeWav(WavSpec{}, first);
    // Offset 8 holds the form type; the rest of the file stays valid, so this tag alone causes the
    // refusal.
    memcpy(&bad[8], "AVI ", 4);
    Write(folder.File("bad.wav"), bad);
    EXPECT_EQ(0, back.LoadFile(folder.File("bad.wav")));
    // The player still held the saved clip before this call, so a failed load also drops the
    // earlier data.
    EXPECT_FALSE(back.HasData());
}

TEST(MixerVolume, PercentToValue)
{
    EXPECT_EQ(32767u, CADMixerManager::VolumeValue(0, 65535, 50));
    EXPECT_EQ(0u, CADMixerManager::VolumeValue(0, 65535, 0));
    EXPECT_EQ(65535u, CADMixerManager::VolumeValue(0, 65535, 100));
    EXPECT_EQ(0u, CADMixerManager::VolumeValue(0, 65535, -20)) << "clamped";
    EXPECT_EQ(65535u, CADMixerManager::VolumeValue(0, 65535, 250));
    // The range times 100 does not fit in 32 bits, so this case fails if the product is formed in
    // that width.
    EXPECT_EQ(0xFFFFFFFFu, CADMixerManager::VolumeValue(0, 0xFFFFFFFFu, 100)) << "no overflow";
    EXPECT_EQ(150u, CADMixerManager::VolumeValue(100, 200, 50));
}

// Plays a constant block through whatever output is in force.
void PlayLoud(std::vector<short>& loud)
{
    HWAVEOUT out = nullptr;
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL));
    WAVEHDR header{};
    header.lpData = reinterpret_cast<LPSTR>(loud.data());
    header.dwBufferLength = DWORD(loud.size() * 2);
    waveOutPrepareHeader(out, &header, sizeof(header));
    // The output reads the header and samples after this call returns, so both must stay in place
    // until the done flag is set.
    waveOutWrite(out, &header, sizeof(header));
    const auto start = std::chrono::steady_clock::now();
    while (!(header.dwFlags & WHDR_DONE) && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        // The file sink takes nothing until it is rendered, so the wait itself has to drive it.
        WaveSinkRender(1024);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(header.dwFlags & WHDR_DONE);
    // A header may be unprepared only after the output has finished with it, and this must happen
    // before the device is closed.
    waveOutUnprepareHeader(out, &header, sizeof(header));
    waveOutClose(out);
}

int Peak(const std::vector<short>& samples)
{
    int peak = 0;
    for (short s : samples)
        peak = std::max(peak, std::abs(int(s)));
    return peak;
}

// Keeps the order the mixer needs: initialise, open, find the master control, then set. The level
// outlasts the mixer object, as the sound is played only after this function has returned.
void SetVolume(int percent)
{
    CADMixerManager mixer;
    ASSERT_TRUE(mixer.Init());
    ASSERT_TRUE(mixer.OpenMixer(0));
    ASSERT_TRUE(mixer.FindMasterVolume());
    ASSERT_TRUE(mixer.SetVolume(percent));
    DWORD value = 0;
    EXPECT_TRUE(mixer.GetVolumeValue(&value));
    EXPECT_EQ(CADMixerManager::VolumeValue(0, 65535, percent), value);
    EXPECT_TRUE(mixer.CloseMixer());
}

TEST(MixerVolume, HalvesWhatTheDiskDriverWrites)
{
    TempFolder folder;
    const std::string disk = HostSpelling(folder.File("disk.raw"));
    // Ends any earlier session, so that the driver named below is the one SDL starts.
    WinMMShutdown();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", disk.c_str(), 1);
    std::vector<short> loud(8820, 20000);
    // Left stays at 20000 and right becomes -20000, so the scaling is measured on both signs.
    for (size_t i = 1; i < loud.size(); i += 2)
        loud[i] = -20000;
    SetVolume(50);
    PlayLoud(loud);
    WinMMShutdown(); // closes the driver's file
    const Bytes bytes = testfiles::ReadBytes(CString(disk));
    std::vector<short> written(bytes.size() / 2);
    memcpy(written.data(), bytes.data(), written.size() * 2);
    // The exact value is 9999.85, so both signs must round towards zero; rounding the negative
    // side down would give a peak of 10000.
    EXPECT_EQ(9999, Peak(written)) << "20000 * 32767 / 65535";

    // 0 and 100 on the file sink: silence and the input.
    for (int percent : {0, 100}) {
        WaveSinkUseFile("");
        SetVolume(percent);
        PlayLoud(loud);
        // At 100 percent the factor is 65535 / 65535 and the samples pass unchanged.
        EXPECT_EQ(percent ? 20000 : 0, Peak(WaveSinkRendered()));
        WinMMShutdown();
    }

    // Without a device every step answers FALSE.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    CADMixerManager mixer;
    // Init succeeds even here; the missing device first shows when the mixer is opened, and the
    // calls after that fail as well.
    EXPECT_TRUE(mixer.Init());
    EXPECT_FALSE(mixer.OpenMixer(0));
    EXPECT_FALSE(mixer.FindMasterVolume());
    EXPECT_FALSE(mixer.SetVolume(50));
    DWORD value = 0;
    EXPECT_FALSE(mixer.GetVolumeValue(&value));
    WinMMShutdown();
    unsetenv("SDL_AUDIODRIVER");
}

} // namespace
