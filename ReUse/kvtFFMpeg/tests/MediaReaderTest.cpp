// The media reader over clips made with Debian's ffmpeg tool: every picture
// of several containers and codecs against the tool's own conversion, seeks,
// the black-picture skip, sound pieces against the tool's samples, damaged
// and missing files, and readers on several threads.
#include "EngineTestSupport.h"
#include "MediaFixtures.h"
#include "ProbeSupport.h"

#include "ReUse/kvtFFMpeg/MediaReader.h"

#include "Platform/GdiPlus/GdiPlus.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

namespace {

using namespace enginetest;

// Each test opens short clips made by the ffmpeg tool in a CMediaReader and compares what comes
// out with a second answer: the tool's own decoding, or a number built into the picture. Clips
// makes the files once, and SharedClips hands them to the tests. Pictures travel from GrabFrame
// through PixelsOf to Compare or ReaderPsnr, or through GreyIndex, which turns a grey level back
// into a picture number. Sound travels from ExtractAudioToWav through repeated ReadAudio calls,
// which ReadSound joins into one byte string. Bitmaps and sound buffers that the reader returns
// belong to the caller, so each test frees them.
constexpr const char* kPattern = "testsrc2=s=320x240:r=25:d=2,drawbox=x=0:y=0:w=iw:h=12:color=red:t=fill";

// Holds the paths of the test clips. The constructor makes them in one go, so a test can name a
// clip without knowing how it was encoded.
struct Clips {
    FixtureFolder folder{"reader"};
    struct Decode {
        std::string name, path;
    };
    // Clips that all show the same 320x240 test pattern, so one set of checks fits every entry.
    std::vector<Decode> decode;
    std::string greyWithSound, blackStart, allBlack;
    std::string wav, mp3, aac, monoWav;
    Clips()
    {
        // Encodes the pattern with the given codec options and records the result in decode. The
        // options must stand between the input and the output name, because ffmpeg applies options
        // to the next file on its command line. At 25 pictures a second for 2 s each clip has 50
        // pictures.
        auto video = [&](const std::string& name, std::vector<std::string> codec) {
            std::vector<std::string> args = {"-f", "lavfi", "-i", kPattern};
            args.insert(args.end(), codec.begin(), codec.end());
            args.push_back(folder / name);
            MakeCached(args);
            decode.push_back({name, folder / name});
        };
        // Must stay the first entry: the seek test takes decode.front(). With B-frames the packets
        // are stored in another order than the pictures are shown, which makes a seek harder to
        // get right.
        video("bframes.mp4", {"-c:v", "libx264", "-bf", "3", "-pix_fmt", "yuv420p"});
        video("mpeg4.avi", {"-c:v", "mpeg4", "-q:v", "2"});
        video("h264.mkv", {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
        video("mpeg2.ts", {"-c:v", "mpeg2video", "-q:v", "2"});
        video("mjpeg.mov", {"-c:v", "mjpeg", "-pix_fmt", "yuvj422p", "-q:v", "2"});
        video("yuv444.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv444p"});
        // Raw grey without colour planes; the colour check below tells this clip by the word
        // "gray" in its name.
        video("gray.nut", {"-c:v", "rawvideo", "-pix_fmt", "gray"});

        greyWithSound = folder / "grey.mp4";
        // Picture N is filled with grey 4*N, so the last one, 49, has level 196 and still fits a
        // byte. Any picture can then be recognised from a single pixel, even after lossy coding.
        // The sine source is mono and becomes stream 1.
        MakeCached({"-f", "lavfi", "-i", "color=black:s=320x240:r=25:d=2,format=gbrp,geq=r='4*N':g='4*N':b='4*N'",
                   "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-c:v", "libx264",
                   "-crf", "10", "-pix_fmt", "yuv420p", "-c:a", "aac", greyWithSound});
        blackStart = folder / "blackstart.mp4";
        // Pictures 0 to 9 are black and the rest follow the same 4*N rule, so the first one that
        // is not black is picture 10 with level 40.
        MakeCached({"-f", "lavfi", "-i",
                   "color=black:s=160x120:r=25:d=1,format=gbrp,geq=r='if(lt(N,10),0,4*N)':g='if(lt(N,10),0,4*N)':"
                   "b='if(lt(N,10),0,4*N)'",
                   "-c:v", "libx264", "-crf", "10", "-pix_fmt", "yuv420p", blackStart});
        // 0.6 s at 25 a second gives 15 pictures, all black, so a reader that skips black ones
        // runs to the end of the file.
        allBlack = folder / "black.mp4";
        MakeCached({"-f", "lavfi", "-i", "color=black:s=160x120:r=25:d=0.6", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                   allBlack});

        // Five seconds of one tone in three encodings. The PCM copy is lossless and allows an
        // exact comparison, while MP3 and AAC go through a decoder first.
        const std::string tone = "sine=frequency=440:sample_rate=44100:duration=5";
        wav = folder / "tone.wav";
        MakeCached({"-f", "lavfi", "-i", tone, "-ac", "2", "-c:a", "pcm_s16le", wav});
        mp3 = folder / "tone.mp3";
        MakeCached({"-f", "lavfi", "-i", tone, "-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k", mp3});
        aac = folder / "tone.m4a";
        MakeCached({"-f", "lavfi", "-i", tone, "-ac", "2", "-c:a", "aac", "-b:a", "128k", aac});
        monoWav = folder / "mono.wav";
        // The rate and channel count differ from the other sound files, so a reader that forced
        // 44100 Hz stereo on it would be noticed.
        MakeCached({"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=22050:duration=2", "-c:a", "pcm_s16le",
                   monoWav});
    }
};

Clips& SharedClips()
{
    // Built on the first call and kept until the program ends. The first call comes from a test
    // body, after SetUp has found the tool, so nothing is encoded when the tests are skipped.
    static Clips clips;
    return clips;
}

class MediaReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps googletest from running the test body, so the bodies can rely on
        // the tool and the libraries.
        if (!HaveFFmpegTool() || !LibrariesReady())
            GTEST_SKIP() << "needs Debian's ffmpeg tool and the FFmpeg libraries";
    }
};

// BGRA bytes of a bitmap, rows top-down.
std::vector<uint8_t> PixelsOf(Gdiplus::Bitmap* bitmap)
{
    const int w = static_cast<int>(bitmap->GetWidth()), h = static_cast<int>(bitmap->GetHeight());
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    Gdiplus::Rect whole(0, 0, w, h);
    Gdiplus::BitmapData data{};
    // A failed lock gives an empty vector. Compare and ReaderPsnr treat its size as a mismatch, so
    // the failure shows up as a bad picture.
    if (bitmap->LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return {};
    // Rows are copied one by one because Stride, the distance between rows in memory, need not
    // equal w * 4.
    for (int y = 0; y < h; ++y)
        std::memcpy(&out[static_cast<size_t>(y) * w * 4], static_cast<uint8_t*>(data.Scan0) + y * data.Stride,
                    static_cast<size_t>(w) * 4);
    bitmap->UnlockBits(&data);
    return out;
}

// The tool's pictures of a clip, each width x height x 4 BGRA bytes.
std::vector<std::string> ToolPictures(const std::string& clip, int width, int height)
{
    // With passthrough the tool neither repeats nor drops pictures to keep a constant rate;
    // otherwise its list would not line up with the reader's, index by index.
    const std::string all = ProgramOutput(
        {"ffmpeg", "-v", "error", "-i", clip, "-map", "0:v:0", "-vsync", "passthrough", "-f", "rawvideo", "-pix_fmt",
         "bgra", "-"});
    const size_t size = static_cast<size_t>(width) * height * 4;
    std::vector<std::string> pictures;
    // One 320x240 picture takes 307200 bytes. An incomplete picture at the end of the output is
    // left out.
    for (size_t at = 0; at + size <= all.size(); at += size)
        pictures.push_back(all.substr(at, size));
    return pictures;
}

int ProbedFrameCount(const std::string& clip)
{
    const std::string out = ProgramOutput({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                           "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", clip});
    // If the tool prints nothing, atoi gives 0, and the count comparison in the test fails.
    return std::atoi(out.c_str());
}

struct Difference {
    double mean = 0;
    int worst = 0;
};

// Gives the mean and the largest difference over blue, green and red. Alpha is left out of the
// comparison.
Difference Compare(const std::vector<uint8_t>& got, const std::string& want)
{
    Difference d;
    // Sizes that differ cannot be compared byte by byte; these values exceed both limits of the
    // caller.
    if (got.size() != want.size())
        return {1e9, 255};
    int64_t sum = 0, count = 0;
    for (size_t i = 0; i < got.size(); i += 4)
        for (size_t c = 0; c < 3; ++c) {
            const int diff = std::abs(int(got[i + c]) - int(static_cast<uint8_t>(want[i + c])));
            sum += diff;
            ++count;
            d.worst = std::max(d.worst, diff);
        }
    d.mean = count ? static_cast<double>(sum) / count : 0;
    return d;
}

// Peak signal-to-noise ratio in decibels over the three colour channels; higher is closer. If
// every channel is off by 4, the mean square is 16 and the result 10 * log10(65025 / 16) = 36.1;
// off by 5 it is 34.2. The limit of 35 used by the seek test lies between the two.
double ReaderPsnr(const std::vector<uint8_t>& got, const std::string& want)
{
    if (got.size() != want.size() || got.empty())
        return 0;
    double squares = 0;
    size_t count = 0;
    for (size_t i = 0; i < got.size(); i += 4)
        for (size_t c = 0; c < 3; ++c) {
            const double diff = double(got[i + c]) - double(static_cast<uint8_t>(want[i + c]));
            squares += diff * diff;
            ++count;
        }
    const double mse = squares / count;
    // Equal pictures would divide by zero, so they get 99, above every limit used here.
    return mse <= 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Grabs with the skip off until no bitmap comes; the pixels of each picture.
std::vector<std::vector<uint8_t>> GrabAll(CMediaReader& reader, int stream)
{
    std::vector<std::vector<uint8_t>> pictures;
    // The bound keeps a reader that never reports its end from hanging the test; the clips used
    // have 50 pictures.
    for (int i = 0; i < 10000; ++i) {
        Gdiplus::Bitmap* bitmap = nullptr;
        const int ret = reader.GrabFrame(stream, &bitmap, 0);
        std::unique_ptr<Gdiplus::Bitmap> owned(bitmap);
        if (!bitmap) {
            // The end of the file is a null bitmap with a result that is not negative. A negative
            // result means that decoding failed before the end.
            EXPECT_GE(ret, 0);
            break;
        }
        pictures.push_back(PixelsOf(bitmap));
    }
    return pictures;
}

TEST_F(MediaReaderTest, EveryPictureOfEachFormatMatchesTheTool)
{
    for (const Clips::Decode& clip : SharedClips().decode) {
        SCOPED_TRACE(clip.name);
        CMediaReader reader;
        reader.InitFFmpeg("");
        ASSERT_EQ(reader.Open(clip.path.c_str()), 1);
        const int stream = reader.GetFirstVideoStream();
        ASSERT_GE(stream, 0);
        EXPECT_EQ(reader.GetStreamWidth(stream), 320);
        EXPECT_EQ(reader.GetStreamHeight(stream), 240);
        const auto pictures = GrabAll(reader, stream);
        const auto tool = ToolPictures(clip.path, 320, 240);
        // The count comes from ffprobe as well, so it does not rest on the raw output being cut
        // into pictures correctly.
        EXPECT_EQ(static_cast<int>(pictures.size()), ProbedFrameCount(clip.path));
        ASSERT_EQ(pictures.size(), tool.size());
        for (size_t i = 0; i < pictures.size(); ++i) {
            // Small differences are allowed, since two conversions from YUV to BGRA may round
            // differently. The mean catches a shift of the whole picture, the worst value a local
            // fault such as a broken block.
            const Difference d = Compare(pictures[i], tool[i]);
            ASSERT_LE(d.mean, 1.5) << "picture " << i;
            ASSERT_LE(d.worst, 8) << "picture " << i;
        }
        // The red band of the top rows is on top (BGRA: red high, blue low;
        // in grey the luma of red).
        ASSERT_FALSE(pictures.empty());
        const std::vector<uint8_t>& first = pictures.front();
        // Row 4, column 160, 4 bytes a pixel: byte 5760. Row 4 lies inside the 12-row band, so a
        // picture delivered upside down would show the test pattern here instead of red.
        const size_t topMiddle = (4 * 320 + 160) * 4;
        if (clip.name.find("gray") == std::string::npos) {
            EXPECT_GT(first[topMiddle + 2], 200);
            EXPECT_LT(first[topMiddle + 0], 60);
        } else {
            // Red has luma 16 + 0.299 * 219 = 81.5 in the limited video range.
            EXPECT_NEAR(first[topMiddle + 2], 81, 8);
        }
        // The grab that returned no bitmap must have left the end flag set.
        EXPECT_EQ(reader.IsEndOfFile(), 1);
        EXPECT_EQ(reader.Close(), -1);
    }
}

TEST_F(MediaReaderTest, SeeksLandOnTheFirstPictureAtTheTarget)
{
    const std::string& clip = SharedClips().decode.front().path; // H.264 with B-frames, 50 pictures
    const auto tool = ToolPictures(clip, 320, 240);
    ASSERT_EQ(tool.size(), 50u);
    struct Case {
        double ms;
        int picture; // -1: none
    } cases[] = {{0, 0}, {40, 1}, {1000, 25}, {1960, 49}, {5000, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        CMediaReader reader;
        ASSERT_EQ(reader.Open(clip.c_str()), 1);
        // The seek reports success even for 5000 ms; that there is nothing left only shows in the
        // next grab.
        EXPECT_EQ(reader.Seek(c.ms), 1);
        Gdiplus::Bitmap* bitmap = nullptr;
        EXPECT_GE(reader.GrabFrame(0, &bitmap, 0), 0);
        std::unique_ptr<Gdiplus::Bitmap> owned(bitmap);
        if (c.picture < 0) {
            EXPECT_EQ(bitmap, nullptr);
            continue;
        }
        ASSERT_NE(bitmap, nullptr);
        const auto pixels = PixelsOf(bitmap);
        EXPECT_GE(ReaderPsnr(pixels, tool[c.picture]), 35.0);
        // And no other picture matches better.
        int best = -1;
        double bestPsnr = -1;
        // Neighbouring pictures of the pattern look much alike and could also pass 35 dB. Taking
        // the best of all 50 shows a seek that is off by one.
        for (size_t i = 0; i < tool.size(); ++i)
            if (double p = ReaderPsnr(pixels, tool[i]); p > bestPsnr)
                bestPsnr = p, best = static_cast<int>(i);
        EXPECT_EQ(best, c.picture);
    }

    // Read to the end, then back: pictures come again.
    CMediaReader reader;
    ASSERT_EQ(reader.Open(clip.c_str()), 1);
    // Runs the decoder to its end first, since seeking back from there also has to clear the end
    // state.
    EXPECT_EQ(GrabAll(reader, 0).size(), 50u);
    EXPECT_EQ(reader.Seek(500), 1);
    EXPECT_EQ(reader.IsEndOfFile(), 0);
    Gdiplus::Bitmap* bitmap = nullptr;
    reader.GrabFrame(0, &bitmap, 0);
    std::unique_ptr<Gdiplus::Bitmap> owned(bitmap);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_GE(ReaderPsnr(PixelsOf(bitmap), tool[13]), 35.0); // 500 ms lies between pictures 12 and 13
    // Without an open file a seek reports it.
    CMediaReader closed;
    EXPECT_EQ(closed.Seek(100), -1);
}

// The grey level of a grabbed picture tells its index (4 per picture).
int GreyIndex(Gdiplus::Bitmap* bitmap)
{
    if (!bitmap)
        return -1;
    Gdiplus::Color colour;
    bitmap->GetPixel(bitmap->GetWidth() / 2, bitmap->GetHeight() / 2, &colour);
    // Rounding absorbs a coding error of one level: 39, 40 and 41 all give 10. A missing bitmap
    // gives -1, which no real picture can give.
    return static_cast<int>(std::lround(colour.GetR() / 4.0));
}

TEST_F(MediaReaderTest, BlackSkipPassesOverBlackPicturesAndEndsOnAnAllBlackFile)
{
    struct Case {
        std::string clip;
        int skip;
        int expected;
    } cases[] = {{SharedClips().blackStart, 1, 10}, {SharedClips().blackStart, 0, 0}, {SharedClips().allBlack, 1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip + " skip " + std::to_string(c.skip));
        CMediaReader reader;
        ASSERT_EQ(reader.Open(c.clip.c_str()), 1);
        Gdiplus::Bitmap* bitmap = nullptr;
        // Running out of pictures while skipping is not an error, so the result must not be
        // negative in the all-black case either.
        EXPECT_GE(reader.GrabFrame(0, &bitmap, c.skip), 0);
        std::unique_ptr<Gdiplus::Bitmap> owned(bitmap);
        EXPECT_EQ(GreyIndex(bitmap), c.expected);
    }
}

TEST_F(MediaReaderTest, StreamValuesOfAClipWithSound)
{
    CMediaReader reader;
    ASSERT_EQ(reader.Open(SharedClips().greyWithSound.c_str()), 1);
    EXPECT_EQ(reader.GetStreamCount(), 2);
    EXPECT_EQ(reader.GetFirstVideoStream(), 0);
    EXPECT_EQ(reader.GetFirstAudioStream(), 1);
    EXPECT_EQ(reader.GetFirstSubtitleStream(), -1);
    EXPECT_EQ(reader.CountVideoStreams(), 1);
    EXPECT_EQ(reader.GetStreamSampleRate(1), 44100);
    EXPECT_EQ(reader.GetStreamChannels(1), 1);
    EXPECT_EQ(reader.GetStreamRawBitRate(1), 44100 * 8);
    // The tolerance is the length of one picture, 40 ms.
    EXPECT_NEAR(static_cast<double>(reader.GetStreamDurationMs(0)), 2000, 40);
    // The name is a new array that the caller must free with delete[], hence the array form of
    // unique_ptr.
    std::unique_ptr<char[]> codec(reader.GetStreamCodecName(0));
    ASSERT_NE(codec, nullptr);
    EXPECT_STREQ(codec.get(), "h264");
    // The clip has streams 0 and 1, so these are the nearest indexes outside on both sides. The
    // getters do not share one failure value: some give -1, others 0 or null.
    for (int outside : {-1, 2}) {
        EXPECT_EQ(reader.GetStreamWidth(outside), -1);
        EXPECT_EQ(reader.GetStreamHeight(outside), 0);
        EXPECT_EQ(reader.GetStreamStartLow(outside), -1);
        EXPECT_EQ(reader.GetStreamCodecName(outside), nullptr);
        EXPECT_EQ(reader.GetStreamDurationMs(outside), 0);
    }
    EXPECT_STREQ(reader.GetVersion(), "6.4.0.1");
    const int64_t size = static_cast<int64_t>(std::filesystem::file_size(SharedClips().greyWithSound));
    // The size comes in two 16-bit halves. A file of 70000 bytes would give 4464 low and 1 high,
    // and 4464 + 65536 is 70000 again.
    EXPECT_EQ(reader.GetFileSizeLow() | (reader.GetFileSizeHigh() << 16), size & 0xFFFFFFFF);

    // Grabbing an audio stream gives no picture and no error (on a reader
    // of its own: the video packets it passes are dropped).
    Gdiplus::Bitmap* bitmap = nullptr;
    {
        CMediaReader sound;
        ASSERT_EQ(sound.Open(SharedClips().greyWithSound.c_str()), 1);
        EXPECT_EQ(sound.GrabFrame(1, &bitmap, 0), 0);
        EXPECT_EQ(bitmap, nullptr);
        EXPECT_EQ(sound.GrabFrame(1, &bitmap, 1), 0);
        EXPECT_EQ(bitmap, nullptr);
        // The grabs looked for a picture in the sound stream until the file ran out.
        EXPECT_EQ(sound.IsEndOfFile(), 1);
    }
    reader.GrabFrame(0, &bitmap, 0);
    std::unique_ptr<Gdiplus::Bitmap> owned(bitmap);
    // Index 0 shows that this reader still stood at the start, untouched by the other one.
    EXPECT_EQ(GreyIndex(bitmap), 0);
    // A picture handle and its bitmap file.
    EXPECT_EQ(reader.GrabCurrentPicture(0), 1);
    TempFolder folder("readerbmp");
    EXPECT_EQ(reader.SavePictureBmp((folder / "p.bmp").c_str()), 1);
    // 76800 bytes would be one byte a pixel; a file that held only headers would stay far below.
    EXPECT_GT(std::filesystem::file_size(folder / "p.bmp"), 320u * 240u);
    EXPECT_EQ(reader.SaveFrameJpeg((folder / "p.jpg").c_str()), 1);
    EXPECT_TRUE(std::filesystem::exists(folder / "p.jpg"));
}

TEST_F(MediaReaderTest, SecondOpenReplacesTheFirstFile)
{
    CMediaReader reader;
    ASSERT_EQ(reader.Open(SharedClips().allBlack.c_str()), 1);
    // Opened without a Close in between. The first clip has one stream and this one two, so the
    // count of 2 below shows that the old streams are gone.
    ASSERT_EQ(reader.Open(SharedClips().greyWithSound.c_str()), 1);
    EXPECT_STREQ(reader.GetFileName(), SharedClips().greyWithSound.c_str());
    EXPECT_EQ(reader.GetStreamCount(), 2);
    reader.Close();
    EXPECT_EQ(reader.GetStreamCount(), 0);
    Gdiplus::Bitmap* bitmap = nullptr;
    // After Close a grab has to fail with a negative result, unlike the end of a file.
    EXPECT_LT(reader.GrabFrame(0, &bitmap, 0), 0);
    EXPECT_EQ(bitmap, nullptr);
}

// Every piece of a sound conversion, joined.
struct Sound {
    std::string bytes;
    int pieces = 0;
    // Result of the latest ReadAudio call; after the loop it is that of the call which gave no
    // buffer.
    int lastResult = 0;
    int64_t milliseconds = 0;
    bool headerInFirst = false;
};

Sound ReadSound(const std::string& file, int rate, int channels, std::string* tempName = nullptr)
{
    Sound out;
    CMediaReader reader;
    // A failed conversion leaves the result empty, with no pieces and no bytes.
    if (reader.ExtractAudioToWav(file.c_str(), nullptr, rate, channels) != 1)
        return out;
    // The name has to be read before DeleteTempWav; the caller uses it to check that the file is
    // gone.
    if (tempName)
        *tempName = reader.GetTempWavName();
    for (int i = 0; i < 100; ++i) {
        uint8_t* buffer = nullptr;
        int bytes = 0;
        int64_t ms = 0;
        // Each call continues where the one before stopped. A null buffer ends the sound, and the
        // 100 turns are only a guard against a reader that never ends.
        out.lastResult = reader.ReadAudio(0, 0, 1000000, 0, &buffer, &bytes, &ms);
        if (!buffer)
            break;
        std::unique_ptr<uint8_t[]> owned(buffer);
        // The pieces should be bare samples. If the header of the temporary WAV file came along,
        // it would shift every later comparison.
        if (i == 0)
            out.headerInFirst = bytes >= 4 && std::memcmp(buffer, "RIFF", 4) == 0;
        out.bytes.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(bytes));
        out.milliseconds += ms;
        ++out.pieces;
    }
    reader.DeleteTempWav();
    return out;
}

int WorstSampleDifference(const std::string& a, const std::string& b)
{
    int worst = 0;
    // Walks the 16-bit samples both strings have in common, so the caller has to compare the
    // lengths itself. The bytes are copied with memcpy because a string's data need not be aligned
    // for int16_t.
    for (size_t i = 0; i + 1 < std::min(a.size(), b.size()); i += 2) {
        int16_t x, y;
        std::memcpy(&x, a.data() + i, 2);
        std::memcpy(&y, b.data() + i, 2);
        // The subtraction is done in int, so even -32768 against 32767 does not overflow.
        worst = std::max(worst, std::abs(x - y));
    }
    return worst;
}

TEST_F(MediaReaderTest, SoundPiecesJoinToTheToolsSamples)
{
    struct Case {
        std::string file;
        int rate, channels;
        std::vector<std::string> toolFormat;
        // Largest difference allowed in a sample: PCM has to come through unchanged, while decoded
        // MP3 and AAC may differ by one step of rounding.
        int tolerance;
    } cases[] = {
        {SharedClips().wav, 44100, 2, {"-ar", "44100", "-ac", "2"}, 0},
        {SharedClips().mp3, 44100, 2, {"-ar", "44100", "-ac", "2"}, 1},
        {SharedClips().aac, 44100, 2, {"-ar", "44100", "-ac", "2"}, 1},
        {SharedClips().monoWav, 0, 0, {}, 0}, // the file's own rate and channels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string tempName;
        const Sound got = ReadSound(c.file, c.rate, c.channels, &tempName);
        std::vector<std::string> command = {"ffmpeg", "-v", "error", "-i", c.file, "-f", "s16le"};
        command.insert(command.end(), c.toolFormat.begin(), c.toolFormat.end());
        command.push_back("-");
        const std::string want = ProgramOutput(command);
        ASSERT_FALSE(want.empty());
        // At least one piece for each second of sound: the tones last 5 s, the mono file, which is
        // the case with rate 0, lasts 2 s.
        EXPECT_GE(got.pieces, c.rate ? 5 : 2);
        EXPECT_FALSE(got.headerInFirst);
        // The loop must have stopped at the real end, not at a read error that happened to give no
        // buffer.
        EXPECT_EQ(got.lastResult, AVERROR_EOF);
        ASSERT_EQ(got.bytes.size(), want.size());
        EXPECT_LE(WorstSampleDifference(got.bytes, want), c.tolerance);
        if (c.tolerance == 0) {
            // Compared as a bool, so a failure does not print hundreds of kilobytes of samples.
            EXPECT_TRUE(got.bytes == want);
        }
        EXPECT_FALSE(tempName.empty());
        EXPECT_FALSE(std::filesystem::exists(tempName));
    }
}

TEST_F(MediaReaderTest, SoundReaderSeeksBeforeReading)
{
    // As the play clock's audio thread does: the conversion, a seek to the
    // clip position, then the pieces.
    for (const std::string& file : {SharedClips().wav, SharedClips().mp3}) {
        SCOPED_TRACE(file);
        CMediaReader reader;
        ASSERT_EQ(reader.ExtractAudioToWav(file.c_str(), nullptr, 44100, 2), 1);
        // The seek has to follow the conversion, which is what gives the reader a sound to move
        // in. The target is 2 s into a clip of 5 s.
        EXPECT_EQ(reader.Seek(2000), 1);
        std::string bytes;
        // A second of 44100 Hz stereo with 16-bit samples is 44100 * 4 = 176400 bytes, so 3 s are
        // 529200. The allowed 0.06 s is about 10600 bytes.
        for (int i = 0; i < 20; ++i) {
            uint8_t* buffer = nullptr;
            int size = 0;
            reader.ReadAudio(0, 0, 1000000, 0, &buffer, &size, nullptr);
            if (!buffer)
                break;
            bytes.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(size));
            delete[] buffer;
        }
        // About 3 s remain (whole packets around the target).
        EXPECT_NEAR(static_cast<double>(bytes.size()) / (44100 * 4), 3.0, 0.06);
    }
}

TEST_F(MediaReaderTest, SoundFailuresAndTemporaryNames)
{
    // A file without sound, and one that is missing: failure, no temporary file.
    for (const std::string& file : {SharedClips().allBlack, SharedClips().folder / "missing.mp3"}) {
        CMediaReader reader;
        EXPECT_EQ(reader.ExtractAudioToWav(file.c_str(), nullptr, 44100, 2), 0) << file;
        EXPECT_STREQ(reader.GetTempWavName(), "");
        uint8_t* buffer = nullptr;
        int bytes = 0;
        EXPECT_LT(reader.ReadAudio(0, 0, 1000000, 0, &buffer, &bytes, nullptr), 0);
        EXPECT_EQ(buffer, nullptr);
    }
    // Two readers started at once get different temporary files; the
    // destructor removes a file that DeleteTempWav was not called for.
    std::string first, second;
    {
        CMediaReader a, b;
        ASSERT_EQ(a.ExtractAudioToWav(SharedClips().wav.c_str(), nullptr, 44100, 2), 1);
        ASSERT_EQ(b.ExtractAudioToWav(SharedClips().wav.c_str(), nullptr, 44100, 2), 1);
        first = a.GetTempWavName();
        second = b.GetTempWavName();
        // With a shared name one reader would overwrite, or delete, the sound the other is still
        // playing.
        EXPECT_NE(first, second);
        uint8_t* buffer = nullptr;
        int bytes = 0;
        // One reader has begun to read and the other has not, so the destructor is tried in both
        // states.
        a.ReadAudio(0, 0, 500000, 0, &buffer, &bytes, nullptr);
        delete[] buffer;
        EXPECT_TRUE(std::filesystem::exists(first));
    }
    // Both readers have been destroyed at the end of the block above.
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(second));
}

TEST_F(MediaReaderTest, DamagedAndMissingFilesFailWithoutHarm)
{
    TempFolder folder("damaged");
    std::ifstream in(SharedClips().greyWithSound, std::ios::binary);
    std::string clip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto write = [&](const std::string& name, const std::string& bytes) {
        // The unnamed stream closes its file at the end of this statement, so the bytes are on
        // disk before the path is handed to a reader.
        std::ofstream(folder / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return folder / name;
    };
    std::string damagedMoov = clip;
    const size_t moov = damagedMoov.find("moov");
    ASSERT_NE(moov, std::string::npos);
    // Inverts every seventh byte from 40 to 399 after the name of the moov box, which holds the
    // clip's index. The name and the first fields stay whole, so the parser enters the box and
    // meets the damage inside.
    for (size_t i = moov + 40; i < std::min(damagedMoov.size(), moov + 400); i += 7)
        damagedMoov[i] = static_cast<char>(0xFF ^ damagedMoov[i]);

    struct Case {
        std::string name, path;
        // Where this is false, opening may succeed or fail; the test then only asks that the calls
        // below return.
        bool mustFail;
    } cases[] = {
        {"missing", folder / "missing.mp4", true},
        {"empty", write("empty.mp4", ""), true},
        {"text", write("text.mp4", "This is a text file, not a film.\n"), true},
        {"first 30%", write("head.mp4", clip.substr(0, clip.size() * 3 / 10)), false},
        {"damaged moov", write("moov.mp4", damagedMoov), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMediaReader reader;
        const int opened = reader.Open(c.path.c_str());
        if (c.mustFail) {
            EXPECT_EQ(opened, 0);
            EXPECT_EQ(reader.GetStreamCount(), 0);
            EXPECT_EQ(reader.Seek(500), -1);
        }
        // The grabs are made even when Open failed, since callers may not check its result. The
        // middle turn has the black skip on, which takes another path through the reader.
        for (int i = 0; i < 3; ++i) {
            Gdiplus::Bitmap* bitmap = nullptr;
            reader.GrabFrame(0, &bitmap, i == 1);
            delete bitmap;
        }
        reader.Seek(1000);
        Gdiplus::Bitmap* bitmap = nullptr;
        reader.GrabFrame(0, &bitmap, 1);
        delete bitmap;
        reader.GetStreamDurationMs(0);
        reader.Close();
        CMediaReader sound;
        // Damaged input may still yield some sound, so a piece is read only if the conversion
        // worked.
        if (sound.ExtractAudioToWav(c.path.c_str(), nullptr, 44100, 2) == 1) {
            uint8_t* buffer = nullptr;
            int bytes = 0;
            sound.ReadAudio(0, 0, 1000000, 0, &buffer, &bytes, nullptr);
            delete[] buffer;
        }
        sound.DeleteTempWav();
        // The size getters never create the file.
        CMediaReader sizes;
        sizes.Open(c.path.c_str());
        // The low half must be 0 just when the file is missing or empty. The order around ||
        // matters: is_empty throws for a path that does not exist.
        EXPECT_EQ(sizes.GetFileSizeLow() == 0, !std::filesystem::exists(c.path) || std::filesystem::is_empty(c.path));
    }
    // Checked after all the calls, so it covers opening, converting and asking for the size.
    EXPECT_FALSE(std::filesystem::exists(folder / "missing.mp4"));
}

// A 16-bit mono PCM file claiming the rate in its header, with 4000 samples.
std::string MonoWav(uint32_t rate)
{
    std::string bytes;
    // Writes the low bytes of a value, lowest first, as WAV files need: 48000 is 0xBB80 and
    // becomes 80 BB 00 00.
    auto put = [&](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    const uint32_t data = 8000;
    bytes += "RIFF";
    // The RIFF size leaves out its own 8 bytes: 36 bytes of remaining header plus 8000 of data,
    // for a file of 8044.
    put(36 + data, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2); // PCM
    put(1, 2); // one channel
    put(rate, 4);
    // Bytes a second: the rate times 2 bytes for the single channel. It follows the claimed rate,
    // so the header does not contradict itself.
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    bytes += "data";
    put(data, 4);
    // A sine of amplitude 8000. The casts through int16_t and uint16_t keep the two's complement
    // form of negative samples, of which put writes the low two bytes.
    for (uint32_t i = 0; i < data / 2; ++i)
        put(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.05))), 2);
    return bytes;
}

TEST_F(MediaReaderTest, SoundOfAnImpossibleRateIsRefusedBeforeTheResampler)
{
    // A damaged header's rate would make the resampler's filter bank grow
    // with the ratio of the rates (hundreds of megabytes); rates up to
    // 768 kHz are taken.
    TempFolder folder("rates");
    const struct {
        uint32_t rate;
        int result;
    } cases[] = {{48000, 1}, {768000, 1}, {768001, 0}, {134225728, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        const std::string path = folder / ("rate" + std::to_string(c.rate) + ".wav");
        const std::string bytes = MonoWav(c.rate);
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        CMediaReader sound;
        EXPECT_EQ(sound.ExtractAudioToWav(path.c_str(), nullptr, 22050, 1), c.result);
        // A refused file must not leave the name of a temporary file behind.
        if (c.result == 0) {
            EXPECT_STREQ(sound.GetTempWavName(), "");
        }
        sound.DeleteTempWav();
    }
}


// Reads one clip in a fixed pattern and returns the picture numbers seen, so two runs can be
// compared as plain lists.
std::vector<int> ReaderRun(const std::string& clip)
{
    std::vector<int> out;
    CMediaReader reader;
    if (reader.Open(clip.c_str()) != 1)
        return out;
    for (int i = 0; i < 5; ++i) {
        Gdiplus::Bitmap* bitmap = nullptr;
        reader.GrabFrame(0, &bitmap, 0);
        std::unique_ptr<Gdiplus::Bitmap> owned(bitmap);
        out.push_back(GreyIndex(bitmap));
    }
    // 1200 ms is picture 30 of the 2 s clip, which leaves 20 more. The clip with the black start
    // lasts 1 s, so there the seek goes past the end and the list keeps its first five entries.
    reader.Seek(1200);
    for (int i;;) {
        Gdiplus::Bitmap* bitmap = nullptr;
        reader.GrabFrame(0, &bitmap, 0);
        std::unique_ptr<Gdiplus::Bitmap> owned(bitmap);
        // A missing bitmap gives -1 and ends the loop; it has no other bound.
        if ((i = GreyIndex(bitmap)) < 0)
            break;
        out.push_back(i);
    }
    return out;
}

TEST_F(MediaReaderTest, FourReadersOnFourThreadsGiveTheSingleThreadedResults)
{
    const std::string clips[4] = {SharedClips().greyWithSound, SharedClips().blackStart, SharedClips().greyWithSound,
                                  SharedClips().blackStart};
    std::vector<int> alone[4];
    // The runs on one thread come first and serve as the reference. They also make sure the shared
    // clips exist before a thread starts.
    for (int i = 0; i < 4; ++i)
        alone[i] = ReaderRun(clips[i]);
    // Five pictures from the start and 20 after the seek. Without this check, two empty lists
    // would compare equal and prove nothing.
    ASSERT_EQ(alone[0].size(), 5u + 20u);
    std::vector<int> together[4];
    std::string soundAlone = ReadSound(SharedClips().mp3, 44100, 2).bytes, soundTogether;
    std::vector<std::thread> threads;
    // Each thread writes only its own element of together, so no lock is needed. The index is
    // captured by value because the loop goes on changing it.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] { together[i] = ReaderRun(clips[i]); });
    // A sound conversion runs beside the picture readers, so the two kinds of work are mixed.
    threads.emplace_back([&] { soundTogether = ReadSound(SharedClips().mp3, 44100, 2).bytes; });
    // The results may be read only after every thread has ended.
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(together[i], alone[i]) << i;
    EXPECT_TRUE(soundTogether == soundAlone);
}

} // namespace
