// Editing the clips of the current timeline: split, trim, lengths, adding
// media, move and range insert, deleting, and the visible items of the
// item-position canvas.
#include "ProjectTestSupport.h"

#include <cstring>
#include <limits>

using namespace projtest;

namespace {

// Runs the manager's clip edits on a project held in memory and checks the records they leave
// behind. SetUp hands the manager its fake services and then makes the default timeline; a test
// usually places clips straight into a track with AddClip, calls one manager operation and reads
// the track back through Clips. Track 0 is a video track, and the audio track starts at index 1
// and moves up when a track is inserted before it. Clips sit in plain vectors, so a reference or
// pointer to one is good until the next insert or removal in that track.
class EditingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager.SetMediaServices(&media);
        manager.SetViewMessenger(&messenger);
        manager.CreateDefaultTimeline();
    }

    TimelineItem& Timeline() { return *manager.GetCurrentTimeline(); }

    // Appends without asking the manager, so no neighbour is shifted: the caller picks each start
    // and may leave gaps or overlaps on purpose. The returned reference points into the track's
    // vector, and a further AddClip on the same track can leave it dangling, so finish changing
    // the clip first.
    ClipItem& AddClip(int track, int64_t start, int64_t duration, int8_t kind = kMediaVideo)
    {
        ClipItem clip;
        clip.record.SetMediaKind(kind);
        clip.record.SetStart(start);
        clip.record.SetDuration(duration);
        // Source length equals duration, so a fresh clip uses its source to the end and tests can
        // predict both numbers after a cut.
        clip.record.SetSourceLength(duration);
        clip.record.SetMediaPath("c:\\media\\clip.avi");
        clip.reader = media.OpenReader("c:\\media\\clip.avi", false, "");
        clip.picture = std::make_shared<FakePicture>(320, 240);
        clip.videoSettings.emplace();
        clip.audioSettings.emplace();
        clip.mediaInfo.bytes.assign(100, 0);
        clip.SyncSlots();
        std::vector<ClipItem>& clips = Timeline().tracks[static_cast<size_t>(track)].clips;
        clips.push_back(std::move(clip));
        // The push above goes past the manager, so the count in the track's record has to be
        // brought in step by hand; the split test relies on it going from 2 to 3.
        Timeline().tracks[static_cast<size_t>(track)].record.SetClipCount(static_cast<int32_t>(clips.size()));
        return clips.back();
    }

    std::vector<ClipItem>& Clips(int track) { return Timeline().tracks[static_cast<size_t>(track)].clips; }

    // The manager is given the addresses of these two, so they are declared before it: members are
    // destroyed in reverse order, and both outlive the manager.
    FakeMedia media;
    RecordingMessenger messenger;
    CQorProjManager manager;
};

TEST_F(EditingTest, SplitGivesTwoPartsWithTheirOwnMedia)
{
    AddClip(0, 0, 10000);
    AddClip(0, 10000, 5000);
    int index = -1;
    // The result points to the part after the cut, while index receives the position of the part
    // before it. Cutting [0, 10000) at 2500 leaves 2500 ms on the left; the right part starts at
    // 2500, lasts 10000 - 2500 = 7500 and moves its in point on by 2500, so playback runs on
    // across the cut.
    ClipItem* second = manager.SplitClipAt(0, &index, 2500);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(index, 0);
    ASSERT_EQ(Clips(0).size(), 3u);
    const ClipItem& first = Clips(0)[0];
    EXPECT_EQ(first.record.Duration(), 2500);
    EXPECT_EQ(first.record.SourceLength(), 2500);
    EXPECT_EQ(second->record.Start(), 2500);
    EXPECT_EQ(second->record.Duration(), 7500);
    EXPECT_EQ(second->record.InPoint(), 2500);
    EXPECT_EQ(second->record.SourceLength(), 7500);
    // The parts must not share a reader or a picture, or work on one would reach into the other.
    EXPECT_NE(second->reader, first.reader);
    EXPECT_NE(second->picture, first.picture);
    EXPECT_EQ(second->lastFrame, nullptr);
    // The cut keeps the total, 2500 + 7500 = 10000, so the clip behind it stays where it was.
    EXPECT_EQ(Clips(0)[2].record.Start(), 10000);
    EXPECT_EQ(Timeline().tracks[0].record.ClipCount(), 3);

    // At a clip's edges, or on a track of another kind, nothing splits.
    for (int64_t edge : {int64_t(0), int64_t(2500), int64_t(10000), int64_t(15000)})
        EXPECT_EQ(manager.SplitClipAt(0, &index, edge), nullptr) << edge;
    // The refusal here comes from the kind of track, not from the time: a caption track holds no
    // clips to cut.
    manager.InsertTrack(2, kTrackCaption, &Timeline());
    EXPECT_EQ(manager.SplitClipAt(2, &index, 10), nullptr);
}

TEST_F(EditingTest, TrimKeepsPictureClipsAtLeastOneSecondWithoutOverlap)
{
    AddClip(0, 0, 3000, kMediaImage);
    AddClip(0, 3000, 2000, kMediaImage);
    AddClip(0, 5000, 1000, kMediaVideo);
    EXPECT_FALSE(manager.TrimClip(0, 2, 9000)); // not a picture clip
    // The last argument is the new end on the timeline, not a length. An end of 400 would leave
    // 400 ms, which is raised to 1000; the clip thus loses 2000 ms and the two clips behind it
    // move forward by as much, from 3000 to 1000 and from 5000 to 3000.
    EXPECT_TRUE(manager.TrimClip(0, 0, 400));
    EXPECT_EQ(Clips(0)[0].record.Duration(), 1000);
    EXPECT_EQ(Clips(0)[1].record.Start(), 1000);
    EXPECT_EQ(Clips(0)[2].record.Start(), 3000);
    // Clip 1 now starts at 1000, so an end of 6000 gives 6000 - 1000 = 5000 ms, and the video clip
    // is pushed from 3000 to 6000 instead of being overlapped.
    EXPECT_TRUE(manager.TrimClip(0, 1, 6000));
    EXPECT_EQ(Clips(0)[1].record.Duration(), 5000);
    EXPECT_EQ(Clips(0)[2].record.Start(), 6000);
}

TEST_F(EditingTest, TimelineLengthIsStoredAsIsAndReportedAsAtLeastTwoMinutes)
{
    // The returned value has the two-minute floor applied, while GetTimelineDuration gives the
    // stored length, still 0 for an empty timeline.
    EXPECT_EQ(manager.UpdateTimelineLength(), 120000);
    EXPECT_EQ(manager.GetTimelineDuration(), 0);
    EXPECT_EQ(manager.GetTimelineLength(), 120000);
    for (int i = 0; i < 3; ++i)
        AddClip(0, i * 40000, 40000);
    // Three clips of 40000 end exactly on the floor, so the reported length stays the same and the
    // change shows in the stored one.
    EXPECT_EQ(manager.UpdateTimelineLength(), 120000);
    EXPECT_EQ(manager.GetTimelineDuration(), 120000);
    // The audio track counts too: its 130000 exceeds both the video track's 120000 and the floor.
    AddClip(1, 0, 130000, kMediaAudio);
    EXPECT_EQ(manager.UpdateTimelineLength(), 130000);
}

TEST_F(EditingTest, InsertTimeFollowsTheClipUnderTheTime)
{
    AddClip(0, 0, 1000);
    AddClip(0, 1000, 0);
    // The last argument chooses the answer for a time inside a clip: 0 gives the clip's end, 0 +
    // 1000, and 1 gives back the time itself.
    EXPECT_EQ(manager.FindInsertTime(500, 0, &Timeline(), 0), 1000);
    EXPECT_EQ(manager.FindInsertTime(500, 0, &Timeline(), 1), 500);
    // A clip's end is exclusive and the clip at 1000 has no length, so no clip holds this time and
    // the answer is -1, as for the missing track 9 below.
    EXPECT_EQ(manager.FindInsertTime(1000, 0, &Timeline(), 1), -1);
    EXPECT_EQ(manager.FindInsertTime(5, 9, &Timeline(), 0), -1);
}

TEST_F(EditingTest, AddedClipsGetTheirSettings)
{
    // Recognisable names, so the checks below can tell that the overlay's motion and mask came
    // from these services.
    class Names : public FrameEffectServices {
    public:
        std::vector<uint8_t> CreateDefaultEffectParams(int) override { return {}; }
        CString FirstMotionName() override { return "Glide"; }
        CString FirstMaskName() override { return "Oval"; }
    } names;
    manager.SetFrameEffects(&names);
    // The new video track takes index 1, which moves the audio track to 2.
    manager.InsertTrack(1, kTrackVideo, &Timeline());
    ClipItem probed;
    probed.record.SetMediaKind(kMediaVideo);
    probed.record.SetSourceLength(8000);
    probed.mediaInfo.bytes.assign(100, 0);

    // More is asked for than the source has: 9000 is held to the probed 8000.
    manager.AddVideoClip(kMediaVideo, probed, 0, "c:\\a.avi", 0, 9000);
    const ClipItem& first = Clips(0)[0];
    EXPECT_EQ(first.record.Duration(), 8000);
    EXPECT_EQ(first.videoSettings->DestinationRect(), PercentRect{});
    EXPECT_FALSE(first.pip.has_value());
    EXPECT_NE(first.reader, nullptr);

    // The add calls put the clip on the current track, so this must be set before each of them.
    manager.m_currentTrack = 1;
    manager.AddVideoClip(kMediaVideo, probed, 0, "c:\\a.avi", 0, 1000);
    const ClipItem& second = Clips(1)[0];
    // On the second video track the same call makes a picture-in-picture clip: an inset rectangle
    // in place of the full frame, plus the pip block that the clip on track 0 goes without.
    EXPECT_EQ(second.videoSettings->DestinationRect(), (PercentRect{20, 20, 60, 60}));
    ASSERT_TRUE(second.pip.has_value());
    EXPECT_EQ(second.pip->MotionName(), "Glide");
    EXPECT_EQ(second.pip->MaskName(), "Oval");
    EXPECT_EQ(second.pip->QuarterTurns(), 0);

    manager.m_currentTrack = 2; // the audio track "Track2"
    ClipItem sound;
    sound.record.SetMediaKind(kMediaAudio);
    sound.mediaInfo.bytes.assign(68, 0);
    manager.AddAudioClip(kMediaAudio, sound, 0, "c:\\a.mp3", 0, 3000);
    const ClipItem& audio = Clips(2)[0];
    EXPECT_EQ(audio.record.MediaKind(), kMediaAudio);
    EXPECT_EQ(audio.record.AudioAdderMark(), 1);
    EXPECT_EQ(audio.audioSettings->Volume(), 100);
    EXPECT_EQ(audio.audioSettings->Speed(), 100);
    // Adding a sound clip opens no reader, unlike the video clips above.
    EXPECT_EQ(audio.reader, nullptr);
}

TEST_F(EditingTest, OneFileProjectHoldsTheVideoClipAtItsRate)
{
    std::vector<uint8_t> video(100, 0);
    float fps = 25.0f;
    // The frame rate is read as a float at byte 20 of the video header; memcpy puts it there
    // without any alignment demand on the byte vector.
    std::memcpy(video.data() + 20, &fps, 4);
    media.probe.length = 6000;
    media.probe.videoHeaders = {video};
    // The file reports sound as well, yet the audio track is expected to stay empty: the project
    // gets the video clip alone.
    media.probe.audioHeaders = {std::vector<uint8_t>(68, 0)};
    EXPECT_TRUE(manager.NewProjectFromMedia("c:\\movie.avi"));
    ASSERT_EQ(Clips(0).size(), 1u);
    EXPECT_EQ(Clips(0)[0].record.Start(), 0);
    EXPECT_EQ(Clips(1).size(), 0u);
    EXPECT_FLOAT_EQ(Timeline().record.FramesPerSecond(), 25.0f);

    media.probe = MediaProbe();
    media.probeResult = FALSE;
    EXPECT_FALSE(manager.NewProjectFromMedia("c:\\nothing.avi"));
}

TEST_F(EditingTest, MoveAndRangeInsertKeepTheTracksContiguous)
{
    AddClip(0, 0, 1000);
    AddClip(0, 1000, 2000);
    AddClip(0, 3000, 3000);
    manager.InsertTrack(2, kTrackVideo, &Timeline());
    // Taking out the 2000 ms clip closes the gap it leaves, so the clip behind it moves from 3000
    // to 1000. Read the result before the next insert into track 2, which may move that track's
    // clips in memory.
    ClipItem* moved = manager.MoveClip(0, 1, 2, 0, FALSE);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->record.Start(), 0);
    ASSERT_EQ(Clips(0).size(), 2u);
    EXPECT_EQ(Clips(0)[1].record.Start(), 1000);

    // With TRUE the source track keeps its clip. The copy goes behind the 2000 ms clip already
    // there, hence start 2000, and gets a reader of its own.
    ClipItem* copied = manager.MoveClip(0, 0, 2, 1, TRUE);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->record.Start(), 2000);
    EXPECT_NE(copied->reader, Clips(0)[0].reader);
    EXPECT_EQ(Clips(0).size(), 2u);
    // Index 9 lies beyond the two clips of the target track, so nothing is copied.
    EXPECT_EQ(manager.MoveClip(0, 0, 2, 9, TRUE), nullptr);

    // [1500, 2500) of the 3000 ms clip at 1000 with source length 3000.
    ClipItem* range = manager.InsertClipRange(0, 1, 1500, 2500, 2, 1);
    ASSERT_NE(range, nullptr);
    // Inserted at index 1, the range starts where the 2000 ms clip ends. Its in point is 1500 -
    // 1000 = 500, the distance from the source clip's start, and the earlier copy moves from 2000
    // to 3000.
    EXPECT_EQ(range->record.Start(), 2000);
    EXPECT_EQ(range->record.Duration(), 1000);
    EXPECT_EQ(range->record.InPoint(), 500);
    EXPECT_EQ(range->record.SourceLength(), 1000);
    EXPECT_EQ(Clips(2)[2].record.Start(), 3000);
}

TEST_F(EditingTest, DeletingTheLastClipResetsTheTime)
{
    AddClip(0, 0, 5000);
    manager.UpdateTimelineLength();
    manager.m_currentTime = 3000;
    // With a view registered the deletion has a window to notify, and the messenger records what
    // is sent.
    manager.AddView(Window(3));
    TimelineRowItem item{0, 0, kMediaVideo};
    TempFolder folder;
    manager.m_timelinePath = CString((folder.Path() / "p.vdproj").string().c_str());
    manager.DeleteItemAndSave(CString(folder.Path().string().c_str()), item);
    EXPECT_TRUE(Clips(0).empty());
    // With its only clip gone the timeline is empty, so the time cannot stay at 3000.
    EXPECT_EQ(manager.m_currentTime, 0);
    ASSERT_FALSE(messenger.messages.empty());
    EXPECT_EQ(messenger.messages.back().id, static_cast<UINT>(kMsgSelectionCommitted));
}

TEST_F(EditingTest, ReleasingFramesClosesOnlyUnsharedReaders)
{
    ClipItem& clip = AddClip(0, 0, 5000);
    clip.lastFrame = std::make_shared<FakePicture>(1, 1);
    // A second owner beside the clip: releasing empties the clip's slot, but a reader still held
    // elsewhere must stay open.
    auto reader = std::static_pointer_cast<FakeReader>(clip.reader);
    manager.ReleaseFramesAt(0);
    EXPECT_EQ(Clips(0)[0].reader, nullptr);
    EXPECT_EQ(Clips(0)[0].lastFrame, nullptr);
    EXPECT_FALSE(reader->closed); // the test still holds it
}

TEST_F(EditingTest, VisibleItemsFindTheirRecordsAgainOrNothing)
{
    manager.InsertTrack(1, kTrackVideo, &Timeline());
    manager.InsertTrack(3, kTrackCaption, &Timeline());
    AddClip(1, 0, 5000);
    ClipItem& pip = AddClip(1, 5000, 5000);
    pip.videoSettings->SetDestinationRect({20, 20, 60, 60});
    CalloutItem callout;
    callout.record.SetIdentifier(4);
    callout.record.SetDuration(9000);
    callout.record.SetRect({1, 2, 3, 4});
    manager.m_callouts.push_back(callout);
    CaptionItem caption;
    caption.record.SetDuration(9000);
    manager.m_captions.push_back(caption);
    // 6000 falls in the second clip, [5000, 10000), and before the 9000 end of the callout and the
    // caption, so each list gets one entry.
    manager.m_currentTime = 6000;

    std::vector<VisibleItemRef> clips, callouts, captions;
    manager.CollectVisibleRects(clips, kTrackVideo);
    manager.CollectVisibleRects(callouts, kTrackCallout);
    manager.CollectVisibleItems(captions, kTrackCaption);
    ASSERT_EQ(clips.size(), 1u);
    ASSERT_EQ(callouts.size(), 1u);
    ASSERT_EQ(captions.size(), 1u);
    EXPECT_EQ(manager.m_firstActiveCallout, 0);
    EXPECT_EQ(manager.m_firstActiveCaption, 0);

    // An insert before them moves the records in memory; the entries still find them.
    CalloutItem earlier;
    earlier.record.SetIdentifier(9);
    // The wanted callout moves from index 0 to 1, and the added clip may relocate its whole track,
    // so an entry that relied on a kept index or address would now go wrong.
    manager.m_callouts.insert(manager.m_callouts.begin(), earlier);
    AddClip(1, 10000, 100);
    EXPECT_EQ(manager.GetVisibleRect(clips[0]), (PercentRect{20, 20, 60, 60}));
    EXPECT_EQ(manager.GetVisibleRect(callouts[0]), (PercentRect{1, 2, 3, 4}));
    EXPECT_TRUE(manager.SetVisibleRotation(captions[0], 45));
    EXPECT_EQ(manager.m_captions[0].record.Rotation(), 45);
    EXPECT_TRUE(manager.SetVisibleRect(clips[0], {5, 5, 10, 10}));
    EXPECT_EQ(Clips(1)[1].videoSettings->DestinationRect(), (PercentRect{5, 5, 10, 10}));

    // Once gone, nothing.
    manager.m_callouts.erase(manager.m_callouts.begin() + 1);
    // Removed from the back, so that index 1 still means the clip the entry refers to.
    manager.RemoveClipAt(1, &Timeline(), 2);
    manager.RemoveClipAt(1, &Timeline(), 1);
    EXPECT_FALSE(manager.GetVisibleRect(callouts[0]).has_value());
    EXPECT_FALSE(manager.GetVisibleRotation(clips[0]).has_value());
    EXPECT_FALSE(manager.SetVisibleRect(clips[0], {}));
}

TEST_F(EditingTest, OfferedOperationsGrabTailsAndCopyKeys)
{
    std::vector<uint8_t> video(100, 0);
    float fps = 10.0f;
    // 10 frames a second makes one frame 100 ms, the unit of the tail times below.
    std::memcpy(video.data() + 20, &fps, 4);
    ClipItem probed;
    probed.record.SetSourceLength(5000);
    probed.mediaInfo.bytes = video;
    manager.AddVideoClip(kMediaVideo, probed, 0, "c:\\v.avi", 1000, 5000);
    // The clip reaches the source's end: the tail is one frame short of it.
    manager.GrabLastClipTail();
    ASSERT_FALSE(media.grabs.empty());
    EXPECT_EQ(media.grabs.back().ms, 1000 + 5000 - 100);
    manager.GrabClipTail(Clips(0)[0]);
    // This call goes back three frames instead of one, 6000 - 300 = 5700, and also stores the
    // picture in the clip.
    EXPECT_EQ(media.grabs.back().ms, 1000 + 5000 - 300);
    EXPECT_NE(Clips(0)[0].tailPicture, nullptr);
    EXPECT_EQ(manager.GetClipPath(0, 0), "c:\\v.avi");
    EXPECT_EQ(manager.GetClipPath(0, 5), "");
    // A file's frame rate barely above zero: the three frames' length is
    // held to the time's range instead of overflowing.
    fps = 1e-42f;
    std::memcpy(Clips(0)[0].mediaInfo.bytes.data() + 20, &fps, 4);
    manager.GrabClipTail(Clips(0)[0]);
    // Three frames at 1e-42 a second come to about 3e45 ms, far above the 64-bit maximum; held to
    // it, the subtraction still fits.
    EXPECT_EQ(media.grabs.back().ms, 1000 + 5000 - std::numeric_limits<int64_t>::max());

    ZoomPanItem entry;
    entry.keys.resize(2);
    entry.record.SetLink("T1");
    manager.m_zoomPans.push_back(entry);
    // The same link on the track and on the entry joins the two, which lets the current entry be
    // found.
    Timeline().tracks[0].record.SetZoomPanLink("T1");
    ZoomPanKeyItem key;
    key.record.SetEffectId(12);
    key.record.SetEffectName("Zoom");
    key.params = std::make_shared<std::vector<uint8_t>>(8, 7);
    manager.SetZoomPanKeyEffect(key, 1);
    int index = manager.GetCurrentZoomPanIndex();
    ASSERT_GE(index, 0);
    const ZoomPanKeyItem& set = manager.m_zoomPans[static_cast<size_t>(index)].keys[1];
    EXPECT_EQ(set.record.EffectId(), 12);
    EXPECT_EQ(set.record.EffectName(), "Zoom");
    ASSERT_NE(set.params, nullptr);
    // The parameters are copied, not shared: equal bytes in another vector, so later changes to
    // the source key do not reach the stored one.
    EXPECT_NE(set.params, key.params);
    EXPECT_EQ(*set.params, *key.params);

    TempFolder folder;
    fs::path table = folder.Path() / "shapes.txt";
    WriteBytes(CString(table.string().c_str()), {'A', '\t', 'x', '\t', 'p', 'a', 't', 'h', '=', '"', 'M', '"', '\n'});
    // A leftover row, to show that loading replaces the table instead of adding to it.
    manager.m_shapeIds.Add("old");
    manager.LoadShapeTable(CString(table.string().c_str()));
    ASSERT_EQ(manager.m_shapeIds.GetSize(), 1);
    EXPECT_EQ(manager.m_shapeIds[0], "A");
    EXPECT_EQ(manager.m_shapePaths[0], "path=\"M\"");
}

TEST_F(EditingTest, HostileTimesEditWithoutOverflow)
{
    const int64_t big = std::numeric_limits<int64_t>::max();
    ClipItem& clip = AddClip(0, 0, big / 2);
    // Set before the next AddClip, which may invalidate the reference.
    clip.record.SetSourceLength(-big);
    ClipItem& picture = AddClip(0, big / 2, big / 2, kMediaImage);
    picture.record.SetDuration(-5);
    AddClip(0, 0, std::numeric_limits<int64_t>::min(), kMediaImage);
    int index = -1;
    // A quarter of the range lies inside the first clip. The cut adds a part, so index 2 below is
    // the picture clip with duration -5.
    EXPECT_NE(manager.SplitClipAt(0, &index, big / 4), nullptr);
    // An end at the smallest time minus a start near half the range does not fit into 64 bits, and
    // neither does the length of the range from -big to big further down.
    EXPECT_TRUE(manager.TrimClip(0, 2, std::numeric_limits<int64_t>::min()));
    EXPECT_TRUE(manager.TrimClip(0, 2, big));
    EXPECT_NE(manager.InsertClipRange(0, 0, -big, big, 0, 0), nullptr);
    manager.UpdateTimelineLength();
    EXPECT_EQ(manager.FindInsertTime(big, 0, &Timeline(), 0), big);
}

} // namespace
