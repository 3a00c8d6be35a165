// The manager as its owners make it, with no service put in: recordings of
// the program's own format are probed, opened and decoded through the
// recording reader, the quiz list file is a survey list, and the views are
// windows of the window layer in this process.
#include "ProjectTestSupport.h"

#include "ReUse/QorMan/QorEncoder.h"
#include "ReUse/QorMan/SurveyList.h"
#include "ReUse/kvtTimeline/GdiplusPictures.h"

#include "Platform/Window/WinUser.h"
#include "tests/support/TestWindows.h"

using namespace projtest;

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kFrames = 20;
constexpr float kFps = 10.0f;

// Frame i is one flat colour of its own (blue, green, red).
std::array<uint8_t, 3> FrameColour(int i)
{
    return {static_cast<uint8_t>(10 * i), static_cast<uint8_t>(250 - 10 * i), 100};
}

void WriteRecording(const CString& path, const CString& tempFolder)
{
    const int stride = ((24 * kWidth + 31) / 32) * 4;
    CQorEncoder encoder;
    encoder.m_tempFolder = tempFolder;
    QorRecordInfo info;
    info.outputPath = path;
    info.framesPerSecond = kFps;
    info.width = kWidth;
    info.height = kHeight;
    info.outputRect = CRect(0, 0, kWidth, kHeight);
    ASSERT_EQ(0, encoder.Open(info));
    for (int i = 0; i < kFrames; ++i) {
        std::vector<uint8_t> bits(static_cast<size_t>(stride) * kHeight, 0);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                std::memcpy(&bits[static_cast<size_t>(y) * stride + 3 * x], FrameColour(i).data(), 3);
        ASSERT_EQ(0, encoder.AddFramePixels(bits.data(), static_cast<int>(bits.size())));
    }
    encoder.Close();
}

// The colour (blue, green, red) in the middle of a picture of the GDI+ kind.
std::array<uint8_t, 3> MiddleColour(const PicturePtr& picture)
{
    auto* gdiplus = dynamic_cast<GdiplusClipPicture*>(picture.get());
    if (!gdiplus)
        return {0, 0, 0};
    Gdiplus::Color c;
    static_cast<Gdiplus::Bitmap*>(gdiplus->Image())->GetPixel(picture->Width() / 2, picture->Height() / 2, &c);
    return {c.GetB(), c.GetG(), c.GetR()};
}

// View windows of the window layer that note the project messages they get.
struct Delivered {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    friend bool operator==(const Delivered&, const Delivered&) = default;
};

std::vector<Delivered>& Deliveries()
{
    static std::vector<Delivered> log;
    return log;
}

// Set by a test: runs inside the handling of a project message.
std::function<void(HWND, UINT)>& OnDelivery()
{
    static std::function<void(HWND, UINT)> hook;
    return hook;
}

LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_USER + 680 && message <= WM_USER + 699) {
        Deliveries().push_back({window, message, wParam, lParam});
        if (OnDelivery())
            OnDelivery()(window, message);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND NewViewWindow()
{
    HWND window = testwindows::CreatePopup("ProjectViewTestWindow", ViewProc);
    EXPECT_NE(nullptr, window);
    return window;
}

class DefaultManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        Deliveries().clear();
        OnDelivery() = nullptr;
    }
    void TearDown() override { OnDelivery() = nullptr; }

    TempFolder temp{"defaultproj"};
};

} // namespace

TEST_F(DefaultManager, RecordingGoesOnATimelineAndComesBackAfterASaveWithViewsNotified)
{
    const CString recording = temp.File("capture.trc");
    WriteRecording(recording, temp.Folder());

    // Probing reads the stream tables: 20 frames at 10 per second are 2 s.
    CQorProjManager maker;
    maker.CreateDefaultTimeline();
    std::vector<ClipItem> probed;
    ASSERT_TRUE(maker.ProbeMediaFile(recording, probed));
    ASSERT_GE(probed.size(), 1u);
    ClipItem clip = probed.front();
    EXPECT_EQ(kMediaVideo, clip.record.MediaKind());
    EXPECT_EQ(2000, clip.record.SourceLength());
    ASSERT_EQ(100u, clip.mediaInfo.bytes.size());
    EXPECT_EQ(kFrames, clip.mediaInfo.Int32At(56));
    EXPECT_EQ(kFps, clip.mediaInfo.FramesPerSecond());

    clip.record.SetMediaPath(recording);
    clip.record.SetOwnRecording(1);
    clip.record.SetStart(0);
    clip.record.SetInPoint(500);
    clip.record.SetDuration(1500);
    clip.SyncSlots();
    maker.InsertClipIntoTrack(0, maker.GetCurrentTimeline(), clip);
    maker.UpdateTimelineLength();
    const CString timelinePath = temp.File("project.vdproj");
    ASSERT_TRUE(maker.SaveTimelineAs(timelinePath));

    // Reopened by a manager of its own, whose views are real windows.
    CQorProjManager manager;
    HWND first = NewViewWindow();
    HWND second = NewViewWindow();
    ASSERT_TRUE(first && second);
    manager.AddView(first);
    manager.AddView(second);
    ASSERT_TRUE(manager.LoadTimeline(timelinePath));
    ASSERT_EQ(1, manager.GetClipCount(0));
    const ClipItem* loaded = manager.GetClip(0, 0);
    ASSERT_NE(nullptr, loaded->reader);
    EXPECT_TRUE(loaded->reader->IsOwnRecording());
    // The picture is the frame at the in-point: frame 5 at 10 per second.
    ASSERT_NE(nullptr, loaded->picture);
    EXPECT_EQ(kWidth, loaded->picture->Width());
    EXPECT_EQ(kHeight, loaded->picture->Height());
    EXPECT_EQ(FrameColour(5), MiddleColour(loaded->picture));
    ASSERT_NE(nullptr, loaded->thumbnail);
    EXPECT_EQ(60, loaded->thumbnail->Width());
    EXPECT_EQ(1500, manager.GetTimelineDuration());

    // Frames under timeline times, through the open reader and without it.
    int index = -1;
    EXPECT_EQ(FrameColour(12), MiddleColour(manager.GetTrackFrameAt(0, index, 700, TRUE, TRUE)));
    EXPECT_EQ(0, index);
    EXPECT_EQ(FrameColour(14), MiddleColour(manager.GetTrackFrameAt(0, index, 900, FALSE, TRUE)));
    // A source time of its own; none past the last frame.
    EXPECT_EQ(FrameColour(19), MiddleColour(manager.GetClipImageAt(0, 0, 1950)));
    EXPECT_EQ(nullptr, manager.GetClipImageAt(0, 0, 2000));

    // The views receive the manager's messages in registration order.
    manager.m_currentTime = 1000;
    manager.CommitSelection();
    manager.AddMarker();
    EXPECT_EQ((std::vector<Delivered>{{first, kMsgSelectionCommitted, 0, 0},
                                      {second, kMsgSelectionCommitted, 0, 0},
                                      {first, kMsgMarkerAdded, 0, 0},
                                      {second, kMsgMarkerAdded, 0, 0}}),
              Deliveries());
    DestroyWindow(first);
    DestroyWindow(second);
}

TEST_F(DefaultManager, BroadcastPassesOverDestroyedWindowsAndReachesOnesAddedDuringIt)
{
    CQorProjManager manager;
    HWND gone = NewViewWindow();
    HWND stays = NewViewWindow();
    HWND late = NewViewWindow();
    manager.AddView(gone);
    manager.AddView(stays);
    DestroyWindow(gone);
    // The first receiver registers another view while the broadcast runs.
    OnDelivery() = [&](HWND window, UINT) {
        if (window == stays && manager.m_views.size() == 2)
            manager.AddView(late);
    };
    EXPECT_EQ(3, manager.NotifyViews(kMsgRepaintRect, 0, 77));
    EXPECT_EQ((std::vector<Delivered>{{stays, kMsgRepaintRect, 0, 77}, {late, kMsgRepaintRect, 0, 77}}),
              Deliveries());
    DestroyWindow(stays);
    DestroyWindow(late);
}

TEST_F(DefaultManager, UnreadableOrDamagedRecordingGivesNoClip)
{
    CQorProjManager manager;
    std::vector<ClipItem> clips;
    // A file that is no recording and a missing one.
    WriteBytes(temp.File("noise.tav"), Bytes(3000, 0x5A));
    EXPECT_FALSE(manager.ProbeMediaFile(temp.File("noise.tav"), clips));
    EXPECT_FALSE(manager.ProbeMediaFile(temp.File("missing.trc"), clips));
    // A recording whose frame rate no recording has (1e-30 per second).
    WriteRecording(temp.File("slow.trc"), temp.Folder());
    Bytes slow = ReadBytes(temp.File("slow.trc"));
    const float rate = 1e-30f;
    std::memcpy(&slow.at(1828 + 20), &rate, 4);
    WriteBytes(temp.File("slow.trc"), slow);
    EXPECT_FALSE(manager.ProbeMediaFile(temp.File("slow.trc"), clips));
    EXPECT_TRUE(clips.empty());
    // Other media need the media engine's reader: nothing is known of them.
    WriteBytes(temp.File("film.avi"), Bytes(100, 1));
    EXPECT_TRUE(manager.ProbeMediaFile(temp.File("film.avi"), clips));
    EXPECT_TRUE(clips.empty());
}

TEST_F(DefaultManager, DeletingAQuizRewritesTheQuizListFile)
{
    CQorProjManager manager;
    manager.SetProjectPaths(temp.Folder(), "Quiz");
    manager.CreateDefaultTimeline();
    for (int64_t start : {1000, 2000, 3000}) {
        QuizItem quiz;
        quiz.record.SetTime(start);
        quiz.name.Format("Quiz at %d", static_cast<int>(start));
        manager.InsertQuizItem(manager.m_quizzes, start, quiz);
    }
    ASSERT_EQ(1, SaveSurveyList(manager.m_quizPath, manager.m_quizzes));
    TrackItem* quizTrack = manager.InsertTrack(2, kTrackQuiz, manager.GetCurrentTimeline());
    ASSERT_NE(nullptr, quizTrack);

    TimelineRowItem item;
    item.start = 2000;
    item.kind = kTrackQuiz;
    manager.DeleteDecorationItem(2, manager.GetCurrentTimeline(), item, manager.m_timelinePath, temp.Folder());

    std::vector<QuizItem> stored;
    ASSERT_EQ(1, LoadSurveyList(manager.m_quizPath, stored));
    ASSERT_EQ(2u, stored.size());
    EXPECT_EQ(CString("Quiz at 1000"), stored[0].name);
    EXPECT_EQ(CString("Quiz at 3000"), stored[1].name);
}
