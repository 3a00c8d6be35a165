// The playlist of a playback: chains of play items from the current time,
// the items' kinds and flags, private copies of the decoration lists, and
// a recording that cannot be read.
#include "PlaybackTestSupport.h"

using namespace playtest;

namespace {

class PlaylistTest : public PlaybackFixture {
protected:
    // BuildPlaylist fills this through its address. A test that builds twice calls FreeAll in
    // between.
    PlayItemList list;
};

TEST_F(PlaylistTest, AZeroFrameRatePlaysAtFifteenAndKeepsIt)
{
    SetFps(0);
    AddPicture(0, picturetest::Picture(picturetest::Solid(8, 8, picturetest::kRed)), 0, 1000);
    manager.BuildPlaylist(&list);
    // The fallback rate is written back to the timeline's record, not only put in the item's
    // header checked below.
    EXPECT_EQ(Timeline().record.FramesPerSecond(), 15.0f);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->videoHeader.FramesPerSecond(), 15.0f);
}

TEST_F(PlaylistTest, ChainsStartAtTheCurrentTime)
{
    // The clips cover 0 to 4000, 4000 to 9000 and 9000 to 12000 ms. At 5000 the first is over, so
    // the second heads the chain and the third follows it.
    for (auto [start, length] : {std::pair<int64_t, int64_t>{0, 4000}, {4000, 5000}, {9000, 3000}})
        AddMedia(0, "clip.mp4", kMediaVideo, start, length);
    manager.m_currentTime = 5000;
    manager.BuildPlaylist(&list);
    // The list holds the head of the chain only; the later item is reached through next.
    ASSERT_EQ(list.size(), 1u);
    PlayItem* head = list[0];
    EXPECT_EQ(head->start, 4000);
    // An item already under way begins at the current time, here 1000 ms into its clip, while the
    // one after it begins at its own start, 9000.
    EXPECT_EQ(head->position.load(), 5000);
    EXPECT_EQ(head->decorationCursor, -1);
    ASSERT_NE(head->next, nullptr);
    EXPECT_EQ(head->next->start, 9000);
    EXPECT_EQ(head->next->position.load(), 9000);
    EXPECT_EQ(head->next->previous, head);
    EXPECT_EQ(head->next->queue, head->queue);
    EXPECT_EQ(head->next->next, nullptr);
    EXPECT_EQ(head->kind, kTrackVideo);
    EXPECT_EQ(head->flags[0], 0);
    EXPECT_EQ(head->flags[1], 0xFF);
    EXPECT_EQ(head->flags[2], 0);
    EXPECT_EQ(head->trackIndex, 0);
}

TEST_F(PlaylistTest, AnAudioItemOfAVideoFileSetsItsFourthFlag)
{
    AddMedia(1, "film.mp4", kMediaVideo, 0, 1000);
    AddMedia(1, "song.mp3", kMediaAudio, 1000, 1000);
    manager.BuildPlaylist(&list);
    ASSERT_EQ(list.size(), 1u);
    PlayItem* film = list[0];
    // The kind follows the track and not the file: film.mp4 was added as kMediaVideo.
    EXPECT_EQ(film->kind, kTrackAudio);
    EXPECT_EQ(film->flags[1], 0);
    EXPECT_EQ(film->flags[3], 1);
    EXPECT_EQ(film->flags[0], 0xFF);
    EXPECT_EQ(film->audioHeader.SampleRate(), 44100);
    ASSERT_NE(film->next, nullptr);
    EXPECT_EQ(film->next->flags[3], 0);
}

TEST_F(PlaylistTest, DecorationItemsHoldPrivateCopiesInKindOrder)
{
    AddPicture(0, picturetest::Picture(picturetest::Solid(8, 8, picturetest::kRed)), 0, 1000);
    manager.BuildPlaylist(&list);
    EXPECT_EQ(list.size(), 1u); // no decorations: the chains only
    // Emptied so that the 4 below counts the second build alone: one picture chain and three
    // decoration items.
    list.FreeAll();

    CalloutItem callout;
    callout.record.SetStart(100);
    manager.m_callouts.push_back(callout);
    CaptionItem caption;
    // With no motion state both pointers compared below would be null, and so equal.
    caption.motion = std::make_shared<MotionState>();
    manager.m_captions.push_back(caption);
    QuizItem quiz;
    quiz.record.SetTime(2000);
    manager.m_quizzes.push_back(quiz);
    manager.BuildPlaylist(&list);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1]->kind, kTrackCallout);
    EXPECT_EQ(list[2]->kind, kTrackCaption);
    EXPECT_EQ(list[3]->kind, kTrackQuiz);

    DecorationCopy* callouts = list[1]->queue->decoration.get();
    ASSERT_NE(callouts, nullptr);
    EXPECT_NE(list[1]->queue->first, nullptr);
    // The source is changed and then cleared after the build; the copy must still hold one callout
    // starting at 100.
    manager.m_callouts[0].record.SetStart(999);
    manager.m_callouts.clear();
    ASSERT_EQ(callouts->callouts.size(), 1u);
    EXPECT_EQ(callouts->callouts[0].record.Start(), 100);

    DecorationCopy* captions = list[2]->queue->decoration.get();
    ASSERT_EQ(captions->captions.size(), 1u);
    // Copying the shared pointer alone would leave playback and project on one motion state, so
    // the state itself must be duplicated.
    EXPECT_NE(captions->captions[0].motion, manager.m_captions[0].motion);

    DecorationCopy* quizzes = list[3]->queue->decoration.get();
    ASSERT_NE(quizzes->quizHolder.quizzes, nullptr);
    EXPECT_NE(quizzes->quizHolder.quizzes, &manager.m_quizzes);
    EXPECT_EQ(quizzes->quizHolder.quizzes->at(0).record.Time(), 2000);
}

TEST_F(PlaylistTest, AnUnreadableRecordingPlaysNothing)
{
    testfiles::TempFolder folder;
    CString path = folder.File("broken.trc");
    testfiles::WriteBytes(path, Bytes(3000, 0x41)); // header mode is not -1
    AddMedia(0, path.GetString(), kMediaVideo, 0, 2000);
    manager.BuildPlaylist(&list);
    // The unreadable file still gets its item, with an empty frame table.
    ASSERT_EQ(list.size(), 1u);
    PlayItem* item = list[0];
    EXPECT_EQ(item->ownRecording, 1);
    EXPECT_TRUE(item->frameTable.empty());
    player.m_clock.Prepare(*player.m_clock.m_master, list);
    // Called directly, so the results can be checked without waiting for a thread.
    player.m_clock.DecodeItemFrames(item);
    EXPECT_EQ(item->decodedToEnd.load(), 1);
    EXPECT_EQ(item->queue->count.load(), 0);
}

} // namespace
