// The clip timeline of the timeline pane: rows that are the tracks of the
// project's current timeline with their clip items, the ruler, the clip,
// key and decoration boxes, the start and end marks with the selection
// band and the split at them, hit tests, drop targets, the guide line,
// dragging, trimming and dropping, and the scroll bars.
// The layer pane reaches none of it except the marking of the current clip
// after a split request.
#include "Vidmeld/Views/TimelineDlg.h"

#include "Platform/Gdi/TextCheck.h"
#include "ReUse/FolderPaths.h"
#include "ReUse/GdiDrawing/GdiPainters.h"
#include "ReUse/GdiDrawing/ScreenCapture.h"
#include "ReUse/GdiDrawing/ShapePainter.h"
#include "ReUse/QorMan/QorRecords.h"
#include "ReUse/kvtTimeline/GdiplusPictures.h"
#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "ReUse/kvtTimeline/ProjectTime.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kKeyHeight = 20;     // zoom-and-pan and decoration boxes
constexpr int kKeyHitHeight = 15;  // a zoom-and-pan key's hit box
constexpr int kQuizWidth = 10;
// Side in pixels of the square grip at the middle of an item's right edge; a press inside it makes
// BeginDrag start a trim instead of a move.
constexpr int kTrimHandle = 6;
// Milliseconds from a left press to the check in OnClipTimer that tells a drag from a click.
constexpr UINT kDragDelay = 150;
// Thickness of both scroll bars. RefreshFromProject also compares m_nVBarWidth with it to see
// whether the pane still has to be laid out for the vertical bar.
constexpr int kBarThickness = 12;

// The first value is the alpha: at 80 of 255 the item's name and picture stay readable under the
// band.
const Gdiplus::Color kBandFill(80, 135, 206, 250);
const Gdiplus::Color kDotFill(255, 0, 255, 255);
const Gdiplus::Color kMarkFill(255, 135, 206, 250);

// What a message box shows: the string, or its English text when the
// language module lacks it.
void ShowString(UINT id, const char *english) {
  // The result of LoadString is not tested; a string that could not be loaded leaves text empty,
  // and that picks the English text.
  CString text;
  text.LoadString(id);
  AfxMessageBox(text.IsEmpty() ? CString(english) : text, MB_OK);
}

// The end of a scroll: the last page shows the last (partial) page of
// content.
int ScrollEnd(int content, int page) {
  // The result is a scroll offset, so zero or negative. With content 1000 and page 300 the rest is
  // 100 and the end is -900, which leaves the last 100 pixels in view; with content 900 it is 300
  // - 900 = -600. The page test also keeps the modulo from dividing by zero.
  if (page <= 0 || content <= page)
    return 0;
  const int rest = content % page;
  return rest == 0 ? page - content : rest - content;
}

// A timed record's start and (where it has one) its duration.
template <class Item> int64_t StartOf(const Item &item) {
  // Gives ResortList and MoveItemTo one way to read the start of any timed record.
  return item.record.Start();
}
// A quiz record holds a single Time() and no Start(), so it needs its own version.
template <> int64_t StartOf(const QuizItem &item) { return item.record.Time(); }

// Keeps a timed list sorted by start after one item moved; the index
// follows the moved item.
template <class Item> void ResortList(std::vector<Item> &list, int &index) {
  // Starts 10, 20, 30 with the first item changed to 25: the item is taken out, 20 is passed, and
  // it goes in before 30, so the list reads 20, 25, 30 and index becomes 1. An index outside the
  // list changes nothing.
  if (index < 0 || index >= static_cast<int>(list.size()))
    return;
  // The item is copied out before the erase, which shifts its successors into its place.
  Item moved = list[index];
  list.erase(list.begin() + index);
  size_t at = 0;
  // With <= the moved item lands behind items that have the same start.
  while (at < list.size() && StartOf(list[at]) <= StartOf(moved))
    ++at;
  list.insert(list.begin() + at, std::move(moved));
  index = static_cast<int>(at);
}

// One overload per item type, so that the generic lambda in MoveItemTo can write a start without
// knowing the record. A new kind of timed item needs an overload here and, if its record has no
// Start(), a StartOf version as well.
void MoveStart(CaptionItem &item, int64_t v) { item.record.SetStart(v); }
void MoveStart(CalloutItem &item, int64_t v) { item.record.SetStart(v); }
void MoveStart(CursorEffectItem &item, int64_t v) { item.record.SetStart(v); }
void MoveStart(QuizItem &item, int64_t v) { item.record.SetTime(v); }
void MoveStart(ZoomPanKeyItem &item, int64_t v) { item.record.SetStart(v); }

// Puts the item at the index of the row's list: the items from there on
// follow it, moved right by shift and renumbered.
void InsertRowItem(TimelineRow &row, int index, const TimelinePaneItem &item,
                   int shift) {
  // The array is sized exactly to itemCount, so an insertion allocates a new one and copies. The
  // caller must pass an index from 0 to itemCount. A shift of the new item's width makes room for
  // it; a shift of 0 is for a split, where the item takes over space its left neighbour gave up.
  auto *items = new TimelinePaneItem[row.itemCount + 1];
  for (int i = 0; i < index; ++i)
    items[i] = row.items[i];
  items[index] = item;
  items[index].index = index;
  for (int i = index; i < row.itemCount; ++i) {
    items[i + 1] = row.items[i];
    items[i + 1].rect.OffsetRect(shift, 0);
    items[i + 1].index = i + 1;
  }
  // The old array is freed after both copy loops have read it; from here the row owns the new one.
  delete[] row.items;
  row.items = items;
  ++row.itemCount;
}

} // namespace

// ---- Rows and refresh ----

TrackItem *CTimelineDlg::TrackOfRow(int row) const {
  // Rows 0 and 1 are the toolbar row and the time row, so track n sits in row n + 2. The other
  // methods rely on the null result to turn away those two rows, a row index of -1 and a pane that
  // is not showing clip rows.
  if (!m_bClipRows || !m_pProjManager || row < 2 ||
      row >= static_cast<int>(m_rows.size()))
    return nullptr;
  return m_pProjManager->GetTrack(row - 2);
}

// Once this is true, m_pProjManager is known to be set and the row index is valid, which callers
// use without testing again.
BOOL CTimelineDlg::IsTrackRow(int row) const {
  return TrackOfRow(row) != nullptr;
}

// Rebuilds the pane from the project: old rows go, one row per track is stacked under the time
// row, then length, scale and widths are brought up to date, and the clip items come last. The
// items have to be last because InsertClipItem computes their widths from m_nLength and
// m_nContentWidth64.
void CTimelineDlg::RefreshFromProject() {
  ClearLayerRows();
  m_bClipRows = TRUE;
  if (m_nVBarWidth != kBarThickness) {
    // The vertical bar gets its own strip at the right.
    m_nVBarWidth = kBarThickness;
    LayoutPane();
  }
  if (!m_pProjManager || m_rows.size() < 2)
    return;
  // The bars are created on the first refresh that gets this far; later calls find the window and
  // skip this.
  if (!m_hBar.GetSafeHwnd())
    CreateScrollBars();
  const int h = static_cast<int>(m_fRowHeight);
  if (TimelineItem *timeline = m_pProjManager->GetCurrentTimeline()) {
    for (const TrackItem &track : timeline->tracks) {
      TimelineRow row;
      row.kind = track.record.Kind();
      row.unlocked = 1;
      // The new row hangs from the bottom of the last row, so the first track starts directly
      // under the time row. m_nRowsHeight grows by the same h, which keeps it in step with the
      // rows for the vertical scroll range.
      const CRect above = m_rows.back().rect;
      row.rect.SetRect(above.left, above.bottom, m_rcClient.right,
                       above.bottom + h);
      m_rows.push_back(row);
      m_nRowsHeight += h;
    }
  }
  UpdateVerticalRange();
  m_pProjManager->UpdateTimelineLength();
  UpdateScale();
  UpdateRowWidths();
  for (int row = 2; row < static_cast<int>(m_rows.size()); ++row)
    RebuildRowItems(row);
  Invalidate(FALSE);
}

// Empties the row and inserts the track's clips again from left to right. Every insertion is at
// the end, so each stored box begins where the previous one stops. This differs from ClipItemRect,
// which places a clip by its start time.
void CTimelineDlg::RebuildRowItems(int row) {
  TrackItem *track = TrackOfRow(row);
  if (!track)
    return;
  // Pointer and count are both reset before the insertions, because InsertRowItem copies itemCount
  // items out of the old array and then frees it.
  delete[] m_rows[row].items;
  m_rows[row].items = nullptr;
  m_rows[row].itemCount = 0;
  for (size_t j = 0; j < track->clips.size(); ++j)
    InsertClipItem(&track->clips[j], row, static_cast<int>(j));
}

// Adds one clip's box to the row without touching the project. The stored box is unzoomed and
// unscrolled; ItemViewRect turns it into window coordinates.
void CTimelineDlg::InsertClipItem(const ClipItem *clip, int row, int index) {
  if (!clip || row < 2 || row >= static_cast<int>(m_rows.size()))
    return;
  TimelineRow &r = m_rows[row];
  // An index past the end means appending, and a negative one means inserting at the front.
  index = std::clamp(index, 0, r.itemCount);
  // Before an item: at its left edge; at the end: after the last item.
  int x = r.rect.left;
  if (index < r.itemCount)
    x = r.items[index].rect.left;
  else if (r.itemCount > 0)
    x = r.items[r.itemCount - 1].rect.right;
  // The clip's share of the timeline times the content width: a duration of 5000 in a length of
  // 20000 with a content width of 800 gives 200 pixels. The division is done in double, since in
  // integers the share would be cut to 0.
  const int width = static_cast<int>(static_cast<double>(clip->record.Duration()) /
                                     m_nLength * m_nContentWidth64);
  TimelinePaneItem item;
  item.kind = clip->record.MediaKind();
  item.picture = GdiplusImageOf(clip->thumbnail);
  item.rect.SetRect(x, r.rect.top + 2, x + width, r.rect.bottom);
  // The items behind the new one move right by its width, so the row stays without gaps or
  // overlaps.
  InsertRowItem(r, index, item, width);
  UpdateHorizontalRange();
  CRect area(m_rcTrack.left, r.rect.top, r.rect.right, r.rect.bottom);
  InvalidateRect(&area, FALSE);
}

// Takes a track's row out of the pane and closes the gap by moving the rows below it up. Rows 0
// and 1 are refused, since the rest of the code counts on them.
void CTimelineDlg::RemoveRow(int row) {
  if (row < 2 || row >= static_cast<int>(m_rows.size()))
    return;
  const int h = m_rows[row].rect.Height();
  for (size_t i = row + 1; i < m_rows.size(); ++i)
    m_rows[i].rect.OffsetRect(0, -h);
  m_nRowsHeight -= h;
  UpdateVerticalRange();
  // The item array is freed by hand while the row entry that points to it still exists.
  delete[] m_rows[row].items;
  m_rows.erase(m_rows.begin() + row);
}

// Closes the gap in place: later items move one index down and left by the removed width. The
// array is not made smaller, so itemCount and not the allocated size tells how many items are
// valid. When the count reaches 0 the array is freed and the pointer cleared.
void CTimelineDlg::RemoveRowItem(int row, int item) {
  if (!IsTrackRow(row) || item < 0 || item >= m_rows[row].itemCount)
    return;
  TimelineRow &r = m_rows[row];
  const int width = r.items[item].rect.Width();
  for (int i = item + 1; i < r.itemCount; ++i) {
    r.items[i - 1] = r.items[i];
    r.items[i - 1].rect.OffsetRect(-width, 0);
    r.items[i - 1].index = i - 1;
  }
  if (--r.itemCount == 0) {
    delete[] r.items;
    r.items = nullptr;
  }
}

void CTimelineDlg::OffsetAllRows(int dx, int dy) {
  for (TimelineRow &row : m_rows)
    row.rect.OffsetRect(dx, dy);
}

// Searches from the bottom up, so the lowest of several rows of one kind is found; -1 if there is
// none.
int CTimelineDlg::LastRowOfKind(int kind) const {
  for (int i = static_cast<int>(m_rows.size()) - 1; i >= 0; --i)
    if (m_rows[i].kind == kind)
      return i;
  return -1;
}

// Walks the kinds in the order of the table, skips those below lowKind and stops at the first one
// not below highKind. The last kind that has a row wins. For 5 and 7 it passes 4 and 2, looks at 5
// and 6 and stops at 7: the result is the last row of kind 6, else that of kind 5, else -1.
int CTimelineDlg::LastRowBefore(int lowKind, int highKind) const {
  static const int kOrder[8] = {4, 2, 5, 6, 7, 8, 9, 3};
  int kept = -1;
  for (int kind : kOrder) {
    if (kind < lowKind)
      continue;
    if (kind < highKind)
      break;
    const int row = LastRowOfKind(kind);
    if (row >= 0)
      kept = row;
  }
  return kept;
}

// Cuts the rectangle into stacked parts, the first four units high and the others one unit. For
// three parts of a height of 62 the unit is 62 / 6 = 10 and the parts are 40, 10 and 12 high: the
// last one takes what the division left over. A count of 1 gives the whole rectangle, 0 or less an
// empty list.
void CTimelineDlg::SplitRectVertically(int count, const CRect &rect,
                                       std::vector<CRect> &out) {
  out.clear();
  if (count <= 0)
    return;
  if (count == 1) {
    out.push_back(rect);
    return;
  }
  const int unit = rect.Height() / (count + 3);
  int top = rect.top;
  for (int i = 0; i < count; ++i) {
    const int bottom = i == count - 1 ? rect.bottom : top + (i == 0 ? 4 : 1) * unit;
    out.emplace_back(rect.left, top, rect.right, bottom);
    top = bottom;
  }
}

// Row 0 keeps its width. The time row is then widened to at least the right edge of the track
// area, so a short timeline still has a time row across the whole pane.
void CTimelineDlg::UpdateRowWidths() {
  for (size_t i = 1; i < m_rows.size(); ++i)
    m_rows[i].rect.right = m_rows[i].rect.left + m_nContentWidth;
  if (m_rows.size() > 1)
    m_rows[1].rect.right = std::max<int>(m_rows[1].rect.right, m_rcTrack.right);
}

// Works out the bar's limit in line steps of m_fHLine pixels. The part beyond one page is rounded
// up to whole pages: with page 500, zoomed content 1200 and a step of 10, 700 pixels become two
// pages, 1000 pixels, and the limit is 101. Content that fits gives a limit of 0.
void CTimelineDlg::UpdateHorizontalRange() {
  const int page = m_rcTrack.Width();
  const double content = static_cast<double>(m_nContentWidth) * m_fZoom;
  m_hBar.m_nLimit = 0;
  if (page > 0 && content > page) {
    const double beyond = std::ceil((content - page) / page) * page;
    m_hBar.m_nLimit = static_cast<int>(beyond / m_fHLine) + 1;
  }
  m_hBar.m_nPos = 0;
  m_hBar.m_nPage = static_cast<int>(page / m_fHLine);
  if (m_hBar.GetSafeHwnd())
    m_hBar.UpdateThumbPosition();
}

// Both bars get the same set-up, so they are handled through their common base class. They start
// as one-pixel windows and get their real place from PlaceScrollBars when both exist.
void CTimelineDlg::CreateScrollBars() {
  for (CSkinScrollbarBase *bar :
       {static_cast<CSkinScrollbarBase *>(&m_vBar),
        static_cast<CSkinScrollbarBase *>(&m_hBar)}) {
    bar->SetColors(PackedColor(40, 40, 40), PackedColor(100, 100, 100),
                   PackedColor(100, 100, 100));
    bar->Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 1, 1), this,
                0xFFFF);
    bar->m_bNotifyParent = TRUE;
    bar->m_pDrivenWnd = nullptr;
  }
  PlaceScrollBars(0);
}

// The vertical bar starts below the time row, which does not scroll with the tracks. With flag 0
// it ends kBarThickness pixels higher than with any other flag. The handle tests allow a call
// before the bars are created.
void CTimelineDlg::PlaceScrollBars(int flag) {
  if (m_rows.size() < 2)
    return;
  const int top = m_rows[1].rect.bottom + 1;
  const int bottom = m_rcTrack.bottom + 26 - (flag ? 0 : kBarThickness);
  if (m_vBar.GetSafeHwnd())
    m_vBar.MoveWindow(m_rcTrack.right, top, kBarThickness, bottom - top);
  if (m_hBar.GetSafeHwnd())
    m_hBar.MoveWindow(m_rcTrack.left, m_rcTrack.bottom, m_rcTrack.Width(),
                      kBarThickness);
}

// Turns bar codes into m_nHOffset, which runs from 0 down to a negative end: moving right
// subtracts. Content that fits the page leaves the offset alone. The base class is called in
// either case.
void CTimelineDlg::OnHScroll(UINT code, UINT pos, CScrollBar *bar) {
  const int page = m_rcTrack.Width();
  if (m_bClipRows && m_nContentWidth > page && m_rows.size() > 1) {
    const int step = static_cast<int>(m_fHLine);
    const int end = ScrollEnd(m_nContentWidth, page);
    switch (code) {
    case SB_LINELEFT: m_nHOffset += step; break;
    case SB_LINERIGHT: m_nHOffset -= step; break;
    case SB_PAGELEFT: m_nHOffset += page; break;
    case SB_PAGERIGHT: m_nHOffset -= page; break;
    case SB_THUMBPOSITION:
    // The thumb position counts line steps, the unit UpdateHorizontalRange uses for the limit, so
    // it is multiplied back to pixels here.
    case SB_THUMBTRACK: m_nHOffset = -static_cast<int>(pos * m_fHLine); break;
    case SB_LEFT: m_nHOffset = 0; break;
    case SB_RIGHT: m_nHOffset = end; break;
    default: break;
    }
    // The cases above may overshoot; this holds the offset between the end and 0. With page 500
    // and content 1200 the end is -1000, so a page right from -600 would reach -1100 and stops at
    // -1000.
    m_nHOffset = std::clamp(m_nHOffset, end, 0);
    CRect area(m_rcTrack.left, m_rows[1].rect.top, m_rcTrack.right,
               m_rcTrack.bottom);
    InvalidateRect(&area, FALSE);
  }
  CDialog::OnHScroll(code, pos, bar);
}

// Works like OnHScroll for the rows below the time row. The page is the height from the bottom of
// the time row to the bottom of the track area; with fewer than two rows it counts as 0 and
// nothing scrolls.
void CTimelineDlg::OnVScroll(UINT code, UINT pos, CScrollBar *bar) {
  const int page =
      m_rows.size() > 1 ? m_rcTrack.bottom - m_rows[1].rect.bottom : 0;
  if (m_bClipRows && page > 0 && m_nRowsHeight >= page) {
    const int step = static_cast<int>(m_fVLine);
    const int end = ScrollEnd(m_nRowsHeight, page);
    switch (code) {
    case SB_LINEUP: m_nVOffset += step; break;
    case SB_LINEDOWN: m_nVOffset -= step; break;
    case SB_PAGEUP: m_nVOffset += page; break;
    case SB_PAGEDOWN: m_nVOffset -= page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: m_nVOffset = -static_cast<int>(pos * m_fVLine); break;
    case SB_TOP: m_nVOffset = 0; break;
    case SB_BOTTOM: m_nVOffset = end; break;
    default: break;
    }
    // When the rows are exactly one page high ScrollEnd gives 0, so the offset is held at 0.
    m_nVOffset = std::clamp(m_nVOffset, end, 0);
    CRect area(0, m_rows[1].rect.bottom, m_rcTrack.right, m_rcTrack.bottom);
    InvalidateRect(&area, FALSE);
  }
  CDialog::OnVScroll(code, pos, bar);
}

// Deletes what is selected in the pane. The selected index is looked up in the list that belongs
// to the row's kind, and the manager is told the kind and start time of the item instead of its
// index. An index outside its list ends the call before anything has changed.
void CTimelineDlg::DeleteCurrentItem(const CString &workFolder) {
  TrackItem *track = TrackOfRow(m_nSelRow);
  if (!track || m_nSelItem < 0)
    return;
  TimelineRowItem item;
  item.kind = track->record.Kind();
  const size_t i = static_cast<size_t>(m_nSelItem);
  CQorProjManager &manager = *m_pProjManager;
  switch (item.kind) {
  case kTrackVideo:
  case kTrackAudio:
    if (i >= track->clips.size())
      return;
    item.start = track->clips[i].record.Start();
    break;
  case kTrackCaption:
    if (i >= manager.m_captions.size())
      return;
    item.start = manager.m_captions[i].record.Start();
    break;
  case kTrackCallout:
    if (i >= manager.m_callouts.size())
      return;
    item.start = manager.m_callouts[i].record.Start();
    // Callouts hand over their identifier as well as their start.
    item.identifier = manager.m_callouts[i].record.Identifier();
    break;
  case kTrackCursorEffect:
    if (i >= manager.m_cursorEffects.size())
      return;
    item.start = manager.m_cursorEffects[i].record.Start();
    break;
  case kTrackQuiz:
    if (i >= manager.m_quizzes.size())
      return;
    item.start = manager.m_quizzes[i].record.Time();
    break;
  case kTrackMarker:
    if (i >= manager.m_markers.size())
      return;
    item.start = manager.m_markers[i].record.Time();
    break;
  default:
    return;
  }
  // The manager's current track is set from the selected row before the deletion, so that pane and
  // project mean the same track.
  manager.m_currentTrack = m_nSelRow - 2;
  manager.DeleteItemAndSave(workFolder, item);
  RebuildRowItems(m_nSelRow);
  // The old index would now point at the next item or past the end, so the selection is dropped.
  m_nSelItem = -1;
  UpdateScale();
  UpdateHorizontalRange();
  InvalidateRect(&m_rcTrack, FALSE);
}

// Adds the file through the manager, then brings length, scale and rows into line with the
// project. It returns 0 when there is no project manager and 1 otherwise.
int CTimelineDlg::AddMediaFileToTimeline(const CString &path) {
  if (!m_pProjManager)
    return 0;
  CQorProjManager &manager = *m_pProjManager;
  // The file goes to the selected track.
  if (IsTrackRow(m_nSelRow))
    manager.m_currentTrack = m_nSelRow - 2;
  manager.AddMediaFile(1, path);
  // The pane's selection follows the clip that the manager holds as current after the addition.
  m_nSelItem = manager.m_currentClip;
  manager.UpdateTimelineLength();
  UpdateScale();
  UpdateHorizontalRange();
  TimelineItem *timeline = manager.GetCurrentTimeline();
  TrackItem *track = TrackOfRow(m_nSelRow);
  // A single clip in the track means this one is the first there, so it may set the timeline's
  // format. Later clips leave the format alone. For video this counts in row 2, the first track.
  if (timeline && track && track->clips.size() == 1) {
    const ClipMediaInfo &info = track->clips.front().mediaInfo;
    if (track->record.Kind() == kTrackVideo && m_nSelRow == 2) {
      // The first video clip gives the frame its size and rate.
      if (info.bytes.size() >= QorVideoHeader::kSize) {
        // The size test above comes first because LoadFrom reads the header straight out of the
        // bytes.
        QorVideoHeader header;
        header.LoadFrom(info.bytes.data());
        timeline->record.SetWidth(header.Width());
        timeline->record.SetHeight(header.Height());
        timeline->record.SetFramesPerSecond(header.FramesPerSecond());
      } else {
        // Values for a first clip whose media info is too short to hold a video header, so the
        // timeline still has a frame size and rate.
        timeline->record.SetWidth(1024);
        timeline->record.SetHeight(768);
        timeline->record.SetFramesPerSecond(15.0f);
      }
    } else if (track->record.Kind() == kTrackAudio &&
               m_nSelRow - 2 == manager.FindLastTrackOfKind(kTrackAudio) &&
               info.bytes.size() >= QorAudioHeader::kSize) {
      // The last audio track's first clip gives the sound format.
      QorAudioHeader header;
      header.LoadFrom(info.bytes.data());
      timeline->record.SetSampleRate(header.SampleRate());
      timeline->record.SetBitsPerSample(header.BitsPerSample());
      timeline->record.SetChannels(header.Channels());
    }
  }
  // The rows are widened to the new content width before their items are built again.
  UpdateRowWidths();
  // A movie's sound lands on an audio row besides the selected one.
  for (int row = 0; row < static_cast<int>(m_rows.size()); ++row)
    if (IsTrackRow(row))
      RebuildRowItems(row);
  InvalidateRect(&m_rcTrack, FALSE);
  return 1;
}

// Shows in the row a split already made in the project: the item at index is cut at the playhead
// handle, and clip, the second part, gets a box of its own after it. The new part is also painted
// straight into the given DC.
void CTimelineDlg::InsertSplitItem(int row, CDC *dc, int index, ClipItem *clip) {
  if (!clip || row < 2 || row >= static_cast<int>(m_rows.size()) || index < 0 ||
      index >= m_rows[row].itemCount)
    return;
  TimelineRow &r = m_rows[row];
  const CRect cut = r.items[index].rect;
  const CRect shown = ItemViewRect(cut);
  // The handle must be strictly inside the item as shown; on an edge one of the two parts would
  // have no width.
  if (m_nHandleX <= shown.left || m_nHandleX >= shown.right) {
    ShowString(IDS_SELECT_MEDIA, "Please select a video/audio.");
    // The project holds both parts all the same: the row follows it.
    RebuildRowItems(row);
    return;
  }
  // The handle in the row's stored coordinates (unzoomed, unscrolled).
  const int x = std::clamp(
      m_rcTrack.left + static_cast<int>(std::lround(
                           (m_nHandleX - m_nHOffset - m_rcTrack.left) / m_fZoom)),
      cut.left + 1, cut.right - 1);
  // The thumbnail is loaded before its picture is fetched for the new item below.
  if (r.kind == kTrackVideo && m_pProjManager)
    m_pProjManager->LoadClipThumbnail(*clip);
  TimelinePaneItem item;
  item.kind = r.items[index].kind;
  item.picture = GdiplusImageOf(clip->thumbnail);
  // With the track's left edge at 100, an offset of -50, zoom 2 and the handle at 250, x is 100 +
  // (250 + 50 - 100) / 2 = 200. The clamp leaves both parts at least one pixel wide, whatever
  // rounding does.
  item.rect.SetRect(x, cut.top, cut.right, cut.bottom);
  r.items[index].rect.right = x;
  // The shift is 0 because the two parts together fill exactly the space of the old item, so the
  // items behind them stay where they are.
  InsertRowItem(r, index + 1, item, 0);

  // The new part at once: its thumbnail at its left edge, then its name.
  const CRect box = ItemViewRect(item.rect);
  const int timeBottom = m_rows[1].rect.bottom;
  // Clip, text colour and background mode are changed on a DC that belongs to the caller;
  // RestoreDC puts them back.
  const int saved = dc->SaveDC();
  dc->IntersectClipRect(m_rcTrack.left, timeBottom, m_rcTrack.right,
                        m_rcTrack.bottom);
  int textLeft = box.left + 4;
  if (item.picture) {
    // The thumbnail is drawn as a square as high as the box less 2 pixels, and the name starts 4
    // pixels to its right.
    const int side = box.Height() - 2;
    Gdiplus::Graphics g(dc->GetSafeHdc());
    g.SetClip(Gdiplus::Rect(m_rcTrack.left, timeBottom, m_rcTrack.Width(),
                            m_rcTrack.bottom - timeBottom));
    g.DrawImage(item.picture, box.left, box.top + 1, side, side);
    textLeft = box.left + side + 4;
  }
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(255, 255, 255));
  CRect text(textLeft, box.top, box.right, box.bottom);
  dc->DrawText(GetFileNameOfPath(clip->record.MediaPath()), &text,
               DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  dc->RestoreDC(saved);
  CRect area = r.rect;
  // Row rectangles are kept unscrolled, so the vertical offset is added to reach the place on the
  // window.
  area.OffsetRect(0, m_nVOffset);
  InvalidateRect(&area, FALSE);
}

void CTimelineDlg::CaptureTrackArea() {
  if (m_rows.size() < 2)
    return;
  // Covers the time row and the rows below it, from the left edge of the track area.
  CRect area(m_rcTrack.left, m_rows[1].rect.top, m_rcTrack.right,
             m_rcTrack.bottom);
  // CaptureScreen gets its rectangle in screen coordinates, so the client rectangle is converted
  // first.
  ClientToScreen(&area);
  HBITMAP bitmap = CaptureScreen(&area, FALSE);
  // A failed capture leaves the picture empty instead of keeping the previous one.
  m_pTrackPicture.reset(bitmap ? Gdiplus::Bitmap::FromHBITMAP(bitmap, nullptr)
                               : nullptr);
  if (bitmap)
    ::DeleteObject(bitmap);
}

// Puts zoom, marks, selection and drag flags back to their starting values. It changes neither the
// rows nor the project and asks for no repaint.
void CTimelineDlg::ResetState() {
  m_nZoomLevel = 10;
  m_fZoom = 1.0f;
  m_fHLine = m_fHLineBase;
  // No marks: their times and points unset, their row and item none.
  m_nStartTime = m_nEndTime = -1;
  m_ptStart = m_ptEnd = CPoint(-1, -1);
  m_nMarkRow = m_nMarkItem = -1;
  m_nCurTimeline = 0;
  m_nSelRow = 0;
  m_bMoveDrag = m_bRightDrag = m_bTrimDrag = FALSE;
  m_bHandleDrag = m_bStartMarkDrag = m_bEndMarkDrag = FALSE;
  m_rcStartMark.SetRectEmpty();
  m_rcEndMark.SetRectEmpty();
  // For the guide and the playhead (0, 0) stands for no line drawn, as EraseGuideLine and
  // DrawPlayheadLine test; the marks use (-1, -1) instead.
  m_ptGuide = CPoint(0, 0);
  m_ptPlayhead = CPoint(0, 0);
  m_bLButton = m_bRButton = 0;
}

void CTimelineDlg::RedrawBelowToolbar() {
  if (m_rows.size() < 2)
    return;
  CRect area(m_rcClient.left, m_rows[1].rect.top, m_rcClient.right,
             m_rcClient.bottom);
  InvalidateRect(&area, FALSE);
}

// ---- Painting ----

void CTimelineDlg::PaintClipPane(CDC *dc) {
  // The scale is refreshed first because the boxes and marks below are computed from it. After
  // that the order is the stacking order: backgrounds, rows, marks, header column, markers,
  // toolbar, each painted over what came before.
  UpdateScale();
  // The paint covers the playhead line: the next position draws it anew.
  m_ptPlayhead = CPoint(0, 0);
  CRect client = m_rcClient, top = m_rcTop, header = m_rcHeader,
        track = m_rcTrack;
  DrawShape(dc, m_clrClient, m_clrClient, 0, &client);
  DrawShape(dc, m_clrTop, m_clrTop, 0, &top);
  DrawShape(dc, m_clrHeader, m_clrHeader, 0, &header);
  DrawShape(dc, m_clrTrack, m_clrTrack, 0, &track);
  PaintClipRows(dc);
  DrawMark(dc, FALSE);
  DrawMark(dc, TRUE);
  // Comes after the rows, whose clip starts at x = 0 and not at the track's left edge.
  PaintHeaderColumn(dc);
  PaintAllMarkers(dc);
  PaintToolbar(dc);
}

// Where a clip appears in the window, computed from its start and duration with zoom and scroll
// applied. With content width 800, zoom 2 and length 20000 the scale is 0.08: a clip at 5000
// lasting 2500 starts 400 pixels right of the track's left edge and is 200 wide. Painting and hit
// testing share it, so a click meets what is drawn.
CRect CTimelineDlg::ClipItemRect(const TimelineRow &row,
                                 const ClipItem &clip) const {
  const double scale = m_nContentWidth64 * static_cast<double>(m_fZoom) / m_nLength;
  const int left =
      m_rcTrack.left + static_cast<int>(clip.record.Start() * scale);
  const int right = left + static_cast<int>(clip.record.Duration() * scale);
  CRect box(left, row.rect.top + 2, right, row.rect.bottom);
  box.OffsetRect(m_nHOffset, m_nVOffset);
  return box;
}

// A row index outside the list gives an empty rectangle, which the callers can test or invalidate
// without harm.
CRect CTimelineDlg::ClipItemRectAt(int row, const ClipItem &clip) const {
  if (row < 0 || row >= static_cast<int>(m_rows.size()))
    return CRect();
  return ClipItemRect(m_rows[row], clip);
}

// The row supplies the vertical position only; the horizontal extent comes from the manager's
// current clip. The caller has to pass the row of that clip's track.
CRect CTimelineDlg::CurrentClipRect(int row) const {
  ClipItem *clip = m_pProjManager ? m_pProjManager->GetCurrentClip() : nullptr;
  return clip ? ClipItemRectAt(row, *clip) : CRect();
}

// Paints the two fixed rows first, then the track rows that are in view. Besides painting it sets
// m_nHandleTop, which the start and end marks use as their upper edge, so it has to run before
// DrawMark.
void CTimelineDlg::PaintClipRows(CDC *dc) {
  if (!m_pProjManager || m_pProjManager->GetTimelineSet().timelines.empty() ||
      m_rows.size() < 2)
    return;
  TimelineItem *timeline = m_pProjManager->GetCurrentTimeline();
  const int64_t length = m_nLength;
  // The toolbar row and the time row.
  CRect r0 = m_rows[0].rect;
  DrawShape(dc, m_clrFixed, m_clrFixed, 0, &r0);
  const CRect row1 = m_rows[1].rect;
  CRect upper(m_rcTrack.left, row1.top, m_rcTrack.right, row1.bottom);
  // The lower half is painted over the upper colour, which gives the time row its two bands.
  CRect lower(upper.left, (row1.top + row1.bottom) / 2, upper.right, row1.bottom);
  DrawShape(dc, m_clrRuler[0], m_clrRuler[0], 0, &upper);
  DrawShape(dc, m_clrRuler[1], m_clrRuler[1], 0, &lower);
  PaintRuler(dc, length, m_fZoom, timeline ? timeline->record.FramesPerSecond() : 0);
  dc->MoveTo(0, row1.top);
  dc->LineTo(row1.right, row1.top);
  CPen *old = dc->SelectObject(&m_penBright);
  dc->MoveTo(row1.left, row1.bottom - 1);
  dc->LineTo(std::max<int>(row1.right, m_rcTrack.right), row1.bottom - 1);
  dc->SelectObject(old);
  m_nHandleTop = row1.top + 4;
  // While the handle has no rectangle, its position is the left edge of the time row.
  if (m_rcHandle.IsRectEmpty())
    m_nHandleX = row1.left;

  // The track rows, below the time row.
  const int saved = dc->SaveDC();
  // Track rows scroll vertically and the time row does not; the clip keeps rows that have moved up
  // from painting over it.
  dc->IntersectClipRect(0, row1.bottom, m_rcTrack.right, m_rcTrack.bottom);
  for (int i = 2; i < static_cast<int>(m_rows.size()); ++i) {
    const CRect &rect = m_rows[i].rect;
    // Rows wholly above or below the visible area are skipped, which saves the work for their
    // items.
    if (rect.bottom + m_nVOffset <= row1.bottom ||
        rect.top + m_nVOffset >= m_rcTrack.bottom)
      continue;
    if (TrackItem *track = TrackOfRow(i)) {
      switch (m_rows[i].kind) {
      case kTrackVideo:
        PaintVideoItems(dc, length, i, *track,
                        m_pProjManager->m_currentTrack == i - 2);
        break;
      case kTrackAudio:
        PaintAudioItems(dc, length, i, *track,
                        m_pProjManager->m_currentTrack == i - 2);
        break;
      default:
        PaintDecorationItems(dc, length, i, *track);
        break;
      }
      // Painted after the row's items, because the key boxes lie over the lower edge of the clips.
      PaintZoomKeys(dc, length, i, *track);
    }
    old = dc->SelectObject(&m_penBlack);
    dc->MoveTo(rect.left, rect.bottom - 1 + m_nVOffset);
    dc->LineTo(rect.right, rect.bottom - 1 + m_nVOffset);
    dc->SelectObject(old);
  }
  dc->RestoreDC(saved);
}

// Draws ticks in the upper half of the time row and labels in the lower. Non-positive scale, zoom
// or length is refused: the loop ends when a tick reaches the right edge, which needs a positive
// spacing.
void CTimelineDlg::PaintRuler(CDC *dc, int64_t length, float zoom, float fps) {
  if (m_rows.size() < 2 || m_fPixelsPerSecond <= 0 || zoom <= 0 || length <= 0)
    return;
  const CRect row = m_rows[1].rect;
  const int bandHeight = row.Height() / 2;
  const int labelTop = row.top + bandHeight;
  // Whole milliseconds: a factor such as 0.1 is not exact in a float.
  const double seconds = zoom < 1 ? std::round(5000.0 / zoom) / 1000.0 : 5.0;
  // From zoom 1 up a tick stands for 5 seconds and the ticks spread as the zoom grows. Below 1 the
  // seconds grow instead: at zoom 0.5 a tick is 10 seconds, and 10 * 0.5 gives the same pixel
  // spacing as at zoom 1.
  const double spacing = seconds * m_fPixelsPerSecond * zoom;
  // Labels get denser as the zoom grows: every tenth tick up to zoom 2, every fifth above 2 and
  // every second above 4. At zoom 3 the first test gives 0.75 and fails, the second gives 1.5 and
  // picks 5.
  int every = 10;
  if (zoom > 1)
    every = zoom * 0.25 > 1 ? 2 : (zoom * 0.5 > 1 ? 5 : every);
  const int labelRight = row.right + m_nHOffset;
  const int saved = dc->SaveDC();
  dc->IntersectClipRect(m_rcTrack.left, row.top, m_rcTrack.right, row.bottom);
  CPen *oldPen = dc->SelectObject(&m_penTick);
  CFont *oldFont = dc->SelectObject(&m_fontRuler);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(202, 202, 202));
  // Ticks left of the track area are not drawn: start at the first in view.
  const double first = (m_rcTrack.left - row.left - m_nHOffset) / spacing;
  // Counting starts at 1 or later, so time 0 gets no tick. The index is the tick's number from the
  // start of the timeline, not from the visible edge, so the labelled ticks stay the same ones
  // while scrolling.
  for (int64_t j = std::max<int64_t>(1, static_cast<int64_t>(first));; ++j) {
    const int x = row.left + static_cast<int>(j * spacing) + m_nHOffset;
    if (x >= m_rcTrack.right)
      break;
    const bool labelled = j % every == 0;
    dc->MoveTo(x, row.top);
    dc->LineTo(x, row.top + bandHeight * (labelled ? 2 : 1) / 3);
    // A label needs 80 pixels; one that would pass the scrolled end of the row is left out, while
    // its tick stays.
    if (!labelled || x + 80 > labelRight)
      continue;
    // Rounded to milliseconds again before it is cut into whole seconds and frames. At zoom 0.3 a
    // tick is 16.667 seconds and the tenth is at 166.67: with 15 frames a second that prints
    // 0:2:46;10.
    const double at = std::round(j * seconds * 1000.0) / 1000.0;
    const int64_t whole = static_cast<int64_t>(at);
    const int frames = static_cast<int>((at - static_cast<double>(whole)) * fps);
    CString text;
    text.Format("%d:%d:%d;%d", static_cast<int>(whole / 3600),
                static_cast<int>(whole % 3600 / 60), static_cast<int>(whole % 60),
                frames);
    CRect box(x, labelTop, x + 80, row.bottom);
    dc->DrawText(text, &box, DT_LEFT | DT_BOTTOM | DT_SINGLELINE);
  }
  dc->SelectObject(oldFont);
  dc->SelectObject(oldPen);
  dc->RestoreDC(saved);
}

// Paints the clips of a video or an audio row. What differs on an audio row: clips of any media
// kind are shown, and there is no thumbnail, no image dot and no transition tab.
void CTimelineDlg::PaintVideoItems(CDC *dc, int64_t length, int row,
                                   TrackItem &track, BOOL currentTrack) {
  Gdiplus::Graphics g(dc->GetSafeHdc());
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(255, 255, 255));
  const int timeBottom = m_rows[1].rect.bottom;
  for (size_t j = 0; j < track.clips.size(); ++j) {
    ClipItem &clip = track.clips[j];
    const int8_t kind = clip.record.MediaKind();
    const bool audioRow = m_rows[row].kind == kTrackAudio;
    if (!audioRow && kind != kMediaVideo && kind != kMediaImage)
      continue;
    const CRect box = ClipItemRect(m_rows[row], clip);
    // The part of the box inside the track area and below the time row. It decides whether the
    // clip is painted at all and gives the region its outline.
    const CRect visible(std::max<int>(box.left, m_rcTrack.left),
                        std::max<int>(box.top, timeBottom),
                        std::min<int>(box.right, m_rcTrack.right),
                        std::min<int>(box.bottom, m_rcTrack.bottom));
    if (visible.left >= visible.right || visible.top >= visible.bottom)
      continue;
    // The rounded region narrows the DC's clip for this clip alone; without the RestoreDC further
    // down the next clip would be cut to this one's outline too.
    const int saved = dc->SaveDC();
    HRGN rounded = ::CreateRoundRectRgn(visible.left, visible.top + 3,
                                        visible.right, visible.bottom, 5, 5);
    ::ExtSelectClipRgn(dc->GetSafeHdc(), rounded, RGN_AND);
    // The clip's grey, lightest in the middle where the white name lies,
    // moved to a darker shade where the name would not read on it.
    const COLORREF base =
        textcheck::ReadableGround(m_clrClipBase, RGB(255, 255, 255));
    // The gradient is laid over the whole box and not the visible part, so the shading does not
    // change while the clip scrolls out of view.
    CRect fill = box;
    FillGradientRect(dc, &fill, 6, GetRValue(base), GetGValue(base),
                     GetBValue(base), 5);
    int textLeft = box.left + 4;
    if (!audioRow) {
      if (Gdiplus::Image *thumb = GdiplusImageOf(clip.thumbnail)) {
        const int side = box.Height() - 2;
        // The Graphics object lives for the whole loop, so its clip is set for the thumbnail and
        // taken off again right after.
        g.SetClip(rounded);
        g.DrawImage(thumb, box.left, box.top + 1, side, side);
        g.ResetClip();
        textLeft = box.left + side + 4;
      }
    }
    const CString name = GetFileNameOfPath(clip.record.MediaPath());
    CRect text(textLeft, box.top, box.right, box.bottom);
    if (!name.IsEmpty() && text.left < visible.right)
      dc->DrawText(name, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    if (currentTrack && static_cast<int>(j) == m_pProjManager->m_currentClip) {
      // Has to be set before DrawSelection, which takes the height of the band and the place of
      // the dot from m_rcSelItem.
      m_rcSelItem = box;
      DrawSelection(dc, !audioRow && kind == kMediaImage);
    }
    dc->RestoreDC(saved);
    ::DeleteObject(rounded);
    if (audioRow || !clip.transition)
      continue;
    // The transition's tab at the clip's end.
    const int w = static_cast<int>(static_cast<double>(clip.transition->Duration()) /
                                   length * m_nContentWidth64 * m_fZoom);
    // The tab's width is the transition's duration on the timeline scale: 1000 in a length of
    // 20000 with a content width of 800 is 40 pixels at zoom 1. It ends one pixel before the
    // clip's end and rises 9 pixels above the box, so it is drawn after the clip's own rounded
    // region has been lifted.
    const CRect tab(box.right - 1 - w, box.top - 9, box.right - 1, box.top + 17);
    if (tab.Width() <= 0)
      continue;
    const int mid = (tab.left + tab.right) / 2;
    // A tab with both upper corners cut by 4 pixels and a notch 5 pixels high in the middle of its
    // lower edge.
    const Gdiplus::Point shape[7] = {
        {tab.left, tab.bottom},     {tab.left, tab.top + 4},
        {tab.left + 4, tab.top},    {tab.right - 4, tab.top},
        {tab.right, tab.top + 4},   {tab.right, tab.bottom},
        {mid, tab.bottom - 5}};
    HRGN tabRegion = ::CreateRoundRectRgn(tab.left, tab.top, tab.right + 1,
                                          tab.bottom + 1, 5, 5);
    g.SetClip(Gdiplus::Rect(m_rcTrack.left, timeBottom, m_rcTrack.Width(),
                            m_rcTrack.bottom - timeBottom));
    // Intersecting keeps both limits: the rounded outline of the tab and the visible track area
    // set just before.
    g.SetClip(tabRegion, Gdiplus::CombineModeIntersect);
    Gdiplus::LinearGradientBrush shade(
        Gdiplus::Point(tab.left - 1, tab.top), Gdiplus::Point(tab.right + 1, tab.top),
        Gdiplus::Color(160, 10, 10, 10), Gdiplus::Color(160, 240, 240, 240));
    g.FillPolygon(&shade, shape, 7);
    g.ResetClip();
    ::DeleteObject(tabRegion);
  }
}

// The shared painter tells an audio row by the row's kind, not by which of the two methods called
// it.
void CTimelineDlg::PaintAudioItems(CDC *dc, int64_t length, int row,
                                   TrackItem &track, BOOL currentTrack) {
  PaintVideoItems(dc, length, row, track, currentTrack);
}

// Draws a small labelled box, used for zoom-and-pan keys and for decorations. A selected box is
// also stored in m_rcSelItem, so painting updates that rectangle. A box without width or height is
// skipped and leaves it unchanged.
void CTimelineDlg::DrawKeyBox(CDC *dc, CRect box, BOOL selected, BOOL dot,
                              const char *label) {
  if (box.Width() <= 0 || box.Height() <= 0)
    return;
  Gdiplus::Graphics g(dc->GetSafeHdc());
  // The region is made one pixel larger to the right and below because CreateRoundRectRgn leaves
  // out its right and lower edges.
  HRGN rounded = ::CreateRoundRectRgn(box.left, box.top + 1, box.right + 1,
                                      box.bottom + 1, 10, 10);
  g.SetClip(rounded);
  Gdiplus::LinearGradientBrush shade(
      Gdiplus::Point(box.left, box.top - 1), Gdiplus::Point(box.left, box.bottom + 1),
      Gdiplus::Color(160, 10, 10, 10), Gdiplus::Color(160, 240, 240, 240));
  g.FillRectangle(&shade, box.left, box.top, box.Width(), box.Height());
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(250, 250, 250));
  // The label a little in from the left; in a box too narrow for that,
  // in its middle; in one narrower than the label, none.
  const CString name(label);
  const int width = dc->GetTextExtent(name).cx;
  CRect text(box.left + 4, box.top, box.right, box.bottom);
  UINT across = DT_LEFT;
  if (text.Width() < width) {
    text.left = box.left;
    across = DT_CENTER;
  }
  if (text.Width() >= width)
    dc->DrawText(name, &text, across | DT_VCENTER | DT_SINGLELINE);
  if (selected) {
    // The band goes on after the label and lets it show through.
    Gdiplus::SolidBrush band(kBandFill);
    g.FillRectangle(&band, box.left, box.top, box.Width(), box.Height());
    if (dot) {
      Gdiplus::SolidBrush fill(kDotFill);
      // The dot sits at the middle of the right edge, where BeginDrag looks for the trim grip.
      // Quiz boxes, which have a fixed width, are drawn without it.
      g.FillEllipse(&fill, box.right - 6, (box.top + box.bottom) / 2 - 3, 6, 6);
    }
    m_rcSelItem = box;
  }
  g.ResetClip();
  ::DeleteObject(rounded);
}

void CTimelineDlg::PaintZoomKeys(CDC *dc, int64_t length, int row,
                                 TrackItem &track) {
  // The entries are looked up by track index, which is the row less the two fixed rows. A track
  // without an entry has no keys to paint.
  const int entry = m_pProjManager->FindZoomPanEntryIndex(row - 2);
  if (entry < 0 || entry >= static_cast<int>(m_pProjManager->m_zoomPans.size()))
    return;
  const double scale = m_nContentWidth64 * static_cast<double>(m_fZoom) / length;
  const CRect &r = m_rows[row].rect;
  const std::vector<ZoomPanKeyItem> &keys = m_pProjManager->m_zoomPans[entry].keys;
  for (size_t k = 0; k < keys.size(); ++k) {
    const int x = r.left + static_cast<int>(keys[k].record.Start() * scale);
    const int w = static_cast<int>(keys[k].record.Duration() * scale);
    CRect box(x, r.bottom - kKeyHeight, std::min<int>(x + w, m_rcTrack.right),
              r.bottom);
    box.OffsetRect(m_nHOffset, m_nVOffset);
    // The key index alone is not enough: another track may have a key with the same index, so the
    // current track has to match too.
    const BOOL selected = m_pProjManager->m_currentTrack == row - 2 &&
                          m_pProjManager->m_currentZoomPan == static_cast<int>(k);
    DrawKeyBox(dc, box, selected, TRUE, "E");
  }
}

// Captions, callouts, cursor effects and quizzes are kept in lists of the manager, not in the
// track, so the row's kind picks the list and the track parameter stays unnamed. The boxes stand
// on the lower edge of the row, and HitTestItem repeats the same geometry: a change here has to be
// made there as well.
void CTimelineDlg::PaintDecorationItems(CDC *dc, int64_t length, int row,
                                        TrackItem &) {
  CQorProjManager &manager = *m_pProjManager;
  const double scale = m_nContentWidth64 * static_cast<double>(m_fZoom) / length;
  const CRect &r = m_rows[row].rect;
  auto box = [&](int64_t start, int width) {
    const int x = r.left + static_cast<int>(start * scale);
    CRect b(x, r.bottom - kKeyHeight, x + width, r.bottom);
    b.OffsetRect(m_nHOffset, m_nVOffset);
    return b;
  };
  auto span = [&](int64_t duration) { return static_cast<int>(duration * scale); };
  switch (m_rows[row].kind) {
  case kTrackCaption:
    for (size_t i = 0; i < manager.m_captions.size(); ++i) {
      const CaptionRecord &c = manager.m_captions[i].record;
      DrawKeyBox(dc, box(c.Start(), span(c.Duration())),
                 manager.m_selectedCaption == static_cast<int>(i), TRUE, "T");
    }
    break;
  case kTrackCallout:
    // The list as it stands: painting reads no file.
    for (size_t i = 0; i < manager.m_callouts.size(); ++i) {
      const CalloutRecord &c = manager.m_callouts[i].record;
      DrawKeyBox(dc, box(c.Start(), span(c.Duration())),
                 manager.m_selectedCallout == static_cast<int>(i), TRUE, "O");
    }
    break;
  case kTrackCursorEffect: {
    // A cursor effect has no duration of its own here: its box runs from its start to the end of
    // the timeline. Later boxes are painted over earlier ones, so an effect stays uncovered up to
    // where the next one in the list starts.
    const int64_t duration = manager.GetTimelineDuration();
    for (size_t i = 0; i < manager.m_cursorEffects.size(); ++i) {
      const int64_t start = manager.m_cursorEffects[i].record.Start();
      DrawKeyBox(dc, box(start, span(duration - start)),
                 manager.m_selectedCursorEffect == static_cast<int>(i), TRUE, "C");
    }
    break;
  }
  case kTrackQuiz:
    for (size_t i = 0; i < manager.m_quizzes.size(); ++i)
      DrawKeyBox(dc, box(manager.m_quizzes[i].record.Time(), kQuizWidth),
                 manager.m_selectedQuiz == static_cast<int>(i), FALSE, "S");
    break;
  default: // marker rows: the markers sit under the time row
    break;
  }
}

void CTimelineDlg::PaintAllMarkers(CDC *dc) {
  if (!m_pProjManager)
    return;
  for (size_t i = 0; i < m_pProjManager->m_markers.size(); ++i)
    DrawMarker(dc, static_cast<int>(i));
}

// Draws with whatever pen and raster mode the caller has selected: the playhead uses it with a
// plain pen, the guide line with an inverting mode. An x outside the track area is moved to its
// nearest edge.
void CTimelineDlg::DrawTrackLine(CDC *dc, int x) const {
  if (m_rows.size() < 2)
    return;
  x = std::clamp<int>(x, m_rcTrack.left, m_rcTrack.right);
  dc->MoveTo(x, m_rows[1].rect.bottom + 1);
  dc->LineTo(x, m_rcTrack.bottom - 2);
}

void CTimelineDlg::DrawPlayheadLine(CDC *dc) {
  if (m_ptPlayhead == CPoint(0, 0))
    return;
  CPen *old = dc->SelectObject(&m_penPlayhead);
  DrawTrackLine(dc, m_ptPlayhead.x);
  dc->SelectObject(old);
}

// ---- Marks and selection ----

int CTimelineDlg::SelectCurrentClipRange() {
  // Puts the marks on the two ends of the manager's current clip and draws marks and band at once.
  // The caller has to make m_nSelRow and m_nSelItem match that clip beforehand, since they are
  // copied as the row and item the marks belong to. It returns 0 if there is no clip or it is not
  // video, audio or image.
  ClipItem *clip = m_pProjManager ? m_pProjManager->GetCurrentClip() : nullptr;
  if (!clip)
    return 0;
  const int8_t kind = clip->record.MediaKind();
  if (kind != kMediaVideo && kind != kMediaAudio && kind != kMediaImage)
    return 0;
  // The time is stored before MarkPoint is called, because MarkPoint computes from the stored
  // time.
  m_nStartTime = clip->record.Start();
  m_nMarkRow = m_nSelRow;
  m_nMarkItem = m_nSelItem;
  m_ptStart = MarkPoint(FALSE);
  m_nEndTime = AddTimes(clip->record.Start(), clip->record.Duration());
  m_ptEnd = MarkPoint(TRUE);
  // These still hold the old places of the marks; DrawMark below replaces them, so the old areas
  // must be invalidated first.
  InvalidateRect(&m_rcStartMark, FALSE);
  InvalidateRect(&m_rcEndMark, FALSE);
  CClientDC dc(this);
  DrawMark(&dc, FALSE);
  DrawMark(&dc, TRUE);
  // DrawSelection reads the item's box from here, so it must be current before the call.
  m_rcSelItem = CurrentClipRect(m_nSelRow);
  InvalidateRect(&m_rcSelection, FALSE);
  DrawSelection(&dc, FALSE);
  return 1;
}

// The place of a mark without zoom and scroll; DrawSelection applies both later, so the point
// stays valid when they change. With no mark set or no media clip current the result is (-1, -1).
CPoint CTimelineDlg::MarkPoint(BOOL end) const {
  ClipItem *clip = m_pProjManager ? m_pProjManager->GetCurrentClip() : nullptr;
  const int64_t t = end ? m_nEndTime : m_nStartTime;
  if (!clip || clip->record.MediaKind() < kMediaVideo ||
      clip->record.MediaKind() > kMediaImage || t < 0)
    return CPoint(-1, -1);
  // Multiplied before divided, in 64 bits: 800 * 5000 / 20000 gives 200, while dividing first
  // would give 0.
  return CPoint(m_rcTrack.left + static_cast<int>(m_nContentWidth64 * t / m_nLength),
                m_rcTrack.top + 2);
}

void CTimelineDlg::DrawMark(CDC *dc, BOOL end) {
  ClipItem *clip = m_pProjManager ? m_pProjManager->GetCurrentClip() : nullptr;
  const int64_t t = end ? m_nEndTime : m_nStartTime;
  if (!clip || clip->record.MediaKind() < kMediaVideo ||
      clip->record.MediaKind() > kMediaImage || t < 0)
    return;
  const int m = static_cast<int>(m_nContentWidth64 * t / m_nLength);
  // The drawn tip has zoom and scroll applied, while the point stored below has not. With m = 200,
  // zoom 2 and an offset of -100 the tip is 300 pixels right of the track's left edge and the
  // stored point 200.
  const CPoint tip(m_rcTrack.left + static_cast<int>(m * m_fZoom) + m_nHOffset,
                   m_rcTrack.top - 15);
  if (end) {
    DrawEndMark(dc, tip, FALSE);
    m_ptEnd = CPoint(m_rcTrack.left + m, m_rcTrack.top + 2);
  } else {
    DrawStartMark(dc, tip, FALSE);
    m_ptStart = CPoint(m_rcTrack.left + m, m_rcTrack.top + 2);
  }
}

void CTimelineDlg::DrawStartMark(CDC *dc, CPoint tip, BOOL fill) {
  if (m_rows.size() < 2)
    return;
  if (fill)
    FillMarkedRange(dc);
  m_ptStartAnchor = tip;
  const CRect &row1 = m_rows[1].rect;
  // The triangle lies to the left of the marked time and its upright edge is on it; the end mark
  // mirrors it to the right, so the two enclose the range. The rectangle is kept so that the
  // mark's old place can be invalidated later.
  m_rcStartMark.SetRect(tip.x - (fill ? 20 : 10), m_nHandleTop, tip.x,
                        (row1.top + row1.bottom) / 2);
  const CRect &r = m_rcStartMark;
  const Gdiplus::Point corners[3] = {
      {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
  Gdiplus::Graphics g(dc->GetSafeHdc());
  Gdiplus::SolidBrush brush(kMarkFill);
  g.FillPolygon(&brush, corners, 3);
}

void CTimelineDlg::DrawEndMark(CDC *dc, CPoint tip, BOOL fill) {
  if (m_rows.size() < 2)
    return;
  if (fill)
    FillMarkedRange(dc);
  m_ptEndAnchor = tip;
  const CRect &row1 = m_rows[1].rect;
  m_rcEndMark.SetRect(tip.x, m_nHandleTop, tip.x + (fill ? 20 : 10),
                      (row1.top + row1.bottom) / 2);
  const CRect &r = m_rcEndMark;
  const Gdiplus::Point corners[3] = {
      {r.left, r.top}, {r.left, r.bottom}, {r.right, r.bottom}};
  Gdiplus::Graphics g(dc->GetSafeHdc());
  Gdiplus::SolidBrush brush(kMarkFill);
  g.FillPolygon(&brush, corners, 3);
}

// Lays a translucent green over the rows from one mark's anchor to the other's, in window
// coordinates. It uses m_rows[1] without a test of its own; its two callers have checked the row
// count.
void CTimelineDlg::FillMarkedRange(CDC *dc) {
  CRect range(m_ptStartAnchor.x, m_rows[1].rect.bottom + 1, m_ptEndAnchor.x,
              m_rcTrack.bottom);
  const int saved = dc->SaveDC();
  dc->IntersectClipRect(&range);
  FillRectAlpha(dc, &range, RGB(0, 255, 0), 80);
  dc->RestoreDC(saved);
}

// Draws the band between the marks over the selected item: its sides come from the marks, its top
// and bottom from m_rcSelItem. Nothing is drawn if the marks belong to no track row or their item
// is not among the current track's clips.
void CTimelineDlg::DrawSelection(CDC *dc, BOOL dot) {
  TrackItem *track = m_pProjManager ? m_pProjManager->GetCurrentTrack() : nullptr;
  if (!IsTrackRow(m_nMarkRow) || !track || m_nMarkItem < 0 ||
      m_nMarkItem >= static_cast<int>(track->clips.size()))
    return;
  const CRect item = m_rcSelItem;
  CRect band = item;
  band.top += 2;
  // m_ptStart and m_ptEnd are unzoomed, so only their distance from the track's left edge is
  // scaled before the scroll offset is added.
  band.left = m_rcTrack.left +
              static_cast<int>((m_ptStart.x - m_rcTrack.left) * m_fZoom) + m_nHOffset;
  band.right = m_rcTrack.left +
               static_cast<int>((m_ptEnd.x - m_rcTrack.left) * m_fZoom) + m_nHOffset;
  // The band is kept one pixel inside the track area. If both marks are scrolled out on the same
  // side, the sides cross and the test below leaves the band out.
  if (band.left <= m_rcTrack.left)
    band.left = m_rcTrack.left + 1;
  if (band.right >= m_rcTrack.right)
    band.right = m_rcTrack.right - 1;
  Gdiplus::Graphics g(dc->GetSafeHdc());
  if (band.right > band.left && band.bottom > band.top) {
    Gdiplus::SolidBrush fill(kBandFill);
    g.FillRectangle(&fill, band.left, band.top, band.Width(), band.Height());
  }
  if (dot) {
    Gdiplus::SolidBrush fill(kDotFill);
    g.FillEllipse(&fill, item.right - 6, (item.top + item.bottom) / 2 - 3, 6, 6);
  }
  // Remembered even when nothing was filled, so that the next change of the marks can invalidate
  // this place.
  m_rcSelection = band;
  if (m_rcSelItem.IsRectEmpty() && m_nMarkItem < m_rows[m_nMarkRow].itemCount)
    m_rcSelItem = m_rows[m_nMarkRow].items[m_nMarkItem].rect;
}

// Common test of the mark and split commands. It shows the message itself, so a caller just stops
// on 0.
int CTimelineDlg::CheckMediaSelection() {
  ClipItem *clip = m_pProjManager ? m_pProjManager->GetCurrentClip() : nullptr;
  if (!IsTrackRow(m_nSelRow) || !clip || clip->record.MediaKind() < kMediaVideo ||
      clip->record.MediaKind() > kMediaImage) {
    ShowString(IDS_SELECT_MEDIA, "Please select a video/audio.");
    return 0;
  }
  return 1;
}

// Sets the start mark at the current time and records the selected row and item as its owner.
// SetEndMark compares its own selection with that owner.
void CTimelineDlg::SetStartMark() {
  if (!CheckMediaSelection())
    return;
  m_nStartTime = m_pProjManager->m_currentTime;
  m_ptStart = MarkPoint(FALSE);
  m_nMarkRow = m_nSelRow;
  m_nMarkItem = m_nSelItem;
  // Must come before DrawMark, which overwrites the rectangle with the mark's new place.
  InvalidateRect(&m_rcStartMark, FALSE);
  CClientDC dc(this);
  DrawMark(&dc, FALSE);
  InvalidateRect(&m_rcSelection, FALSE);
  DrawSelection(&dc, FALSE);
}

// Accepts an end mark only after a start mark and on the same item. Whether the end lies after the
// start is not tested here; SplitAtMarks and PasteClipAt test that when they use the range.
void CTimelineDlg::SetEndMark() {
  if (!CheckMediaSelection())
    return;
  if (m_nStartTime < 0) {
    ShowString(IDS_SET_START_MARK, "Please set StartMark.");
    return;
  }
  if (m_nSelRow != m_nMarkRow || m_nSelItem != m_nMarkItem) {
    ShowString(IDS_MARKS_SAME_MEDIA, "The StartMarker and EndMarker must be "
                                     "setted in the same track and same media.");
    return;
  }
  m_nEndTime = m_pProjManager->m_currentTime;
  m_ptEnd = MarkPoint(TRUE);
  InvalidateRect(&m_rcEndMark, FALSE);
  CClientDC dc(this);
  DrawMark(&dc, TRUE);
  InvalidateRect(&m_rcSelection, FALSE);
  DrawSelection(&dc, FALSE);
}

// Cuts the current clip at those marks that lie strictly inside it. For a clip from 0 to 100 with
// marks at 30 and 70, the first split leaves 30 to 100 selected and the second cuts that at 70. If
// the end mark is at 100, the first cut is the only one. The result is 1 even when no cut was
// needed.
int CTimelineDlg::SplitAtMarks() {
  if (!CheckMediaSelection())
    return 0;
  // Read before the first split, which marks its second part anew.
  const int64_t start = m_nStartTime, end = m_nEndTime;
  const ClipRecord &clip = m_pProjManager->GetCurrentClip()->record;
  // Copied out of the record before any split, because both tests below need the ends of the clip
  // as it was.
  const int64_t clipStart = clip.Start();
  const int64_t clipEnd = AddTimes(clipStart, clip.Duration());
  // A mark outside the clip would split another clip of the track.
  if (start > clipStart && start < clipEnd) {
    // The manager's time is set to the mark and committed before OnSplit runs.
    m_pProjManager->m_currentTime = start;
    m_pProjManager->CommitSelection();
    // On a split the selection moves on to the second part.
    OnSplit(0);
  }
  // The larger of start and clipStart is the left limit, so the end cut falls inside the part that
  // remains after the first cut. An end mark that was never set is -1 and fails this test.
  if (end < clipEnd && end > std::max(start, clipStart)) {
    m_pProjManager->m_currentTime = end;
    m_pProjManager->CommitSelection();
    OnSplit(0);
  }
  return 1;
}

// With flag 0 the result is an unzoomed point like that of MarkPoint. Otherwise the zoomed
// position is folded into one page: at a page width of 500, position 400 at zoom 2 becomes 800 and
// then 300. A negative time gives (-1, -1).
CPoint CTimelineDlg::TimeToPoint(int64_t time, BOOL flag) const {
  if (time < 0)
    return CPoint(-1, -1);
  int64_t m = m_nContentWidth64 * time / m_nLength;
  if (!flag)
    return CPoint(m_rcTrack.left + static_cast<int>(m), m_rcTrack.top + 2);
  // At least 1, so that the modulo below cannot divide by zero in a pane without width.
  const int64_t width = std::max<int64_t>(m_rcTrack.Width(), 1);
  m = static_cast<int64_t>(m * m_fZoom) % width;
  return CPoint(m_rcTrack.left + static_cast<int>(m), m_rcTrack.top - 15);
}

// ---- Hit tests ----

int CTimelineDlg::RowAtPoint(CPoint point) const {
  // Row rectangles do not change when the pane scrolls, so the vertical offset is added to a copy
  // for the test. A point on no row gives -1, which TrackOfRow turns away.
  for (size_t i = 0; i < m_rows.size(); ++i) {
    CRect r = m_rows[i].rect;
    r.OffsetRect(0, m_nVOffset);
    if (r.PtInRect(point))
      return static_cast<int>(i);
  }
  return -1;
}

// Finds the item under the point and returns its index in the list that belongs to the row's kind,
// or -1. Mode 6 on a video row looks for zoom-and-pan keys; any other mode looks for the row's
// ordinary items. The box is written on a hit only, so on a miss the caller's rectangle keeps its
// old content.
int CTimelineDlg::HitTestItem(int row, CPoint point, CRect *box, int mode) const {
  TrackItem *track = TrackOfRow(row);
  if (!track)
    return -1;
  CQorProjManager &manager = *m_pProjManager;
  const double scale = m_nContentWidth64 * static_cast<double>(m_fZoom) / m_nLength;
  const CRect &r = m_rows[row].rect;
  // Rebuilds the boxes as the painting methods place them, standing on the lower edge of the row.
  // The height is a parameter because keys are hit in a lower box than the one painted.
  auto at = [&](int64_t start, int width, int height) {
    const int x = r.left + static_cast<int>(start * scale);
    CRect b(x, r.bottom - height, x + width, r.bottom);
    b.OffsetRect(m_nHOffset, m_nVOffset);
    return b;
  };
  auto span = [&](int64_t duration) { return static_cast<int>(duration * scale); };
  auto found = [&](const CRect &b) {
    if (box)
      *box = b;
  };
  const int8_t kind = m_rows[row].kind;
  if (kind == kTrackVideo && mode == 6) {
    const int entry = manager.FindZoomPanEntryIndex(row - 2);
    if (entry < 0 || entry >= static_cast<int>(manager.m_zoomPans.size()))
      return -1;
    const auto &keys = manager.m_zoomPans[entry].keys;
    for (size_t k = 0; k < keys.size(); ++k) {
      const CRect b = at(keys[k].record.Start(), span(keys[k].record.Duration()),
                         kKeyHitHeight);
      if (b.PtInRect(point)) {
        found(b);
        return static_cast<int>(k);
      }
    }
    return -1;
  }
  int hit = -1;
  // Stores the hit without leaving the loop. The clip loop runs on to its end, so a later clip
  // would replace an earlier one; the other loops stop at their first hit through the hit < 0
  // condition.
  auto test = [&](const CRect &b, size_t i) {
    if (b.PtInRect(point)) {
      found(b);
      hit = static_cast<int>(i);
    }
  };
  switch (kind) {
  case kTrackVideo:
  case kTrackAudio:
    for (size_t j = 0; j < track->clips.size(); ++j) {
      CRect b = ClipItemRect(m_rows[row], track->clips[j]);
      // The box is cut to the visible area, so a part of a clip hidden behind the time row or
      // scrolled out cannot be hit.
      b.top = std::max<int>(b.top, m_rows[1].rect.bottom + 1);
      b.left = std::max<int>(b.left, m_rcTrack.left);
      b.right = std::min<int>(b.right, m_rcTrack.right);
      b.bottom = std::min<int>(b.bottom, m_rcTrack.bottom);
      test(b, j);
    }
    break;
  case kTrackCaption:
    for (size_t i = 0; i < manager.m_captions.size() && hit < 0; ++i)
      test(at(manager.m_captions[i].record.Start(),
              span(manager.m_captions[i].record.Duration()), kKeyHeight), i);
    break;
  case kTrackCallout:
    for (size_t i = 0; i < manager.m_callouts.size() && hit < 0; ++i)
      test(at(manager.m_callouts[i].record.Start(),
              span(manager.m_callouts[i].record.Duration()), kKeyHeight), i);
    break;
  case kTrackCursorEffect: {
    const int64_t duration = manager.GetTimelineDuration();
    for (size_t i = 0; i < manager.m_cursorEffects.size() && hit < 0; ++i) {
      const int64_t start = manager.m_cursorEffects[i].record.Start();
      test(at(start, span(duration - start), kKeyHeight), i);
    }
    break;
  }
  case kTrackQuiz:
    for (size_t i = 0; i < manager.m_quizzes.size() && hit < 0; ++i)
      test(at(manager.m_quizzes[i].record.Time(), kQuizWidth, kKeyHeight), i);
    break;
  default:
    break;
  }
  return hit;
}

// Stores row, item or key, and box under the point for the drag methods. At most one of m_nHitKey
// and m_nHitItem is set, and both are -1 when nothing is hit.
void CTimelineDlg::HitTestAt(CPoint point) {
  m_nHitRow = RowAtPoint(point);
  m_nHitKey = m_nHitItem = -1;
  m_rcHitItem.SetRectEmpty();
  if (!IsTrackRow(m_nHitRow))
    return;
  CRect box;
  if (m_rows[m_nHitRow].kind == kTrackVideo) {
    // Keys lie on top of the clips, so they are tried first; otherwise the clip beneath would take
    // the press.
    m_nHitKey = HitTestItem(m_nHitRow, point, &box, 6);
    if (m_nHitKey >= 0) {
      m_rcHitItem = box;
      return;
    }
  }
  m_nHitItem = HitTestItem(m_nHitRow, point, &box, 0);
  if (m_nHitItem >= 0)
    m_rcHitItem = box;
}

// Searches the row's stored items, not the project's records, so it finds something only in rows
// whose items RebuildRowItems has built.
int CTimelineDlg::ItemIndexAt(int row, CPoint point) const {
  if (!IsTrackRow(row))
    return -1;
  const TimelineRow &r = m_rows[row];
  for (int i = 0; i < r.itemCount; ++i)
    if (ItemViewRect(r.items[i].rect).PtInRect(point))
      return i;
  return -1;
}

// Turns a stored box into window coordinates: distances from the track's left edge are multiplied
// by the zoom, then the scroll offsets are added. With the edge at 100, zoom 1.5 and an offset of
// -50, a box from 300 to 400 appears from 350 to 500. InsertSplitItem does the reverse for the
// handle.
CRect CTimelineDlg::ItemViewRect(const CRect &stored) const {
  CRect b = stored;
  b.left = m_rcTrack.left + static_cast<int>((stored.left - m_rcTrack.left) * m_fZoom);
  b.right = m_rcTrack.left + static_cast<int>((stored.right - m_rcTrack.left) * m_fZoom);
  b.OffsetRect(m_nHOffset, m_nVOffset);
  return b;
}

// The left half of an item means before it, the right half after it: over item 2 shown from 200 to
// 300, x = 260 gives 3. Beside the items it gives -1, which DropClipAt and InsertClipRange take as
// the end of the row.
int CTimelineDlg::InsertIndexAt(int row, CPoint point) const {
  const int i = ItemIndexAt(row, point);
  if (i < 0)
    return -1;
  const CRect &b = m_rows[row].items[i].rect;
  const int middle = m_rcTrack.left +
                     static_cast<int>(((b.left + b.right) / 2 - m_rcTrack.left) * m_fZoom) +
                     m_nHOffset;
  return point.x >= middle ? i + 1 : i;
}

// The left edge belongs to a target and the right edge does not, so two touching targets never
// both match. The pointer leads into m_dropTargets and must not be used after ResetDropTargets.
const TimelineDropTarget *CTimelineDlg::DropTargetAt(int x) const {
  for (const std::vector<TimelineDropTarget> &targets : m_dropTargets)
    for (const TimelineDropTarget &target : targets)
      if (target.left <= x && x < target.right)
        return &target;
  return nullptr;
}

// Empties each list but keeps the lists themselves.
int CTimelineDlg::ResetDropTargets() {
  for (std::vector<TimelineDropTarget> &targets : m_dropTargets)
    targets.clear();
  return 1;
}

int CTimelineDlg::SelectMarkerAt(CPoint point) {
  const int marker = HitTestMarker(point);
  if (marker < 0)
    return 0;
  // Set before the views are notified, so that a view reading it during the notification gets the
  // new marker.
  m_pProjManager->m_currentMarker = marker;
  m_pProjManager->NotifyViews(kMsgShowTaskPage, 0, 2);
  m_pProjManager->NotifyViews(kMsgMarkerSelected, static_cast<WPARAM>(marker), 0);
  return 1;
}

// ---- Guide line ----

void CTimelineDlg::TrackGuideLine(CPoint point) {
  // Moves the guide line along with the pointer over the time row. It is drawn by inverting the
  // screen, so drawing it a second time at the same x removes it; m_ptGuide remembers where that
  // has to happen. While the playhead handle or a mark is dragged, the playhead is moved instead.
  if (m_rows.size() < 2)
    return;
  if (m_bHandleDrag || m_bStartMarkDrag || m_bEndMarkDrag) {
    // The playhead follows the pointer.
    if (m_rcClient.PtInRect(point)) {
      m_ptGuide = point;
      DrawPlayhead(point);
    }
    return;
  }
  CClientDC dc(this);
  CPen *old = dc.SelectObject(&m_penDrag);
  const int mode = dc.SetROP2(R2_NOT);
  // Takes the previous line away before a new one is drawn.
  if (m_ptGuide != CPoint(0, 0) && m_ptGuide.x != m_ptPlayhead.x) {
    DrawTrackLine(&dc, m_ptGuide.x);
    m_ptGuide = CPoint(0, 0);
  }
  // Not while the left button is down, and not at the playhead's x, where inverting would spoil
  // the playhead line.
  if (m_rows[1].rect.PtInRect(point) && !m_bLButton &&
      point.x != m_ptPlayhead.x) {
    DrawTrackLine(&dc, point.x);
    // Lets OnGuideTimer remove the line when the pointer leaves the pane and no further mouse move
    // arrives.
    m_nGuideTimer = static_cast<int>(SetTimer(kGuideLineTimer, 100, nullptr));
    m_ptGuide = point;
  }
  dc.SetROP2(mode);
  dc.SelectObject(old);
}

// Inverts the line once more, which restores the pixels below. Clearing m_ptGuide matters as much:
// a second call would otherwise draw the line again.
void CTimelineDlg::EraseGuideLine(CDC *dc) {
  if (m_ptGuide == CPoint(0, 0))
    return;
  const int mode = dc->SetROP2(R2_NOT);
  DrawTrackLine(dc, m_ptGuide.x);
  dc->SetROP2(mode);
  m_ptGuide = CPoint(0, 0);
}

void CTimelineDlg::DrawDraggedHandle(int x) {
  if (!m_bHandleDrag && !m_bStartMarkDrag && !m_bEndMarkDrag)
    return;
  CClientDC dc(this);
  DrawPlayheadHandle(&dc, x);
}

void CTimelineDlg::OnGuideTimer() {
  CPoint cursor;
  ::GetCursorPos(&cursor);
  // The cursor is read in screen coordinates, the track area is in client coordinates.
  ScreenToClient(&cursor);
  if (m_rcTrack.PtInRect(cursor))
    return;
  KillTimer(kGuideLineTimer);
  m_nGuideTimer = -1;
  CClientDC dc(this);
  EraseGuideLine(&dc);
}

// ---- Dragging ----

int CTimelineDlg::BeginDrag(CPoint point) {
  // Prepares a drag when a button goes down on an item or key. A right press is a drag at once; a
  // left press becomes one when the timer finds the button still down. The return value is 1 if a
  // drag has begun or is waiting.
  if (!m_bLButton && !m_bRButton)
    return 0;
  // A drag under way or a running timer blocks a new one, which would overwrite the source and
  // press position below.
  if (m_bMoveDrag || m_nDragTimer != -1)
    return 0;
  HitTestAt(point);
  if ((m_nHitItem < 0 && m_nHitKey < 0) || !IsTrackRow(m_nHitRow))
    return 0;
  m_nCopyRow = m_nHitRow;
  // Holds the index of a key if one was hit, otherwise that of the item; m_nCopyRow and
  // m_nCopyItem stay as the source for the paste methods after the drag.
  m_nCopyItem = m_nHitKey >= 0 ? m_nHitKey : m_nHitItem;
  m_ptPress = point;
  // The time under the pointer at the press; MoveItemTo uses it to keep the item at the same
  // distance from the pointer.
  m_nPressTime = TimeAtX(point.x);
  if (!m_bLButton) {
    m_bRightDrag = TRUE;
    return 1;
  }
  const int middle = (m_rcHitItem.top + m_rcHitItem.bottom) / 2;
  // For an item whose box ends at x = 300 and spans y from 40 to 60, the grip covers x from 294
  // and y from 47, 6 pixels each way.
  const CRect handle(m_rcHitItem.right - kTrimHandle, middle - kTrimHandle / 2,
                     m_rcHitItem.right, middle + kTrimHandle / 2);
  if (handle.PtInRect(point))
    m_bTrimDrag = TRUE;
  if (!m_rcHitItem.PtInRect(point))
    return 0;
  // An empty frame tells EndDrag that the pointer has not moved the item yet.
  m_rcDragFrame.SetRectEmpty();
  m_nDragTimer = static_cast<int>(SetTimer(kClipDragTimer, kDragDelay, nullptr));
  return 1;
}

// Runs once per press. Resetting m_nDragTimer to -1 is what allows BeginDrag to accept the next
// press.
void CTimelineDlg::OnClipTimer(UINT_PTR id) {
  if (id != kClipDragTimer)
    return;
  // Still pressed after the delay: a drag, not a click.
  if (m_bLButton) {
    m_bMoveDrag = TRUE;
  } else {
    m_bMoveDrag = FALSE;
    m_bTrimDrag = FALSE;
  }
  KillTimer(kClipDragTimer);
  m_nDragTimer = -1;
}

void CTimelineDlg::DrawDragFrame(int x) {
  if (!m_bMoveDrag && !m_bRightDrag && !m_bTrimDrag)
    return;
  CClientDC dc(this);
  const int saved = dc.SaveDC();
  dc.IntersectClipRect(&m_rcTrack);
  // In this mode drawing the same frame twice restores the screen, so the old frame is removed by
  // repeating it and no repaint is needed.
  dc.SetROP2(R2_NOTXORPEN);
  CPen dashed(PS_DASH, 2, RGB(0, 0, 255));
  dc.SelectObject(&dashed);
  if (!m_rcDragFrame.IsRectEmpty()) {
    CRect previous = m_rcDragFrame;
    DrawRectFrame(&dc, &previous);
  }
  // Trimming keeps the left edge and moves the right one to the pointer; a move shifts the whole
  // box by the distance from the press.
  if (m_bTrimDrag) {
    m_rcDragFrame = m_rcHitItem;
    m_rcDragFrame.right = x;
  } else {
    m_rcDragFrame = m_rcHitItem;
    m_rcDragFrame.OffsetRect(x - m_ptPress.x, 0);
  }
  CRect frame = m_rcDragFrame;
  DrawRectFrame(&dc, &frame);
  // Also takes the pen out of the DC before the pen object is destroyed at the end of the method.
  dc.RestoreDC(saved);
}

void CTimelineDlg::EndDrag(CPoint point) {
  // Carries out the drag if a frame was drawn, which means the pointer moved during it. The drag
  // state at the end is cleared in any case, so a plain click leaves nothing behind.
  if ((m_bMoveDrag || m_bRightDrag || m_bTrimDrag) && !m_rcDragFrame.IsRectEmpty()) {
    {
      // Remove the frame: drawn once more it inverts back.
      CClientDC dc(this);
      const int saved = dc.SaveDC();
      dc.IntersectClipRect(&m_rcTrack);
      dc.SetROP2(R2_NOTXORPEN);
      CPen dashed(PS_DASH, 2, RGB(0, 0, 255));
      dc.SelectObject(&dashed);
      CRect frame = m_rcDragFrame;
      DrawRectFrame(&dc, &frame);
      dc.RestoreDC(saved);
    }
    if (m_bMoveDrag && m_bTrimDrag) {
      TrimItem(point.x, m_nCopyRow);
      SelectCurrentClipRange();
      if (m_pProjManager)
        m_pProjManager->CommitSelection();
    } else {
      // Mode 1 makes PasteClipAt copy, so a right drag copies a clip and a left drag moves it.
      m_nClipboardMode = m_bRightDrag ? 1 : 0;
      // MoveItemTo handles items that have a time of their own and returns 0 for clips, which then
      // go to PasteClipAt.
      if (!MoveItemTo(point.x, point.y, m_nCopyRow))
        PasteClipAt(point);
    }
    if (m_pProjManager)
      m_pProjManager->PushUndoSnapshot();
  }
  m_bMoveDrag = m_bRightDrag = m_bTrimDrag = FALSE;
  m_rcDragFrame.SetRectEmpty();
  m_rcHitItem.SetRectEmpty();
  m_nHitRow = m_nHitItem = m_nHitKey = -1;
  m_nPressTime = 0;
}

// Moves the end of the hit item to the time under x. What that means depends on the kind: keys,
// captions and callouts get a new duration, a video clip is trimmed by the manager, and a cursor
// effect ends where the next one begins.
void CTimelineDlg::TrimItem(int x, int row) {
  TrackItem *track = TrackOfRow(row);
  if (!track || (m_nHitItem < 0 && m_nHitKey < 0))
    return;
  CQorProjManager &manager = *m_pProjManager;
  // The reverse of ClipItemRect: 400 pixels from the track's left edge at zoom 2, content width
  // 800 and length 20000 are 400 / 2 / 800 * 20000 = 5000. The offset is zero or negative, so its
  // absolute value is the distance scrolled.
  int64_t t = static_cast<int64_t>(
      (x - m_rcTrack.left + std::abs(m_nHOffset)) / m_fZoom /
      static_cast<double>(m_nContentWidth64) * m_nLength);
  t = std::min(t, manager.GetTimelineDuration());
  const int8_t kind = m_rows[row].kind;
  // The maximum keeps -1, which stands for a hit on a key, from becoming a huge unsigned index.
  const size_t item = static_cast<size_t>(std::max(m_nHitItem, 0));
  if (m_nHitKey >= 0) {
    const int entry = manager.FindZoomPanEntryIndex(row - 2);
    if (entry >= 0 && entry < static_cast<int>(manager.m_zoomPans.size()) &&
        m_nHitKey < static_cast<int>(manager.m_zoomPans[entry].keys.size())) {
      ZoomPanKey &key = manager.m_zoomPans[entry].keys[m_nHitKey].record;
      // An end dragged before the start gives a duration of 0, not a negative one. Captions and
      // callouts below do the same.
      key.SetDuration(std::max<int64_t>(0, t - key.Start()));
    }
  } else if (kind == kTrackVideo) {
    if (manager.TrimClip(row - 2, m_nHitItem, t)) {
      // A trimmed clip changes the length of the timeline, and with it the scale of the rows, so
      // length, scale and widths are renewed before the items are built.
      manager.UpdateTimelineLength();
      UpdateScale();
      UpdateRowWidths();
      RebuildRowItems(row);
      OnRedrawSelectedRow(0, 0);
      UpdateHorizontalRange();
    }
  } else if (kind == kTrackCaption && item < manager.m_captions.size()) {
    CaptionRecord &c = manager.m_captions[item].record;
    c.SetDuration(std::max<int64_t>(0, t - c.Start()));
  } else if (kind == kTrackCallout && item < manager.m_callouts.size()) {
    CalloutRecord &c = manager.m_callouts[item].record;
    c.SetDuration(std::max<int64_t>(0, t - c.Start()));
  } else if (kind == kTrackCursorEffect && item + 1 < manager.m_cursorEffects.size()) {
    // The dragged effect lasts until the next one starts: only the next
    // effect's start moves, and it stays between its neighbours.
    const int64_t low = manager.m_cursorEffects[item].record.Start();
    const int64_t high = item + 2 < manager.m_cursorEffects.size()
                             ? manager.m_cursorEffects[item + 2].record.Start()
                             : t;
    // With starts 0, 300 and 800 and the end of the first effect dragged to 900, the second start
    // becomes 800 and so does not pass the third. If there is no third, the limit is the dragged
    // time itself. The inner maximum keeps the clamp's limits in order.
    manager.m_cursorEffects[item + 1].record.SetStart(
        std::clamp(t, low, std::max(low, high)));
  }
  CRect area = m_rows[row].rect;
  area.OffsetRect(0, m_nVOffset);
  InvalidateRect(&area, FALSE);
}

// Moves a key or decoration in time within its row. The vertical position is not used, so the item
// cannot change rows this way. It returns 0 when nothing was moved, as for an ordinary clip, and
// EndDrag goes on to paste.
int CTimelineDlg::MoveItemTo(int x, int, int row) {
  TrackItem *track = TrackOfRow(row);
  if (!track || (m_nHitItem < 0 && m_nHitKey < 0))
    return 0;
  CQorProjManager &manager = *m_pProjManager;
  int64_t t = static_cast<int64_t>(
      (x - m_rcTrack.left + std::abs(m_nHOffset)) / m_fZoom /
      static_cast<double>(m_nContentWidth64) * m_nLength);
  t = std::min(t, manager.GetTimelineDuration());
  auto moveItem = [&](auto &list, int &index) {
    if (index < 0 || index >= static_cast<int>(list.size()))
      return false;
    const int64_t start = StartOf(list[index]);
    // Shifts by the distance dragged instead of jumping to the pointer: an item at 1000 pressed at
    // 1200 and dropped at 1700 starts at 1500. Without a press time the item starts at the drop
    // time.
    const int64_t moved = m_nPressTime > 0 ? start + (t - m_nPressTime) : t;
    MoveStart(list[index], std::max<int64_t>(0, moved));
    // The lists stay sorted by start, and index is changed to the item's new place.
    ResortList(list, index);
    return true;
  };
  bool done = false;
  const int8_t kind = m_rows[row].kind;
  int index = m_nHitItem;
  if (kind == kTrackVideo) {
    const int entry = manager.FindZoomPanEntryIndex(row - 2);
    if (m_nHitKey >= 0 && entry >= 0 &&
        entry < static_cast<int>(manager.m_zoomPans.size())) {
      // A copy, because moveItem changes it: the test below still needs the old index to see
      // whether the moved key was the selected one.
      int key = m_nHitKey;
      done = moveItem(manager.m_zoomPans[entry].keys, key);
      if (done && manager.m_currentZoomPan == m_nHitKey)
        manager.m_currentZoomPan = key;
    }
  } else if (kind == kTrackCaption) {
    done = moveItem(manager.m_captions, index);
    // If the moved caption was the selected one, the selection follows it to its new index. The
    // other kinds below do likewise.
    if (done && manager.m_selectedCaption == m_nHitItem)
      manager.m_selectedCaption = index;
  } else if (kind == kTrackCallout) {
    done = moveItem(manager.m_callouts, index);
    if (done && manager.m_selectedCallout == m_nHitItem)
      manager.m_selectedCallout = index;
  } else if (kind == kTrackCursorEffect) {
    done = moveItem(manager.m_cursorEffects, index);
    if (done && manager.m_selectedCursorEffect == m_nHitItem)
      manager.m_selectedCursorEffect = index;
  } else if (kind == kTrackQuiz) {
    done = moveItem(manager.m_quizzes, index);
    if (done && manager.m_selectedQuiz == m_nHitItem)
      manager.m_selectedQuiz = index;
  }
  if (!done)
    return 0;
  CRect area = m_rows[row].rect;
  area.OffsetRect(0, m_nVOffset);
  InvalidateRect(&area, FALSE);
  return 1;
}

// ---- Clip ranges and clip moves ----

int CTimelineDlg::InsertClipRange(int sourceRow, int sourceItem, int64_t start,
                                  int64_t end, int targetRow, int targetIndex) {
  // Inserts a part of one clip as a new clip into a track, then selects it. The range is passed to
  // the manager, and the pane follows with length, scale and row items.
  if (!IsTrackRow(sourceRow) || sourceItem < 0 || !IsTrackRow(targetRow))
    return 0;
  // Takes the -1 of InsertIndexAt as a request to append.
  if (targetIndex < 0)
    targetIndex = m_rows[targetRow].itemCount;
  ClipItem *made = m_pProjManager->InsertClipRange(sourceRow - 2, sourceItem, start, end,
                                                   targetRow - 2, targetIndex);
  if (!made)
    return 0;
  m_pProjManager->UpdateTimelineLength();
  UpdateScale();
  // The thumbnail must be there before the row is rebuilt, since the items take their picture from
  // it.
  if (m_rows[targetRow].kind == kTrackVideo)
    m_pProjManager->LoadClipThumbnail(*made);
  RebuildRowItems(targetRow);
  // Pane and manager selection are both set before SelectCurrentClipRange, which reads the two
  // together.
  m_nSelRow = targetRow;
  m_nSelItem = targetIndex;
  m_pProjManager->m_currentTrack = targetRow - 2;
  m_pProjManager->m_currentClip = targetIndex;
  SelectCurrentClipRange();
  Invalidate(FALSE);
  return 1;
}

int CTimelineDlg::PasteRangeAt(CPoint point, int64_t start, int64_t end) {
  const int row = RowAtPoint(point);
  if (!IsTrackRow(row))
    return 0;
  // The source is the row and item stored by BeginDrag; the target comes from the point.
  return InsertClipRange(m_nCopyRow, m_nCopyItem, start, end, row,
                         InsertIndexAt(row, point));
}

// Moves or copies a whole clip to a place in the same or another track. targetIndex counts places
// before the removal, as InsertIndexAt gives them. It returns 0 if a row or index is not valid,
// the clip would stay where it is, or the manager refuses.
int CTimelineDlg::MoveClipTo(int sourceRow, int sourceItem, int targetRow,
                             int targetIndex, BOOL copy) {
  TrackItem *source = TrackOfRow(sourceRow);
  TrackItem *target = TrackOfRow(targetRow);
  if (!source || !target || sourceItem < 0 ||
      sourceItem >= static_cast<int>(source->clips.size()))
    return 0;
  // The size itself is allowed and means behind the last clip.
  targetIndex = std::clamp<int>(targetIndex, 0, static_cast<int>(target->clips.size()));
  if (!copy && sourceRow == targetRow) {
    // Before itself or before its neighbour: the same place.
    if (targetIndex == sourceItem || targetIndex == sourceItem + 1)
      return 0;
    // The clip leaves its place first: the places after it move down.
    if (targetIndex > sourceItem)
      --targetIndex;
  }
  // For clip 1 dropped before clip 4 of the same track the index passed here is 3, because clips 2
  // and 3 have moved down by one once clip 1 is gone. A copy leaves the source in place and needs
  // no such correction.
  if (!m_pProjManager->MoveClip(sourceRow - 2, sourceItem, targetRow - 2,
                                targetIndex, copy))
    return 0;
  m_pProjManager->UpdateTimelineLength();
  UpdateScale();
  CRect area = m_rows[sourceRow].rect;
  area.right = m_rcTrack.right;
  area.OffsetRect(0, m_nVOffset);
  InvalidateRect(&area, FALSE);
  // Both rows are built again because the source may have lost a clip and the target has gained
  // one; within one track this is the same row twice.
  RebuildRowItems(sourceRow);
  RebuildRowItems(targetRow);
  m_nSelRow = targetRow;
  // Uses the corrected index, so the selection lands on the moved clip.
  m_nSelItem = targetIndex;
  m_pProjManager->m_currentTrack = m_nSelRow - 2;
  m_pProjManager->m_currentClip = m_nSelItem;
  SelectCurrentClipRange();
  Invalidate(FALSE);
  return 1;
}

// Drops the stored source clip at the point. Source and target rows must be of the same kind, so a
// sound clip cannot land in a video row.
int CTimelineDlg::DropClipAt(CPoint point, BOOL copy) {
  const int row = RowAtPoint(point);
  if (!IsTrackRow(row) || !IsTrackRow(m_nCopyRow) ||
      m_rows[row].kind != m_rows[m_nCopyRow].kind)
    return 0;
  int index = InsertIndexAt(row, point);
  if (index < 0)
    index = m_rows[row].itemCount;
  return MoveClipTo(m_nCopyRow, m_nCopyItem, row, index, copy);
}

// The listed codes store an undo snapshot; any other code, such as 1, 3 or 8, is ignored.
void CTimelineDlg::SnapshotAfterEdit(int code) {
  switch (code) {
  case 0:
  case 2:
  case 4:
  case 5:
  case 6:
  case 7:
  case 9:
    if (m_pProjManager)
      m_pProjManager->PushUndoSnapshot();
    break;
  default:
    break;
  }
}

int CTimelineDlg::PasteClipAt(CPoint point) {
  TrackItem *source = TrackOfRow(m_nCopyRow);
  // The stored source may be a key's index or be out of date after an edit, so it is checked
  // against the track's clips again.
  if (!source || m_nCopyItem < 0 ||
      m_nCopyItem >= static_cast<int>(source->clips.size()))
    return 0;
  const ClipRecord &clip = source->clips[m_nCopyItem].record;
  const int64_t clipEnd = AddTimes(clip.Start(), clip.Duration());
  // True if the marks belong to the source clip, lie within it and leave out some of it. For a
  // clip from 0 to 100, marks at 20 and 60 count as a part; marks at 0 and 100, as
  // SelectCurrentClipRange sets them, mean the whole clip.
  const bool part = m_nMarkRow == m_nCopyRow && m_nMarkItem == m_nCopyItem &&
                    m_nStartTime >= clip.Start() && m_nEndTime <= clipEnd &&
                    m_nStartTime < m_nEndTime &&
                    (m_nStartTime > clip.Start() || m_nEndTime < clipEnd);
  // Only a copy can take the marked part; a move takes the whole clip, whatever the marks say.
  if (m_nClipboardMode == 1 && part)
    return PasteRangeAt(point, m_nStartTime, m_nEndTime);
  return DropClipAt(point, m_nClipboardMode == 1);
}
