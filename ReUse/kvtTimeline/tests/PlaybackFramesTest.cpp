// The played frames: which source frames each tick shows, black frames,
// the queue limit, production (the consumer-ready wait, frames on the clock
// thread, the closing null frame), a played frame against the still frame,
// a frame no opaque clip covers after one that was covered, still pictures
// composed once against frames that change, a recording clip that starts
// later in the timeline, and the readers of the items once their decoding
// stops, with the clip's still frames after playback.
#include "PlaybackTestSupport.h"

#include "ReUse/QorMan/tests/QorTestSupport.h"

using namespace playtest;
using namespace std::chrono_literals;

namespace {

class PlaybackFramesTest : public PlaybackFixture {
protected:
    // Produces the timeline and gives the index each frame shows.
    std::vector<int> ProducedIndices(Produced& produced)
    {
        EXPECT_TRUE(Produce(produced));
        EXPECT_TRUE(WaitUntil([&] { return produced.Ended(); }, 20s));
        player.Stop();
        std::vector<int> indices;
        for (auto& frame : produced.frames)
            indices.push_back(IndexAt(frame.get(), 10, 10));
        return indices;
    }
};

TEST_F(PlaybackFramesTest, EachTickShowsTheSourceFrameOfItsTime)
{
    struct Case {
        const char* name;
        double sourceFps;
        std::set<int> black;
    } cases[] = {{"30 fps", 30, {}}, {"10 fps", 10, {}}, {"black", 15, {2, 3}}};
    for (const Case& c : cases) {
        manager.CreateDefaultTimeline();
        FakeMediaFile file;
        file.fps = c.sourceFps;
        file.black = c.black;
        media.files["clip.mp4"] = file;
        AddMedia(0, "clip.mp4", kMediaVideo, 0, 1000, float(c.sourceFps));
        Produced produced;
        std::vector<int> indices = ProducedIndices(produced);
        ASSERT_EQ(indices.size(), 15u) << c.name;
        if (c.sourceFps == 30) {
            for (size_t i = 0; i < indices.size(); ++i)
                EXPECT_EQ(indices[i], int(2 * i)) << c.name << " " << i;
        } else if (c.sourceFps == 10) {
            int repeats = 0;
            for (size_t i = 1; i < indices.size(); ++i) {
                EXPECT_GE(indices[i] - indices[i - 1], 0) << i;
                EXPECT_LE(indices[i] - indices[i - 1], 1) << i;
                repeats += indices[i] == indices[i - 1];
            }
            EXPECT_EQ(indices.front(), 0);
            EXPECT_GE(repeats, 4);
            EXPECT_GE(indices.back(), 8);
        } else {
            EXPECT_EQ(std::vector<int>(indices.begin(), indices.begin() + 4), (std::vector<int>{0, 1, 4, 5}));
            for (int index : indices)
                EXPECT_GE(index, 0) << "a black frame was shown";
        }
    }
}

TEST_F(PlaybackFramesTest, ProductionWaitsForTheConsumerAndHandsEveryFrameOnTheClockThread)
{
    media.files["clip.mp4"] = FakeMediaFile{};
    AddMedia(0, "clip.mp4", kMediaVideo, 0, 2000);
    AddMedia(0, "clip.mp4", kMediaVideo, 2000, 1000);
    Produced produced;
    size_t largestQueue = 0;
    produced.keepFrames = false;
    produced.onFrame = [&](int64_t, Gdiplus::Bitmap*) {
        for (PlayItem* item : player.m_clock.m_playlist)
            if (item && item->queue)
                largestQueue = std::max(largestQueue, size_t(item->queue->count.load()));
    };
    player.m_notify = 0;
    player.m_frameCallback = &Produced::Frame;
    player.m_callbackContext = &produced;
    player.m_clock.m_consumerReady = 0;
    CRect rect(0, 0, 64, 36);
    ASSERT_TRUE(player.PlayToDC(&target.dc, &rect, nullptr));
    std::this_thread::sleep_for(200ms);
    {
        std::lock_guard guard(produced.lock);
        EXPECT_TRUE(produced.positions.empty());
    }
    player.m_clock.m_consumerReady = 1;
    ASSERT_TRUE(WaitUntil([&] { return produced.Ended(); }, 20s));
    player.Stop();
    EXPECT_EQ(produced.positions.size(), 45u);
    EXPECT_EQ(produced.nullFrames, 1);
    EXPECT_NE(produced.frameThread, std::this_thread::get_id());
    EXPECT_EQ(produced.positions.front(), 0);
    EXPECT_LE(largestQueue, 12u);
    EXPECT_GT(largestQueue, 0u);
}

// A frame's rows (32-bit ARGB), to compare frames whole.
std::string Rows(Gdiplus::Bitmap* frame)
{
    const Gdiplus::Rect all(0, 0, int(frame->GetWidth()), int(frame->GetHeight()));
    Gdiplus::BitmapData data{};
    if (frame->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return {};
    std::string rows;
    for (int y = 0; y < all.Height; ++y)
        rows.append(static_cast<const char*>(data.Scan0) + ptrdiff_t(y) * data.Stride, size_t(all.Width) * 4);
    frame->UnlockBits(&data);
    return rows;
}

// An effect item of the first track from start for duration ms.
void AddEffectItem(CQorProjManager& manager, TimelineItem& timeline, int64_t start, int64_t duration)
{
    ZoomPanItem entry;
    ZoomPanKeyItem key;
    key.record.SetStart(start);
    key.record.SetDuration(duration);
    key.record.SetFrameRect({10, 10, 30, 30});
    key.record.SetEffectId(3);
    entry.keys.push_back(key);
    manager.m_zoomPans.push_back(entry);
    timeline.tracks[0].record.SetZoomPanIndex(int(manager.m_zoomPans.size()) - 1);
}

// A caption from start for duration ms.
void AddCaption(CQorProjManager& manager, int64_t start, int64_t duration)
{
    CaptionItem caption;
    caption.record.SetStart(start);
    caption.record.SetDuration(duration);
    caption.text = "Caption";
    caption.motion = std::make_shared<MotionState>();
    manager.m_captions.push_back(caption);
}

// Effects that leave marks a comparison can see.
class MarkingEffects : public FrameEffectServices {
public:
    std::vector<uint8_t> CreateDefaultEffectParams(int) override { return {}; }
    CString FirstMotionName() override { return ""; }
    CString FirstMaskName() override { return ""; }
    void RenderEffect(int, CDC*, CRect* rect, Gdiplus::Bitmap** frame, const std::vector<uint8_t>*) override
    {
        Gdiplus::Graphics g(*frame);
        Gdiplus::SolidBrush green{Gdiplus::Color(picturetest::kGreen)};
        g.FillRectangle(&green, rect->left, rect->top, rect->Width(), rect->Height());
    }
    void DrawTextEffect(CDC* dc, const CRect& rect, Gdiplus::Image**, TextEffectItem& item) override
    {
        RECT box{rect.left + 4, rect.bottom - 10, rect.left + 4 + int(40 * (item.motion ? item.motion->progress : 1)),
                 rect.bottom - 4};
        HBRUSH brush = ::CreateSolidBrush(RGB(250, 0, 250));
        ::FillRect(dc->GetSafeHdc(), &box, brush);
        ::DeleteObject(brush);
    }
};

// A reader that counts its closings and grabs, over a reader of the playback media.
class CountedReader : public ClipReader {
public:
    CountedReader(ReaderPtr inner, std::atomic<int>* closes, std::atomic<int>* grabs)
        : m_inner(std::move(inner)), m_closes(closes), m_grabs(grabs)
    {
    }
    bool IsOwnRecording() const override { return false; }
    void Close() override
    {
        ++*m_closes;
        m_inner->Close();
    }
    void Seek(int64_t ms) override { m_inner->Seek(ms); }
    PicturePtr NextFrame(int stream) override { return NextFrame(stream, false); }
    PicturePtr NextFrame(int stream, bool skipBlack) override
    {
        ++*m_grabs;
        return m_inner->NextFrame(stream, skipBlack);
    }

private:
    ReaderPtr m_inner;
    std::atomic<int>* m_closes;
    std::atomic<int>* m_grabs;
};

// Playback media whose readers count their closings and whose still frames
// seek the reader given and read the frame there.
class CountingMedia : public PlaybackMedia {
public:
    ReaderPtr OpenReader(const CString& path, bool own, const CString& folder) override
    {
        return std::make_shared<CountedReader>(PlaybackMedia::OpenReader(path, own, folder), &closes, &grabs);
    }
    PicturePtr SeekAndGrab(ClipReader* reader, int stream, int64_t ms) override
    {
        reader->Seek(ms);
        return reader->NextFrame(stream);
    }
    std::atomic<int> closes{0};
    std::atomic<int> grabs{0};
};

// An item reads its frames through a reader of its own, closed where its
// decoding stops, before the playback itself is stopped: at the clip's end,
// or when the stop flag cuts a grab short. The clip's own reader is left
// open and gives the still frames of the clip after playback.
TEST_F(PlaybackFramesTest, ItemReadersCloseWhereDecodingStopsAndTheClipGivesStillFramesAfter)
{
    struct Case {
        const char* name;
        bool gated;
    } cases[] = {{"at the end", false}, {"on the stop flag", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager.CreateDefaultTimeline();
        CountingMedia counting;
        manager.SetMediaServices(&counting);
        std::atomic<bool> gate{!c.gated};
        FakeMediaFile file;
        file.gate = &gate;
        counting.files["clip.mp4"] = file;
        ClipItem& clip = AddMedia(0, "clip.mp4", kMediaVideo, 0, 1000);
        clip.reader = counting.OpenReader("clip.mp4", false, "");
        const ReaderPtr clipReader = clip.reader;

        Produced produced;
        ASSERT_TRUE(Produce(produced));
        if (c.gated) {
            // The item's reader waits in its first grab for the gate.
            ASSERT_TRUE(WaitUntil([&] { return counting.grabs.load() >= 1; }, 5s));
            PlaybackStopFlag = 1;
        }
        EXPECT_TRUE(WaitUntil([&] { return counting.closes.load() >= 1; }, 20s));
        EXPECT_EQ(counting.closes.load(), 1);
        player.Stop();
        gate = true;

        ClipItem& still = Timeline().tracks[0].clips[0];
        EXPECT_EQ(still.reader, clipReader);
        for (int64_t at : {int64_t(0), int64_t(400), int64_t(900), int64_t(0)}) {
            PicturePtr frame = manager.GetClipFrameAt(0, 0, at);
            auto* bitmap = dynamic_cast<Gdiplus::Bitmap*>(GdiplusImageOf(frame));
            ASSERT_NE(bitmap, nullptr) << at;
            EXPECT_EQ(IndexAt(bitmap, 10, 10), int(at * 30 / 1000)) << at;
        }
        still.reader.reset();
        manager.SetMediaServices(&media);
    }
}

TEST_F(PlaybackFramesTest, APlayedFrameOfPicturesEqualsTheStillFrame)
{
    MarkingEffects effects;
    manager.SetFrameEffects(&effects);
    const int W = 160, H = 120;
    AddPicture(0, picturetest::Picture(picturetest::FourColours(W, H)), 0, 2000);
    int second = AddTrack(kTrackVideo);
    ClipItem& overlay = AddPicture(second, picturetest::Picture(picturetest::Solid(40, 30, picturetest::kBlue)), 0, 2000);
    overlay.pip.emplace();
    overlay.videoSettings->SetDestinationRect({50, 50, 40, 40});
    AddEffectItem(manager, Timeline(), 500, 1000);
    CalloutItem callout;
    callout.record.SetStart(0);
    callout.record.SetDuration(2000);
    callout.record.SetKindIdentifier(kCalloutKindTextBox);
    callout.record.SetRect({5, 60, 50, 30});
    callout.SetText("Hello");
    manager.m_callouts.push_back(callout);
    AddCaption(manager, 200, 1600);

    Produced produced;
    ASSERT_TRUE(Produce(produced, W, H));
    ASSERT_TRUE(WaitUntil([&] { return produced.Ended(); }, 20s));
    player.Stop();
    ASSERT_EQ(produced.frames.size(), 30u);
    for (size_t k : {size_t(3), size_t(15), size_t(27)}) {
        const int64_t at = produced.positions[k];
        manager.m_currentTime = at;
        MemorySurface still(W, H);
        CRect rect(0, 0, W, H);
        player.RenderFrameWithQuiz(&still.dc, &rect);
        Gdiplus::Bitmap* played = produced.frames[k].get();
        int differing = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                Gdiplus::Color c;
                played->GetPixel(x, y, &c);
                COLORREF s = still.At(x, y);
                if (RGB(c.GetR(), c.GetG(), c.GetB()) != s)
                    ++differing;
            }
        EXPECT_EQ(differing, 0) << "at " << at;
        if (differing)
            for (auto [x, y] : {std::pair{20, 20}, {140, 20}, {20, 100}, {140, 100}, {100, 100}, {5, 113}}) {
                Gdiplus::Color c;
                played->GetPixel(x, y, &c);
                std::printf("%d,%d played %08x still %06x\n", x, y, c.GetValue(), (unsigned)still.At(x, y));
            }
    }
    // The marks are there: effect item, overlay, caption.
    Gdiplus::Bitmap* middle = produced.frames[15].get();
    Gdiplus::Color c;
    middle->GetPixel(W * 20 / 100, H * 20 / 100, &c);
    EXPECT_EQ(c.GetValue() | 0xFF000000u, picturetest::kGreen);
    middle->GetPixel(W * 70 / 100, H * 70 / 100, &c);
    EXPECT_EQ(c.GetValue() | 0xFF000000u, picturetest::kBlue);
    middle->GetPixel(5, H - 7, &c);
    EXPECT_EQ(RGB(c.GetR(), c.GetG(), c.GetB()), RGB(250, 0, 250));
}

// Still pictures that are composed alike at every time are composed at the
// first frame that shows them; the later ticks hand over the kept frame,
// marked as repeating the last one, and every frame equals the one composed
// afresh at every tick (which an effect item of the first track that never
// plays makes the clock do).
TEST_F(PlaybackFramesTest, StillPicturesAreComposedOnceAndGiveTheFramesComposedAtEveryTick)
{
    const int W = 160, H = 120;
    AddPicture(0, picturetest::Picture(picturetest::FourColours(W, H)), 0, 1000);
    AddPicture(0, picturetest::Picture(picturetest::Solid(W, H, picturetest::kGreen)), 1000, 1000);
    const int second = AddTrack(kTrackVideo);
    ClipItem& overlay = AddPicture(second, picturetest::Picture(picturetest::FourColours(80, 60)), 0, 2000);
    overlay.pip.emplace();
    overlay.videoSettings->SetDestinationRect({20, 20, 60, 60});
    std::vector<std::string> frames[2];
    std::vector<bool> repeats[2];
    for (int run = 0; run < 2; ++run) {
        if (run == 1)
            AddEffectItem(manager, Timeline(), 5000, 1000);
        Produced produced;
        produced.keepFrames = false;
        produced.onFrame = [&](int64_t, Gdiplus::Bitmap* frame) {
            frames[run].push_back(Rows(frame));
            repeats[run].push_back(player.m_clock.FrameRepeatsLast());
        };
        ASSERT_TRUE(Produce(produced, W, H));
        ASSERT_TRUE(WaitUntil([&] { return produced.Ended(); }, 20s));
        player.Stop();
        ASSERT_EQ(frames[run].size(), 30u) << run;
    }
    for (size_t k = 0; k < 30; ++k) {
        EXPECT_TRUE(!frames[0][k].empty() && frames[0][k] == frames[1][k]) << k;
        // Frame 15 is the first of the second picture (1000 ms).
        EXPECT_EQ(repeats[0][k], k != 0 && k != 15) << k;
        EXPECT_FALSE(repeats[1][k]) << k;
    }
    EXPECT_TRUE(frames[0][14] != frames[0][15]);
}

// A frame that changes from tick to tick is composed at every tick (a
// caption that grows, an effect item that plays), and the first frame after
// the change equals the frames before it; a frame marked as repeating the
// last one has its pixels.
TEST_F(PlaybackFramesTest, FramesThatChangeAreComposedAtEveryTick)
{
    MarkingEffects effects;
    manager.SetFrameEffects(&effects);
    const int W = 160, H = 120;
    for (const bool caption : {true, false}) {
        manager.CreateDefaultTimeline();
        manager.m_currentTime = 0;
        manager.m_captions.clear();
        manager.m_zoomPans.clear();
        AddPicture(0, picturetest::Picture(picturetest::FourColours(W, H)), 0, 2000);
        // From frame 8 (533 ms) to frame 14 (933 ms).
        if (caption)
            AddCaption(manager, 500, 500);
        else
            AddEffectItem(manager, Timeline(), 500, 500);
        std::vector<std::string> frames;
        std::vector<bool> repeats;
        Produced produced;
        produced.keepFrames = false;
        produced.onFrame = [&](int64_t, Gdiplus::Bitmap* frame) {
            frames.push_back(Rows(frame));
            repeats.push_back(player.m_clock.FrameRepeatsLast());
        };
        ASSERT_TRUE(Produce(produced, W, H));
        ASSERT_TRUE(WaitUntil([&] { return produced.Ended(); }, 20s));
        player.Stop();
        ASSERT_EQ(frames.size(), 30u) << caption;
        // The caption grows from tick to tick; the effect item stays.
        EXPECT_TRUE(frames[8] != frames[7]) << caption;
        EXPECT_EQ(frames[9] != frames[8], caption);
        EXPECT_TRUE(frames[15] == frames[7]) << caption;
        for (size_t k = 1; k < 30; ++k) {
            EXPECT_TRUE(!repeats[k] || frames[k] == frames[k - 1]) << caption << " " << k;
            // An effect item on the track: every tick composes.
            EXPECT_EQ(repeats[k], caption && (k < 8 || k > 15)) << caption << " " << k;
        }
    }
}

// The frame is kept from tick to tick and a first clip that covers it whole
// with opaque pixels is drawn without clearing it first: a later frame that
// such a clip does not cover shows black (or what lies over black) where no
// clip is, as the still frame does, and nothing of the earlier clip.
TEST_F(PlaybackFramesTest, AFrameNoOpaqueClipCoversShowsNothingOfTheFrameBefore)
{
    const int W = 80, H = 60;
    const auto opaque = [](int w, int h, Gdiplus::ARGB colour) {
        auto bitmap = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat24bppRGB);
        Gdiplus::Graphics(bitmap.get()).Clear(Gdiplus::Color(colour));
        return picturetest::Picture(std::move(bitmap));
    };
    enum class Later { Placed, SeeThrough, OnlyAnOverlay };
    for (Later later : {Later::Placed, Later::SeeThrough, Later::OnlyAnOverlay}) {
        manager.CreateDefaultTimeline();
        manager.m_currentTime = 0; // a production plays from the current time
        AddPicture(0, opaque(W, H, picturetest::kRed), 0, 1000);
        if (later == Later::Placed) {
            ClipItem& placed = AddPicture(0, opaque(W, H, picturetest::kGreen), 1000, 1000);
            placed.videoSettings->SetDestinationRect({25, 25, 50, 50});
        } else if (later == Later::SeeThrough) {
            AddPicture(0, picturetest::Picture(picturetest::Solid(W, H, 0x8000FF00)), 1000, 1000);
        } else {
            const int second = AddTrack(kTrackVideo);
            ClipItem& overlay = AddPicture(second, opaque(W, H, picturetest::kBlue), 1000, 1000);
            overlay.pip.emplace();
            overlay.videoSettings->SetDestinationRect({50, 50, 40, 40});
            Timeline().record.SetCachedLength(2000); // the first track ends at 1000
        }
        Produced produced;
        ASSERT_TRUE(Produce(produced, W, H));
        ASSERT_TRUE(WaitUntil([&] { return produced.Ended(); }, 20s));
        player.Stop();
        ASSERT_EQ(produced.frames.size(), 30u) << int(later);
        Gdiplus::Color corner;
        produced.frames[3]->GetPixel(2, 2, &corner);
        EXPECT_EQ(corner.GetValue() | 0xFF000000u, picturetest::kRed) << int(later);
        const size_t k = 24;
        manager.m_currentTime = produced.positions[k];
        MemorySurface still(W, H);
        CRect rect(0, 0, W, H);
        player.RenderFrameWithQuiz(&still.dc, &rect);
        int differing = 0, reddish = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                Gdiplus::Color c;
                produced.frames[k]->GetPixel(x, y, &c);
                differing += RGB(c.GetR(), c.GetG(), c.GetB()) != still.At(x, y);
                reddish += c.GetR() != 0;
            }
        EXPECT_EQ(differing, 0) << int(later);
        EXPECT_EQ(reddish, 0) << int(later);
        produced.frames[k]->GetPixel(2, 2, &corner);
        if (later != Later::SeeThrough)
            EXPECT_EQ(RGB(corner.GetR(), corner.GetG(), corner.GetB()), RGB(0, 0, 0)) << int(later);
        else
            EXPECT_GT(corner.GetG(), 0) << "the green over black";
    }
}

TEST_F(PlaybackFramesTest, ARecordingClipShowsItsOwnFirstFrameAtItsStart)
{
    testfiles::TempFolder folder;
    CString path = folder.File("take.trc");
    std::vector<qortest::Frame> frames;
    for (int i = 0; i < 20; ++i) {
        qortest::Frame frame(64, 48);
        frame.FillRect(0, 0, 64, 48, uint8_t(10 * i + 20), 0x30, 0x90);
        frames.push_back(frame);
    }
    qortest::WriteRecording(path, frames, 15.0f, folder.Folder());
    AddPicture(0, picturetest::Picture(picturetest::Solid(64, 48, picturetest::kRed)), 0, 3000);
    ClipItem& clip = AddMedia(0, path.GetString(), kMediaVideo, 3000, 1000, 15.0f);
    clip.record.SetOwnRecording(1);
    Produced produced;
    ASSERT_TRUE(Produce(produced, 64, 48));
    ASSERT_TRUE(WaitUntil([&] { return produced.Ended(); }, 20s));
    player.Stop();
    ASSERT_EQ(produced.frames.size(), 60u);
    auto blueOf = [&](size_t k) {
        Gdiplus::Color c;
        produced.frames[k]->GetPixel(32, 24, &c);
        return std::pair<int, int>(c.GetB(), c.GetR());
    };
    // Frame 45 is the first at 3000 ms or later.
    ASSERT_EQ(produced.positions[45], 3000);
    EXPECT_EQ(blueOf(44), (std::pair<int, int>(0, 255)));
    EXPECT_EQ(blueOf(45), (std::pair<int, int>(20, 0x90)));
    EXPECT_EQ(blueOf(46), (std::pair<int, int>(30, 0x90)));
}

} // namespace
