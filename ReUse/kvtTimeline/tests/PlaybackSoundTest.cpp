// The playback sound: rounds of the audio decoder, the limit of waiting
// blocks, production's one-second rounds with silence, mixing, each clip's
// sound at its own time, and pausing.
#include "PlaybackTestSupport.h"

#include "ReUse/QorMan/tests/QorTestSupport.h"

using namespace playtest;
using namespace std::chrono_literals;

namespace {

// Runs the clock's sound steps as direct calls, mostly on the test's own thread, so that the
// counts of waiting and pushed blocks can be checked between two steps. A test fills the fake
// media and the timeline first, then calls Prepare, then decodes, and last takes the sound from
// the block queue, the wave sink or the sound callback.
class PlaybackSoundTest : public PlaybackFixture {
protected:
    // Prepares the clock over the current timeline (44100 Hz, stereo) from 0.
    CAVPlayer& Prepare()
    {
        manager.BuildPlaylist(&list);
        PlayItem master;
        master.start = 0;
        // The end is read here, so every clip must be on the timeline before Prepare is called; a
        // clip added later would not lengthen the playback.
        master.end = manager.GetTimelineDuration();
        // The two headers are cut from the timeline record as raw bytes: 100 for the picture, then
        // 68 for the sound from byte 116 up to byte 183.
        std::memcpy(master.videoHeader.Bytes(), Timeline().record.Bytes() + TimelineRecord::kVideoHeaderOffset, 100);
        std::memcpy(master.audioHeader.Bytes(), Timeline().record.Bytes() + 116, 68);
        CAVPlayer& clock = player.m_clock;
        clock.m_project = &manager;
        clock.Prepare(master, list);
        return clock;
    }
    // Every waiting block's sound, interleaved, in order.
    std::vector<int16_t> TakeSound(CAVPlayer& clock)
    {
        std::vector<int16_t> pcm;
        AudioPcmBlock block{};
        block.channels = 2;
        block.bits = 16;
        while (clock.WaitingSoundBlocks() > 0) {
            // The block goes back in on every call, because the next call releases the buffers of
            // the one before. The samples must therefore be copied out before the loop comes
            // round.
            int frames = CAVPlayer::FeedAudioBlock(&block, &clock);
            for (int i = 0; i < frames; ++i)
                for (uint32_t c = 0; c < block.channels; ++c)
                    pcm.push_back(reinterpret_cast<int16_t*>(block.buffers[c])[i]);
        }
        CAVPlayer::FeedAudioBlock(&block, &clock); // frees the last
        return pcm;
    }
    // The strength of a frequency in the left channel (Goertzel).
    static double Strength(const std::vector<int16_t>& pcm, double hz)
    {
        // A whole second of sound holds a whole number of cycles of any whole frequency, so 440,
        // 700 and 1000 Hz do not leak into each other.
        double k = 2 * std::cos(2 * M_PI * hz / 44100), s1 = 0, s2 = 0;
        size_t n = std::min<size_t>(pcm.size() / 2, 44100);
        for (size_t i = 0; i < n; ++i) {
            // Only the even samples are read, which are the left channel; the two previous states
            // are all the filter has to remember.
            double s = pcm[2 * i] + k * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        // Divided by the sample count, a sine of amplitude A measures about A / 2, so the fake
        // tone of 8000 gives about 4000 at full volume. Empty sound gives 0 / 0, which is NaN and
        // fails either comparison.
        return std::sqrt(s1 * s1 + s2 * s2 - k * s1 * s2) / double(n);
    }
    // The callback is a plain function pointer, so the fixture comes in through the context. The
    // bytes are copied, and the checks do not depend on how long the caller keeps its buffer.
    static void Sound(int64_t, void* context, int32_t bytes, const uint8_t* pcm, int32_t last, int32_t)
    {
        auto* self = static_cast<PlaybackSoundTest*>(context);
        self->rounds.push_back({std::vector<uint8_t>(pcm, pcm + bytes), last});
    }

    PlayItemList list;
    struct Round {
        std::vector<uint8_t> pcm;
        int last;
    };
    std::vector<Round> rounds;
};

TEST_F(PlaybackSoundTest, PlaybackDecodesInRoundsOfTenSeconds)
{
    // The values are fps, frames, black frames and tone. Zero frames leave the file without
    // pictures but do not shorten its sound.
    media.files["long.wav"] = FakeMediaFile{30, 0, {}, 440};
    AddMedia(1, "long.wav", kMediaAudio, 0, 25000);
    CAVPlayer& clock = Prepare();
    clock.DecodeAudioRound();
    // One call decodes the whole 25 seconds here, in parts of 10000, 10000 and 5000 ms, and each
    // part becomes one waiting block.
    EXPECT_EQ(media.Parts(), (std::vector<int64_t>{10000, 10000, 5000}));
    EXPECT_EQ(clock.WaitingSoundBlocks(), 3u);
    EXPECT_EQ(clock.m_soundDecodedToEnd.load(), 1);
    EXPECT_EQ(TakeSound(clock).size(), size_t(25 * 44100 * 2));
}

TEST_F(PlaybackSoundTest, PushModeHandsEveryWaitingBlockToTheWaveOutput)
{
    media.files["long.wav"] = FakeMediaFile{30, 0, {}, 440};
    AddMedia(1, "long.wav", kMediaAudio, 0, 25000);
    CAVPlayer& clock = Prepare();
    clock.DecodeAudioRound();
    ASSERT_EQ(clock.WaitingSoundBlocks(), 3u);
    // All the sound is decoded: the loop pushes the three blocks and ends.
    clock.AudioPushThread();
    EXPECT_EQ(clock.WaitingSoundBlocks(), 0u);
    EXPECT_FALSE(clock.QueueAudioBlock());
    EXPECT_EQ(sink.record->queued, 3);
    EXPECT_EQ(sink.record->samples(), size_t(25 * 44100 * 2));
    EXPECT_GT(Strength(sink.record->pcm, 440), 1000);

    // The pushed blocks stay until the play position passes their sound:
    // 10 s, 10 s and 5 s from the start; the release loop frees the last
    // and ends, all the sound having been decoded, pushed and played.
    EXPECT_EQ(clock.PushedSoundBlocks(), 3u);
    // Each pair is a position in ms and the number of blocks that this one call frees, not a
    // total. At 9999 the first block still has a millisecond to play; at 10000 it goes.
    const std::pair<int64_t, size_t> steps[] = {{9999, 0}, {10000, 1}, {19000, 0}, {20000, 1}};
    for (auto [position, freed] : steps) {
        clock.m_position = position;
        EXPECT_EQ(clock.ReleasePlayedAudio(), freed) << position;
    }
    // The position goes to the end first: the loop runs on this thread, so the test could not move
    // it afterwards.
    clock.m_position = 25000;
    clock.ReleaseThread();
    EXPECT_EQ(clock.PushedSoundBlocks(), 0u);
}

TEST_F(PlaybackSoundTest, StopFreesPushedSoundNotYetPlayed)
{
    media.files["long.wav"] = FakeMediaFile{30, 0, {}, 440};
    AddMedia(1, "long.wav", kMediaAudio, 0, 25000);
    CAVPlayer& clock = Prepare();
    clock.DecodeAudioRound();
    clock.AudioPushThread();
    // This passes only the first block and leaves two pushed ones for Stop to free.
    clock.m_position = 10000;
    EXPECT_EQ(clock.ReleasePlayedAudio(), 1u);
    clock.Stop();
    EXPECT_EQ(clock.PushedSoundBlocks(), 0u); // the sanitizer build sees no leak
}

TEST_F(PlaybackSoundTest, NoMoreThanFiveBlocksWait)
{
    media.files["long.wav"] = FakeMediaFile{30, 0, {}, 440};
    // 120 seconds would make twelve blocks of ten seconds, so it is the limit that ends the
    // decoding and not the end of the sound.
    AddMedia(1, "long.wav", kMediaAudio, 0, 120000);
    AddPicture(0, picturetest::Picture(picturetest::Solid(8, 8, picturetest::kRed)), 0, 1000);
    CAVPlayer& clock = Prepare();
    // With video the frame worker runs one round at a time.
    for (int i = 0; i < 8; ++i)
        clock.DecodeAudioRound();
    EXPECT_EQ(clock.WaitingSoundBlocks(), 5u);
    // Five blocks of 10000 ms: the three calls beyond the limit neither add a block nor move the
    // horizon.
    EXPECT_EQ(clock.m_soundHorizon.load(), 50000.0);
    TakeSound(clock);
    clock.DecodeAudioRound();
    EXPECT_EQ(clock.WaitingSoundBlocks(), 1u);
}

TEST_F(PlaybackSoundTest, ProductionHandsOverEverySecondWithSilenceWhereNothingSounds)
{
    media.files["short.wav"] = FakeMediaFile{30, 0, {}, 440};
    AddMedia(1, "short.wav", kMediaAudio, 0, 1000);
    // The picture makes the timeline 2500 ms long, which leaves 1500 ms without any sound after
    // the clip.
    AddPicture(0, picturetest::Picture(picturetest::Solid(8, 8, picturetest::kRed)), 0, 2500);
    CAVPlayer& clock = Prepare();
    clock.m_soundCallback = &PlaybackSoundTest::Sound;
    clock.m_callbackContext = this;
    clock.DecodeAudioRound();
    ASSERT_EQ(rounds.size(), 3u);
    // 44100 frames of two channels with two bytes each are 176400 bytes; the last round covers 500
    // ms and has 88200.
    const size_t second = 44100 * 2 * 2;
    EXPECT_EQ(rounds[0].pcm.size(), second);
    EXPECT_EQ(rounds[1].pcm.size(), second);
    EXPECT_EQ(rounds[2].pcm.size(), second / 2);
    EXPECT_EQ(rounds[0].last, 0);
    EXPECT_EQ(rounds[1].last, 0);
    EXPECT_EQ(rounds[2].last, 1);
    auto silent = [](const std::vector<uint8_t>& pcm) {
        return std::all_of(pcm.begin(), pcm.end(), [](uint8_t b) { return b == 0; });
    };
    EXPECT_FALSE(silent(rounds[0].pcm));
    EXPECT_TRUE(silent(rounds[1].pcm));
    EXPECT_TRUE(silent(rounds[2].pcm));
    EXPECT_EQ(clock.m_soundWritten.load(), 2500);
}

TEST_F(PlaybackSoundTest, TwoTracksMixIntoOneBlock)
{
    media.files["low.wav"] = FakeMediaFile{30, 0, {}, 440};
    media.files["high.wav"] = FakeMediaFile{30, 0, {}, 1000};
    AddMedia(1, "low.wav", kMediaAudio, 0, 3000);
    int second = AddTrack(kTrackAudio);
    AddMedia(second, "high.wav", kMediaAudio, 0, 3000);
    CAVPlayer& clock = Prepare();
    clock.DecodeAudioRound();
    // Both clips cover the same three seconds, so their sound is added into one block instead of
    // making one for each track.
    EXPECT_EQ(clock.WaitingSoundBlocks(), 1u);
    std::vector<int16_t> pcm = TakeSound(clock);
    ASSERT_EQ(pcm.size(), size_t(3 * 44100 * 2));
    EXPECT_GT(Strength(pcm, 440), 2000);
    EXPECT_GT(Strength(pcm, 1000), 2000);
    // Neither file holds 700 Hz, so a low value here shows that the two high ones come from the
    // tones and not from general noise.
    EXPECT_LT(Strength(pcm, 700), 200);
}

TEST_F(PlaybackSoundTest, AClipSoundsFromItsOwnStart)
{
    media.files["ramp.wav"] = FakeMediaFile{30, 0, {}, -1};
    AddMedia(1, "ramp.wav", kMediaAudio, 5000, 1000);
    AddPicture(0, picturetest::Picture(picturetest::Solid(8, 8, picturetest::kRed)), 0, 6000);
    CAVPlayer& clock = Prepare();
    // The worker with video runs one round at a time.
    clock.DecodeAudioRound();
    std::vector<int16_t> pcm = TakeSound(clock);
    ASSERT_EQ(pcm.size(), size_t(6 * 44100 * 2));
    const size_t at = 5 * 44100 * 2;
    EXPECT_TRUE(std::all_of(pcm.begin(), pcm.begin() + long(at), [](int16_t s) { return s == 0; }));
    // The ramp starts at 1, never 0, so its first sample can be told from silence. Both channels
    // carry 1, then the next frame carries 2.
    EXPECT_EQ(pcm[at], 1);
    EXPECT_EQ(pcm[at + 1], 1);
    EXPECT_EQ(pcm[at + 2], 2);
    // The last frame is number 44099 of the source, and 44099 % 1000 + 1 is 100, the same as 44100
    // % 1000.
    EXPECT_EQ(pcm.back(), 44100 % 1000);
}

TEST_F(PlaybackSoundTest, ARecordingSoundsThroughItsMp3DecoderInTheOutputFormat)
{
    testfiles::TempFolder folder;
    CString path = folder.File("take.trc");
    std::vector<qortest::Frame> frames(15, qortest::Frame(32, 24));
    qortest::WriteRecording(path, frames, 15.0f, folder.Folder());
    // Two seconds of "MP3" at 10000 bytes a second: 1s in the first, 2s in
    // the second.
    Bytes mp3(20000);
    for (size_t i = 0; i < mp3.size(); ++i)
        mp3[i] = uint8_t(i / 10000 + 1);
    CString mp3Path = folder.File("sound.mp3");
    testfiles::WriteBytes(mp3Path, mp3);
    // The header says 22050 Hz mono, unlike the timeline's 44100 Hz stereo, so the formats check
    // below can tell which of the two the decoder was asked for.
    QorAudioHeader header;
    header.SetSampleRate(22050);
    header.SetChannels(1);
    header.SetBitsPerSample(16);
    header.SetDurationSeconds(2.0f);
    ASSERT_EQ(InsertQorAudioStream(path.GetString(), mp3Path.GetString(), 0, header), 0);

    // The clip lies at 1000 ms and its in point is also 1000 ms, so it must play the bytes of
    // value 2.
    ClipItem& clip = AddMedia(1, path.GetString(), kMediaAudio, 1000, 1000, 0, 1000);
    // The 100 bytes from AddMedia are replaced by a 68-byte sound header, whose stream index is an
    // int32 at byte 44.
    clip.mediaInfo.bytes.assign(68, 0);
    const int32_t stream = 1; // after the video stream
    std::memcpy(clip.mediaInfo.bytes.data() + 44, &stream, 4);
    AddPicture(0, picturetest::Picture(picturetest::Solid(8, 8, picturetest::kRed)), 0, 3000);
    CAVPlayer& clock = Prepare();
    std::vector<std::pair<int, int>> formats;
    clock.m_mp3Decoder = [&](const uint8_t* bytes, size_t length, const CString&, int rate, int channels,
                             std::vector<uint8_t>& pcm) {
        formats.push_back({rate, channels});
        // 10000 bytes stand for one second, so 10000 bytes at 44100 Hz give 44100 frames.
        const size_t frames = length * size_t(rate) / 10000;
        pcm.assign(frames * size_t(channels) * 2, 0);
        auto* out = reinterpret_cast<int16_t*>(pcm.data());
        // The first byte sets the whole output: 2 gives 200, while a cut that began in the first
        // second would give 100.
        for (size_t i = 0; i < frames * size_t(channels); ++i)
            out[i] = int16_t(bytes[0] * 100);
        return 0;
    };
    clock.DecodeAudioRound();
    std::vector<int16_t> pcm = TakeSound(clock);
    ASSERT_EQ(pcm.size(), size_t(3 * 44100 * 2));
    ASSERT_EQ(formats.size(), 1u);
    EXPECT_EQ(formats[0], (std::pair<int, int>(44100, 2)));
    // Silent until the clip's start, then the second second of the sound.
    EXPECT_EQ(pcm[44100 * 2 - 2], 0);
    EXPECT_EQ(pcm[44100 * 2], 200);
    EXPECT_EQ(pcm[2 * 44100 * 2 - 1], 200);
    EXPECT_EQ(pcm[2 * 44100 * 2], 0);
}

TEST_F(PlaybackSoundTest, PauseHoldsTheDecoderAndResumeGoesOn)
{
    media.files["long.wav"] = FakeMediaFile{30, 0, {}, 440};
    AddMedia(1, "long.wav", kMediaAudio, 0, 25000);
    CAVPlayer& clock = Prepare();
    // The flag must be up before the thread starts, or the decoder could finish a part before it
    // sees the pause.
    PlaybackPauseFlag = 1;
    std::thread decoder([&] { clock.DecodeAudioRound(); });
    // This gives a decoder that ignored the pause enough time to show itself in the horizon or in
    // the logged parts.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(clock.m_soundHorizon.load(), 0.0);
    EXPECT_TRUE(media.Parts().empty());
    PlaybackPauseFlag = 0;
    EXPECT_TRUE(WaitUntil([&] { return clock.WaitingSoundBlocks() >= 1; }, 5s));
    EXPECT_EQ(media.Parts().front(), 10000);
    // The decoder runs on this test's thread, not the clock's: it ends on
    // the stop flag before the lists go.
    PlaybackStopFlag = 1;
    decoder.join();
    clock.Stop();
}

} // namespace
