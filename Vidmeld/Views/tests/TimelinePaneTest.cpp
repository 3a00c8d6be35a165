// The timeline pane over a three-layer image document (image, shape and
// text) without a display: its rows and toolbar, the eye and row clicks
// with the application's broadcasts, the toolbar's delete and paste, the
// rows following the document, the playhead, the time row, zoom, markers,
// hover tips, renaming through its edit menu, the split of every track
// beside layer rows, the undo snapshot after an edit code and
// the dragged playhead handle. The pane is written to "timeline-pane.png"
// and "timeline-pane-dragged-handle.png" in the build folder.
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/TestDriver.h"
#include "Platform/Window/WinUserDefs.h"
#include "ReUse/kvtTimeline/ProjectServices.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/TipDlg.h"
#include "Vidmeld/Views/TimelineDlg.h"
#include "Vidmeld/Views/tests/PaneTestSupport.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/AppHost.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace testfiles;
namespace fs = std::filesystem;

namespace {

using dialogtests::OutputPng;

// Notes every broadcast of a manager and delivers it as the default does.
class SpyMessenger : public ViewMessenger {
public:
  BOOL IsWindow(HWND window) override { return ::IsWindow(window); }
  LRESULT Send(HWND window, UINT message, WPARAM wParam,
               LPARAM lParam) override {
    if (window == first)
      sent.emplace_back(message, wParam, lParam);
    return ::SendMessage(window, message, wParam, lParam);
  }
  bool Saw(UINT message, WPARAM wParam, LPARAM lParam) const {
    for (const auto &s : sent)
      if (s == std::make_tuple(message, wParam, lParam))
        return true;
    return false;
  }
  HWND first = nullptr;
  std::vector<std::tuple<UINT, WPARAM, LPARAM>> sent;
};

// The pane's parent: a plain borderless popup.
using apptests::HostDlg;

COLORREF Brightened(COLORREF c) {
  auto up = [](int v) { return std::min(255, v + 80); };
  return RGB(up(GetRValue(c)), up(GetGValue(c)), up(GetBValue(c)));
}

class TimelinePaneTest : public ::testing::Test {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
  void SetUp() override {
    const fs::path built = VM_PROGRAM_DIR;
    fs::create_directories(folder.Path() / "Datas" / "Tips");
    fs::copy_file(built / "Datas" / "Tips" / "tmltips.dat",
                  folder.Path() / "Datas" / "Tips" / "tmltips.dat");
    app.m_strProgramFolder = folder.Folder();
    app.m_strWindowTitle = "Vidmeld";
    app.LoadSkinImages();
    ASSERT_TRUE(app.m_dlgHelpTip.Create(IDD_HELPTIP, nullptr));
    app.m_projManager.SetViewMessenger(&spy);
    mainManager.CreateDefaultTimeline();
    doc = std::make_unique<CVidmeldProjMan>();
    AddLayers(*doc);
    g_pCurVidmeldProjMan = doc.get();
    ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
    host.MoveWindow(0, 0, 200, 730);
    host.ShowWindow(SW_SHOW);
    pane.m_pProjManager = &mainManager;
    ASSERT_TRUE(pane.Create(IDD_TIMELINE, &host));
    pane.MoveWindow(0, 0, 200, 730);
    pane.ShowWindow(SW_SHOW);
    spy.first = pane.GetSafeHwnd();
    driver.Pump();
  }
  void TearDown() override {
    pane.DestroyWindow();
    host.DestroyWindow();
    g_pCurVidmeldProjMan = nullptr;
    app.m_dlgHelpTip.DestroyWindow();
    app.m_projManager.SetViewMessenger(nullptr);
  }

  void AddLayers(CVidmeldProjMan &document) {
    picture = std::make_unique<Gdiplus::Bitmap>(64, 48, PixelFormat32bppARGB);
    Gdiplus::Graphics(picture.get()).Clear(Gdiplus::Color(255, 200, 60, 40));
    panetest::AddThreeLayers(document, picture.get());
  }

  WindowPicture Render() {
    WindowPicture shot;
    EXPECT_TRUE(RenderWindow(host.GetSafeHwnd(), &shot));
    return shot;
  }

  void AnswerMessageBox() { lastBox = panetest::AnswerMessageBox(dialogs); }

  TempFolder folder;
  WindowTestDriver driver{1280, 800};
  DialogDriver dialogs{driver};
  CQorEditorApp app;
  SpyMessenger spy;
  CQorProjManager mainManager;
  std::unique_ptr<Gdiplus::Bitmap> picture;
  std::unique_ptr<CVidmeldProjMan> doc;
  HostDlg host;
  CTimelineDlg pane;
  std::shared_ptr<std::string> lastBox;
};

TEST_F(TimelinePaneTest, RowsToolbarAndEyesOfAThreeLayerDocument) {
  ASSERT_EQ(pane.m_rows.size(), 5u);
  EXPECT_EQ(pane.m_rows[0].rect, CRect(33, 10, 200, 50));
  EXPECT_EQ(pane.m_rows[1].rect.top, 50);
  EXPECT_EQ(pane.m_rows[1].rect.bottom, 90);
  const int kinds[3] = {2, 1, 0}; // top layer first
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pane.m_rows[i + 2].rect,
              CRect(33, 90 + 40 * i, 200, 130 + 40 * i))
        << i;
    EXPECT_EQ(pane.m_rows[i + 2].kind, kinds[i]) << i;
  }
  const int lefts[4] = {46, 80, 114, 148};
  for (int i = 1; i <= 4; ++i)
    EXPECT_EQ(pane.m_rcToolbar[i],
              CRect(lefts[i - 1], 13, lefts[i - 1] + 28, 41))
        << i;
  EXPECT_EQ(pane.m_rcZoom, CRect(784, 25, 884, 35));
  EXPECT_GT(pane.m_nContentWidth, 0);
  EXPECT_EQ(pane.m_arrTips.GetSize(), 14);

  // The bottom layer hidden: its eye is the brightened one, its thumbnail
  // stays.
  doc->GetLayer(2)->bVisible = 0;
  pane.Invalidate();
  WindowPicture shot = Render();
  driver.SavePng(host.GetSafeHwnd(), OutputPng("timeline-pane.png"));
  for (const CPoint &p : {CPoint(11, 105), CPoint(10, 105)}) {
    const COLORREF shown = shot.Pixel(p.x, p.y),
                   hidden = shot.Pixel(p.x, p.y + 80);
    EXPECT_EQ(hidden, Brightened(shown)) << p.x << "," << p.y;
  }
  EXPECT_NE(shot.Pixel(11, 105), RGB(80, 80, 80)) << "an eye is drawn";
  EXPECT_EQ(shot.Pixel(50, 190), RGB(200, 60, 40))
      << "the hidden image layer still shows its thumbnail";
  EXPECT_EQ(shot.Pixel(120, 150), RGB(100, 100, 100)) << "a row's ground";
  // The knob lies in the middle of its indicator (off the 200-pixel column).
  host.MoveWindow(0, 0, 1000, 730);
  pane.MoveWindow(0, 0, 1000, 730);
  WindowPicture wide;
  ASSERT_TRUE(RenderWindow(pane.GetSafeHwnd(), &wide));
  EXPECT_EQ(pane.m_rows[2].rect, CRect(33, 90, 1000, 130))
      << "rows stretch, tops stay";
  EXPECT_EQ(wide.Pixel(839, 30), RGB(0, 0, 0));
  EXPECT_NE(wide.Pixel(828, 30), RGB(0, 0, 0));
}

// The pane's ground goes only where the top, header and track fills leave
// it: whatever the pane showed before, a paint gives the pixels of painting
// the whole ground first (the pane over its own ground colour).
TEST_F(TimelinePaneTest, APaintShowsTheSameWhateverWasUnderTheFills) {
  const auto paintOver = [&](COLORREF under) {
    CRect client;
    pane.GetClientRect(&client);
    HDC dc = ::GetDC(pane.GetSafeHwnd());
    HBRUSH brush = ::CreateSolidBrush(under);
    ::FillRect(dc, &client, brush);
    ::DeleteObject(brush);
    ::ReleaseDC(pane.GetSafeHwnd(), dc);
    pane.Invalidate(FALSE);
    return Render();
  };
  const WindowPicture ground = paintOver(pane.m_clrClient);
  const WindowPicture magenta = paintOver(RGB(255, 0, 255));
  ASSERT_EQ(ground.width, magenta.width);
  ASSERT_EQ(ground.height, magenta.height);
  EXPECT_TRUE(ground.rgba == magenta.rgba);
  EXPECT_EQ(magenta.Pixel(195, 720), pane.m_clrClient) << "below the track";
  EXPECT_EQ(magenta.Pixel(120, 600), pane.m_clrTrack) << "the track";
  EXPECT_EQ(magenta.Pixel(5, 600), pane.m_clrHeader) << "the header";
}

// Each layer row's ground covers the row from the line under its top to
// its bottom line, up to the track's right edge, in grey or (selected)
// green, exact to the pixel, leaving the track's colour between the rows; a
// row scrolled up under the time row shows nothing over it.
TEST_F(TimelinePaneTest, RowGroundsFillTheirRowsBetweenTheirLines) {
  host.MoveWindow(0, 0, 1000, 730);
  pane.MoveWindow(0, 0, 1000, 730);
  const COLORREF grey = RGB(100, 100, 100), green = RGB(70, 112, 27),
                 line = RGB(240, 240, 240);
  for (const int offset : {0, -25}) {
    SCOPED_TRACE(offset);
    pane.m_nSelRow = 3;
    pane.m_nVOffset = offset;
    pane.Invalidate();
    WindowPicture shot;
    ASSERT_TRUE(RenderWindow(pane.GetSafeHwnd(), &shot));
    const int clipTop = pane.m_rows[1].rect.bottom;
    const int right = pane.m_rcTrack.right;
    ASSERT_GT(right, 400);
    for (int row = 2; row < 5; ++row) {
      CRect r = pane.m_rows[row].rect;
      r.OffsetRect(0, offset);
      const COLORREF ground = row == 3 ? green : grey;
      // Away from the thumbnail and the name.
      for (int x = 300; x < right; x += 7) {
        for (int y = std::max(r.top + 2, clipTop); y <= r.bottom - 2; ++y) {
          ASSERT_EQ(shot.Pixel(x, y), ground) << row << ": " << x << "," << y;
        }
        if (r.top + 1 >= clipTop) {
          EXPECT_EQ(shot.Pixel(x, r.top + 1), line) << row;
        }
        EXPECT_EQ(shot.Pixel(x, r.bottom - 1), line) << row;
        for (const int y : {r.top, r.bottom}) {
          if (y >= clipTop) {
            EXPECT_EQ(shot.Pixel(x, y), pane.m_clrTrack) << row << ": " << y;
          }
        }
      }
      if (right < shot.width) {
        EXPECT_NE(shot.Pixel(right, r.top + 5), ground) << row;
      }
    }
    for (int y = pane.m_rows[1].rect.top; y < clipTop; ++y)
      EXPECT_NE(shot.Pixel(500, y), grey) << y;
  }
}

TEST_F(TimelinePaneTest, ClicksSelectToggleDeleteAndPaste) {
  const HWND window = pane.GetSafeHwnd();
  // Toolbar delete without a selected layer.
  AnswerMessageBox();
  driver.Click(window, CPoint(90, 25));
  EXPECT_EQ(*lastBox, "Please Select a layer.");
  EXPECT_EQ(doc->LayerCount(), 3);

  // The bottom layer's eye: toggled, and the manager broadcasts +698.
  spy.sent.clear();
  driver.Click(window, CPoint(11, 185));
  EXPECT_EQ(doc->GetLayer(2)->bVisible, 0);
  EXPECT_TRUE(spy.Saw(kMsgRepaintRect, 0, 0));
  EXPECT_EQ(pane.m_nSelRow, 4);
  // Row 2's body: +4001 with layer 0, which becomes current.
  spy.sent.clear();
  driver.Click(window, CPoint(120, 110));
  EXPECT_TRUE(spy.Saw(kMsgLayerSelected, 0, 0));
  EXPECT_EQ(doc->m_nCurLayer, 0);
  EXPECT_EQ(doc->GetLayer(0)->bVisible, 1);

  // Delete the middle layer: the row below moves up by 40.
  driver.Click(window, CPoint(120, 150));
  spy.sent.clear();
  driver.Click(window, CPoint(90, 25));
  ASSERT_EQ(doc->LayerCount(), 2);
  EXPECT_STREQ(doc->GetLayer(1)->pszName, "Photo");
  ASSERT_EQ(pane.m_rows.size(), 4u);
  EXPECT_EQ(pane.m_rows[3].rect, CRect(33, 130, 200, 170));
  EXPECT_EQ(pane.m_nSelRow, -1);
  EXPECT_TRUE(spy.Saw(kMsgRepaintRect, 0, 0));

  // Paste the top layer: the copy goes on top with its own row.
  driver.Click(window, CPoint(120, 110));
  driver.Click(window, CPoint(160, 25));
  ASSERT_EQ(doc->LayerCount(), 3);
  EXPECT_STREQ(doc->GetLayer(0)->pszName, "Title-01");
  ASSERT_EQ(pane.m_rows.size(), 5u);
  EXPECT_EQ(pane.m_rows[4].rect, CRect(33, 170, 200, 210));
  Render();
}

TEST_F(TimelinePaneTest, RowsFollowTheDocument) {
  doc->AddLayer(LayerDesc{});
  ::SendMessage(pane.GetSafeHwnd(), kMsgLayerAdded, 0, 0);
  ASSERT_EQ(pane.m_rows.size(), 6u);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(pane.m_rows[i + 2].rect.top, 90 + 40 * i) << i;
  EXPECT_EQ(pane.m_rows[5].kind, 0) << "the image layer went down to row 5";

  // A new document of one layer replaces the current one.
  auto single = std::make_unique<CVidmeldProjMan>();
  LayerDesc one;
  one.name = "Only";
  one.data = picture.get();
  g_pCurVidmeldProjMan = single.get();
  single->AddLayer(one);
  doc.reset();
  ::SendMessage(pane.GetSafeHwnd(), kMsgRepaintRect, 0, 0);
  EXPECT_EQ(pane.m_rows.size(), 3u);
  WindowPicture shot = Render();
  EXPECT_EQ(shot.Pixel(50, 110), RGB(200, 60, 40));
  EXPECT_EQ(shot.Pixel(120, 150), RGB(100, 100, 100))
      << "no row below the only layer";
  // A click where a row used to be reads no layer.
  driver.Click(pane.GetSafeHwnd(), CPoint(11, 185));
  g_pCurVidmeldProjMan = nullptr;
  ::InvalidateRect(pane.GetSafeHwnd(), nullptr, FALSE);
  shot = Render();
  EXPECT_EQ(pane.m_rows.size(), 2u);
  doc = std::move(single);
  g_pCurVidmeldProjMan = doc.get();
}

TEST_F(TimelinePaneTest, PlayheadFollowsThePlayPosition) {
  const HWND window = pane.GetSafeHwnd();
  const COLORREF lineOnRow = RGB(100 ^ 200, 100 ^ 200, 100 ^ 255);
  const int64_t width = pane.m_nContentWidth64, length = pane.m_nLength;
  ASSERT_GT(width, 0);
  ASSERT_EQ(length, 120000);
  for (int64_t t :
       {int64_t(30000), int64_t(119999), int64_t(130000), int64_t(0)}) {
    ::SendMessage(window, kMsgPlayPosition, kPlayPositionPlaying,
                  static_cast<LPARAM>(t));
    EXPECT_EQ(mainManager.m_currentTime, t);
    const int x = 33 + static_cast<int>((t * width / length) % 167);
    EXPECT_EQ(pane.m_ptPlayhead.x, x) << t;
    EXPECT_EQ(pane.m_rcHandle, CRect(x - 10, 54, x + 10, 72)) << t;
    WindowPicture shot = Render();
    EXPECT_EQ(shot.Pixel(x, 150), lineOnRow) << t;
  }
  ::SendMessage(window, kMsgPlayPosition, kPlayPositionPlaying, 60000);
  ::SendMessage(window, kMsgPlayPosition, kPlayPositionStopped, 777);
  EXPECT_EQ(mainManager.m_currentTime, 0);
  EXPECT_EQ(pane.m_ptPlayhead.x, 33);

  // A paint between two positions: one line remains.
  ::SendMessage(window, kMsgPlayPosition, kPlayPositionPlaying, 30000);
  const int first = pane.m_ptPlayhead.x;
  pane.Invalidate();
  pane.UpdateWindow();
  ::SendMessage(window, kMsgPlayPosition, kPlayPositionPlaying, 90000);
  const int second = pane.m_ptPlayhead.x;
  WindowPicture shot = Render();
  int lines = 0;
  for (int x = 33; x < 200; ++x)
    lines += shot.Pixel(x, 150) == lineOnRow;
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(shot.Pixel(second, 150), lineOnRow);
  EXPECT_NE(shot.Pixel(first, 150), lineOnRow);
}

TEST_F(TimelinePaneTest, TimeRowClicksSetTheTimeAndCommit) {
  const HWND window = pane.GetSafeHwnd();
  mainManager.GetCurrentTimeline()->record.SetCachedLength(60000);
  const int64_t width = pane.m_nContentWidth64;
  driver.Click(window, CPoint(60, 70));
  const int64_t expected =
      static_cast<int64_t>((60 - 33) * 1.0 / width * 120000);
  EXPECT_EQ(mainManager.m_currentTime, expected);
  EXPECT_EQ(mainManager.m_committedTime, expected) << "committed (+683)";
  driver.Click(window, CPoint(190, 70));
  EXPECT_EQ(mainManager.m_currentTime, 60001) << "past the duration";
  // The menu cell opens menu 167, then the time of the track's left edge.
  driver.DismissMenu();
  driver.Click(window, CPoint(10, 70));
  EXPECT_EQ(driver.MenuMisses(), 0);
  EXPECT_EQ(mainManager.m_currentTime, 0);
  EXPECT_EQ(mainManager.m_committedTime, 0);
}

TEST_F(TimelinePaneTest, ZoomMarkersAndHover) {
  const std::vector<std::pair<int, float>> zoom = {
      {10, 1.0f}, {9, 0.1f}, {1, 0.02f}, {11, 10.0f}, {19, 50.0f}};
  for (const auto &[level, factor] : zoom) {
    pane.SetZoomLevel(level);
    EXPECT_FLOAT_EQ(pane.m_fZoom, factor) << level;
    EXPECT_FLOAT_EQ(pane.m_fHLine, 20.0f / factor) << level;
  }
  pane.SetZoomLevel(10);
  driver.Pump();

  // The selected marker is drawn green and erased by +694.
  MarkerItem marker;
  marker.record.SetTime(60000);
  marker.name = "Intro";
  mainManager.m_markers.push_back(marker);
  mainManager.m_currentMarker = 0;
  const HWND window = pane.GetSafeHwnd();
  ::SendMessage(window, kMsgMarkerAdded, 0, 0);
  const CRect box = pane.m_rcMarker;
  ASSERT_FALSE(box.IsRectEmpty());
  const CPoint centre((box.left + box.right) / 2, (box.top + box.bottom) / 2);
  WindowPicture shot;
  ASSERT_TRUE(RenderWindowAlone(host.GetSafeHwnd(), &shot));
  EXPECT_EQ(shot.Pixel(centre.x, centre.y), RGB(100, 200, 0));
  ::SendMessage(window, kMsgShowCurrentMarker, 0, 0);
  shot = Render();
  EXPECT_NE(shot.Pixel(centre.x, centre.y), RGB(100, 200, 0));

  // Hover: tip line i below the button, the marker's name over it.
  driver.MoveMouse(window, CPoint(94, 27));
  EXPECT_EQ(app.m_dlgHelpTip.m_strTip, pane.m_arrTips[2]);
  CRect hint;
  app.m_dlgHelpTip.GetWindowRect(&hint);
  EXPECT_EQ(hint.TopLeft(), CPoint(80, 42));
  EXPECT_EQ(pane.m_nHoverTimer, 200);
  driver.MoveMouse(window, centre);
  EXPECT_EQ(app.m_dlgHelpTip.m_strTip, "Intro");
  driver.MoveMouse(window, CPoint(120, 300));
  driver.Advance(80);
  driver.Advance(80);
  driver.Pump();
  EXPECT_EQ(pane.m_nHoverTimer, -1) << "the timer goes one tick after leaving";
}

TEST_F(TimelinePaneTest, RenameThroughTheEditMenu) {
  const HWND window = pane.GetSafeHwnd();
  driver.Click(window, CPoint(120, 150));
  ASSERT_EQ(pane.m_nSelRow, 3);
  dialogs.AnswerDialog(IDD_RENAME)
      .Do([](HWND dialog) {
        char old[64] = {};
        ::GetDlgItemTextA(dialog, IDC_RENAME_OLD, old, sizeof old);
        EXPECT_STREQ(old, "Arrow");
      })
      .SetText(IDC_RENAME_NEW, "  New  ")
      .Press(IDOK);
  driver.ChooseMenuItem(ID_TL_RENAME);
  driver.Click(window, CPoint(120, 150), MouseButton::Right);
  EXPECT_STREQ(doc->GetLayer(1)->pszName, "New");
  driver.SavePng(host.GetSafeHwnd(), OutputPng("timeline-pane-renamed.png"));

  // Blanks keep the dialog open with the message.
  AnswerMessageBox();
  bool stillOpen = false;
  dialogs.AnswerDialog(IDD_RENAME)
      .SetText(IDC_RENAME_NEW, "   ")
      .Press(IDOK)
      .Do([&](HWND dialog) { stillOpen = ::IsWindowVisible(dialog); })
      .Press(IDCANCEL);
  driver.ChooseMenuItem(ID_TL_RENAME);
  driver.Click(window, CPoint(120, 150), MouseButton::Right);
  EXPECT_EQ(*lastBox, "No any data for the field.");
  EXPECT_TRUE(stillOpen);
  EXPECT_STREQ(doc->GetLayer(1)->pszName, "New");
}

// A split of every track at a time parts every video and audio track's
// clip under the time, whatever layers the rows beside the tracks show (a
// text layer's kind 2 is no video track) and whether there are rows at
// all; the layer rows get no items.
TEST_F(TimelinePaneTest, SplittingEveryTrackPartsTheTracksWhateverTheLayerRows) {
  const std::vector<int> documents[] = {
      {2, 1, 0}, {2, 2}, {1, 0}, {0, 1, 2}, {2}, {},
  };
  TimelineItem *timeline = mainManager.GetCurrentTimeline();
  ASSERT_EQ(timeline->tracks.size(), 2u);
  ASSERT_EQ(timeline->tracks[0].record.Kind(), kTrackVideo);
  ASSERT_EQ(timeline->tracks[1].record.Kind(), kTrackAudio);
  for (const std::vector<int> &kinds : documents) {
    SCOPED_TRACE(::testing::PrintToString(kinds));
    CVidmeldProjMan layers;
    for (auto kind = kinds.rbegin(); kind != kinds.rend(); ++kind) {
      LayerDesc desc;
      desc.kind = *kind;
      desc.name = "Layer";
      desc.data = *kind == 0 ? static_cast<const void *>(picture.get())
                  : *kind == 2 ? static_cast<const void *>("Hello")
                               : nullptr;
      layers.AddLayer(desc);
    }
    g_pCurVidmeldProjMan = &layers;
    pane.SyncLayerRows();
    ASSERT_EQ(pane.m_rows.size(), kinds.size() + 2);
    for (int t = 0; t < 2; ++t) {
      timeline->tracks[t].clips.clear();
      ClipItem clip;
      clip.record.SetMediaKind(t == 0 ? kMediaVideo : kMediaAudio);
      clip.record.SetDuration(20000);
      clip.record.SetSourceLength(20000);
      clip.record.SetMediaPath(t == 0 ? "C:\\media\\intro.avi"
                                      : "C:\\media\\voice.mp3");
      timeline->tracks[t].clips.push_back(clip);
    }
    ::SendMessage(pane.GetSafeHwnd(), kMsgSplitAtTime, 10000, -1);
    for (int t = 0; t < 2; ++t) {
      const std::vector<ClipItem> &clips = timeline->tracks[t].clips;
      ASSERT_EQ(clips.size(), 2u) << "track " << t;
      EXPECT_EQ(clips[0].record.Duration(), 10000) << t;
      EXPECT_EQ(clips[1].record.Start(), 10000) << t;
      EXPECT_EQ(clips[1].record.Duration(), 10000) << t;
    }
    for (size_t row = 2; row < pane.m_rows.size(); ++row)
      EXPECT_EQ(pane.m_rows[row].itemCount, 0) << row;
    g_pCurVidmeldProjMan = doc.get();
    pane.SyncLayerRows();
  }
  EXPECT_EQ(dialogs.Unanswered(), 0) << "no item to cut, nothing to say";
}

// The undo snapshot after an edit: codes 0, 2, 4, 5, 6, 7 and 9 each put
// one snapshot of the project on the undo stack; the others none.
TEST_F(TimelinePaneTest, AnEditCodeTakesAnUndoSnapshotOrNone) {
  const bool takes[11] = {true,  false, true, false, true, true,
                          true,  true,  false, true, false};
  for (int code = 0; code <= 10; ++code) {
    mainManager.ResetUndoHistory();
    pane.SnapshotAfterEdit(code);
    EXPECT_EQ(mainManager.m_undoStack.size(), takes[code] ? 1u : 0u) << code;
  }
}

// The playhead handle drawn while the handle or a mark is dragged: with
// any of the three drag flags on, the grey handle hangs from the time
// row's top at x; with all off the time row keeps its ground.
TEST_F(TimelinePaneTest, TheDraggedHandleShowsWhileADragFlagIsOn) {
  const COLORREF handle = RGB(132, 132, 132), ground = RGB(80, 80, 80);
  const int x = 100, top = pane.m_rows[1].rect.top + 4;
  ASSERT_EQ(top, 54);
  // Inside the handle: its box and its point; outside: beside the point
  // and below it.
  const CPoint inside[] = {{x, top + 4}, {x - 8, top + 8}, {x, top + 14}};
  const CPoint outside[] = {{x - 8, top + 16}, {x, top + 22}};
  for (int flags = 0; flags < 8; ++flags) {
    SCOPED_TRACE(flags);
    pane.Invalidate(FALSE);
    pane.UpdateWindow();
    pane.m_rcHandle.SetRectEmpty();
    pane.m_bHandleDrag = (flags & 1) != 0;
    pane.m_bStartMarkDrag = (flags & 2) != 0;
    pane.m_bEndMarkDrag = (flags & 4) != 0;
    pane.DrawDraggedHandle(x);
    const WindowPicture shot = Render();
    const bool drawn = flags != 0;
    for (const CPoint &p : inside)
      EXPECT_EQ(shot.Pixel(p.x, p.y), drawn ? handle : ground)
          << p.x << "," << p.y;
    for (const CPoint &p : outside)
      EXPECT_EQ(shot.Pixel(p.x, p.y), ground) << p.x << "," << p.y;
    EXPECT_EQ(pane.m_rcHandle,
              drawn ? CRect(x - 10, top, x + 10, top + 18) : CRect());
    if (flags == 1)
      driver.SavePng(host.GetSafeHwnd(),
                     OutputPng("timeline-pane-dragged-handle.png"));
  }
  pane.m_bHandleDrag = pane.m_bStartMarkDrag = pane.m_bEndMarkDrag = FALSE;
}

} // namespace
