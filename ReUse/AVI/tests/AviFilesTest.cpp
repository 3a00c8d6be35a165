// AVI files: DIB sections of both row orders written uncompressed and as
// "msvc" with a second of stereo WAV sound, checked by the outside prober
// and decoder and by our own reader; the writer's edge cases; the chosen
// compression options alive while the stream is made from them; the result
// texts; the tools (BMP dump and build, append, merge); damaged inputs.
#include "ReUse/AVI/AVIFileManager.h"

#include "tests/support/ProcessRun.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Writes AVI files from computed pictures and a computed tone, then reads them back with ffprobe,
// ffmpeg and the project's own reader. Each picture follows from its number alone, so a decoded
// frame can be compared with a fresh calculation and no reference files are needed. Tests work in
// a temporary folder named after the test and the process id, emptied at the start and removed at
// the end, so parallel runs don't meet. The options chooser, the trace sink and the probe pointer
// are global; tests that set them put them back to null.
struct Folder {
    explicit Folder(const std::string& name)
        : path(fs::temp_directory_path() / ("vmavi_" + name + "_" + std::to_string(::getpid())))
    {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    std::string operator/(const std::string& file) const { return (path / file).string(); }
    fs::path path;
};

// Returns the tool's output as raw bytes, so the same helper serves for text and for decoded
// pictures or samples, whose length is then checked with size().
std::string Output(const std::vector<std::string>& arguments, int* status = nullptr)
{
    testfiles::ToolOutput output = testfiles::RunToolCapturing(arguments, STDOUT_FILENO);
    if (status)
        *status = output.status;
    return output.text;
}

// Pixel (x, y from the top) of picture n, BGR.
void Colour(int x, int y, int n, uint8_t* bgr)
{
    // All three channels stay within a byte: blue and green run from 30 to 209, red from 20 to
    // 219. The picture number shifts only red, by 8 a step, so neighbouring frames differ, and
    // after 25 steps (8 * 25 = 200) the pictures repeat.
    bgr[0] = uint8_t(30 + x * 180 / 320);
    bgr[1] = uint8_t(30 + y * 180 / 240);
    bgr[2] = uint8_t((x + y + 8 * n) % 200 + 20);
}

// A 32-bit DIB section of picture n, rows top-down or bottom-up.
HBITMAP Picture(int n, bool topDown, int width = 320, int height = 240)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height is how a DIB header says that its rows run top-down.
    info.bmiHeader.biHeight = topDown ? -height : height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* p = static_cast<uint8_t*>(bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The picture looks the same in both orders; only its place in memory differs.
            // Bottom-up, y = 0 goes to row 239 of a 240-row picture.
            uint8_t* px = p + (size_t(topDown ? y : height - 1 - y) * width + x) * 4;
            Colour(x, y, n, px);
            px[3] = 255;
        }
    return bitmap;
}

std::vector<uint8_t> Wav(int seconds, int rate, int channels)
{
    // Builds 16-bit PCM. One second at 44100 Hz in stereo is 44100 frames and 44100 * 2 * 2 =
    // 176400 bytes of data.
    const uint32_t frames = uint32_t(seconds * rate);
    const uint32_t data = frames * 2 * channels;
    std::vector<uint8_t> b;
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); };
    auto put16 = [&](uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); };
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8-byte header. 36 is "WAVE" (4), the fmt chunk (8 + 16) and
    // the data header (8); 26 is the LIST chunk with header, 17 bytes and padding (8 + 17 + 1).
    put32(36 + 26 + data);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(16);
    put16(1);
    put16(uint16_t(channels));
    put32(uint32_t(rate));
    put32(uint32_t(rate * 2 * channels));
    put16(uint16_t(2 * channels));
    put16(16);
    // A chunk before the data, as many writers add one.
    b.insert(b.end(), {'L', 'I', 'S', 'T'});
    // The odd length is deliberate input: RIFF chunks start at even offsets, so a pad byte follows
    // that the size doesn't count. A parser that skips just 17 bytes would miss the data chunk by
    // one.
    put32(17);
    b.insert(b.end(), 17, 'x');
    b.push_back(0);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(data);
    for (uint32_t i = 0; i < frames; ++i) {
        // A 440 Hz sine with a peak of 8000, well inside the 16-bit range, written alike to each
        // channel.
        const int16_t v = int16_t(8000 * std::sin(2 * M_PI * 440.0 * i / rate));
        for (int c = 0; c < channels; ++c)
            put16(uint16_t(v));
    }
    return b;
}

// Compares a top-down 320x240 RGB picture with picture n. The string must hold all 230400 bytes,
// as the size isn't checked here.
double Psnr(const std::string& rgb24, int n)
{
    double error = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            uint8_t bgr[3];
            Colour(x, y, n, bgr);
            for (int c = 0; c < 3; ++c) {
                // Colour gives BGR and the decoded picture is RGB, hence the index 2 - c.
                const double d = double(bgr[2 - c]) - double(uint8_t(rgb24[(size_t(y) * 320 + x) * 3 + c]));
                error += d * d;
            }
        }
    error /= 320.0 * 240 * 3;
    // Equal pictures have no error to divide by, so they get 99. As a limit, 99 is all but exact:
    // a single sample off by one gives about 101.8 dB, two such samples about 98.7.
    return error == 0 ? 99 : 10 * std::log10(255.0 * 255 / error);
}

std::string Probe(const std::string& path, const std::string& entries)
{
    // With -count_frames ffprobe decodes the stream and counts, so nb_read_frames tells what can
    // really be read and not what a header claims. The output has one key=value pair a line.
    return Output({"ffprobe", "-v", "error", "-count_frames", "-show_entries", entries, "-of",
                   "default=noprint_wrappers=1", path});
}

// Writes 30 frames (period 66) with the given options and a 1 s stereo WAV.
void WriteClip(const std::string& path, const std::string& wav, bool compress)
{
    // A failed ASSERT in here leaves only this helper; the calling test goes on and fails at its
    // own checks.
    AviWriter* writer = OpenAviWriter(path.c_str(), 66, nullptr);
    ASSERT_NE(nullptr, writer);
    HBITMAP first = Picture(0, false);
    if (compress) {
        AVICOMPRESSOPTIONS options{};
        GetDefaultAviOptions("ignored", &options);
        // Compression has to be set before the first frame. Picture 0 shows the writer the format
        // here and is then added as the first frame, so it is deleted in the loop and not before.
        ASSERT_EQ(AVIERR_OK, SetAviCompression(writer, first, &options, FALSE, nullptr));
    }
    for (int n = 0; n < 30; ++n) {
        // Odd pictures are top-down and even ones bottom-up, so one clip holds both row orders.
        HBITMAP bitmap = n == 0 ? first : Picture(n, n % 2 == 1);
        ASSERT_EQ(AVIERR_OK, AddAviFrame(writer, bitmap));
        DeleteObject(bitmap);
    }
    ASSERT_EQ(AVIERR_OK, AppendWavToAvi(writer, wav.c_str(), SND_FILENAME));
    // The position counts sample frames, not bytes: one second at 44100 Hz is 44100 whatever the
    // channels.
    EXPECT_EQ(44100u, writer->audioPosition);
    EXPECT_EQ(0, CloseAviWriter(writer));
}

} // namespace

TEST(AviWriter, UncompressedAndVideo1ClipsWithSound)
{
    if (!testfiles::ToolAnswers("ffprobe"))
        GTEST_SKIP() << "ffprobe missing";
    Folder temp("clips");
    const std::string wav = temp / "tone.wav";
    testfiles::WriteBytes(wav, Wav(1, 44100, 2));
    struct Case {
        bool compress;
        const char* codec;
        // Uncompressed frames must come back practically unchanged. Video 1 is lossy, with 5 bits
        // a channel and few colours a block, so 25 dB is enough there.
        double psnr;
    } cases[] = {{false, "rawvideo", 99}, {true, "msvideo1", 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codec);
        const std::string path = temp / (std::string(c.codec) + ".avi");
        WriteClip(path, wav, c.compress);
        const std::string video = Probe(path, "stream=codec_name,width,height,r_frame_rate,nb_read_frames");
        EXPECT_NE(std::string::npos, video.find(std::string("codec_name=") + c.codec)) << video;
        EXPECT_NE(std::string::npos, video.find("width=320")) << video;
        EXPECT_NE(std::string::npos, video.find("height=240")) << video;
        // A period of 66 ms is 1000/66 frames a second, which reduces to 500/33, about 15.15.
        EXPECT_NE(std::string::npos, video.find("r_frame_rate=500/33")) << video;
        EXPECT_NE(std::string::npos, video.find("nb_read_frames=30")) << video;
        const std::string sound = Output({"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                                          "stream=sample_rate,channels,duration", "-of", "default=noprint_wrappers=1",
                                          path});
        EXPECT_NE(std::string::npos, sound.find("sample_rate=44100")) << sound;
        EXPECT_NE(std::string::npos, sound.find("channels=2")) << sound;
        // One second of sound: the decoded samples.
        EXPECT_EQ(size_t(44100 * 4), Output({"ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-f", "s16le", "-"}).size());
        // Frames of both row orders decode to the pictures.
        int status = -1;
        const std::string frames = Output({"ffmpeg", "-v", "error", "-i", path, "-map", "0:v", "-f", "rawvideo",
                                           "-pix_fmt", "rgb24", "-"},
                                          &status);
        ASSERT_EQ(0, status);
        ASSERT_EQ(size_t(30 * 320 * 240 * 3), frames.size());
        // The choice covers both row orders and both ends of the clip: 0 and 2 were bottom-up, 1,
        // 17 and 29 top-down.
        for (int n : {0, 1, 2, 17, 29})
            EXPECT_GE(Psnr(frames.substr(size_t(n) * 320 * 240 * 3, 320 * 240 * 3), n), c.psnr) << n;

        // Our reader gives the same pictures.
        CAVI reader;
        ASSERT_TRUE(reader.Open(path.c_str()));
        EXPECT_EQ(30u, reader.m_pFileInfo->dwLength);
        for (int n : {0, 1, 29}) {
            ASSERT_TRUE(reader.ReadFrame(n));
            std::string rgb(320 * 240 * 3, 0);
            for (int y = 0; y < 240; ++y)
                for (int x = 0; x < 320; ++x)
                    for (int k = 0; k < 3; ++k)
                        rgb[(size_t(y) * 320 + x) * 3 + k] = char(reader.m_pPixels[(size_t(239 - y) * 320 + x) * 3 + 2 - k]);
            EXPECT_GE(Psnr(rgb, n), c.psnr) << n;
        }
        // Frames count from 0, so 30 is the first number past the end.
        EXPECT_FALSE(reader.ReadFrame(30));
        EXPECT_EQ(1, GetAviDurationSeconds(path.c_str())); // frame 29 at 1.914 s
    }
}

TEST(AviWriter, EdgeCases)
{
    Folder temp("edges");
    const std::string path = temp / "edges.avi";
    // Compression after the first frame is refused; the writer goes on.
    AviWriter* writer = OpenAviWriter(path.c_str(), 66, nullptr);
    ASSERT_NE(nullptr, writer);
    HBITMAP picture = Picture(0, false, 64, 48);
    ASSERT_EQ(AVIERR_OK, AddAviFrame(writer, picture));
    AVICOMPRESSOPTIONS options{};
    GetDefaultAviOptions("", &options);
    // The refusal must not mark the writer as failed: the next frame is still accepted and the
    // counter reaches 2.
    EXPECT_EQ(AVIERR_COMPRESSOR, SetAviCompression(writer, picture, &options, FALSE, nullptr));
    EXPECT_EQ(AVIERR_OK, AddAviFrame(writer, picture));
    EXPECT_EQ(2u, writer->frameCounter);
    // Not a DIB section, no bitmap, no writer, bad flags.
    HDC screen = CreateCompatibleDC(nullptr);
    // A compatible bitmap belongs to the device and has no DIB section behind it, so there are no
    // pixels for the writer to take directly.
    HBITMAP device = CreateCompatibleBitmap(screen, 64, 48);
    EXPECT_EQ(AVIERR_BADPARAM, AddAviFrame(writer, device));
    EXPECT_EQ(AVIERR_BADPARAM, AddAviFrame(writer, nullptr));
    EXPECT_EQ(AVIERR_BADHANDLE, AddAviFrame(nullptr, picture));
    // The flags say whether the second argument is a file name or a memory block; 0 says neither.
    EXPECT_EQ(AVIERR_BADFLAGS, AppendWavToAvi(writer, "x.wav", 0));
    EXPECT_EQ(AVIERR_BADPARAM, AppendWavToAvi(writer, nullptr, SND_FILENAME));
    // A WAV in memory, then one of another format.
    const std::vector<uint8_t> stereo = Wav(1, 22050, 2), mono = Wav(1, 22050, 1);
    // No length is passed with a memory block, so the WAV's own headers have to give it.
    EXPECT_EQ(AVIERR_OK, AppendWavToAvi(writer, reinterpret_cast<const char*>(stereo.data()), SND_MEMORY));
    EXPECT_EQ(22050u, writer->audioPosition);
    // The sound stream already has two channels, so a mono WAV can't join it. The frame added next
    // shows that this error leaves the writer usable.
    EXPECT_EQ(AVIERR_BADFORMAT, AppendWavToAvi(writer, reinterpret_cast<const char*>(mono.data()), SND_MEMORY));
    EXPECT_EQ(AVIERR_OK, AddAviFrame(writer, picture));
    // A file that can't be opened does stop the writer, unlike the errors above: later frames get
    // AVIERR_ERROR, yet closing still returns 0.
    EXPECT_EQ(AVIERR_FILEOPEN, AppendWavToAvi(writer, (temp / "missing.wav").c_str(), SND_FILENAME));
    EXPECT_EQ(AVIERR_ERROR, AddAviFrame(writer, picture)); // the flag stays
    EXPECT_EQ(0, CloseAviWriter(writer));
    EXPECT_EQ(AVIERR_BADHANDLE, CloseAviWriter(nullptr));
    DeleteObject(device);
    DeleteDC(screen);

    // Without a compression call frames are stored uncompressed.
    AviVideoCursor cursor;
    ASSERT_TRUE(OpenAviVideo(path.c_str(), cursor));
    // Two frames before the sound and one after it. The refused calls have left no frames behind.
    EXPECT_EQ(3, cursor.length);
    AVISTREAMINFOA info{};
    AVIStreamInfoA(cursor.stream, &info, sizeof(info));
    // Rate over scale is the frame rate, so a 66 ms period is stored exactly as 1000/66 without
    // rounding.
    EXPECT_EQ(66u, info.dwScale);
    EXPECT_EQ(1000u, info.dwRate);
    BITMAPINFOHEADER format{};
    LONG size = sizeof(format);
    AVIStreamReadFormat(cursor.stream, 0, &format, &size);
    EXPECT_EQ(0u, format.biCompression);
    CloseAviVideo(cursor);

    // Cancelling the dialog aborts the writer for good.
    SetAviSaveOptionsChooser([](HWND, int, PAVISTREAM*, AVICOMPRESSOPTIONS**) { return false; });
    writer = OpenAviWriter((temp / "cancel.avi").c_str(), 40, nullptr);
    EXPECT_EQ(AVIERR_USERABORT, SetAviCompression(writer, picture, nullptr, TRUE, nullptr));
    EXPECT_EQ(AVIERR_ERROR, AddAviFrame(writer, picture));
    CloseAviWriter(writer);
    // The chooser is global and would otherwise answer for later tests too.
    SetAviSaveOptionsChooser(nullptr);
    // An unknown compressor.
    writer = OpenAviWriter((temp / "none.avi").c_str(), 40, nullptr);
    // The options filled earlier are used again with only the handler changed, to a code that no
    // compressor here has registered.
    options.fccHandler = mmioFOURCC('x', 'y', 'z', 'w');
    EXPECT_EQ(AVIERR_NOCOMPRESSOR, SetAviCompression(writer, picture, &options, FALSE, nullptr));
    CloseAviWriter(writer);
    DeleteObject(picture);
    EXPECT_EQ(nullptr, OpenAviWriter((temp / "no/such/folder.avi").c_str(), 40, nullptr));
}

namespace {

// What the compressor saw of the chosen options while the compressed stream
// was made: their format and parameter blocks, read through the options.
struct OptionsProbe {
    // Points at the test's own options and isn't a copy, so the factory sees the blocks as they
    // are at that moment, freed or not.
    const AVICOMPRESSOPTIONS* options = nullptr;
    std::string format, parms;
    int makes = 0;
};
// Links the installed factory to the running pass. It is null outside the call under test, and the
// factory then makes no compressor.
OptionsProbe* g_probe = nullptr;

// Frames stored as they come.
class PassThroughCompressor : public IVideoCompressor {
public:
    bool BeginCompress(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, int, int) override
    {
        // The stored format equals the input format, as the frames are stored unchanged.
        out = in;
        return true;
    }
    bool Compress(const uint8_t* bits, size_t size, std::vector<uint8_t>& frame, bool& key) override
    {
        frame.assign(bits, bits + size);
        key = true;
        return true;
    }
    // Decoding is refused. The test only asks the finished file for its length, which needs no
    // decoder.
    bool BeginDecompress(const std::vector<uint8_t>&) override { return false; }
    bool Decompress(const uint8_t*, size_t, uint8_t*) override { return false; }
};

// A compressor that reads the options' blocks as the compression manager
// would while the stream is made from them; installed for the test below
// only.
constexpr FOURCC kProbeHandler = mmioFOURCC('o', 'p', 't', 'p');
// Ties the registration to a scope, so the compressor is removed even when an ASSERT leaves the
// test early.
struct OptionsProbeInstalled {
    OptionsProbeInstalled()
    {
        ICInstallCompressor({kProbeHandler, L"OPTP", L"Options probe", []() -> std::unique_ptr<IVideoCompressor> {
                                 if (!g_probe)
                                     return nullptr;
                                 const AVICOMPRESSOPTIONS* o = g_probe->options;
                                 // Counts the factory calls, so the test can tell one stream made
                                 // from none or several.
                                 ++g_probe->makes;
                                 // Copies the blocks by their stated sizes at the very moment the
                                 // compressor is made. If they had been freed before, this is the
                                 // read that would show it.
                                 if (o->lpFormat)
                                     g_probe->format.assign(static_cast<const char*>(o->lpFormat), o->cbFormat);
                                 if (o->lpParms)
                                     g_probe->parms.assign(static_cast<const char*>(o->lpParms), o->cbParms);
                                 return std::make_unique<PassThroughCompressor>();
                             }});
    }
    ~OptionsProbeInstalled() { ICRemoveCompressor(kProbeHandler); }
};

// Option blocks as the compression dialog hands them out (malloc, freed by
// AVISaveOptionsFree).
void FillOptionBlocks(AVICOMPRESSOPTIONS* options)
{
    options->fccType = streamtypeVIDEO;
    options->fccHandler = kProbeHandler;
    // The two blocks differ in size and fill, 24 times F and 8 times P, so mixed-up pointers or
    // lengths would show in the comparison.
    options->cbFormat = 24;
    options->lpFormat = std::malloc(options->cbFormat);
    std::memset(options->lpFormat, 'F', options->cbFormat);
    options->cbParms = 8;
    options->lpParms = std::malloc(options->cbParms);
    std::memset(options->lpParms, 'P', options->cbParms);
}

} // namespace

// The chosen options' blocks are freed only after the compressed stream has
// been made from them (under the sanitizer a read of freed blocks fails as
// well), and always freed by the call.
TEST(AviWriter, TheChosenOptionsLiveUntilTheStreamIsMade)
{
    Folder temp("options");
    OptionsProbeInstalled probeInstalled;
    HBITMAP picture = Picture(0, false, 64, 48);
    // Fills the options as a user's choice would; true means accepted.
    SetAviSaveOptionsChooser([](HWND, int, PAVISTREAM*, AVICOMPRESSOPTIONS** options) {
        FillOptionBlocks(options[0]);
        return true;
    });
    // Both ways into the call are tried: in the first pass the chooser fills the options, in the
    // second they arrive already filled.
    for (const BOOL dialog : {TRUE, FALSE}) {
        SCOPED_TRACE(dialog ? "chosen in the dialog" : "given by the caller");
        AVICOMPRESSOPTIONS options{};
        if (!dialog)
            FillOptionBlocks(&options);
        OptionsProbe probe;
        probe.options = &options;
        // Set just before the writer is used and cleared right after the compression call, so
        // makes counts only what that call did.
        g_probe = &probe;
        AviWriter* writer = OpenAviWriter((temp / "probe.avi").c_str(), 40, nullptr);
        ASSERT_NE(nullptr, writer);
        EXPECT_EQ(AVIERR_OK, SetAviCompression(writer, picture, &options, dialog, nullptr));
        g_probe = nullptr;
        EXPECT_EQ(1, probe.makes);
        EXPECT_EQ(std::string(24, 'F'), probe.format);
        EXPECT_EQ(std::string(8, 'P'), probe.parms);
        // The call also takes over blocks that the caller supplied: the pointers come back null,
        // and the caller must not free or use them again.
        EXPECT_EQ(nullptr, options.lpFormat);
        EXPECT_EQ(nullptr, options.lpParms);
        EXPECT_EQ(AVIERR_OK, AddAviFrame(writer, picture));
        EXPECT_EQ(AVIERR_OK, CloseAviWriter(writer));
        AviVideoCursor cursor;
        ASSERT_TRUE(OpenAviVideo((temp / "probe.avi").c_str(), cursor));
        EXPECT_EQ(1, cursor.length);
        CloseAviVideo(cursor);
        // Both passes use the same name, so the second starts without the first one's file.
        fs::remove(temp / "probe.avi");
    }
    SetAviSaveOptionsChooser(nullptr);
    DeleteObject(picture);
}

TEST(AviResultText, TextsAndCutting)
{
    char buffer[10];
    // The result is the length of the whole text, 34, and not of the part that fitted. Ten bytes
    // hold "AVIERR_ME", nine characters and the closing zero.
    EXPECT_EQ(34u, GetAviResultText(AVIERR_MEMORY, buffer, sizeof(buffer)));
    EXPECT_STREQ("AVIERR_ME", buffer);
    // With no buffer and size 0 the call only reports the length, so a caller can ask first and
    // allocate afterwards.
    EXPECT_EQ(7u, GetAviResultText(0, nullptr, 0));
    char big[100];
    GetAviResultText(12345, big, sizeof(big));
    EXPECT_STREQ("unknown avi result code", big);
    GetAviResultText(AVIERR_USERABORT, big, sizeof(big));
    EXPECT_STREQ("AVIERR_USERABORT", big);
    GetAviResultText(REGDB_E_CLASSNOTREG, big, sizeof(big));
    EXPECT_STREQ("REGDB_E_CLASSNOTREG: file type not recognised", big);
    std::string traced;
    // The sink holds a reference to the local string, so it is removed before the test ends and
    // the string goes away.
    SetAviTraceSink([&](const char* text) { traced += text; });
    CAVI reader;
    reader.Error(AVIERR_NODATA);
    reader.Error(0);
    reader.Error(42);
    SetAviTraceSink(nullptr);
    // Three calls leave only two lines, so not every code is traced.
    EXPECT_EQ("CAVI::Error: AVIERR_NODATA\nCAVI::Error: Unknown\n", traced);
    // Names are looked up by the registered short name and give the handler code. "DIB" stands for
    // uncompressed frames, and an unknown name gives 0.
    EXPECT_EQ(mmioFOURCC('m', 's', 'v', 'c'), FindVideoCompressor("MSVC"));
    EXPECT_EQ(comptypeDIB, FindVideoCompressor("DIB"));
    EXPECT_EQ(0u, FindVideoCompressor("H264"));
}

TEST(AviTools, DumpBuildAppendAndMerge)
{
    if (!testfiles::ToolAnswers("ffprobe"))
        GTEST_SKIP() << "ffprobe missing";
    Folder temp("tools");
    const std::string wav = temp / "tone.wav";
    testfiles::WriteBytes(wav, Wav(1, 44100, 2));
    const std::string clip = temp / "clip.avi";
    WriteClip(clip, wav, false);

    // Dump as BMP files, rename them 1.bmp..., build a video of them.
    fs::create_directories(temp.path / "frames");
    ASSERT_TRUE(DumpAviFramesAsBmp(clip.c_str(), (temp / "frames").c_str()));
    // Dumped files are numbered from 0 in five digits, so 00029 is the last of 30.
    ASSERT_TRUE(fs::exists(temp.path / "frames" / "Frame-00029.bmp"));
    for (int n = 0; n < 30; ++n) {
        char name[32];
        std::snprintf(name, sizeof(name), "Frame-%05d.bmp", n);
        // The builder is given files numbered from 1 without leading zeros, so Frame-00000.bmp
        // becomes 1.bmp.
        fs::rename(temp.path / "frames" / name, temp.path / "frames" / (std::to_string(n + 1) + ".bmp"));
    }
    const std::string built = temp / "built.avi";
    // The last argument is a rate in frames a second here, unlike the period in milliseconds that
    // OpenAviWriter takes; ffprobe reports it as 15/1.
    ASSERT_TRUE(BuildAviFromBmpFiles(built.c_str(), (temp / "frames/").c_str(), 15));
    std::string probed = Probe(built, "stream=codec_name,nb_read_frames,r_frame_rate");
    EXPECT_NE(std::string::npos, probed.find("nb_read_frames=30")) << probed;
    EXPECT_NE(std::string::npos, probed.find("r_frame_rate=15/1")) << probed;
    int status = -1;
    const std::string frames = Output({"ffmpeg", "-v", "error", "-i", built, "-f", "rawvideo", "-pix_fmt", "rgb24",
                                       "-frames:v", "2", "-"},
                                      &status);
    ASSERT_EQ(size_t(2 * 320 * 240 * 3), frames.size());
    // Skips the first picture's 230400 bytes and checks the second, which must be picture 1. This
    // proves the order of the files as well as their pixels.
    EXPECT_GE(Psnr(frames.substr(320 * 240 * 3), 1), 99);

    // Append the clip to a copy of itself: 60 frames, 2 s of sound.
    const std::string joined = temp / "joined.avi";
    // Appending changes the first file in place, so it works on a copy and the clip stays whole
    // for the steps below.
    fs::copy_file(clip, joined);
    ASSERT_TRUE(AppendAviFile(joined.c_str(), clip.c_str()));
    probed = Probe(joined, "stream=codec_type,nb_read_frames");
    EXPECT_NE(std::string::npos, probed.find("nb_read_frames=60")) << probed;
    EXPECT_EQ(size_t(2 * 44100 * 4), Output({"ffmpeg", "-v", "error", "-i", joined, "-map", "0:a", "-f", "s16le", "-"}).size());
    // Here the target doesn't exist yet, so the call has to create it: 30 frames and not 60.
    ASSERT_TRUE(AppendAviFiles((temp / "fresh.avi").c_str(), {CString(clip.c_str())}));
    probed = Probe(temp / "fresh.avi", "stream=nb_read_frames");
    EXPECT_NE(std::string::npos, probed.find("nb_read_frames=30")) << probed;

    // Merge the built video with the clip's sound.
    const std::string merged = temp / "merged.avi";
    // The picture comes from the first file and the sound from the second.
    ASSERT_TRUE(MergeAviStreams(built.c_str(), clip.c_str(), merged.c_str()));
    probed = Probe(merged, "stream=codec_type,nb_read_frames,sample_rate");
    EXPECT_NE(std::string::npos, probed.find("codec_type=video")) << probed;
    EXPECT_NE(std::string::npos, probed.find("codec_type=audio")) << probed;
    EXPECT_NE(std::string::npos, probed.find("nb_read_frames=30")) << probed;
    EXPECT_NE(std::string::npos, probed.find("sample_rate=44100")) << probed;
    // The built video was made from pictures alone, so as the source of sound it has nothing to
    // give and the merge must fail.
    EXPECT_FALSE(MergeAviStreams(built.c_str(), built.c_str(), (temp / "nosound.avi").c_str()));
}

TEST(AviDamagedInputs, TruncatedFilesAndWavsAreReadAsFarAsTheyAreWhole)
{
    Folder temp("damaged");
    const std::string wav = temp / "tone.wav";
    const std::vector<uint8_t> wavBytes = Wav(1, 8000, 2);
    testfiles::WriteBytes(wav, wavBytes);
    const std::string clip = temp / "clip.avi";
    {
        AviWriter* writer = OpenAviWriter(clip.c_str(), 100, nullptr);
        for (int n = 0; n < 4; ++n) {
            HBITMAP bitmap = Picture(n, false, 32, 16);
            ASSERT_EQ(AVIERR_OK, AddAviFrame(writer, bitmap));
            DeleteObject(bitmap);
        }
        ASSERT_EQ(AVIERR_OK, AppendWavToAvi(writer, wav.c_str(), SND_FILENAME));
        CloseAviWriter(writer);
    }
    const testfiles::Bytes whole = testfiles::ReadBytes(clip);
    const std::string cut = temp / "cut.avi";
    // The cuts run from an empty file, through 11 bytes (shorter than the 12-byte RIFF header), to
    // one that lacks only its last byte.
    for (size_t length : {size_t(0), size_t(11), size_t(100), size_t(16390), size_t(16500), whole.size() / 2,
                          whole.size() - 20, whole.size() - 1}) {
        SCOPED_TRACE(length);
        testfiles::WriteBytes(cut, testfiles::Bytes(whole.begin(), whole.begin() + length));
        CAVI reader;
        // Five reads on a clip of four frames, so one is past the end even if the file opened. The
        // results aren't compared: the point is that no cut makes the reader crash or hang.
        if (reader.Open(cut.c_str()))
            for (int n = 0; n < 5; ++n)
                reader.ReadFrame(n);
        AviVideoCursor cursor;
        if (OpenAviVideo(cut.c_str(), cursor)) {
            SaveAviFrameAsBmp(cursor, (temp / "f.bmp").c_str());
            CloseAviVideo(cursor);
        }
        GetAviDurationSeconds(cut.c_str());
        const std::string wavCut = temp / "cut.wav";
        // The WAV is cut at the same lengths. It has 70 + 32000 = 32070 bytes, and min keeps the
        // longer cuts of the clip from reading past its end.
        testfiles::WriteBytes(wavCut, testfiles::Bytes(wavBytes.begin(), wavBytes.begin() + std::min(length, wavBytes.size())));
        AviWriter* writer = OpenAviWriter((temp / "w.avi").c_str(), 100, nullptr);
        const HRESULT hr = AppendWavToAvi(writer, wavCut.c_str(), SND_FILENAME);
        // A short WAV may be accepted, rejected for its format or not opened at all, depending on
        // where it was cut. Other results count as failures.
        EXPECT_TRUE(hr == AVIERR_OK || hr == AVIERR_BADFORMAT || hr == AVIERR_FILEOPEN) << hr;
        CloseAviWriter(writer);
        fs::remove(temp / "w.avi");
    }
    SetAviTraceSink(nullptr);
}
