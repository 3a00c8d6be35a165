/*
 * Lets the user pick a transition from a list and a duration from a slider, and plays the picked
 * transition over the preview area. CTransitionPreview draws the steps into a memory bitmap and
 * copies each one to the window; the dialog passes its timer ticks on and repaints the sample
 * picture once a tick reports the end. The inputs must be set before OnInitDialog, which loads the
 * pictures and fills the list. UpdateData carries the seconds and the two check boxes between
 * controls and members, and OnOK reads them back as results.
 */
#include "Vidmeld/Views/Transition_SelDlg.h"

#include "ReUse/ControlHelper.h"
#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiDrawing/BitmapPixels.h"
#include "ReUse/SystemInfo.h"
#include "Vidmeld/res/resource.h"

namespace {

constexpr int kSliderMax = 10;

CString LoadText(UINT id, const char* english)
{
    CString text;
    text.LoadString(id);
    // An id without a string leaves the text empty; the English words then stand in.
    return text.IsEmpty() ? CString(english) : text;
}

std::unique_ptr<Gdiplus::Image> LoadPicture(const CString& path)
{
    return std::unique_ptr<Gdiplus::Image>(LoadEncryptedImage(path));
}

} // namespace

// ---- The preview ----

CTransitionPreview::~CTransitionPreview() { Stop(); }

BOOL CTransitionPreview::Start(CWnd* window, const CRect& rect, Gdiplus::Image* from, Gdiplus::Image* to, int effect)
{
    // A restart must free the earlier run first, since the handles are overwritten below. Bad
    // arguments therefore also end a running preview.
    Stop();
    if (!window || !to || rect.IsRectEmpty())
        return FALSE;
    m_hWnd = window->GetSafeHwnd();
    m_hWindowDC = ::GetDC(m_hWnd);
    if (!m_hWindowDC)
        return FALSE;
    m_rect = rect;
    const int w = rect.Width(), h = rect.Height();
    m_hStepDC = ::CreateCompatibleDC(m_hWindowDC);
    m_hStepBitmap = ::CreateCompatibleBitmap(m_hWindowDC, w, h);
    m_hOldBitmap = ::SelectObject(m_hStepDC, m_hStepBitmap);
    {
        // What the area shows when the transition begins.
        Gdiplus::Graphics g(m_hStepDC);
        g.Clear(Gdiplus::Color(255, 0, 0, 0));
        if (from)
            g.DrawImage(from, 0, 0, w, h);
    }
    // The to-picture is scaled once here, so it matches the step bitmap pixel for pixel.
    m_pTo = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(m_pTo.get());
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        g.DrawImage(to, 0, 0, w, h);
    }
    // The renderer gets the address of m_hStepDC and a raw pointer to m_pTo, so both must stay
    // valid until Stop.
    m_renderer.SetImages(&m_hStepDC, m_pTo.get(), CRect(0, 0, w, h));
    m_renderer.Init(2, effect, 10);
    // The first step is shown at once instead of after the first 20 ms.
    m_renderer.DrawNextStep();
    Show();
    // Without a callback the ticks arrive as WM_TIMER, so the window's owner has to call Tick.
    m_nTimer = static_cast<int>(::SetTimer(m_hWnd, kTimer, kDelay, nullptr));
    return TRUE;
}

BOOL CTransitionPreview::Tick()
{
    if (!Running())
        return FALSE;
    // TimerStep is asked only when no step is left to draw; the preview ends when both return
    // FALSE.
    if (!m_renderer.DrawNextStep() && !m_renderer.TimerStep()) {
        Stop();
        return FALSE;
    }
    Show();
    return TRUE;
}

void CTransitionPreview::Show()
{
    ::BitBlt(m_hWindowDC, m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), m_hStepDC, 0, 0, SRCCOPY);
}

// Each handle is tested and then cleared, so a second call finds nothing to free. It needs m_hWnd
// for the timer and the context, so it must run while the window exists.
void CTransitionPreview::Stop()
{
    if (m_nTimer != -1) {
        ::KillTimer(m_hWnd, kTimer);
        m_nTimer = -1;
    }
    // The old bitmap goes back in first, because GDI does not delete a bitmap that is selected
    // into a context.
    if (m_hStepDC) {
        ::SelectObject(m_hStepDC, m_hOldBitmap);
        ::DeleteDC(m_hStepDC);
        ::DeleteObject(m_hStepBitmap);
        m_hStepDC = nullptr;
        m_hStepBitmap = nullptr;
    }
    if (m_hWindowDC) {
        ::ReleaseDC(m_hWnd, m_hWindowDC);
        m_hWindowDC = nullptr;
    }
    // The renderer drops its references before the picture they point to is freed.
    m_renderer.m_hTargetDC = nullptr;
    m_renderer.m_pToImage = nullptr;
    m_pTo.reset();
}

BEGIN_MESSAGE_MAP(CTransition_SelDlg, CBaseSkinDlg)
    ON_NOTIFY(NM_CLICK, IDC_TRANS_LIST, OnClickList)
    ON_NOTIFY(NM_DBLCLK, IDC_TRANS_LIST, OnDblclkList)
    ON_BN_CLICKED(IDC_TRANS_PREVIEW, OnPreview)
    ON_WM_TIMER()
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_BITSLIDER_MOVED, OnSliderChanged)
END_MESSAGE_MAP()

CTransition_SelDlg::CTransition_SelDlg(CWnd* parent) : CBaseSkinDlg(IDD_TRANSITION_SEL, parent) {}

CTransition_SelDlg::~CTransition_SelDlg() = default;

void CTransition_SelDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_TRANS_LIST, m_list);
    DDX_Control(dx, IDC_TRANS_SLIDER, m_slider);
    DDX_Control(dx, IDC_TRANS_PREVIEW, m_btnPreview);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Text(dx, IDC_TRANS_DURATION, m_strDuration);
    // The slider is attached by DDX_Control above, which must come before its position is read or
    // set.
    if (dx->m_bSaveAndValidate)
        m_nSeconds = m_slider.GetPos();
    else
        m_slider.SetPos(m_nSeconds);
    DDX_Check(dx, IDC_TRANS_ALLDURATION, m_bAllDuration);
    DDX_Check(dx, IDC_TRANS_ALLTYPE, m_bAllType);
}

BOOL CTransition_SelDlg::OnInitDialog()
{
    m_strTitle = LoadText(IDS_TRANSITION_TYPES, "Transition Types");
    CBaseSkinDlg::OnInitDialog();
    CRect listRect;
    m_list.GetClientRect(&listRect);
    m_list.InitSkinScrollbars();
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_list.InsertColumn(0, LoadText(IDS_COLUMN_NAME, "Name"), LVCFMT_LEFT, listRect.Width() - 30);

    m_slider.SetHoverCursor(LoadHandCursor());
    m_slider.SetThumbBitmapId(IDB_SLIDER_THUMB, 6, 12);
    m_slider.SetChannelBitmapIds(IDB_SLIDER_CHANNEL, IDB_SLIDER_FILLED);
    m_slider.SetMargin(3);
    m_slider.SetNotifyId(IDC_TRANS_SLIDER);
    m_slider.SetRange(0, kSliderMax);
    m_slider.SetLineSize(0);
    // A creator's value of 15 becomes 10, the end of the slider.
    m_nSeconds = std::clamp(m_nSeconds, 0, kSliderMax);
    m_slider.SetPos(m_nSeconds);
    // This turns the initial "4" into "00:00:04.12" before UpdateData sends it to the control.
    FormatDuration();
    UpdateData(FALSE);

    const CString folder = m_strProgramFolder + "\\Datas\\Transitions\\";
    m_pHoldPicture = LoadPicture(folder + "TransFrom.dat");
    m_pShownPicture = LoadPicture(folder + "TransTo.dat");
    FillList();
    LayoutPreviewAndButtons();
    // Selecting has to wait until FillList has made the rows.
    if (m_nSelRow != -1)
        SelectListRow(m_nSelRow, &m_list);
    FormatDuration();
    UpdateData(FALSE);
    return TRUE;
}

void CTransition_SelDlg::LayoutPreviewAndButtons()
{
    CRect client, list;
    GetClientRect(&client);
    m_list.GetWindowRect(&list);
    ScreenToClient(&list);
    m_rcPreview.SetRect(list.right + 30, list.top, client.right - 15, list.bottom + 12);

    CRect ok;
    m_btnOk.GetWindowRect(&ok);
    const int bw = ok.Width(), bh = ok.Height();
    // Centres the two buttons as a pair: a client width of 600, buttons of 80 and a gap of 20 give
    // (600 - 20 - 160) / 2 = 210, with Cancel at 310.
    const int left = (client.Width() - m_nButtonGap - 2 * bw) / 2;
    const int top = client.bottom - 10 - bh;
    m_btnOk.MoveWindow(left, top, bw, bh);
    m_btnCancel.MoveWindow(left + bw + m_nButtonGap, top, bw, bh);
    m_rcBottomBand = client;
    m_rcBottomBand.top = top - 10;
}

void CTransition_SelDlg::FillList()
{
    m_list.DeleteAllItems();
    if (!m_pDisplayNames)
        return;
    for (INT_PTR i = 0; i < m_pDisplayNames->GetSize(); ++i)
        m_list.InsertItem(static_cast<int>(i), m_pDisplayNames->GetAt(i));
}

void CTransition_SelDlg::FormatDuration() { m_strDuration.Format("00:00:%02d.12", m_nSeconds); }

void CTransition_SelDlg::OnClickList(NMHDR*, LRESULT* result)
{
    *result = 0;
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0)
        return;
    // The row's text is also the file name, so a row without a matching file keeps the earlier
    // picture.
    const CString path = m_strProgramFolder + "\\Datas\\Transitions\\" + m_list.GetItemText(row, 0) + ".dat";
    if (!FileExists(path))
        return;
    // A running preview does not need the old picture any more: Start has already drawn it into
    // the step bitmap.
    m_pShownPicture = LoadPicture(path);
    InvalidateRect(&m_rcPreview, FALSE);
}

void CTransition_SelDlg::OnDblclkList(NMHDR*, LRESULT* result)
{
    *result = 0;
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row >= 0)
        StartPreview(row);
}

void CTransition_SelDlg::OnPreview()
{
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) {
        AfxMessageBox(LoadText(IDS_SELECT_ITEM, "Please select an item."), MB_OK);
        return;
    }
    StartPreview(row);
}

void CTransition_SelDlg::StartPreview(int row)
{
    // The animation goes from the shown picture to the held one. Effects count from 1, so row 0
    // plays effect 1.
    m_preview.Start(this, m_rcPreview, m_pShownPicture.get(), m_pHoldPicture.get(), row + 1);
}

void CTransition_SelDlg::OnTimer(UINT_PTR id)
{
    if (id != CTransitionPreview::kTimer) {
        CBaseSkinDlg::OnTimer(id);
        return;
    }
    // A tick still queued after Stop also ends here and just repaints the area.
    if (!m_preview.Tick())
        InvalidateRect(&m_rcPreview, FALSE);
}

LRESULT CTransition_SelDlg::OnSliderChanged(WPARAM, LPARAM)
{
    // This reads the seconds but also the old text into m_strDuration, so FormatDuration must
    // follow before the values are written back.
    UpdateData(TRUE);
    FormatDuration();
    UpdateData(FALSE);
    if (CWnd* text = GetDlgItem(IDC_TRANS_DURATION)) {
        CRect r;
        text->GetWindowRect(&r);
        ScreenToClient(&r);
        InvalidateRect(&r, TRUE);
    }
    return 0;
}

void CTransition_SelDlg::OnPaint()
{
    CPaintDC dc(this);
    DrawSkin(&dc);
    if (m_pShownPicture)
        DrawImageToDC(dc.GetSafeHdc(), m_pShownPicture.get(), m_rcPreview.left, m_rcPreview.top,
                      m_rcPreview.Width(), m_rcPreview.Height());
}

HBRUSH CTransition_SelDlg::OnCtlColor(CDC* dc, CWnd* window, UINT kind)
{
    // Labels and check boxes on the ground the skin gives them, which
    // darkens where their white would not read; the rest lets the page show.
    const HBRUSH labelGround = CBaseSkinDlg::OnCtlColor(dc, window, kind);
    dc->SetBkMode(TRANSPARENT);
    return kind == CTLCOLOR_STATIC ? labelGround : static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

void CTransition_SelDlg::OnSize(UINT type, int cx, int cy)
{
    CBaseSkinDlg::OnSize(type, cx, cy);
    // WM_SIZE can arrive during creation, before the list is attached.
    if (m_list.GetSafeHwnd())
        m_list.PositionScrollbars(FALSE);
}

void CTransition_SelDlg::OnDestroy()
{
    // The timer and the window context are released while the window handle is still valid.
    m_preview.Stop();
    CBaseSkinDlg::OnDestroy();
}

void CTransition_SelDlg::OnOK()
{
    // The row is -1 when nothing is selected.
    m_nSelRow = m_list.GetNextItem(-1, LVNI_SELECTED);
    UpdateData(TRUE);
    EndDialog(IDOK);
}
