// Operations of the manager that go through its neighbours: probing and
// frame extraction through the outside transcoder, the tab tables, the
// run-time objects of the attached blocks, and cursor pictures through GDI+.
#include "ProjectTestSupport.h"

#include "ReUse/kvtTimeline/GdiplusPictures.h"
#include "ReUse/kvtTimeline/TimelineFile.h"

#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/TextFiles.h"

#include <memory>

using namespace projtest;

namespace {

// Media whose outside-transcoder variants answer and whose frame extractor
// writes a real 24 x 16 PNG picture.
class ToolMedia : public FakeMedia {
public:
    // Gives the prepared probe for whatever path is asked. The audio variant below gives the same
    // one, video header included, so leaving out the video stream is up to the manager.
    BOOL GetVideoFileInfoByTool(const CString&, const CString&, const CString&, MediaProbe& out) override
    {
        out = toolProbe;
        return TRUE;
    }
    BOOL GetAudioFileInfoByTool(const CString&, const CString&, const CString&, MediaProbe& out) override
    {
        out = toolProbe;
        return TRUE;
    }
    // Notes the path and the time asked for, then writes a real picture file, because the manager
    // reads the frame's size back from that file. A failed write is returned as a failed
    // extraction.
    BOOL ExtractFrameToFile(const CString&, const CString&, const CString& path, const CString& outputFile,
                            int64_t ms) override
    {
        extracts.push_back({path, ms});
        Gdiplus::Bitmap frame(24, 16, PixelFormat32bppARGB);
        return SaveImageFile(&frame, "image/png", outputFile);
    }

    MediaProbe toolProbe;
    // One entry for each extraction asked for, in call order; tests also use its size to show that
    // nothing was asked.
    std::vector<std::pair<CString, int64_t>> extracts;
};

// Sets just the record, with no reader, picture or header. The source length equals the duration
// whatever the in point is.
ClipItem MakeClip(int64_t start, int64_t duration, int64_t inPoint, const char* path)
{
    ClipItem clip;
    clip.record.SetStart(start);
    clip.record.SetDuration(duration);
    clip.record.SetSourceLength(duration);
    clip.record.SetInPoint(inPoint);
    clip.record.SetMediaPath(path);
    return clip;
}

} // namespace

TEST(MediaByTool, ProbesGoThroughTheOutsideTranscoderOnly)
{
    ToolMedia media;
    media.probeResult = FALSE; // the engine's own probes fail
    media.toolProbe.start = 0;
    media.toolProbe.length = 9000;
    media.toolProbe.videoHeaders = {std::vector<uint8_t>(100, 1)};
    media.toolProbe.audioHeaders = {std::vector<uint8_t>(68, 2)};
    CQorProjManager manager;
    manager.SetMediaServices(&media);

    std::vector<ClipItem> clips;
    // The probe returns true although it found nothing, so a caller has to look at the list and
    // not at the result alone.
    EXPECT_TRUE(manager.ProbeMediaFile("a.mp4", clips));
    EXPECT_TRUE(clips.empty());

    ASSERT_TRUE(manager.ProbeMediaFileByTool("a.mp4", clips));
    // One clip for each stream, video first and then audio, each carrying the header of its own
    // stream: 100 bytes and 68 bytes.
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].record.MediaKind(), kMediaVideo);
    EXPECT_EQ(clips[0].record.SourceLength(), 9000);
    EXPECT_EQ(clips[0].mediaInfo.bytes.size(), 100u);
    EXPECT_EQ(clips[1].record.MediaKind(), kMediaAudio);
    EXPECT_EQ(clips[1].record.MediaInfoSize(), 68);

    clips.clear();
    // The prepared probe still holds a video header, yet the audio variant adds the sound clip
    // alone.
    ASSERT_TRUE(manager.ProbeAudioFileByTool("a.mp3", clips));
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].record.MediaKind(), kMediaAudio);

    // Without a transcoder nothing is added; a path without "." fails.
    CQorProjManager bare;
    clips.clear();
    // As with the engine probe above, true here means that nothing went wrong, not that a clip was
    // added.
    EXPECT_TRUE(bare.ProbeMediaFileByTool("a.mp4", clips));
    EXPECT_TRUE(bare.ProbeAudioFileByTool("a.mp3", clips));
    EXPECT_TRUE(clips.empty());
    // The same manager returned true for the paths with an extension, so this failure comes from
    // the path and not from the absent services.
    EXPECT_FALSE(bare.ProbeMediaFileByTool("noextension", clips));
}

TEST(MediaByTool, FrameExtractionWritesTheFrameUnderTheTimeAndReadsItsSize)
{
    TempFolder folder("kvt-extract");
    ToolMedia media;
    CQorProjManager manager;
    manager.SetMediaServices(&media);
    manager.CreateDefaultTimeline();
    // The two clips cover [0, 4000) and [4000, 10000) of the track.
    manager.InsertClipIntoTrack(0, manager.GetCurrentTimeline(), MakeClip(0, 4000, 0, "first.avi"));
    manager.InsertClipIntoTrack(0, manager.GetCurrentTimeline(), MakeClip(4000, 6000, 1500, "second.avi"));
    CString output = folder.File("frame.png");

    // Timeline time 5000 lies 1000 ms into the second clip, whose media
    // starts at 1500.
    int width = 0, height = 0;
    ASSERT_TRUE(manager.GetTrackFrameSize(0, 5000, output, width, height));
    EXPECT_EQ(width, 24);
    EXPECT_EQ(height, 16);
    ASSERT_EQ(media.extracts.size(), 1u);
    EXPECT_EQ(media.extracts[0].first, CString("second.avi"));
    // The time passed on is one in the media file: 5000 - 4000 + 1500 = 2500.
    EXPECT_EQ(media.extracts[0].second, 2500);

    EXPECT_TRUE(manager.ExtractClipFrameToFile(0, 0, 700, output));
    // This clip starts at 0 and has an in point of 0, so 700 goes through unchanged.
    EXPECT_EQ(media.extracts.back().second, 700);

    // No clip under the time, or no clip at the index: nothing is asked.
    size_t asked = media.extracts.size();
    // 10000 is the end of the second clip, 4000 + 6000, and a clip does not cover its own end.
    EXPECT_FALSE(manager.ExtractTrackFrameToFile(0, 10000, output));
    EXPECT_FALSE(manager.ExtractClipFrameToFile(0, 5, 0, output));
    EXPECT_FALSE(manager.GetTrackFrameSize(1, 0, output, width, height));
    // The refusals come before the services are called, so the extractor's list has not grown.
    EXPECT_EQ(media.extracts.size(), asked);

    // Without a transcoder no frame comes and no size is read.
    CQorProjManager bare;
    bare.CreateDefaultTimeline();
    bare.InsertClipIntoTrack(0, bare.GetCurrentTimeline(), MakeClip(0, 4000, 0, "first.avi"));
    // A name not used before: the earlier output file still holds a 24 x 16 picture whose size
    // could be read by mistake.
    EXPECT_FALSE(bare.GetTrackFrameSize(0, 100, folder.File("none.png"), width, height));
}

TEST(ManagerTables, ShapeAndSecondTablesFillThroughTheirColumnLists)
{
    TempFolder folder("kvt-tables");
    CString shapes = folder.File("shapes.txt");
    // Rows end in CR LF here, and the last column must come out without the CR.
    const std::string rows = "s1\tx\tM0\r\ns2\ty\tL1\r\n";
    WriteBytes(shapes, Bytes(rows.begin(), rows.end()));
    CQorProjManager manager;
    ASSERT_EQ(manager.m_shapeColumns.GetSize(), 3);
    ASSERT_EQ(manager.m_secondTableColumns.GetSize(), 2);

    // The column list refers to the manager's own arrays, so the plain table reader fills ids,
    // second column and paths without a manager call.
    LoadTabTable(shapes, manager.m_shapeColumns);
    ASSERT_EQ(manager.m_shapeIds.GetSize(), 2);
    EXPECT_EQ(manager.m_shapeIds[1], CString("s2"));
    EXPECT_EQ(manager.m_shapeSecondColumn[0], CString("x"));
    EXPECT_EQ(manager.m_shapePaths[1], CString("L1"));

    // The same file with three fields in a row goes into a list of two columns, which takes the
    // first two. The outer index is the column and the inner one the row, so [1][0] is the second
    // field of the first row.
    manager.LoadSecondTextTable(shapes);
    ASSERT_EQ(manager.m_secondTable[0].GetSize(), 2);
    EXPECT_EQ(manager.m_secondTable[1][0], CString("x"));
}

TEST(ManagerTables, PairListTakesNoInsertAndLastAddedClipStartsEmpty)
{
    CQorProjManager manager;
    PairRecord pair;
    // The result 0 goes with a list that stays empty.
    EXPECT_EQ(manager.InsertPairRecord("pairs.dat", pair), 0);
    EXPECT_TRUE(manager.m_pairs.empty());
    EXPECT_EQ(manager.m_lastAddedClip, nullptr);
    EXPECT_TRUE(manager.m_lastAddedClipPath.IsEmpty());
}

TEST(ManagerTables, PairListOperationsChangeNeitherTheListNorItsFile)
{
    TempFolder folder("kvt-pairs");
    CString path = folder.File("pairs.dat");
    CQorProjManager manager;
    PairRecord first, second;
    // Four different values, so that a swapped field or a changed order would show.
    first.SetFirst(1), first.SetSecond(2);
    second.SetFirst(3), second.SetSecond(4);
    manager.m_pairs = {first, second};
    ASSERT_TRUE(manager.SavePairList(path, manager.m_pairs));
    // Saving does write the file; its bytes are kept here to compare with after each operation.
    const Bytes saved = ReadBytes(path);

    using Operation = int (CQorProjManager::*)(const CString&, const PairRecord&);
    // Pointers to members let one loop put the four operations through the same checks. Three of
    // them return 1 although nothing changes, so the result must not be read as a sign of a
    // change.
    const struct {
        const char* name;
        Operation operation;
        int result;
    } cases[] = {
        {"insert", &CQorProjManager::InsertPairRecord, 0},
        {"append", &CQorProjManager::AppendPairRecord, 1},
        {"replace", &CQorProjManager::ReplacePairRecord, 1},
        {"remove", &CQorProjManager::RemovePairRecord, 1},
    };
    for (const auto& c : cases) {
        // The cases share one manager and one file with no reset in between, so a change made by
        // one would also upset those after it.
        EXPECT_EQ((manager.*c.operation)(path, first), c.result) << c.name;
        ASSERT_EQ(manager.m_pairs.size(), 2u) << c.name;
        EXPECT_EQ(manager.m_pairs[0].Second(), 2) << c.name;
        EXPECT_EQ(manager.m_pairs[1].First(), 3) << c.name;
        EXPECT_EQ(ReadBytes(path), saved) << c.name;
    }
}

TEST(AttachedBlockObjects, SlotsFollowTheObjectsAndKeepValuesReadFromAFile)
{
    ClipItem clip = MakeClip(0, 1000, 0, "a.avi");
    clip.transition = TransitionRecord();
    clip.pip = ClipPipSettings();

    // Made in this session: 1 while the object exists, 0 without it.
    clip.transitionOutgoing = std::make_shared<FakePicture>(8, 8);
    clip.pipMask = std::make_shared<PipMaskSettings>();
    clip.pipMask->SetMaskNumber(3);
    // The record for the file is worked out from the objects at the time of the call: the outgoing
    // picture exists and the incoming one does not, hence 1 and 0.
    EXPECT_EQ(clip.TransitionForFile().OutgoingPictureToken(), 1u);
    EXPECT_EQ(clip.TransitionForFile().IncomingPictureToken(), 0u);
    EXPECT_EQ(clip.PipForFile().MaskSettingsToken(), 1u);
    EXPECT_EQ(clip.PipForFile().MotionStateToken(), 0u);

    // A value read from a file is written back unchanged, with or without
    // an object made for it.
    clip.transition->SetU32<80>(0xA1B2C3D4u);
    // Writes the raw slot that MotionStateToken reads, as a loaded file would have filled it.
    clip.pip->SetU32<40>(0x00C0FFEEu);
    EXPECT_EQ(clip.TransitionForFile().IncomingPictureToken(), 0xA1B2C3D4u);
    clip.pipMotion = std::make_shared<MotionState>();
    // The motion object now exists, but a slot that already holds a value keeps it instead of
    // turning into 1.
    EXPECT_EQ(clip.PipForFile().MotionStateToken(), 0x00C0FFEEu);

    // Through the timeline file the objects are never made from the slots.
    CQorProjManager manager;
    manager.CreateDefaultTimeline();
    manager.InsertClipIntoTrack(1, manager.GetCurrentTimeline(), clip);
    std::vector<uint8_t> image = WriteTimelineImage(manager.GetTimelineSet());
    TimelineSet loaded;
    // Read into a separate set, so an object found there could come from the file image alone.
    ASSERT_TRUE(ReadTimelineImage(image.data(), image.size(), loaded));
    const ClipItem& back = loaded.timelines[0].tracks[1].clips[0];
    ASSERT_TRUE(back.transition && back.pip);
    EXPECT_EQ(back.transitionOutgoing, nullptr);
    EXPECT_EQ(back.pipMotion, nullptr);
    EXPECT_EQ(back.pipMask, nullptr);
    // The outgoing picture existed at writing, so its slot went out as 1. It comes back as that
    // number while the pointer stays null: a slot that is not 0 is no proof of an object.
    EXPECT_EQ(back.transition->OutgoingPictureToken(), 1u);
    EXPECT_EQ(back.pip->MotionStateToken(), 0x00C0FFEEu);
    // Writing the loaded set again gives the same bytes, because the slots read from the image are
    // kept even though their objects are gone.
    EXPECT_EQ(WriteTimelineImage(loaded), image);
}

TEST(CursorPicturesGdiplus, BitmapRoundTripsThroughPngOnWhite)
{
    TempFolder folder("kvt-cursor");
    // A 5 x 3 picture: red, with a transparent top-left pixel.
    Gdiplus::Bitmap source(5, 3, PixelFormat32bppARGB);
    for (INT y = 0; y < 3; ++y)
        for (INT x = 0; x < 5; ++x)
            source.SetPixel(x, y, Gdiplus::Color(255, 255, 0, 0));
    source.SetPixel(0, 0, Gdiplus::Color(0, 0, 0, 0));
    HBITMAP handle = nullptr;
    ASSERT_EQ(source.GetHBITMAP(Gdiplus::Color(0, 0, 0, 0), &handle), Gdiplus::Ok);
    // GetHBITMAP leaves the GDI bitmap to the caller, so the pointer's deleter has to release it
    // with DeleteObject.
    BitmapPtr bitmap(handle, [](HBITMAP b) { DeleteObject(b); });

    GdiplusCursorPictureCodec codec;
    std::vector<uint8_t> png = codec.EncodePng(bitmap.get(), folder.Folder());
    // A PNG file opens with a signature of 8 bytes, the second to fourth of which spell its name,
    // so a usable result must be longer than that.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    EXPECT_EQ(png[2], 'N');
    EXPECT_EQ(png[3], 'G');

    BitmapPtr decoded = codec.DecodePng(png, folder.File("cursor.tmp"));
    ASSERT_NE(decoded, nullptr);
    // FromHBITMAP returns an object that the caller must delete, hence the unique_ptr.
    std::unique_ptr<Gdiplus::Bitmap> back(Gdiplus::Bitmap::FromHBITMAP(decoded.get(), nullptr));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetWidth(), 5u);
    EXPECT_EQ(back->GetHeight(), 3u);
    Gdiplus::Color pixel;
    // A point away from the transparent corner, where the source is plain red.
    back->GetPixel(2, 1, &pixel);
    EXPECT_EQ(pixel.GetR(), 255);
    EXPECT_EQ(pixel.GetG(), 0);

    // Bytes that are no picture, or none at all, give no bitmap.
    EXPECT_EQ(codec.DecodePng({1, 2, 3, 4}, folder.File("cursor.tmp")), nullptr);
    EXPECT_EQ(codec.DecodePng({}, folder.File("cursor.tmp")), nullptr);
    // A null bitmap gives an empty list, so callers can test for failure by its size.
    EXPECT_TRUE(codec.EncodePng(nullptr, folder.Folder()).empty());
}

TEST(ClipPicturesGdiplus, LoadsAPictureFileAndMakesResizedCopies)
{
    TempFolder folder("kvt-picture");
    Gdiplus::Bitmap source(24, 16, PixelFormat32bppARGB);
    ASSERT_TRUE(SaveImageFile(&source, "image/png", folder.File("p.png")));

    PicturePtr picture = LoadClipPicture(folder.File("p.png"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), 24);
    EXPECT_EQ(picture->Height(), 16);
    // Resizing makes a new picture and leaves the original at 24 wide. A side of 0 gives null, so
    // the result needs a check before use.
    PicturePtr thumbnail = picture->Resized(60, 60);
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->Width(), 60);
    EXPECT_EQ(picture->Width(), 24);
    EXPECT_EQ(picture->Resized(0, 60), nullptr);

    EXPECT_EQ(LoadClipPicture(folder.File("missing.png")), nullptr);
    // The file exists but its three bytes are no picture; loading gives null just as for a missing
    // file, so a caller cannot tell the two apart.
    WriteBytes(folder.File("bad.png"), {1, 2, 3});
    EXPECT_EQ(LoadClipPicture(folder.File("bad.png")), nullptr);
}
