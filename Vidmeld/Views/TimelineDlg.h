// The timeline pane of the right-hand column: the layers of the current
// image document as rows over the project's time axis (a toolbar row, a
// time row with the playhead, then one row per layer, top layer first),
// with the layer commands of its toolbar and its edit menu.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Platform/Afx/AfxGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "ReUse/Control/SkinList/SkinHorizontalScrollbar.h"
#include "ReUse/Control/SkinList/SkinVerticleScrollbar.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Views/TimelinePosTipDlg.h"

#include <cstdint>
#include <memory>
#include <vector>

class CVidmeldProjMan;
struct PendingFileRecord;

// A clip item of the clip timeline (the project model holds the
// timeline record under the name TimelineItem).
struct TimelinePaneItem {
  int8_t kind = 0;
  Gdiplus::Image *picture = nullptr; // the clip's thumbnail, owned by the clip
  CRect rect;
  int index = 0;
};

// One row of the pane: row 0 the toolbar, row 1 the time row, row i from
// 2 on the row of layer i - 2.
struct TimelineRow {
  int8_t kind = 0;
  CRect rect;
  TimelinePaneItem *items = nullptr;
  int itemCount = 0;
  int unlocked = 0;
  void *block = nullptr;
};

// A place a dragged clip can be dropped: the horizontal range [left,
// right) of the pane and the row and item index a drop there lands at.
struct TimelineDropTarget {
  int left = 0, right = 0;
  int row = -1, index = -1;
};

class CTimelineDlg : public CDialog {
public:
  explicit CTimelineDlg(CWnd *parent = nullptr);
  ~CTimelineDlg() override;

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG *msg) override;
  void OnOK() override {}
  void OnCancel() override {}

  // Layout and rows.
  void LayoutPane();
  void LayoutToolbar(CRect row0);
  void LoadToolbarImages();
  int BuildLayerRows();
  void InsertLayerRow(int a);
  void ClearLayerRows();
  void UpdateVerticalRange();
  int UpdateScale();
  // Rebuilds the layer rows when the current document or its layer count
  // no longer matches them; TRUE when it did.
  BOOL SyncLayerRows();

  // Painting.
  void PaintTimeRow(CDC *dc);
  void PaintLayerRows(CDC *dc);
  void PaintHeaderColumn(CDC *dc);
  void PaintToolbar(CDC *dc);
  void DrawToolbarIcon(Gdiplus::Graphics &g, int index);
  CRect DrawMarker(CDC *dc, int index);
  void DrawPlayhead(CPoint point);
  void DrawPlayheadHandle(CDC *dc, int x);

  // Mouse, toolbar, menu and keys.
  void UpdateHover(CPoint point);
  int HitTestMarker(CPoint point);
  void SelectRowAt(CPoint point);
  void OnClickRelease(CPoint point);
  void OnToolbarClick(CPoint point);
  void ShowEditMenu(CPoint client);
  void DeleteLayer();
  void PasteLayer();
  void RenameLayer();
  void ShowLayerStyles();
  void SetZoomLevel(int level);
  void RelayoutZoom();
  void DeleteSelection();
  void DeleteZoomKey();
  void OnRemoveFromTimeline();
  void OnSplit(int flag);
  void OnCrop();
  void OpenClipSettings();
  void LockRow();
  void SelectTrackRange();
  void MoveRowUp();
  void MoveRowDown();
  void SplitTrackAt(int track, int64_t time);
  void SplitAllTracksAt(int64_t time);
  void ResetHorizontalScroll();

  // ---- The clip timeline (TimelineClipRows.cpp): rows that are the
  // tracks of the project's current timeline, reached from no path of the
  // layer pane. ----
  // Rows and refresh.
  void RefreshFromProject();
  void InsertClipItem(const ClipItem *clip, int row, int index);
  void RemoveRow(int row);
  void RemoveRowItem(int row, int item);
  void OffsetAllRows(int dx, int dy);
  int LastRowOfKind(int kind) const;
  int LastRowBefore(int lowKind, int highKind) const;
  static void SplitRectVertically(int count, const CRect &rect,
                                  std::vector<CRect> &out);
  void UpdateRowWidths();
  void UpdateHorizontalRange();
  void CreateScrollBars();
  void PlaceScrollBars(int flag);
  void DeleteCurrentItem(const CString &workFolder);
  int AddMediaFileToTimeline(const CString &path);
  // Cuts the split clip's item at the playhead handle: the new clip's item
  // follows it in the row.
  void InsertSplitItem(int row, CDC *dc, int index, ClipItem *clip);
  // The screen under the track area, from the time row down, kept as a
  // picture.
  void CaptureTrackArea();
  // Zoom 1, no marks, no drag, no guide line or playhead, row 0 selected.
  void ResetState();
  void RedrawBelowToolbar();
  // TRUE for a row of the clip timeline that has its track.
  BOOL IsTrackRow(int row) const;
  TrackItem *TrackOfRow(int row) const;

  // Painting.
  void PaintClipPane(CDC *dc);
  void PaintClipRows(CDC *dc);
  void PaintRuler(CDC *dc, int64_t length, float zoom, float fps);
  CRect ClipItemRect(const TimelineRow &row, const ClipItem &clip) const;
  CRect ClipItemRectAt(int row, const ClipItem &clip) const;
  CRect CurrentClipRect(int row) const;
  void PaintVideoItems(CDC *dc, int64_t length, int row, TrackItem &track,
                       BOOL currentTrack);
  void PaintAudioItems(CDC *dc, int64_t length, int row, TrackItem &track,
                       BOOL currentTrack);
  void PaintZoomKeys(CDC *dc, int64_t length, int row, TrackItem &track);
  void PaintDecorationItems(CDC *dc, int64_t length, int row,
                            TrackItem &track);
  void DrawKeyBox(CDC *dc, CRect box, BOOL selected, BOOL dot,
                  const char *label);
  void PaintAllMarkers(CDC *dc);
  void DrawPlayheadLine(CDC *dc);

  // Marks and selection.
  int SelectCurrentClipRange();
  void SetStartMark();
  void SetEndMark();
  int CheckMediaSelection();
  CPoint MarkPoint(BOOL end) const;
  void DrawMark(CDC *dc, BOOL end);
  void DrawStartMark(CDC *dc, CPoint tip, BOOL fill);
  void DrawEndMark(CDC *dc, CPoint tip, BOOL fill);
  void DrawSelection(CDC *dc, BOOL dot);
  void FillMarkedRange(CDC *dc);
  int SplitAtMarks();
  // The point of a time on the track area: with the flag the mark's tip
  // over the time row (zoomed, wrapped to the track width), else the
  // mark's point; (-1, -1) for a negative time.
  CPoint TimeToPoint(int64_t time, BOOL flag) const;

  // Hit tests, dragging and dropping.
  int RowAtPoint(CPoint point) const;
  int HitTestItem(int row, CPoint point, CRect *box, int mode) const;
  void HitTestAt(CPoint point);
  int ItemIndexAt(int row, CPoint point) const;
  int InsertIndexAt(int row, CPoint point) const;
  // The first entry of the two drop-target lists whose range holds x;
  // null when none does.
  const TimelineDropTarget *DropTargetAt(int x) const;
  int ResetDropTargets();
  // The guide line over the rows under a pointer on the time row, removed
  // by timer 10 once the pointer leaves the track area.
  void TrackGuideLine(CPoint point);
  void EraseGuideLine(CDC *dc);
  // The playhead handle at x while the handle or a mark is dragged.
  void DrawDraggedHandle(int x);
  // The marker under the point becomes the selected one; 1 when there is
  // one.
  int SelectMarkerAt(CPoint point);
  int BeginDrag(CPoint point);
  void DrawDragFrame(int x);
  void EndDrag(CPoint point);
  void TrimItem(int x, int row);
  int MoveItemTo(int x, int y, int row);
  int InsertClipRange(int sourceRow, int sourceItem, int64_t start,
                      int64_t end, int targetRow, int targetIndex);
  int PasteRangeAt(CPoint point, int64_t start, int64_t end);
  int MoveClipTo(int sourceRow, int sourceItem, int targetRow,
                 int targetIndex, BOOL copy);
  int DropClipAt(CPoint point, BOOL copy);
  // An undo snapshot of the project after an edit of code 0, 2, 4, 5, 6, 7
  // or 9; the other codes take none.
  void SnapshotAfterEdit(int code);
  // Drops the copy source at the point (a move, or a copy after a
  // right-drag; a marked part of the clip is copied as a range).
  int PasteClipAt(CPoint point);
  void OnClipTimer(UINT_PTR id);
  void OnGuideTimer();
  // The row's items anew from its track's clips.
  void RebuildRowItems(int row);
  static constexpr UINT_PTR kClipDragTimer = 300;
  static constexpr UINT_PTR kGuideLineTimer = 10;

  // Geometry helpers.
  CRect EyeBox(int row) const;
  CRect MenuCell() const;
  BOOL IsLayerRow(int row) const {
    return row >= 2 && row < static_cast<int>(m_rows.size());
  }
  int64_t TimeAtX(int x) const;
  int XAtTime(int64_t t) const;
  // A row item's stored box as the pane shows it: zoomed from the track's
  // left edge and moved by the offsets.
  CRect ItemViewRect(const CRect &stored) const;
  // A vertical line over the track rows at x (kept inside the track
  // area) in the DC's pen and mix mode.
  void DrawTrackLine(CDC *dc, int x) const;

  // References set by the main window before creation.
  CQorProjManager *m_pProjManager = nullptr;
  PendingFileRecord *m_pPending = nullptr;
  CString m_strProgramFolder;
  CString m_strTempFolder;

  std::vector<TimelineRow> m_rows;
  std::vector<CRect> m_rcToolbar;
  int m_nClipboardMode = 0;
  CRect m_rcZoom;
  CStringArray m_arrTips;
  Gdiplus::Image *m_pImages[30] = {};
  Gdiplus::Image *m_pImagesHidden[30] = {};

  CPoint m_ptHover{-1, -1};
  int m_nHoverTimer = -1;

  float m_fHLine = 20.0f;
  float m_fHLineBase = 20.0f;
  int m_nContentWidth = 0;
  int m_nHOffset = 0;
  float m_fVLine = 10.0f;
  int m_nRowsHeight = 0;
  int m_nVOffset = 0;

  float m_fRowHeight = 40.0f;
  CRect m_rcClient, m_rcTop, m_rcHeader, m_rcVBar, m_rcTrack;
  int m_nVBarWidth = 0;

  COLORREF m_clrTop = RGB(80, 80, 80), m_clrFixed = RGB(80, 80, 80),
           m_clrClient = RGB(80, 80, 80), m_clrHeader = RGB(80, 80, 80);
  COLORREF m_clrRuler[2] = {RGB(80, 80, 80), RGB(80, 80, 80)};
  COLORREF m_clrTrack = RGB(100, 100, 100), m_clrClipBase = RGB(165, 165, 165);

  int64_t m_nLength = 120000;
  int64_t m_nContentWidth64 = 0;
  float m_fZoom = 1.0f;
  int m_nZoomLevel = 10;
  float m_fPixelsPerSecond = 0;

  CPen m_penLight, m_penTick, m_penBright, m_penDrag, m_penPlayhead, m_penBlack;
  CFont m_fontRuler;

  int m_nCurTimeline = 0;
  int m_nSelRow = 0;
  int m_bItemDrag = 0;
  int m_nSelItem = -1;
  int m_nAutoScrollTimer = -1;

  CPoint m_ptPlayhead{0, 0};
  int m_nHandleX = 0;
  CSize m_szHandle{20, 18};
  int m_nHandleTop = 0;
  COLORREF m_clrHandle = RGB(132, 132, 132);
  CRect m_rcHandle;

  int m_bLButton = 0, m_bRButton = 0;
  CPoint m_ptPress;
  int64_t m_nPressTime = 0;
  HCURSOR m_hCurSizeAll = nullptr, m_hCurArrow = nullptr,
          m_hCurSizeWE = nullptr;

  int m_nCopyRow = -1, m_nCopyItem = -1;
  int64_t m_nRangeStart = -1, m_nRangeEnd = -1;
  CRect m_rcSelItem;
  CRect m_rcMarker;

  CTimelinePosTipDlg m_dlgPosTip;

  // ---- Clip-timeline state ----
  BOOL m_bClipRows = FALSE; // the rows are the project's tracks
  // Marks: times (-1 unset), points, the start mark's row and item, the
  // tips of the two triangles and their rectangles, the band last drawn.
  int64_t m_nStartTime = -1, m_nEndTime = -1;
  CPoint m_ptStart{-1, -1}, m_ptEnd{-1, -1};
  int m_nMarkRow = -1, m_nMarkItem = -1;
  CPoint m_ptStartAnchor, m_ptEndAnchor;
  CRect m_rcStartMark, m_rcEndMark, m_rcSelection;
  // Dragging: the hit row, item and zoom-and-pan key with the item's box,
  // the drag flags, the frame shown and the timer that tells a press from
  // a drag.
  int m_nHitRow = -1, m_nHitItem = -1, m_nHitKey = -1;
  CRect m_rcHitItem;
  BOOL m_bMoveDrag = FALSE, m_bRightDrag = FALSE, m_bTrimDrag = FALSE;
  CRect m_rcDragFrame;
  int m_nDragTimer = -1;
  // Dragging the playhead handle or a mark: no part of the pane starts
  // these drags yet.
  BOOL m_bHandleDrag = FALSE, m_bStartMarkDrag = FALSE, m_bEndMarkDrag = FALSE;
  // The guide line's point ((0, 0) when none is drawn) and its timer.
  CPoint m_ptGuide{0, 0};
  int m_nGuideTimer = -1;
  std::vector<TimelineDropTarget> m_dropTargets[2];
  // The screen under the track area as last captured.
  std::unique_ptr<Gdiplus::Bitmap> m_pTrackPicture;
  CSkinHorizontalScrollbar m_hBar;
  CSkinVerticleScrollbar m_vBar;

  // The document the layer rows were built from.
  CVidmeldProjMan *m_pRowsDoc = nullptr;

protected:
  CQorProjManager *AppManager() const;
  CVidmeldProjMan *Doc() const;
  int LayerOfRow(int row) const; // -1 when the row has no layer of the document

  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC *dc);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnDestroy();
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnRButtonDown(UINT flags, CPoint point);
  afx_msg void OnRButtonUp(UINT flags, CPoint point);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar *bar);
  afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar *bar);
  afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
  afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
  afx_msg LRESULT OnLayerAdded(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnLayersChanged(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnIgnored(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnDecorationsChanged(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRedrawSelectedRow(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSplitMessage(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPlayheadMessage(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnMarkerAdded(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnMarkerErase(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnMarkerIdle(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnMarkerShown(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRedrawLayerRow(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};
