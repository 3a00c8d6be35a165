/*
 * Shows one of four task pages below a header that names the current page and opens a popup
 * chooser. A header click shows the chooser and gives it the mouse capture; releasing the button
 * on a row sends WM_SWITCH_TASKPAGE back to the panel, which swaps pages and resets the tool
 * state. Page templates, page pointers, chooser rows and the lines of the name file share one
 * index, so their orders must agree. The panel's links must be set before its window is created,
 * because initialisation copies them into the pages.
 */
#include "Vidmeld/Shell/DataManDlg.h"

#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "ReUse/GdiDrawing/ShapePainter.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Views/TimelineDlg.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>

namespace {

constexpr UINT_PTR kHeaderTimer = 10;
// Same order as the array built in the CDataManDlg constructor; ShowPage uses one index for both.
constexpr UINT kPageTemplates[4] = {IDD_CLIPBIN, IDD_MEDIALIB, IDD_TOOLS, IDD_IMAGEFILTER};

Gdiplus::Rect ToRect(const CRect& r) { return Gdiplus::Rect(r.left, r.top, r.Width(), r.Height()); }

// A full-size copy of a picture, null for none.
Gdiplus::Image* FullSizeCopy(Gdiplus::Image* image)
{
    if (!image || image->GetWidth() == 0 || image->GetHeight() == 0)
        return nullptr;
    // Asking for the picture's own size yields a separate image that the caller must delete, so
    // the source can be freed at once.
    return image->GetThumbnailImage(image->GetWidth(), image->GetHeight(), nullptr, nullptr);
}

// Black pixels become transparent; red, green and blue of the others get
// the amount added, capped at 255. The result is a new bitmap.
Gdiplus::Bitmap* BrightenArrow(Gdiplus::Image* source, int amount)
{
    if (!source || source->GetWidth() == 0 || source->GetHeight() == 0)
        return nullptr;
    const int w = static_cast<int>(source->GetWidth()), h = static_cast<int>(source->GetHeight());
    auto* result = new Gdiplus::Bitmap(w, h, PixelFormat32bppARGB);
    {
        // The Graphics object ends with this scope, before the pixels are read and written
        // directly.
        Gdiplus::Graphics g(result);
        g.DrawImage(source, 0, 0, w, h);
    }
    // The sum is taken as an int and then capped: with an amount of 100, 200 gives 255, not a
    // wrapped 44.
    auto up = [amount](BYTE v) { return static_cast<BYTE>(std::min(255, v + amount)); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Gdiplus::Color c;
            result->GetPixel(x, y, &c);
            // Only the colour channels are tested, so a black pixel is cleared whatever its alpha.
            if (c.GetR() == 0 && c.GetG() == 0 && c.GetB() == 0)
                result->SetPixel(x, y, Gdiplus::Color(0, 0, 0, 0));
            else
                result->SetPixel(x, y, Gdiplus::Color(c.GetA(), up(c.GetR()), up(c.GetG()), up(c.GetB())));
        }
    return result;
}

} // namespace

// Here d is the diameter of the corner circles, so the corner radius is d / 2. The arcs run
// clockwise from the left edge; the path joins them with straight sides, and closing the figure
// adds the left one.
void AddRoundedRectPath(Gdiplus::GraphicsPath& path, const CRect& r, int d)
{
    path.AddArc(r.left, r.top, d, d, 180, 90);
    path.AddArc(r.right - d, r.top, d, d, 270, 90);
    path.AddArc(r.right - d, r.bottom - d, d, d, 0, 90);
    path.AddArc(r.left, r.bottom - d, d, d, 90, 90);
    path.CloseFigure();
}

// ---- CDataManFuncDlg ----

BEGIN_MESSAGE_MAP(CDataManFuncDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CDataManFuncDlg::CDataManFuncDlg(CWnd* parent) : CDialog(IDD_DATAMANFUNC, parent) { m_arrItems.SetSize(4); }

// Needs no window. The panel calls it before the chooser is first opened, because its header takes
// the current page's name from the same array.
void CDataManFuncDlg::LoadNames(const CString& programFolder)
{
    m_arrNames.RemoveAll();
    ReadEncryptedTextLines(programFolder + "\\DataManFunc.dat", "\r\n", m_arrNames);
}

BOOL CDataManFuncDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CRect c;
    GetClientRect(&c);
    m_rcInner.SetRect(c.left + 20, c.top + 20, c.right - 20, c.bottom - 10);
    m_rcClose.SetRect(c.left + 10, c.top + 5, c.left + 20, c.top + 15);
    // Rows are 30 high and start every 40 pixels. With a client top of 0 the fourth spans 140 to
    // 170, which makes the window height 190.
    for (int i = 0; i < 4; ++i)
        m_arrItems[i].SetRect(m_rcInner.left, m_rcInner.top + i * 40, m_rcInner.right, m_rcInner.top + i * 40 + 30);
    CRect window;
    GetWindowRect(&window);
    const int height = m_arrItems[3].bottom + 20;
    SetWindowPos(nullptr, 0, 0, window.Width(), height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_rcFrame.SetRect(c.left, c.top, c.right, c.top + height);
    return TRUE;
}

// Hides the window instead of destroying it, so OpenChooser can show it again. The capture must be
// given up, or mouse input would keep coming to a hidden window, and the hot row is cleared for
// the next opening.
void CDataManFuncDlg::Close(int result)
{
    (void)result;
    if (::GetCapture() == GetSafeHwnd())
        ReleaseCapture();
    m_rcHot.SetRectEmpty();
    ShowWindow(SW_HIDE);
}

// The chooser is modeless, so cancelling hides it without reaching CDialog's own handling.
void CDataManFuncDlg::OnCancel() { Close(IDCANCEL); }

void CDataManFuncDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // OpenChooser sets the width after the rows were laid out, so their right edges are fitted to
    // the client area at each paint.
    for (INT_PTR i = 0; i < m_arrItems.GetSize(); ++i)
        m_arrItems[i].right = client.right - 4;
    // The highlight follows the real cursor position; m_rcHot only decides which rows to repaint.
    CPoint cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    {
        Gdiplus::Graphics g(dc.GetSafeHdc());
        CRect frame = m_rcFrame;
        frame.right = client.right;
        // The gradient runs one pixel beyond the frame, so the last row does not wrap back to the
        // starting colour.
        Gdiplus::LinearGradientBrush back(Gdiplus::Point(0, frame.top), Gdiplus::Point(0, frame.bottom + 1),
                                          m_clrBackTop, m_clrBackBottom);
        g.FillRectangle(&back, ToRect(frame));
        // The rounded path serves as a clip for a plain rectangle fill; the reset keeps it from
        // limiting later drawing.
        auto fillRounded = [&g](const CRect& r, int d, const Gdiplus::Color& top, const Gdiplus::Color& bottom) {
            Gdiplus::GraphicsPath clip;
            AddRoundedRectPath(clip, r, d);
            g.SetClip(&clip);
            Gdiplus::LinearGradientBrush brush(Gdiplus::Point(0, r.top), Gdiplus::Point(0, r.bottom + 1), top, bottom);
            g.FillRectangle(&brush, ToRect(r));
            g.ResetClip();
        };
        fillRounded(m_rcClose, 5, m_clrItemTop, m_clrItemBottom);
        // A short name file leaves the remaining rows unpainted, and names after the fourth are
        // ignored.
        const int names = std::min<int>(4, static_cast<int>(m_arrNames.GetSize()));
        for (int j = 0; j < names; ++j) {
            const CRect& r = m_arrItems[j];
            const bool hot = r.PtInRect(cursor) != FALSE;
            fillRounded(r, 10, hot ? m_clrHotTop : m_clrItemTop, hot ? m_clrHotBottom : m_clrItemBottom);
        }
    }
    // The text is drawn with GDI after the Graphics object above has ended.
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(250, 250, 250));
    const int names = std::min<int>(4, static_cast<int>(m_arrNames.GetSize()));
    for (int j = 0; j < names; ++j) {
        CRect r = m_arrItems[j];
        dc.DrawText(m_arrNames[j], &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

void CDataManFuncDlg::OnMouseMove(UINT, CPoint point)
{
    bool over = false;
    for (INT_PTR i = 0; i < m_arrItems.GetSize(); ++i) {
        const CRect& r = m_arrItems[i];
        if (!r.PtInRect(point))
            continue;
        over = true;
        // Moving within one row repaints nothing. Moving from one row to another invalidates both,
        // so the old highlight goes as the new one appears.
        if (r != m_rcHot) {
            InvalidateRect(&r, TRUE);
            if (!m_rcHot.IsRectEmpty())
                InvalidateRect(&m_rcHot, TRUE);
            m_rcHot = r;
        }
        break;
    }
    // Also reached in the 10-pixel gaps between rows, where no row is hot.
    if (!over && !m_rcHot.IsRectEmpty()) {
        InvalidateRect(&m_rcHot, TRUE);
        m_rcHot.SetRectEmpty();
    }
    Default();
}

void CDataManFuncDlg::OnLButtonDown(UINT, CPoint point)
{
    CRect client;
    GetClientRect(&client);
    // The capture delivers presses from outside the window too; such a press dismisses the
    // chooser.
    if (!client.PtInRect(point)) {
        Close(IDCANCEL);
        return;
    }
    Default();
}

// The click that opens the chooser also releases its button here, because the capture was taken on
// the press. That point lies in the header above the chooser, so it matches neither the close box
// nor a row, and the chooser stays open.
void CDataManFuncDlg::OnLButtonUp(UINT, CPoint point)
{
    if (m_rcClose.PtInRect(point)) {
        Close(IDCANCEL);
        return;
    }
    for (int i = 0; i < 4 && i < m_arrItems.GetSize(); ++i) {
        if (!m_arrItems[i].PtInRect(point))
            continue;
        if (m_hNotifyWnd)
            ::SendMessageA(m_hNotifyWnd, WM_SWITCH_TASKPAGE, 0, i);
        Close(IDOK);
        return;
    }
    Default();
}

// ---- CDataManDlg ----

BEGIN_MESSAGE_MAP(CDataManDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_TIMER()
    ON_MESSAGE(WM_SWITCH_TASKPAGE, OnSwitchPage)
    ON_MESSAGE(WM_SHOW_FIRST_TASKPAGE, OnShowFirstPage)
END_MESSAGE_MAP()

CDataManDlg::CDataManDlg(CWnd* parent) : CDialog(IDD_DATAMAN, parent)
{
    // The array is owned, but the pages it points to are members of this object and must not be
    // deleted through it.
    m_pPages = new CDialog*[4]{&m_dlgClipBin, &m_dlgMediaLib, &m_dlgTools, &m_dlgImageFilter};
}

CDataManDlg::~CDataManDlg()
{
    // The chooser was created without this panel as its parent, so its window is destroyed
    // explicitly.
    if (m_dlgFunc.GetSafeHwnd())
        m_dlgFunc.DestroyWindow();
    delete[] m_pPages;
    delete m_pHeaderBack;
    delete m_pHeaderBackHot;
    delete m_pArrow;
    delete m_pArrowHot;
}

// Copies the panel's links into the pages. A link changed afterwards reaches them only through
// another call.
void CDataManDlg::HandLinks()
{
    const HWND timeline = m_pTimeline ? m_pTimeline->GetSafeHwnd() : nullptr;
    m_dlgClipBin.m_pPending = m_pPending;
    m_dlgClipBin.m_pProjManager = m_pProjManager;
    m_dlgClipBin.m_pPreviewDlg = m_pPreviewDlg;
    m_dlgClipBin.m_hTimelineWnd = timeline;
    m_dlgClipBin.m_strClipBinFile = m_strClipBinFile;
    m_dlgClipBin.m_strProgramFolder = m_strProgramFolder;
    m_dlgClipBin.m_strTempFolder = m_strTempFolder;
    m_dlgMediaLib.m_pPending = m_pPending;
    m_dlgMediaLib.m_strLibraryFile = m_strLibraryFile;
    m_dlgMediaLib.m_pProjManager = m_pProjManager;
    m_dlgMediaLib.m_pPreviewDlg = m_pPreviewDlg;
    m_dlgMediaLib.m_pClipBin = &m_dlgClipBin;
    m_dlgMediaLib.m_hTimelineWnd = timeline;
    m_dlgMediaLib.m_strProgramFolder = m_strProgramFolder;
    m_dlgMediaLib.m_strTempFolder = m_strTempFolder;
    m_dlgImageFilter.m_pPending = m_pPending;
    m_dlgImageFilter.m_hTimelineWnd = timeline;
    m_dlgImageFilter.m_strProgramFolder = m_strProgramFolder;
    m_dlgTools.m_strProgramFolder = m_strProgramFolder;
    m_dlgMarkers.m_pProjManager = m_pProjManager;
    m_dlgMarkers.m_hTimelineWnd = timeline;
    // The casts give the list one element type, which a braced list in a range loop needs.
    for (CTaskPageBase* page : {static_cast<CTaskPageBase*>(&m_dlgCaptions),
                                   static_cast<CTaskPageBase*>(&m_dlgZoomNPan), static_cast<CTaskPageBase*>(&m_dlgCallOut),
                                   static_cast<CTaskPageBase*>(&m_dlgCursorEffect), static_cast<CTaskPageBase*>(&m_dlgSurvey)})
        page->m_pProjManager = m_pProjManager;
}

BOOL CDataManDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_pProjManager)
        m_pProjManager->AddView(GetSafeHwnd());
    m_dlgFunc.LoadNames(m_strProgramFolder);
    // Comes before any page window is created, so the pages have their links when they initialise.
    HandLinks();
    GetClientRect(&m_rcClient);
    // ShowPage and the markers page are placed by m_rcPage, so the layout must be known first.
    LayoutRects();
    m_dlgMediaLib.Create(IDD_MEDIALIB, this);
    // The markers page has no slot among the pages: its window stays hidden
    // and keeps its list in step with the markers.
    m_dlgMarkers.Create(IDD_MARKERS, this);
    m_dlgMarkers.MoveWindow(&m_rcPage, FALSE);
    ShowPage(0, FALSE);
    LoadHeaderPictures();
    return TRUE;
}

void CDataManDlg::LoadHeaderPictures()
{
    const CString folder = m_strProgramFolder;
    if (Gdiplus::Image* back = LoadEncryptedImage(folder + "\\metal_back_01.dat")) {
        // The panel keeps the copy and frees the loaded picture; the hot background below is kept
        // as loaded.
        m_pHeaderBack = FullSizeCopy(back);
        delete back;
    }
    m_pHeaderBackHot = LoadEncryptedImage(folder + "\\metal_back_02.dat");
    if (m_pHeaderBackHot && m_pHeaderBackHot->GetWidth() == 0) {
        delete m_pHeaderBackHot;
        m_pHeaderBackHot = nullptr;
    }
    if (Gdiplus::Image* arrow = LoadEncryptedImage(folder + "\\dropdown.dat")) {
        m_pArrow = BrightenArrow(arrow, 100);
        delete arrow;
        if (Gdiplus::Image* copy = FullSizeCopy(m_pArrow)) {
            // The hot arrow builds on the brightened one: a channel of 50 becomes 150, then 190.
            // Cleared pixels are still black and stay transparent, while the others cannot have
            // turned black.
            m_pArrowHot = BrightenArrow(copy, 40);
            delete copy;
        }
    }
}

// The page area is derived from the header, and the header from the client area, so the order
// matters. A client width of 301 gives a header of 300 and an anchor of 100.
void CDataManDlg::LayoutRects()
{
    m_rcHeader = m_rcClient;
    m_rcHeader.bottom = m_rcHeader.top + m_nHeaderHeight + m_nGap;
    m_rcHeader.right -= 1;
    m_nAnchorWidth = m_rcHeader.Width() / 3;
    m_rcAnchor.SetRect(m_rcHeader.left + m_nLeftMargin, m_rcHeader.top + 4, 0, m_rcHeader.bottom - 8);
    m_rcAnchor.right = m_rcAnchor.left + m_nAnchorWidth;
    m_rcPage = m_rcClient;
    m_rcPage.top = m_rcHeader.bottom + m_nGap;
}

CDialog* CDataManDlg::PageAt(int index) const
{
    // Null stands both for an index out of range and for a page whose window has not been created
    // yet.
    if (index < 0 || index > 3 || !m_pPages[index]->GetSafeHwnd())
        return nullptr;
    return m_pPages[index];
}

// Hides the old page, then shows the new one in m_rcPage. Setting force repeats the work for the
// current page, which OnSize needs after a change of layout.
void CDataManDlg::ShowPage(int index, BOOL force)
{
    if (index < 0 || index > 3)
        return;
    if (index == m_nCurrent && !force)
        return;
    if (m_nCurrent >= 0 && m_pPages[m_nCurrent]->GetSafeHwnd())
        m_pPages[m_nCurrent]->ShowWindow(SW_HIDE);
    // A forced repeat of the same page keeps the selected tool and shape.
    if (index != m_nCurrent) {
        g_nCurrentTool = 0;
        g_nCurrentShape = 0;
    }
    m_nCurrent = index;
    CDialog* page = m_pPages[index];
    // Page windows are created on first showing, apart from the media library, which OnInitDialog
    // creates in advance.
    if (!page->GetSafeHwnd())
        page->Create(kPageTemplates[index], this);
    if (!page->GetSafeHwnd())
        return;
    page->ShowWindow(SW_SHOW);
    page->MoveWindow(&m_rcPage, TRUE);
}

HWND CDataManDlg::GetPreviewWindowHandle() const { return m_pPlayWin ? m_pPlayWin->GetSafeHwnd() : nullptr; }

void CDataManDlg::ClearClipBinList() { m_dlgClipBin.ClearItems(); }

void CDataManDlg::OnSize(UINT, int, int)
{
    Default();
    GetClientRect(&m_rcClient);
    Invalidate(TRUE);
    LayoutRects();
    // Without force the unchanged index would return early and leave the page at its old size.
    ShowPage(m_nCurrent, TRUE);
}

void CDataManDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    DrawShape(&dc, m_clrBack, m_clrBack, 0, &client);
    if (m_pHeaderBack) {
        const bool hot = m_rcHeader.PtInRect(m_ptLast) != FALSE;
        Gdiplus::Graphics g(dc.GetSafeHdc());
        // A missing hot picture falls back to the normal one, for the background and for the arrow
        // alike.
        Gdiplus::Image* back = hot && m_pHeaderBackHot ? m_pHeaderBackHot : m_pHeaderBack;
        g.DrawImage(back, ToRect(m_rcHeader));
        Gdiplus::Image* arrow = hot && m_pArrowHot ? m_pArrowHot : m_pArrow;
        if (arrow)
            g.DrawImage(arrow, m_rcHeader.right - 64, m_rcHeader.top + (m_rcHeader.Height() - 32) / 2, 32, 32);
    }
    dc.SetBkMode(TRANSPARENT);
    const CStringArray& names = m_dlgFunc.m_arrNames;
    if (m_nCurrent >= 0 && m_nCurrent < names.GetSize()) {
        dc.SetTextColor(RGB(245, 245, 245));
        CRect header = m_rcHeader;
        // A name too long to stand centred clear of the arrow is centred in
        // the part of the header left of it.
        const int arrowLeft = m_rcHeader.right - 64;
        const int width = dc.GetTextExtent(names[m_nCurrent]).cx;
        // With a header from 0 to 300 the limit is 232. A name 100 wide ends at 200 and stays
        // centred; one 200 wide would end at 250, so it is centred in 0 to 232 instead. The right
        // edge never leaves less room than the text's width.
        if (header.CenterPoint().x + (width + 1) / 2 > arrowLeft - 4)
            header.right = std::max<int>(arrowLeft - 4, header.left + width);
        dc.DrawText(names[m_nCurrent], &header, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

void CDataManDlg::OnMouseMove(UINT, CPoint point)
{
    const bool was = m_rcHeader.PtInRect(m_ptLast) != FALSE, is = m_rcHeader.PtInRect(point) != FALSE;
    // Moves stop arriving once the cursor leaves the window, so a timer watches for that. Setting
    // it again with the same id restarts it instead of adding another.
    if (is)
        m_nHoverTimer = static_cast<int>(SetTimer(kHeaderTimer, 80, nullptr));
    m_ptLast = point;
    // Only crossing the header's edge repaints it, and only entering shows the tip.
    if (was != is) {
        if (is) {
            if (CQorEditorApp* app = QorApp(); app && app->m_dlgHelpTip.GetSafeHwnd()) {
                CString text;
                text.LoadString(IDS_FUNCTIONS_MENU);
                CPoint at(point.x, m_rcHeader.bottom + 3);
                ClientToScreen(&at);
                app->m_dlgHelpTip.SetTipText(text);
                app->m_dlgHelpTip.ShowAt(at.x, at.y, 2000);
            }
        }
        InvalidateRect(&m_rcHeader, TRUE);
    }
    Default();
}

// Checks the real cursor position every 80 milliseconds while the header is hot. Once the cursor
// is outside, it drops the highlight and stops the timer.
void CDataManDlg::OnTimer(UINT_PTR id)
{
    if (id != kHeaderTimer) {
        Default();
        return;
    }
    CPoint now;
    ::GetCursorPos(&now);
    ScreenToClient(&now);
    if (!m_rcHeader.PtInRect(now)) {
        // A point outside the header, so painting and the next mouse move both treat the header as
        // not hot.
        m_ptLast = CPoint(-1, -1);
        InvalidateRect(&m_rcHeader, TRUE);
        KillTimer(kHeaderTimer);
        m_nHoverTimer = -1;
    }
}

void CDataManDlg::OnLButtonDown(UINT, CPoint point)
{
    if (!m_rcHeader.PtInRect(point)) {
        Default();
        return;
    }
    OpenChooser();
}

void CDataManDlg::OpenChooser()
{
    if (CQorEditorApp* app = QorApp(); app && app->m_dlgHelpTip.GetSafeHwnd())
        app->m_dlgHelpTip.HideTip();
    // The chooser is created on first use and reused afterwards; a failed creation leaves the
    // panel as it was.
    if (!m_dlgFunc.GetSafeHwnd()) {
        m_dlgFunc.m_hNotifyWnd = GetSafeHwnd();
        if (!m_dlgFunc.Create(IDD_DATAMANFUNC, nullptr))
            return;
    }
    CRect window;
    m_dlgFunc.GetWindowRect(&window);
    // Placed just below the header. The height is the one the chooser worked out for its rows, and
    // only the width and position are set here.
    CRect target(m_rcAnchor.left + 2, m_rcHeader.bottom + 1, m_rcHeader.right - 2, 0);
    target.bottom = target.top + window.Height();
    ClientToScreen(&target);
    m_dlgFunc.MoveWindow(&target, TRUE);
    m_dlgFunc.ShowWindow(SW_SHOW);
    // Needed for the chooser to see presses outside its own window and close on them.
    m_dlgFunc.SetCapture();
    InvalidateRect(&m_rcHeader, TRUE);
}

// Handles the chooser's notification, with the page index in lParam. Besides changing the page, it
// records the page in the application object and clears the tool values there.
LRESULT CDataManDlg::OnSwitchPage(WPARAM, LPARAM lParam)
{
    const int index = static_cast<int>(lParam);
    if (index < 0)
        return 0;
    ShowPage(index, FALSE);
    if (CQorEditorApp* app = QorApp()) {
        app->m_nCurrentPage = index;
        app->m_nCurrentTool = 0;
        app->m_nToolValue2 = 0;
    }
    // Pages 0 and 1 set tool mode 0 and page 2 sets mode 1; page 3 leaves the mode unchanged.
    if (g_pCurVidmeldProjMan) {
        if (index == 0 || index == 1)
            g_pCurVidmeldProjMan->m_nToolMode = 0;
        else if (index == 2)
            g_pCurVidmeldProjMan->m_nToolMode = 1;
    }
    // Drops the hot state left from the opening click; the repaint also shows the new page's name.
    m_ptLast = CPoint(-1, -1);
    InvalidateRect(&m_rcHeader, TRUE);
    return 1;
}

LRESULT CDataManDlg::OnShowFirstPage(WPARAM, LPARAM)
{
    // Goes through ShowPage alone, so the application object's page and tool fields stay as they
    // are.
    ShowPage(0, FALSE);
    return 1;
}
