// The operations through the outside transcoder: the argument vectors a
// fake transcoder receives, the waiting rules, the log parsers, and real
// runs through the engine's front installed as "ffmpeg.exe".
#include "ReUse/MediaManager.h"
#include "ReUse/tests/HostFiles.h"
#include "ReUse/tests/ToolPictures.h"

#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/kvtTimeline/QorProjManager.h"

#include "Platform/GdiPlus/GdiPlus.h"

#include "tests/support/ProcessRun.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A fake transcoder: records its arguments (NUL-separated), waits and exits
// with the status of files beside it.
class FakeTool : public ::testing::Test {
protected:
    // The fixture builds its own transcoder for each test: a shell script named ffmpeg.exe in
    // "prog", plus an empty "work" folder. Tests change its behaviour through Configure() and read
    // what it received through Args().
    void SetUp() override
    {
        fs::create_directories(tool);
        fs::create_directories(work);
        std::ofstream script(tool / "ffmpeg.exe");
        // The script finds its own folder from $0, empties "args" and appends each argument with a
        // NUL after it, so Args() shows the latest run alone. "echo working" makes the log grow
        // once; during the sleep nothing more is written. Delay and status are read while it runs,
        // so Configure() takes effect without rewriting the script.
        script << "#!/bin/sh\n"
                  "dir=$(dirname \"$0\")\n"
                  ": > \"$dir/args\"\n"
                  "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$dir/args\"; done\n"
                  "echo working\n"
                  "sleep $(cat \"$dir/delay\")\n"
                  "exit $(cat \"$dir/status\")\n";
        // Closed before the first run, so that the whole text is written and no open writer keeps
        // the system from executing the file.
        script.close();
        // A newly created stream file has no execute permission, and without it the tool could not
        // be started.
        fs::permissions(tool / "ffmpeg.exe", fs::perms::owner_all);
        Configure(0, "0");
        // A limit a shell script's start holds on a loaded machine.
        CMediaManager::SetToolStallLimits(kStallMs, kStallMs);
    }
    // Must stay above the one second pause and well below the 60 second sleep that
    // StatusStallAndPromptReturn uses, or that test no longer tells waiting from killing.
    static constexpr int kStallMs = 3000;
    // The limits are set through a static call and outlive the fixture, so 0, 0 is handed back
    // instead of leaving kStallMs to later tests.
    void TearDown() override { CMediaManager::SetToolStallLimits(0, 0); }
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete before the next run. The delay is text because the script hands it to sleep
    // unchanged.
    void Configure(int status, const char* delay)
    {
        std::ofstream(tool / "status") << status;
        std::ofstream(tool / "delay") << delay;
    }
    // Splits at NUL, the one byte an argument cannot hold, so spaces, quotes and empty arguments
    // come back as they were passed. It relies on the script ending the last argument with a NUL
    // too: "-y\0-i\0" gives two entries.
    std::vector<std::string> Args()
    {
        std::vector<std::string> args;
        const std::string text = ReadHost(tool / "args");
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = text.find('\0', at);
            args.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return args;
    }
    // Declared before tool and work because members are initialised in this order and both paths
    // are built from it.
    testfiles::TempFolder folder{"mediatool"};
    fs::path tool = folder.Path() / "prog";
    fs::path work = folder.Path() / "work";
    CString Tool() const { return CString(tool.string()); }
    CString Work() const { return CString(work.string()); }
};

// Holds what a shell or a command line parser would act on: spaces, separators, a command
// substitution, a %variable%, both kinds of quotes and a two-byte UTF-8 letter. If a shell ever
// expanded it, "touch x" would leave a file behind, which the test below looks for.
const std::string kOdd = "/tmp/in put & | ; $(touch x) %PATH% \"q\" 'q' \xC3\xBC.mp3";

TEST_F(FakeTool, EveryOperationPassesOneArgumentPerPath)
{
    const std::string out = (work / "out 1 & $(x).mp3").string();
    // Start and length are whole seconds here and come out as 0:0:5.000 and 0:0:10.000. The
    // comparison covers the whole vector, so an extra, missing or reordered argument fails as
    // well.
    ASSERT_TRUE(CMediaManager::TrimByTool(Tool(), Work(), kOdd.c_str(), 5, 10, out.c_str()));
    EXPECT_EQ(Args(), (std::vector<std::string>{"-y", "-i", kOdd, "-ss", "0:0:5.000", "-t", "0:0:10.000", out}));
    // A start and length of zero drop both -ss and -t, which leaves a plain conversion of the
    // whole input.
    ASSERT_TRUE(CMediaManager::TrimByTool(Tool(), Work(), kOdd.c_str(), 0, 0, out.c_str()));
    EXPECT_EQ(Args(), (std::vector<std::string>{"-y", "-i", kOdd, out}));

    // Three inputs show that the list's size reaches the filter: each path gets its own -i, and
    // amix is told inputs=3. With duration=first the mix is as long as the first input.
    const std::vector<CString> three = {CString(kOdd.c_str()), "b b.mp3", "c;c.mp3"};
    ASSERT_TRUE(CMediaManager::MixAudioByTool(Tool(), Work(), &three, out.c_str()));
    EXPECT_EQ(Args(), (std::vector<std::string>{"-y", "-i", kOdd, "-i", "b b.mp3", "-i", "c;c.mp3", "-filter_complex",
                                                "amix=inputs=3:duration=first:dropout_transition=3", out}));

    std::vector<CString> two = {CString(kOdd.c_str()), "v.mp4"};
    // TRUE asks for both streams to be copied without encoding; FALSE, further down, leaves the
    // two codec options out and so lets ffmpeg encode.
    ASSERT_TRUE(CMediaManager::MergeFilesByTool(TRUE, Tool(), Work(), &two, out.c_str()));
    EXPECT_EQ(Args(), (std::vector<std::string>{"-y", "-i", kOdd, "-i", "v.mp4", "-vcodec", "copy", "-acodec", "copy",
                                                out}));
    ASSERT_TRUE(CMediaManager::MergeFilesByTool(FALSE, Tool(), Work(), &two, out.c_str()));
    EXPECT_EQ(Args(), (std::vector<std::string>{"-y", "-i", kOdd, "-i", "v.mp4", out}));

    // Starts at 0 so that the -1 expected after the call proves the call wrote it.
    int64_t length = 0;
    // Times are milliseconds here, unlike the seconds of TrimByTool: 1500 becomes 0:0:1.500. The 3
    // is the number of frames and goes to -vframes.
    ASSERT_TRUE(CMediaManager::ExtractFramesByTool(Tool(), Work(), kOdd.c_str(), out.c_str(), 1500, 3, &length));
    EXPECT_EQ(Args(), (std::vector<std::string>{"-y", "-i", kOdd, "-f", "image2", "-ss", "0:0:1.500", "-vframes", "3",
                                                out}));
    EXPECT_EQ(length, -1); // the fake reports no length
    // With an empty output path the frames go to numbered .dat files in the work folder, and the
    // codec and pixel format are then named explicitly. The backslash before %d is part of the
    // expected argument.
    ASSERT_TRUE(CMediaManager::ExtractFramesByTool(Tool(), Work(), kOdd.c_str(), "", 0, 1, &length));
    EXPECT_EQ(Args(), (std::vector<std::string>{"-y", "-i", kOdd, "-f", "image2", "-ss", "0:0:0.000", "-vframes", "1",
                                                "-vcodec", "mjpeg", "-pix_fmt", "yuvj420p", work.string() + "\\%d.dat"}));
    // Relative to the directory the test runs in, which is where an expanded "touch x" would have
    // put its file.
    EXPECT_FALSE(fs::exists("x"));
}

TEST_F(FakeTool, StatusStallAndPromptReturn)
{
    const std::string out = (work / "o.mp3").string();
    // A failing status fails the run, well before the stall limit.
    Configure(3, "0");
    EXPECT_FALSE(CMediaManager::TrimByTool(Tool(), Work(), "a.mp3", 0, 0, out.c_str()));

    // A quiet pause shorter than the stall limit is waited out.
    Configure(0, "1");
    // A steady clock, so that a change of the system time during the test cannot upset the
    // measured spans.
    auto start = Clock::now();
    EXPECT_TRUE(CMediaManager::TrimByTool(Tool(), Work(), "a.mp3", 0, 0, out.c_str()));
    // The script sleeps one second, so a shorter time would mean that the call returned before the
    // child had ended.
    EXPECT_GE(Clock::now() - start, std::chrono::seconds(1));

    // A child whose log stops growing is killed after the stall limit, long
    // before it would end by itself.
    Configure(0, "60");
    start = Clock::now();
    EXPECT_FALSE(CMediaManager::TrimByTool(Tool(), Work(), "a.mp3", 0, 0, out.c_str()));
    const auto took = Clock::now() - start;
    // The lower bound shows that the child got its full quiet period before it was killed. The
    // upper bound leaves a loaded machine much room and still lies clearly below the 60 seconds
    // the child would have slept.
    EXPECT_GE(took, std::chrono::milliseconds(kStallMs));
    EXPECT_LT(took, std::chrono::seconds(40));

    // A missing transcoder fails at once.
    fs::remove(tool / "ffmpeg.exe");
    EXPECT_FALSE(CMediaManager::TrimByTool(Tool(), Work(), "a.mp3", 0, 0, out.c_str()));
}

TEST_F(FakeTool, ConcatenationRunsInTheProcess)
{
    std::ofstream(work / "a") << "first";
    std::ofstream(work / "b") << "second";
    const std::vector<CString> inputs = {CString((work / "a").string()), CString((work / "b").string())};
    const std::string out = (work / "c").string();
    // The tool folder is empty, so no transcoder can be found through it: the join has to be a
    // plain copy of bytes, in the order of the list.
    ASSERT_TRUE(CMediaManager::ConcatFilesByCopy("", Work(), &inputs, out.c_str()));
    EXPECT_EQ(ReadHost(out), "firstsecond");
    const std::vector<CString> missing = {CString((work / "a").string()), CString((work / "none").string())};
    EXPECT_FALSE(CMediaManager::ConcatFilesByCopy("", Work(), &missing, out.c_str()));
    // The failed call used the same output path. The old content must survive: a join that wrote
    // before checking its inputs would have left "first" or nothing.
    EXPECT_EQ(ReadHost(out), "firstsecond");
}

TEST(MediaToolLogs, ParserTable)
{
    ClipRecord clip;
    std::vector<QorAudioHeader> audio;
    CMediaManager::ParseAudioLogText("Input #0, mp3, from 'a.mp3':\n  Duration: 00:03:00.50, start: 0.025057, bitrate: "
                                     "128 kb/s\n  Stream #0:0: Audio: mp3, 44100 Hz, stereo, s16p, 128 kb/s\n",
                                     &clip, &audio);
    // The log gives seconds and the record holds milliseconds: 0.025057 s becomes 25.
    EXPECT_EQ(clip.Start(), 25);
    // Three minutes and 50 hundredths are 180 * 1000 + 500 = 180500 ms. The same value fills the
    // clip's duration, so a freshly read clip spans its whole source.
    EXPECT_EQ(clip.SourceLength(), 180500);
    EXPECT_EQ(clip.Duration(), 180500);
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0].SampleRate(), 44100);
    EXPECT_EQ(audio[0].Channels(), 2);
    // Taken from the sample format: s16p means 16 bits. The codec kind is 1 for mp3 and 2 for the
    // aac log below.
    EXPECT_EQ(audio[0].BitsPerSample(), 16);
    EXPECT_EQ(audio[0].CodecKind(), 1);

    // Emptied before the next log so that the expected size of 1 speaks for that log alone.
    audio.clear();
    CMediaManager::ParseAudioLogText("  Duration: 00:00:12.00, start: 0.000000, bitrate: 129 kb/s\n"
                                     "  Stream #0:0[0x1](und): Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, 5.1, "
                                     "fltp, 128 kb/s (default)\n",
                                     &clip, &audio);
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0].SampleRate(), 48000);
    EXPECT_EQ(audio[0].Channels(), 1);
    // fltp states no bit count in its name, and the expected value is then 0.
    EXPECT_EQ(audio[0].BitsPerSample(), 0);
    EXPECT_EQ(audio[0].CodecKind(), 2);

    std::vector<QorVideoHeader> video;
    audio.clear();
    // The video line is full of traps for a simple split: commas inside the parentheses after
    // yuv420p, and a codec tag, 0x31637661, that has the same digits-x-digits shape as a picture
    // size. The size must still be 640x360.
    CMediaManager::ParseVideoLogText(
        "  Duration: 00:00:10.00, start: 0.000000, bitrate: 300 kb/s\n"
        "  Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p(tv, bt709, progressive), "
        "640x360 [SAR 1:1 DAR 16:9], 200 kb/s, 30 fps, 30 tbr, 15360 tbn (default)\n"
        "  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, stereo, fltp, 128 kb/s\n",
        &clip, &audio, &video);
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0].Width(), 640);
    EXPECT_EQ(video[0].Height(), 360);
    EXPECT_FLOAT_EQ(video[0].FramesPerSecond(), 30.0f);
    EXPECT_EQ(video[0].StreamNumber(), 0);
    ASSERT_EQ(audio.size(), 1u);
    // The number comes from "#0:1" in the log, so it is the stream's place in the file and not its
    // index in the audio list, which is 0 here.
    EXPECT_EQ(audio[0].StreamNumber(), 1);
    EXPECT_EQ(audio[0].Channels(), 2);

    // This form has no stream id or language after "#0:0", and 25 stands before fps, tbr and, as
    // 25k, tbn. The rate must come from the fps entry.
    video.clear();
    CMediaManager::ParseVideoLogText("Duration: 00:00:01.00, start: 0.0, bitrate: 1 kb/s\n"
                                     "    Stream #0:0: Video: h264 (High), yuv420p, 1280x720 [SAR 1:1 DAR 16:9], 25 "
                                     "fps, 25 tbr, 25k tbn, 50 tbc\n",
                                     &clip, &audio, &video);
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0].Width(), 1280);
    EXPECT_FLOAT_EQ(video[0].FramesPerSecond(), 25.0f);

    // The line begins with frame= and has Lsize=, the next one has size=; both forms must be
    // understood. 5.20 seconds are 5200 ms.
    EXPECT_EQ(CMediaManager::ParseReportLength("frame=1 fps=0.0 q=0.0 Lsize=       5kB time=00:00:05.20 bitrate= 7.1"),
              5200);
    // ffmpeg repeats its progress report while it works, so the last one decides: 2500 and not
    // 1000.
    EXPECT_EQ(CMediaManager::ParseReportLength("size=  10kB time=00:00:01.00 x\nsize=  20kB time=00:00:02.50 x\n"),
              2500);
    EXPECT_EQ(CMediaManager::ParseReportLength("no report"), -1);
    // No "Duration: ": nothing is filled.
    ClipRecord untouched;
    // The list still held the entry of an earlier log, which would make the emptiness check below
    // meaningless.
    audio.clear();
    CMediaManager::ParseAudioLogText("Stream #0:0: Audio: mp3, 44100 Hz, stereo\n", &untouched, &audio);
    EXPECT_TRUE(audio.empty());
}

// ---- Through the real front ----
class RealTool : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so machines without these tools report a
    // skip instead of a failure.
    void SetUp() override
    {
        if (!testfiles::ToolAnswers("ffprobe") || !fs::exists(fs::path(VM_PROGRAM_DIR) / "ffmpeg.exe"))
            GTEST_SKIP() << "needs Debian's ffprobe and the installed front";
    }
    // Creates a sample file with the system's own ffmpeg, not with the installed front that the
    // tests exercise. The output path goes last, after the caller's arguments. EXPECT is used
    // because ASSERT cannot stand in a function that returns a value; on failure the path is still
    // returned.
    std::string Make(const std::string& name, std::vector<std::string> args)
    {
        const std::string path = (folder.Path() / name).string();
        std::vector<std::string> all = {"ffmpeg", "-v", "error", "-y"};
        all.insert(all.end(), args.begin(), args.end());
        all.push_back(path);
        EXPECT_EQ(testfiles::RunTool(all), 0);
        return path;
    }
    // Asks ffprobe for the length in seconds, as a measure that does not depend on the log parsers
    // under test. atof turns an empty answer into 0.
    double Duration(const std::string& file)
    {
        const auto out = testfiles::RunToolCapturing(
            {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file}, STDOUT_FILENO);
        return atof(out.text.c_str());
    }
    testfiles::TempFolder folder{"mediatool-real"};
    CString Tool() const { return CString(VM_PROGRAM_DIR); }
    CString Work() const { return CString(folder.Path().string()); }
};

// Strength of one frequency: the samples are correlated with a cosine and a sine, and the length
// of that pair does not depend on the tone's phase. Divided by the sample count, a pure tone of
// amplitude 4000 gives about 2000. The samples must not be empty.
double Tone(const std::vector<int16_t>& pcm, double frequency, int rate)
{
    double re = 0, im = 0;
    for (size_t i = 0; i < pcm.size(); ++i) {
        re += pcm[i] * std::cos(2 * M_PI * frequency * double(i) / rate);
        im += pcm[i] * std::sin(2 * M_PI * frequency * double(i) / rate);
    }
    return std::sqrt(re * re + im * im) / double(pcm.size());
}

TEST_F(RealTool, TrimMixAndStreamInformation)
{
    const std::string a = Make("a 440.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=12", "-b:a", "128k"});
    const std::string b = Make("b 660.mp3", {"-f", "lavfi", "-i", "sine=frequency=660:duration=8", "-b:a", "128k"});
    const std::string trimmed = (folder.Path() / "trim.mp3").string();
    ASSERT_TRUE(CMediaManager::TrimByTool(Tool(), Work(), a.c_str(), 5, 4, trimmed.c_str()));
    // MP3 audio comes in frames of 1152 samples, about 26 ms at 44100 Hz, so the length cannot be
    // hit exactly.
    EXPECT_NEAR(Duration(trimmed), 4.0, 0.05);

    const std::string mixed = (folder.Path() / "mix.mp3").string();
    const std::vector<CString> inputs = {a.c_str(), b.c_str()};
    ASSERT_TRUE(CMediaManager::MixAudioByTool(Tool(), Work(), &inputs, mixed.c_str()));
    // The inputs last 12 and 8 seconds; 12 shows that the first input sets the length.
    EXPECT_NEAR(Duration(mixed), 12.0, 0.1);
    // Decodes the first four seconds, where both tones sound, to raw mono 16-bit samples.
    const auto pcm = testfiles::RunToolCapturing(
        {"ffmpeg", "-v", "error", "-i", mixed, "-t", "4", "-ac", "1", "-f", "s16le", "-"}, STDOUT_FILENO);
    std::vector<int16_t> samples(pcm.text.size() / 2);
    // Copied instead of cast, because the text's bytes are not an array of int16_t. An odd last
    // byte is dropped by the halved size.
    memcpy(samples.data(), pcm.text.data(), samples.size() * 2);
    ASSERT_GT(samples.size(), 44100u);
    // Neither input contains 1000 Hz, so this is the background level. The fixed 100 added below
    // keeps silence from passing: with a background of 0, a tone must still exceed 100.
    const double quiet = Tone(samples, 1000, 44100);
    EXPECT_GT(Tone(samples, 440, 44100), 20 * quiet + 100);
    EXPECT_GT(Tone(samples, 660, 44100), 20 * quiet + 100);

    // The answer is inverted: 1 means that the file has no video stream, 0 that it has one.
    EXPECT_EQ(CMediaManager::HasNoVideoByTool(Tool(), Work(), a.c_str()), 1);
    const std::string mp4 = Make("v.mp4", {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3", "-f",
                                           "lavfi", "-i", "sine=duration=3", "-c:v", "mpeg4", "-c:a", "aac",
                                           "-shortest"});
    EXPECT_EQ(CMediaManager::HasNoVideoByTool(Tool(), Work(), mp4.c_str()), 0);

    ClipRecord clip;
    std::vector<QorAudioHeader> audio;
    std::vector<QorVideoHeader> video;
    CMediaManager::GetVideoFileInfoByTool(Tool(), Work(), mp4.c_str(), &clip, &audio, &video);
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0].Width(), 320);
    EXPECT_EQ(video[0].Height(), 240);
    EXPECT_FLOAT_EQ(video[0].FramesPerSecond(), 25.0f);
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0].SampleRate(), 44100);
    EXPECT_EQ(audio[0].CodecKind(), 2);
    // The log prints hundredths of a second while ffprobe gives finer digits, so the two can
    // differ by up to 10 ms.
    EXPECT_NEAR(double(clip.SourceLength()) / 1000, Duration(mp4), 0.011);

    audio.clear();
    ASSERT_TRUE(CMediaManager::GetAudioFileInfoByTool(Tool(), Work(), a.c_str(), &clip, &audio));
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0].SampleRate(), 44100);
    EXPECT_EQ(audio[0].Channels(), 1);
    EXPECT_EQ(audio[0].CodecKind(), 1);
    EXPECT_NEAR(double(clip.SourceLength()) / 1000, Duration(a), 0.011);
}

// At 25 frames a second, 1000 ms is frame 25 counted from 0. The reference is picked by that
// number instead of by time, so an error in seeking cannot hide in both pictures.
TEST_F(RealTool, FrameAtOneSecondMatchesFrame25)
{
    const std::string mp4 =
        Make("v.mp4", {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3", "-c:v", "mpeg4", "-q:v", "2"});
    const std::string picture = (folder.Path() / "at1000.png").string();
    int64_t length = 0;
    ASSERT_TRUE(CMediaManager::ExtractFramesByTool(Tool(), Work(), mp4.c_str(), picture.c_str(), 1000, 1, &length));
    EXPECT_GE(length, 0); // the final report was found (one frame: its time)
    const std::string reference = Make("f25.png", {"-i", mp4, "-vf", "select=eq(n\\,25)", "-vframes", "1"});
    const std::string got = RawRgb(picture), want = RawRgb(reference);
    // Three bytes per pixel. Both sizes are checked first because the loop below indexes both
    // pictures with the same i.
    ASSERT_EQ(got.size(), size_t(320 * 240 * 3));
    ASSERT_EQ(want.size(), got.size());
    double error = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        // char may be signed, and a bright byte such as 0xFF would then count as -1; the cast
        // keeps the range 0 to 255.
        const double d = double(uint8_t(got[i])) - double(uint8_t(want[i]));
        error += d * d;
    }
    error /= double(got.size());
    // Peak signal-to-noise ratio in decibels. Equal pictures would divide by zero and are given
    // 100. The limit of 30 allows a mean squared error of about 65, roughly 8 steps per colour
    // value, which leaves room for lossy encoding.
    const double psnr = error == 0 ? 100 : 10 * std::log10(255.0 * 255.0 / error);
    EXPECT_GE(psnr, 30.0);

    // The caller owns the returned image. It is 60 by 60 although the video is 320 by 240.
    std::unique_ptr<Gdiplus::Image> thumb(CMediaManager::MakeThumbnailByTool(Tool(), mp4.c_str(), Work(), 1000));
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->GetWidth(), 60u);
    EXPECT_EQ(thumb->GetHeight(), 60u);
    // This variant hands over a GDI bitmap, which the caller has to release with DeleteObject.
    HBITMAP handle = CMediaManager::MakeThumbnailBitmapByTool(Tool(), mp4.c_str(), Work(), 1000);
    EXPECT_NE(handle, nullptr);
    if (handle)
        DeleteObject(handle);
    EXPECT_EQ(CMediaManager::ExtractFrameBitmapByTool(Tool(), (folder.Path() / "none.mp4").string().c_str(), Work(), 0),
              nullptr);
}

} // namespace

namespace {

// The project model's operations through the outside transcoder, with the
// services the application installs.
TEST_F(RealTool, TheModelsToolOperationsThroughTheInstalledServices)
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
    {
        const std::string mp4 = Make("v.mp4", {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3", "-f",
                                               "lavfi", "-i", "sine=duration=3", "-c:v", "mpeg4", "-c:a", "aac",
                                               "-shortest"});
        const std::string mp3 = Make("a.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=4", "-b:a", "128k"});
        CQorProjManager manager;
        // The services and both folders are set before the first operation, since the model's
        // calls below run the transcoder through them.
        InstallMediaEngineServices(manager);
        manager.m_programFolder = Tool();
        manager.m_tempFolder = Work();
        manager.CreateDefaultTimeline();

        std::vector<ClipItem> clips;
        ASSERT_TRUE(manager.ProbeMediaFileByTool(mp4.c_str(), clips));
        ASSERT_EQ(clips.size(), 2u); // the picture and the sound
        EXPECT_EQ(clips[0].record.MediaKind(), kMediaVideo);
        EXPECT_NEAR(double(clips[0].record.SourceLength()) / 1000, Duration(mp4), 0.011);
        clips.clear();
        ASSERT_TRUE(manager.ProbeAudioFileByTool(mp3.c_str(), clips));
        ASSERT_EQ(clips.size(), 1u);
        EXPECT_EQ(clips[0].record.MediaKind(), kMediaAudio);
        EXPECT_NEAR(double(clips[0].record.SourceLength()) / 1000, Duration(mp3), 0.011);

        // The clip lies on the track from 1000 to 3000 ms and starts 500 ms into its source. The
        // times asked for below follow from this: 2000 and 2500 fall inside it, 500 comes before
        // it.
        ClipItem clip;
        clip.record.SetMediaKind(kMediaVideo);
        clip.record.SetMediaPath(mp4.c_str());
        clip.record.SetStart(1000);
        clip.record.SetInPoint(500);
        clip.record.SetDuration(2000);
        clip.record.SetSourceLength(2000);
        manager.GetCurrentTimeline()->tracks[0].clips.push_back(std::move(clip));
        const CString first = CString((folder.Path() / "first.png").string());
        ASSERT_TRUE(manager.ExtractClipFrameToFile(0, 0, 1500, first));
        std::unique_ptr<Gdiplus::Image> picture(LoadImageFile(first));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->GetWidth(), 320u);
        const CString second = CString((folder.Path() / "second.png").string());
        EXPECT_TRUE(manager.ExtractTrackFrameToFile(0, 2000, second));
        EXPECT_FALSE(manager.ExtractTrackFrameToFile(0, 500, second)) << "no clip at that time";
        int width = 0, height = 0;
        ASSERT_TRUE(manager.GetTrackFrameSize(0, 2500, second, width, height));
        EXPECT_EQ(width, 320);
        EXPECT_EQ(height, 240);
        manager.CloseProject();
    }
    // Comes after the inner block has closed, because the loaded picture and the manager have to
    // be gone before GDI+ shuts down.
    Gdiplus::GdiplusShutdown(token);
}

// A title tag that reads like the report's own duration line.
TEST_F(RealTool, ATitleHoldingADurationLineDoesNotDecideTheDuration)
{
    const std::string mkv = Make("titled.mkv", {"-f", "lavfi", "-i", "sine=duration=2", "-metadata",
                                                "title=Duration: 1e300, start: 0", "-c:a", "libvorbis"});
    ClipRecord clip;
    std::vector<QorAudioHeader> audio;
    ASSERT_TRUE(CMediaManager::GetAudioFileInfoByTool(Tool(), Work(), mkv.c_str(), &clip, &audio));
    EXPECT_NEAR(double(clip.SourceLength()) / 1000, Duration(mkv), 0.011);
    // The work folder is the same folder as the sample's, so a command log that was not deleted
    // would show up here.
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        EXPECT_EQ(entry.path().filename().string().find("cmdtemp"), std::string::npos) << "a log stayed";
}

} // namespace

TEST(MediaToolReport, DurationsThatAreNoTimesCountAsUnknown)
{
    ClipRecord clip;
    std::vector<QorAudioHeader> audio;
    // The report's metadata first (indented four), then the input's line.
    CMediaManager::ParseAudioLogText("Input #0, matroska,webm, from 'a.mkv':\n  Metadata:\n"
                                     "    title           : Duration: 1e300, start: 0\n"
                                     "  Duration: 00:00:02.00, start: 0.000000, bitrate: 47 kb/s\n"
                                     "  Stream #0:0: Audio: vorbis, 44100 Hz, mono, fltp\n",
                                     &clip, &audio);
    EXPECT_EQ(clip.SourceLength(), 2000);
    ASSERT_EQ(audio.size(), 1u);
    // Text-to-number functions such as strtod accept all of these, so a successful conversion
    // alone does not make a time: 1e300 seconds overflow a 64-bit millisecond count, and the
    // others are not finite or are negative.
    for (const char* value : {"1e300", "nan", "-inf", "inf", "-5"}) {
        ClipRecord bad;
        CMediaManager::ParseAudioLogText(CString("  Duration: ") + value + ", start: " + value + ", bitrate: 1 kb/s\n",
                                         &bad, nullptr);
        // Unknown has two marks: the record's source length stays 0, while ParseReportLength
        // returns -1.
        EXPECT_EQ(bad.SourceLength(), 0) << value;
        EXPECT_EQ(CMediaManager::ParseReportLength(CString("size=  1kB time=") + value + " bitrate=1\n"), -1)
            << value;
    }
}
