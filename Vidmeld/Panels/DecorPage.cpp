// The decoration pages' list-menu icon, view registration and row rebuilds.
#include "Vidmeld/Panels/DecorPage.h"

#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Shell/ListMenuIcon.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

namespace {

// The hover timer's id: MenuIcon hands it to the helper and OnDestroy kills the timer by it, so
// both must use this constant.
constexpr UINT_PTR kDecorHoverTimer = 200;
constexpr int kIconSize = 24;

} // namespace

BEGIN_MESSAGE_MAP(CDecorPage, CTaskPageBase)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_WM_SHOWWINDOW()
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
    ON_WM_DESTROY()
    ON_MESSAGE(kMsgSelectionCommitted, OnRecordsChanged)
    ON_MESSAGE(kMsgDecorChanged, OnRecordsChanged)
END_MESSAGE_MAP()

CDecorPage::CDecorPage(UINT templateId, UINT menuId, UINT hintId, CWnd* parent)
    : CTaskPageBase(templateId, parent), m_menuId(menuId), m_hintId(hintId)
{
}

CString CDecorPage::LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

bool CDecorPage::RequireRow(int row)
{
    if (row >= 0)
        return true;
    AfxMessageBox(LoadText(IDS_SELECT_ITEM), MB_OK);
    return false;
}

BOOL CDecorPage::OnInitDialog()
{
    CTaskPageBase::OnInitDialog();
    m_rcMenuIcon.SetRect(0, 0, kIconSize, kIconSize);
    if (m_pProjManager)
        m_pProjManager->AddView(GetSafeHwnd());
    return TRUE;
}

// Undoes OnInitDialog's AddView while the window handle still exists, so the manager does not keep
// the handle of a destroyed page.
void CDecorPage::OnDestroy()
{
    if (m_pProjManager)
        m_pProjManager->RemoveView(GetSafeHwnd());
    // -1 stands for no timer running; it is put back after the kill so the field never names a
    // dead timer.
    if (m_nHoverTimer != -1)
        KillTimer(kDecorHoverTimer);
    m_nHoverTimer = -1;
    Default();
}

// Made anew for each message from the page's members, so nothing kept only in the helper lasts
// until the next message.
ListMenuIcon CDecorPage::MenuIcon()
{
    return {m_rcMenuIcon, m_ptLastMouse, m_nHoverTimer, m_menuId, m_hintId, kDecorHoverTimer};
}

void CDecorPage::OnPaint()
{
    CPaintDC dc(this);
    MenuIcon().Paint(this, &dc);
    PaintExtra(&dc);
}

void CDecorPage::OnLButtonDown(UINT, CPoint point)
{
    // A click taken by the icon ends here; any other goes on to the default handling.
    if (!MenuIcon().Click(this, point))
        Default();
}

void CDecorPage::OnMouseMove(UINT, CPoint point)
{
    MenuIcon().MouseMove(this, point);
    Default();
}

void CDecorPage::OnTimer(UINT_PTR id)
{
    if (!MenuIcon().Tick(this, id))
        Default();
}

void CDecorPage::OnShowWindow(BOOL show, UINT status)
{
    CTaskPageBase::OnShowWindow(show, status);
    if (show)
        RebuildRows();
}

void CDecorPage::OnDrawItem(int id, LPDRAWITEMSTRUCT item)
{
    // The application gets the item first, then the base class gets the same item as well.
    if (CQorEditorApp* app = QorApp())
        app->DrawMenuItem(id, item);
    CTaskPageBase::OnDrawItem(id, item);
}

void CDecorPage::OnMeasureItem(int id, LPMEASUREITEMSTRUCT item)
{
    if (CQorEditorApp* app = QorApp())
        app->MeasureMenuItem(id, item);
    CTaskPageBase::OnMeasureItem(id, item);
}

// Both notices come here and neither parameter is read: the rows are rebuilt whole, whichever
// record changed.
LRESULT CDecorPage::OnRecordsChanged(WPARAM, LPARAM)
{
    RebuildRows();
    return 0;
}
