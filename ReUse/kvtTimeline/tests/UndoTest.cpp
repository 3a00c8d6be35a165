// Undo and redo snapshots: the stacks' rules, and undo and redo putting the
// project back, rewriting its timeline file and telling the views.
#include "ProjectTestSupport.h"

using namespace projtest;

namespace {

// A reader that counts how often it was closed, beyond its own life.
class CountingReader : public ClipReader {
public:
    explicit CountingReader(std::shared_ptr<int> closes) : m_closes(std::move(closes)) {}
    bool IsOwnRecording() const override { return false; }
    void Close() override { ++*m_closes; }
    void Seek(int64_t) override {}
    PicturePtr NextFrame(int) override { return nullptr; }

private:
    std::shared_ptr<int> m_closes;
};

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

// Freeing the live set: the arrays always go with every clip's pictures;
// the readers are closed only by FreeTimelineSet with flag 1, the
// zoom-and-pan key data goes with flag 1 while the entries stay.
TEST_F(UndoTest, FreeingATimelineSetFollowsItsFlag)
{
    struct Case {
        const char* name;
        bool wholeSet;
        int flag;
        bool readerClosed;
        bool keysFreed;
    };
    const Case cases[] = {
        {"set, flag 0", true, 0, false, false},
        {"set, flag 1", true, 1, true, true},
        {"arrays, flag 0", false, 0, false, false},
        {"arrays, flag 1", false, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (manager.GetTimelineSet().timelines.empty())
            manager.CreateDefaultTimeline();
        // Two clips of the same file share a reader, as a loaded track's do.
        AddClip(1000);
        AddClip(1000);
        auto closes = std::make_shared<int>(0);
        Clips()[0].reader = Clips()[1].reader = std::make_shared<CountingReader>(closes);
        std::weak_ptr<ClipPicture> picture = Clips()[0].picture;
        ZoomPanKeyItem key;
        key.params = std::make_shared<std::vector<uint8_t>>(12);
        std::weak_ptr<std::vector<uint8_t>> params = key.params;
        manager.m_zoomPans.assign(1, ZoomPanItem{});
        manager.m_zoomPans[0].keys.push_back(std::move(key));

        TimelineSet& set = manager.GetTimelineSet();
        if (c.wholeSet)
            manager.FreeTimelineSet(set, c.flag);
        else
            manager.FreeTimelineArrays(set, c.flag);
        EXPECT_TRUE(set.timelines.empty());
        EXPECT_EQ(set.header.Count(), 0);
        EXPECT_TRUE(picture.expired());
        EXPECT_EQ(*closes, c.readerClosed ? 1 : 0);
        ASSERT_EQ(manager.m_zoomPans.size(), 1u);
        EXPECT_EQ(manager.m_zoomPans[0].keys.empty(), c.keysFreed);
        EXPECT_EQ(params.expired(), c.keysFreed);
    }
}

// Closing frees the snapshots without touching the readers they share,
// then the live set with its readers.
TEST_F(UndoTest, CloseProjectFreesSnapshotsThenTheLiveSetWithItsReaders)
{
    AddClip(1000);
    auto closes = std::make_shared<int>(0);
    Clips()[0].reader = std::make_shared<CountingReader>(closes);
    for (int i = 0; i < 12; ++i)
        manager.PushUndoSnapshot();
    ASSERT_TRUE(manager.Undo());
    manager.CloseProject();
    EXPECT_EQ(*closes, 1);
    EXPECT_TRUE(manager.m_undoStack.empty());
    EXPECT_TRUE(manager.m_redoStack.empty());
    EXPECT_TRUE(manager.m_undoBase.timelines.empty());
    EXPECT_TRUE(manager.GetTimelineSet().timelines.empty());
    EXPECT_FALSE(manager.Undo());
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
