// The play clock: positions and their messages, the real-time schedule with
// its sound, pausing, a due quiz holding the clock, and stopping safely.
#include "PlaybackTestSupport.h"

#include "Platform/Window/WinUser.h"

using namespace playtest;
using namespace std::chrono_literals;

namespace {

class PlayClockTest : public PlaybackFixture {
protected:
    void SetUp() override
    {
        PlaybackFixture::SetUp();
        manager.AddView(Window(7));
    }
    // A picture clip of the length on the first video track; notify on,
    // one view.
    void PictureTimeline(int64_t length)
    {
        AddPicture(0, picturetest::Picture(picturetest::Solid(32, 24, picturetest::kRed)), 0, length);
    }
    BOOL PlayOnScreen()
    {
        CRect rect(0, 0, 64, 48);
        return player.PlayToDC(&target.dc, &rect, nullptr);
    }
    // Moves the stepped clock one step at a time, each once the clock thread
    // has taken every tick due by then (it waits for a time still ahead) and
    // the render has drawn the clock's position and is idle, or the clock
    // ended; until the condition holds. While a due quiz holds the clock,
    // what the test waits for comes without further steps (the quiz's window
    // shows after the hold began): it is waited for instead. False when the
    // condition does not hold within the steps, or within 2 s of a hold.
    bool StepUntil(SteppedClock& clock, const std::function<bool()>& condition, int steps, uint64_t step = 10)
    {
        CAVPlayer& c = player.m_clock;
        for (int i = 0; i < steps; ++i) {
            if (condition())
                return true;
            clock.Advance(step);
            const bool settled = WaitUntil([&] {
                if (PlaybackPauseFlag.load())
                    return condition();
                if (!c.IsRunning())
                    return true;
                return c.m_clockWaitsFor.load() > clock.NowMs() &&
                       c.m_renderedPosition.load() >= c.m_renderPosition.load() && c.m_renderBusy.load() == 0;
            }, 2s);
            if (!settled && PlaybackPauseFlag.load())
                return condition();
        }
        return condition();
    }
    std::vector<LPARAM> Positions(int* stops)
    {
        std::vector<LPARAM> positions;
        *stops = 0;
        for (const auto& m : messenger.Messages()) {
            if (m.id != kMsgPlayPosition)
                continue;
            if (m.wParam == kPlayPositionStopped)
                ++*stops;
            else
                positions.push_back(m.lParam);
        }
        return positions;
    }
};

TEST_F(PlayClockTest, PositionsFollowTheFrameStepAndTheEndSendsOneStop)
{
    struct Case {
        float fps;
        int64_t length;
        std::vector<LPARAM> first;
    } cases[] = {
        {15, 2000, {66, 133, 199, 266, 333, 399}},
        {25, 400, {40, 80, 120}},
    };
    for (const Case& c : cases) {
        manager.CreateDefaultTimeline();
        SetFps(c.fps);
        PictureTimeline(c.length);
        messenger.Clear();
        ASSERT_TRUE(PlayOnScreen());
        // Play sends the start position first.
        ASSERT_TRUE(messenger.WaitFor(kPlayPositionStopped, 10s)) << c.fps;
        ASSERT_TRUE(WaitUntil([&] { return PlaybackProgress.load() == 100; }, 2s));
        player.m_clock.Stop();
        int stops = 0;
        std::vector<LPARAM> positions = Positions(&stops);
        EXPECT_EQ(stops, 1) << c.fps;
        ASSERT_GT(positions.size(), c.first.size());
        EXPECT_EQ(positions.front(), 0); // Play's own message
        positions.erase(positions.begin());
        EXPECT_EQ(std::vector<LPARAM>(positions.begin(), positions.begin() + long(c.first.size())), c.first);
        // The clamped last tick sends nothing.
        EXPECT_LT(positions.back(), c.length);
        EXPECT_GT(positions.back(), c.length - 1000 / c.fps - 1);
        player.Stop();
    }
}

TEST_F(PlayClockTest, TheClockKeepsTheTimeOfItsClockAndTheSinkGetsTheWholeSound)
{
    // The platform's clock is the test's: the playback ends when 4 s of it
    // have passed, however slowly the machine runs.
    SteppedClock clock;
    ClockScope scope(clock);
    sink.realTime = true;
    for (float fps : {15.0f, 30.0f}) {
        manager.CreateDefaultTimeline();
        sink.record = std::make_shared<SinkRecord>();
        SetFps(fps);
        PictureTimeline(4000);
        media.files["tone.wav"] = FakeMediaFile{30, 0, {}, 440};
        AddMedia(1, "tone.wav", kMediaAudio, 0, 4000);
        messenger.Clear();
        const uint64_t started = clock.NowMs();
        ASSERT_TRUE(PlayOnScreen());
        // The end is reached when 4 s of the clock have passed (within the
        // step and the tick), never ahead of the clock by more than the tick
        // it shows and the 30 ms it does not sleep for.
        ASSERT_TRUE(StepUntil(clock, [&] {
            EXPECT_LE(player.m_clock.m_position.load(), int64_t(clock.NowMs() - started) + int64_t(1000 / fps) + 31)
                << fps;
            return player.m_clock.m_position.load() >= 4000;
        }, 1000));
        const double seconds = double(clock.NowMs() - started) / 1000;
        // The last tick is taken up to 30 ms early and ends at the end.
        EXPECT_GE(seconds, (4000 - 1000 / fps - 31) / 1000) << fps;
        // Late by at most the step the clock thread may start after, the
        // step and the tick.
        EXPECT_LE(seconds, 4.0 + 0.01 + 0.01 + 1.0 / fps) << fps;
        ASSERT_TRUE(StepUntil(clock, [&] { return messenger.WaitFor(kPlayPositionStopped, 0ms); }, 1000));
        player.Stop();
        SinkRecord& record = *sink.record;
        ASSERT_EQ(record.rate, 44100);
        double sound = double(record.samples()) / record.channels / record.rate;
        EXPECT_NEAR(sound, 4.0, 0.04) << fps;
    }
}

TEST_F(PlayClockTest, APausedClockSignalsTheRenderWithoutAdvancing)
{
    PictureTimeline(20000);
    ASSERT_TRUE(PlayOnScreen());
    ASSERT_TRUE(WaitUntil([&] { return player.m_clock.m_position.load() > 200; }, 5s));
    player.Pause();
    EXPECT_EQ(player.m_playing, 0);
    std::this_thread::sleep_for(150ms);
    int64_t held = player.m_clock.m_position.load();
    int64_t signals = player.m_clock.m_renderSignals.load();
    std::this_thread::sleep_for(450ms);
    EXPECT_EQ(player.m_clock.m_position.load(), held);
    // About one signal per 100 ms: never more (the clock does not spin),
    // fewer only when the machine is slow.
    EXPECT_GE(player.m_clock.m_renderSignals.load() - signals, 1);
    EXPECT_LE(player.m_clock.m_renderSignals.load() - signals, 6);
    player.Resume();
    EXPECT_TRUE(WaitUntil([&] { return player.m_clock.m_position.load() > held + 200; }, 5s));
}

class ClockQuizWindow : public QuizWindow {
public:
    explicit ClockQuizWindow(std::vector<int64_t>* shown, std::atomic<int64_t>* position, std::mutex* lock)
        : m_shown(shown), m_position(position), m_lock(lock)
    {
    }
    void Show(BOOL) override {}
    void MoveTo(const RECT& rect) override { moved = rect; }
    BOOL ShowSurvey(QuizItem* quiz) override
    {
        std::lock_guard guard(*m_lock);
        m_shown->push_back(quiz->record.Time());
        positions.push_back(m_position->load());
        return TRUE;
    }
    void EnableChildWindows(BOOL) override {}
    RECT moved{};
    std::vector<int64_t> positions;

private:
    std::vector<int64_t>* m_shown;
    std::atomic<int64_t>* m_position;
    std::mutex* m_lock;
};

class ClockQuizWindows : public QuizWindowServices {
public:
    std::unique_ptr<QuizWindow> CreateQuizWindow(HWND) override
    {
        std::lock_guard guard(lock);
        creator = std::this_thread::get_id();
        auto window = std::make_unique<ClockQuizWindow>(&shown, position, &lock);
        last = window.get();
        return window;
    }
    std::vector<int64_t> Shown()
    {
        std::lock_guard guard(lock);
        return shown;
    }
    std::mutex lock;
    std::vector<int64_t> shown;
    std::thread::id creator;
    ClockQuizWindow* last = nullptr;
    std::atomic<int64_t>* position = nullptr;
};

TEST_F(PlayClockTest, ADueQuizHoldsTheClockUntilItsWindowCommits)
{
    // The clock's time is the test's: each step is drawn before the next.
    SteppedClock clock;
    ClockScope scope(clock);
    ClockQuizWindows windows;
    windows.position = &player.m_clock.m_renderPosition;
    player.SetQuizWindowServices(&windows);
    // The playback ends before the spies go, even when an assertion ends the test.
    struct StopFirst {
        CProjPlayer& player;
        ~StopFirst() { player.Stop(); }
    } stopFirst{player};
    PictureTimeline(4000);
    for (int64_t time : {2000, 3000}) {
        QuizItem quiz;
        quiz.record.SetTime(time);
        manager.m_quizzes.push_back(quiz);
    }
    ASSERT_TRUE(PlayOnScreen());
    ASSERT_TRUE(StepUntil(clock, [&] { return windows.Shown().size() == 1; }, 400))
        << player.m_clock.m_position.load() << " rendered " << player.m_clock.m_renderedPosition.load() << " now "
        << clock.NowMs() << " pause " << PlaybackPauseFlag.load();
    EXPECT_NE(windows.creator, std::this_thread::get_id());
    EXPECT_EQ(windows.Shown()[0], 2000);
    EXPECT_EQ(PlaybackPauseFlag.load(), 1);
    int64_t held = player.m_clock.m_renderPosition.load();
    EXPECT_GE(held, 2000);
    EXPECT_LT(held, 2100); // the tick that reached the quiz
    EXPECT_GE(windows.last->positions[0], 2000);
    EXPECT_LT(windows.last->positions[0], 2100);
    // Time goes on; the clock stays where the quiz holds it.
    for (int i = 0; i < 30; ++i) {
        clock.Advance(10);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(player.m_clock.m_renderPosition.load(), held);
    EXPECT_EQ(windows.last->moved.right, 64);
    // The window's commit clears the pause flag; the clock goes on from
    // where it was held.
    PlaybackPauseFlag = 0;
    ASSERT_TRUE(StepUntil(clock, [&] { return windows.Shown().size() == 2; }, 400));
    EXPECT_EQ(windows.Shown()[1], 3000);
    EXPECT_GE(windows.last->positions[1], 3000);
    EXPECT_LT(windows.last->positions[1], 3100);
    PlaybackPauseFlag = 0;
    player.Stop();
}

TEST_F(PlayClockTest, StopWhileTheRenderWaitsForFramesEndsAtOnce)
{
    std::atomic<bool> gate{false};
    FakeMediaFile file;
    file.gate = &gate;
    media.files["slow.mp4"] = file;
    AddMedia(0, "slow.mp4", kMediaVideo, 0, 10000);
    ASSERT_TRUE(PlayOnScreen());
    // The render is waiting for the frames that do not come.
    ASSERT_TRUE(WaitUntil([&] { return player.m_clock.m_renderBusy.load() == 1; }, 5s));
    std::this_thread::sleep_for(50ms);
    auto started = std::chrono::steady_clock::now();
    player.Stop();
    auto took = std::chrono::steady_clock::now() - started;
    // Wakes every waiter at once (typically a few ms); a stop that waited
    // for the frames would never end (they never come). The bound holds on
    // a loaded machine.
    EXPECT_LT(took, 5s);
    EXPECT_FALSE(player.m_clock.IsRunning());
    EXPECT_TRUE(player.m_playlist.empty());
}

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    static std::atomic<int>* counter = nullptr;
    if (message == WM_NCCREATE)
        counter = reinterpret_cast<std::atomic<int>*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    if (message == kMsgPlayPosition && counter)
        ++*counter;
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(PlayClockTest, StopFromTheViewThreadServesTheClocksPositionMessages)
{
    WNDCLASSA type{};
    type.lpfnWndProc = &CountingProc;
    type.lpszClassName = "PlayClockTestView";
    RegisterClassA(&type);
    std::atomic<int> received{0};
    HWND view = CreateWindowExA(0, "PlayClockTestView", "", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, &received);
    ASSERT_NE(view, nullptr);
    manager.SetViewMessenger(nullptr); // the window system's own delivery
    AddPicture(0, picturetest::Picture(picturetest::Solid(32, 24, picturetest::kRed)), 0, 10000);
    manager.AddView(view);
    ASSERT_TRUE(PlayOnScreen());
    received = 0;
    // This thread does not look at its messages: the clock blocks in its
    // first position message.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(received.load(), 0);
    player.Stop();
    EXPECT_FALSE(player.m_clock.IsRunning());
    EXPECT_GE(received.load(), 1);
    DestroyWindow(view);
    manager.SetViewMessenger(&messenger);
}

TEST_F(PlayClockTest, StopTellsTheViewsAlsoWhenIdle)
{
    player.Stop();
    auto messages = messenger.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].wParam, kPlayPositionStopped);
    EXPECT_EQ(messages[0].lParam, 0);
}

TEST_F(PlayClockTest, ManyPlayPauseStopCyclesEndClean)
{
    PictureTimeline(3000);
    media.files["clip.mp4"] = FakeMediaFile{30, 1000, {}, 300};
    AddMedia(0, "clip.mp4", kMediaVideo, 3000, 2000);
    AddMedia(1, "clip.mp4", kMediaVideo, 0, 5000);
    for (int i = 0; i < 50; ++i) {
        manager.m_currentTime = (i * 97) % 4000;
        ASSERT_TRUE(PlayOnScreen()) << i;
        if (i % 3 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(i % 7));
        player.Pause();
        if (i % 2 == 0)
            player.Resume();
        player.Stop();
        ASSERT_FALSE(player.m_clock.IsRunning()) << i;
    }
}

} // namespace
