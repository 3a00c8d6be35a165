// The engine's output modules: byte-exact file formats, the module lookup,
// the quantisers, and a decode to the WAVE module against a plain libmad
// decode written here.
#include "mp3engine/Mp3EngineInternal.h"

#include "ReUse/Audio/MP3/Mad/tests/Mp3TestFiles.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace {

using mp3test::Bytes;

// Runs start, optional configure, one play of the samples and finish.
Bytes RunModule(Mp3AudioOutput module, const std::string& path, int channels, unsigned rate, unsigned bits,
                std::vector<mad_fixed_t> left, std::vector<mad_fixed_t> right, AudioControl* configured = nullptr)
{
    AudioControl c;
    InitAudioControl(&c, MP3_AUDIO_START);
    c.path = path.c_str();
    // EXPECT is used throughout because gtest's ASSERT macros need a function that returns void.
    EXPECT_EQ(module(&c), 0);
    if (channels > 0) {
        InitAudioControl(&c, MP3_AUDIO_CONFIG);
        c.channels = unsigned(channels);
        c.speed = rate;
        c.precision = bits;
        EXPECT_EQ(module(&c), 0);
        // Hands back the control block after the call, since a module may answer with a format
        // other than the one requested.
        if (configured)
            *configured = c;
    }
    if (!left.empty()) {
        InitAudioControl(&c, MP3_AUDIO_PLAY);
        c.samples = unsigned(left.size());
        c.left = left.data();
        // A null right channel marks mono input.
        c.right = right.empty() ? nullptr : right.data();
        // Mode 0 rounds without dither, which makes the output bytes predictable from the samples.
        c.mode = 0;
        AudioClipStats stats;
        c.stats = &stats;
        EXPECT_EQ(module(&c), 0);
    }
    // The file is read only after this step, because until then it may still be open and
    // incomplete.
    InitAudioControl(&c, MP3_AUDIO_FINISH);
    EXPECT_EQ(module(&c), 0);
    return mp3test::Read(path);
}

constexpr mad_fixed_t kHalf = 0x08000000;    // 0.5 -> 16384
constexpr mad_fixed_t kQuarter = -0x04000000; // -0.25 -> -8192

TEST(EngineOutputFormats, WaveIsByteExact)
{
    testfiles::TempFolder folder("mp3out");
    const std::string path = (folder.Path() / "o.wav").string();
    const Bytes out = RunModule(WaveAudioOutput, path, 2, 44100, 16, {kHalf}, {kQuarter});
    // The RIFF size 40 is 4 for the form type, 24 for the format chunk, 8 for the data header and
    // 4 for the samples. The byte rate 0x0002B110 is 44100 * 2 channels * 2 bytes = 176400, stored
    // low byte first.
    const Bytes expected = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                            1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0,
                            'd', 'a', 't', 'a', 4, 0, 0, 0, 0x00, 0x40, 0x00, 0xE0};
    EXPECT_EQ(out, expected);
    // No configure: the default header and an empty data chunk.
    const Bytes empty = RunModule(WaveAudioOutput, path, 0, 0, 0, {}, {});
    ASSERT_EQ(empty.size(), 44u);
    // With no samples the RIFF size is 4 + 24 + 8 = 36.
    EXPECT_EQ(testfiles::I32At(empty, 4), 36);
    EXPECT_EQ(testfiles::I32At(empty, 40), 0);
    EXPECT_EQ(empty[22], 2);
    // Odd 8-bit mono data: a pad byte counted in RIFF but not in data.
    const Bytes odd = RunModule(WaveAudioOutput, path, 1, 8000, 8, {0, kHalf, kQuarter}, {});
    ASSERT_EQ(odd.size(), 44u + 3 + 1);
    EXPECT_EQ(testfiles::I32At(odd, 4), 4 + 24 + 8 + 3 + 1);
    EXPECT_EQ(testfiles::I32At(odd, 40), 3);
    // 8-bit WAVE samples are unsigned around 128: 0 gives 0x80, 0.5 gives 64 + 128 = 0xC0 and
    // -0.25 gives -32 + 128 = 0x60. The last zero is the pad byte.
    EXPECT_EQ(Bytes(odd.begin() + 44, odd.end()), (Bytes{0x80, 0xC0, 0x60, 0}));
}

TEST(EngineOutputFormats, AiffSndCddaAndHex)
{
    testfiles::TempFolder folder("mp3out");
    const std::string path = (folder.Path() / "o.out").string();
    const Bytes aiff = RunModule(AiffAudioOutput, path, 2, 44100, 16, {kHalf}, {kQuarter});
    // AIFF is big-endian. The form size 50 is 4 + 26 for COMM + 20 for SSND, whose own 12 covers 8
    // bytes of offset and block size plus 4 of samples. The rate is an 80-bit float: exponent
    // 0x400E less the bias 0x3FFF is 15, which makes the leading mantissa word 0xAC44 read as
    // 44100.
    const Bytes aiffExpected = {'F', 'O', 'R', 'M', 0, 0, 0, 50, 'A', 'I', 'F', 'F', 'C', 'O', 'M', 'M', 0, 0, 0, 18,
                                0, 2, 0, 0, 0, 1, 0, 16, 0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0,
                                'S', 'S', 'N', 'D', 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x00, 0xE0, 0x00};
    EXPECT_EQ(aiff, aiffExpected);

    AudioControl configured;
    const Bytes snd = RunModule(SndAudioOutput, path, 1, 8000, 16, {0, kHalf}, {}, &configured);
    // 16 bits were requested, but the module writes mu-law and reports the 8 bits it really uses.
    EXPECT_EQ(configured.precision, 8u);
    // The big-endian header gives a data offset of 24, 2 data bytes, encoding 1 for mu-law, a rate
    // of 0x1F40 = 8000 and one channel. Silence encodes as 0xFF.
    const Bytes sndExpected = {'.', 's', 'n', 'd', 0, 0, 0, 24, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0x1F, 0x40, 0, 0, 0, 1,
                               0xFF, FixedToMuLaw(kHalf)};
    EXPECT_EQ(snd, sndExpected);

    std::vector<mad_fixed_t> hundred(100, kHalf);
    const Bytes cdda = RunModule(CddaAudioOutput, path, 2, 22050, 8, hundred, hundred, &configured);
    // CD audio has one fixed format, so the requested 22050 Hz and 8 bits are overridden.
    EXPECT_EQ(configured.speed, 44100u);
    // Output is filled up to a whole sector of 588 stereo frames at 4 bytes each, 2352 bytes,
    // although only 100 frames were played.
    ASSERT_EQ(cdda.size(), 588u * 4);
    // Samples are stored high byte first, so 0x4000 starts with 0x40. Byte 399 is the low byte of
    // the last played sample.
    EXPECT_EQ(cdda[0], 0x40);
    EXPECT_EQ(cdda[399], 0x00);
    EXPECT_EQ(cdda[400], 0x00); // padding from frame 100 on

    const Bytes hex = RunModule(HexAudioOutput, path, 2, 44100, 16, {kHalf}, {kQuarter});
    // Each sample takes one line of hex digits with the channels in turn, so -8192 appears as
    // E000.
    EXPECT_EQ(std::string(hex.begin(), hex.end()), "# 2 channels, 44100 Hz, 16-bit samples\n4000\nE000\n");
}

TEST(EngineOutputFormats, FileModulesKeepTheirFirstFormat)
{
    testfiles::TempFolder folder("mp3out");
    const std::string path = (folder.Path() / "o.wav").string();
    AudioControl c;
    InitAudioControl(&c, MP3_AUDIO_START);
    c.path = path.c_str();
    ASSERT_EQ(WaveAudioOutput(&c), 0);
    InitAudioControl(&c, MP3_AUDIO_CONFIG);
    c.channels = 2, c.speed = 44100, c.precision = 16;
    ASSERT_EQ(WaveAudioOutput(&c), 0);
    InitAudioControl(&c, MP3_AUDIO_CONFIG);
    // A file has one header and so one format. The second request is accepted but answered with
    // the first format, which the caller must then deliver.
    c.channels = 1, c.speed = 22050, c.precision = 24;
    ASSERT_EQ(WaveAudioOutput(&c), 0);
    EXPECT_EQ(c.channels, 2u);
    EXPECT_EQ(c.speed, 44100u);
    EXPECT_EQ(c.precision, 16u);
    InitAudioControl(&c, MP3_AUDIO_FINISH);
    EXPECT_EQ(WaveAudioOutput(&c), 0);
}

TEST(EngineOutputModules, LookupByNameAndExtension)
{
    const struct {
        const char* path;
        Mp3AudioOutput module;
        const char* rest;
    } cases[] = {
        {"FILE.WAV", WaveAudioOutput, "FILE.WAV"}, {"wave:x", WaveAudioOutput, "x"}, {"AIFF:y.bin", AiffAudioOutput, "y.bin"},
        {"x:out", nullptr, "x:out"}, {"/dev/null", NullAudioOutput, "/dev/null"}, {"/dev/dsp", Win32AudioOutput, "/dev/dsp"},
        {"a.cdr", CddaAudioOutput, "a.cdr"}, {"a.au", SndAudioOutput, "a.au"}, {"a.txt", HexAudioOutput, "a.txt"},
        {"a.pcm", RawAudioOutput, "a.pcm"}, {"noext", nullptr, "noext"}, {"nul:z", NullAudioOutput, "z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The lookup edits the string in place: a known module name and its colon are cut off,
        // while a match by extension or device path leaves the text whole. Hence a fresh copy for
        // each row.
        std::string path = c.path;
        EXPECT_EQ(FindAudioOutput(&path), c.module);
        EXPECT_EQ(path, c.rest);
    }
    // With no path at all the lookup falls back to the sound device.
    EXPECT_EQ(FindAudioOutput(nullptr), &Win32AudioOutput);
}

TEST(EngineQuantisers, RoundingTable)
{
    const struct {
        unsigned bits;
        mad_fixed_t sample;
        int value;
        int clipped;
        int peakClipping;
    } cases[] = {
        {16, 0x0FFFE000, 32767, 0, 0}, {16, 0x0FFFFFFF, 32767, 1, 0x1000}, {16, -0x10000000, -32768, 0, 0},
        {16, 0x10000000, 32767, 1, 0x1001}, {8, 0x08000000, 64, 0, 0},      {24, kQuarter, -2097152, 0, 0},
        {16, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sample);
        AudioClipStats stats;
        // A 16-bit step is 2^13, and half a step, 0x1000, is added before the cut. 0x0FFFFFFF
        // therefore becomes 0x10000FFF, which is 0x1000 above the largest value and counts as
        // clipped. 0x0FFFE000 is exactly 32767 steps and stays in range.
        EXPECT_EQ(RoundSample(c.bits, c.sample, &stats), c.value);
        EXPECT_EQ(stats.clippedSamples, c.clipped);
        EXPECT_EQ(stats.peakClipping, c.peakClipping);
    }
    EXPECT_EQ(LinearToMuLaw(0), 0xFF);
    EXPECT_EQ(MuLawToLinear(0xFF), 0);
    // Bit 7 is masked out because mu-law has two zeros: 0x7F and 0xFF both decode to 0, and 0
    // encodes only as 0xFF.
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(LinearToMuLaw(MuLawToLinear(uint8_t(code))) & 0x7F, code & 0x7F) << code;
    // Dither keeps the average of a constant input exact below one step.
    DitherState state;
    // This is about 2330.17 steps of 16 bits. Plain rounding would return 2330 each time and miss
    // the average by 0.17, far outside the tolerance of 0.02.
    const mad_fixed_t constant = 0x01234567;
    double sum = 0;
    for (int i = 0; i < 20000; ++i)
        sum += DitherSample(16, constant, &state, nullptr);
    EXPECT_NEAR(sum / 20000, double(constant) / (1 << 13), 0.02);
}

// A plain libmad decode with the same rounding, written for the test.
std::vector<int16_t> PlainDecode(const Bytes& bytes, int* channels)
{
    std::vector<int16_t> out;
    Bytes data = bytes;
    // libmad needs guard bytes after the last frame before it will decode it.
    data.resize(data.size() + MAD_BUFFER_GUARD, 0);
    mad_stream stream;
    mad_frame frame;
    mad_synth synth;
    mad_stream_init(&stream);
    mad_frame_init(&frame);
    mad_synth_init(&synth);
    // The stream keeps pointers into data rather than a copy, so the vector must not change or go
    // away while decoding runs.
    mad_stream_buffer(&stream, data.data(), data.size());
    for (;;) {
        if (mad_frame_decode(&frame, &stream) == -1) {
            // A damaged or unsynchronised spot is skipped. Running out of input is not a
            // recoverable error, and that ends the loop.
            if (MAD_RECOVERABLE(stream.error))
                continue;
            break;
        }
        mad_synth_frame(&synth, &frame);
        *channels = synth.pcm.channels;
        for (unsigned i = 0; i < synth.pcm.length; ++i)
            for (unsigned ch = 0; ch < synth.pcm.channels; ++ch) {
                // Half of a 2^13 step is added so that the shift rounds to nearest: 0x08000000
                // gives 16384. The 64-bit type leaves room for the sum before clamping.
                int64_t s = int64_t(synth.pcm.samples[ch][i]) + (1 << 12);
                if (s >= MAD_F_ONE)
                    s = MAD_F_ONE - 1;
                if (s < -MAD_F_ONE)
                    s = -MAD_F_ONE;
                // The inner loop runs over channels, so samples come out interleaved as in the
                // WAVE data chunk.
                out.push_back(int16_t(s >> 13));
            }
    }
    mad_synth_finish(&synth);
    mad_frame_finish(&frame);
    mad_stream_finish(&stream);
    return out;
}

TEST(EngineDecode, RoundModeWaveEqualsAPlainLibmadDecode)
{
    testfiles::TempFolder folder("mp3out");
    const std::string mp3 = (folder.Path() / "in.mp3").string();
    // The info frame is turned off because the plain decoder would decode it as audio and its
    // output would then be longer than the engine's.
    ASSERT_TRUE(mp3test::MakeMp3(mp3, 3, {"-ac", "2", "-b:a", "160k", "-write_xing", "0", "-id3v2_version", "0"}));
    const std::string wav = (folder.Path() / "out.wav").string();
    std::vector<std::string> words = {"progfile", "-q", "-d", "-o", "wave:" + wav, mp3};
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    ASSERT_EQ(Mp3EnginePlay(int(words.size()), argv.data()), 0);
    const Bytes out = mp3test::Read(wav);
    int channels = 0;
    const auto expected = PlainDecode(mp3test::Read(mp3), &channels);
    ASSERT_EQ(channels, 2);
    // The header is 44 bytes and each sample takes two. This must hold before the memcmp below,
    // which would otherwise read past the shorter buffer.
    ASSERT_EQ(out.size(), 44 + expected.size() * 2);
    EXPECT_EQ(testfiles::I32At(out, 40), int32_t(expected.size() * 2));
    EXPECT_EQ(memcmp(out.data() + 44, expected.data(), expected.size() * 2), 0);
}

TEST(EngineDecode, PersistentStepsOverSplitBlocksEqualAPlainLibmadDecode)
{
    testfiles::TempFolder folder("mp3out");
    const std::string mp3 = (folder.Path() / "in.mp3").string();
    ASSERT_TRUE(mp3test::MakeMp3(mp3, 3, {"-ac", "2", "-b:a", "160k", "-write_xing", "0", "-id3v2_version", "0"}));
    const std::string wav = (folder.Path() / "out.wav").string();
    const Bytes bytes = mp3test::Read(mp3);

    Mp3PlayerState player;
    InitPlayerState(&player);
    // Rounding without dither, as in the plain decode, or the bytes could not match.
    player.output.mode = 0;
    player.output.command = WaveAudioOutput;
    AudioControl start;
    InitAudioControl(&start, MP3_AUDIO_START);
    start.path = wav.c_str();
    ASSERT_EQ(WaveAudioOutput(&start), 0);
    // The module was started by hand above, so the flag also keeps the first step from starting it
    // again.
    player.persistentStarted = true; // the release finishes the module
    // Blocks of 1000 bytes split most frames between two steps; the guard
    // bytes given last let the final frame decode.
    std::vector<Bytes> blocks;
    for (size_t at = 0; at < bytes.size(); at += 1000)
        blocks.emplace_back(bytes.begin() + long(at), bytes.begin() + long(std::min(at + 1000, bytes.size())));
    blocks.emplace_back(MAD_BUFFER_GUARD, 0);
    for (Bytes& block : blocks) {
        player.input.data = block.data();
        // Each step sees only its own block, so the player has to carry an unfinished frame over
        // to the next one.
        player.input.callerLength = int(block.size());
        ASSERT_EQ(StepPersistentDecoder(&player), 0);
    }
    // Must come before the file is read, because the module is finished here.
    FreePlayerState(&player);

    const Bytes out = mp3test::Read(wav);
    int channels = 0;
    const auto expected = PlainDecode(bytes, &channels);
    ASSERT_EQ(channels, 2);
    ASSERT_EQ(out.size(), 44 + expected.size() * 2);
    EXPECT_EQ(memcmp(out.data() + 44, expected.data(), expected.size() * 2), 0);
}

TEST(EngineDecode, VerboseRunShowsTagsStatusAndSummary)
{
    testfiles::TempFolder folder("mp3out");
    const std::string mp3 = (folder.Path() / "vbr.mp3").string();
    ASSERT_TRUE(mp3test::MakeMp3(mp3, 3, {"-q:a", "5", "-metadata", "title=Clip Title"}));
    // The "null:" module discards the audio, so the run is judged by its messages alone.
    std::vector<std::string> words = {"progfile", "-v", "-o", "null:", mp3};
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    // Capture has to begin before the run and end before the checks, which search the collected
    // text and print it on failure.
    testing::internal::CaptureStderr();
    const int result = Mp3EnginePlayLast(int(words.size()), argv.data());
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 0);
    EXPECT_NE(text.find("Title: Clip Title"), std::string::npos) << text;
    EXPECT_NE(text.find("Layer III"), std::string::npos) << text;
    EXPECT_NE(text.find("frames decoded"), std::string::npos) << text;
}

} // namespace
