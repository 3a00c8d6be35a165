/*
 * Draws and operates a dialog frame inside the client area, in place of the system's caption and
 * border. Initialisation measures the caption and bottom band and creates the three caption
 * buttons; resizing moves the buttons, painting draws the skin, and hit testing lets the caption
 * drag the window. Colours, title and logo come from the application object, with grey fallbacks
 * when there is none. m_bNoCaption must be set before the window is created, since initialisation
 * decides by it whether to make the buttons.
 */
#include "Vidmeld/Shell/BaseSkinDlg.h"

#include "Vidmeld/Shell/QorEditor.h"

#include <strings.h>

namespace {

bool IsDisabledField(HWND window)
{
    char name[8] = {};
    // The buffer holds seven characters, so a longer class name is cut but still cannot report a
    // length of 4.
    return window && !::IsWindowEnabled(window) && ::GetClassNameA(window, name, sizeof name) == 4 &&
           ::strcasecmp(name, "Edit") == 0;
}

} // namespace

BEGIN_MESSAGE_MAP(CBaseSkinDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_CTLCOLOR()
    ON_WM_NCHITTEST()
    ON_WM_SIZE()
    ON_COMMAND(kCaptionMinimizeId, OnMinimize)
    ON_COMMAND(kCaptionHelpId, OnHelp)
    ON_COMMAND(kCaptionCloseId, OnClose)
END_MESSAGE_MAP()

CBaseSkinDlg::CBaseSkinDlg(UINT templateId, CWnd* parent) : CDialog(templateId, parent)
{
    if (CQorEditorApp* app = QorApp())
        m_strTitle = app->m_strWindowTitle;
}

int CBaseSkinDlg::CaptionHeight() const
{
    CQorEditorApp* app = QorApp();
    // One row more than the title's bottom edge: 34 with the fallback of 33.
    return (app ? app->m_rcCaptionTitle.bottom : 33) + 1;
}

// The buttons are 16 pixels wide with gaps of 3. For a right edge of 300 they span 246 to 262, 265
// to 281 and 284 to 300.
CRect CBaseSkinDlg::MinimizeButtonRect(int right) { return CRect(right - 54, 0, right - 38, 16); }
CRect CBaseSkinDlg::HelpButtonRect(int right) { return CRect(right - 35, 0, right - 19, 16); }
CRect CBaseSkinDlg::CloseButtonRect(int right) { return CRect(right - 16, 0, right, 16); }

Gdiplus::Color CBaseSkinDlg::BorderColour()
{
    CQorEditorApp* app = QorApp();
    Gdiplus::Color back = app ? app->m_clrDialogBack : Gdiplus::Color(255, 180, 180, 180);
    // Stops at 0 instead of wrapping round: 180 becomes 140, and 30 becomes 0.
    auto less = [](BYTE v) { return static_cast<BYTE>(v > 40 ? v - 40 : 0); };
    return Gdiplus::Color(255, less(back.GetR()), less(back.GetG()), less(back.GetB()));
}

BOOL CBaseSkinDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // A popup opens centred over its owner (on the screen without one);
    // a subclass may place it otherwise afterwards.
    if (!(GetStyle() & WS_CHILD))
        CenterWindow();
    GetClientRect(&m_rcCaption);
    m_rcCaption.bottom = m_rcCaption.top + CaptionHeight();
    if (m_bNoCaption)
        return TRUE;
    CRect client;
    GetClientRect(&client);
    struct {
        CxSkinButton_VideoEditor* button;
        const char* text;
        UINT id;
        CRect rect;
    } buttons[] = {
        {&m_btnMinimize, "-", kCaptionMinimizeId, MinimizeButtonRect(client.right)},
        {&m_btnHelp, "?", kCaptionHelpId, HelpButtonRect(client.right)},
        {&m_btnClose, "x", kCaptionCloseId, CloseButtonRect(client.right)},
    };
    for (auto& b : buttons) {
        CRect r = b.rect;
        r.OffsetRect(0, client.top);
        b.button->Create(b.text, WS_CHILD, r, this, b.id);
        b.button->ShowWindow(SW_SHOW);
    }
    m_rcBottomBand = client;
    // With both margins at 20 the band is 40 pixels high, so a client height of 300 puts its top
    // at 260.
    m_rcBottomBand.top = client.bottom - m_nBandMarginTop - m_nBandMarginBottom;
    return TRUE;
}

void CBaseSkinDlg::OnSize(UINT, int, int)
{
    Default();
    GetClientRect(&m_rcCaption);
    CRect client = m_rcCaption;
    m_rcCaption.bottom = m_rcCaption.top + CaptionHeight();
    // Size messages can arrive during creation, before OnInitDialog has made the buttons.
    if (m_bNoCaption || !m_btnMinimize.GetSafeHwnd())
        return;
    m_btnMinimize.MoveWindow(MinimizeButtonRect(client.right), TRUE);
    m_btnHelp.MoveWindow(HelpButtonRect(client.right), TRUE);
    m_btnClose.MoveWindow(CloseButtonRect(client.right), TRUE);
}

void CBaseSkinDlg::OnPaint()
{
    CPaintDC dc(this);
    DrawSkin(&dc);
}

// Paints from back to front: background, border, caption, logo, then bottom band. A page without a
// caption stops after the background.
void CBaseSkinDlg::DrawSkin(CDC* dc)
{
    CQorEditorApp* app = QorApp();
    CRect client;
    GetClientRect(&client);
    if (app)
        app->FillDialogBackground(this, dc);
    else
        dc->FillSolidRect(&client, RGB(180, 180, 180));
    if (m_bNoCaption)
        return;
    const Gdiplus::Color border = BorderColour();
    {
        // The inner scope ends this Graphics object before DrawCaption draws on the same device
        // context.
        Gdiplus::Graphics graphics(dc->GetSafeHdc());
        Gdiplus::Pen pen(border, 2.0f);
        graphics.DrawRectangle(&pen, Gdiplus::Rect(client.left, client.top, client.Width(), client.Height()));
    }
    if (app)
        app->DrawCaption(m_strTitle, m_rcCaption, dc);
    Gdiplus::Graphics graphics(dc->GetSafeHdc());
    if (app && app->m_pImgLogo)
        graphics.DrawImage(app->m_pImgLogo, 1, 1, 20, 20);
    if (m_bShowBottomBand) {
        Gdiplus::SolidBrush brush(border);
        graphics.FillRectangle(&brush, Gdiplus::Rect(m_rcBottomBand.left, m_rcBottomBand.top, m_rcBottomBand.Width(),
                                                     m_rcBottomBand.Height()));
    }
}

HBRUSH CBaseSkinDlg::OnCtlColor(CDC* dc, CWnd* window, UINT kind)
{
    // The base class's brush is the answer for disabled edit fields, and for everything when there
    // is no application object.
    HBRUSH brush = CDialog::OnCtlColor(dc, window, kind);
    // A disabled field keeps the face under its grey text: on the labels'
    // dark ground its text would not show.
    if (window && IsDisabledField(window->GetSafeHwnd()))
        return brush;
    if (CQorEditorApp* app = QorApp())
        return app->CtlColorStatic(&brush, dc, kind);
    return brush;
}

LRESULT CBaseSkinDlg::OnNcHitTest(CPoint screen)
{
    if (m_bNoCaption)
        return Default();
    // The height test uses client coordinates and the bounds test screen coordinates, hence the
    // two conversions. With a caption bottom of 34, row 33 drags the window and row 34 does not.
    CPoint client = screen;
    ScreenToClient(&client);
    CRect area;
    GetClientRect(&area);
    ClientToScreen(&area);
    if (client.y < m_rcCaption.bottom && area.PtInRect(screen))
        return HTCAPTION;
    return Default();
}

void CBaseSkinDlg::OnMinimize() { ShowWindow(SW_MINIMIZE); }

void CBaseSkinDlg::OnHelp()
{
    if (CQorEditorApp* app = QorApp())
        app->OpenHelpPage(this);
}

// The dialog class's own cancel handling, not the virtual OnCancel: a
// subclass's override does not run.
void CBaseSkinDlg::OnClose() { CDialog::OnCancel(); }
