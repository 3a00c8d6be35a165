/*
 * Paints and drives a timeline pane made of a toolbar row, a time row and one row for each layer
 * of the current document. The first two rows are fixed, and row n from 2 up stands for layer n -
 * 2; SyncLayerRows restores that match when the document or its layer count changes. UpdateScale
 * keeps the content width at zoom 1, and the time and pixel conversions add zoom and scrolling. A
 * click updates the selection or the current time, invalidates what changed and tells the
 * registered views, whose broadcasts also come back here through the message map. With m_bClipRows
 * set, painting and row syncing take another path.
 */
#include "Vidmeld/Views/TimelineDlg.h"

#include "Platform/Window/WinUserDefs.h"
#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "ReUse/GdiDrawing/BitmapPixels.h"
#include "ReUse/GdiDrawing/ShapeMaker.h"
#include "ReUse/GdiDrawing/ShapePainter.h"
#include "ReUse/GdiplusDrawing/ButtonPicture.h"
#include "ReUse/GdiplusDrawing/ResourceImage.h"
#include "ReUse/Guid.h"
#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "Vidmeld/ImageEditor/BlendingOptionsDlg.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Panels/AudioEdit_NewDlg.h"
#include "Vidmeld/Panels/VideoConfigDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Views/RenameDlg.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>
#include <cstring>

namespace {

// Identifies the hover poll in OnTimer, which also serves kClipDragTimer and kGuideLineTimer, so
// the three numbers must stay different.
constexpr UINT_PTR kTimelineHoverTimer = 200;
constexpr UINT kTimelineHoverDelay = 80;
// Slots 0 to 13. Slot 0 has no picture: its command belongs to the menu cell in the header column,
// so the loops over the toolbar start at 1.
constexpr int kToolbarCount = 14;
// The eye shares the picture arrays with the toolbar and sits at the first index after its slots.
// If the toolbar grows, this index has to move too.
constexpr int kEyeSlot = 14;

// The pictures of toolbar slots 1 to 13.
constexpr UINT kToolbarPictures[13] = {
    IDP_TL_CUT,      IDP_TL_DELETE,  IDP_TL_COPY,  IDP_TL_PASTE, IDP_TL_SPLIT,
    IDP_TL_START,    IDP_TL_END,     IDP_TL_UNDO,  IDP_TL_REDO,  IDP_TL_MARKER,
    IDP_TL_SETTINGS, IDP_TL_ZOOMOUT, IDP_TL_ZOOMIN};

// A COLORREF holds no opacity, so 255 is put in for a solid colour.
Gdiplus::Color Argb(COLORREF c) {
  return Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c));
}

void FillVerticalGradient(Gdiplus::Graphics &g, const CRect &r, COLORREF top,
                          COLORREF bottom) {
  if (r.IsRectEmpty())
    return;
  // The gradient runs from one pixel above the box to one pixel below it. A GDI+ gradient brush
  // repeats beyond its end points, so ending exactly on the edge could give the border row the
  // colour of the opposite end.
  Gdiplus::LinearGradientBrush brush(Gdiplus::Point(r.left, r.top - 1),
                                     Gdiplus::Point(r.left, r.bottom + 1),
                                     Argb(top), Argb(bottom));
  g.FillRectangle(&brush, r.left, r.top, r.Width(), r.Height());
}

// A box in one colour: the pixels of a rectangle drawn with pen and brush
// of that colour, through one fill.
void FillBox(CDC *dc, COLORREF colour, CRect box) {
  // The box is a copy, so it can be put in order without touching the caller's rectangle. FillRect
  // needs left below right and top below bottom, and leaves out the right and bottom edges.
  box.NormalizeRect();
  CBrush brush(colour);
  dc->FillRect(&box, &brush);
}

// Uses whatever pen is selected in the DC. LineTo stops one pixel short, so the point x2, y2
// itself is not drawn.
void DrawLine(CDC *dc, int x1, int y1, int x2, int y2) {
  dc->MoveTo(x1, y1);
  dc->LineTo(x2, y2);
}

} // namespace

// The kMsg entries receive the managers' broadcasts to the views. Messages that need the same
// reaction share a handler: a repaint and a layer selection both only check whether the rows still
// fit the document.
BEGIN_MESSAGE_MAP(CTimelineDlg, CDialog)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_DESTROY()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_TIMER()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
ON_MESSAGE(kMsgLayerAdded, OnLayerAdded)
ON_MESSAGE(kMsgRepaintRect, OnLayersChanged)
ON_MESSAGE(kMsgLayerSelected, OnLayersChanged)
ON_MESSAGE(kMsgSelectionCommitted, OnIgnored)
ON_MESSAGE(kMsgDecorChanged, OnDecorationsChanged)
ON_MESSAGE(kMsgRedrawSelectedRow, OnRedrawSelectedRow)
ON_MESSAGE(kMsgSplitAtTime, OnSplitMessage)
ON_MESSAGE(kMsgPlayPosition, OnPlayheadMessage)
ON_MESSAGE(kMsgMarkerAdded, OnMarkerAdded)
ON_MESSAGE(kMsgShowCurrentMarker, OnMarkerErase)
ON_MESSAGE(kMsgMarkerIdle, OnMarkerIdle)
ON_MESSAGE(kMsgMarkerSelected, OnMarkerShown)
ON_MESSAGE(kMsgLayerRedraw, OnRedrawLayerRow)
ON_MESSAGE(WM_USER + 9001, OnRedrawSelectedRow)
END_MESSAGE_MAP()

CTimelineDlg::CTimelineDlg(CWnd *parent) : CDialog(IDD_TIMELINE, parent) {
  // These pens are made once and live as long as the dialog. A DC that selects one must get its
  // old pen back before it is released.
  m_penLight.CreatePen(PS_SOLID, 1, RGB(166, 166, 166));
  m_penTick.CreatePen(PS_SOLID, 1, RGB(102, 102, 102));
  m_penBright.CreatePen(PS_SOLID, 1, RGB(230, 230, 230));
  m_penDrag.CreatePen(PS_SOLID, 1, RGB(8, 28, 28));
  m_penPlayhead.CreatePen(PS_SOLID, 1, RGB(200, 200, 255));
  m_penBlack.CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  m_fontRuler.CreateFont(8, 8, 0, 0, 400, FALSE, FALSE, FALSE, ANSI_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                         DEFAULT_QUALITY, FF_SWISS, "MS Serif");
}

CTimelineDlg::~CTimelineDlg() {
  // 30 is the length of both picture arrays. Slots that were not loaded hold null, which delete
  // accepts.
  for (int i = 0; i < 30; ++i) {
    delete m_pImages[i];
    delete m_pImagesHidden[i];
  }
  // The item arrays are owned by the dialog, not by the row records, so each place that drops a
  // row for good has to free its array first.
  for (TimelineRow &row : m_rows)
    delete[] row.items;
}

// The manager used for registering this window and for broadcasting layer changes. It is null when
// there is no application object, so callers test it.
CQorProjManager *CTimelineDlg::AppManager() const {
  CQorEditorApp *app = QorApp();
  return app ? &app->m_projManager : nullptr;
}

CVidmeldProjMan *CTimelineDlg::Doc() const { return g_pCurVidmeldProjMan; }

// Turns a row into a layer index, or -1 for a fixed row, a row past the last layer, or no
// document. A result of 0 or more therefore also proves that Doc() is not null, and callers rely
// on that. Row 4 gives layer 2 if the document has at least three layers.
int CTimelineDlg::LayerOfRow(int row) const {
  CVidmeldProjMan *doc = Doc();
  if (!doc || !IsLayerRow(row) || row - 2 >= doc->LayerCount())
    return -1;
  return row - 2;
}

// ---- Construction and layout ----

BOOL CTimelineDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_hCurSizeAll = ::LoadCursor(nullptr, IDC_SIZEALL);
  m_hCurArrow = ::LoadCursor(nullptr, IDC_ARROW);
  m_hCurSizeWE = ::LoadCursor(nullptr, IDC_SIZEWE);
  LoadToolbarImages();
  // Must come before the rows are made, because their rectangles are built from the top, header
  // and track areas computed here.
  LayoutPane();
  const int h = static_cast<int>(m_fRowHeight);
  TimelineRow row0;
  row0.kind = 0;
  row0.unlocked = 1;
  row0.rect.SetRect(m_rcHeader.right, m_rcTop.bottom, m_rcTop.right,
                    m_rcTop.bottom + h);
  TimelineRow row1;
  row1.kind = 1;
  row1.unlocked = 1;
  row1.rect.SetRect(row0.rect.left, row0.rect.bottom,
                    m_rcClient.right - m_nVBarWidth, row0.rect.bottom + h);
  // Both fixed rows go in together and ClearLayerRows stops at two, so a list that is not empty
  // can be taken to have row 1.
  m_rows.push_back(row0);
  m_rows.push_back(row1);
  m_rcVBar.SetRect(m_rcTrack.right, row1.rect.top, m_rcClient.right,
                   m_rcTrack.bottom);
  // The playhead handle hangs 4 pixels below the top of the time row.
  m_nHandleTop = row1.rect.top + 4;
  // Needs both fixed rows in place, since each layer row is positioned under the row before it.
  BuildLayerRows();
  // From here on the window receives the manager's broadcasts. OnDestroy takes it off the list
  // again, so no message goes to a dead window handle.
  if (CQorProjManager *manager = AppManager())
    manager->AddView(GetSafeHwnd());
  GetClientRect(&m_rcClient);
  if (m_strProgramFolder.IsEmpty() && QorApp())
    m_strProgramFolder = QorApp()->m_strProgramFolder;
  // The line number in the tips file is the toolbar slot it describes, as UpdateHover uses the
  // slot as index into m_arrTips. The program folder has to be filled in first because the path is
  // built from it.
  ReadEncryptedTextLines(m_strProgramFolder + "\\Datas\\tips\\tmltips.dat",
                         "\r\n", m_arrTips);
  // Replaces the provisional right edge of row 1 with one that follows from the timeline's length.
  UpdateScale();
  return TRUE;
}

void CTimelineDlg::OnDestroy() {
  if (CQorProjManager *manager = AppManager())
    manager->RemoveView(GetSafeHwnd());
  // A value of -1 in either timer member means that no timer is running. Resetting it here keeps
  // that true after the kill.
  if (m_nHoverTimer != -1) {
    KillTimer(m_nHoverTimer);
    m_nHoverTimer = -1;
  }
  if (m_nGuideTimer != -1) {
    KillTimer(kGuideLineTimer);
    m_nGuideTimer = -1;
  }
  CDialog::OnDestroy();
}

void CTimelineDlg::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  LayoutPane();
}

// Works out the fixed areas from the client size: a strip 10 pixels high, a header column 33 wide,
// and the track between the header and the vertical bar, ending 16 above the bottom. Then it moves
// what depends on them.
void CTimelineDlg::LayoutPane() {
  CRect client;
  GetClientRect(&client);
  m_rcClient = client;
  const CRect prevTop = m_rcTop, prevVBar = m_rcVBar;
  m_rcTop.SetRect(client.left, 0, client.right, 10);
  m_rcHeader.SetRect(client.left, 10, client.left + 33, client.bottom);
  m_rcTrack.SetRect(m_rcHeader.right, 10, client.right - m_nVBarWidth,
                    client.bottom - 16);
  // The change since the last layout, taken from the old top strip saved above. The row edges are
  // shifted by it rather than rebuilt, so rows keep their vertical places.
  const int dx = m_rcTop.right - prevTop.right,
            dy = m_rcTop.bottom - prevTop.bottom;
  for (TimelineRow &row : m_rows) {
    row.rect.right += dx;
    row.rect.bottom += dy;
  }
  if (!m_rows.empty()) {
    m_rcVBar.SetRect(m_rcTrack.right, m_rows[1].rect.top, m_rcTrack.right,
                     m_rcTrack.bottom);
    // The toolbar does not depend on the pane's width, so it is laid out once, by the first pass
    // that finds the rows in place.
    if (m_rcToolbar.empty())
      LayoutToolbar(m_rows[0].rect);
  }
  // Two minutes fill the track at zoom 1. A track 960 pixels wide gives 960 / 120 = 8 pixels per
  // second.
  m_fPixelsPerSecond =
      static_cast<float>(m_rcTrack.Width() * 1.0 / (120000 * 1.0 / 1000));
  UpdateScale();
  InvalidateRect(&prevVBar, TRUE);
}

// Places square buttons from left to right, with wider gaps after some slots to form groups, and
// fits the zoom bar in after slot 12. With a row height of 32 and m = 3 the side is 20: slot 0
// spans 6 to 26, and after the extra gap slot 1 starts at 38.
void CTimelineDlg::LayoutToolbar(CRect row0) {
  const int m = 3, s = static_cast<int>(m_fRowHeight) - 4 * m;
  const int top = row0.top;
  m_rcToolbar.assign(kToolbarCount, CRect());
  int x = 2 * m;
  for (int i = 0; i < kToolbarCount; ++i) {
    if (i == 13)
      x += 100 + 4 * m;
    m_rcToolbar[i].SetRect(x, top + m, x + s, top + m + s);
    x += s + 2 * m;
    if (i == 0 || i == 5 || i == 7 || i == 9 || i == 10)
      x += 2 * m;
    if (i == 11)
      x += 100 * m;
    if (i == 12) {
      m_rcZoom.left = x + 2 * m;
      m_rcZoom.right = m_rcZoom.left + 100;
    }
  }
  // The bar is 10 high and centred in the row, which leaves room for a knob of the same height.
  m_rcZoom.top = top + row0.Height() / 2 - 5;
  m_rcZoom.bottom = m_rcZoom.top + 10;
}

void CTimelineDlg::LoadToolbarImages() {
  for (int i = 0; i < 13; ++i) {
    Gdiplus::Image *image = nullptr;
    // A picture that fails to load leaves its slot as it was, and the old image is freed only once
    // there is a new one.
    if (LoadResourceImage(kToolbarPictures[i], "PNG", &image)) {
      delete m_pImages[i + 1];
      m_pImages[i + 1] = image;
    }
  }
  Gdiplus::Image *eye = nullptr;
  if (!LoadResourceImage(IDP_TL_EYE, "PNG", &eye) || !eye)
    return;
  // Scales the eye down to 10 by 10 once, with the costly filter, so painting a row of eyes does
  // not have to scale each time. Each call gives a new bitmap owned by the caller.
  auto thumbnail = [eye] {
    auto *bitmap = new Gdiplus::Bitmap(10, 10, PixelFormat32bppARGB);
    Gdiplus::Graphics g(bitmap);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    g.DrawImage(eye, 0, 0, 10, 10);
    return bitmap;
  };
  delete m_pImages[kEyeSlot];
  m_pImages[kEyeSlot] = thumbnail();
  // A second bitmap of its own, because the brightness change is made on the pixels and would
  // otherwise also alter the picture for visible layers.
  Gdiplus::Bitmap *hidden = thumbnail();
  AdjustBitmapBrightness(hidden, 80, 0, 255);
  delete m_pImagesHidden[kEyeSlot];
  m_pImagesHidden[kEyeSlot] = hidden;
  // Can only go after both thumbnails, which are drawn from it.
  delete eye;
}

// Adds a row for each layer without removing old ones, so a rebuild has to call ClearLayerRows
// first. Returns 0 when there is no document.
int CTimelineDlg::BuildLayerRows() {
  CVidmeldProjMan *doc = Doc();
  // Remembered even when null: SyncLayerRows then finds a null document with no layer rows already
  // in step and does not rebuild again.
  m_pRowsDoc = doc;
  if (!doc)
    return 0;
  for (int i = 0; i < doc->LayerCount(); ++i)
    InsertLayerRow(i + 2);
  UpdateVerticalRange();
  return 1;
}

// Puts a row in at index a, directly under row a - 1, and moves the later ones down by one row
// height. An index equal to the row count appends; one below 2 or beyond the end is refused. The
// layer must already be in the document, as the row's kind is read from it.
void CTimelineDlg::InsertLayerRow(int a) {
  CVidmeldProjMan *doc = Doc();
  ImageLayer *layer = doc ? doc->GetLayer(a - 2) : nullptr;
  if (a < 2 || a > static_cast<int>(m_rows.size()))
    return;
  TimelineRow row;
  row.kind = static_cast<int8_t>(layer ? layer->nKind : 0);
  row.unlocked = 1;
  // Copied, not referenced: the insertion below may move the vector's storage.
  const CRect above = m_rows[a - 1].rect;
  const int h = static_cast<int>(m_fRowHeight);
  row.rect.SetRect(above.left, above.bottom, above.right, above.bottom + h);
  m_rows.insert(m_rows.begin() + a, row);
  for (size_t i = a + 1; i < m_rows.size(); ++i)
    m_rows[i].rect.OffsetRect(0, h);
  m_nRowsHeight += h;
}

// Drops the layer rows and keeps the two fixed ones. The height goes back to 0 because
// InsertLayerRow adds to it for each new row.
void CTimelineDlg::ClearLayerRows() {
  while (m_rows.size() > 2) {
    delete[] m_rows.back().items;
    m_rows.pop_back();
  }
  m_nRowsHeight = 0;
}

// Rebuilds the layer rows if the document is another one or its layer count differs, and returns
// TRUE if it did. A change that keeps both, such as a new name or order, is not noticed here. Clip
// rows are left alone, since they do not stand for layers.
BOOL CTimelineDlg::SyncLayerRows() {
  if (m_rows.size() < 2 || m_bClipRows)
    return FALSE;
  CVidmeldProjMan *doc = Doc();
  const int count = doc ? doc->LayerCount() : 0;
  if (doc == m_pRowsDoc && static_cast<int>(m_rows.size()) - 2 == count)
    return FALSE;
  ClearLayerRows();
  BuildLayerRows();
  // A selection that now points past the last row is dropped, so later code does not index outside
  // the list.
  if (m_nSelRow >= static_cast<int>(m_rows.size()))
    m_nSelRow = -1;
  return TRUE;
}

// Converts the row heights from pixels to scroll lines and returns the bar to the top. With 96
// pixels of rows and a line of 16, the limit is 96 / 16 + 1 = 7. Call it after m_nRowsHeight has
// been updated.
void CTimelineDlg::UpdateVerticalRange() {
  m_vBar.m_nLimit = static_cast<int>(m_nRowsHeight / m_fVLine) + 1;
  m_vBar.m_nPos = 0;
  if (m_rows.size() > 1)
    m_vBar.m_nPage =
        static_cast<int>((m_rcTrack.bottom - m_rows[1].rect.bottom) / m_fVLine);
  if (m_vBar.GetSafeHwnd())
    m_vBar.UpdateThumbPosition();
}

// Derives the content width at zoom 1 from the timeline's length in milliseconds. An absent or
// empty timeline counts as 120000. At 8 pixels per second, 60000 ms give 480 pixels.
int CTimelineDlg::UpdateScale() {
  int64_t length = m_pProjManager ? m_pProjManager->GetTimelineLength() : 0;
  if (length <= 0)
    length = 120000;
  m_nLength = length;
  int64_t width =
      static_cast<int64_t>(m_fPixelsPerSecond * length * 1.0 / 1000.0);
  // Falls back to the track width and finally to 1, so the conversions that divide by the width
  // have something above zero.
  if (width <= 0)
    width = m_rcTrack.Width();
  if (width <= 0)
    width = 1;
  m_nContentWidth64 = width;
  m_nContentWidth = static_cast<int>(width);
  if (m_rows.size() > 1)
    m_rows[1].rect.right = m_rows[1].rect.left + m_nContentWidth;
  return m_nContentWidth;
}

// Turns a client x into milliseconds. With the track starting at 33, no scrolling, zoom 1, a width
// of 960 and a length of 120000, x = 153 gives 120 / 960 * 120000 = 15000.
int64_t CTimelineDlg::TimeAtX(int x) const {
  const double width =
      m_nContentWidth64 > 0 ? static_cast<double>(m_nContentWidth64) : 1.0;
  return static_cast<int64_t>(
      (std::abs(m_nHOffset) + (x - m_rcTrack.left) * 1.0 / m_fZoom) / width *
      m_nLength);
}

// Turns milliseconds into a client x, including zoom and scroll offset. In the setting of the
// example at TimeAtX, 15000 ms give 33 + 120 = 153. The result may lie outside the track, so
// callers clip or clamp it where that matters.
int CTimelineDlg::XAtTime(int64_t t) const {
  return m_rcTrack.left +
         static_cast<int>(m_fZoom * (static_cast<double>(t) / m_nLength) *
                          m_nContentWidth64) +
         m_nHOffset;
}

// The part of the header column beside the time row, standing in for toolbar slot 0. Before the
// rows exist it is empty, and an empty rectangle contains no point, so hit tests simply fail.
CRect CTimelineDlg::MenuCell() const {
  if (m_rows.size() < 2)
    return CRect();
  return CRect(m_rcHeader.left, m_rows[1].rect.top, m_rcTrack.left - 5,
               m_rows[1].rect.bottom);
}

// The 10 by 10 eye in the header column, following the vertical scroll. Painting and clicking both
// use it, so the picture and its active area stay together. The row must be a valid index.
CRect CTimelineDlg::EyeBox(int row) const {
  const CRect &r = m_rows[row].rect;
  const int top = r.top + m_nVOffset, bottom = r.bottom + m_nVOffset;
  const int x = (m_rcHeader.left + m_rcTrack.left) / 2 - 10,
            y = (top + bottom) / 2 - 10;
  return CRect(x, y, x + 10, y + 10);
}

// ---- Painting ----

BOOL CTimelineDlg::OnEraseBkgnd(CDC *) { return TRUE; }

// The background erase is suppressed, so the fills here have to cover the whole client area
// themselves. Later steps draw over earlier ones: areas, fixed rows, layer rows, header column and
// finally the toolbar on top of row 0.
void CTimelineDlg::OnPaint() {
  CPaintDC dc(this);
  if (m_bClipRows) {
    PaintClipPane(&dc);
    return;
  }
  // Catches layer changes that arrived without a broadcast, so the rows drawn below match the
  // document.
  SyncLayerRows();
  UpdateScale();
  // The paint covers the playhead line: the next position draws it anew.
  m_ptPlayhead = CPoint(0, 0);
  // The top, header and track fills cover their parts of the client: the
  // client's own colour goes only where they do not.
  const int unclipped = dc.SaveDC();
  for (const CRect *covered : {&m_rcTop, &m_rcHeader, &m_rcTrack})
    dc.ExcludeClipRect(covered);
  FillBox(&dc, m_clrClient, m_rcClient);
  dc.RestoreDC(unclipped);
  FillBox(&dc, m_clrTop, m_rcTop);
  FillBox(&dc, m_clrHeader, m_rcHeader);
  FillBox(&dc, m_clrTrack, m_rcTrack);
  // Stops at two because kind means something else further down: a layer row carries the kind of
  // its layer, and a 0 or 1 there must not be painted as a fixed row.
  for (size_t i = 0; i < m_rows.size() && i < 2; ++i) {
    if (m_rows[i].kind == 0) {
      FillBox(&dc, m_clrFixed, m_rows[i].rect);
    } else if (m_rows[i].kind == 1) {
      PaintTimeRow(&dc);
    }
  }
  PaintLayerRows(&dc);
  PaintHeaderColumn(&dc);
  PaintToolbar(&dc);
}

// Also called by DrawPlayhead outside a paint, where repainting this row is what removes the old
// handle. The clip region keeps the scrolled content off the header column.
void CTimelineDlg::PaintTimeRow(CDC *dc) {
  if (m_rows.size() < 2)
    return;
  const int saved = dc->SaveDC();
  dc->IntersectClipRect(m_rcTrack.left, m_rows[1].rect.top, m_rcTrack.right,
                        m_rows[1].rect.bottom);
  CRect r = m_rows[1].rect;
  r.OffsetRect(m_nHOffset, 0);
  // Content that ends before the track does is stretched to the track's edge, so no gap in the
  // track colour shows to its right.
  if (r.right <= m_rcTrack.right)
    r.right = m_rcTrack.right - 1;
  FillBox(dc, m_clrFixed, r);
  DrawLine(dc, 0, m_rows[1].rect.bottom - 1, r.right,
           m_rows[1].rect.bottom - 1);
  // Clip rows keep their ruler under the moving handle.
  if (m_bClipRows && m_pProjManager) {
    TimelineItem *timeline = m_pProjManager->GetCurrentTimeline();
    PaintRuler(dc, m_nLength, m_fZoom,
               timeline ? timeline->record.FramesPerSecond() : 0);
  }
  dc->RestoreDC(saved);
}

void CTimelineDlg::PaintLayerRows(CDC *dc) {
  CVidmeldProjMan *doc = Doc();
  if (!doc || !m_pProjManager ||
      m_pProjManager->GetTimelineSet().timelines.empty() || m_rows.size() < 2)
    return;
  Gdiplus::Graphics g(dc->GetSafeHdc());
  // The selected row in the skin's green, on which its light name reads.
  // Filled through GDI: the pixels of an opaque fill of the graphics.
  CBrush normal(RGB(100, 100, 100)), selected(RGB(70, 112, 27));
  // Rows scrolled upwards would run into the time row, so drawing of the fills and lines is
  // limited to the area below it.
  const CRect clip(0, m_rows[1].rect.bottom, m_rcTrack.right, m_rcTrack.bottom);
  CPen bright(PS_SOLID, 1, RGB(240, 240, 240));
  for (int i = 2; i < static_cast<int>(m_rows.size()); ++i) {
    ImageLayer *layer = doc->GetLayer(i - 2);
    if (!layer)
      break;
    CRect r = m_rows[i].rect;
    r.OffsetRect(0, m_nVOffset);
    // A row wholly outside the track area shows nothing.
    if (r.bottom <= clip.top || r.top >= clip.bottom)
      continue;
    CRect fill(r.left, r.top + 1, r.right, r.bottom - 1);
    if (fill.IntersectRect(&fill, &clip))
      dc->FillRect(&fill, i == m_nSelRow ? &selected : &normal);
    // The thumbnail is a square two pixels short of the row at top and bottom. A row 32 high gives
    // s = 28, with the name starting at left + 32.
    const int s = r.Height() - 4;
    if (s > 0) {
      Gdiplus::Bitmap thumb(s, s, PixelFormat32bppARGB);
      // The layer is made visible for a moment so that a hidden one still shows its content in the
      // thumbnail. The old value has to be put back straight afterwards, or painting would change
      // the document.
      const int32_t visible = layer->bVisible;
      layer->bVisible = 1;
      doc->DrawLayers(
          dc, &thumb, 0, 0, 0,
          Gdiplus::RectF(0, 0, static_cast<float>(s), static_cast<float>(s)),
          i - 2, 1);
      layer->bVisible = visible;
      g.DrawImage(&thumb, r.left + 2, r.top + 2, s, s);
    }
    CRect text(r.left + 2 + s + 2, r.top, r.right, r.bottom);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(240, 240, 240));
    dc->DrawText(CString(layer->pszName ? layer->pszName : ""), &text,
                 DT_LEFT | DT_TOP);
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(&clip);
    CPen *old = dc->SelectObject(&bright);
    DrawLine(dc, m_rcTrack.left, r.top + 1, m_rcTrack.right, r.top + 1);
    DrawLine(dc, m_rcTrack.left, r.bottom - 1, m_rcTrack.right, r.bottom - 1);
    dc->SelectObject(old);
    dc->RestoreDC(saved);
  }
}

// Draws the menu cell with its hover highlight and then one eye for each layer row. Without a
// timeline only the dividing line is drawn, and clip rows get no eyes.
void CTimelineDlg::PaintHeaderColumn(CDC *dc) {
  if (m_rows.size() < 2)
    return;
  const CRect &row1 = m_rows[1].rect;
  CPen *old = dc->SelectObject(&m_penBlack);
  DrawLine(dc, m_rcHeader.left, row1.bottom, row1.left, row1.bottom);
  dc->SelectObject(old);
  if (!m_pProjManager || m_pProjManager->GetTimelineSet().timelines.empty())
    return;
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(255, 255, 255));
  Gdiplus::Graphics g(dc->GetSafeHdc());
  const CRect cell = MenuCell();
  if (cell.PtInRect(m_ptHover))
    FillVerticalGradient(g, cell, RGB(80, 80, 80), RGB(200, 200, 200));
  old = dc->SelectObject(&m_penBlack);
  DrawLine(dc, cell.left, cell.top, cell.right, cell.top);
  dc->SelectObject(old);
  CCaptionGlyph glyph;
  glyph.m_clrGlyph = Gdiplus::Color(255, 119, 136, 153);
  HDC hdc = dc->GetSafeHdc();
  glyph.DrawMenuGlyph(&hdc, Gdiplus::Rect(cell.left + 10, cell.top,
                                          cell.Width() - 25, cell.Height()));

  CVidmeldProjMan *doc = Doc();
  if (!doc || m_bClipRows)
    return;
  // Keeps the eyes of rows that are scrolled up from covering the menu cell.
  g.SetClip(Gdiplus::Rect(m_rcHeader.left, row1.bottom + 1,
                          m_rcTrack.right - m_rcHeader.left,
                          m_rcTrack.bottom - row1.bottom - 1));
  Gdiplus::Pen frame(Gdiplus::Color(255, 180, 180, 180), 1.5f);
  for (int i = 2; i < static_cast<int>(m_rows.size()); ++i) {
    ImageLayer *layer = doc->GetLayer(i - 2);
    if (!layer)
      break;
    const CRect eye = EyeBox(i);
    // A hidden layer uses the second set of pictures, so the state shows without any other mark.
    DrawButtonPicture(
        g, layer->bVisible ? m_pImages[kEyeSlot] : m_pImagesHidden[kEyeSlot],
        Gdiplus::Rect(eye.left, eye.top, 10, 10), GetSafeHwnd(),
        "layer eye " + std::to_string(i - 2));
    g.DrawRectangle(&frame, eye.left, eye.top, 10, 10);
  }
  g.ResetClip();
}

void CTimelineDlg::DrawToolbarIcon(Gdiplus::Graphics &g, int index) {
  const CRect &r = m_rcToolbar[index];
  // The picture is inset by 4 on each side, so a button of 8 pixels or less has no room for one
  // and stays empty.
  if (r.Width() > 8 && r.Height() > 8)
    DrawButtonPicture(g, m_pImages[index],
                      Gdiplus::Rect(r.left + 4, r.top + 4, r.Width() - 8,
                                    r.Height() - 8),
                      GetSafeHwnd(), "toolbar button " + std::to_string(index));
}

// Draws buttons 1 to 4, the same ones OnToolbarClick tests, and then the zoom bar. Nothing is
// drawn until LayoutToolbar has filled the slots.
void CTimelineDlg::PaintToolbar(CDC *dc) {
  if (m_rcToolbar.size() < kToolbarCount)
    return;
  Gdiplus::Graphics g(dc->GetSafeHdc());
  g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
  for (int i = 1; i <= 4; ++i) {
    const CRect &r = m_rcToolbar[i];
    // The highlight is confined to a rounded shape. The region is a GDI object made anew for each
    // button and must be deleted in the same pass, or each paint would use up handles.
    HRGN rounded =
        ::CreateRoundRectRgn(r.left, r.top + 1, r.right, r.bottom, 6, 6);
    g.SetClip(rounded);
    if (r.PtInRect(m_ptHover))
      FillVerticalGradient(g, r, RGB(80, 80, 80), RGB(200, 200, 200));
    DrawToolbarIcon(g, i);
    g.ResetClip();
    ::DeleteObject(rounded);
  }
  FillVerticalGradient(g, m_rcZoom, RGB(80, 80, 80), RGB(104, 104, 104));
  const int knobTop = m_rcZoom.top + m_rcZoom.Height() / 2 - 5;
  // Each level moves the knob by a twentieth of the bar. With a bar of 100, level 10 puts it at
  // 50; level 19 would give 95, and the limit below brings it back to 90 so that it ends with the
  // bar.
  int knobLeft = m_rcZoom.left + m_rcZoom.Width() / 20 * m_nZoomLevel;
  if (knobLeft + 10 > m_rcZoom.right)
    knobLeft = m_rcZoom.right - 10;
  Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
  g.FillEllipse(&black, knobLeft, knobTop, 10, 10);
}

// ---- Mouse ----

void CTimelineDlg::OnMouseMove(UINT flags, CPoint point) {
  if (point.x < m_rcTrack.right)
    UpdateHover(point);
  CDialog::OnMouseMove(flags, point);
}

// Records the hover point, which the paint methods read to choose highlights, and invalidates just
// the cells the cursor entered or left. The poll timer is started because no mouse messages arrive
// once the cursor is outside the window.
void CTimelineDlg::UpdateHover(CPoint point) {
  const CPoint before = m_ptHover;
  m_ptHover = point;
  CQorEditorApp *app = QorApp();
  auto hot = [&](const CRect &r, int tip) {
    const BOOL was = r.PtInRect(before), now = r.PtInRect(point);
    if (now && m_nHoverTimer == -1)
      m_nHoverTimer =
          static_cast<int>(SetTimer(kTimelineHoverTimer, kTimelineHoverDelay, nullptr));
    // The tip appears on entering a cell, not on each move inside it. A tip index of -1 means
    // none, and the size check covers a tips file that is short or could not be read.
    if (was != now && now && tip >= 0 && tip < m_arrTips.GetSize() && app) {
      CPoint at(r.left, r.bottom + 1);
      ClientToScreen(&at);
      app->m_dlgHelpTip.SetTipText(m_arrTips[tip]);
      app->m_dlgHelpTip.ShowAt(at.x, at.y, 2000);
    }
    if (was != now)
      InvalidateRect(&r, FALSE);
  };
  for (int i = 1; i < static_cast<int>(m_rcToolbar.size()); ++i)
    hot(m_rcToolbar[i], i);
  hot(MenuCell(), -1);
  const int marker = HitTestMarker(point);
  if (marker >= 0 && m_pProjManager && app) {
    // Row 1 can be used without a check, since HitTestMarker finds nothing unless both fixed rows
    // exist.
    CPoint at(point.x, m_rows[1].rect.bottom);
    ClientToScreen(&at);
    app->m_dlgHelpTip.SetTipText(m_pProjManager->m_markers[marker].name);
    app->m_dlgHelpTip.ShowAt(at.x, at.y, 2000);
    if (m_nHoverTimer == -1)
      m_nHoverTimer =
          static_cast<int>(SetTimer(kTimelineHoverTimer, kTimelineHoverDelay, nullptr));
  }
}

void CTimelineDlg::OnTimer(UINT_PTR id) {
  if (id == kClipDragTimer) {
    OnClipTimer(id);
    return;
  }
  if (id == kGuideLineTimer) {
    OnGuideTimer();
    return;
  }
  if (id != kTimelineHoverTimer) {
    CDialog::OnTimer(id);
    return;
  }
  CPoint now;
  ::GetCursorPos(&now);
  // The cursor position is asked for directly because it may be outside the window by now.
  ScreenToClient(&now);
  const CPoint before = m_ptHover;
  m_ptHover = now;
  BOOL keep = HitTestMarker(now) >= 0;
  auto tick = [&](const CRect &r) {
    if (r.PtInRect(before) != r.PtInRect(now))
      InvalidateRect(&r, FALSE);
    // Tests the previous point, so the timer runs one tick longer than the hover. The first tick
    // outside repaints the cell; the next finds both points outside and stops the timer.
    keep = keep || r.PtInRect(before);
  };
  for (int i = 1; i < static_cast<int>(m_rcToolbar.size()); ++i)
    tick(m_rcToolbar[i]);
  tick(MenuCell());
  if (!keep) {
    KillTimer(kTimelineHoverTimer);
    // Lets UpdateHover start the timer again on the next hover.
    m_nHoverTimer = -1;
    if (CQorEditorApp *app = QorApp())
      app->m_dlgHelpTip.HideTip();
  }
}

// Gives the first marker whose box holds the point, or -1. The box is the one DrawMarker draws, 8
// by 8 above the bottom of the time row, so a change to either must be made in both.
int CTimelineDlg::HitTestMarker(CPoint point) {
  if (!m_pProjManager || m_rows.size() < 2)
    return -1;
  const int bottom = m_rows[1].rect.bottom;
  for (size_t i = 0; i < m_pProjManager->m_markers.size(); ++i) {
    const int x = XAtTime(m_pProjManager->m_markers[i].record.Time());
    if (CRect(x - 4, bottom - 9, x + 4, bottom - 1).PtInRect(point))
      return static_cast<int>(i);
  }
  return -1;
}

void CTimelineDlg::OnLButtonDown(UINT flags, CPoint point) {
  // The rows must fit the document before the click is matched to one, or it could select a layer
  // that is no longer there.
  SyncLayerRows();
  m_bLButton = 1;
  m_ptPress = point;
  m_nPressTime = TimeAtX(point.x);
  SelectRowAt(point);
  CDialog::OnLButtonDown(flags, point);
}

// Finds the layer row under the point, switches the layer's visibility if its eye was hit, and
// then repaints and notifies only if something changed. A click that hits no row leaves the
// selection as it is.
void CTimelineDlg::SelectRowAt(CPoint point) {
  if (!m_rcSelItem.IsRectEmpty()) {
    CRect r = m_rcSelItem;
    r.InflateRect(5, 5);
    InvalidateRect(&r, FALSE);
  }
  // Row rectangles are stored without scrolling, so the vertical offset is added here before
  // comparing with the mouse.
  auto headerCell = [this](int row) {
    const CRect &r = m_rows[row].rect;
    return CRect(m_rcHeader.left, r.top + m_nVOffset, m_rcTrack.left,
                 r.bottom + m_nVOffset);
  };
  auto fullRect = [this](int row) {
    CRect r = m_rows[row].rect;
    r.left = m_rcHeader.left;
    r.OffsetRect(0, m_nVOffset);
    return r;
  };
  int hit = -1;
  for (int i = 2; i < static_cast<int>(m_rows.size()) && hit < 0; ++i) {
    const CRect &r = m_rows[i].rect;
    const CRect body(m_rcTrack.left, r.top + m_nVOffset, m_rcTrack.right,
                     r.bottom + m_nVOffset);
    if (LayerOfRow(i) >= 0 &&
        (headerCell(i).PtInRect(point) || body.PtInRect(point)))
      hit = i;
  }
  const int previous = m_nSelRow;
  if (IsLayerRow(previous) && previous != hit) {
    const CRect cell = headerCell(previous);
    InvalidateRect(&cell, FALSE);
  }
  if (hit >= 2) {
    m_nSelRow = hit;
    const CRect cell = headerCell(hit);
    InvalidateRect(&cell, FALSE);
  }
  const int layerIndex = LayerOfRow(m_nSelRow);
  if (layerIndex < 0)
    return;
  ImageLayer *layer = Doc()->GetLayer(layerIndex);
  const int32_t visible = layer->bVisible;
  if (EyeBox(m_nSelRow).PtInRect(point))
    layer->bVisible = layer->bVisible ? 0 : 1;
  // Clicking the eye of the row already selected changes no selection, so the switch has to count
  // as a change on its own for the repaint and the broadcast.
  const BOOL toggled = visible != layer->bVisible;
  if (m_nSelRow != previous || toggled) {
    if (IsLayerRow(previous)) {
      const CRect r = fullRect(previous);
      InvalidateRect(&r, FALSE);
    }
    const CRect r = fullRect(m_nSelRow);
    InvalidateRect(&r, FALSE);
    Doc()->m_nCurLayer = layerIndex;
    if (CQorProjManager *manager = AppManager()) {
      // rows - 3 is the index of the last layer: five rows hold layers 0 to 2. Switching that one
      // asks the views for a repaint; other changes are announced as a selection with the layer's
      // index.
      if (toggled && layerIndex == static_cast<int>(m_rows.size()) - 3)
        manager->NotifyViews(kMsgRepaintRect, 0, 0);
      else
        manager->NotifyViews(kMsgLayerSelected, 0, layerIndex);
    }
  }
  if (m_nSelRow != previous)
    m_bItemDrag = 0;
}

void CTimelineDlg::OnLButtonUp(UINT flags, CPoint point) {
  m_bLButton = 0;
  OnClickRelease(point);
  CDialog::OnLButtonUp(flags, point);
}

void CTimelineDlg::OnLButtonDblClk(UINT, CPoint) {}

void CTimelineDlg::OnClickRelease(CPoint point) {
  OnToolbarClick(point);
  // The toolbar command may have opened a menu or dialog during which this window was destroyed,
  // so it is checked before the members are used further.
  if (!::IsWindow(GetSafeHwnd()) || !m_rcClient.PtInRect(point) ||
      m_rows.size() < 2 || !m_pProjManager)
    return;
  // A release left or right of the track counts as one on its edge, which keeps the time from
  // going below the visible start.
  CPoint clamped(std::clamp<int>(point.x, m_rcTrack.left, m_rcTrack.right),
                 point.y);
  if (!m_rows[1].rect.PtInRect(clamped))
    return;
  int64_t t = TimeAtX(clamped.x);
  const int64_t duration = m_pProjManager->GetTimelineDuration();
  // Times past the end are held one millisecond after it. With a duration of 60000, a click at
  // 75000 gives 60001.
  if (t > duration)
    t = duration + 1;
  const int64_t previous = m_pProjManager->m_currentTime;
  m_pProjManager->m_currentTime = t;
  // The views are bothered only when the time really moved.
  if (t != previous)
    m_pProjManager->CommitSelection();
}

void CTimelineDlg::OnToolbarClick(CPoint point) {
  int index = -1;
  for (int i = 1;
       i <= 4 && i < static_cast<int>(m_rcToolbar.size()) && index < 0; ++i)
    if (m_rcToolbar[i].PtInRect(point))
      index = i;
  // The menu cell is checked last and takes slot 0, for which the loop above has no button.
  const CRect cell = MenuCell();
  if (cell.PtInRect(point))
    index = 0;
  if (index < 0)
    return;
  if (CQorEditorApp *app = QorApp())
    app->m_dlgHelpTip.HideTip();
  switch (index) {
  case 0:
    ShowEditMenu(CPoint(cell.left, cell.top + cell.Height() + 1));
    break;
  case 1:
    m_nCopyRow = m_nSelRow;
    m_nCopyItem = m_nSelItem;
    m_nClipboardMode = 0;
    break;
  case 2:
    DeleteLayer();
    break;
  case 3:
    m_nClipboardMode = 1;
    break;
  case 4:
    PasteLayer();
    break;
  case 5:
    OnSplit(0);
    SelectCurrentClipRange();
    break;
  case 6:
    SetStartMark();
    break;
  case 7:
    SetEndMark();
    break;
  case 8:
  case 9:
    if (m_pProjManager) {
      if (index == 8)
        m_pProjManager->Undo();
      else
        m_pProjManager->Redo();
    }
    ClearLayerRows();
    BuildLayerRows();
    break;
  case 10:
    if (m_pProjManager) {
      m_pProjManager->NotifyViews(kMsgShowTaskPage, 0, 2);
      m_pProjManager->AddMarker();
    }
    break;
  case 11:
    OpenClipSettings();
    break;
  case 12:
    SetZoomLevel(m_nZoomLevel - 1);
    break;
  case 13:
    SetZoomLevel(m_nZoomLevel + 1);
    break;
  }
}

// Takes client coordinates and converts them, as popup menus are placed in screen coordinates. Its
// commands arrive in OnCommand.
void CTimelineDlg::ShowEditMenu(CPoint client) {
  ClientToScreen(&client);
  if (CQorEditorApp *app = QorApp())
    app->TrackSkinPopupMenu(client.x, client.y, IDR_COMMON_EDIT, this);
}

// Level 10 is zoom 1. Below it the zoom is 1 / n / 5 and above it 5 * n, where n is the distance
// from 10 plus 1: level 9 gives 0.1, level 11 gives 10, and the ends 1 and 19 give 0.02 and 50.
// The level is clamped first, so the buttons can step past the ends without harm.
void CTimelineDlg::SetZoomLevel(int level) {
  m_nZoomLevel = std::clamp(level, 1, 19);
  const float n = static_cast<float>(std::abs(m_nZoomLevel - 10) + 1);
  if (m_nZoomLevel <= 10) {
    m_fZoom = 1.0f / n;
    if (m_fZoom < 1.0f)
      m_fZoom /= 5.0f;
  } else {
    m_fZoom = 5.0f * n;
  }
  RelayoutZoom();
}

void CTimelineDlg::RelayoutZoom() {
  CRect r = m_rcZoom;
  r.left -= 5;
  r.bottom += 5;
  InvalidateRect(&r, FALSE);
  // One scroll line covers fewer content pixels as the zoom grows. It has to be set before the
  // range is computed in these lines.
  m_fHLine = m_fHLineBase / m_fZoom;
  UpdateHorizontalRange();
  if (m_rows.size() > 1) {
    CRect area(m_rcTrack.left, m_rows[1].rect.top, m_rcTrack.right,
               m_rcClient.bottom);
    InvalidateRect(&area, FALSE);
  }
}

void CTimelineDlg::OnRButtonDown(UINT flags, CPoint point) {
  m_bRButton = 1;
  CDialog::OnRButtonDown(flags, point);
}

void CTimelineDlg::OnRButtonUp(UINT flags, CPoint point) {
  m_bRButton = 0;
  // The menu belongs to the rows, so a release over the toolbar, the time row or the header opens
  // none.
  if (m_rows.size() > 1 && CRect(m_rcTrack.left, m_rows[1].rect.bottom,
                                 m_rcTrack.right, m_rcTrack.bottom)
                               .PtInRect(point))
    ShowEditMenu(point);
  CDialog::OnRButtonUp(flags, point);
}

// Popup items are owner-drawn and their owner is this window, so both drawing and measuring are
// handed on to the application, which knows the skin.
void CTimelineDlg::OnDrawItem(int id, LPDRAWITEMSTRUCT item) {
  if (CQorEditorApp *app = QorApp())
    app->DrawMenuItem(id, item);
  CDialog::OnDrawItem(id, item);
}

void CTimelineDlg::OnMeasureItem(int id, LPMEASUREITEMSTRUCT item) {
  if (CQorEditorApp *app = QorApp())
    app->MeasureMenuItem(id, item);
  CDialog::OnMeasureItem(id, item);
}

// ---- Commands ----

BOOL CTimelineDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The low word is the command number; the high word tells where it came from and plays no part
  // here. The base class sees each command afterwards, handled or not.
  switch (LOWORD(wParam)) {
  case ID_TL_REMOVE:
    OnRemoveFromTimeline();
    break;
  case ID_TL_RENAME:
    RenameLayer();
    break;
  case ID_TL_LAYERSTYLES:
    ShowLayerStyles();
    break;
  case ID_TL_SPLIT:
    OnSplit(0);
    break;
  case ID_TL_CROP:
    OnCrop();
    break;
  case ID_TL_CLIPSETTINGS:
    OpenClipSettings();
    break;
  case ID_TL_DELETELAYER:
    DeleteLayer();
    break;
  case ID_TL_LOCK:
    LockRow();
    break;
  case ID_TL_SELECTTRACK:
    SelectTrackRange();
    break;
  case ID_TL_MOVEUP:
    MoveRowUp();
    break;
  case ID_TL_MOVEDOWN:
    MoveRowDown();
    break;
  default: // cut, copy, paste and the others: nothing
    break;
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL CTimelineDlg::PreTranslateMessage(MSG *msg) {
  // Handled here because MFC shows a dialog its messages before dispatch, including those for
  // child controls, so Delete works whichever of them has the focus. Acting on key-up gives one
  // deletion even when the key repeats.
  if (msg->message == WM_KEYUP && msg->wParam == VK_DELETE)
    DeleteSelection();
  return CDialog::PreTranslateMessage(msg);
}

// Removes the layer from the document first, then its row, closing the gap by moving the later
// rows up. The selection is cleared because its index would now name the following layer.
void CTimelineDlg::DeleteLayer() {
  SyncLayerRows();
  const int layerIndex = LayerOfRow(m_nSelRow);
  if (layerIndex < 0) {
    CString text;
    text.LoadString(IDS_SELECT_LAYER);
    AfxMessageBox(text.IsEmpty() ? CString("Please Select a layer.") : text,
                  MB_OK);
    return;
  }
  Doc()->DeleteLayer(layerIndex);
  // Copied while the row still exists: its height is needed for the shift and its top for the
  // repaint after the erase.
  const CRect removed = m_rows[m_nSelRow].rect;
  const int h = removed.Height();
  for (size_t i = m_nSelRow + 1; i < m_rows.size(); ++i)
    m_rows[i].rect.OffsetRect(0, -h);
  m_nRowsHeight -= h;
  // The range is computed from m_nRowsHeight, so it comes after the subtraction.
  UpdateVerticalRange();
  delete[] m_rows[m_nSelRow].items;
  m_rows.erase(m_rows.begin() + m_nSelRow);
  m_nSelRow = -1;
  if (m_pProjManager)
    m_pProjManager->m_currentTrack = -1;
  CRect area(0, removed.top + m_nVOffset, m_rcTrack.right, m_rcTrack.bottom);
  InvalidateRect(&area, FALSE);
  if (CQorProjManager *manager = AppManager())
    manager->NotifyViews(kMsgRepaintRect, 0, 0);
}

void CTimelineDlg::PasteLayer() {
  const int layerIndex = LayerOfRow(m_nSelRow);
  if (layerIndex >= 0) {
    // The copy goes on top; the broadcast it makes gives it its row.
    Doc()->DuplicateLayer(Doc()->GetLayer(layerIndex));
    // Does nothing if a broadcast has already brought the rows in step; otherwise it adds the
    // missing one.
    SyncLayerRows();
    Invalidate(FALSE);
    if (CQorProjManager *manager = AppManager())
      manager->NotifyViews(kMsgRepaintRect, 0, 0);
  }
  m_nClipboardMode = 0;
}

// Asks for a name and replaces the layer's own string. An empty answer leaves the name null, which
// the painting code shows as no text.
void CTimelineDlg::RenameLayer() {
  const int layerIndex = LayerOfRow(m_nSelRow);
  if (layerIndex < 0)
    return;
  ImageLayer *layer = Doc()->GetLayer(layerIndex);
  CRenameDlg dialog(this);
  dialog.m_strOldName = layer->pszName ? layer->pszName : "";
  if (dialog.DoModal() != IDOK)
    return;
  // The dialog may have run anything: find the layer again.
  layer = Doc() ? Doc()->GetLayer(layerIndex) : nullptr;
  if (!layer)
    return;
  // The name is an array owned by the layer, so it is freed with delete[] and replaced by a new
  // array. The pointer is cleared at once so that it does not dangle if no new name follows.
  delete[] layer->pszName;
  layer->pszName = nullptr;
  if (!dialog.m_strNewName.IsEmpty()) {
    const int length = dialog.m_strNewName.GetLength();
    // One extra char for the terminating zero, which the copy of length + 1 brings along.
    layer->pszName = new char[length + 1];
    std::memcpy(layer->pszName, static_cast<LPCSTR>(dialog.m_strNewName),
                length + 1);
    if (IsLayerRow(m_nSelRow)) {
      CRect r = m_rows[m_nSelRow].rect;
      r.left = m_rcHeader.left;
      r.OffsetRect(0, m_nVOffset);
      InvalidateRect(&r, FALSE);
    }
  }
}

void CTimelineDlg::ShowLayerStyles() {
  CBlendingOptionsDlg dialog(this);
  dialog.DoModal();
}

// Deletes the current zoom key of the current track. Each index is checked on the way, since the
// key, the track and its entry are held separately and may not fit together.
void CTimelineDlg::DeleteZoomKey() {
  if (!m_pProjManager || m_pProjManager->m_currentZoomPan < 0)
    return;
  TrackItem *track = m_pProjManager->GetCurrentTrack();
  if (!track)
    return;
  const int entryIndex = track->record.ZoomPanIndex();
  if (entryIndex < 0 ||
      entryIndex >= static_cast<int>(m_pProjManager->m_zoomPans.size()))
    return;
  ZoomPanItem &entry = m_pProjManager->m_zoomPans[entryIndex];
  const int key = m_pProjManager->m_currentZoomPan;
  if (key >= static_cast<int>(entry.keys.size()))
    return;
  // The place on screen is worked out before the deletion, because the key's start and duration
  // are gone afterwards.
  const int x = XAtTime(entry.keys[key].record.Start());
  const int width = static_cast<int>(
      m_fZoom *
      (static_cast<double>(entry.keys[key].record.Duration()) / m_nLength) *
      m_nContentWidth64);
  CRect box(x, 0, std::min<int>(x + width, m_rcTrack.right), 0);
  if (IsLayerRow(m_nSelRow)) {
    box.bottom = m_rows[m_nSelRow].rect.bottom + m_nVOffset;
    // The key occupies the lowest 15 pixels of the row; 10 more are added above before the
    // repaint.
    box.top = box.bottom - 15;
  }
  m_pProjManager->DeleteZoomPanKey(key, &entry);
  m_pProjManager->m_currentZoomPan = -1;
  box.top -= 10;
  InvalidateRect(&box, FALSE);
  m_pProjManager->CommitSelection();
}

void CTimelineDlg::DeleteSelection() {
  // A selected zoom key has priority over any selected item, so one press of Delete removes one
  // thing.
  if (m_pProjManager && m_pProjManager->m_currentZoomPan >= 0) {
    DeleteZoomKey();
    return;
  }
  // The layer rows hold no items, so nothing else can be selected here.
  if (!IsLayerRow(m_nSelRow) || m_nSelItem < 0 ||
      m_nSelItem >= m_rows[m_nSelRow].itemCount)
    return;
}

void CTimelineDlg::OnRemoveFromTimeline() {
  DeleteSelection();
  // Row 2 is the first track, and the views are told separately when that one is edited.
  if (m_nSelRow == 2 && m_pProjManager)
    m_pProjManager->NotifyViews(kMsgFirstTrackEdited, 0, 0);
}

// Cuts the selected item at the current time. Kinds 2 and 3 are the video and audio rows, the ones
// with clips to cut. A flag of 1 also announces an edit of the first track.
void CTimelineDlg::OnSplit(int flag) {
  if (!IsLayerRow(m_nSelRow))
    return;
  if (m_nSelItem < 0) {
    CString text;
    text.LoadString(IDS_SELECT_ITEM);
    AfxMessageBox(text.IsEmpty() ? CString("Please select an item.") : text,
                  MB_OK);
    return;
  }
  const int8_t kind = m_rows[m_nSelRow].kind;
  if ((kind == 2 || kind == 3) && m_pProjManager) {
    int first = -1;
    if (m_pProjManager->SplitClipAt(m_pProjManager->m_currentTrack, &first,
                                    m_pProjManager->m_currentTime)) {
      // The cut puts the second part directly after the first, so moving both indexes on by one
      // selects the second part.
      ++m_nSelItem;
      ++m_pProjManager->m_currentClip;
      // Clip rows show both parts (layer rows hold no items).
      RebuildRowItems(m_nSelRow);
      SelectCurrentClipRange();
    }
  }
  if (m_nSelRow == 2 && flag == 1 && m_pProjManager)
    m_pProjManager->NotifyViews(kMsgFirstTrackEdited, 0, 0);
}

void CTimelineDlg::OnCrop() {
  char *guid = NewGuidString();
  CString path = m_strTempFolder + "\\";
  if (guid) {
    CString text(guid);
    text.Remove('-');
    path += text;
  }
  delete[] guid;
}

// Opens the dialog that fits the current track: video for kind 2, audio for kind 3. Anything else
// is left to the views through NotifyTrackSelected, with the clip's media kind or, while
// m_bItemDrag is set, the default of 6.
void CTimelineDlg::OpenClipSettings() {
  if (m_nSelRow <= 0 || !m_pProjManager)
    return;
  int kind = 6;
  TrackItem *track = m_pProjManager->GetCurrentTrack();
  if (!m_bItemDrag) {
    ClipItem *clip = m_pProjManager->GetCurrentClip();
    if (!clip || !track || m_nSelItem >= static_cast<int>(track->clips.size()))
      return;
    kind = clip->record.MediaKind();
  }
  const int8_t trackKind = track ? track->record.Kind() : -1;
  if (trackKind == 2 && !m_bItemDrag) {
    CVideoConfigDlg dialog(this);
    dialog.m_bSettingsFlag = m_pProjManager->m_currentTrack > 0;
    dialog.m_pProjManager = m_pProjManager;
    dialog.m_pClip = m_pProjManager->GetCurrentClip();
    dialog.DoModal();
    m_pProjManager->CommitSelection();
  } else if (trackKind == 3) {
    CAudioEdit_NewDlg dialog(this);
    dialog.m_pProjManager = m_pProjManager;
    dialog.m_pClip = m_pProjManager->GetCurrentClip();
    dialog.DoModal();
  } else {
    m_pProjManager->NotifyTrackSelected(kind);
  }
}

void CTimelineDlg::LockRow() {
  if (!IsLayerRow(m_nSelRow) || m_rows.size() < 2)
    return;
  m_rows[m_nSelRow].unlocked = 0;
  // Hatch the track area until the next paint.
  CClientDC dc(this);
  CPen *old = dc.SelectObject(&m_penBlack);
  const CRect area(m_rcTrack.left, m_rows[1].rect.bottom + 1, m_rcTrack.right,
                   m_rcTrack.bottom);
  for (int x = area.left + 5; x < area.right + area.Height(); x += 5) {
    int sx = x, sy = area.top;
    // Such a line starts on the right edge, as far down as x lies beyond it: 10 pixels past the
    // edge means 10 below the top.
    if (x > area.right) {
      sx = area.right;
      sy = area.top + (x - area.right);
      if (sy >= area.bottom)
        break;
    }
    // The line ends at the left edge or the bottom, whichever is nearer. From 5 pixels right of
    // the left edge it runs 5 across and 5 down.
    const int run = std::min(sx - area.left, area.bottom - sy);
    DrawLine(&dc, sx, sy, sx - run, sy + run);
  }
  dc.SelectObject(old);
}

// Sets the range from the start of the first clip to the end of the last one shown in the row.
// Clips at 0 and 5000 lasting 5000 and 3000 give 0 to 8000. If there is nothing to cover, both
// ends stay at -1.
void CTimelineDlg::SelectTrackRange() {
  if (!IsLayerRow(m_nSelRow))
    return;
  m_nRangeStart = m_nRangeEnd = -1;
  const TimelineRow &row = m_rows[m_nSelRow];
  TrackItem *track =
      m_pProjManager ? m_pProjManager->GetCurrentTrack() : nullptr;
  if (row.itemCount > 0 && track && !track->clips.empty() &&
      row.itemCount - 1 < static_cast<int>(track->clips.size())) {
    m_nRangeStart = track->clips.front().record.Start();
    const ClipItem &last = track->clips[row.itemCount - 1];
    m_nRangeEnd = last.record.Start() + last.record.Duration();
  }
}

namespace {

void SwapRows(TimelineRow &a, TimelineRow &b) {
  // The records change places; each index keeps its place on screen.
  std::swap(a, b);
  std::swap(a.rect, b.rect);
}

// Ignores indexes outside the track list, so rows without a matching track can still change
// places.
void SwapTracks(CQorProjManager *manager, int a, int b) {
  TimelineItem *timeline = manager ? manager->GetCurrentTimeline() : nullptr;
  if (!timeline || a < 0 || b < 0 ||
      a >= static_cast<int>(timeline->tracks.size()) ||
      b >= static_cast<int>(timeline->tracks.size()))
    return;
  std::swap(timeline->tracks[a], timeline->tracks[b]);
}

} // namespace

void CTimelineDlg::MoveRowUp() {
  if (!IsLayerRow(m_nSelRow) || !IsLayerRow(m_nSelRow - 1))
    return;
  SwapRows(m_rows[m_nSelRow], m_rows[m_nSelRow - 1]);
  // Tracks are numbered from row 2, hence the differences: moving row 3 up swaps tracks 1 and 0.
  SwapTracks(m_pProjManager, m_nSelRow - 2, m_nSelRow - 3);
  CRect area(0, m_rows[1].rect.bottom, m_rcTrack.right, m_rcTrack.bottom);
  InvalidateRect(&area, FALSE);
}

void CTimelineDlg::MoveRowDown() {
  if (!IsLayerRow(m_nSelRow) || !IsLayerRow(m_nSelRow + 1))
    return;
  SwapRows(m_rows[m_nSelRow], m_rows[m_nSelRow + 1]);
  SwapTracks(m_pProjManager, m_nSelRow - 2, m_nSelRow - 1);
  CRect area(0, m_rows[1].rect.bottom, m_rcTrack.right, m_rcTrack.bottom);
  InvalidateRect(&area, FALSE);
}

// ---- Notifications and the playhead ----

LRESULT CTimelineDlg::OnLayerAdded(WPARAM, LPARAM) {
  CVidmeldProjMan *doc = Doc();
  // When exactly one layer has been added to the document shown, a single row goes in at the top,
  // for layer 0. Any other difference is left to SyncLayerRows.
  if (doc && doc == m_pRowsDoc &&
      doc->LayerCount() == static_cast<int>(m_rows.size()) - 1)
    InsertLayerRow(2);
  else
    SyncLayerRows();
  CRect area(0, m_rcTrack.top, m_rcTrack.right, m_rcTrack.bottom);
  InvalidateRect(&area, FALSE);
  return 1;
}

LRESULT CTimelineDlg::OnLayersChanged(WPARAM, LPARAM) {
  // Repaints only after a rebuild, so this window's own broadcasts on a click do not redraw the
  // whole pane.
  if (SyncLayerRows())
    Invalidate(FALSE);
  return 1;
}

LRESULT CTimelineDlg::OnIgnored(WPARAM, LPARAM) { return 0; }

LRESULT CTimelineDlg::OnDecorationsChanged(WPARAM, LPARAM) {
  InvalidateRect(&m_rcTrack, FALSE);
  return 1;
}

LRESULT CTimelineDlg::OnRedrawSelectedRow(WPARAM, LPARAM) {
  if (m_nSelRow < 0 || m_nSelRow >= static_cast<int>(m_rows.size()) ||
      m_rows.size() < 2)
    return 0;
  const CRect &r = m_rows[m_nSelRow].rect;
  // Limits the repaint to the part of the row that is below the time row and inside the track, as
  // scrolling can move it past either.
  const int top = std::max<int>(m_rows[1].rect.bottom, r.top + m_nVOffset);
  const int bottom = std::min<int>(m_rcTrack.bottom, r.bottom + m_nVOffset);
  CRect area(m_rcTrack.left, top, m_rcTrack.right, bottom);
  InvalidateRect(&area, FALSE);
  return 1;
}

// wParam is the time and lParam the track; a negative track means a cut through all of them.
LRESULT CTimelineDlg::OnSplitMessage(WPARAM wParam, LPARAM lParam) {
  const int64_t time = static_cast<int64_t>(wParam);
  if (static_cast<int>(lParam) >= 0)
    SplitTrackAt(static_cast<int>(lParam), time);
  else
    SplitAllTracksAt(time);
  return 1;
}

// Cuts one track. The range is updated only if a clip was really cut, but the views hear about the
// first track either way.
void CTimelineDlg::SplitTrackAt(int track, int64_t time) {
  if (!m_pProjManager)
    return;
  int first = -1;
  if (m_pProjManager->SplitClipAt(track, &first, time))
    SelectCurrentClipRange();
  if (track == 0)
    m_pProjManager->NotifyViews(kMsgFirstTrackEdited, 0, 0);
}

void CTimelineDlg::SplitAllTracksAt(int64_t time) {
  TimelineItem *timeline =
      m_pProjManager ? m_pProjManager->GetCurrentTimeline() : nullptr;
  if (!timeline)
    return;
  CClientDC dc(this);
  // Every video and audio track: on clip rows by the kind of the track's
  // row; a layer row's kind tells nothing of the track (a text layer's 2
  // only looks like a video track's), so there by the track's own kind.
  for (size_t c = 0; c < timeline->tracks.size(); ++c) {
    const int row = static_cast<int>(c) + 2;
    int8_t kind = timeline->tracks[c].record.Kind();
    // A track without a row gets -1 and is skipped, which also makes the later access to
    // m_rows[row] valid for clip rows.
    if (m_bClipRows)
      kind = row < static_cast<int>(m_rows.size()) ? m_rows[row].kind : -1;
    if (kind != 2 && kind != 3)
      continue;
    int first = -1;
    ClipItem *second =
        m_pProjManager->SplitClipAt(static_cast<int>(c), &first, time);
    // The layer rows hold no clip items to cut.
    if (second && m_bClipRows && first < m_rows[row].itemCount)
      InsertSplitItem(row, &dc, first, second);
  }
}

LRESULT CTimelineDlg::OnPlayheadMessage(WPARAM wParam, LPARAM lParam) {
  if (m_rows.size() < 2 || !m_pProjManager)
    return 0;
  // The timeline may have become longer or shorter since the last position, and the steps below
  // divide by its length.
  UpdateScale();
  if (wParam == kPlayPositionPlaying) {
    m_pProjManager->m_currentTime = static_cast<int64_t>(lParam);
    const int width = std::max<int>(m_rcTrack.Width(), 1);
    // The position is folded into one track width, so the playhead starts again at the left after
    // each page. At 90000 of 120000 ms with a width of 960 and zoom 10: 720, then 7200, and 7200 %
    // 960 = 480 pixels from the left.
    const int64_t scaled = static_cast<int64_t>(
        (static_cast<int64_t>(lParam) * m_nContentWidth64) * 1.0 /
        (m_nLength * 1.0));
    const int64_t zoomed = static_cast<int64_t>(scaled * m_fZoom);
    const int x = m_rcTrack.left + static_cast<int>(zoomed % width);
    // A wrap to the left edge pages the view on (a bar without a window
    // only keeps the position).
    if (x < m_ptPlayhead.x)
      m_hBar.PageRight();
    DrawPlayhead(CPoint(x, m_rcTrack.top - 30));
  } else if (wParam == kPlayPositionStopped) {
    m_pProjManager->m_currentTime = 0;
    DrawPlayhead(CPoint(m_rcTrack.left, m_rcTrack.top - 30));
    ResetHorizontalScroll();
  }
  return 1;
}

// Brings offset, bar position and thumb back to the start together; leaving one out would let the
// bar and the content disagree.
void CTimelineDlg::ResetHorizontalScroll() {
  m_nHOffset = 0;
  m_hBar.m_nPos = 0;
  if (m_hBar.GetSafeHwnd())
    m_hBar.UpdateThumbPosition();
  if (m_rows.size() > 1) {
    CRect area(m_rcTrack.left, m_rows[1].rect.top, m_rcTrack.right,
               m_rcTrack.bottom);
    InvalidateRect(&area, FALSE);
  }
}

// Moves the handle and the line. The handle is replaced by repainting the time row, the line by
// XOR drawing: the same line drawn twice restores the pixels beneath, so the tracks need no
// repaint while playing.
void CTimelineDlg::DrawPlayhead(CPoint point) {
  CClientDC dc(this);
  int x = point.x;
  if (x != m_nHandleX) {
    PaintTimeRow(&dc);
    DrawPlayheadHandle(&dc, x);
    m_nHandleX = x;
  }
  if (x != m_ptPlayhead.x) {
    CPen *old = dc.SelectObject(&m_penPlayhead);
    const int mode = dc.SetROP2(R2_XORPEN);
    // The point 0, 0 stands for no line on screen. Erasing without one would draw a line instead,
    // which is why OnPaint resets the point.
    const BOOL drawn = m_ptPlayhead != CPoint(0, 0);
    if (drawn && m_ptPlayhead.x >= m_rcTrack.left &&
        m_ptPlayhead.x <= m_rcTrack.right) {
      DrawTrackLine(&dc, m_ptPlayhead.x);
      m_ptPlayhead = CPoint(0, 0);
    }
    // The line stays within the track, and the clamped value is stored because the next erase must
    // hit exactly the same column.
    x = std::clamp<int>(x, m_rcTrack.left, m_rcTrack.right);
    DrawTrackLine(&dc, x);
    m_ptPlayhead = CPoint(x, point.y);
    dc.SetROP2(mode);
    dc.SelectObject(old);
  }
}

// Fills a shape 20 wide and 18 high: a box of 9 pixels with a tip that points at x. Its bounds are
// kept in m_rcHandle.
void CTimelineDlg::DrawPlayheadHandle(CDC *dc, int x) {
  const int top = m_nHandleTop;
  Gdiplus::Graphics g(dc->GetSafeHdc());
  g.SetClip(Gdiplus::Rect(m_rcTrack.left, m_rcTrack.top, m_rcTrack.Width(),
                          m_rcTrack.Height()));
  Gdiplus::GraphicsPath path;
  path.AddLine(x - 10, top, x + 10, top);
  path.AddLine(x + 10, top, x + 10, top + 9);
  path.AddLine(x + 10, top + 9, x, top + 18);
  path.AddLine(x, top + 18, x - 10, top + 9);
  path.CloseFigure();
  Gdiplus::SolidBrush fill(Argb(m_clrHandle));
  g.FillPath(&fill, &path);
  m_rcHandle.SetRect(x - 10, top, x + 10, top + 18);
}

// Draws one marker and returns its box, or an empty one for an index out of range. The box of the
// current marker is also remembered in m_rcMarker, so that later messages can have that spot
// repainted.
CRect CTimelineDlg::DrawMarker(CDC *dc, int index) {
  if (!m_pProjManager || index < 0 ||
      index >= static_cast<int>(m_pProjManager->m_markers.size()) ||
      m_rows.size() < 2)
    return CRect();
  const int x =
      m_rcTrack.left +
      static_cast<int>(
          m_fZoom *
          (static_cast<double>(m_pProjManager->m_markers[index].record.Time()) /
           m_nLength) *
          m_nContentWidth64);
  const int bottom = m_rows[1].rect.bottom;
  CRect box(x - 4, bottom - 9, x + 4, bottom - 1);
  box.OffsetRect(m_nHOffset, 0);
  const BOOL selected = index == m_pProjManager->m_currentMarker;
  const COLORREF colour = selected ? RGB(100, 200, 0) : RGB(57, 156, 156);
  // A copy is passed by pointer, so the box that is stored and returned stays as computed.
  CRect drawn = box;
  DrawShape(dc, colour, colour, 12, &drawn);
  if (selected)
    m_rcMarker = box;
  return box;
}

LRESULT CTimelineDlg::OnMarkerAdded(WPARAM wParam, LPARAM) {
  if (!m_rcMarker.IsRectEmpty())
    InvalidateRect(&m_rcMarker, FALSE);
  CClientDC dc(this);
  DrawMarker(&dc, static_cast<int>(wParam));
  return 1;
}

LRESULT CTimelineDlg::OnMarkerErase(WPARAM, LPARAM) {
  if (!m_rcMarker.IsRectEmpty())
    InvalidateRect(&m_rcMarker, FALSE);
  return 1;
}

LRESULT CTimelineDlg::OnMarkerIdle(WPARAM, LPARAM) { return 1; }

LRESULT CTimelineDlg::OnMarkerShown(WPARAM wParam, LPARAM) {
  // The old spot is invalidated before m_rcMarker is overwritten, as afterwards nothing would tell
  // where it was.
  if (!m_rcMarker.IsRectEmpty())
    InvalidateRect(&m_rcMarker, FALSE);
  CClientDC dc(this);
  // An invalid index empties the rectangle, and the next marker message then has nothing to
  // invalidate.
  m_rcMarker = DrawMarker(&dc, static_cast<int>(wParam));
  return 1;
}

LRESULT CTimelineDlg::OnRedrawLayerRow(WPARAM, LPARAM lParam) {
  // lParam is a layer index; the two fixed rows come before it.
  const int row = static_cast<int>(lParam) + 2;
  if (!IsLayerRow(row))
    return 0;
  CRect r = m_rows[row].rect;
  r.OffsetRect(0, m_nVOffset);
  InvalidateRect(&r, FALSE);
  return 1;
}
