// Production with the shipped file profiles through the real producer: a
// project of a picture and a tone made with the MP4 profile at 320 x 240,
// 25 fps, 44100 Hz stereo gives H.264 and AAC of the project's length (kept
// as produced.mp4 in the build folder), and each shipped file profile's
// defaults make a one-second file that ffprobe reads with them (the
// program's own recording format is read back by its decoder).
#include "ReUse/QorMan/QorDecoder.h"
#include "ReUse/MediaManager.h"
#include "ReUse/kvtFFMpeg/tests/ProbeSupport.h"
#include "ReUse/kvtTimeline/AVProducer.h"
#include "ReUse/kvtTimeline/GdiplusPictures.h"
#include "ReUse/kvtTimeline/PlaybackFlags.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Production/DeviceProfiles.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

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
    bool Produce(const OutputSettings& s)
    {
        if (producer.StartProduce(&s) != 1)
            return false;
        for (int i = 0; i < 6000 && producer.IsProducing(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        producer.m_player.Stop();
        return producer.LastResult() == 1 && producer.MuxAudio() == 0;
    }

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
