// Undo and redo snapshots: the stacks' rules, and undo and redo putting the
// project back, rewriting its timeline file and telling the views.
#include "ProjectTestSupport.h"

using namespace projtest;

namespace {

class UndoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager.SetMediaServices(&media);
        manager.SetViewMessenger(&messenger);
        manager.SetProjectPaths(CString(folder.Path().string().c_str()), "project");
        manager.CreateDefaultTimeline();
        manager.AddView(Window(5));
    }

    std::vector<ClipItem>& Clips() { return manager.GetCurrentTimeline()->tracks[0].clips; }

    // An edit: one more clip of the given duration on the first track.
    void AddClip(int64_t duration)
    {
        ClipItem clip;
        clip.record.SetStart(manager.GetTrackLength(0));
        clip.record.SetDuration(duration);
        clip.record.SetMediaPath("c:\\clip.avi");
        clip.reader = media.OpenReader("c:\\clip.avi", false, "");
        clip.picture = std::make_shared<FakePicture>(8, 8);
        clip.videoSettings.emplace();
        manager.InsertClipIntoTrack(0, manager.GetCurrentTimeline(), std::move(clip));
    }

    std::vector<int64_t> Durations()
    {
        std::vector<int64_t> d;
        for (const ClipItem& clip : Clips())
            d.push_back(clip.record.Duration());
        return d;
    }

    TempFolder folder;
    FakeMedia media;
    RecordingMessenger messenger;
    CQorProjManager manager;
};

TEST_F(UndoTest, UndoAndRedoPutTheProjectBack)
{
    EXPECT_FALSE(manager.Undo());
    EXPECT_FALSE(manager.Redo());
    AddClip(1000);
    manager.PushUndoSnapshot();
    AddClip(2000);
    manager.PushUndoSnapshot();

    messenger.messages.clear();
    EXPECT_TRUE(manager.Undo());
    EXPECT_EQ(Durations(), (std::vector<int64_t>{1000}));
    EXPECT_EQ(manager.GetTimelineDuration(), 1000);
    EXPECT_TRUE(std::filesystem::exists(HostSpelling(manager.m_timelinePath)));
    std::vector<UINT> ids;
    for (const auto& m : messenger.messages)
        ids.push_back(m.id);
    EXPECT_EQ(ids, (std::vector<UINT>{kMsgSelectionCommitted, kMsgDecorChanged, kMsgFirstTrackEdited}));

    // The first edit's undo gives the state as created.
    EXPECT_TRUE(manager.Undo());
    EXPECT_TRUE(Durations().empty());
    EXPECT_FALSE(manager.Undo());

    EXPECT_TRUE(manager.Redo());
    EXPECT_EQ(Durations(), (std::vector<int64_t>{1000}));
    EXPECT_TRUE(manager.Redo());
    EXPECT_EQ(Durations(), (std::vector<int64_t>{1000, 2000}));
    EXPECT_FALSE(manager.Redo());

    // A new snapshot discards what could be redone.
    manager.Undo();
    manager.PushUndoSnapshot();
    EXPECT_FALSE(manager.Redo());
}

TEST_F(UndoTest, ElevenSnapshotsKeepTheTenNewest)
{
    for (int i = 1; i <= 11; ++i) {
        AddClip(i);
        manager.PushUndoSnapshot();
    }
    EXPECT_EQ(manager.m_undoStack.size(), 10u);
    int undone = 0;
    while (manager.Undo())
        ++undone;
    EXPECT_EQ(undone, 10);
    // The oldest reachable state is the one pushed out: the first edit.
    EXPECT_EQ(Durations(), (std::vector<int64_t>{1}));
}

TEST_F(UndoTest, SnapshotsOwnTheirPicturesAndShareReaders)
{
    AddClip(1000);
    manager.PushUndoSnapshot();
    const ClipItem& live = Clips()[0];
    const ClipItem& kept = manager.m_undoStack.back().timelines[0].tracks[0].clips[0];
    EXPECT_NE(kept.picture, live.picture);
    EXPECT_EQ(kept.reader, live.reader);

    auto reader = std::static_pointer_cast<FakeReader>(live.reader);
    for (int i = 0; i < 12; ++i)
        manager.PushUndoSnapshot();
    manager.m_undoStack.clear();
    manager.m_redoStack.clear();
    EXPECT_FALSE(reader->closed);

    // A reader released from the live clip comes back with a restore.
    manager.PushUndoSnapshot();
    manager.PushUndoSnapshot();
    Clips()[0].reader.reset();
    manager.ReleaseFramesAt(0);
    size_t opened = media.opened.size();
    ASSERT_TRUE(manager.Undo());
    EXPECT_NE(Clips()[0].reader, nullptr);
    EXPECT_EQ(media.opened.size(), opened);
}

TEST_F(UndoTest, ResetProjectEmptiesSnapshotsTimelinesAndLists)
{
    AddClip(1000);
    manager.PushUndoSnapshot();
    manager.m_callouts.emplace_back();
    manager.m_quizzes.emplace_back();
    manager.ResetProject();
    EXPECT_TRUE(manager.GetTimelineSet().timelines.empty());
    EXPECT_TRUE(manager.m_callouts.empty());
    EXPECT_EQ(manager.m_quizzes.size(), 1u); // the quiz list is not the project's timeline
    EXPECT_FALSE(manager.Undo());
}

} // namespace
