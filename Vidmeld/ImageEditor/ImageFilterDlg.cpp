/*
 * Offers picture filters on three menu buttons and runs the chosen one on a working copy of the
 * current layer's picture. RunCommand makes the copy and RunHandler follows the command's route:
 * to a worker thread, to a settings dialog and then the worker, or to code on the page's own
 * thread. A worker shares a FilterRun with the page and posts kMsgWorkerDone, upon which
 * OnWorkerDone collects the result. PutBack swaps it into the layer if that still holds the
 * picture copied, and NotifyFilteredLayer tells the views. Commands are refused while a worker
 * runs.
 */
#include "Vidmeld/ImageEditor/ImageFilterDlg.h"

#include "Platform/GdiPlus/GdiPlus.h"
#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "ReUse/GdiDrawing/GdiplusShapes.h"
#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/CxImageDlg/CountDistinctColours.h"
#include "Platform/ImageKit/ImageKitFilters.h"
#include "Platform/ImageKit/KitFilters.h"
#include "Platform/ImageKit/KitStop.h"
#include "Vidmeld/CxImageDlg/DlgColorize.h"
#include "Vidmeld/CxImageDlg/DlgCombine.h"
#include "Vidmeld/CxImageDlg/DlgCustomFilter.h"
#include "Vidmeld/CxImageDlg/DlgDataExt.h"
#include "Vidmeld/CxImageDlg/DlgDecBpp.h"
#include "Vidmeld/CxImageDlg/DlgDither.h"
#include "Vidmeld/CxImageDlg/DlgExpand.h"
#include "Vidmeld/CxImageDlg/DlgFloodFill.h"
#include "Vidmeld/CxImageDlg/DlgFFT.h"
#include "Vidmeld/CxImageDlg/DlgGamma.h"
#include "Vidmeld/CxImageDlg/DlgIncBpp.h"
#include "Vidmeld/CxImageDlg/DlgJpeg.h"
#include "Vidmeld/CxImageDlg/DlgMix.h"
#include "Vidmeld/CxImageDlg/DlgOpacity.h"
#include "Vidmeld/CxImageDlg/DlgOptions.h"
#include "Vidmeld/CxImageDlg/DlgPalette.h"
#include "Vidmeld/CxImageDlg/DlgRepair.h"
#include "Vidmeld/CxImageDlg/DlgResample.h"
#include "Vidmeld/CxImageDlg/DlgRotate.h"
#include "Vidmeld/CxImageDlg/DlgShadow.h"
#include "Vidmeld/CxImageDlg/DlgSkew.h"
#include "Vidmeld/CxImageDlg/DlgText.h"
#include "Vidmeld/CxImageDlg/DlgThreshold.h"
#include "Vidmeld/ImageEditor/LayerWorkImage.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Shell/NumberFields.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>

namespace {

using Route = CImageFilterDlg::Route;

// The commands the three menus offer, with their routes.
struct CommandRoute {
    UINT id;
    Route route;
};
// W goes straight to the worker thread, D asks for settings in a dialog first, X runs on the
// page's thread and O marks the commands that no menu offers.
constexpr Route W = Route::Worker, D = Route::DialogWorker, X = Route::Direct, O = Route::Off;
// RouteOf searches this table. An id that is absent gets Route::None, and RunCommand drops it
// before any picture is copied, so a new command needs an entry here as well as a case in its
// handler.
constexpr CommandRoute kRoutes[] = {
    {32774, W}, {32775, W}, {32777, W}, {32778, W}, {32779, D}, {32792, X}, {32793, X}, {32794, D}, {32795, D},
    {32796, D}, {32797, X}, {32798, D}, {32799, D}, {32800, X}, {32801, X}, {32802, X}, {32803, X}, {32808, D},
    {32809, W}, {32810, W}, {32811, W}, {32812, W}, {32813, W}, {32814, W}, {32815, W}, {32816, W}, {32817, W},
    {32818, W}, {32848, X}, {32850, X}, {32851, X}, {32852, X}, {32853, X}, {32854, X}, {32855, W}, {32856, W},
    {32863, D}, {32864, W}, {32865, W}, {32879, X}, {32880, X}, {32881, X}, {32882, X}, {32883, X}, {32885, X},
    {32887, X}, {32888, X}, {32889, W}, {32890, W}, {32891, W}, {32894, W}, {32895, W}, {32896, W}, {32897, W},
    {32898, W}, {32900, W}, {32901, W}, {32903, X}, {32904, W}, {32905, W}, {32906, W}, {32907, W}, {32909, W},
    {32911, W}, {32912, W}, {32914, W}, {32915, D}, {32918, X}, {32920, X}, {32932, W}, {32933, W}, {32934, W},
    {32935, W}, {32936, W}, {32937, X}, {32940, X}, {32948, D}, {32993, D}, {32997, X}, {32999, W}, {33000, W},
    {33001, W}, {33009, W}, {33010, W}, {33020, W}, {33021, W}, {33022, W}, {33026, W}, {33034, X}, {33035, W},
    // On no menu: the toggles, the square-to-circle stretch, the zoom
    // steps, the tool modes, the palette editor, the text tool, the flood
    // fill and the frame steps.
    {32771, O}, {32772, O}, {32786, O}, {32787, O}, {32788, O}, {32869, O}, {32871, O}, {32874, O}, {32877, O},
    {32886, O}, {32916, O}, {32919, O}, {32996, O}, {33029, O}, {33030, O}, {33033, O},
};

// The menus of the three buttons, in button order.
constexpr UINT kButtonMenus[3] = {IDR_FILTER_COLORS, IDR_FILTER_FILTERS, IDR_FILTER_TOOLS};

constexpr COLORREF kButtonGrey = RGB(201, 201, 201);
constexpr COLORREF kButtonHot = RGB(221, 221, 221);
constexpr COLORREF kCaptionHot = 0xFF001A;
// The captions' colour: the application's text colour (white) does not
// read on the light grey of the buttons.
constexpr COLORREF kCaption = RGB(32, 32, 32);

// The kit's formats for the kinds the options dialog edits.
constexpr int kOptionFormats[5] = {ImageKit::kFormatTiff, ImageKit::kFormatGif, ImageKit::kFormatJpeg,
                                   ImageKit::kFormatPng, ImageKit::kFormatRaw};

// Gives a changed picture the alpha plane of the picture it came from when
// the sizes agree.
void KeepAlphaOf(const ImageKit::KitImage& from, ImageKit::KitImage& to)
{
    // When the source has no alpha plane, or it cannot be split off, the changed picture is left
    // as it is.
    ImageKit::KitImage alpha;
    if (from.AlphaIsValid() && from.AlphaSplit(alpha))
        to.AlphaSetFrom(alpha);
}

// The layer's index in the document, -1 when it is not there.
int FilterLayerIndex(const CVidmeldProjMan* doc, const ImageLayer* layer)
{
    // The document is tested in the loop condition, so a null one gives -1 too. Only addresses are
    // compared and the layer itself is not read, which lets PutBack ask about a layer that may
    // have been deleted.
    for (INT_PTR i = 0; doc && i < doc->m_arrLayers.GetSize(); ++i)
        if (doc->m_arrLayers[i] == layer)
            return static_cast<int>(i);
    return -1;
}

bool ContainsLayer(const CVidmeldProjMan* doc, const ImageLayer* layer) { return FilterLayerIndex(doc, layer) >= 0; }

// The wait cursor while a direct command's kit work runs on the page's
// thread; the time it took goes to `milliseconds`.
class BusyScope {
public:
    explicit BusyScope(double& milliseconds)
        : m_milliseconds(milliseconds), m_previous(::SetCursor(::LoadCursorA(nullptr, IDC_WAIT))),
          m_start(std::chrono::steady_clock::now())
    {
    }
    ~BusyScope()
    {
        // The time is written only when the scope ends, so m_dDirectMilliseconds holds the
        // previous command's figure until then.
        m_milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count();
        ::SetCursor(m_previous);
    }
    // A copy would restore the cursor and write the time a second time.
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    // Held by reference: the variable must outlive the scope.
    double& m_milliseconds;
    HCURSOR m_previous;
    std::chrono::steady_clock::time_point m_start;
};

// A dialog member and the filter record's field it shows and sets; the
// dialog holds what is typed to what the field takes.
template <class Dialog, class Shown, class Kept> struct Field {
    Shown Dialog::*shown;
    Kept FilterParams::*kept;
    // Show and Keep convert with static_cast, so the dialog's member and the record's field may
    // differ in type, such as UINT against int32_t.
    void Show(Dialog& dialog, const FilterParams& p) const { dialog.*shown = static_cast<Shown>(p.*kept); }
    void Keep(const Dialog& dialog, FilterParams& p) const { p.*kept = static_cast<Kept>(dialog.*shown); }
};
// Lets the commands write Field{&D::x, &P::y} and have the three types worked out from the member
// pointers.
template <class Dialog, class Shown, class Kept>
Field(Shown Dialog::*, Kept FilterParams::*) -> Field<Dialog, Shown, Kept>;

// A check box's member and the record's flag (1 when checked).
template <class Dialog, class Shown, class Kept> struct Flag : Field<Dialog, Shown, Kept> {
    // Any non-zero value is stored as 1, where Field would store it as it is. The this-> is needed
    // because the base class depends on the template parameters.
    void Keep(const Dialog& dialog, FilterParams& p) const { p.*this->kept = dialog.*this->shown ? 1 : 0; }
};
template <class Dialog, class Shown, class Kept>
Flag(Shown Dialog::*, Kept FilterParams::*) -> Flag<Dialog, Shown, Kept>;

// The record's fields are named as P::field in the commands below.
using P = FilterParams;

// Shows the dialog with the record's fields; OK puts the dialog's values
// back. False when the dialog was cancelled (the record is unchanged).
template <class Dialog, class... Fields> bool EditFields(Dialog& dialog, FilterParams& p, const Fields&... fields)
{
    (fields.Show(dialog, p), ...);
    // The record is filled into the dialog before it opens and read back only after OK, in the
    // order the fields are passed.
    if (dialog.DoModal() != IDOK)
        return false;
    (fields.Keep(dialog, p), ...);
    return true;
}

// The zoom steps: up 0.5, 0.75, 1, 1.5, 2, then doubling below 16; down
// the same way back, halving above 0.0625.
float ZoomIn(float zoom)
{
    if (zoom >= 16.0f)
        return zoom;
    // Comparing floats exactly works here because 0.5, 0.75, 1 and 1.5 are exact in binary. From
    // 0.5 four steps lead to 2; a zoom outside the table doubles, so 0.25 goes to 0.5 and 8 to 16,
    // where it stops.
    for (const auto& [from, to] : {std::pair{0.5f, 0.75f}, {0.75f, 1.0f}, {1.0f, 1.5f}, {1.5f, 2.0f}})
        if (zoom == from)
            return to;
    return zoom * 2.0f;
}

float ZoomOut(float zoom)
{
    if (zoom <= 0.0625f)
        return zoom;
    // The way down is 2, 1.5, 1, 0.75, 0.5, then 0.25, 0.125 and 0.0625, which is the last step.
    for (const auto& [from, to] : {std::pair{2.0f, 1.5f}, {1.5f, 1.0f}, {1.0f, 0.75f}, {0.75f, 0.5f}})
        if (zoom == from)
            return to;
    return zoom / 2.0f;
}

} // namespace

BEGIN_MESSAGE_MAP(CImageFilterDlg, CDialog)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
    ON_MESSAGE(CImageFilterDlg::kMsgWorkerDone, OnWorkerDone)
    ON_WM_SETCURSOR()
    ON_COMMAND(CImageFilterDlg::kCmdCopy, OnEditCopy)
    ON_COMMAND(CImageFilterDlg::kCmdUndo, OnEditUndo)
    ON_COMMAND(CImageFilterDlg::kCmdRedo, OnEditRedo)
END_MESSAGE_MAP()

// What a worker shares with the page: the page hands it the working copy,
// a copy of the parameters and the id; the worker gives back the result
// and whether it was stopped, under the lock, and posts kMsgWorkerDone to
// the page. A page that stops waiting for a worker lets go of the run
// (`page` null) and leaves the working copy to it.
struct CImageFilterDlg::FilterRun {
    // Atomic because the page sets it without the lock while the worker is filtering.
    std::atomic<bool> stop{false};
    std::function<void()> onStart;
    // Borrowed from the page, which still owns it. The worker frees it only if the page has moved
    // it into leftToWorker.
    ImageKit::KitImage* image = nullptr;
    // A copy of the page's record, so a later change of the settings cannot reach a filter that is
    // running.
    FilterParams params{};
    int command = 0;
    // Guards the fields below, which both threads touch: page, leftToWorker, result, stopped and
    // done.
    std::mutex lock;
    HWND page = nullptr;
    std::unique_ptr<ImageKit::KitImage> leftToWorker;
    std::unique_ptr<Gdiplus::Bitmap> result;
    bool stopped = false;
    bool done = false;
};

CImageFilterDlg::CImageFilterDlg(CWnd* parent) : CDialog(IDD_IMAGEFILTER, parent)
{
    m_pFilterParams = new FilterParams;
    // Every setting starts at zero, which the dialogs then show at first. This needs FilterParams
    // to stay a plain struct; memset would damage a member that has a constructor of its own.
    std::memset(m_pFilterParams, 0, sizeof(FilterParams));
    m_rcHover.SetRectEmpty();
}

CImageFilterDlg::~CImageFilterDlg()
{
    if (m_hWorker) {
        // A running filter stops; one that does not end in time keeps the
        // working copy and frees it itself.
        m_run->stop = true;
        WaitForSingleObject(m_hWorker, kStopWait);
        CloseHandle(m_hWorker);
        // Under the lock the worker has either finished or not yet reached its closing block, so
        // exactly one side frees the working copy. If it is done, the page deletes the copy below;
        // if not, the worker's reset of leftToWorker does. With page null it posts nothing to a
        // window that is going away.
        std::lock_guard<std::mutex> lock(m_run->lock);
        m_run->page = nullptr;
        if (!m_run->done) {
            m_run->leftToWorker.reset(m_pWorkImage);
            m_pWorkImage = nullptr;
        }
        ::SetCursor(m_hCursorBeforeRun);
    }
    // Null here when the copy was handed to the worker, and deleting null does nothing.
    delete m_pWorkImage;
    delete m_pFilterParams;
}

CImageFilterDlg::Route CImageFilterDlg::RouteOf(UINT id)
{
    for (const CommandRoute& entry : kRoutes)
        if (entry.id == id)
            return entry.route;
    return Route::None;
}

BOOL CImageFilterDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString folder = m_strProgramFolder;
    if (folder.IsEmpty())
        if (CQorEditorApp* app = QorApp())
            folder = app->m_strProgramFolder;
    m_arrCaptions.RemoveAll();
    ReadEncryptedTextLines(folder + "\\Imgftinit.dat", "\r\n", m_arrCaptions);
    // OnPaint needs one caption per button: a short or unreadable file leaves the rest empty, and
    // surplus lines are cut off.
    m_arrCaptions.SetSize(3);
    CRect client;
    GetClientRect(&client);
    // Lays the buttons out at once, so their rectangles are valid before the first paint whether
    // or not a WM_SIZE has come by then.
    OnSize(0, client.Width(), client.Height());
    return TRUE;
}

// ---- Layout, painting and the mouse ----

void CImageFilterDlg::OnSize(UINT, int cx, int)
{
    // Buttons are 30 high and 45 apart: the second spans 65 to 95. The max keeps right from
    // falling below left in a window narrower than 20, where a button becomes empty and cannot be
    // hit.
    for (int i = 0; i < 3; ++i)
        m_arrButtonRects[i].SetRect(10, 20 + 45 * i, std::max(10, cx - 10), 50 + 45 * i);
}

int CImageFilterDlg::ButtonAt(CPoint point) const
{
    for (int i = 0; i < 3; ++i)
        if (m_arrButtonRects[i].PtInRect(point))
            return i;
    return -1;
}

void CImageFilterDlg::OnPaint()
{
    CPaintDC dc(this);
    CQorEditorApp* app = QorApp();
    if (app)
        app->FillPanelBackground(this, &dc);
    CPoint cursor;
    GetCursorPos(&cursor);
    // The highlight follows the cursor's place at paint time. m_rcHover only tells OnMouseMove
    // which areas to repaint.
    ScreenToClient(&cursor);
    dc.SetBkMode(TRANSPARENT);
    CFont* oldFont = dc.SelectObject(GetFont());
    for (int i = 0; i < 3; ++i) {
        CRect rect = m_arrButtonRects[i];
        const bool hot = rect.PtInRect(cursor) != FALSE;
        CBrush brush(hot ? kButtonHot : kButtonGrey);
        CPen pen(PS_SOLID, 1, hot ? kButtonHot : kButtonGrey);
        CBrush* oldBrush = dc.SelectObject(&brush);
        CPen* oldPen = dc.SelectObject(&pen);
        dc.RoundRect(&rect, CPoint(10, 10));
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
        dc.SetTextColor(hot ? kCaptionHot : kCaption);
        CRect textRect = rect;
        // The right 16 pixels are kept free of text for the marker drawn below.
        textRect.right -= 16;
        textRect.left += 6;
        const CString caption = i < m_arrCaptions.GetSize() ? m_arrCaptions[i] : CString();
        dc.DrawText(caption, caption.GetLength(), &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        Gdiplus::Graphics graphics(dc.GetSafeHdc());
        Gdiplus::SolidBrush marker(Gdiplus::Color(255, 128, 128, 128));
        // A 10 by 10 box, centred vertically: in a button 30 high it starts 10 below the top, and
        // it ends 6 pixels short of the right edge.
        Gdiplus::Rect box(rect.right - 16, rect.top + (rect.Height() - 10) / 2, 10, 10);
        FillShape(&graphics, &marker, Gdiplus::FillModeAlternate, &box, 7);
    }
    dc.SelectObject(oldFont);
}

void CImageFilterDlg::OnMouseMove(UINT, CPoint point)
{
    const int button = ButtonAt(point);
    // Moves within one button repaint nothing. When the cursor passes from one button to another,
    // both the old and the new rectangle are invalidated.
    if (button >= 0 && m_arrButtonRects[button] != m_rcHover) {
        if (!m_rcHover.IsRectEmpty())
            InvalidateRect(&m_rcHover, TRUE);
        m_rcHover = m_arrButtonRects[button];
        InvalidateRect(&m_rcHover, TRUE);
    } else if (button < 0 && !m_rcHover.IsRectEmpty()) {
        // Invalidated before it is emptied, since afterwards the area to repaint would be lost.
        InvalidateRect(&m_rcHover, TRUE);
        m_rcHover.SetRectEmpty();
    }
}

void CImageFilterDlg::OnLButtonDown(UINT, CPoint point)
{
    const int button = ButtonAt(point);
    if (button >= 0)
        ShowMenu(button);
}

void CImageFilterDlg::ShowMenu(int button)
{
    CPoint at(m_arrButtonRects[button].left, m_arrButtonRects[button].bottom + 1);
    ClientToScreen(&at);
    // The hook is paired with RemoveHook at the end, which is also reached when the menu does not
    // load.
    m_menu.InstallHook(AfxGetInstanceHandle(), TRUE);
    if (m_menu.LoadMenu(kButtonMenus[button])) {
        // Owner-drawn items make Windows ask this window for their size and look. OnMeasureItem
        // and OnDrawItem pass that on to m_menu, so the menu must stay loaded until TrackPopupMenu
        // returns. The choice itself arrives later as a WM_COMMAND in OnCommand.
        m_menu.MakeOwnerDraw(m_menu.GetSafeHmenu(), FALSE);
        if (CMenu* popup = m_menu.GetSubMenu(0))
            popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, at.x, at.y, this);
        m_menu.DestroyMenu();
    }
    m_menu.RemoveHook();
}

void CImageFilterDlg::OnDrawItem(int id, LPDRAWITEMSTRUCT item)
{
    // Windows sends WM_DRAWITEM with id 0 for a menu; other items go to the base class.
    if (id == 0 && item && item->CtlType == ODT_MENU)
        m_menu.DrawItem(item);
    else
        CDialog::OnDrawItem(id, item);
}

void CImageFilterDlg::OnMeasureItem(int id, LPMEASUREITEMSTRUCT item)
{
    if (id == 0 && item && item->CtlType == ODT_MENU)
        m_menu.MeasureItem(item);
    else
        CDialog::OnMeasureItem(id, item);
}

// ---- Commands ----

BOOL CImageFilterDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // A zero lParam means a menu or an accelerator, as a control would pass its window handle. Ids
    // in the range count as handled even when RunCommand refuses them.
    if (lParam == 0 && id >= kFirstCommand && id <= kLastCommand) {
        RunCommand(id);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

int CImageFilterDlg::RunCommand(UINT id)
{
    // The running worker owns the working copy until its result is back.
    if (m_hWorker)
        return 0;
    // The route is looked up first, so an unknown id does not cost a copy of the picture or
    // replace the working copy.
    const Route route = RouteOf(id);
    if (route == Route::None)
        return 0;
    // Each command that comes this way starts from a fresh copy of the layer's current picture,
    // not from what an earlier command left in m_pWorkImage.
    if (PrepareWorkImage() == -1)
        return 0;
    return RunHandler(id);
}

int CImageFilterDlg::RunHandler(UINT id)
{
    if (m_hWorker)
        return 0;
    const Route route = RouteOf(id);
    // A worker command does not look at the working copy (its worker ends
    // without one); the others need it.
    if (route == Route::Worker) {
        StartWorker(id);
        return 1;
    }
    if (!m_pWorkImage)
        return 0;
    switch (route) {
    case Route::DialogWorker:
        return RunDialogCommand(id);
    case Route::Direct:
        return RunDirectCommand(id);
    case Route::Off:
        return RunOffCommand(id);
    default:
        return 0;
    }
}

int CImageFilterDlg::PrepareWorkImage()
{
    CVidmeldProjMan* doc = g_pCurVidmeldProjMan;
    ImageLayer* layer = doc ? doc->GetCurrentLayer() : nullptr;
    // Only a layer of kind 0 has its pData read as a bitmap, so the kind must be tested before the
    // cast below.
    if (!layer || layer->nKind != 0 || !layer->pData)
        return -1;
    auto work = std::make_unique<ImageKit::KitImage>();
    if (!MakeLayerWorkImage(static_cast<Gdiplus::Bitmap*>(layer->pData), *work))
        return -1;
    // The old copy goes only once the new one has been made; a failure above leaves it and the
    // source pointers as they were.
    delete m_pWorkImage;
    m_pWorkImage = work.release();
    // These three tell PutBack where the result belongs and let it detect that the layer or its
    // picture has changed in between.
    m_pSourceDoc = doc;
    m_pSourceLayer = layer;
    m_pSourcePicture = layer->pData;
    return 0;
}

void CImageFilterDlg::StartWorker(UINT id)
{
    m_nPendingCommand = static_cast<int>(id);
    auto run = std::make_shared<FilterRun>();
    run->onStart = m_onWorkerStart;
    run->image = m_pWorkImage;
    run->params = *m_pFilterParams;
    run->command = m_nPendingCommand;
    run->page = GetSafeHwnd();
    // The thread receives a shared_ptr of its own on the heap, so the run lives until both the
    // page and the worker have let go of it, whichever is last.
    auto* handle = new std::shared_ptr<FilterRun>(run);
    m_hWorker = reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, &CImageFilterDlg::FilterWorkerProc, handle, 0, nullptr));
    if (!m_hWorker) {
        // Without a thread nobody else would free this reference.
        delete handle;
        return;
    }
    // Set only once the thread exists, so m_run goes with m_hWorker. A worker that finishes at
    // once does no harm: its message waits in this thread's queue until the page is back in its
    // message loop.
    m_run = std::move(run);
    m_hCursorBeforeRun = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
}

void CImageFilterDlg::StopWorker()
{
    // Only raises the flag and does not wait. The worker still ends through its message, and until
    // OnWorkerDone has run further commands are refused.
    if (m_run)
        m_run->stop = true;
}

unsigned __stdcall CImageFilterDlg::FilterWorkerProc(void* argument)
{
    // The unique_ptr takes over the heap reference that StartWorker made and frees it at the end
    // of this statement, after the copy in `run` has been taken.
    const std::shared_ptr<FilterRun> run = *std::unique_ptr<std::shared_ptr<FilterRun>>(
        static_cast<std::shared_ptr<FilterRun>*>(argument));
    if (run->onStart)
        run->onStart();
    std::unique_ptr<Gdiplus::Bitmap> result;
    bool stopped = run->stop;
    // Without a picture, or when stopped before the start, the filter is skipped; the run is still
    // marked done and reported, so the page does not wait in vain.
    if (run->image && !stopped) {
        // Ties the stop flag to the kit's work for as long as this block runs.
        const ImageKit::StopScope scope(run->stop);
        CXImageManager engine;
        engine.m_pImage = run->image;
        engine.m_pParams = &run->params;
        engine.m_nCommand = run->command;
        engine.RunFilter();
        // The picture is only lent to the engine, so it is taken away before the engine is
        // destroyed.
        engine.m_pImage = nullptr;
        // A stopped filter leaves its picture part done: dropped, and its
        // pixels freed here rather than on the page's thread.
        stopped = run->stop;
        if (stopped)
            run->image->Destroy();
        else
            result = TakeLayerPicture(*run->image);
    }
    // Everything the page reads is written in one locked block, with the picture work already
    // over, so the page is held up only briefly.
    std::lock_guard<std::mutex> lock(run->lock);
    run->result = std::move(result);
    run->stopped = stopped;
    run->done = true;
    // Frees the working copy if the page has left it here; otherwise this is empty and the page
    // keeps its copy.
    run->leftToWorker.reset();
    // Posted, not sent: a send would wait for the page, which may itself be waiting for this lock
    // or for the thread to end.
    if (run->page)
        ::PostMessage(run->page, kMsgWorkerDone, 0, 0);
    return 0;
}

LRESULT CImageFilterDlg::OnWorkerDone(WPARAM, LPARAM)
{
    // WaitForWorker may have collected the result already; the message that was still queued then
    // finds no worker and is ignored.
    if (!m_hWorker)
        return 0;
    std::unique_ptr<Gdiplus::Bitmap> result;
    bool stopped = false;
    {
        // A message left from a worker handed over meanwhile finds the
        // next one still running.
        std::lock_guard<std::mutex> lock(m_run->lock);
        if (!m_run->done)
            return 0;
        result = std::move(m_run->result);
        stopped = m_run->stopped;
    }
    // The worker posts as its last step and ends straight after.
    WaitForSingleObject(m_hWorker, kStopWait);
    // Handle and run are cleared before the result is used, so by the time the views are told, the
    // page accepts commands again.
    CloseHandle(m_hWorker);
    m_hWorker = nullptr;
    m_run.reset();
    m_bLastRunStopped = stopped;
    ::SetCursor(m_hCursorBeforeRun);
    if (stopped) {
        // The layer keeps its picture.
        delete m_pWorkImage;
        m_pWorkImage = nullptr;
    } else if (result) {
        PutBack(std::move(result));
        delete m_pWorkImage;
        m_pWorkImage = nullptr;
    }
    // A run without a result (the kit made no picture of it) leaves the
    // layer its picture and the working copy in place; the views hear of
    // every run's end all the same.
    NotifyFilteredLayer();
    return 0;
}

BOOL CImageFilterDlg::OnSetCursor(CWnd* window, UINT hitTest, UINT message)
{
    // Windows asks for the cursor on each mouse move, so the wait cursor set by StartWorker would
    // be lost at the first one.
    if (m_hWorker && hitTest == HTCLIENT) {
        ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
        return TRUE;
    }
    return CDialog::OnSetCursor(window, hitTest, message);
}

bool CImageFilterDlg::WaitForWorker(DWORD milliseconds)
{
    // For a caller that does not pump messages: once the thread has ended, the result is collected
    // directly. With 0 it merely polls. The return value is true when no worker is left, also when
    // there was none to begin with, and false when the time ran out.
    if (m_hWorker && WaitForSingleObject(m_hWorker, milliseconds) == WAIT_OBJECT_0)
        OnWorkerDone(0, 0);
    return m_hWorker == nullptr;
}

void CImageFilterDlg::PutBack(std::unique_ptr<Gdiplus::Bitmap> result)
{
    // The order of the tests below matters: the document is compared by address before it is read,
    // and the layer is looked up in it before nKind and pData are read, as either may be gone by
    // now. A result that is turned away is freed with its unique_ptr.
    CVidmeldProjMan* doc = m_pSourceDoc;
    ImageLayer* layer = m_pSourceLayer;
    // A layer deleted, replaced or given another picture meanwhile keeps
    // what it has.
    if (!result || doc != g_pCurVidmeldProjMan || !doc || !ContainsLayer(doc, layer) || layer->nKind != 0 ||
        layer->pData != m_pSourcePicture)
        return;
    auto* old = static_cast<Gdiplus::Bitmap*>(layer->pData);
    layer->pData = result.release();
    // The layer now holds the new picture. Recording it lets a further command on the same working
    // copy pass the test above.
    m_pSourcePicture = layer->pData;
    doc->LayerChanged(layer);
    // Kept for Undo (Ctrl+Z in the main window).
    doc->KeepReplacedPicture(layer, std::unique_ptr<Gdiplus::Bitmap>(old));
}

void CImageFilterDlg::NotifyFilteredLayer()
{
    // The canvas repaints the layer's area, the timeline the row of the
    // layer the filter ran on (its thumbnail).
    const int index = std::max(FilterLayerIndex(m_pSourceDoc, m_pSourceLayer), 0);
    if (CQorEditorApp* app = QorApp())
        app->m_projManager.NotifyViews(kMsgLayerRedraw, 0, index);
}

int CImageFilterDlg::RunDialogCommand(UINT id)
{
    // Each case opens its dialog on the record and, once it is confirmed, leaves the switch for
    // StartWorker, which copies the record. A cancelled dialog returns 0 and starts nothing.
    // Confirmed values stay in the record and come up the next time.
    FilterParams& p = *m_pFilterParams;
    const int width = m_pWorkImage->Width(), height = m_pWorkImage->Height();
    const float ratio = static_cast<float>(width) / static_cast<float>(height);
    switch (id) {
    case 32779: {
        using D = CDlgRotate;
        D dialog;
        if (!EditFields(dialog, p, Field{&D::rotateAngle, &P::rotateAngle}, Field{&D::rotateMethod, &P::rotateMethod},
                        Field{&D::rotateOverflow, &P::rotateOverflow}, Field{&D::rotateKeepSize, &P::rotateKeepSize}))
            return 0;
        break;
    }
    case 32794: {
        using D = CDlgResample;
        D dialog;
        dialog.imageWidth = width;
        dialog.imageHeight = height;
        dialog.aspectRatio = ratio;
        // With the ratio kept, the height shown is worked out from the width: 800 in a picture
        // twice as wide as high comes up as 400. Negative values are raised to 0 before the cast,
        // which would turn them into huge sizes.
        dialog.resampleWidth = static_cast<UINT>(std::max(0, p.resampleWidth));
        dialog.resampleHeight = static_cast<UINT>(
            std::max(0, p.resampleKeepRatio ? HeldInt32(p.resampleWidth / ratio) : p.resampleHeight));
        if (!EditFields(dialog, p, Field{&D::resampleSizeMode, &P::resampleSizeMode},
                        Field{&D::resampleFactor, &P::resampleFactor},
                        Field{&D::resampleKeepRatio, &P::resampleKeepRatio},
                        Field{&D::resampleMethod, &P::resampleMethod}))
            return 0;
        // The dialog holds the sizes and the factor to what the record takes.
        p.resampleWidth = static_cast<int32_t>(dialog.resampleWidth);
        p.resampleHeight = static_cast<int32_t>(dialog.resampleHeight);
        // In this mode the factor decides and replaces the sizes just taken over: 0.5 on a picture
        // of 640 by 480 gives 320 by 240. The sign of the factor is dropped.
        if (p.resampleSizeMode == 1) {
            p.resampleWidth = HeldInt32(std::fabs(p.resampleFactor) * static_cast<float>(width));
            p.resampleHeight = HeldInt32(std::fabs(p.resampleFactor) * static_cast<float>(height));
        }
        break;
    }
    case 32915: {
        using D = CDlgSkew;
        D dialog;
        dialog.imageWidth = width;
        dialog.imageHeight = height;
        if (!EditFields(dialog, p, Field{&D::skewPivotX, &P::skewPivotX}, Field{&D::skewPivotY, &P::skewPivotY},
                        Field{&D::skewX, &P::skewX}, Field{&D::skewY, &P::skewY},
                        Flag{&D::skewInterpolate, &P::skewInterpolate}))
            return 0;
        // The slopes follow from the skews; the dialog opens on its own.
        p.skewGainX = dialog.skewGainX;
        p.skewGainY = dialog.skewGainY;
        break;
    }
    case 32993: {
        // The dialog opens with a canvas at least as large as the picture: 100 by 100 left from an
        // earlier use becomes 640 by 480 for a picture of that size.
        p.canvasWidth = std::max(p.canvasWidth, width);
        p.canvasHeight = std::max(p.canvasHeight, height);
        using D = CDlgExpand;
        D dialog;
        dialog.aspectRatio = ratio;
        if (!EditFields(dialog, p, Field{&D::canvasMode, &P::canvasMode}, Field{&D::canvasWidth, &P::canvasWidth},
                        Field{&D::canvasHeight, &P::canvasHeight}, Field{&D::canvasLeft, &P::canvasLeft},
                        Field{&D::canvasRight, &P::canvasRight}, Field{&D::canvasTop, &P::canvasTop},
                        Field{&D::canvasBottom, &P::canvasBottom}, Field{&D::canvasCentreH, &P::canvasCentreH},
                        Field{&D::canvasCentreV, &P::canvasCentreV}, Field{&D::canvasKeepRatio, &P::canvasKeepRatio},
                        Field{&D::canvasUseImageBackground, &P::canvasUseImageBackground},
                        Field{&D::canvasColour, &P::canvasColour}))
            return 0;
        // Mode 0 gives the canvas as a size, the others as margins, so a canvas is too small when
        // a side is below the picture's or when a margin is negative. It is refused after the
        // dialog has closed, with the values already in the record.
        const bool smaller = p.canvasMode == 0 ? p.canvasWidth < width || p.canvasHeight < height
                                               : p.canvasLeft < 0 || p.canvasRight < 0 || p.canvasTop < 0 ||
                                                     p.canvasBottom < 0;
        if (smaller) {
            CString text;
            text.LoadString(IDS_FILTER_CANVAS_SMALL);
            AfxMessageBox(text, MB_OK);
            return 0;
        }
        break;
    }
    case 32795: {
        using D = CDlgDecBpp;
        D dialog;
        if (!EditFields(dialog, p, Field{&D::decreaseBppTarget, &P::decreaseBppTarget},
                        Field{&D::decreaseBppQuantize, &P::decreaseBppQuantize},
                        Field{&D::decreaseBppErrorDiffusion, &P::decreaseBppErrorDiffusion},
                        Field{&D::decreaseBppLimitColours, &P::decreaseBppLimitColours},
                        Field{&D::decreaseBppColours, &P::decreaseBppColours}))
            return 0;
        break;
    }
    case 32796: {
        using D = CDlgIncBpp;
        D dialog;
        if (!EditFields(dialog, p, Field{&D::increaseBppTarget, &P::increaseBppTarget}))
            return 0;
        break;
    }
    case 32798: {
        using D = CDlgDither;
        D dialog;
        if (!EditFields(dialog, p, Field{&D::ditherMethod, &P::ditherMethod}))
            return 0;
        break;
    }
    case 32799: {
        using D = CDlgThreshold;
        D dialog;
        // Measured before the dialog opens, because it shows the three figures beside the level to
        // choose.
        if (!MeasureThreshold(dialog.meanLightness, dialog.optimalThreshold, dialog.optimalThresholdMasked)) {
            AfxMessageBox("cannot create ContrastMask", MB_OK);
            return 0;
        }
        if (!EditFields(dialog, p, Field{&D::thresholdLevel, &P::thresholdLevel},
                        Field{&D::thresholdPreserveColours, &P::thresholdPreserveColours}))
            return 0;
        break;
    }
    case 32808: {
        using D = CDlgColorize;
        D dialog;
        if (!EditFields(dialog, p, Field{&D::colorizeMode, &P::colorizeMode}, Field{&D::colorizeHue, &P::colorizeHue},
                        Field{&D::colorizeSaturation, &P::colorizeSaturation},
                        Field{&D::colorizeBlend, &P::colorizeBlend}, Field{&D::shiftRed, &P::shiftRed},
                        Field{&D::shiftGreen, &P::shiftGreen}, Field{&D::shiftBlue, &P::shiftBlue},
                        Field{&D::solarizeLevel, &P::solarizeLevel}, Field{&D::solarizeLinked, &P::solarizeLinked}))
            return 0;
        break;
    }
    case 32863: {
        using D = CDlgGamma;
        D dialog;
        if (!EditFields(dialog, p, Field{&D::gamma, &P::gamma}, Field{&D::gammaRed, &P::gammaRed},
                        Field{&D::gammaGreen, &P::gammaGreen}, Field{&D::gammaBlue, &P::gammaBlue},
                        Field{&D::gammaPerChannel, &P::gammaPerChannel}))
            return 0;
        break;
    }
    case 32948: {
        using D = CDlgCustomFilter;
        D dialog;
        // The kernel is an array, which Field cannot carry, so it is copied by hand both ways; a
        // cancelled dialog leaves the record's kernel alone.
        std::copy(p.kernel5x5, p.kernel5x5 + 25, dialog.kernel5x5);
        if (!EditFields(dialog, p, Field{&D::kernelSize, &P::kernelSize}, Field{&D::kernelBias, &P::kernelBias},
                        Field{&D::kernelDivisor, &P::kernelDivisor}))
            return 0;
        std::copy(dialog.kernel5x5, dialog.kernel5x5 + 25, p.kernel5x5);
        // The 3 x 3 kernel is the middle of the 5 x 5 one: its first value comes from index 6 and
        // its last from index 18.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                p.kernel3x3[row * 3 + column] = p.kernel5x5[(row + 1) * 5 + column + 1];
        break;
    }
    default:
        return 0;
    }
    // Reached only with confirmed settings, since cancelled and unknown commands have returned
    // above.
    StartWorker(id);
    return 1;
}

bool CImageFilterDlg::MeasureThreshold(uint8_t& mean, long& optimal, long& masked) const
{
    // A contrast mask: the grey picture's edges (8 in the centre, -1
    // around), then their 3 x 3 mean.
    static constexpr int kEdges[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
    static constexpr int kBox[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    // Mask and grey picture are separate copies; the working copy is only read, so cancelling the
    // dialog afterwards has nothing to undo.
    ImageKit::KitImage mask(*m_pWorkImage);
    if (!mask.IsValid() || !mask.GrayScale())
        return false;
    mask.RunOnPixels([](ImageKit::Image32& pixels) { ImageKit::Convolve3x3(pixels, kEdges, 3, 1, 0); });
    mask.RunOnPixels([](ImageKit::Image32& pixels) { ImageKit::Convolve3x3(pixels, kBox, 3, 9, 0); });
    mean = static_cast<uint8_t>(m_pWorkImage->MeanLightness());
    ImageKit::KitImage grey(*m_pWorkImage);
    if (!grey.IsGrayScale())
        grey.GrayScale();
    optimal = grey.OptimalThreshold();
    // The same grey picture is measured twice, first without and then with the edge mask, which
    // gives the dialog two levels to compare.
    masked = grey.OptimalThreshold(&mask);
    return true;
}

int CImageFilterDlg::RunDirectCommand(UINT id)
{
    ImageKit::KitImage& work = *m_pWorkImage;
    bool changed = false;
    // The wait cursor over the kit work: from the start, or once the
    // command's dialog has been confirmed.
    std::optional<BusyScope> busy;
    const auto beBusy = [&] { busy.emplace(m_dDirectMilliseconds); };
    // Commands that open a dialog. They start the busy scope themselves after OK, so the dialog
    // does not open under the wait cursor and the time measured leaves out the user's thinking. A
    // new command with a dialog has to be listed here.
    static constexpr UINT kWithDialog[] = {32797, 32851, 32877, 32879, 32880, 32883, 32886,
                                           32903, 32918, 32920, 32996, 33034};
    if (std::find(std::begin(kWithDialog), std::end(kWithDialog), id) == std::end(kWithDialog))
        beBusy();
    switch (id) {
    case 32793: // Remove Transparency
        work.SetTransIndex(-1);
        changed = true;
        break;
    case 32803: // Pseudo Colors
        changed = work.IsGrayScale() ? work.HuePalette(1.0f) : work.GrayScale();
        break;
    case 32848: { // Crop to the selection's box, its kit rows turned
        RECT box{};
        if (work.SelectionIsValid() && work.SelectionGetBox(box)) {
            // Selection rows count from the bottom and Crop's from the top, hence the subtraction:
            // in a picture 100 high, a box with top 80 and bottom 30 becomes rows 20 to 70.
            const int height = work.Height();
            changed = work.Crop(RECT{box.left, height - box.top, box.right, height - box.bottom});
        }
        break;
    }
    case 32850: // Alpha Channel > Remove
        work.AlphaDelete();
        changed = true;
        break;
    case 32852: // Alpha Channel > Invert
        changed = work.AlphaInvert();
        break;
    case 32853: // Alpha Channel > Toggle Alpha Palette
        work.AlphaPaletteEnable(!work.AlphaPaletteIsEnabled());
        changed = true;
        break;
    case 32854: // Alpha Channel > Strip
        work.SetTransColor(RGBQUAD{255, 255, 255, 0});
        changed = work.AlphaStrip();
        break;
    case 32888: { // Alpha Channel > Create from lightness
        ImageKit::KitImage grey;
        // Works on a copy, so the colours of the picture stay. The copy is inverted first, which
        // gives dark areas the high alpha values: a grey of 30 becomes 225. If a step fails, the
        // ones after it are skipped and the layer is not touched.
        grey.CopyFrom(work, false, false, false);
        if (grey.Bpp() < 8)
            grey.IncreaseBpp(8);
        changed = grey.Negative() && grey.GrayScale() && work.AlphaSetFrom(grey);
        break;
    }
    case 32920: { // Graph Data Extraction: the page's settings only
        CDlgDataExt dialog;
        dialog.picture = &work;
        dialog.settings = m_extractSettings;
        if (dialog.DoModal() == IDOK)
            m_extractSettings = dialog.settings;
        return 1;
    }
    case 32940: { // Count Colors
        const std::vector<BYTE> dib = work.PackedDib();
        CString text;
        text.Format("The number of colors in the active image is: %d",
                    static_cast<int>(CountDistinctColours(dib.data(), dib.size())));
        // Ends the busy scope before the message opens, so the cursor is normal and the reading
        // time is not counted.
        busy.reset();
        AfxMessageBox(text, MB_OK);
        break;
    }
    case 32997: // Remove Selection
        work.SelectionDelete();
        changed = true;
        break;
    case 32851: { // Alpha Channel > Opacity
        CDlgOpacity dialog;
        dialog.opacityLevel = work.AlphaGetMax();
        if (dialog.DoModal() != IDOK)
            return 0;
        beBusy();
        // The level is applied to an alpha plane, so a picture without one gets it first.
        if (!work.AlphaIsValid())
            work.AlphaCreate();
        work.AlphaSetMax(dialog.opacityLevel);
        changed = true;
        break;
    }
    case 32879: // Combine
        if (!RunCombine(changed))
            return 0;
        break;
    case 32903: { // Mix: no pictures to mix are offered
        CDlgMix dialog;
        return dialog.DoModal() == IDOK ? 1 : 0;
    }
    case 32880: { // FFT: nothing is computed
        CDlgFFT dialog;
        return dialog.DoModal() == IDOK ? 1 : 0;
    }
    case 32883: { // Repair
        CDlgRepair dialog;
        dialog.repairRadius = m_fRepairRadius;
        dialog.repairIterations = m_nRepairIterations;
        if (dialog.DoModal() != IDOK)
            return 0;
        // The repair settings are kept in the page rather than in the filter record, and only
        // after OK.
        m_fRepairRadius = dialog.repairRadius;
        m_nRepairIterations = dialog.repairIterations;
        beBusy();
        // A colour space of -1, as a list without a choice gives, counts as the first entry.
        changed = work.Repair(m_fRepairRadius, m_nRepairIterations,
                              static_cast<ImageKit::ColourSpace>(std::max(0, dialog.repairColourSpace)));
        break;
    }
    case 32918: // JPEG compression
        if (!RunJpegTrial(changed))
            return 0;
        break;
    case 33034: { // Add Shadow
        using D = CDlgShadow;
        D dialog;
        if (!EditFields(dialog, *m_pFilterParams, Field{&D::shadowOffsetX, &P::shadowOffsetX},
                        Field{&D::shadowOffsetY, &P::shadowOffsetY}, Field{&D::shadowRadius, &P::shadowRadius},
                        Field{&D::shadowIntensity, &P::shadowIntensity}, Flag{&D::shadowRelative, &P::shadowRelative},
                        Field{&D::shadowColour, &P::shadowColour}, Field{&D::shadowBackground, &P::shadowBackground}))
            return 0;
        beBusy();
        ImageKit::KitImage shadowed;
        // The page's engine only borrows the working copy. The pointer is cleared again before
        // `work` is replaced, so the engine keeps no hold on it between commands.
        m_engine.m_pImage = &work;
        m_engine.m_pParams = m_pFilterParams;
        changed = m_engine.MakeShadow(shadowed) != 0;
        m_engine.m_pImage = nullptr;
        if (changed)
            work = std::move(shadowed);
        break;
    }
    case 32797: { // Options: the working copy's settings only
        CDlgOptions dialog;
        dialog.jpegQuality = work.JpegQuality();
        dialog.xDpi = work.XDpi();
        dialog.yDpi = static_cast<UINT>(std::max(0L, work.YDpi()));
        // Paired by position with kOptionFormats: TIFF, GIF, JPEG, PNG, raw. Both lists must keep
        // the same order, or a setting would go to another format.
        int* options[5] = {&dialog.tiffCompression, &dialog.gifOption, &dialog.jpegOption, &dialog.pngOption,
                           &dialog.rawInterpolation};
        for (int i = 0; i < 5; ++i)
            *options[i] = static_cast<int>(work.CodecOption(kOptionFormats[i]));
        dialog.exifInfo = &m_jpegExif;
        if (dialog.DoModal() != IDOK)
            return 0;
        work.SetJpegQuality(dialog.jpegQuality);
        work.SetXDpi(dialog.xDpi);
        work.SetYDpi(static_cast<long>(dialog.yDpi));
        for (int i = 0; i < 5; ++i)
            work.SetCodecOption(static_cast<DWORD>(*options[i]), kOptionFormats[i]);
        return 1;
    }
    case 32877: { // The palette editor
        CDlgPalette dialog;
        dialog.entryCount = work.PaletteSize();
        if (dialog.entryCount > 0)
            std::copy(work.Palette(), work.Palette() + dialog.entryCount, dialog.palette);
        if (dialog.DoModal() != IDOK)
            return 0;
        // OK without a changed palette counts as done but leaves the layer alone, which spares it
        // an undo step.
        if (!dialog.paletteChanged || dialog.entryCount == 0)
            return 1;
        beBusy();
        // Option 1 puts the new colours under the existing indices, so pixels change colour with
        // their entry. The other options go through 24 bits and back, which assigns each pixel
        // anew to the given palette.
        if (dialog.loadOption == 1) {
            changed = work.SetPalette(dialog.palette, dialog.entryCount);
        } else {
            // Read before IncreaseBpp changes it, so the picture returns to the depth it had.
            const int bpp = work.Bpp();
            changed = work.IncreaseBpp(24) && work.DecreaseBpp(bpp, dialog.loadOption == 3, dialog.palette);
        }
        break;
    }
    case 32886: { // The text tool's text, font and colour
        CDlgText dialog;
        dialog.textToolFont = m_textToolFont;
        dialog.textToolColour = m_textToolColour;
        dialog.textToolText = m_strTextToolText;
        if (dialog.DoModal() != IDOK)
            return 0;
        m_textToolFont = dialog.textToolFont;
        m_textToolColour = dialog.textToolColour;
        m_strTextToolText = dialog.textToolText;
        // The text tool becomes active only after OK, whereas the flood fill below is active
        // whatever its dialog answers.
        m_nToolMode = kToolText;
        return 1;
    }
    case 32996: { // The flood-fill tool; its settings stay as they are
        m_nToolMode = kToolFloodFill;
        CDlgFloodFill dialog;
        dialog.fillColour = m_fill.colour;
        dialog.fillTolerance = m_fill.tolerance;
        dialog.fillOpacity = m_fill.opacity;
        dialog.fillSelect = m_fill.select;
        dialog.DoModal();
        return 1;
    }
    default:
        // Set Transparency (picked by a click nothing takes) and the splits
        // and masks into pictures nothing keeps: nothing reaches the layer.
        return 0;
    }
    // The one way from here to the layer. Cases that only read the picture leave `changed` false,
    // and those that keep settings or are cancelled have returned earlier.
    if (changed) {
        PutBack(MakeLayerPicture(work));
        NotifyFilteredLayer();
    }
    return 1;
}

int CImageFilterDlg::RunOffCommand(UINT id)
{
    ImageKit::KitImage& work = *m_pWorkImage;
    switch (id) {
    case 32771:
        m_arrToggles[0] = !m_arrToggles[0];
        return 1;
    case 32919:
        m_arrToggles[1] = !m_arrToggles[1];
        return 1;
    case 33033:
        m_arrToggles[2] = !m_arrToggles[2];
        return 1;
    case 32786:
        m_fZoom = ZoomIn(m_fZoom);
        return 1;
    case 32787:
        m_fZoom = ZoomOut(m_fZoom);
        return 1;
    case 32788:
        m_fZoom = 1.0f;
        return 1;
    case 32869:
    case 32871:
    case 32874:
    case 32916:
        m_nToolMode = id == 32869 ? 0 : id == 32871 ? 1 : id == 32874 ? 2 : 4;
        return 1;
    case 32772: { // The square-to-circle stretch, written back
        bool done;
        {
            // The inner block ends the busy scope before the layer is updated, so the time covers
            // the stretch alone.
            const BusyScope busy(m_dDirectMilliseconds);
            done = work.RunOnPixels([](ImageKit::Image32& pixels) { ImageKit::SquareToCircle(pixels); });
        }
        if (done) {
            PutBack(MakeLayerPicture(work));
            NotifyFilteredLayer();
        }
        return 1;
    }
    case 33029:
    case 33030: { // The previous or next frame, round the ends, written back
        const int frames = work.FrameCount();
        if (frames == 0)
            return 1;
        // Going back adds frames - 1 rather than subtracting 1, which keeps the sum positive: with
        // 5 frames, back from 0 gives 4 % 5 = 4, and forward from 4 gives 5 % 5 = 0. The clamp
        // catches an index left from a picture with more frames.
        m_nFrame = (std::clamp(m_nFrame, 0, frames - 1) + (id == 33030 ? 1 : frames - 1)) % frames;
        ImageKit::KitImage stepped;
        // The chosen frame becomes the picture shown, and all frames are then added to it so that
        // stepping can go on. `work` is replaced only afterwards, because the frames being copied
        // belong to it.
        stepped.CopyFrom(*work.Frame(m_nFrame), false, true, false);
        for (int i = 0; i < frames; ++i)
            stepped.AddFrame(*work.Frame(i));
        work = std::move(stepped);
        PutBack(MakeLayerPicture(work));
        NotifyFilteredLayer();
        return 1;
    }
    default: // The palette editor, the text tool and the flood fill
        return RunDirectCommand(id);
    }
}

void CImageFilterDlg::OnEditCopy()
{
    if (m_hWorker || !m_pWorkImage)
        return;
    HGLOBAL dib = m_pWorkImage->CopyToHandle();
    bool given = false;
    if (dib && ::OpenClipboard(GetSafeHwnd())) {
        ::EmptyClipboard();
        // On success the clipboard owns the memory and it must not be freed here. On failure it is
        // still ours, and the branch below frees it.
        given = ::SetClipboardData(CF_DIB, dib) != nullptr;
        ::CloseClipboard();
    }
    if (!given) {
        if (dib)
            ::GlobalFree(dib);
        AfxMessageBox("Unable to set DIB clipboard data", MB_OK);
    }
}

bool CImageFilterDlg::RunCombine(bool& changed)
{
    ImageKit::KitImage& work = *m_pWorkImage;
    CDlgCombine dialog;
    // False means cancelled. A combination that fails returns true with `changed` untouched, so
    // the caller goes on but leaves the layer alone.
    if (dialog.DoModal() != IDOK)
        return false;
    const BusyScope busy(m_dDirectMilliseconds);
    // The channels offered: the grey copy and the working copy's red,
    // green and blue.
    ImageKit::KitImage channels[4];
    channels[0].CopyFrom(work, false, false, false);
    channels[0].GrayScale();
    work.SplitChannels(ImageKit::ColourSpace::RGB, &channels[1], &channels[2], &channels[3]);
    auto pick = [&](int row) {
        const int channel = dialog.combineSource[row];
        // A source outside 0 to 3, or a channel that could not be made, is passed on as null.
        return channel >= 0 && channel < 4 && channels[channel].IsValid() ? &channels[channel] : nullptr;
    };
    ImageKit::KitImage combined;
    combined.CopyFrom(work, false, false, false);
    // The alpha row's source is "(None)".
    if (!combined.Combine(pick(0), pick(1), pick(2), nullptr,
                          static_cast<ImageKit::ColourSpace>(std::max(0, dialog.combineColourSpace))))
        return true;
    KeepAlphaOf(work, combined);
    work = std::move(combined);
    changed = true;
    return true;
}

bool CImageFilterDlg::RunJpegTrial(bool& changed)
{
    ImageKit::KitImage& work = *m_pWorkImage;
    CDlgJpeg dialog;
    dialog.jpegQuality = m_fJpegQuality;
    if (dialog.DoModal() != IDOK)
        return false;
    // Kept for the next time even when the trial below fails.
    m_fJpegQuality = dialog.jpegQuality;
    std::optional<BusyScope> busy(std::in_place, m_dDirectMilliseconds);
    ImageKit::KitImage trial;
    // The coding is done on a copy, so a failure leaves the working copy as it was.
    trial.CopyFrom(work, false, false, false);
    // JPEG stores grey or full colour but no palette, so other pictures are brought to 24 bits
    // first.
    if (!trial.IsGrayScale())
        trial.IncreaseBpp(24);
    trial.SetTransIndex(-1);
    trial.SetJpegQuality(m_fJpegQuality);
    const int format = dialog.jpegFormat == 0 ? ImageKit::kFormatJpeg : ImageKit::kFormatJpeg2000;
    std::vector<BYTE> coded;
    // Encodes the picture and reads it straight back, so the copy then shows the losses of the
    // chosen quality.
    if (!trial.Encode(coded, format) || !trial.Decode(coded.data(), coded.size(), format)) {
        busy.reset();
        AfxMessageBox(trial.LastError().c_str(), MB_OK);
        return true;
    }
    // Baseline JPEG carries no alpha, so the plane is taken over from the picture before the
    // trial.
    KeepAlphaOf(work, trial);
    work = std::move(trial);
    changed = true;
    return true;
}

// ---- Undo ----

void CImageFilterDlg::OnEditUndo()
{
    // Slots below m_nUndoLevel hold older pictures, those from it upwards the undone ones. Undo
    // trades the working copy with the slot below: at level 2 it takes slot 1, leaves the current
    // picture there and goes to level 1. The pictures are exchanged by pointer, without copying
    // pixels.
    if (m_hWorker || !m_pWorkImage || m_nUndoLevel <= 0 || !m_arrUndo[m_nUndoLevel - 1])
        return;
    --m_nUndoLevel;
    ImageKit::KitImage* previous = m_arrUndo[m_nUndoLevel].release();
    m_arrUndo[m_nUndoLevel].reset(m_pWorkImage);
    m_pWorkImage = previous;
}

void CImageFilterDlg::OnEditRedo()
{
    // The mirror of undo: at level 1 it trades with slot 1 and goes to level 2. The level is
    // compared with kUndoSlots before the slot is looked at, as at the top level there is no slot
    // to read.
    if (m_hWorker || !m_pWorkImage || m_nUndoLevel >= kUndoSlots || !m_arrUndo[m_nUndoLevel])
        return;
    ImageKit::KitImage* next = m_arrUndo[m_nUndoLevel].release();
    // The slot was emptied by release just above, so reset frees nothing and only takes over the
    // working copy.
    m_arrUndo[m_nUndoLevel].reset(m_pWorkImage);
    m_pWorkImage = next;
    ++m_nUndoLevel;
}
