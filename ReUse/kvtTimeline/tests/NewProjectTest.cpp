// New projects built from a recording or from one clip (with its sound).
#include "ProjectTestSupport.h"

#include "ReUse/QorMan/QorEncoder.h"

#include <cstring>

using namespace projtest;

namespace {

// Sound files are probed apart from the clip's own file.
class SoundMedia : public FakeMedia {
public:
    // Succeeds for whatever path it is given, so the case without sound below cannot rest on a
    // failed probe.
    BOOL GetAudioFileInfo(const CString&, MediaProbe& out) override
    {
        out = soundProbe;
        return TRUE;
    }
    MediaProbe soundProbe;
};

// The fixture is built anew for each test. The cases inside one test share it, so they have to
// reset what they change.
class NewProjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager.SetMediaServices(&media);
        manager.SetViewMessenger(&messenger);
        manager.CreateDefaultTimeline();
        // A zeroed 100-byte video header with the frame rate as a float at byte 20; memcpy writes
        // it without depending on alignment.
        std::vector<uint8_t> video(100, 0);
        float fps = 25.0f;
        std::memcpy(video.data() + 20, &fps, 4);
        // The clip file (6000), the sound file (9000) and the clips of the tests have different
        // lengths, so a resulting length shows which source was used.
        media.probe.length = 6000;
        media.probe.videoHeaders = {video};
        media.soundProbe.length = 9000;
        media.soundProbe.audioHeaders = {std::vector<uint8_t>(68, 0)};
        // Only the file's presence on disk matters: the 16 zero bytes are no real sound, and its
        // details come from the fake probe.
        WriteBytes(soundFile, Bytes(16, 0));
    }

    TimelineItem& Timeline() { return *manager.GetCurrentTimeline(); }
    // The index is not checked, so tests assert the track count first where it may vary. Fetch the
    // reference again after a call that rebuilds the timeline.
    std::vector<ClipItem>& Clips(int track) { return Timeline().tracks[static_cast<size_t>(track)].clips; }

    ClipItem Clip(int8_t kind, int64_t start, int64_t duration)
    {
        ClipItem clip;
        clip.record.SetMediaKind(kind);
        clip.record.SetStart(start);
        clip.record.SetDuration(duration);
        clip.record.SetSourceLength(duration);
        clip.record.SetMediaPath("c:\\media\\movie.avi");
        clip.mediaInfo.bytes.assign(kind == kMediaAudio ? 68 : 100, 0);
        return clip;
    }

    // The manager is given pointers to both fakes, so they are declared before it and destroyed
    // after it.
    SoundMedia media;
    RecordingMessenger messenger;
    CQorProjManager manager;
    TempFolder folder;
    // Has to stay below folder, because members are initialised in declaration order and this one
    // calls it.
    CString soundFile = folder.File("sound.wav");
};

TEST_F(NewProjectTest, ClipProjectTakesTheSoundFromTheSoundFileOrTheClipsFile)
{
    struct Case {
        const char* name;
        bool fileHasSound;
        bool soundFileThere;
        size_t audioClips;
        int64_t audioLength;
    } cases[] = {
        {"sound file", false, true, 1, 4000},   // cut to the clip's duration
        {"clip's own sound", true, true, 1, 6000},
        {"no sound at all", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the sound headers an earlier case may have left.
        media.probe.audioHeaders.clear();
        if (c.fileHasSound)
            media.probe.audioHeaders = {std::vector<uint8_t>(68, 0)};
        // The clip starts at 7000 so that the expected start of 0 proves it was moved. In the
        // second case both sources have sound, and 6000 rather than 9000 shows that the clip's own
        // file wins.
        EXPECT_TRUE(manager.NewProjectFromClip(Clip(kMediaVideo, 7000, 4000),
                                               c.soundFileThere ? soundFile : folder.File("missing.wav"), ""));
        ASSERT_EQ(Timeline().tracks.size(), 2u);
        ASSERT_EQ(Clips(0).size(), 1u);
        EXPECT_EQ(Clips(0)[0].record.Start(), 0);
        EXPECT_EQ(Clips(0)[0].record.Duration(), 4000);
        ASSERT_EQ(Clips(1).size(), c.audioClips);
        if (c.audioClips) {
            EXPECT_EQ(Clips(1)[0].record.MediaKind(), kMediaAudio);
            EXPECT_EQ(Clips(1)[0].record.SourceLength(), c.audioLength);
        }
    }
    // An audio clip goes onto the audio track as it is.
    EXPECT_TRUE(manager.NewProjectFromClip(Clip(kMediaAudio, 0, 3000), soundFile, ""));
    // The last loop case left a video clip here, so an empty track also shows that the project was
    // replaced.
    EXPECT_EQ(Clips(0).size(), 0u);
    ASSERT_EQ(Clips(1).size(), 1u);
    // Stays 3000 although the sound file is there and probes as 9000.
    EXPECT_EQ(Clips(1)[0].record.Duration(), 3000);
}

TEST_F(NewProjectTest, RecordingProjectEmptiesTheQuizListAndAddsAQuizTrack)
{
    manager.m_quizzes.emplace_back();
    // Not a readable recording: no clips and no surveys, but the quiz track.
    EXPECT_FALSE(manager.NewProjectFromRecording(folder.File("missing.trc")));
    // The old quiz goes even though the call reports failure.
    EXPECT_TRUE(manager.m_quizzes.empty());
    ASSERT_EQ(Timeline().tracks.size(), 3u);
    EXPECT_EQ(Timeline().tracks[2].record.Kind(), kTrackQuiz);
    EXPECT_EQ(Timeline().record.TrackCount(), 3);
}

TEST_F(NewProjectTest, RecordingProjectTakesTheRecordingsSurveyList)
{
    const CString path = folder.File("survey.trc");
    std::vector<QuizItem> list(1);
    list[0].name = "Survey";
    QuizQuestionItem question;
    question.text = "Which?";
    list[0].questions.push_back(question);
    {
        // The scope ends the encoder, already closed, before the manager reads the file.
        CQorEncoder encoder;
        encoder.m_tempFolder = folder.Folder();
        encoder.m_surveyList = list;
        QorRecordInfo info;
        info.outputPath = path;
        info.framesPerSecond = 10;
        info.width = 32;
        info.height = 16;
        info.outputRect = CRect(0, 0, 32, 16);
        ASSERT_EQ(0, encoder.Open(info));
        // A row is 32 * 3 = 96 bytes, a multiple of four, so no padding is needed: 96 * 16 = 1536
        // bytes.
        std::vector<uint8_t> pixels(size_t(32 * 3) * 16, 90);
        ASSERT_EQ(0, encoder.AddFramePixels(pixels.data(), int(pixels.size())));
        encoder.Close();
    }
    // Three stale quizzes tell replacing from appending, which would leave four.
    manager.m_quizzes.resize(3);
    manager.NewProjectFromRecording(path);
    ASSERT_EQ(manager.m_quizzes.size(), 1u);
    EXPECT_EQ(manager.m_quizzes[0].name, CString("Survey"));
    ASSERT_EQ(manager.m_quizzes[0].questions.size(), 1u);
    EXPECT_EQ(manager.m_quizzes[0].questions[0].text, CString("Which?"));
    EXPECT_EQ(Timeline().tracks.back().record.Kind(), kTrackQuiz);
}

TEST_F(NewProjectTest, ClipListAddsEachRecordAtTheCurrentTimeInOrder)
{
    ClipItem first = Clip(kMediaVideo, 0, 2000), second = Clip(kMediaVideo, 0, 3000);
    // The in point marks this clip, so it can be recognised after it has moved.
    first.record.SetInPoint(100);
    manager.AddClipList({first, second, Clip(kMediaAudio, 0, 500)}, "c:\\media\\movie.avi");
    ASSERT_EQ(Clips(0).size(), 2u); // the audio record needs an audio track
    // Both go in at the current time (0): the later one ahead of the first.
    EXPECT_EQ(Clips(0)[0].record.Duration(), 3000);
    // It went in at 0, then the 3000 ms clip inserted at 0 pushed it back to 3000, with its in
    // point and duration kept.
    EXPECT_EQ(Clips(0)[1].record.Start(), 3000);
    EXPECT_EQ(Clips(0)[1].record.InPoint(), 100);
    EXPECT_EQ(Clips(0)[1].record.Duration(), 2000);
    EXPECT_EQ(Clips(1).size(), 0u);
}

} // namespace
