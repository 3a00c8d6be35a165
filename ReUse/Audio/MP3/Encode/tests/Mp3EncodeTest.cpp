// The LAME binding and the MP3 file writer: the configuration record, the
// stream's channel modes, blocks of any size and the drained end, the
// file-to-file encoder and the decoder of the same library.
#include "ReUse/Audio/MP3/Encode/Mp3Manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The process id in the folder name keeps test processes running at the same time apart. Tests of
// one process share the path in turn, so each must remove it at its end for the next to start
// empty.
class TempFolder {
public:
    TempFolder() : m_path(fs::temp_directory_path() / ("vidmeld-mp3-" + std::to_string(::getpid())))
    {
        fs::create_directories(m_path);
    }
    ~TempFolder() { fs::remove_all(m_path); }
    std::string File(const char* name) const { return (m_path / name).string(); }

private:
    fs::path m_path;
};

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Interleaved 16-bit samples, low byte first, with the same value in each channel. The step of
// 0.0627 radians gives about 440 Hz at 44100 Hz (0.0627 * 44100 / 6.2832), and a stereo second
// takes 44100 * 2 * 2 = 176400 bytes.
std::vector<uint8_t> Tone(int samples, int channels)
{
    std::vector<uint8_t> pcm;
    for (int i = 0; i < samples; ++i) {
        const int16_t v = int16_t(10000 * std::sin(i * 0.0627));
        for (int c = 0; c < channels; ++c) {
            pcm.push_back(uint8_t(v & 0xFF));
            pcm.push_back(uint8_t((v >> 8) & 0xFF));
        }
    }
    return pcm;
}

// Mode bits of the first frame header: 3 = single channel, 1 = joint stereo.
int ChannelMode(const std::vector<uint8_t>& mp3)
{
    // The mode is in the top two bits of the fourth header byte, so the bytes must start with a
    // frame and not with a tag. Shorter input gives -1, which equals no mode.
    return mp3.size() >= 4 ? mp3[3] >> 6 : -1;
}

} // namespace

TEST(LameConfig, RecordHoldsTheFixedSettings)
{
    CLameMp3 lame;
    const LameConfig& c = lame.m_config;
    struct Field {
        size_t offset;
        uint32_t value;
    };
    // Pairs of byte offset and expected 32-bit value. Bytes 40 to 47, 72 to 83 and 92 to 93 are
    // not checked here.
    const Field fields[] = {{0, 256}, {4, 1},  {8, 331},  {12, 44100}, {16, 0},  {20, 1},  {24, 128},
                            {28, 0},  {32, 12}, {36, 0},  {48, 1},     {52, 0},  {56, 1},  {60, 1},
                            {64, 0},  {68, 0},  {84, 1},  {88, 0}};
    for (const Field& f : fields)
        EXPECT_EQ(f.value, c.U32(f.offset)) << f.offset;
    // ASSERT ends the test at the first nonzero byte, where EXPECT could report hundreds.
    for (size_t i = 94; i < LameConfig::kSize; ++i)
        ASSERT_EQ(0, c.Bytes()[i]);
}

TEST(LameConfig, MpegVersionFollowsTheBitRate)
{
    LoadLameEncoder("");
    ASSERT_TRUE(IsLameEncoderBound());
    // 32 and 33 sit on both sides of the switch: at the same 44100 Hz the version field goes from
    // 0 to 1 between them.
    for (auto [rate, version] : {std::pair<DWORD, uint32_t>{32, 0}, {33, 1}, {128, 1}}) {
        CLameMp3 lame;
        lame.Init(rate, 44100, 0);
        EXPECT_EQ(version, lame.m_config.U32(LameConfig::kMpegVersion)) << rate;
        EXPECT_EQ(rate, lame.m_config.U32(LameConfig::kBitRate));
    }
}

TEST(Mp3Manager, StereoAndMonoStreamsOfAnyBlockSize)
{
    TempFolder temp;
    for (int channels : {2, 1}) {
        const std::string path = temp.File(channels == 2 ? "stereo.mp3" : "mono.mp3");
        CMp3Manager writer;
        writer.m_folder = "/nonexistent/folder"; // falls back to the system library
        ASSERT_EQ(1, writer.Open(path.c_str(), 128, 44100, 0, channels));
        const std::vector<uint8_t> pcm = Tone(44100, channels);
        EXPECT_EQ(1, writer.EncodeChunk(pcm.data(), 0));
        // Blocks of 3 bytes and odd sizes: bytes wait for their sample frame.
        size_t done = 0;
        // A stereo sample frame has 4 bytes: 3 bytes wait, 1 completes the frame, 4097 make 1024
        // frames with 1 byte over, and 1 more leaves 2 waiting. The remaining 172298 bytes
        // complete that frame and end on a whole one. In mono, with 2 bytes a frame, the same
        // sizes leave 1, 0, 1 and 0 bytes waiting.
        for (size_t n : {size_t(3), size_t(1), size_t(4097), size_t(1)}) {
            EXPECT_EQ(1, writer.EncodeChunk(pcm.data() + done, DWORD(n)));
            done += n;
        }
        EXPECT_EQ(1, writer.EncodeChunk(pcm.data() + done, DWORD(pcm.size() - done)));
        // Measured while the writer is still open, so any growth after this comes from CloseFile
        // alone.
        const size_t before = ReadBytes(path).size();
        EXPECT_EQ(1, writer.CloseFile());
        const std::vector<uint8_t> mp3 = ReadBytes(path);
        EXPECT_GT(mp3.size(), before); // the drained end reached the file
        EXPECT_EQ(channels == 1 ? 3 : 1, ChannelMode(mp3));
        // A frame lasts 1152 / 44100 = 0.026 s, so the tolerance allows about two frames of
        // encoder delay and padding. The count stays readable after the close.
        EXPECT_NEAR(1.0, writer.EncodedSeconds(), 0.06);
        EXPECT_EQ(0, writer.EncodeChunk(pcm.data(), 4)); // closed
    }
}

TEST(Mp3Manager, WithoutFileTheStreamRunsAndWritesNothing)
{
    CMp3Manager writer;
    ASSERT_EQ(1, writer.Open(nullptr, 128, 22050, 0));
    const std::vector<uint8_t> pcm = Tone(22050, 2);
    EXPECT_EQ(1, writer.EncodeChunk(pcm.data(), DWORD(pcm.size())));
    EXPECT_EQ(1, writer.CloseFile());
    // A writer without Open has no stream and refuses the block, unlike the one above, which only
    // lacks a file.
    CMp3Manager unopened;
    EXPECT_EQ(0, unopened.EncodeChunk(pcm.data(), 4));
}

TEST(Mp3Manager, EncodeFileAndDecodeItBack)
{
    TempFolder temp;
    const std::string source = temp.File("sound.pcm");
    const std::vector<uint8_t> pcm = Tone(44100, 2);
    {
        std::ofstream out(source, std::ios::binary);
        out.write(reinterpret_cast<const char*>(pcm.data()), std::streamsize(pcm.size()));
        out.put(7); // a trailing odd byte is no sample
    }
    CMp3Manager writer;
    writer.m_folder = "/nonexistent/folder";
    const std::string mp3Path = temp.File("sound.mp3");
    // No Open came before, so the default settings apply, and they match the 44100 Hz stereo tone.
    ASSERT_EQ(1, writer.EncodeFile(source.c_str(), mp3Path.c_str()));
    const std::vector<uint8_t> mp3 = ReadBytes(mp3Path);
    ASSERT_GT(mp3.size(), 10000u); // about 16 kB for a second at 128 kbit/s
    EXPECT_LT(mp3.size(), 20000u);
    EXPECT_EQ(1, ChannelMode(mp3));

    // The decoder gives the second back, each channel the tone.
    int samples = -1;
    short* left = nullptr;
    short* right = nullptr;
    // samples starts at -1, so the zero expected below proves that the failing call wrote it.
    EXPECT_EQ(0, writer.DecodeMp3(mp3.data(), int(mp3.size()), &left, &right, &samples)); // not loaded
    EXPECT_EQ(nullptr, left);
    EXPECT_EQ(0, samples);
    ASSERT_EQ(1, writer.LoadLameDecoder("/nonexistent/folder"));
    ASSERT_EQ(1, writer.DecodeMp3(mp3.data(), int(mp3.size()), &left, &right, &samples));
    // Three frames of tolerance, 3456 samples, cover the delay and padding that the encoder and
    // decoder add or drop.
    EXPECT_NEAR(44100, samples, 2 * 1152 + 1152);
    double energy = 0;
    int matching = 0;
    for (int i = 0; i < samples; ++i) {
        energy += double(left[i]) * left[i];
        // Both source channels are equal, but lossy coding lets them drift a little: 200 is 2
        // percent of the tone's peak.
        matching += std::abs(left[i] - right[i]) < 200;
    }
    // A sine with peak 10000 has a root mean square of about 7071.
    EXPECT_NEAR(std::sqrt(energy / samples), 10000 / std::sqrt(2.0), 1000); // the tone's loudness
    EXPECT_GT(matching, samples * 9 / 10);
    // The next DecodeMp3 call overwrites both pointers, so the arrays must be freed before it.
    delete[] left;
    delete[] right;
    // Damaged bytes decode to nothing, without a crash.
    std::vector<uint8_t> noise(5000);
    // A fixed pattern instead of random bytes, so that a failure can be repeated.
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t(i * 131 + (i >> 3));
    // Damage is no error: the call still returns 1 and hands out arrays that must be freed.
    EXPECT_EQ(1, writer.DecodeMp3(noise.data(), int(noise.size()), &left, &right, &samples));
    EXPECT_LT(samples, 1152 * 4);
    delete[] left;
    delete[] right;
    EXPECT_EQ(1, writer.UnloadLameDecoder());
    // Without a decoder both pointers come back null, so nothing is left to free.
    EXPECT_EQ(0, writer.DecodeMp3(mp3.data(), int(mp3.size()), &left, &right, &samples));

    // The destination grows by a second encoding; failures are reported.
    ASSERT_EQ(1, writer.EncodeFile(source.c_str(), mp3Path.c_str()));
    // Exactly double, because each EncodeFile call uses a fresh stream and the same input and
    // settings give the same bytes.
    EXPECT_EQ(2 * mp3.size(), ReadBytes(mp3Path).size());
    EXPECT_EQ(0, writer.EncodeFile(temp.File("missing.pcm").c_str(), temp.File("x.mp3").c_str()));
    EXPECT_EQ(0, writer.EncodeFile(source.c_str(), temp.File("no/such/folder/x.mp3").c_str()));
}
