// The timeline file: layout of a new project, clips with their attached
// blocks, byte-exact round trips, and what loading rebuilds.
#include "ProjectTestSupport.h"

#include "ReUse/kvtTimeline/TimelineFile.h"

#include "Platform/Kernel/WinFile.h"

#include <cstring>

using namespace projtest;

namespace {

// Reads four bytes at an absolute file offset as a float in the machine's own byte order. The copy
// through memcpy works at an unaligned offset, where a cast pointer would be undefined. Nothing
// checks the range, so callers first assert a file size that covers off + 4.
float F32At(const Bytes& b, size_t off)
{
    float v;
    std::memcpy(&v, b.data() + off, 4);
    return v;
}

// Source length is set equal to duration, so a clip from here counts the same in the sum of source
// lengths as on the timeline. The in-point keeps the record's default, and no optional block is
// attached; tests add those afterwards.
ClipItem MakeClip(int64_t start, int64_t duration, int8_t kind, const char* path)
{
    ClipItem clip;
    clip.record.SetStart(start);
    clip.record.SetDuration(duration);
    clip.record.SetSourceLength(duration);
    clip.record.SetMediaKind(kind);
    clip.record.SetMediaPath(path);
    return clip;
}

// Gives every byte of a block the same value. With a different value per block type, a block
// written in the wrong place or order shows up as a wrong byte in the file.
template <class Block> Block Filled(uint8_t value)
{
    Block block;
    std::memset(block.Bytes(), value, Block::kSize);
    return block;
}

// Pins absolute file offsets, so moving or resizing a field fails here even when saving and
// loading still agree with each other. The total is an 8-byte header, a 192-byte timeline record
// and two 188-byte track records: 8 + 192 + 2 x 188 = 576.
TEST(TimelineFile, NewDefaultProjectIs576BytesWithFieldsInPlace)
{
    TempFolder folder;
    CQorProjManager manager;
    manager.CreateDefaultTimeline();
    CString path = folder.File("Untitled.vdproj");
    ASSERT_TRUE(manager.SaveTimelineAs(path));

    Bytes file = ReadBytes(path);
    // Must stop the test on failure: the reads below index the buffer without a range check.
    ASSERT_EQ(576u, file.size());
    EXPECT_EQ(1, static_cast<int8_t>(file[0]));
    // Offsets count from the start of the file, so a field's place in the timeline record is 8
    // less: width at 28 is byte 20 of the record.
    EXPECT_EQ(640, I32At(file, 28));
    EXPECT_EQ(480, I32At(file, 32));
    EXPECT_EQ(15.0f, F32At(file, 44));
    EXPECT_EQ(44100, I32At(file, 124));
    EXPECT_EQ(16, I32At(file, 128));
    EXPECT_EQ(2, I32At(file, 132));
    EXPECT_EQ(2, static_cast<int8_t>(file[8 + 185]));
    // Track records start at 8 + 192 = 200 and 200 + 188 = 388. They touch only because the first
    // track has no clips; a track's clips are stored between its record and the next track's.
    struct {
        size_t at;
        int8_t kind;
        const char* name;
    } tracks[] = {{200, kTrackVideo, "Track1"}, {388, kTrackAudio, "Track2"}};
    for (const auto& t : tracks) {
        EXPECT_EQ(t.kind, static_cast<int8_t>(file[t.at + 32]));
        EXPECT_STREQ(t.name, reinterpret_cast<const char*>(&file[t.at + 34]));
        EXPECT_EQ(0, I32At(file, t.at + 136));
        EXPECT_EQ(0, I32At(file, t.at + 184)); // default tracks hold 0, not -1
    }

    // A fresh manager, so what is checked can come only from the file. Saving it again must give
    // identical bytes, which also covers the fields not checked by name.
    CQorProjManager reloaded;
    ASSERT_TRUE(reloaded.LoadTimeline(path));
    ASSERT_NE(nullptr, reloaded.GetCurrentTimeline());
    EXPECT_EQ(640, reloaded.GetCurrentTimeline()->record.Width());
    EXPECT_EQ(15.0f, reloaded.GetCurrentTimeline()->record.FramesPerSecond());
    EXPECT_EQ(CString("Track2"), reloaded.GetTrack(1)->record.Name());
    EXPECT_EQ(0, reloaded.GetClipCount(0));
    CString again = folder.File("again.vdproj");
    ASSERT_TRUE(reloaded.SaveTimelineAs(again));
    EXPECT_EQ(file, ReadBytes(again));
}

// Each appended clip adds its record and then its blocks, in slot order.
TEST(TimelineFile, AppendedClipsGrowTheFileByRecordAndBlocks)
{
    TempFolder folder;
    CString path = folder.File("p.vdproj");
    CQorProjManager manager;
    manager.CreateDefaultTimeline();

    // The three clips lie end to end (0 to 5000, to 13000, to 15000) and cover no block, media
    // info alone, and the four fixed-size blocks without media info.
    ClipItem picture = MakeClip(0, 5000, kMediaImage, "C:\\pic.png");
    ClipItem video = MakeClip(5000, 8000, kMediaVideo, "C:\\clip.avi");
    video.mediaInfo.bytes.assign(100, 0x44);
    ClipItem decorated = MakeClip(13000, 2000, kMediaVideo, "C:\\clip2.avi");
    decorated.transition = Filled<TransitionRecord>(0x11);
    decorated.pip = Filled<ClipPipSettings>(0x22);
    decorated.videoSettings = Filled<ClipVideoSettings>(0x33);
    decorated.audioSettings = Filled<ClipAudioSettings>(0x55);

    struct Step {
        ClipItem clip;
        std::vector<std::pair<size_t, uint8_t>> blocks; // size and fill, in file order
    } steps[] = {
        {picture, {}},
        {video, {{100, 0x44}}},
        {decorated, {{88, 0x11}, {140, 0x22}, {64, 0x33}, {16, 0x55}}},
    };
    // Saved once before any clip, so that the first step has the 576-byte file to measure its
    // growth against.
    ASSERT_TRUE(manager.SaveTimelineAs(path));
    size_t size = ReadBytes(path).size();
    for (const Step& step : steps) {
        manager.InsertClipIntoTrack(0, manager.GetCurrentTimeline(), step.clip);
        ASSERT_TRUE(manager.SaveTimelineAs(path));
        Bytes file = ReadBytes(path);
        // 648 is the clip record alone. The picture adds just that, the video 648 + 100 = 748, and
        // the decorated clip 648 + 88 + 140 + 64 + 16 = 956.
        size_t grown = 648;
        for (const auto& block : step.blocks)
            grown += block.first;
        // Here size is still the length before this clip was added. The assertion also keeps the
        // byte reads below inside the buffer.
        ASSERT_EQ(size + grown, file.size());
        // The clip sits at the end of track 0, before track 1's record.
        size_t at = 8 + 192 + 188 + (size - 576) + 648;
        // Walks the blocks in file order. For the video clip size is 1224, so its record starts at
        // 388 + 648 = 1036 and its first block at 1036 + 648 = 1684.
        for (const auto& [blockSize, fill] : step.blocks) {
            for (size_t i = 0; i < blockSize; ++i)
                ASSERT_EQ(fill, file[at + i]) << "block of " << blockSize << " bytes, byte " << i;
            at += blockSize;
        }
        // Block slots say which blocks follow: 1 for blocks made here.
        size_t record = 8 + 192 + 188 + (size - 576);
        // The four slots are expected set together, since the decorated clip is the one step with
        // four blocks. The video clip's single block is media info, which has its own slot at 640,
        // so these stay 0 for it.
        for (size_t slot : {616, 620, 624, 628})
            EXPECT_EQ(step.blocks.size() == 4 ? 1 : 0, I32At(file, record + slot)) << "slot " << slot;
        EXPECT_EQ(step.clip.mediaInfo.IsPresent() ? 1 : 0, I32At(file, record + 640));
        // Moves the baseline on: size - 576 is then the bytes of all clips already in track 0,
        // which places the next record.
        size = file.size();
    }

    CQorProjManager reloaded;
    ASSERT_TRUE(reloaded.LoadTimeline(path));
    ASSERT_EQ(3, reloaded.GetClipCount(0));
    const ClipItem* c0 = reloaded.GetClip(0, 0);
    const ClipItem* c1 = reloaded.GetClip(0, 1);
    const ClipItem* c2 = reloaded.GetClip(0, 2);
    EXPECT_FALSE(c0->transition || c0->pip || c0->videoSettings || c0->audioSettings || c0->mediaInfo.IsPresent());
    EXPECT_EQ(Bytes(100, 0x44), c1->mediaInfo.bytes);
    EXPECT_FALSE(c1->transition || c1->pip);
    // Asserted rather than expected, because the next lines dereference the blocks.
    ASSERT_TRUE(c2->transition && c2->pip && c2->videoSettings && c2->audioSettings);
    EXPECT_EQ(Filled<ClipPipSettings>(0x22), *c2->pip);
    EXPECT_EQ(Filled<ClipAudioSettings>(0x55), *c2->audioSettings);
    EXPECT_EQ(CString("C:\\clip2.avi"), c2->record.MediaPath());
    EXPECT_EQ(13000, c2->record.Start());
}

// Every pointer slot and reserved byte of the fixture is non-zero; loading
// and saving gives the same bytes, with or without media.
TEST(TimelineFile, FixtureLoadsAndSavesBackByteForByte)
{
    TempFolder folder;
    Bytes fixture = Fixture("timeline.vdproj");
    FakeMedia media;
    // The second pass saves over the first pass's output, so it also covers replacing an existing
    // file. Whatever loading rebuilds through the media services must not show in the saved bytes.
    for (bool withMedia : {false, true}) {
        SCOPED_TRACE(withMedia ? "with media" : "without media");
        CQorProjManager manager;
        if (withMedia)
            manager.SetMediaServices(&media);
        ASSERT_TRUE(manager.LoadTimeline(FixturePath("timeline.vdproj")));
        CString out = folder.File("out.vdproj");
        ASSERT_TRUE(manager.SaveTimelineAs(out));
        EXPECT_EQ(fixture, ReadBytes(out));
    }
}

// A block removed in this session leaves the file with its slot cleared;
// every other byte stays as it was.
TEST(TimelineFile, RemovedBlockClearsItsSlot)
{
    TempFolder folder;
    Bytes fixture = Fixture("timeline.vdproj");
    CQorProjManager manager;
    ASSERT_TRUE(manager.LoadTimeline(FixturePath("timeline.vdproj")));
    manager.GetClip(0, 0)->pip.reset();
    CString out = folder.File("out.vdproj");
    ASSERT_TRUE(manager.SaveTimelineAs(out));

    const size_t clip0 = 8 + 192 + 188;
    // The 88-byte transition block comes first after the record, so the removed block starts at
    // 388 + 648 + 88 = 1124 and runs for 140 bytes.
    const size_t pipStart = clip0 + 648 + 88;
    Bytes expected = fixture;
    expected.erase(expected.begin() + pipStart, expected.begin() + pipStart + 140);
    // The slot at 388 + 620 = 1008 lies before the erased range, so the erase has not shifted it.
    for (size_t i = 0; i < 4; ++i)
        expected[clip0 + 620 + i] = 0;
    EXPECT_EQ(expected, ReadBytes(out));
}

// Media services must be set before the load, since readers and pictures are made during it. Four
// clips give three opened readers, because the first two share one.
TEST(TimelineFile, LoadingRebuildsReadersPicturesAndLengths)
{
    FakeMedia media;
    CQorProjManager manager;
    manager.SetMediaServices(&media);
    ASSERT_TRUE(manager.LoadTimeline(FixturePath("timeline.vdproj")));

    TimelineItem* timeline = manager.GetCurrentTimeline();
    ASSERT_NE(nullptr, timeline);
    EXPECT_EQ(800, timeline->record.Width());
    EXPECT_EQ(25.0f, timeline->record.FramesPerSecond());
    ASSERT_EQ(3, manager.GetClipCount(0));
    ASSERT_EQ(1, manager.GetClipCount(1));
    EXPECT_EQ(CString("Video"), manager.GetTrack(0)->record.Name());

    const ClipItem* intro = manager.GetClip(0, 0);
    const ClipItem* introAgain = manager.GetClip(0, 1);
    const ClipItem* logo = manager.GetClip(0, 2);
    const ClipItem* music = manager.GetClip(1, 0);
    EXPECT_EQ(8000, introAgain->record.Start());
    EXPECT_EQ(CString("c:\\media\\INTRO.AVI"), introAgain->record.MediaPath());
    // Blocks exactly where the slots were non-zero.
    EXPECT_TRUE(intro->transition && intro->pip && intro->videoSettings && intro->audioSettings);
    EXPECT_TRUE(introAgain->transition && !introAgain->pip && introAgain->videoSettings && !introAgain->audioSettings);
    EXPECT_FALSE(logo->transition || logo->pip || logo->videoSettings || logo->audioSettings || logo->mediaInfo.IsPresent());
    EXPECT_EQ(68u, music->mediaInfo.bytes.size());

    // One reader per media of a track, whatever the case of the path; a
    // reader of its own for each other media, positioned at the in-point.
    ASSERT_EQ(3u, media.opened.size());
    EXPECT_EQ(intro->reader, introAgain->reader);
    EXPECT_NE(intro->reader, logo->reader);
    EXPECT_NE(nullptr, music->reader);
    // The static cast is unchecked and relies on the fake media handing out FakeReader objects.
    // The comparison after it covers both the number and the order of the seeks.
    auto introReader = std::static_pointer_cast<FakeReader>(intro->reader);
    EXPECT_EQ((std::vector<int64_t>{500, 0}), introReader->seeks);
    // Pictures for the video clips with media info only.
    ASSERT_NE(nullptr, intro->picture);
    EXPECT_EQ(320, intro->picture->Width());
    ASSERT_NE(nullptr, intro->thumbnail);
    EXPECT_EQ(60, intro->thumbnail->Width());
    EXPECT_EQ(nullptr, logo->picture);
    EXPECT_EQ(nullptr, music->picture);

    EXPECT_EQ(51000, timeline->record.LoadedLength());
    EXPECT_EQ(30000, manager.GetTimelineDuration());
}

// Total and duration differ on purpose: source lengths add up across tracks, 10000 + 30000 + 0 =
// 40000, while clips on different tracks overlap and the timeline ends with the longest, at 30000.
TEST(TimelineFile, LoadedLengthIsTheTotalOfSourceLengths)
{
    TempFolder folder;
    CQorProjManager manager;
    manager.CreateDefaultTimeline();
    manager.InsertClipIntoTrack(0, manager.GetCurrentTimeline(), MakeClip(0, 10000, kMediaVideo, "a.avi"));
    manager.InsertClipIntoTrack(1, manager.GetCurrentTimeline(), MakeClip(0, 30000, kMediaAudio, "a.mp3"));
    // The same media on another track gets a reader of its own.
    TrackItem* extra = manager.InsertTrack(2, kTrackVideo, manager.GetCurrentTimeline());
    ASSERT_NE(nullptr, extra);
    // Zero length adds nothing to either figure, so this clip affects just the reader count. Its
    // path differs from the first clip's in case alone, yet it is opened separately because it is
    // on another track.
    manager.InsertClipIntoTrack(2, manager.GetCurrentTimeline(), MakeClip(0, 0, kMediaVideo, "A.AVI"));
    CString path = folder.File("p.vdproj");
    ASSERT_TRUE(manager.SaveTimelineAs(path));

    FakeMedia media;
    CQorProjManager reloaded;
    reloaded.SetMediaServices(&media);
    ASSERT_TRUE(reloaded.LoadTimeline(path));
    EXPECT_EQ(40000, reloaded.GetCurrentTimeline()->record.LoadedLength());
    EXPECT_EQ(3u, media.opened.size());
    EXPECT_EQ(30000, reloaded.GetTimelineDuration());
}

// Every list starts with one entry, so an empty one afterwards was cleared by the load. Besides
// the zoom-pan list, the media library items and the current time must survive it.
TEST(TimelineFile, LoadReplacesTheClipsAndEmptiesListsButZoomPan)
{
    TempFolder folder;
    CQorProjManager manager;
    manager.m_callouts.emplace_back();
    manager.m_captions.emplace_back();
    manager.m_markers.emplace_back();
    manager.m_cursorEffects.emplace_back();
    manager.m_transitions.emplace_back();
    manager.m_quizzes.emplace_back();
    manager.m_clipBinItems.emplace_back();
    manager.m_zoomPans.emplace_back();
    manager.m_mediaLibItems.emplace_back();
    manager.m_currentTime = 1234;
    ASSERT_TRUE(manager.LoadTimeline(FixturePath("timeline.vdproj")));
    EXPECT_TRUE(manager.m_callouts.empty() && manager.m_captions.empty() && manager.m_markers.empty() &&
                manager.m_cursorEffects.empty() && manager.m_transitions.empty() && manager.m_quizzes.empty() &&
                manager.m_clipBinItems.empty());
    EXPECT_EQ(1u, manager.m_zoomPans.size());
    EXPECT_EQ(1u, manager.m_mediaLibItems.size());
    EXPECT_EQ(1234, manager.m_currentTime);
}

// Eight zero bytes are a complete header with a count of 0. The load succeeds and drops the
// timeline that was there, and asking for a clip count without a timeline gives 0.
TEST(TimelineFile, HeaderCountZeroGivesNoTimeline)
{
    TempFolder folder;
    CString path = folder.File("empty.vdproj");
    WriteBytes(path, Bytes(8, 0));
    CQorProjManager manager;
    manager.CreateDefaultTimeline();
    ASSERT_TRUE(manager.LoadTimeline(path));
    EXPECT_EQ(nullptr, manager.GetCurrentTimeline());
    EXPECT_EQ(0, manager.GetClipCount(0));
}

// Unlike a file with a zero count, a file that cannot be opened makes the load return false and
// leaves the current timeline with its two tracks.
TEST(TimelineFile, MissingFileChangesNothing)
{
    TempFolder folder;
    CQorProjManager manager;
    manager.CreateDefaultTimeline();
    EXPECT_FALSE(manager.LoadTimeline(folder.File("missing.vdproj")));
    ASSERT_NE(nullptr, manager.GetCurrentTimeline());
    EXPECT_EQ(2, static_cast<int>(manager.GetCurrentTimeline()->tracks.size()));
}

TEST(TimelineFile, FailedSaveKeepsThePreviousFile)
{
    TempFolder folder;
    CString path = folder.File("p.vdproj");
    CQorProjManager manager;
    manager.CreateDefaultTimeline();
    ASSERT_TRUE(manager.SaveTimelineAs(path));
    Bytes before = ReadBytes(path);
    // A read-only file cannot be replaced.
    ASSERT_TRUE(SetFileAttributesA(path, FILE_ATTRIBUTE_READONLY));
    // Makes the project differ from the saved file; otherwise a save that wrongly went through
    // could leave equal bytes and pass the comparison.
    manager.InsertClipIntoTrack(0, manager.GetCurrentTimeline(), MakeClip(0, 1000, kMediaVideo, "a.avi"));
    EXPECT_FALSE(manager.SaveTimelineAs(path));
    EXPECT_EQ(before, ReadBytes(path));
    // One entry in the folder means the failed save left no partial or temporary file beside the
    // project.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()));
    // A missing target folder is a failure too: saving does not create it.
    EXPECT_FALSE(manager.SaveTimelineAs(folder.File("no-such-folder/p.vdproj")));
}

} // namespace
