// The item-position canvas: its items from the project, its painting and
// the project's notifications.
#include "Vidmeld/Views/EditPos_Item_TimelineFrameDlg.h"

#include "ReUse/GdiDrawing/ShapePainter.h"
#include "ReUse/kvtTimeline/ProjPlayer.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

namespace {

// The task page whose items are callouts, which also turn, and the one
// whose items are captions; on every other page the overlay placements.
constexpr int kCalloutPage = 5;
constexpr int kCaptionPage = 3;

} // namespace

// ------------------------------------------------------------ items

std::optional<Gdiplus::RectF> CProjectCanvasItem::GetRect() const
{
    // The item is looked up anew on each call. When the manager finds nothing for the reference
    // there is no rectangle, and the base class then neither draws nor hits the item.
    const std::optional<PercentRect> rect = m_manager->GetVisibleRect(m_ref);
    if (!rect)
        return std::nullopt;
    return Gdiplus::RectF(rect->x, rect->y, rect->width, rect->height);
}

// The returned pointer leads to m_stored, which the next SetRect overwrites and CollectItems
// destroys with the item, so a receiver of the change message must read it at once.
const Gdiplus::RectF* CProjectCanvasItem::SetRect(const Gdiplus::RectF& rect)
{
    if (!m_manager->SetVisibleRect(m_ref, PercentRect{rect.X, rect.Y, rect.Width, rect.Height}))
        return nullptr;
    m_stored = rect;
    return &m_stored;
}

int CProjectCanvasItem::GetAngle() const { return m_manager->GetVisibleRotation(m_ref).value_or(0); }

void CProjectCanvasItem::SetAngle(int degrees) { m_manager->SetVisibleRotation(m_ref, degrees); }

// ------------------------------------------------------------ the canvas

BEGIN_MESSAGE_MAP(CEditPos_Item_TimelineFrameDlg, CGraphicDesignerBaseDlg)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_MESSAGE(kMsgCalloutPicked, OnCalloutPicked)
    ON_MESSAGE(kMsgSelectionCommitted, OnShowItems)
    ON_MESSAGE(kMsgDecorChanged, OnRefreshItems)
    ON_MESSAGE(kMsgPlayPosition, OnPlayPosition)
    ON_MESSAGE(kMsgRepaintRect, OnRepaintRect)
END_MESSAGE_MAP()

CEditPos_Item_TimelineFrameDlg::CEditPos_Item_TimelineFrameDlg(CWnd* parent)
    : CGraphicDesignerBaseDlg(IDD_EDITPOS_ITEM, parent)
{
}

// The manager, the player and the two folders must be set before the window is created, as they
// are registered and passed on just here.
BOOL CEditPos_Item_TimelineFrameDlg::OnInitDialog()
{
    CGraphicDesignerBaseDlg::OnInitDialog();
    if (m_pProjManager)
        m_pProjManager->AddView(m_hWnd);
    if (m_pPlayer) {
        m_pPlayer->m_project = m_pProjManager;
        m_pPlayer->m_texts[3] = m_strProgramFolder;
        m_pPlayer->m_texts[4] = m_strTempFolder;
    }
    return TRUE;
}

// The view is taken off the manager's list while m_hWnd is still a valid window, so that no later
// notification goes to a dead handle.
void CEditPos_Item_TimelineFrameDlg::OnDestroy()
{
    if (m_pProjManager)
        m_pProjManager->RemoveView(m_hWnd);
    CGraphicDesignerBaseDlg::OnDestroy();
}

bool CEditPos_Item_TimelineFrameDlg::ProjectReady() const
{
    return m_pProjManager && m_pProjManager->m_playStateFlag;
}

void CEditPos_Item_TimelineFrameDlg::PlaceCompositor()
{
    // The player is used unchecked, so callers test it first. The origin is worked out before each
    // frame because the window may have moved since the last one.
    CPoint origin(0, 0);
    ClientToScreen(&origin);
    m_pPlayer->m_screenOrigin = origin;
}

// Needs a manager, which the callers make sure of through ProjectReady. The selected index is
// kept; if it lies past the new list, Item returns null and no handles are drawn.
void CEditPos_Item_TimelineFrameDlg::CollectItems()
{
    CQorEditorApp* app = QorApp();
    const int page = app ? app->m_nCurrentPage : 0;
    // Page 5 collects callouts and page 3 captions; any other page, or no application object,
    // collects from the video tracks.
    const int kind = page == kCalloutPage ? kTrackCallout : page == kCaptionPage ? kTrackCaption : kTrackVideo;
    m_bRotationEnabled = page == kCalloutPage;
    m_pRotationImage = app ? app->m_pImgCanvas : nullptr;
    RemoveAllItems();
    std::vector<VisibleItemRef> visible;
    m_pProjManager->CollectVisibleRects(visible, kind);
    for (const VisibleItemRef& ref : visible)
        AddItem(std::make_unique<CProjectCanvasItem>(m_pProjManager, ref));
}

void CEditPos_Item_TimelineFrameDlg::RedrawAll(CDC* dc)
{
    // The frame has to come first, since the item frames and handles are drawn over it.
    if (ProjectReady() && m_pPlayer) {
        PlaceCompositor();
        CRect client;
        GetClientRect(&client);
        m_pPlayer->RenderFrame(dc, &client);
    }
    DrawItemFrames(dc);
    DrawSelectionHandles(dc);
}

void CEditPos_Item_TimelineFrameDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    DrawShape(&dc, m_clrBack, m_clrBack, 0, &client);
    RedrawAll(&dc);
}

void CEditPos_Item_TimelineFrameDlg::OnSize(UINT type, int cx, int cy)
{
    CGraphicDesignerBaseDlg::OnSize(type, cx, cy);
    GetClientRect(&m_rcCanvas);
}

void CEditPos_Item_TimelineFrameDlg::OnLButtonDown(UINT flags, CPoint point)
{
    // The base class may change the selection during the press, so it is compared before and
    // after, and the views hear just of a real change.
    const int before = m_nSelected;
    CGraphicDesignerBaseDlg::OnLButtonDown(flags, point);
    if (m_nSelected != before && m_pProjManager)
        m_pProjManager->NotifyViews(kMsgCanvasItemSelected, 0, static_cast<LPARAM>(m_nSelected));
}

void CEditPos_Item_TimelineFrameDlg::OnLButtonUp(UINT flags, CPoint point)
{
    CGraphicDesignerBaseDlg::OnLButtonUp(flags, point);
    // Set by the base class after a drag. A turn leaves it unset and repaints through the
    // invalidation in EndRotation.
    if (!m_bChanged)
        return;
    CClientDC dc(this);
    RedrawAll(&dc);
    m_bChanged = FALSE;
}

LRESULT CEditPos_Item_TimelineFrameDlg::OnCalloutPicked(WPARAM wParam, LPARAM)
{
    m_nSelected = static_cast<int>(wParam);
    CClientDC dc(this);
    RedrawAll(&dc);
    DrawSelectionHandles(&dc);
    return 0;
}

LRESULT CEditPos_Item_TimelineFrameDlg::OnShowItems(WPARAM, LPARAM)
{
    if (!m_pPlayer || !ProjectReady())
        return 0;
    ShowWindow(SW_SHOW);
    CClientDC dc(this);
    PlaceCompositor();
    CRect client;
    GetClientRect(&client);
    m_pPlayer->RenderFrameWithQuiz(&dc, &client);
    // The list may date from another page or time, so it is rebuilt before its frames are drawn.
    CollectItems();
    DrawItemFrames(&dc);
    DrawSelectionHandles(&dc);
    return 0;
}

LRESULT CEditPos_Item_TimelineFrameDlg::OnRefreshItems(WPARAM, LPARAM)
{
    if (!ProjectReady())
        return 0;
    CollectItems();
    CClientDC dc(this);
    RedrawAll(&dc);
    return 0;
}

LRESULT CEditPos_Item_TimelineFrameDlg::OnPlayPosition(WPARAM wParam, LPARAM)
{
    // The canvas is hidden during playback and shown again at any other value.
    ShowWindow(wParam == kPlayPositionPlaying ? SW_HIDE : SW_SHOW);
    return 0;
}

LRESULT CEditPos_Item_TimelineFrameDlg::OnRepaintRect(WPARAM, LPARAM lParam)
{
    // A null rectangle invalidates the whole client area.
    InvalidateRect(reinterpret_cast<const RECT*>(lParam), TRUE);
    return 0;
}
