// The clip timeline of the timeline pane without a display: rows made by
// RefreshFromProject from a project with video, audio, caption, callout,
// cursor-effect and quiz tracks; the ruler's ticks and labels at three
// zoom factors; clip boxes with thumbnails, the transition tab, the
// zoom-and-pan key and the T, O, C and S boxes; marks, band and their
// messages; row items; scrolling to the end; the scroll bars following
// the playhead's wraps, its stop and the rows; splits of every track at
// the playhead and of a clip at its marks; time points, drop targets,
// marker picks, the guide line and the playhead line; dragging, trimming
// and dropping on the virtual clock, each with an undo snapshot; and the
// rows on the running main window's own pane and project. The rows are
// written to "timeline-clip-rows.png", "timeline-clip-split.png" (every
// track split at 10 s) and "main-window-clip-rows.png" in the build
// folder.
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/TestDriver.h"
#include "Platform/Window/WinUserDefs.h"
#include "ReUse/QorMan/QorRecords.h"
#include "ReUse/kvtTimeline/GdiplusPictures.h"
#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "ReUse/kvtTimeline/tests/ProjectTestSupport.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Views/TimelineDlg.h"
#include "Vidmeld/Views/tests/MainWindowRun.h"
#include "Vidmeld/Views/tests/PaneTestSupport.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/AppHost.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace testfiles;

namespace {

using apptests::HostDlg;
using dialogtests::OutputPng;
using panetest::Solid;

ClipItem Clip(int8_t kind, int64_t start, int64_t duration, const char *path,
              PicturePtr thumbnail = nullptr) {
  ClipItem clip;
  clip.record.SetMediaKind(kind);
  clip.record.SetStart(start);
  clip.record.SetDuration(duration);
  clip.record.SetSourceLength(duration);
  clip.record.SetMediaPath(path);
  clip.thumbnail = std::move(thumbnail);
  return clip;
}

bool IsGrey(COLORREF c) {
  return GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c);
}

// How many pixels of a box are lighter than the ruler's ground.
int LightPixels(const WindowPicture &shot, const CRect &box) {
  int count = 0;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x)
      count += GetRValue(shot.Pixel(x, y)) > 140;
  return count;
}

// Media of any file: a reader that holds nothing, an 800 x 600 movie at
// 25 frames per second of 8 s, a sound of 22050 Hz, 8 bits, mono.
class FakeMedia : public MediaServices {
public:
  class Reader : public ClipReader {
  public:
    bool IsOwnRecording() const override { return false; }
    void Close() override {}
    void Seek(int64_t) override {}
    PicturePtr NextFrame(int) override { return nullptr; }
  };
  ReaderPtr OpenReader(const CString &, bool, const CString &) override {
    return std::make_shared<Reader>();
  }
  BOOL ReadRecordingStreams(const CString &, MediaProbe &) override { return FALSE; }
  BOOL GetVideoFileInfo(const CString &, MediaProbe &probe) override {
    QorVideoHeader header;
    header.SetWidth(800);
    header.SetHeight(600);
    header.SetFramesPerSecond(25.0f);
    probe.length = 8000;
    probe.videoHeaders.emplace_back(header.Bytes(), header.Bytes() + QorVideoHeader::kSize);
    if (movieSound) {
      QorAudioHeader sound;
      sound.SetSampleRate(44100);
      sound.SetBitsPerSample(16);
      sound.SetChannels(2);
      probe.audioHeaders.emplace_back(sound.Bytes(), sound.Bytes() + QorAudioHeader::kSize);
    }
    return TRUE;
  }
  BOOL GetAudioFileInfo(const CString &, MediaProbe &probe) override {
    QorAudioHeader header;
    header.SetSampleRate(22050);
    header.SetBitsPerSample(8);
    header.SetChannels(1);
    probe.length = 8000;
    probe.audioHeaders.emplace_back(header.Bytes(), header.Bytes() + QorAudioHeader::kSize);
    return TRUE;
  }
  PicturePtr GrabFrame(const CString &, ClipReader *, int, int64_t) override { return nullptr; }
  PicturePtr SeekAndGrab(ClipReader *, int, int64_t) override { return nullptr; }
  // Movies carry a sound stream too.
  bool movieSound = false;
};

class TimelineClipRowsTest : public ::testing::Test {
protected:
  testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
  void SetUp() override {
    app.m_strProgramFolder = folder.Folder();
    app.m_strWindowTitle = "Vidmeld";
    app.LoadSkinImages();
    ASSERT_TRUE(app.m_dlgHelpTip.Create(IDD_HELPTIP, nullptr));
    BuildProject();
    ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
    host.MoveWindow(0, 0, 1000, 400);
    host.ShowWindow(SW_SHOW);
    pane.m_pProjManager = &manager;
    ASSERT_TRUE(pane.Create(IDD_TIMELINE, &host));
    pane.MoveWindow(0, 0, 1000, 400);
    pane.ShowWindow(SW_SHOW);
    pane.RefreshFromProject();
    driver.Pump();
  }
  void TearDown() override {
    pane.DestroyWindow();
    host.DestroyWindow();
    app.m_dlgHelpTip.DestroyWindow();
  }

  // Track 0 video (a movie with a transition and a picture), 1 audio, then
  // caption, callout, cursor-effect and quiz tracks with one item each and
  // a zoom-and-pan key on the video track.
  void BuildProject() {
    manager.CreateDefaultTimeline();
    TimelineItem *timeline = manager.GetCurrentTimeline();
    AddClips();
    for (int8_t kind : {kTrackCaption, kTrackCallout, kTrackCursorEffect,
                        kTrackQuiz})
      manager.InsertTrack(static_cast<int>(timeline->tracks.size()), kind,
                          timeline);
    CaptionItem caption;
    caption.record.SetStart(5000);
    caption.record.SetDuration(10000);
    manager.m_captions.push_back(caption);
    CalloutItem callout;
    callout.record.SetStart(10000);
    callout.record.SetDuration(5000);
    manager.m_callouts.push_back(callout);
    CursorEffectItem effect;
    effect.record.SetStart(10000);
    manager.m_cursorEffects.push_back(effect);
    QuizItem quiz;
    quiz.record.SetTime(25000);
    manager.m_quizzes.push_back(quiz);
    ZoomPanItem entry;
    ZoomPanKeyItem key;
    key.record.SetStart(30000);
    key.record.SetDuration(10000);
    entry.keys.push_back(key);
    entry.record.SetLink("7C1A3E52-0B1D-4E6F-9A21-3D5C7B9E1F00");
    manager.m_zoomPans.push_back(entry);
    timeline->tracks[0].record.SetZoomPanLink(entry.record.Link());
    manager.m_currentTrack = 0;
    manager.m_currentClip = -1;
  }

  // The movie (0 to 20 s) and the picture (20 to 30 s) on track 0, the
  // sound (0 to 30 s) on track 1.
  void AddClips() {
    TimelineItem *timeline = manager.GetCurrentTimeline();
    ClipItem movie = Clip(kMediaVideo, 0, 20000, "C:\\media\\intro.avi",
                          Solid(60, 60, Gdiplus::Color(255, 220, 40, 40)));
    movie.transition.emplace();
    movie.transition->SetDuration(4000);
    timeline->tracks[0].clips.push_back(movie);
    timeline->tracks[0].clips.push_back(
        Clip(kMediaImage, 20000, 10000, "C:\\media\\photo.png",
             Solid(60, 60, Gdiplus::Color(255, 40, 40, 220))));
    timeline->tracks[1].clips.push_back(
        Clip(kMediaAudio, 0, 30000, "C:\\media\\voice.mp3"));
  }

  // The clips of tracks 0 and 1 as they were built, and their rows anew.
  void ResetClips() {
    TimelineItem *timeline = manager.GetCurrentTimeline();
    timeline->tracks[0].clips.clear();
    timeline->tracks[1].clips.clear();
    AddClips();
    pane.RefreshFromProject();
    driver.Pump();
  }

  std::vector<CRect> ItemBoxes(int row) const {
    const TimelineRow &r = pane.m_rows[row];
    std::vector<CRect> boxes;
    for (int i = 0; i < r.itemCount; ++i)
      boxes.push_back(r.items[i].rect);
    return boxes;
  }

  WindowPicture Render() {
    WindowPicture shot;
    EXPECT_TRUE(RenderWindow(host.GetSafeHwnd(), &shot));
    return shot;
  }

  // The ruler's label as the pane draws it, on the ruler's ground.
  std::vector<COLORREF> Label(const char *text) {
    CClientDC screen(nullptr);
    CDC dc;
    dc.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&screen, 80, 20);
    CBitmap *old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 80, 20, RGB(80, 80, 80));
    CFont *oldFont = dc.SelectObject(&pane.m_fontRuler);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(202, 202, 202));
    CRect box(0, 0, 80, 20);
    dc.DrawText(CString(text), &box, DT_LEFT | DT_BOTTOM | DT_SINGLELINE);
    std::vector<COLORREF> pixels(80 * 20);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 80; ++x)
        pixels[y * 80 + x] = dc.GetPixel(x, y);
    dc.SelectObject(oldFont);
    dc.SelectObject(old);
    return pixels;
  }

  // Whether the label box at x shows exactly the text.
  bool ShowsLabel(const WindowPicture &shot, int x, const char *text) {
    const std::vector<COLORREF> label = Label(text);
    const int top = pane.m_rows[1].rect.top + 20;
    // The last row holds the ruler's bottom line.
    for (int y = 0; y < 19; ++y)
      for (int dx = 0; dx < 80 && x + dx < pane.m_rcTrack.right; ++dx)
        if (shot.Pixel(x + dx, top + y) != label[y * 80 + dx])
          return false;
    return true;
  }

  int TickX(double seconds) const {
    return pane.m_rcTrack.left +
           static_cast<int>(seconds * pane.m_fPixelsPerSecond * pane.m_fZoom);
  }

  TempFolder folder;
  WindowTestDriver driver{1280, 800};
  DialogDriver dialogs{driver};
  CQorEditorApp app;
  FakeMedia media;
  CQorProjManager manager;
  HostDlg host;
  CTimelineDlg pane;
};

TEST_F(TimelineClipRowsTest, RowsItemsBoxesAndDecorations) {
  const int kinds[8] = {0, 1, 2, 3, 5, 7, 8, 9};
  ASSERT_EQ(pane.m_rows.size(), 8u);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(pane.m_rows[i].kind, kinds[i]) << i;
  EXPECT_EQ(pane.m_rcTrack, CRect(33, 10, 988, 384)) << "a strip for the bar";
  const int W = pane.m_rcTrack.Width();
  ASSERT_EQ(pane.m_nContentWidth, W) << "120 s fill the track area";
  // Row items follow the clips one after the other.
  const TimelineRow &video = pane.m_rows[2];
  ASSERT_EQ(video.itemCount, 2);
  const int w0 = static_cast<int>(20000.0 / 120000 * W);
  EXPECT_EQ(video.items[0].rect, CRect(33, 92, 33 + w0, 130));
  EXPECT_EQ(video.items[1].rect.left, 33 + w0);
  EXPECT_EQ(video.items[1].index, 1);
  EXPECT_EQ(video.items[1].kind, kMediaImage);

  manager.m_currentClip = 1;
  pane.m_nSelRow = 2;
  pane.m_nSelItem = 1;
  ASSERT_EQ(pane.SelectCurrentClipRange(), 1);
  pane.Invalidate();
  WindowPicture shot = Render();
  driver.SavePng(host.GetSafeHwnd(), OutputPng("timeline-clip-rows.png"));

  auto x = [&](int64_t t) { return 33 + static_cast<int>(t * W / 120000); };
  // The movie: its thumbnail at its left edge, a shaded grey box.
  EXPECT_EQ(shot.Pixel(40, 110), RGB(220, 40, 40));
  const COLORREF ground = shot.Pixel(x(15000), 112);
  EXPECT_TRUE(IsGrey(ground) && ground != RGB(100, 100, 100)) << ground;
  // The transition's tab rises over the movie's end.
  EXPECT_NE(shot.Pixel(x(20000) - 8, 91), RGB(100, 100, 100));
  EXPECT_EQ(shot.Pixel(x(14000), 91), RGB(100, 100, 100)) << "left of it";
  // The picture: its thumbnail under the band, and the band's dot.
  const COLORREF band = shot.Pixel(x(20000) + 20, 112);
  EXPECT_GT(GetBValue(band), GetRValue(band)) << "blue, lightened";
  EXPECT_NE(band, RGB(40, 40, 220)) << "the band lies over it";
  EXPECT_EQ(shot.Pixel(x(30000) - 3, 111), RGB(0, 255, 255)) << "the dot";
  // The start mark's triangle in the time row.
  EXPECT_EQ(shot.Pixel(x(20000) - 2, 68), RGB(135, 206, 250));
  // The zoom-and-pan key "E", the audio clip, T, O, C and S.
  const struct {
    int64_t at;
    int y;
  } boxes[] = {{33000, 125}, {7000, 200}, {12000, 240}, {20000, 280},
               {25000, 320}};
  for (const auto &b : boxes)
    EXPECT_NE(shot.Pixel(x(b.at) + 2, b.y), RGB(100, 100, 100)) << b.at;
  for (const auto &b : boxes)
    EXPECT_EQ(shot.Pixel(x(b.at) + 2, b.y - 25), RGB(100, 100, 100))
        << "boxes are 20 high at the row's bottom: " << b.at;
  EXPECT_EQ(shot.Pixel(x(25000) + 14, 320), RGB(100, 100, 100))
      << "a quiz box is 10 wide";
  EXPECT_TRUE(IsGrey(shot.Pixel(x(15000), 140))) << "the audio clip";
  EXPECT_NE(shot.Pixel(x(15000), 140), RGB(100, 100, 100));
  EXPECT_EQ(shot.Pixel(x(31000), 150), RGB(100, 100, 100)) << "audio ends";
}

TEST_F(TimelineClipRowsTest, RulerTicksAndLabelsAtThreeZooms) {
  const int top = pane.m_rows[1].rect.top;
  WindowPicture shot = Render();
  // Zoom 1: a tick every 5 s, a long one with its label every 50 s.
  for (int j = 1; j <= 23; ++j) {
    const int x = TickX(5.0 * j);
    EXPECT_EQ(shot.Pixel(x, top + 2), RGB(102, 102, 102)) << j;
    EXPECT_EQ(shot.Pixel(x + 4, top + 2), RGB(80, 80, 80)) << j;
    EXPECT_EQ(shot.Pixel(x, top + 10) == RGB(102, 102, 102), j % 10 == 0) << j;
  }
  EXPECT_TRUE(ShowsLabel(shot, TickX(50), "0:0:50;0"));
  EXPECT_TRUE(ShowsLabel(shot, TickX(100), "0:1:40;0"));
  EXPECT_EQ(LightPixels(shot, CRect(TickX(45), top + 20, TickX(45) + 30, top + 39)), 0)
      << "no label on a short tick";

  // Zoom 10: ticks 5 s apart, labels every 10 s.
  pane.SetZoomLevel(11);
  shot = Render();
  EXPECT_EQ(shot.Pixel(TickX(5), top + 2), RGB(102, 102, 102));
  EXPECT_NE(shot.Pixel(TickX(5), top + 10), RGB(102, 102, 102));
  EXPECT_TRUE(ShowsLabel(shot, TickX(10), "0:0:10;0"));

  // Zoom 0.1: ticks 50 s apart.
  pane.SetZoomLevel(9);
  shot = Render();
  EXPECT_EQ(TickX(50), pane.XAtTime(50000));
  EXPECT_EQ(shot.Pixel(pane.XAtTime(50000), top + 2), RGB(102, 102, 102));
  EXPECT_EQ(shot.Pixel(pane.XAtTime(25000), top + 2), RGB(80, 80, 80));
  EXPECT_TRUE(ShowsLabel(shot, pane.XAtTime(500000), "0:8:20;0"));

  // On a narrow pane the label at 100 s would pass the ruler's end: only
  // its tick is drawn.
  pane.SetZoomLevel(10);
  host.MoveWindow(0, 0, 400, 400);
  pane.MoveWindow(0, 0, 400, 400);
  shot = Render();
  EXPECT_TRUE(ShowsLabel(shot, TickX(50), "0:0:50;0"));
  const int x100 = TickX(100);
  EXPECT_GT(x100 + 80, pane.m_rows[1].rect.right);
  EXPECT_EQ(shot.Pixel(x100, top + 10), RGB(102, 102, 102));
  EXPECT_EQ(LightPixels(shot, CRect(x100 + 1, top + 20, pane.m_rcTrack.right, top + 39)), 0);
}

TEST_F(TimelineClipRowsTest, MarksBandAndTheirMessages) {
  // No track row selected.
  auto box = panetest::AnswerMessageBox(dialogs);
  pane.m_nSelRow = -1;
  pane.SetStartMark();
  EXPECT_EQ(*box, "Please select a video/audio.");

  pane.m_nSelRow = 2;
  pane.m_nSelItem = 0;
  manager.m_currentClip = 0;
  box = panetest::AnswerMessageBox(dialogs);
  pane.SetEndMark();
  EXPECT_EQ(*box, "Please set StartMark.");

  manager.m_currentTime = 5000;
  pane.SetStartMark();
  EXPECT_EQ(pane.m_nStartTime, 5000);
  EXPECT_EQ(pane.m_ptStart, pane.MarkPoint(FALSE));
  pane.m_nSelItem = 1;
  manager.m_currentClip = 1;
  box = panetest::AnswerMessageBox(dialogs);
  pane.SetEndMark();
  EXPECT_EQ(*box, "The StartMarker and EndMarker must be setted in the same "
                  "track and same media.");

  pane.m_nSelItem = 0;
  manager.m_currentClip = 0;
  manager.m_currentTime = 15000;
  pane.SetEndMark();
  EXPECT_EQ(pane.m_nEndTime, 15000);
  const int W = pane.m_rcTrack.Width();
  EXPECT_EQ(pane.m_rcSelection.left, 33 + static_cast<int>(5000LL * W / 120000));
  EXPECT_EQ(pane.m_rcSelection.right, 33 + static_cast<int>(15000LL * W / 120000));
  EXPECT_EQ(dialogs.Unanswered(), 0);

  // Marking a clip that starts at 0 puts the start tip at the track's edge.
  pane.SelectCurrentClipRange();
  EXPECT_EQ(pane.m_ptStartAnchor.x, 33);
  EXPECT_EQ(pane.m_rcSelection.left, 34) << "one pixel inside the track";
}

TEST_F(TimelineClipRowsTest, InsertedItemsPushTheOthersAndScrollingEnds) {
  TimelineRow &audio = pane.m_rows[3];
  ASSERT_EQ(audio.itemCount, 1);
  const CRect before = audio.items[0].rect;
  ClipItem front = Clip(kMediaAudio, 0, 12000, "C:\\media\\front.wav");
  pane.InsertClipItem(&front, 3, -1);
  ASSERT_EQ(audio.itemCount, 2);
  const int width = audio.items[0].rect.Width();
  EXPECT_EQ(audio.items[0].rect.left, before.left);
  EXPECT_EQ(audio.items[1].rect, CRect(before.left + width, before.top,
                                       before.right + width, before.bottom));
  EXPECT_EQ(audio.items[1].index, 1);
  pane.RemoveRowItem(3, 0);
  EXPECT_EQ(audio.items[0].rect, before);

  // 2.5 pages of content: the end shows the last half page.
  const int W = pane.m_rcTrack.Width();
  manager.GetCurrentTimeline()->record.SetCachedLength(300000);
  pane.UpdateScale();
  pane.UpdateHorizontalRange();
  ASSERT_EQ(pane.m_nContentWidth, static_cast<int>(2.5 * W));
  EXPECT_GT(pane.m_hBar.m_nLimit, 1);
  const HWND window = pane.GetSafeHwnd();
  ::SendMessage(window, WM_HSCROLL, SB_RIGHT, 0);
  EXPECT_EQ(pane.m_nHOffset, -2 * W);
  ::SendMessage(window, WM_HSCROLL, SB_PAGERIGHT, 0);
  EXPECT_EQ(pane.m_nHOffset, -2 * W) << "page right from the end";
  ::SendMessage(window, WM_HSCROLL, SB_PAGELEFT, 0);
  EXPECT_EQ(pane.m_nHOffset, -W);
  // Two whole pages: the end shows the second one.
  manager.GetCurrentTimeline()->record.SetCachedLength(240000);
  pane.UpdateScale();
  ::SendMessage(window, WM_HSCROLL, SB_RIGHT, 0);
  EXPECT_EQ(pane.m_nHOffset, W - pane.m_nContentWidth);
  ::SendMessage(window, WM_HSCROLL, SB_LEFT, 0);
  EXPECT_EQ(pane.m_nHOffset, 0);

  std::vector<CRect> parts;
  CTimelineDlg::SplitRectVertically(3, CRect(0, 0, 10, 60), parts);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], CRect(0, 0, 10, 40));
  EXPECT_EQ(parts[1], CRect(0, 40, 10, 50));
  EXPECT_EQ(parts[2], CRect(0, 50, 10, 60));
  EXPECT_EQ(pane.LastRowOfKind(kTrackQuiz), 7);
}

// The bars follow the pane: a play position that wraps to the track's
// left edge pages the horizontal bar (and with it the view) on, the stop
// puts bar and view back to the start, and a change of the rows' height
// gives the vertical bar its new range from the top; each time the thumb
// moves to the position.
TEST_F(TimelineClipRowsTest, TheBarsFollowWrapsStopsAndRowChanges) {
  ASSERT_TRUE(pane.m_hBar.GetSafeHwnd() && pane.m_vBar.GetSafeHwnd());
  const HWND window = pane.GetSafeHwnd();
  const int W = pane.m_rcTrack.Width();
  // The thumb's leading edge for a position: past the first arrow by the
  // position's share of the channel left free of arrows and thumb.
  auto thumbAt = [](const CSkinScrollbarBase &bar, int length, int corner) {
    const int free =
        length - 2 * bar.m_nArrowSize - bar.m_nThumbSize - corner;
    return bar.m_nArrowSize +
           static_cast<int>(bar.m_nPos * (static_cast<double>(free) /
                                          (bar.m_nLimit - 1)));
  };
  // 2.5 pages of content.
  manager.GetCurrentTimeline()->record.SetCachedLength(300000);
  pane.UpdateScale();
  pane.UpdateHorizontalRange();
  CSkinHorizontalScrollbar &hBar = pane.m_hBar;
  const int page = hBar.m_nPage, limit = hBar.m_nLimit;
  ASSERT_EQ(page, W / 20);
  ASSERT_GT(limit, 2 * page);
  ASSERT_LT(limit, 3 * page);
  const struct {
    WPARAM state;
    int64_t time;
    int pos;    // of the horizontal bar afterwards
    int offset; // of the view
  } steps[] = {
      {kPlayPositionPlaying, 100000, 0, 0},
      {kPlayPositionPlaying, 130000, page, -W},          // wrapped
      {kPlayPositionPlaying, 200000, page, -W},          // not wrapped
      {kPlayPositionPlaying, 250000, 2 * page, -2 * W},  // wrapped again
      {kPlayPositionStopped, 0, 0, 0},
  };
  for (const auto &step : steps) {
    SCOPED_TRACE(step.time);
    ::SendMessage(window, kMsgPlayPosition, step.state,
                  static_cast<LPARAM>(step.time));
    driver.Pump();
    EXPECT_EQ(hBar.m_nPos, step.pos);
    EXPECT_EQ(hBar.m_nLimit, limit);
    EXPECT_EQ(hBar.m_nThumbPos, thumbAt(hBar, W, 0));
    EXPECT_EQ(pane.m_nHOffset, step.offset);
  }
  EXPECT_EQ(hBar.m_nThumbPos, hBar.m_nArrowSize) << "back at the start";

  // The vertical bar scrolled to its end, then a row goes.
  CSkinVerticleScrollbar &vBar = pane.m_vBar;
  CRect vClient;
  vBar.GetClientRect(&vClient);
  const int visible = pane.m_rcTrack.bottom - pane.m_rows[1].rect.bottom;
  ASSERT_EQ(vBar.m_nLimit, 6 * 40 / 10 + 1);
  ASSERT_EQ(vBar.m_nPage, visible / 10);
  vBar.PageDown();
  ASSERT_EQ(vBar.m_nPos, vBar.m_nLimit - 1);
  const int end = vBar.m_nThumbPos;
  ASSERT_GT(end, vBar.m_nArrowSize + vBar.m_nThumbSize);
  const WindowPicture scrolled = Render();
  pane.RemoveRow(7);
  EXPECT_EQ(vBar.m_nLimit, 5 * 40 / 10 + 1);
  EXPECT_EQ(vBar.m_nPos, 0);
  EXPECT_EQ(vBar.m_nPage, visible / 10);
  EXPECT_EQ(vBar.m_nThumbPos, vBar.m_nArrowSize);
  // The bar shows its thumb moved from the end to the top.
  const WindowPicture top = Render();
  CRect barRect;
  vBar.GetWindowRect(&barRect);
  host.ScreenToClient(&barRect);
  const int middle = vBar.m_nThumbSize / 2;
  const CPoint atTop(barRect.CenterPoint().x,
                     barRect.top + vBar.m_nArrowSize + middle),
      atEnd(atTop.x, barRect.top + end + middle);
  EXPECT_NE(scrolled.Pixel(atTop.x, atTop.y), scrolled.Pixel(atEnd.x, atEnd.y));
  EXPECT_EQ(top.Pixel(atTop.x, atTop.y), scrolled.Pixel(atEnd.x, atEnd.y))
      << "the thumb";
  EXPECT_EQ(top.Pixel(atEnd.x, atEnd.y), scrolled.Pixel(atTop.x, atTop.y))
      << "the channel";
  // Scrolled again, the thumb sits where the position says.
  vBar.PageDown();
  EXPECT_EQ(vBar.m_nThumbPos,
            thumbAt(vBar, vClient.Height(), vBar.m_nThickness));
}

TEST_F(TimelineClipRowsTest, AddedMediaGivesTheFrameAndTheSound) {
  manager.SetMediaServices(&media);
  TimelineItem *timeline = manager.GetCurrentTimeline();
  timeline->tracks[0].clips.clear();
  timeline->tracks[1].clips.clear();
  pane.RefreshFromProject();
  // The first movie of the first video track gives the frame.
  pane.m_nSelRow = 2;
  ASSERT_EQ(pane.AddMediaFileToTimeline("C:\\media\\talk.avi"), 1);
  ASSERT_EQ(manager.GetClipCount(0), 1);
  EXPECT_EQ(timeline->record.Width(), 800);
  EXPECT_EQ(timeline->record.Height(), 600);
  EXPECT_FLOAT_EQ(timeline->record.FramesPerSecond(), 25.0f);
  EXPECT_EQ(pane.m_rows[2].itemCount, 1);
  // A picture without a media block: 1024 x 768 at 15.
  timeline->tracks[0].clips.clear();
  ASSERT_EQ(pane.AddMediaFileToTimeline("C:\\media\\still.png"), 1);
  EXPECT_EQ(timeline->record.Width(), 1024);
  EXPECT_EQ(timeline->record.Height(), 768);
  EXPECT_FLOAT_EQ(timeline->record.FramesPerSecond(), 15.0f);
  // The last audio track's first sound gives the sound format.
  pane.m_nSelRow = 3;
  ASSERT_EQ(pane.AddMediaFileToTimeline("C:\\media\\talk.wav"), 1);
  ASSERT_EQ(manager.GetClipCount(1), 1);
  EXPECT_EQ(timeline->record.SampleRate(), 22050);
  EXPECT_EQ(timeline->record.BitsPerSample(), 8);
  EXPECT_EQ(timeline->record.Channels(), 1);
  manager.SetMediaServices(nullptr);
}

TEST_F(TimelineClipRowsTest, AMovieWithSoundShowsOnTheVideoRowAndItsSoundOnTheAudioRow) {
  media.movieSound = true;
  manager.SetMediaServices(&media);
  TimelineItem *timeline = manager.GetCurrentTimeline();
  timeline->tracks[0].clips.clear();
  timeline->tracks[1].clips.clear();
  pane.RefreshFromProject();
  pane.m_nSelRow = 2;
  const int selected = manager.m_currentClip;
  ASSERT_EQ(pane.AddMediaFileToTimeline("C:\\media\\talk.mp4"), 1);
  ASSERT_EQ(manager.GetClipCount(0), 1);
  ASSERT_EQ(manager.GetClipCount(1), 1);
  // Adding the sound leaves the selection as adding the movie made it.
  EXPECT_EQ(manager.m_currentClip, selected);
  EXPECT_EQ(manager.m_currentTrack, 0);
  EXPECT_EQ(pane.m_rows[2].itemCount, 1);
  EXPECT_EQ(pane.m_rows[3].itemCount, 1);
  const ClipRecord &sound = timeline->tracks[1].clips[0].record;
  EXPECT_EQ(sound.MediaPath(), "C:\\media\\talk.mp4");
  EXPECT_EQ(sound.Duration(), 8000);
  EXPECT_EQ(timeline->record.SampleRate(), 44100);
  manager.SetMediaServices(nullptr);
}

// A split of every video and audio track at a time while the playhead
// stands at its own time: the clips part at the split time; a row's item
// is cut at the handle when the handle lies inside it, else the row says
// so and shows the clips as they now are.
TEST_F(TimelineClipRowsTest, SplittingEveryTrackCutsTheRowItemsAtTheHandle) {
  const HWND window = pane.GetSafeHwnd();
  const struct {
    int64_t playhead, split;
    size_t clips[2];   // video, audio
    int cut[2];        // the item cut at the handle, -1 none
    bool message;
  } cases[] = {
      {10000, 10000, {3, 2}, {0, 0}, false},
      {25000, 25000, {3, 2}, {1, 0}, false},
      {20000, 20000, {2, 2}, {-1, 0}, false}, // the movie ends there
      {40000, 40000, {2, 1}, {-1, -1}, false}, // after every clip
      {5000, 25000, {3, 2}, {-1, 0}, true},   // the picture parts away from it
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.split);
    ResetClips();
    ::SendMessage(window, kMsgPlayPosition, kPlayPositionPlaying,
                  static_cast<LPARAM>(c.playhead));
    const int handle = pane.m_nHandleX;
    const std::vector<CRect> before[2] = {ItemBoxes(2), ItemBoxes(3)};
    std::shared_ptr<std::string> box;
    if (c.message)
      box = panetest::AnswerMessageBox(dialogs);
    ::SendMessage(window, kMsgSplitAtTime, static_cast<WPARAM>(c.split), -1);
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
    if (box) {
      EXPECT_EQ(*box, "Please select a video/audio.");
    }
    for (int t = 0; t < 2; ++t) {
      ASSERT_EQ(manager.GetTrack(t)->clips.size(), c.clips[t]) << t;
      const TimelineRow &row = pane.m_rows[t + 2];
      ASSERT_EQ(row.itemCount, static_cast<int>(c.clips[t])) << "an item per clip";
      for (int i = 0; i < row.itemCount; ++i) {
        EXPECT_EQ(row.items[i].index, i);
        EXPECT_EQ(row.items[i].kind, manager.GetClip(t, i)->record.MediaKind());
      }
      const int cut = c.cut[t];
      if (cut < 0)
        continue;
      const CRect old = before[t][cut];
      EXPECT_EQ(row.items[cut].rect, CRect(old.left, old.top, handle, old.bottom));
      EXPECT_EQ(row.items[cut + 1].rect, CRect(handle, old.top, old.right, old.bottom));
      for (size_t i = cut + 1; i < before[t].size(); ++i)
        EXPECT_EQ(row.items[i + 1].rect, before[t][i]) << "the items after stay";
    }
    if (c.split == 10000)
      driver.SavePng(host.GetSafeHwnd(), OutputPng("timeline-clip-split.png"));
  }
  EXPECT_EQ(dialogs.Unanswered(), 0);
}

// The split at the marks cuts the current clip where a mark lies inside
// it; the selection moves on with each cut and the row shows every part.
TEST_F(TimelineClipRowsTest, SplittingAtTheMarksCutsTheClipWhereTheyLieInsideIt) {
  const struct {
    int64_t start, end;
    std::vector<int64_t> starts; // of track 0's clips afterwards
    int current;
  } cases[] = {
      {5000, 15000, {0, 5000, 15000, 20000}, 2},
      {0, 15000, {0, 15000, 20000}, 1},
      {5000, 20000, {0, 5000, 20000}, 1},
      {0, 20000, {0, 20000}, 0},
      {22000, 28000, {0, 20000}, 0}, // marks in the picture: the movie stays
      {-1, -1, {0, 20000}, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.start);
    ResetClips();
    pane.m_nSelRow = 2;
    pane.m_nSelItem = 0;
    manager.m_currentTrack = 0;
    manager.m_currentClip = 0;
    pane.m_nStartTime = c.start;
    pane.m_nEndTime = c.end;
    EXPECT_EQ(pane.SplitAtMarks(), 1);
    std::vector<int64_t> starts;
    for (const ClipItem &clip : manager.GetTrack(0)->clips)
      starts.push_back(clip.record.Start());
    EXPECT_EQ(starts, c.starts);
    EXPECT_EQ(manager.m_currentClip, c.current);
    EXPECT_EQ(pane.m_nSelItem, c.current);
    EXPECT_EQ(pane.m_rows[2].itemCount, static_cast<int>(starts.size()));
  }
  ResetClips();
  manager.m_currentClip = -1;
  auto box = panetest::AnswerMessageBox(dialogs);
  EXPECT_EQ(pane.SplitAtMarks(), 0);
  EXPECT_EQ(*box, "Please select a video/audio.");
  EXPECT_EQ(manager.GetTrack(0)->clips.size(), 2u);
}

TEST_F(TimelineClipRowsTest, TimePointsAndDropTargets) {
  // The track area is (33, 10, 988, 384): 120 s over 955 pixels.
  const struct {
    int64_t time;
    BOOL flag;
    int zoomLevel;
    CPoint point;
  } points[] = {
      {0, FALSE, 10, {33, 12}},
      {60000, FALSE, 10, {510, 12}},
      {60000, TRUE, 10, {510, -5}},
      {60000, FALSE, 11, {510, 12}}, // the mark's point is not zoomed
      {60000, TRUE, 11, {983, -5}},  // 4770 pixels wrapped to the track width
      {-1, TRUE, 10, {-1, -1}},
      {-1, FALSE, 10, {-1, -1}},
  };
  for (const auto &p : points) {
    pane.SetZoomLevel(p.zoomLevel);
    EXPECT_EQ(pane.TimeToPoint(p.time, p.flag), p.point)
        << p.time << " " << p.flag << " " << p.zoomLevel;
  }
  pane.SetZoomLevel(10);

  pane.m_dropTargets[0] = {{40, 80, 2, 0}, {80, 120, 2, 1}};
  pane.m_dropTargets[1] = {{100, 160, 3, 0}};
  const struct {
    int x, row, index;
  } drops[] = {{39, -1, -1}, {40, 2, 0},  {79, 2, 0},  {80, 2, 1},
               {105, 2, 1},  {120, 3, 0}, {159, 3, 0}, {160, -1, -1}};
  for (const auto &d : drops) {
    const TimelineDropTarget *target = pane.DropTargetAt(d.x);
    if (d.row < 0) {
      EXPECT_EQ(target, nullptr) << d.x;
      continue;
    }
    ASSERT_NE(target, nullptr) << d.x;
    EXPECT_EQ(target->row, d.row) << d.x;
    EXPECT_EQ(target->index, d.index) << d.x;
  }
  EXPECT_EQ(pane.ResetDropTargets(), 1);
  EXPECT_EQ(pane.DropTargetAt(50), nullptr);
  EXPECT_EQ(pane.DropTargetAt(120), nullptr);
}

TEST_F(TimelineClipRowsTest, APickedMarkerBecomesTheSelectedOneAndIsAnnounced) {
  projtest::RecordingMessenger messenger;
  manager.SetViewMessenger(&messenger);
  const HWND view = projtest::Window(7);
  manager.AddView(view);
  for (int64_t t : {30000, 60000}) {
    MarkerItem marker;
    marker.record.SetTime(t);
    manager.m_markers.push_back(marker);
  }
  manager.m_currentMarker = -1;
  const int y = pane.m_rows[1].rect.bottom - 5; // the markers' boxes
  using Message = projtest::RecordingMessenger::Message;
  const struct {
    CPoint point;
    int result, selected;
  } picks[] = {
      {{pane.XAtTime(30000), y}, 1, 0},
      {{pane.XAtTime(60000) + 3, y}, 1, 1},
      {{pane.XAtTime(45000), y}, 0, 1},      // between them
      {{pane.XAtTime(30000), y + 10}, 0, 1}, // under the time row
  };
  for (const auto &p : picks) {
    messenger.messages.clear();
    EXPECT_EQ(pane.SelectMarkerAt(p.point), p.result) << p.point.x;
    EXPECT_EQ(manager.m_currentMarker, p.selected) << p.point.x;
    std::vector<Message> expected;
    if (p.result)
      expected = {{view, kMsgShowTaskPage, 0, 2},
                  {view, kMsgMarkerSelected, static_cast<WPARAM>(p.selected), 0}};
    EXPECT_EQ(messenger.messages, expected) << p.point.x;
  }
  manager.RemoveView(view);
  manager.SetViewMessenger(nullptr);
}

// The guide line inverts a column over the rows under a pointer on the
// time row while no button is down, and timer 10 takes it away once the
// pointer has left the track area.
TEST_F(TimelineClipRowsTest, TheGuideLineFollowsThePointerOverTheTimeRow) {
  const HWND window = pane.GetSafeHwnd();
  const COLORREF ground = RGB(100, 100, 100), inverted = RGB(155, 155, 155);
  const int y = 160; // the audio row, right of its clip
  ::SendMessage(window, kMsgPlayPosition, kPlayPositionPlaying, 60000);
  const int playhead = pane.m_ptPlayhead.x;
  ASSERT_EQ(Render().Pixel(300, y), ground);
  const struct {
    CPoint point;
    int button;
    int shown; // the column inverted afterwards, -1 none
  } steps[] = {
      {{300, 70}, 0, 300},
      {{400, 70}, 0, 400},       // it moves with the pointer
      {{450, 70}, 1, -1},        // the button is down: it goes
      {{450, 70}, 0, 450},
      {{450, 160}, 0, -1},       // off the time row
      {{playhead, 70}, 0, -1},   // on the playhead
      {{400, 70}, 0, 400},
  };
  for (const auto &s : steps) {
    pane.m_bLButton = s.button;
    pane.TrackGuideLine(s.point);
    const WindowPicture shot = Render();
    for (int x : {300, 400, 450})
      EXPECT_EQ(shot.Pixel(x, y), x == s.shown ? inverted : ground)
          << s.point.x << "," << s.point.y << " at " << x;
    EXPECT_EQ(pane.m_ptGuide, s.shown < 0 ? CPoint(0, 0) : s.point);
  }
  pane.m_bLButton = 0;
  EXPECT_EQ(pane.m_nGuideTimer, 10);

  // The timer keeps the line while the pointer is over the track area.
  CPoint inside(400, 70);
  ::ClientToScreen(window, &inside);
  driver.MoveMouseToScreen(inside);
  driver.Advance(100);
  driver.Pump();
  EXPECT_EQ(pane.m_nGuideTimer, 10);
  EXPECT_EQ(Render().Pixel(400, y), inverted);
  driver.MoveMouseToScreen(CPoint(1200, 700));
  driver.Advance(100);
  driver.Pump();
  EXPECT_EQ(pane.m_nGuideTimer, -1);
  EXPECT_EQ(pane.m_ptGuide, CPoint(0, 0));
  EXPECT_EQ(Render().Pixel(400, y), ground);
  EXPECT_EQ(Render().Pixel(playhead, y), RGB(100 ^ 200, 100 ^ 200, 100 ^ 255))
      << "the playhead line stays as it was";

  // Erasing twice inverts once.
  pane.TrackGuideLine(CPoint(300, 70));
  {
    CClientDC dc(&pane);
    pane.EraseGuideLine(&dc);
    pane.EraseGuideLine(&dc);
  }
  EXPECT_EQ(Render().Pixel(300, y), ground);
  EXPECT_EQ(pane.m_ptGuide, CPoint(0, 0));

  // While the playhead's handle is dragged the playhead follows the
  // pointer inside the pane.
  pane.m_bHandleDrag = TRUE;
  pane.TrackGuideLine(CPoint(600, 300));
  EXPECT_EQ(pane.m_ptGuide, CPoint(600, 300));
  EXPECT_EQ(pane.m_ptPlayhead.x, 600);
  EXPECT_EQ(pane.m_nHandleX, 600);
  pane.TrackGuideLine(CPoint(1100, 300));
  EXPECT_EQ(pane.m_ptGuide, CPoint(600, 300)) << "outside the pane";
  pane.m_bHandleDrag = FALSE;
}

TEST_F(TimelineClipRowsTest, ThePlayheadLineDrawnOnceMoreGoes) {
  const HWND window = pane.GetSafeHwnd();
  const COLORREF ground = RGB(100, 100, 100),
                 line = RGB(100 ^ 200, 100 ^ 200, 100 ^ 255);
  ::SendMessage(window, kMsgPlayPosition, kPlayPositionPlaying, 60000);
  const int x = pane.m_ptPlayhead.x;
  const WindowPicture drawn = Render();
  ASSERT_EQ(drawn.Pixel(x, 160), line);
  EXPECT_EQ(drawn.Pixel(TickX(5), pane.m_rows[1].rect.top + 2), RGB(102, 102, 102))
      << "the ruler stays under the handle";
  auto drawAgain = [&] {
    CClientDC dc(&pane);
    dc.SetROP2(R2_XORPEN);
    pane.DrawPlayheadLine(&dc);
  };
  drawAgain();
  EXPECT_EQ(Render().Pixel(x, 160), ground);
  // A paint covers the line and leaves none drawn: nothing to draw again.
  pane.Invalidate();
  pane.UpdateWindow();
  ASSERT_EQ(pane.m_ptPlayhead, CPoint(0, 0));
  const WindowPicture before = Render();
  drawAgain();
  const WindowPicture after = Render();
  for (int at = pane.m_rcTrack.left; at < pane.m_rcTrack.right; ++at)
    ASSERT_EQ(after.Pixel(at, 160), before.Pixel(at, 160)) << at;
}

TEST_F(TimelineClipRowsTest, CaptureResetAndRedrawBelowTheToolbar) {
  const HWND window = pane.GetSafeHwnd();
  Render();
  pane.CaptureTrackArea();
  ASSERT_TRUE(pane.m_pTrackPicture);
  EXPECT_EQ(pane.m_pTrackPicture->GetWidth(), 955u);
  EXPECT_EQ(pane.m_pTrackPicture->GetHeight(), 334u) << "from the time row down";
  Gdiplus::Color colour;
  pane.m_pTrackPicture->GetPixel(40 - 33, 110 - 50, &colour);
  EXPECT_EQ(RGB(colour.GetR(), colour.GetG(), colour.GetB()), RGB(220, 40, 40))
      << "the movie's thumbnail";

  pane.SetZoomLevel(12);
  pane.m_nSelRow = 2;
  pane.m_nSelItem = 0;
  manager.m_currentClip = 0;
  ASSERT_EQ(pane.SelectCurrentClipRange(), 1);
  pane.m_nCurTimeline = 1;
  pane.m_bMoveDrag = pane.m_bTrimDrag = pane.m_bHandleDrag = TRUE;
  pane.m_bLButton = pane.m_bRButton = 1;
  pane.m_ptGuide = CPoint(300, 70);
  ::SendMessage(window, kMsgPlayPosition, kPlayPositionPlaying, 60000);
  pane.ResetState();
  EXPECT_EQ(pane.m_nZoomLevel, 10);
  EXPECT_FLOAT_EQ(pane.m_fZoom, 1.0f);
  EXPECT_EQ(pane.m_nStartTime, -1);
  EXPECT_EQ(pane.m_nEndTime, -1);
  EXPECT_EQ(pane.m_nMarkRow, -1);
  EXPECT_TRUE(pane.m_rcStartMark.IsRectEmpty());
  EXPECT_TRUE(pane.m_rcEndMark.IsRectEmpty());
  EXPECT_EQ(pane.m_nCurTimeline, 0);
  EXPECT_EQ(pane.m_nSelRow, 0);
  EXPECT_FALSE(pane.m_bMoveDrag || pane.m_bTrimDrag || pane.m_bHandleDrag);
  EXPECT_EQ(pane.m_bLButton + pane.m_bRButton, 0);
  EXPECT_EQ(pane.m_ptGuide, CPoint(0, 0));
  EXPECT_EQ(pane.m_ptPlayhead, CPoint(0, 0));

  pane.UpdateWindow();
  pane.RedrawBelowToolbar();
  CRect pending;
  ASSERT_TRUE(::GetUpdateRect(window, &pending, FALSE));
  EXPECT_EQ(pending, CRect(0, 50, 1000, 400));
}

// A drag on the virtual clock: press, the 150 ms that make it a drag,
// the frame at the release and the release.
class ClipDragTest : public TimelineClipRowsTest {
protected:
  void Drag(CPoint from, CPoint to, bool right = false) {
    (right ? pane.m_bRButton : pane.m_bLButton) = 1;
    ASSERT_EQ(pane.BeginDrag(from), 1);
    driver.Advance(150);
    driver.Pump();
    pane.DrawDragFrame(to.x);
    (right ? pane.m_bRButton : pane.m_bLButton) = 0;
    pane.EndDrag(to);
  }
  int64_t TimeAt(int x) { return pane.TimeAtX(x); }
  int X(int64_t t) { return pane.XAtTime(t); }
  size_t Snapshots() { return manager.m_undoStack.size(); }
};

TEST_F(ClipDragTest, MovesTrimsAndDropsEachWithASnapshot) {
  const size_t snapshots = Snapshots();
  // A callout moves by the dragged time.
  const int64_t moved = TimeAt(X(11000) + 40) - TimeAt(X(11000));
  Drag(CPoint(X(11000), 240), CPoint(X(11000) + 40, 240));
  EXPECT_EQ(manager.m_callouts[0].record.Start(), 10000 + moved);
  EXPECT_EQ(Snapshots(), snapshots + 1);

  // The picture's end dragged right: the clip grows.
  const TimelineRow &video = pane.m_rows[2];
  const CRect picture = pane.ClipItemRectAt(2, *manager.GetClip(0, 1));
  const CPoint handle(picture.right - 2, (picture.top + picture.bottom) / 2);
  const int end = X(28000);
  Drag(handle, CPoint(end, handle.y));
  EXPECT_FALSE(pane.m_bTrimDrag);
  EXPECT_EQ(manager.GetClip(0, 1)->record.Duration(), TimeAt(end) - 20000);
  EXPECT_EQ(Snapshots(), snapshots + 2);

  // The movie dropped on the picture's right half goes after it.
  const CRect movie = pane.ClipItemRectAt(2, *manager.GetClip(0, 0));
  const CRect after = video.items[1].rect;
  Drag(CPoint(movie.left + 60, 110), CPoint(after.right - 5, 110));
  TrackItem *track = manager.GetTrack(0);
  ASSERT_EQ(track->clips.size(), 2u);
  EXPECT_EQ(track->clips[0].record.MediaKind(), kMediaImage);
  EXPECT_EQ(track->clips[0].record.Start(), 0);
  EXPECT_EQ(track->clips[1].record.MediaPath(), "C:\\media\\intro.avi");
  EXPECT_EQ(track->clips[1].record.Start(), track->clips[0].record.Duration());
  EXPECT_EQ(pane.m_rows[2].items[1].kind, kMediaVideo) << "the row follows";
  EXPECT_EQ(Snapshots(), snapshots + 3);

  // A right-drag copies the audio clip after itself.
  const CRect voice = pane.ClipItemRectAt(3, *manager.GetClip(1, 0));
  Drag(CPoint(voice.left + 10, 150), CPoint(voice.right - 5, 150), true);
  ASSERT_EQ(manager.GetTrack(1)->clips.size(), 2u);
  EXPECT_EQ(manager.GetClip(1, 1)->record.Start(), 30000);
  EXPECT_EQ(Snapshots(), snapshots + 4);

  // A press let go before 150 ms is a click: nothing moves.
  pane.m_bLButton = 1;
  ASSERT_EQ(pane.BeginDrag(CPoint(X(7000), 200)), 1);
  pane.m_bLButton = 0;
  driver.Advance(150);
  driver.Pump();
  pane.DrawDragFrame(X(9000));
  pane.EndDrag(CPoint(X(9000), 200));
  EXPECT_EQ(manager.m_captions[0].record.Start(), 5000);
  EXPECT_EQ(Snapshots(), snapshots + 4);
  EXPECT_EQ(pane.m_nDragTimer, -1);
}

TEST_F(ClipDragTest, TrimsOfCaptionsAndCursorEffects) {
  // A caption's end follows the pointer.
  const CRect caption(X(5000), 190, X(15000), 210);
  Drag(CPoint(caption.right - 3, 200), CPoint(X(18000), 200));
  EXPECT_EQ(manager.m_captions[0].record.Duration(), TimeAt(X(18000)) - 5000);

  // A cursor effect's trim moves only the next effect's start.
  CursorEffectItem second, third;
  second.record.SetStart(15000);
  third.record.SetStart(25000);
  manager.m_cursorEffects.push_back(second);
  manager.m_cursorEffects.push_back(third);
  const CRect first(X(10000), 270, X(30000), 290);
  Drag(CPoint(first.right - 3, 280), CPoint(X(20000), 280));
  EXPECT_EQ(manager.m_cursorEffects[0].record.Start(), 10000);
  EXPECT_EQ(manager.m_cursorEffects[1].record.Start(), TimeAt(X(20000)));
  EXPECT_EQ(manager.m_cursorEffects[2].record.Start(), 25000);
  // The last effect has none after it: nothing moves.
  pane.m_bLButton = 1;
  pane.m_nHitRow = 6;
  pane.m_nHitItem = 2;
  pane.TrimItem(X(28000), 6);
  EXPECT_EQ(manager.m_cursorEffects[2].record.Start(), 25000);
  EXPECT_EQ(manager.m_cursorEffects.size(), 3u);
}

// The main window's own pane turned to clip rows of the main window's
// project: marks and a trim with its undo snapshot.
TEST(TimelineClipRowsMainWindowTest, MarksAndTrimOnTheMainWindowsProject) {
  testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
  TempFolder folder;
  mainwindow::PrepareFolder(folder, VM_PROGRAM_DIR);
  WindowTestDriver driver{1280, 800};
  DialogDriver dialogs{driver};
  CQorEditorApp app;
  mainwindow::Run(app, driver, dialogs, folder, [&](CQorEditorDlg &main) {
    CQorProjManager &project = main.m_projManager;
    CTimelineDlg &pane = main.m_dlgTimeline;
    ASSERT_EQ(pane.m_pProjManager, &project);
    TrackItem *video = project.GetTrack(0);
    video->clips.push_back(Clip(kMediaVideo, 0, 60000, "C:\\media\\intro.avi",
                                Solid(60, 60, Gdiplus::Color(255, 220, 40, 40))));
    video->clips.push_back(Clip(kMediaImage, 60000, 30000, "C:\\media\\photo.png"));
    pane.RefreshFromProject();
    driver.Pump();
    ASSERT_EQ(pane.m_rows[2].itemCount, 2);
    driver.SavePng(main.GetSafeHwnd(), OutputPng("main-window-clip-rows.png"));

    pane.m_nSelRow = 2;
    pane.m_nSelItem = 0;
    project.m_currentTrack = 0;
    project.m_currentClip = 0;
    project.m_currentTime = 10000;
    pane.SetStartMark();
    project.m_currentTime = 40000;
    pane.SetEndMark();
    EXPECT_EQ(pane.m_nStartTime, 10000);
    EXPECT_EQ(pane.m_nEndTime, 40000);
    EXPECT_LT(pane.m_rcSelection.left, pane.m_rcSelection.right);

    // The picture's end dragged back to 75 s.
    const size_t snapshots = project.m_undoStack.size();
    const CRect picture = pane.ClipItemRectAt(2, *project.GetClip(0, 1));
    const CPoint handle(picture.right - 2, (picture.top + picture.bottom) / 2);
    const int end = pane.XAtTime(75000);
    pane.m_bLButton = 1;
    ASSERT_EQ(pane.BeginDrag(handle), 1);
    driver.Advance(150);
    driver.Pump();
    pane.DrawDragFrame(end);
    pane.m_bLButton = 0;
    pane.EndDrag(CPoint(end, handle.y));
    EXPECT_EQ(project.GetClip(0, 1)->record.Duration(), pane.TimeAtX(end) - 60000);
    EXPECT_LT(project.GetClip(0, 1)->record.Duration(), 30000);
    EXPECT_EQ(project.m_undoStack.size(), snapshots + 1);
    EXPECT_EQ(dialogs.Unanswered(), 0);
  });
}

} // namespace
