#include "Vidmeld/Shell/ProgressDlg.h"

#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

namespace {

// Timer 1 shows the value once a second; timer 2 looks for the end ten
// times a second, so that the popup lets the mouse go within a tenth of a
// second of 100 (a click right after the work is not eaten).
constexpr UINT_PTR kProgressRefreshTimer = 1, kProgressEndTimer = 2;
constexpr UINT kProgressEndPollMs = 100;

} // namespace

BEGIN_MESSAGE_MAP(CProgressDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CProgressDlg::CProgressDlg(CWnd* parent) : CDialog(IDD_PROGRESS, parent) {}

CProgressDlg::~CProgressDlg() { delete m_pBackImage; }

void CProgressDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PROGRESS_BAR, m_ctrlProgress);
    DDX_Text(dx, IDC_PROGRESS_STATUS, m_strStatus);
    DDX_Text(dx, IDC_PROGRESS_PERCENT, m_strPercent);
}

BOOL CProgressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    Layout();
    // A modal run refreshes and ends itself like a shown popup.
    if (m_bModal) {
        m_nTimerId = SetTimer(kProgressRefreshTimer, 1000, nullptr);
        SetTimer(kProgressEndTimer, kProgressEndPollMs, nullptr);
    }
    return TRUE;
}

INT_PTR CProgressDlg::DoModal()
{
    m_bModal = TRUE;
    INT_PTR result = CDialog::DoModal();
    m_bModal = FALSE;
    return result;
}

void CProgressDlg::Show(BOOL reset, BOOL capture)
{
    // Shown without taking the activation, so that the popup never becomes
    // the owner of the window that is created while it runs.
    ShowWindow(SW_SHOWNOACTIVATE);
    if (reset) {
        g_nProgress = 0;
        m_ctrlProgress.SetPos(0);
    }
    if (capture)
        SetCapture();
    m_nTimerId = SetTimer(kProgressRefreshTimer, 1000, nullptr);
    SetTimer(kProgressEndTimer, kProgressEndPollMs, nullptr);
}

void CProgressDlg::Close()
{
    ReleaseCapture();
    if (m_bModal)
        EndDialog(IDOK);
    else
        DestroyWindow();
}

void CProgressDlg::Layout()
{
    CWnd* bar = GetDlgItem(IDC_PROGRESS_BAR);
    if (!bar)
        return;
    if (m_bEnlarge) {
        CRect client;
        GetClientRect(&client);
        client.InflateRect(100, 120);
        ClientToScreen(&client);
        MoveWindow(&client);
        CRect r;
        GetClientRect(&r);
        CRect control;
        bar->GetWindowRect(&control);
        ScreenToClient(&control);
        const int h = control.Height();
        const int top = r.top + (r.Height() - h) / 2 + 30;
        bar->MoveWindow(control.left, top, r.right - control.left - control.left, h);
        bar->GetWindowRect(&control);
        ScreenToClient(&control);
        if (CWnd* percent = GetDlgItem(IDC_PROGRESS_PERCENT))
            percent->MoveWindow(control.left, control.top - 23, control.Width(), 20);
        if (CWnd* status = GetDlgItem(IDC_PROGRESS_STATUS))
            status->MoveWindow(control.left, control.top - 83, control.Width(), 20);
    }
    bar->GetWindowRect(&m_rcBar);
    ScreenToClient(&m_rcBar);
    m_rcBarF = Gdiplus::Rect(m_rcBar.left, m_rcBar.top, m_rcBar.Width(), m_rcBar.Height());
}

void CProgressDlg::OnTimer(UINT_PTR id)
{
    const int value = g_nProgress;
    if (id == kProgressEndTimer && value < 100)
        return;
    m_strPercent.Format("%d%%", value);
    UpdateData(FALSE);
    {
        CClientDC dc(this);
        DrawProgress(&dc);
    }
    if (value >= 100) {
        KillTimer(m_nTimerId);
        KillTimer(kProgressEndTimer);
        Close();
    }
}

void CProgressDlg::OnPaint()
{
    CPaintDC dc(this);
    DrawProgress(&dc);
}

void CProgressDlg::DrawProgress(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    // The bar and its percentage are painted from one reading of the shared
    // value, so a paint between two refreshes never shows a full bar
    // beside an older percentage.
    const int value = g_nProgress.load();
    CString percent;
    percent.Format("%d%%", value);
    {
        Gdiplus::Graphics graphics(dc->GetSafeHdc());
        if (m_pBackImage)
            graphics.DrawImage(m_pBackImage, 0, 0, client.Width(), client.Height());
        else if (CQorEditorApp* app = QorApp())
            app->FillDialogBackground(this, dc);
        Gdiplus::Pen outline(Gdiplus::Color(255, 222, 184, 135), 4.0f);
        graphics.DrawRectangle(&outline, Gdiplus::Rect(client.left, client.top, client.Width(), client.Height()));
        Gdiplus::SolidBrush track(Gdiplus::Color(255, 173, 216, 230));
        graphics.FillRectangle(&track, m_rcBarF);
        const int w = (m_rcBar.Width() - 4) * value / 100;
        if (w > 0) {
            Gdiplus::SolidBrush green(Gdiplus::Color(255, 144, 238, 144));
            graphics.FillRectangle(&green, Gdiplus::Rect(m_rcBar.left + 2, m_rcBar.top + 2, w, m_rcBar.Height() - 4));
        }
    }
    constexpr COLORREF kText = RGB(240, 240, 240);
    CQorEditorApp* app = QorApp();
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(kText);
    for (auto [id, text] : {std::pair<int, CString*>{IDC_PROGRESS_STATUS, &m_strStatus},
                            std::pair<int, CString*>{IDC_PROGRESS_PERCENT, &percent}}) {
        CWnd* control = GetDlgItem(id);
        if (!control)
            continue;
        CRect r;
        control->GetWindowRect(&r);
        ScreenToClient(&r);
        // On the plain dialog ground the light text lies on a label ground.
        if (!m_pBackImage && app)
            app->FillLabelGround(dc, *text, r, DT_CENTER, kText);
        dc->DrawText(*text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

HBRUSH CProgressDlg::OnCtlColor(CDC* dc, CWnd* window, UINT kind)
{
    HBRUSH brush = CDialog::OnCtlColor(dc, window, kind);
    if (CQorEditorApp* app = QorApp())
        return app->CtlColorStatic(&brush, dc, kind);
    return brush;
}
