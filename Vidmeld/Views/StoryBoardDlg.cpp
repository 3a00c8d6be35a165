/*
 * Shows one video track of the current timeline as a strip, where a square with the clip's
 * thumbnail alternates with a slot for its transition, and lets the user set, preview or remove
 * those transitions. OnShowWindow lists the tracks, LayoutClips builds the rectangles from the
 * chosen one, and painting and hit testing shift them by m_nScroll. A click stores the index of a
 * square or slot, and the commands turn the slot index back into a clip through the project
 * manager. The page therefore keeps indexes, not pointers, to tracks and clips.
 */
#include "Vidmeld/Views/StoryBoardDlg.h"

#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "ReUse/GdiDrawing/ShapePainter.h"
#include "ReUse/StringManager.h"
#include "ReUse/kvtTimeline/GdiplusPictures.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr UINT kStoryBoardHoverDelay = 80;
constexpr int kMenuButton = 24;
constexpr int kRecordNameLength = 36;
const Gdiplus::Color kHitFill(255, 144, 238, 144);
const Gdiplus::Color kPlainArrow(255, 180, 180, 180);

// A copy of the picture at the size (its own size when the size is empty).
PicturePtr CopyPicture(Gdiplus::Image* source, const CRect& size)
{
    if (!source)
        return nullptr;
    // Width and height fall back to the source's own separately, so a size with only one usable
    // side still gives a picture.
    const int w = size.Width() > 0 ? size.Width() : static_cast<int>(source->GetWidth());
    const int h = size.Height() > 0 ? size.Height() : static_cast<int>(source->GetHeight());
    if (w <= 0 || h <= 0)
        return nullptr;
    auto copy = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
    {
        // The graphics object lives in its own block so that it is gone before the bitmap it draws
        // on is handed over.
        Gdiplus::Graphics g(copy.get());
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        g.DrawImage(source, 0, 0, w, h);
    }
    return std::make_shared<GdiplusClipPicture>(std::move(copy));
}

void ShowSelectItem()
{
    CString text;
    text.LoadString(IDS_SELECT_ITEM);
    AfxMessageBox(text.IsEmpty() ? CString("Please select an item.") : text, MB_OK);
}

// Gives an empty text for a null list or an index outside it, so callers can pass a stored effect
// index unchecked.
CString NameAt(const CStringArray* names, int index)
{
    return names && index >= 0 && index < names->GetSize() ? names->GetAt(index) : CString();
}

} // namespace

BEGIN_MESSAGE_MAP(CStoryBoardDlg, CDialog)
    ON_WM_SHOWWINDOW()
    ON_CONTROL(CBN_SELCHANGE, IDC_SB_TRACK, OnSelchangeTrack)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
    ON_MESSAGE(kMsgFirstTrackEdited, OnFirstTrackEdited)
    ON_MESSAGE(kMsgTrackItemOpened, OnTrackItemOpened)
END_MESSAGE_MAP()

CStoryBoardDlg::CStoryBoardDlg(CWnd* parent) : CDialog(IDD_STORYBOARD, parent) {}

CStoryBoardDlg::~CStoryBoardDlg() = default;

void CStoryBoardDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SB_TRACK, m_cbTrack);
}

BOOL CStoryBoardDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The manager and the program folder must be set before the dialog is created, since both are
    // used here. OnDestroy takes the window out of the manager's views again.
    if (m_pProjManager)
        m_pProjManager->AddView(GetSafeHwnd());
    ReadEncryptedTextLines(m_strProgramFolder + "\\Datas\\Tips\\pgctrltips.dat", "\r\n", m_arrTips);
    return TRUE;
}

void CStoryBoardDlg::OnDestroy()
{
    // Whatever depends on the window handle (the preview, the hover timer and the registration as
    // a view) ends here while the handle still exists.
    m_preview.Stop();
    if (m_nHoverTimer != -1) {
        KillTimer(kHoverTimer);
        m_nHoverTimer = -1;
    }
    if (m_pProjManager)
        m_pProjManager->RemoveView(GetSafeHwnd());
    CDialog::OnDestroy();
}

// Goes from the row in the track list through m_trackMap to the index in the timeline. With two
// video tracks at 0 and 2 and another kind at 1, the map holds 0 and 2, so row 1 means track 2.
// The result is null without a manager or a valid row, and callers must test it.
TrackItem* CStoryBoardDlg::ShownTrack() const
{
    if (!m_pProjManager || m_nTrackSel < 0 || m_nTrackSel >= static_cast<int>(m_trackMap.size()))
        return nullptr;
    return m_pProjManager->GetTrack(m_trackMap[m_nTrackSel]);
}

// Slot i belongs to clip i, so the slot index is used as the clip index. It is checked against the
// clips as they are now, because the layout may be older than the track. A result that is not null
// also proves that m_pProjManager is set, which OnSettings and OnPreview rely on.
ClipItem* CStoryBoardDlg::SelectedClip() const
{
    TrackItem* track = ShownTrack();
    if (!track || m_nSelSlot < 0 || m_nSelSlot >= static_cast<int>(track->clips.size()))
        return nullptr;
    return &track->clips[m_nSelSlot];
}

// Turns a laid-out rectangle into client coordinates. Only x moves, and ScrollBy keeps m_nScroll
// at zero or below: at -300 a slot laid out at 500 is painted and hit at 200.
CRect CStoryBoardDlg::Shifted(const Gdiplus::RectF& rect) const
{
    const int left = static_cast<int>(rect.X) + m_nScroll, top = static_cast<int>(rect.Y);
    return CRect(left, top, left + static_cast<int>(rect.Width), top + static_cast<int>(rect.Height));
}

// The area to redraw when the strip changes. The squares begin 30 pixels above m_rcStrip, so that
// rectangle would miss their upper part; it serves only while there is no layout.
CRect CStoryBoardDlg::StripBand() const
{
    if (m_squares.empty())
        return CRect(m_rcStrip.left, m_rcStrip.top, m_rcStrip.right, m_rcStrip.bottom);
    const Gdiplus::RectF& first = m_squares.front();
    return CRect(m_rcStrip.left, static_cast<int>(first.Y) - 2, m_rcStrip.right,
                 static_cast<int>(first.Y + first.Height) + 2);
}

// ---- Layout ----

void CStoryBoardDlg::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    if (!m_cbTrack.GetSafeHwnd())
        return;
    m_cbTrack.ResetContent();
    m_trackMap.clear();
    TimelineItem* timeline = m_pProjManager ? m_pProjManager->GetCurrentTimeline() : nullptr;
    if (timeline) {
        // The map and the list box grow in step, one entry for each video track, which is what
        // lets ShownTrack use the row as an index into the map.
        for (size_t i = 0; i < timeline->tracks.size(); ++i) {
            if (timeline->tracks[i].record.Kind() != kTrackVideo)
                continue;
            m_trackMap.push_back(static_cast<int>(i));
            const int position = m_cbTrack.AddString(timeline->tracks[i].record.Name());
            m_cbTrack.SetItemData(position, i);
        }
    }
    // A row chosen earlier survives if it still exists; otherwise the first row is taken, or -1
    // when the timeline has no video track.
    if (m_nTrackSel < 0 || m_nTrackSel >= static_cast<int>(m_trackMap.size()))
        m_nTrackSel = m_trackMap.empty() ? -1 : 0;
    m_cbTrack.SetCurSel(m_nTrackSel);
    LayoutClips();
}

void CStoryBoardDlg::OnSelchangeTrack()
{
    m_nTrackSel = m_cbTrack.GetCurSel();
    LayoutClips();
    const CRect band = StripBand();
    InvalidateRect(&band, FALSE);
}

void CStoryBoardDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // LayoutPage comes first, because the track list's place and LayoutClips both read rectangles
    // that it sets.
    LayoutPage();
    // A size message can arrive before the control is attached, hence the test of its handle.
    if (m_cbTrack.GetSafeHwnd())
        m_cbTrack.MoveWindow(20, m_rcButtons[0].top, std::max(0, m_rcButtons[0].left - 20 - 20), 100);
    LayoutClips();
}

void CStoryBoardDlg::LayoutPage()
{
    CRect client;
    GetClientRect(&client);
    m_rcMenuButton.SetRect(client.left, client.top, client.left + kMenuButton, client.top + kMenuButton);
    m_rcStrip.SetRect(client.left, client.bottom - 90 - m_nSlotHeight, client.right, client.bottom - 90);
    m_rcButtonBand.SetRect(m_rcStrip.left, m_rcStrip.bottom + 2, m_rcStrip.right, m_rcStrip.bottom + 2 + m_nGap);
    // The four buttons are m_nGap wide at a pitch of twice that, centred as a group: for a strip
    // from 0 to 800 and a gap of 20, the first starts at (800 - 160) / 2 = 320 and the others at
    // 360, 400 and 440.
    const int first = m_rcStrip.left + (m_rcStrip.Width() - 4 * 2 * m_nGap) / 2;
    for (int i = 0; i < 4; ++i)
        m_rcButtons[i].SetRect(first + 2 * m_nGap * i, client.bottom - 30, first + 2 * m_nGap * i + m_nGap,
                               client.bottom - 30 + m_nGap);
    // The preview is a square from 20 down to 35 pixels above the strip, which leaves 5 pixels
    // before the clip squares. In a low window the side stops at 0 instead of turning negative.
    const int side = std::max(0, m_rcStrip.top - 35 - 20);
    const int centre = (m_rcStrip.left + m_rcStrip.right) / 2;
    m_rcPreview.SetRect(centre - side / 2, 20, centre - side / 2 + side, 20 + side);
}

// Rebuilds the rectangles without the scroll, which Shifted adds later. With the strip's left at
// 0, a gap of 20 and slots 40 wide, square 0 is at x 20 and 80 wide, slot 0 is at 120 and square 1
// at 180. There is one square more than there are slots, even for a track without clips, and
// HitTestStrip and PaintStrip count on that.
void CStoryBoardDlg::LayoutClips()
{
    if (m_nTrackSel < 0)
        return;
    m_slots.clear();
    m_squares.clear();
    TrackItem* track = ShownTrack();
    const int n = track ? static_cast<int>(track->clips.size()) : 0;
    const float side = 2.0f * m_nSlotWidth;
    float x = static_cast<float>(m_rcStrip.left + m_nGap);
    const float squareTop = static_cast<float>(m_rcStrip.top - 30);
    for (int i = 0; i < n; ++i) {
        m_squares.emplace_back(x, squareTop, side, side);
        x += side + m_nGap;
        m_slots.emplace_back(x, static_cast<float>(m_rcStrip.top), static_cast<float>(m_nSlotWidth),
                             static_cast<float>(m_nSlotHeight));
        // A layout with at least one clip puts the selection back on the first slot, and m_rcHit
        // goes with it because painting fills that rectangle as the highlight.
        if (i == 0) {
            m_rcHit = Shifted(m_slots.back());
            m_nSelSlot = 0;
        }
        x += m_nSlotWidth + m_nGap;
    }
    // The closing square belongs to no clip and is painted blank; its right edge is also the end
    // of the content for scrolling.
    m_squares.emplace_back(x, squareTop, side, side);
}

// ---- Painting ----

void CStoryBoardDlg::OnPaint()
{
    CPaintDC dc(this);
    CQorEditorApp* app = QorApp();
    if (app) {
        app->FillPanelBackground(this, &dc);
        // The hot look follows m_ptLast, which OnMouseMove and OnTimer update before they
        // invalidate the button.
        if (m_rcMenuButton.PtInRect(m_ptLast))
            app->DrawListIconHot(&dc, m_rcMenuButton);
        else
            app->DrawListIcon(&dc, m_rcMenuButton);
    } else {
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, RGB(162, 162, 162));
    }
    PaintScrollButtons(&dc);
    PaintStrip(&dc);
}

void CStoryBoardDlg::PaintScrollButtons(CDC* dc)
{
    // The order of the buttons is the one ScrollBy expects: start, page back, page forward, end.
    // The two outer ones add a bar 4 pixels wide to the arrow, which gives up that width.
    for (int i = 0; i < 4; ++i) {
        const COLORREF colour = m_rcButtons[i].PtInRect(m_ptLast) ? RGB(180, 180, 180) : RGB(236, 236, 236);
        CRect r = m_rcButtons[i];
        switch (i) {
        case 0: {
            CRect bar(r.left, r.top + 3, r.left + 4, r.bottom - 3);
            DrawShape(dc, colour, colour, 0, &bar);
            CRect arrow(r.left + 4, r.top, r.right, r.bottom);
            DrawShape(dc, colour, colour, 4, &arrow);
            break;
        }
        case 1:
            DrawShape(dc, colour, colour, 4, &r);
            break;
        case 2:
            DrawShape(dc, colour, colour, 5, &r);
            break;
        default: {
            CRect arrow(r.left, r.top, r.right - 4, r.bottom);
            DrawShape(dc, colour, colour, 5, &arrow);
            CRect bar(r.right - 4, r.top + 3, r.right, r.bottom - 3);
            DrawShape(dc, colour, colour, 0, &bar);
            break;
        }
        }
    }
}

void CStoryBoardDlg::PaintStrip(CDC* dc)
{
    if (m_squares.empty())
        return;
    Gdiplus::Graphics g(dc->GetSafeHdc());
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    // The preview is drawn before clipping is set: it ends 35 pixels above the strip, while the
    // clip begins 32 above it and would cut it off entirely.
    if (Gdiplus::Image* from = GdiplusImageOf(m_pFromPicture)) {
        g.DrawImage(from, m_rcPreview.left, m_rcPreview.top, m_rcPreview.Width(), m_rcPreview.Height());
    } else {
        Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
        g.FillRectangle(&black, m_rcPreview.left, m_rcPreview.top, m_rcPreview.Width(), m_rcPreview.Height());
    }
    const Gdiplus::RectF& first = m_squares.front();
    // The clip stops 20 pixels short of the strip's right edge, the same margin that LowestScroll
    // leaves after the last square.
    const CRect clip(m_rcStrip.left, static_cast<int>(first.Y) - 2, m_rcStrip.right - 20,
                     static_cast<int>(first.Y + first.Height) + 2);
    TimelineItem* timeline = m_pProjManager ? m_pProjManager->GetCurrentTimeline() : nullptr;
    if (!timeline || timeline->tracks.empty())
        return;
    // The clip is set twice, since the shapes and names are drawn through the device context and
    // the thumbnails and arrows through GDI+. From here the code must reach RestoreDC below, so
    // the loop skips items with continue and does not return.
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(&clip);
    g.SetClip(Gdiplus::Rect(clip.left, clip.top, clip.Width(), clip.Height()));
    dc->SetTextColor(RGB(11, 11, 255));
    dc->SetBkMode(TRANSPARENT);
    TEXTMETRIC metrics{};
    dc->GetTextMetrics(&metrics);
    const int lineHeight = metrics.tmHeight;
    TrackItem* track = ShownTrack();
    const int n = static_cast<int>(m_slots.size());
    const CStringArray* names = m_pProjManager ? &m_pProjManager->m_transitionNames : nullptr;
    Gdiplus::SolidBrush hitFill(kHitFill), plain(kPlainArrow);
    for (int i = 0; i < static_cast<int>(m_squares.size()); ++i) {
        CRect square = Shifted(m_squares[i]);
        DrawShape(dc, RGB(255, 255, 255), RGB(255, 255, 255), 0, &square);
        // The highlight goes on before the item's contents. In a selected slot it stays visible as
        // the ground of the arrow, because the white fill further down is left out for that slot;
        // in a selected square a thumbnail is drawn over it.
        if (i == m_nSelSlot || i == m_nSelSquare) {
            CRect hit = m_rcHit;
            g.FillRectangle(&hitFill, hit.left, hit.top, hit.Width(), hit.Height());
        }
        // The closing square stops here, as does an item whose clip has gone from the track since
        // the last layout.
        if (i >= n || !track || i >= static_cast<int>(track->clips.size()))
            continue;
        const ClipItem& clip = track->clips[i];
        if (Gdiplus::Image* thumb = GdiplusImageOf(clip.thumbnail))
            g.DrawImage(thumb, square.left, square.top, square.Width(), square.Height());
        CRect slot = Shifted(m_slots[i]);
        if (i != m_nSelSlot)
            DrawShape(dc, RGB(255, 255, 255), RGB(255, 255, 255), 0, &slot);
        const int x = slot.left, y = slot.top, r = slot.right, b = slot.bottom;
        // For a slot 40 wide and 60 high at the origin, the shaft runs from x 7 to 26 between y 14
        // and 46, and the head widens to y 7 and 53 with its tip at 33, 30.
        const Gdiplus::Point arrow[7] = {{x + 7, y + 14},         {r - 14, y + 14}, {r - 14, y + 7},
                                         {r - 7, y + slot.Height() / 2}, {r - 14, b - 7}, {r - 14, b - 14},
                                         {x + 7, b - 14}};
        if (clip.transition) {
            Gdiplus::LinearGradientBrush colours(Gdiplus::Point(x, y), Gdiplus::Point(r, b),
                                                 Gdiplus::Color(255, 255, 0, 0), Gdiplus::Color(255, 0, 255, 0));
            const Gdiplus::Color stops[4] = {Gdiplus::Color(255, 255, 0, 0), Gdiplus::Color(255, 255, 255, 0),
                                             Gdiplus::Color(255, 0, 0, 255), Gdiplus::Color(255, 0, 255, 0)};
            const Gdiplus::REAL positions[4] = {0.0f, 0.33f, 0.66f, 1.0f};
            // These four stops replace the two colours given to the constructor. GDI+ requires the
            // positions to begin at 0 and end at 1.
            colours.SetInterpolationColors(stops, positions, 4);
            g.FillPolygon(&colours, arrow, 7);
            // The name, a whole line high at the slot's bottom, may reach
            // into the gaps beside the slot.
            CRect label(x - m_nGap, b - lineHeight, r + m_nGap, b);
            dc->DrawText(NameAt(names, clip.transition->EffectIndex()), &label,
                         DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        } else {
            g.FillPolygon(&plain, arrow, 7);
        }
    }
    g.ResetClip();
    dc->RestoreDC(saved);
}

// ---- Scrolling ----

int CStoryBoardDlg::LowestScroll() const
{
    if (m_squares.empty())
        return 0;
    const Gdiplus::RectF& last = m_squares.back();
    const int right = static_cast<int>(last.X + last.Width);
    // The scroll at which the last square ends 20 pixels inside the strip: with the strip's right
    // at 800 and content ending at 1500 it is 780 - 1500 = -720. Content that fits gives 0. The
    // result is never positive, so it is a valid lower bound for the clamp in ScrollBy.
    return std::min(0, (m_rcStrip.right - 20) - right);
}

void CStoryBoardDlg::ScrollBy(int button)
{
    const int page = m_rcStrip.Width();
    if (page <= 0 || m_squares.empty())
        return;
    const Gdiplus::RectF& last = m_squares.back();
    const double right = last.X + last.Width;
    switch (button) {
    case 0: m_nScroll = 0; break;
    case 1: m_nScroll += page; break;
    case 2: m_nScroll -= page; break;
    // Whole pages are rounded up and may overshoot: for content ending at 1500 and a page of 800
    // from 0, two pages give -1600, which the clamp below brings back to the true end.
    case 3: m_nScroll = -static_cast<int>(std::ceil((right - m_rcStrip.left) / page)) * page; break;
    default: return;
    }
    // One clamp serves every button, so paging past either end stops exactly there.
    m_nScroll = std::clamp(m_nScroll, LowestScroll(), 0);
    const CRect band = StripBand();
    InvalidateRect(&band, FALSE);
}

// ---- Mouse ----

void CStoryBoardDlg::ShowHint(const CString& text, CPoint client)
{
    CQorEditorApp* app = QorApp();
    // The hint window belongs to the application and may not have been created; then there is
    // simply no hint.
    if (!app || !app->m_dlgHelpTip.GetSafeHwnd())
        return;
    ClientToScreen(&client);
    app->m_dlgHelpTip.SetTipText(text);
    app->m_dlgHelpTip.ShowAt(client.x, client.y, 2000);
}

void CStoryBoardDlg::ShowMenu(CPoint client)
{
    CQorEditorApp* app = QorApp();
    if (!app)
        return;
    // The hint is hidden first so that it does not stay up beside the open menu.
    if (app->m_dlgHelpTip.GetSafeHwnd())
        app->m_dlgHelpTip.HideTip();
    ClientToScreen(&client);
    app->TrackSkinPopupMenu(client.x, client.y, IDR_STORYBOARD_MENU, this);
}

void CStoryBoardDlg::OnLButtonDown(UINT flags, CPoint point)
{
    if (m_rcMenuButton.PtInRect(point))
        ShowMenu(m_rcMenuButton.BottomRight());
    // A press is only noted. Scrolling and selecting wait for the release, so a release whose
    // press began in another window does nothing here.
    m_bLButtonDown = TRUE;
    CDialog::OnLButtonDown(flags, point);
}

void CStoryBoardDlg::OnLButtonUp(UINT flags, CPoint point)
{
    // The release of a press on the menu button belongs to the menu.
    if (m_bLButtonDown && !m_rcMenuButton.PtInRect(point)) {
        int button = -1;
        for (int i = 0; i < 4 && button < 0; ++i)
            if (m_rcButtons[i].PtInRect(point))
                button = i;
        // The scroll buttons take precedence; any other release goes to the strip, where a miss
        // clears the selection.
        if (button >= 0)
            ScrollBy(button);
        else
            HitTestStrip(point);
    }
    m_bLButtonDown = FALSE;
    CDialog::OnLButtonUp(flags, point);
}

// Selects the square or the slot under the point, never both, and neither when the point misses.
// The loop counts slots, so the closing square cannot be selected.
void CStoryBoardDlg::HitTestStrip(CPoint point)
{
    const CRect old = m_rcHit;
    m_nSelSquare = -1;
    m_nSelSlot = -1;
    m_rcHit.SetRectEmpty();
    for (int i = 0; i < static_cast<int>(m_slots.size()); ++i) {
        const CRect square = Shifted(m_squares[i]), slot = Shifted(m_slots[i]);
        if (square.PtInRect(point)) {
            m_nSelSquare = i;
            m_rcHit = square;
            break;
        }
        if (slot.PtInRect(point)) {
            m_nSelSlot = i;
            m_rcHit = slot;
            break;
        }
    }
    // Both the old and the new highlight are redrawn; after a miss the new rectangle is empty.
    InvalidateRect(&old, FALSE);
    InvalidateRect(&m_rcHit, FALSE);
    // Only a slot yields a clip here. A selected square leaves m_nSelSlot at -1, so the menu
    // commands then ask for a selection.
    if (ClipItem* clip = SelectedClip()) {
        if (clip->transition) {
            m_pToPicture = clip->transitionIncoming;
            m_pFromPicture = clip->transitionOutgoing;
        }
        InvalidateRect(&m_rcPreview, FALSE);
    }
}

void CStoryBoardDlg::OnLButtonDblClk(UINT flags, CPoint point)
{
    // The first click of the pair has already made the selection; the point is tested again so
    // that a double click elsewhere does not open the settings.
    if (m_nSelSlot >= 0 && m_nSelSlot < static_cast<int>(m_slots.size()) &&
        Shifted(m_slots[m_nSelSlot]).PtInRect(point))
        OnSettings();
    CDialog::OnLButtonDblClk(flags, point);
}

void CStoryBoardDlg::OnRButtonDown(UINT flags, CPoint point)
{
    for (const Gdiplus::RectF& slot : m_slots) {
        const CRect r = Shifted(slot);
        if (r.PtInRect(point)) {
            ShowMenu(CPoint(r.CenterPoint().x, m_rcMenuButton.bottom + 2));
            break;
        }
    }
    CDialog::OnRButtonDown(flags, point);
}

void CStoryBoardDlg::OnMouseMove(UINT flags, CPoint point)
{
    const CPoint before = m_ptLast;
    // Stored before any rectangle is invalidated, because painting reads the hot state from it.
    m_ptLast = point;
    bool hot = false;
    // Redraws a button only when the pointer crosses its edge, and returns true only on entering,
    // so the hint comes up once and not on each movement.
    auto track = [&](const CRect& r) {
        const bool was = r.PtInRect(before), now = r.PtInRect(point);
        if (was != now)
            InvalidateRect(&r, FALSE);
        hot = hot || now;
        return now && !was;
    };
    if (track(m_rcMenuButton)) {
        CString text;
        text.LoadString(IDS_TRANSITION_MENU);
        ShowHint(text.IsEmpty() ? CString("Transition menu") : text,
                 CPoint(m_rcMenuButton.left, m_rcMenuButton.bottom + 1));
    }
    for (int i = 0; i < 4; ++i)
        if (track(m_rcButtons[i]))
            ShowHint(i < m_arrTips.GetSize() ? m_arrTips[i] : CString(),
                     CPoint(m_rcButtons[i].left, m_rcButtons[i].bottom + 1));
    TrackItem* shown = ShownTrack();
    for (int i = 0; shown && i < static_cast<int>(m_slots.size()); ++i) {
        const CRect slot = Shifted(m_slots[i]);
        // The same entry test for the slots, limited to clips with a transition. The hint gives
        // the full name, which the label may have cut short with an ellipsis.
        if (!slot.PtInRect(point) || slot.PtInRect(before) || i >= static_cast<int>(shown->clips.size()) ||
            !shown->clips[i].transition)
            continue;
        ShowHint(NameAt(&m_pProjManager->m_transitionNames, shown->clips[i].transition->EffectIndex()),
                 CPoint(slot.left, slot.bottom + 1));
    }
    // No movement message arrives once the pointer has left the window, so a timer watches for the
    // pointer leaving the buttons. The test for -1 keeps further movements from restarting it.
    if (hot && m_nHoverTimer == -1)
        m_nHoverTimer = static_cast<int>(SetTimer(kHoverTimer, kStoryBoardHoverDelay, nullptr));
    CDialog::OnMouseMove(flags, point);
}

void CStoryBoardDlg::OnTimer(UINT_PTR id)
{
    if (id == CTransitionPreview::kTimer) {
        // When Tick returns false, the preview area is invalidated so that PaintStrip draws the
        // still picture there.
        if (!m_preview.Tick())
            InvalidateRect(&m_rcPreview, FALSE);
        return;
    }
    if (id != kHoverTimer) {
        CDialog::OnTimer(id);
        return;
    }
    // The position is asked of the system, since m_ptLast stays at the last point inside the
    // window when the pointer leaves quickly.
    CPoint now;
    ::GetCursorPos(&now);
    ScreenToClient(&now);
    const CPoint before = m_ptLast;
    m_ptLast = now;
    bool hot = false;
    for (const CRect& r : {m_rcMenuButton, m_rcButtons[0], m_rcButtons[1], m_rcButtons[2], m_rcButtons[3]}) {
        if (r.PtInRect(before) != r.PtInRect(now))
            InvalidateRect(&r, FALSE);
        hot = hot || r.PtInRect(now);
    }
    if (!hot) {
        KillTimer(kHoverTimer);
        // Back to -1, so that the next movement onto a button can start the timer again.
        m_nHoverTimer = -1;
        if (CQorEditorApp* app = QorApp(); app && app->m_dlgHelpTip.GetSafeHwnd())
            app->m_dlgHelpTip.HideTip();
    }
}

void CStoryBoardDlg::OnDrawItem(int id, LPDRAWITEMSTRUCT item)
{
    if (CQorEditorApp* app = QorApp())
        app->DrawMenuItem(id, item);
    CDialog::OnDrawItem(id, item);
}

void CStoryBoardDlg::OnMeasureItem(int id, LPMEASUREITEMSTRUCT item)
{
    if (CQorEditorApp* app = QorApp())
        app->MeasureMenuItem(id, item);
    CDialog::OnMeasureItem(id, item);
}

// ---- Commands ----

BOOL CStoryBoardDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only the menu's commands are taken here. Others, the track list's selection change among
    // them, must go on to the base class, which passes them to the message map.
    switch (LOWORD(wParam)) {
    case ID_SB_SETTRANSITION:
        OnSettings();
        return TRUE;
    case ID_SB_PREVIEWTRANSITION:
        OnPreview();
        return TRUE;
    case ID_SB_REMOVETRANSITION:
        OnRemove();
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

LRESULT CStoryBoardDlg::OnFirstTrackEdited(WPARAM, LPARAM)
{
    // The number of clips may have changed, so the rectangles are rebuilt before the page is
    // redrawn.
    LayoutClips();
    Invalidate(FALSE);
    return 1;
}

LRESULT CStoryBoardDlg::OnTrackItemOpened(WPARAM, LPARAM)
{
    if (m_pProjManager)
        m_nSelSlot = m_pProjManager->m_currentClip;
    OnSettings();
    return 1;
}

void CStoryBoardDlg::OnSettings()
{
    // The slot is remembered because messages handled while the dialog is open can change
    // m_nSelSlot. The clip pointer is not used after the dialog for the same reason.
    const int slot = m_nSelSlot;
    ClipItem* clip = SelectedClip();
    if (!clip) {
        ShowSelectItem();
        return;
    }
    CQorProjManager& manager = *m_pProjManager;
    CTransition_SelDlg chooser(this);
    chooser.m_strProgramFolder = m_strProgramFolder;
    chooser.m_pDisplayNames = &manager.m_transitionNames;
    chooser.m_pRecordNames = &manager.m_transitionRecordNames;
    if (clip->transition) {
        // The record counts in thousandths of a second and the dialog in whole seconds, rounded
        // down: 2500 is offered as 2.
        chooser.m_nSeconds = static_cast<int>(clip->transition->Duration() / 1000);
        const CString name = clip->transition->Name();
        if (!name.IsEmpty())
            chooser.m_nSelRow = IndexOfString(manager.m_transitionRecordNames, name);
    }
    if (chooser.DoModal() != IDOK || chooser.m_nSelRow < 0)
        return;
    // The dialog ran a loop of its own: find the track and the clip again.
    TrackItem* track = ShownTrack();
    if (!track || slot < 0 || slot >= static_cast<int>(track->clips.size()))
        return;
    const int row = chooser.m_nSelRow;
    const CString recordName = NameAt(&manager.m_transitionRecordNames, row).Left(kRecordNameLength);
    const int64_t duration = static_cast<int64_t>(chooser.m_nSeconds) * 1000;
    // A record ends with its clip.
    auto placeAtEnd = [](ClipItem& c) {
        // A clip that starts at 4000 and lasts 5000, with a transition of 1500, gets a transition
        // start of 7500. The duration must therefore be set before this is called.
        c.transition->SetStart(c.record.Start() + c.record.Duration() - c.transition->Duration());
    };
    ClipItem& chosen = track->clips[slot];
    if (!chosen.transition)
        chosen.transition.emplace();
    chosen.transition->SetName(recordName.GetString());
    chosen.transition->SetDuration(duration);
    chosen.transition->SetEffectIndex(row);
    placeAtEnd(chosen);
    if (chooser.m_bAllDuration || chooser.m_bAllType) {
        // Clips without a transition get one, and only the ticked properties are copied. The start
        // is worked out for each clip from its own record, so it cannot be copied.
        for (ClipItem& c : track->clips) {
            if (!c.transition)
                c.transition.emplace();
            if (chooser.m_bAllDuration)
                c.transition->SetDuration(duration);
            if (chooser.m_bAllType) {
                c.transition->SetName(recordName.GetString());
                c.transition->SetEffectIndex(row);
            }
            placeAtEnd(c);
            c.SyncSlots();
        }
    }
    // The clip gets copies at the preview's size, because the chooser and what it holds go away
    // when this method returns. Apply-to-all does not hand these pictures to the other clips.
    chosen.transitionIncoming = CopyPicture(chooser.m_pHoldPicture.get(), m_rcPreview);
    chosen.transitionOutgoing = CopyPicture(chooser.m_pShownPicture.get(), m_rcPreview);
    // This follows the pictures, so it is needed even when the loop above has already synchronised
    // the chosen clip.
    chosen.SyncSlots();
    m_pToPicture = chosen.transitionIncoming;
    m_pFromPicture = chosen.transitionOutgoing;
    // The names reach past their slots, and apply-to-all changes them all.
    const CRect band = StripBand();
    InvalidateRect(&band, FALSE);
    InvalidateRect(&m_rcPreview, FALSE);
    manager.NotifyViews(kMsgRedrawSelectedRow, 0, 0);
}

void CStoryBoardDlg::OnPreview()
{
    ClipItem* clip = SelectedClip();
    if (!clip) {
        ShowSelectItem();
        return;
    }
    if (!clip->transition)
        return;
    // The effect is found by the record's name.
    const int index = IndexOfString(m_pProjManager->m_transitionRecordNames, clip->transition->Name());
    // The page takes its own shared references, since the preview is given only plain pointers to
    // the pictures.
    m_pToPicture = clip->transitionIncoming;
    m_pFromPicture = clip->transitionOutgoing;
    // The effect is passed as its row plus one, so row 0 goes in as 1.
    m_preview.Start(this, m_rcPreview, GdiplusImageOf(m_pFromPicture), GdiplusImageOf(m_pToPicture), index + 1);
}

void CStoryBoardDlg::OnRemove()
{
    ClipItem* clip = SelectedClip();
    if (!clip) {
        ShowSelectItem();
        return;
    }
    if (!clip->transition)
        return;
    // The preview stops before the resets, which may release the pictures it was given by plain
    // pointer.
    m_preview.Stop();
    clip->transition.reset();
    clip->transitionIncoming.reset();
    clip->transitionOutgoing.reset();
    clip->SyncSlots();
    // With the page's own references gone as well, PaintStrip fills the preview with black.
    m_pToPicture.reset();
    m_pFromPicture.reset();
    const CRect band = StripBand(); // the name reached past the slot
    InvalidateRect(&band, FALSE);
    InvalidateRect(&m_rcPreview, FALSE);
    if (m_pProjManager)
        m_pProjManager->NotifyViews(kMsgRedrawSelectedRow, 0, 0);
}
