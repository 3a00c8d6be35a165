// Production with the shipped file profiles through the real producer: a
// project of a picture and a tone made with the MP4 profile at 320 x 240,
// 25 fps, 44100 Hz stereo gives H.264 and AAC of the project's length (kept
// as produced.mp4 in the build folder), and each shipped file profile's
// defaults make a one-second file that ffprobe reads with them (the
// program's own recording format is read back by its decoder). Every
// profile of the file and device pages and the disc target, from a 3 s
// movie with sound at two bit rates, gives the container, codecs, size,
// rate, length, frame count and sound its text promises, at the rate
// chosen.
#include "ReUse/QorMan/QorDecoder.h"
#include "ReUse/MediaManager.h"
#include "ReUse/kvtFFMpeg/tests/ProbeSupport.h"
#include "ReUse/kvtTimeline/AVProducer.h"
#include "ReUse/kvtTimeline/GdiplusPictures.h"
#include "ReUse/kvtTimeline/PlaybackFlags.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Production/DeviceProfiles.h"
#include "Vidmeld/Production/tests/ProductionTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ProduceToEnd.h"
#include "tests/support/SanitizerSample.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <map>
#include <functional>
#include <tuple>

namespace fs = std::filesystem;

namespace {

class ProfileProductionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!enginetest::EncodingReady())
            GTEST_SKIP() << "needs Debian's ffmpeg tool and the FFmpeg libraries";
        fs::create_directories(folder.Path() / "Temp");
        fs::copy_file(fs::path(VM_PROGRAM_DIR) / "sample.mp4", folder.Path() / "sample.mp4");
        ASSERT_TRUE(LoadDeviceProfiles(CString((fs::path(VM_PROGRAM_DIR) / "Datas/format01.dat").string()), profiles));
        PlaybackStopFlag = 0;
    }

    // A picture clip and a tone on the audio track, both of the length.
    void MakeProject(int64_t ms)
    {
        manager.SetMediaServices(&MediaEngineServices());
        manager.CreateDefaultTimeline();
        ClipItem clip;
        clip.record.SetMediaKind(kMediaImage);
        clip.record.SetDuration(ms);
        clip.record.SetSourceLength(ms);
        auto bitmap = std::make_unique<Gdiplus::Bitmap>(160, 120, PixelFormat32bppARGB);
        Gdiplus::Graphics(bitmap.get()).Clear(Gdiplus::Color(255, 40, 160, 90));
        clip.picture = std::make_shared<GdiplusClipPicture>(std::move(bitmap));
        clip.videoSettings.emplace();
        manager.GetCurrentTimeline()->tracks[0].clips.push_back(std::move(clip));
        const CString tone = folder.File("tone.wav");
        enginetest::MakeMedia({"-f", "lavfi", "-i",
                               "sine=frequency=440:sample_rate=44100:duration=" + std::to_string(ms / 1000.0), "-ac",
                               "2", testfiles::HostSpelling(tone)});
        manager.m_currentTime = 0;
        manager.m_currentTrack = manager.FindLastTrackOfKind(kTrackAudio);
        manager.AddMediaFile(1, tone);
        manager.GetCurrentTimeline()->record.SetCachedLength(ms);
        producer.m_project = &manager;
        producer.m_strProgramFolder = folder.Folder();
        producer.m_strTempFolder = folder.File("Temp");
    }

    const DeviceProfile* Profile(const char* name) const
    {
        for (const DeviceProfile& profile : profiles)
            if (profile.name == name)
                return &profile;
        return nullptr;
    }

    // The settings of a profile's defaults into the output.
    static OutputSettings Defaults(const DeviceProfile& p, const CString& output)
    {
        OutputSettings s;
        CopySettingText(s.videoEncoder, ProfileString(p.defaultVideoEncoder));
        CopySettingText(s.audioEncoder, ProfileString(p.defaultAudioEncoder));
        s.framesPerSecond = static_cast<float>(LeadingInt(ProfileString(p.defaultFrameRate))) / 1000.0f;
        s.width = LeadingInt(ProfileString(p.defaultWidth));
        s.height = LeadingInt(ProfileString(p.defaultHeight));
        s.videoBitRate = LeadingInt(ProfileString(p.defaultVideoBitRate)) / 1000;
        s.sampleRate = LeadingInt(ProfileString(p.defaultSampleRate));
        s.channels = static_cast<int8_t>(LeadingInt(ProfileString(p.defaultChannels)));
        s.audioBitRate = LeadingInt(ProfileString(p.defaultAudioBitRate)) / 1000;
        CopySettingText(s.outputPath, output);
        return s;
    }

    // Produces and merges the sound; false when either failed.
    bool Produce(const OutputSettings& s) { return producetest::ProduceAndMerge(producer, s); }

    testfiles::TempFolder folder;
    DeviceProfileList profiles;
    CQorProjManager manager;
    CAVProducer producer;
};

} // namespace

TEST_F(ProfileProductionTest, Mp4ProfileGivesH264AndAacOfTheProjectsLength)
{
    MakeProject(2000);
    const DeviceProfile* mp4 = Profile("MP4");
    ASSERT_NE(mp4, nullptr);
    // The chosen items are items of the profile's lists.
    for (const auto& [list, item] : {std::pair{mp4->frameRates, "25 fps"}, {mp4->resolutions, "320 * 240"},
                                     {mp4->sampleRates, "44100 Hz"}, {mp4->channels, "2 channels (stereo)"}})
        EXPECT_NE(list.find(item), std::string_view::npos) << item;
    const std::string kept = std::string(VM_TEST_OUTPUT_DIR) + "/produced.mp4";
    fs::remove(kept);
    OutputSettings s = Defaults(*mp4, CString(kept));
    s.framesPerSecond = LeadingFloat("25 fps");
    ASSERT_TRUE(ParseResolution("320 * 240", s.width, s.height));
    s.sampleRate = LeadingInt("44100 Hz");
    s.channels = static_cast<int8_t>(ChannelCount("2 channels (stereo)"));
    ASSERT_TRUE(Produce(s));
    const enginetest::Probed probed = enginetest::Probe(kept);
    ASSERT_TRUE(probed.ok);
    const enginetest::ProbedStream* video = probed.Of("video");
    const enginetest::ProbedStream* audio = probed.Of("audio");
    ASSERT_NE(video, nullptr);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(video->codec, "h264");
    EXPECT_EQ(video->width, 320);
    EXPECT_EQ(video->height, 240);
    EXPECT_DOUBLE_EQ(video->frameRate, 25.0);
    EXPECT_EQ(audio->codec, "aac");
    EXPECT_EQ(audio->sampleRate, 44100);
    EXPECT_EQ(audio->channels, 2);
    EXPECT_NEAR(probed.duration, 2.0, 0.1);
}

TEST_F(ProfileProductionTest, EveryShippedFileProfilesDefaultsMakeAOneSecondFile)
{
    MakeProject(1000);
    ASSERT_GE(profiles.size(), 7u);
    for (const DeviceProfile& profile : profiles) {
        SCOPED_TRACE(std::string(profile.name));
        const CString output = folder.File("out" + std::string(profile.format));
        const OutputSettings s = Defaults(profile, output);
        ASSERT_TRUE(Produce(s));
        if (CAVProducer::IsRecordingOutput(output)) {
            CQorDecoder decoder;
            decoder.m_path = output;
            decoder.m_tempFolder = folder.File("Temp");
            decoder.Reset();
            ASSERT_EQ(decoder.Open(), 1);
            EXPECT_EQ(decoder.FrameCount(), 15);
            continue;
        }
        const enginetest::Probed probed = enginetest::Probe(testfiles::HostSpelling(output));
        ASSERT_TRUE(probed.ok);
        const enginetest::ProbedStream* video = probed.Of("video");
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->width, s.width);
        EXPECT_EQ(video->height, s.height);
        EXPECT_NEAR(video->frameRate, s.framesPerSecond, 0.01);
        const enginetest::ProbedStream* audio = probed.Of("audio");
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(audio->sampleRate, s.sampleRate);
        EXPECT_EQ(audio->channels, s.channels);
        EXPECT_NEAR(probed.duration, 1.0, 0.15);
    }
}

// ---- Every shipped profile at two bit rates, checked by ffprobe

namespace {

// The rates each profile is produced at: its two lowest, and in the
// sanitizer build its lowest only (that build looks for reads and writes
// out of place, which the profile decides and not its rate; its
// productions run several times slower).
constexpr size_t kRatesEach = sanitizersample::kSanitizerSample > 1 ? 1 : 2;

// What a profile's encoder text says the file holds, as ffprobe names it.
std::string ProbedCodec(std::string_view text)
{
    static const std::pair<std::string_view, const char*> kCodecs[] = {
        {"H.264", "h264"}, {"MPEG-4", "mpeg4"}, {"FLV1", "flv1"}, {"MPEG-2", "mpeg2video"}, {"MPEG-1", "mpeg1video"},
        {"WMV2", "wmv2"},  {"AAC", "aac"},      {"MP3", "mp3"},   {"MP2", "mp2"},          {"WMA2", "wmav2"}};
    for (const auto& [name, codec] : kCodecs)
        if (name == text)
            return codec;
    return "unknown encoder text " + std::string(text);
}

// The container ffprobe reads for an extension, and the brand an ISO file
// of it names first ("" where none).
std::pair<std::string, std::string> ProbedContainer(std::string_view extension)
{
    if (extension == ".mp4")
        return {"mov,mp4,m4a,3gp,3g2,mj2", "isom"};
    if (extension == ".mov")
        return {"mov,mp4,m4a,3gp,3g2,mj2", "qt  "};
    if (extension == ".3gp")
        return {"mov,mp4,m4a,3gp,3g2,mj2", "3gp"};
    if (extension == ".wmv")
        return {"asf", ""};
    if (extension == ".mpg" || extension == ".vob")
        return {"mpeg", ""};
    return {std::string(extension.substr(1)), ""};
}

// What the table checks of a file, from one ffprobe run (each start of the
// tool costs a quarter of a second of loading): the container, its brand,
// the streams with their frames decoded and counted, and the packets of the
// first video and audio streams.
struct ProbedFile {
    std::string container, brand;
    enginetest::Probed probed;
    double videoLength = 0; // from the first picture's time to the end of the last
    double videoBytes = 0, audioBytes = 0;
};

ProbedFile ProbeFile(const std::string& path, float framesPerSecond)
{
    int status = -1;
    const std::string text = enginetest::ProgramOutput(
        {"ffprobe", "-v", "error", "-show_format", "-show_streams", "-show_packets", "-count_frames", "-of", "json",
         path},
        &status);
    ProbedFile file;
    if (status != 0)
        return file;
    const enginetest::Json root = enginetest::JsonReader(text).Parse();
    file.probed = enginetest::ProbedFrom(root, true);
    file.container = root["format"]["format_name"].text;
    file.brand = root["format"]["tags"]["major_brand"].text;
    double firstVideo = -1, firstAudio = -1;
    for (const enginetest::Json& stream : root["streams"].items) {
        const std::string& type = stream["codec_type"].text;
        if (type == "video" && firstVideo < 0)
            firstVideo = stream["index"].Num();
        if (type == "audio" && firstAudio < 0)
            firstAudio = stream["index"].Num();
    }
    double start = 1e9, last = -1e9;
    for (const enginetest::Json& packet : root["packets"].items) {
        const double index = packet["stream_index"].Num();
        if (index == firstAudio)
            file.audioBytes += packet["size"].Num(0);
        if (index != firstVideo)
            continue;
        file.videoBytes += packet["size"].Num(0);
        // A packet without a time is no picture's start.
        if (packet["pts_time"].kind != enginetest::Json::Null) {
            start = std::min(start, packet["pts_time"].Num());
            last = std::max(last, packet["pts_time"].Num());
        }
    }
    file.videoLength = last >= start ? last - start + 1.0 / framesPerSecond : 0;
    return file;
}

// The items of a profile list.
std::vector<CString> Items(std::string_view list)
{
    std::vector<CString> items;
    SplitProfileList(list, items);
    return items;
}

// One production of the table: a profile (or the disc target) with the
// items chosen from its lists.
struct ProfileCase {
    std::string label;
    OutputSettings settings;
    std::string container, brand, video, audio;
    bool ownRecording = false;
    bool audioAtRate = false; // the sound encoder keeps a constant rate
};

class EveryProfileTest : public ProfileProductionTest {
protected:
    void SetUp() override
    {
        ProfileProductionTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(LoadDeviceProfiles(CString((fs::path(VM_PROGRAM_DIR) / "Datas/format02.dat").string()), devices));
        // A 3 s movie with sound: a moving pattern with some grain (the
        // encoders have work in every frame to spend their rate on) and a
        // 440 Hz tone.
        movie = folder.File("movie.mp4");
        enginetest::MakeMedia({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=3,noise=alls=12:allf=t",
                               "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3", "-ac", "2",
                               "-c:v", "mpeg4", "-q:v", "2", "-c:a", "aac", "-b:a", "192k", "-shortest",
                               testfiles::HostSpelling(movie)});
        manager.SetMediaServices(&MediaEngineServices());
        manager.CreateDefaultTimeline();
        manager.m_currentTrack = 0;
        manager.m_currentTime = 0;
        producer.m_project = &manager;
        producer.m_strProgramFolder = folder.Folder();
        producer.m_strTempFolder = folder.File("Temp");
    }

    // The cases of a profile: its smallest size, 25 fps where offered
    // (else its fastest whole rate), its default sound, and its two lowest
    // video bit rates with its lowest and highest audio rate.
    std::vector<ProfileCase> Cases(const DeviceProfile& p)
    {
        OutputSettings s = Defaults(p, "");
        const std::vector<CString> sizes = Items(p.resolutions);
        int best = INT_MAX;
        for (const CString& item : sizes) {
            int w = 0, h = 0;
            if (ParseResolution(item, w, h) && w * h < best) {
                best = w * h;
                s.width = w;
                s.height = h;
            }
        }
        float fps = 0;
        for (const CString& item : Items(p.frameRates)) {
            const float rate = LeadingFloat(item);
            if (rate == 25 || (fps != 25 && rate == std::floor(rate) && rate > fps))
                fps = rate;
        }
        s.framesPerSecond = fps;
        s.channels = 2;
        std::vector<int> videoRates, audioRates;
        for (const CString& item : Items(p.videoBitRates))
            videoRates.push_back(LeadingInt(item));
        for (const CString& item : Items(p.audioBitRates))
            audioRates.push_back(LeadingInt(item));
        std::sort(videoRates.begin(), videoRates.end());
        std::sort(audioRates.begin(), audioRates.end());
        std::vector<ProfileCase> cases;
        const bool own = p.defaultVideoEncoder == "TRC";
        for (size_t i = 0; i < (own ? 1u : kRatesEach); ++i) {
            ProfileCase c;
            c.label = std::string(p.name) + (i ? " high" : " low");
            c.settings = s;
            if (videoRates.size() > i)
                c.settings.videoBitRate = videoRates[i];
            if (!audioRates.empty())
                c.settings.audioBitRate = i ? audioRates.back() : audioRates.front();
            const std::string name = std::string(p.name) + std::to_string(i) + std::string(p.format);
            CopySettingText(c.settings.outputPath, folder.File(name));
            std::tie(c.container, c.brand) = ProbedContainer(p.format);
            c.video = ProbedCodec(p.defaultVideoEncoder);
            c.audio = ProbedCodec(p.defaultAudioEncoder);
            c.ownRecording = own;
            c.audioAtRate = p.defaultAudioEncoder != "AAC";
            cases.push_back(c);
        }
        return cases;
    }

    // The disc target at two qualities, as the output wizard sets it (PAL).
    std::vector<ProfileCase> DiscCases()
    {
        std::vector<ProfileCase> cases;
        for (int quality : {2, 1}) {
            ProfileCase c;
            c.label = "disc quality " + std::to_string(quality);
            OutputSettings& s = c.settings;
            s.target = 3;
            s.width = 720;
            s.height = 576;
            s.framesPerSecond = 25;
            s.videoBitRate = quality == 2 ? 6000 : 8000;
            s.sampleRate = 48000;
            s.channels = 2;
            s.audioBitRate = 128;
            CopySettingText(s.outputPath, folder.File("title" + std::to_string(quality) + ".vob"));
            c.container = "mpeg";
            c.video = "mpeg2video";
            c.audio = "mp2";
            c.audioAtRate = true;
            cases.push_back(c);
        }
        return cases;
    }

    DeviceProfileList devices;
    // Put on the project by each child: the clip keeps a reader open whose
    // decoder runs threads of its own, and a child forked beside them may
    // wait forever for a lock one of them held.
    CString movie;
};

} // namespace

// Every profile of the file and device pages and the disc target: a 3 s
// movie with sound produced and merged gives the container and the codecs
// the profile's text names, its size, frame rate, length (within a frame),
// frame count, sample rate and channels; and at two bit rates (see
// kRatesEach) two files whose streams keep the rate chosen (within 15 %)
// where the encoder works at a rate (AAC's encoder spends on a tone what it
// needs).
TEST_F(EveryProfileTest, EachProfileGivesWhatItsTextSaysAtTheChosenRates)
{
    std::vector<ProfileCase> cases;
    for (const DeviceProfileList* list : {&profiles, &devices})
        for (const DeviceProfile& profile : *list)
            for (ProfileCase& c : Cases(profile))
                cases.push_back(c);
    for (ProfileCase& c : DiscCases())
        cases.push_back(c);
    ASSERT_EQ(cases.size(), kRatesEach * (profiles.size() + devices.size()) - (kRatesEach - 1) + 2);

    // The productions run four at a time, each in a child process of its
    // own with its own work folder and the movie put on its copy of the
    // project (a production's clock and flags are the process's); the files
    // are checked here afterwards.
    constexpr int kChildHasNoMovie = 100;
    std::vector<int> produced;
    for (size_t first = 0; first < cases.size(); first += 4) {
        std::vector<std::function<int()>> batch;
        for (size_t i = first; i < std::min(first + 4, cases.size()); ++i)
            batch.push_back([&, i] {
                const CString work = folder.File("Temp" + std::to_string(i));
                CreateDirectoryA(work, nullptr);
                producer.m_strTempFolder = work;
                if (!manager.AddMediaFile(1, movie))
                    return kChildHasNoMovie;
                return Produce(cases[i].settings) ? 0 : 1;
            });
        for (int result : testfiles::RunInChildren(batch, 0, 300))
            produced.push_back(result);
    }
    std::map<std::string, std::string> firstFile; // by profile: the low rate's bytes
    for (size_t i = 0; i < cases.size(); ++i) {
        const ProfileCase& c = cases[i];
        SCOPED_TRACE(c.label);
        const OutputSettings& s = c.settings;
        const std::string path = testfiles::HostSpelling(CString(s.outputPath));
        ASSERT_EQ(produced[i], 0) << (produced[i] == kChildHasNoMovie ? "the movie did not go on the project"
                                                                        : "the production or its merge failed");
        const double frame = 1.0 / s.framesPerSecond;
        const int frames = static_cast<int>(std::lround(3 * s.framesPerSecond));
        if (c.ownRecording) {
            CQorDecoder decoder;
            decoder.m_path = s.outputPath;
            decoder.m_tempFolder = folder.File("Temp");
            decoder.Reset();
            ASSERT_EQ(decoder.Open(), 1);
            EXPECT_EQ(decoder.FrameCount(), frames);
            continue;
        }
        const ProbedFile file = ProbeFile(path, s.framesPerSecond);
        const enginetest::Probed& probed = file.probed;
        ASSERT_TRUE(probed.ok);
        EXPECT_EQ(file.container, c.container);
        if (!c.brand.empty()) {
            EXPECT_EQ(file.brand.substr(0, c.brand.size()), c.brand);
        }
        const enginetest::ProbedStream* video = probed.Of("video");
        const enginetest::ProbedStream* audio = probed.Of("audio");
        ASSERT_NE(video, nullptr);
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(video->codec, c.video);
        EXPECT_EQ(audio->codec, c.audio);
        EXPECT_EQ(video->width, s.width);
        EXPECT_EQ(video->height, s.height);
        EXPECT_NEAR(video->frameRate, s.framesPerSecond, 0.01);
        EXPECT_EQ(video->packets, frames);
        EXPECT_NEAR(file.videoLength, 3.0, frame + 0.001);
        EXPECT_EQ(audio->sampleRate, s.sampleRate);
        EXPECT_EQ(audio->channels, s.channels);
        // Bits a second: the stream's packets' bytes over the file's duration.
        ASSERT_GT(probed.duration, 0);
        EXPECT_NEAR(file.videoBytes * 8 / probed.duration / 1000, s.videoBitRate, 0.15 * s.videoBitRate);
        if (c.audioAtRate) {
            EXPECT_NEAR(file.audioBytes * 8 / probed.duration / 1000, s.audioBitRate, 0.15 * s.audioBitRate);
        }
        const std::string profile = c.label.substr(0, c.label.rfind(' '));
        const std::string bytes = productiontest::ReadAll(path);
        if (!firstFile.count(profile))
            firstFile[profile] = bytes;
        else
            EXPECT_NE(firstFile[profile], bytes) << "the two rates gave the same file";
    }
}
