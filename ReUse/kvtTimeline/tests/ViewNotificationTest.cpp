// View notification: delivery order, registration, vanished windows, the
// single-message senders and the selection commit.
#include "ProjectTestSupport.h"

using namespace projtest;
using Message = RecordingMessenger::Message;

namespace {

TEST(ViewMessages, NumbersAreTheProtocolsOwn)
{
    // The expected values are written out as literals instead of being taken from the constants,
    // so renumbering any listed message fails here even when sender and receiver still agree with
    // each other.
    const std::pair<UINT, UINT> numbers[] = {
        {kMsgLayerAdded, 1704},        {kMsgCalloutPicked, 1706},     {kMsgSelectionCommitted, 1707},
        {kMsgZoomPanSelected, 1708},   {kMsgDecorChanged, 1709},      {kMsgTrackItemOpened, 1710},
        {kMsgRedrawSelectedRow, 1711}, {kMsgClipBinChanged, 1713},    {kMsgSplitAtTime, 1714},
        {kMsgPlayPosition, 1715},      {kMsgFirstTrackEdited, 1716},  {kMsgMarkerAdded, 1717},
        {kMsgShowCurrentMarker, 1718}, {kMsgMarkerSelected, 1721},    {kMsgRepaintRect, 1722},
        {kMsgRepaintPositionBar, 1723}, {kMsgShowTaskPage, 4027},     {kMsgEffectPanelValue, 4036},
        {kMsgCanvasItemSelected, 4037}, {kMsgLayerSelected, 5025},    {kMsgLayerRedraw, 5028},
        {kMsgNewLayerProject, 5125},
    };
    for (const auto& [id, value] : numbers)
        EXPECT_EQ(value, id);
}

TEST(ViewMessages, BroadcastGoesToEveryEntryInRegistrationOrder)
{
    // Declared before the manager, which gets its address: locals are destroyed in reverse order,
    // so the recorder outlives the manager that points to it.
    RecordingMessenger views;
    CQorProjManager m;
    m.SetViewMessenger(&views);
    EXPECT_EQ(0, m.NotifyViews(kMsgDecorChanged, 0, 0));
    EXPECT_TRUE(views.messages.empty());

    // AddView answers the index of the new entry, counting from 0. A window already registered is
    // not merged: Window(1) takes entries 0 and 2 and so gets the broadcast below twice.
    EXPECT_EQ(0, m.AddView(Window(1)));
    EXPECT_EQ(1, m.AddView(Window(2)));
    EXPECT_EQ(2, m.AddView(Window(1)));
    EXPECT_EQ(3, m.NotifyViews(kMsgRepaintRect, 0, 1234));
    EXPECT_EQ((std::vector<Message>{{Window(1), kMsgRepaintRect, 0, 1234},
                                    {Window(2), kMsgRepaintRect, 0, 1234},
                                    {Window(1), kMsgRepaintRect, 0, 1234}}),
              views.messages);

    // One call takes out both entries of Window(1); the broadcast that follows reaches Window(2)
    // alone.
    EXPECT_EQ(1, m.RemoveView(Window(1)));
    views.messages.clear();
    m.NotifyDecorChanged();
    EXPECT_EQ((std::vector<Message>{{Window(2), kMsgDecorChanged, 0, 0}}), views.messages);
}

TEST(ViewMessages, SingleSendersCarryTheirParameters)
{
    RecordingMessenger views;
    CQorProjManager m;
    m.SetViewMessenger(&views);
    m.AddView(Window(9));
    const struct {
        std::function<void()> send;
        Message expected;
    } cases[] = {
        {[&] { m.NotifyDecorChanged(); }, {Window(9), kMsgDecorChanged, 0, 0}},
        {[&] { m.NotifySelectionCommitted(); }, {Window(9), kMsgSelectionCommitted, 0, 0}},
        {[&] { m.NotifyZoomPanSelected(); }, {Window(9), kMsgZoomPanSelected, 0, 0}},
        {[&] { m.NotifyTrackSelected(2); }, {Window(9), kMsgTrackItemOpened, 2, 0}},
        {[&] { m.NotifyClipBinChanged(); }, {Window(9), kMsgClipBinChanged, 0, 0}},
        {[&] { m.SelectTrackZoomPan(); }, {Window(9), kMsgZoomPanSelected, 0, 0}},
    };
    // The whole recorded list is compared, so a sender that posts an extra message fails as well
    // as one with wrong parameters. The list is emptied first because the recorder accumulates.
    for (const auto& c : cases) {
        views.messages.clear();
        c.send();
        EXPECT_EQ(std::vector<Message>{c.expected}, views.messages);
    }
}

// Delivery is synchronous: a receiver may call back into the manager, and
// what it sends arrives before the broadcast goes on.
TEST(ViewMessages, ReceiversMayCallBackAndRegisterDuringABroadcast)
{
    RecordingMessenger views;
    CQorProjManager m;
    m.SetViewMessenger(&views);
    m.AddView(Window(1));
    m.AddView(Window(2));
    // The commit sends through the same recorder and so enters this handler again; the test on the
    // message id ends that recursion, and the test on the window keeps the later receivers of the
    // play position from repeating the work.
    views.onSend = [&](const Message& msg) {
        if (msg.id == kMsgPlayPosition && msg.window == Window(1)) {
            m.m_currentTime = 0;
            m.CommitSelection();
            // Registered after the commit, Window(3) misses the nested selection message but still
            // gets the play position: the running broadcast also reaches entries appended behind
            // its current one.
            m.AddView(Window(3));
        }
    };
    m.NotifyViews(kMsgPlayPosition, kPlayPositionStopped, 0);
    EXPECT_EQ((std::vector<Message>{{Window(1), kMsgPlayPosition, 2, 0},
                                    {Window(1), kMsgSelectionCommitted, 0, 0},
                                    {Window(2), kMsgSelectionCommitted, 0, 0},
                                    {Window(2), kMsgPlayPosition, 2, 0},
                                    {Window(3), kMsgPlayPosition, 2, 0}}),
              views.messages);
}

TEST(ViewMessages, VanishedWindowsReceiveNothing)
{
    RecordingMessenger views;
    CQorProjManager m;
    m.SetViewMessenger(&views);
    m.AddView(Window(1));
    m.AddView(Window(2));
    views.destroyed.push_back(Window(1));
    // The result counts registered entries, not deliveries: 2 is returned although only Window(2)
    // receives the message.
    EXPECT_EQ(2, m.NotifyViews(kMsgDecorChanged, 0, 0));
    EXPECT_EQ((std::vector<Message>{{Window(2), kMsgDecorChanged, 0, 0}}), views.messages);

    // Without a window system nothing is a window.
    CQorProjManager plain;
    // This manager has no messenger set. The broadcast must cope with that and still count its one
    // entry.
    plain.AddView(Window(1));
    EXPECT_EQ(1, plain.NotifyViews(kMsgDecorChanged, 0, 0));
}

TEST(SelectionCommit, DropsTheCachedFrameOnlyAfterAChange)
{
    RecordingMessenger views;
    CQorProjManager m;
    m.SetViewMessenger(&views);
    m.AddView(Window(1));
    auto frame = std::make_shared<FakePicture>(640, 480);

    // The first commit after a reset always records the selection.
    m.m_cachedFrame = frame;
    m.CommitSelection();
    EXPECT_EQ(nullptr, m.m_cachedFrame);
    EXPECT_EQ(0, m.m_committedTime);
    EXPECT_EQ(0, m.m_committedTrack);

    // The rows build on each other, since they share one manager and each commit becomes the
    // baseline of the next. "nothing again" therefore shows that the timeline change before it was
    // recorded: the same selection committed twice keeps the frame.
    const struct {
        const char* change;
        std::function<void()> apply;
        bool dropsFrame;
    } cases[] = {
        {"nothing", [] {}, false},
        {"time by 1 ms", [&] { m.m_currentTime += 1; }, true},
        {"track", [&] { m.m_currentTrack = 1; }, true},
        {"timeline", [&] { m.m_currentTimeline = 2; }, true},
        {"nothing again", [] {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // Put back in each round because an earlier commit may have dropped it; the local pointer
        // keeps the picture alive meanwhile.
        m.m_cachedFrame = frame;
        views.messages.clear();
        c.apply();
        m.CommitSelection();
        EXPECT_EQ(c.dropsFrame, m.m_cachedFrame == nullptr);
        // The views are told of every commit, even one that changes nothing; only the dropping of
        // the frame depends on a change.
        EXPECT_EQ((std::vector<Message>{{Window(1), kMsgSelectionCommitted, 0, 0}}), views.messages);
        EXPECT_EQ(m.m_currentTime, m.m_committedTime);
        EXPECT_EQ(m.m_currentTrack, m.m_committedTrack);
        EXPECT_EQ(m.m_currentTimeline, m.m_committedTimeline);
    }
}

} // namespace
