/*
 * Freezes a copy of the screen at construction, paints it as the dialog's background and lets the
 * user mark an area on it with a tracker rectangle. The mouse handlers drive three flags:
 * m_bButtonDown while the button is held, m_bDrawing while a new rectangle is pulled, m_bSelected
 * once there is one. Painting, hint text, cursor and the effect of a press follow from these
 * flags. A double click inside the rectangle cuts that area out of the frozen bitmap into
 * m_pResult and ends the dialog.
 */
#include "Vidmeld/ImageEditor/CatchScreenDlg.h"
#include "Vidmeld/Shell/ResourceText.h"

#include "ReUse/GdiDrawing/ScreenCapture.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>

namespace {

} // namespace

BEGIN_MESSAGE_MAP(CCatchScreenDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_ERASEBKGND()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CCatchScreenDlg::CCatchScreenDlg(CWnd* parent)
    : CDialog(IDD_CATCHSCREEN, parent),
      m_tracker(CRect(-1, -1, -1, -1), CRectTracker::solidLine | CRectTracker::resizeInside)
{
    m_nScreenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    m_nScreenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    m_tracker.m_pOwner = this;
    m_hCursor = ::LoadCursorA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDC_CATCHSCREEN_CURSOR));
    if (!m_hCursor)
        m_hCursor = ::LoadCursorA(nullptr, IDC_CROSS);
    m_hIcon = ::LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
    m_rgnUpdate.CreateRectRgn(0, 0, 50, 50);
    // Copied before the dialog has a window, so the tool cannot appear in its own picture.
    RECT whole{0, 0, m_nScreenWidth, m_nScreenHeight};
    m_bmpFrozen.Attach(CopyScreenRect(&whole, FALSE));
}

CCatchScreenDlg::~CCatchScreenDlg() { delete m_pResult; }

void CCatchScreenDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_CATCHSCREEN_HINT, m_editHint);
}

HBITMAP CCatchScreenDlg::CopyScreenRect(LPRECT rect, BOOL fromFrozen)
{
    return CaptureRectToClipboard(fromFrozen ? &m_bmpFrozen : nullptr, rect, fromFrozen);
}

BOOL CCatchScreenDlg::OnInitDialog()
{
    // Has to come first: its data exchange attaches m_editHint, which is measured, moved and
    // filled below.
    CDialog::OnInitDialog();
    ::SetWindowPos(GetSafeHwnd(), HWND_TOPMOST, 0, 0, m_nScreenWidth, m_nScreenHeight, SWP_SHOWWINDOW);
    CRect box;
    m_editHint.GetWindowRect(&box);
    m_editHint.MoveWindow(10, 10, box.Width(), box.Height(), FALSE);
    SetHint(CPoint(0, 0));
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    // The keys go to the tool itself, not to the hint box.
    SetFocus();
    // FALSE tells the dialog manager that the focus is already set; TRUE would let it pick a
    // control.
    return FALSE;
}

BOOL CCatchScreenDlg::OnEraseBkgnd(CDC* dc)
{
    CDC frozen;
    if (!m_bmpFrozen.GetSafeHandle() || !frozen.CreateCompatibleDC(dc))
        return TRUE;
    CBitmap* old = frozen.SelectObject(&m_bmpFrozen);
    CRect client;
    GetClientRect(&client);
    dc->BitBlt(0, 0, client.Width(), client.Height(), &frozen, 0, 0, SRCCOPY);
    // A bitmap can be selected into one memory DC at a time, and HintText selects this one as
    // well.
    frozen.SelectObject(old);
    return TRUE;
}

void CCatchScreenDlg::OnPaint()
{
    CPaintDC dc(this);
    if (m_bButtonDown && m_bSelected) {
        // The numbers of the area a double click saves.
        CRect selection = m_tracker.m_rect;
        // A drag up or to the left leaves the edges swapped. From (300,200) to (100,50) the box
        // then shows corner (100,50) and size (200,150) rather than negative sizes.
        selection.NormalizeRect();
        DrawInfoBox(&dc, selection);
    }
    // Drawn last, so the outline stays visible where the information box overlaps it.
    if (m_bSelected)
        m_tracker.Draw(&dc);
}

void CCatchScreenDlg::DrawInfoBox(CDC* dc, const CRect& selection)
{
    CPen pen(PS_SOLID, 1, RGB(147, 147, 147));
    CFont font;
    font.CreatePointFont(90, "MS Sans Serif", dc);
    CPen* oldPen = dc->SelectObject(&pen);
    CFont* oldFont = dc->SelectObject(&font);
    // The grey text reads on a dark ground whatever the screen shows there.
    CBrush ground(RGB(40, 40, 40));
    CBrush* oldBrush = dc->SelectObject(&ground);
    dc->SetTextColor(RGB(147, 147, 147));
    dc->SetBkMode(TRANSPARENT);
    TEXTMETRIC metric{};
    dc->GetTextMetrics(&metric);
    const int line = metric.tmHeight + metric.tmExternalLeading;
    CString lines[6] = {" Left-Top ", "", " Size ", "", " Cursor ", ""};
    lines[1].Format(" (%d,%d)", static_cast<int>(selection.left), static_cast<int>(selection.top));
    lines[3].Format(" (%d,%d)", selection.Width(), selection.Height());
    lines[5].Format(" (%d,%d)", static_cast<int>(m_ptCursor.x), static_cast<int>(m_ptCursor.y));
    // As wide as "Left-Top  ", or as the widest number line.
    int width = dc->GetTextExtent("Left-Top  ").cx;
    for (const CString& text : lines)
        width = std::max(width, static_cast<int>(dc->GetTextExtent(text).cx) + 4);
    // The box stands above and to the right of the cursor, 3 pixels off. With the cursor at
    // (500,400), a line height of 16 and a width of 80 it spans (503,297) to (583,397). At the
    // right edge of the screen it is mirrored to the cursor's left, and at the top it goes below,
    // again 3 pixels off.
    CRect box(m_ptCursor.x + 3, m_ptCursor.y - 6 * line - 7, m_ptCursor.x + 3 + width, m_ptCursor.y - 3);
    if (m_ptCursor.x + width >= m_nScreenWidth)
        box.OffsetRect(-(width + 6), 0);
    if (m_ptCursor.y - box.Height() < 1)
        box.OffsetRect(0, box.Height() + 6);
    dc->Rectangle(&box);
    for (int i = 0; i < 6; ++i)
        dc->TextOut(box.left, box.top + 2 + i * line, lines[i]);
    // The old objects go back before the pen, brush and font are destroyed, since GDI does not
    // delete a pen or brush that is still selected.
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldFont);
    dc->SelectObject(oldPen);
}

CString CCatchScreenDlg::HintText(CPoint point)
{
    COLORREF pixel = 0;
    CDC screen;
    if (m_bmpFrozen.GetSafeHandle() && screen.CreateCompatibleDC(nullptr)) {
        CBitmap* old = screen.SelectObject(&m_bmpFrozen);
        // The dialog covers the screen from (0,0), so a client point is also a point of the frozen
        // bitmap. A point outside it yields CLR_INVALID, which is shown as black.
        pixel = screen.GetPixel(point);
        screen.SelectObject(old);
        if (pixel == CLR_INVALID)
            pixel = 0;
    }
    CString text;
    text.Format(LoadText(IDS_CATCHSCREEN_PIXEL), GetRValue(pixel), GetGValue(pixel), GetBValue(pixel));
    // A press that has not moved yet is drawing without a selection; it matches none of the three
    // cases and shows the colour alone.
    if (!m_bDrawing && !m_bSelected)
        text += LoadText(IDS_CATCHSCREEN_START);
    else if (m_bDrawing && m_bSelected)
        text += LoadText(IDS_CATCHSCREEN_RELEASE);
    else if (m_bSelected)
        text += LoadText(IDS_CATCHSCREEN_SAVE);
    return text;
}

void CCatchScreenDlg::SetHint(CPoint point)
{
    if (m_editHint.GetSafeHwnd())
        m_editHint.SetWindowText(HintText(point));
}

void CCatchScreenDlg::InvalidateOutsideHint()
{
    if (!GetSafeHwnd())
        return;
    CRect window, hint;
    GetWindowRect(&window);
    ScreenToClient(&window);
    // The region object is reused, and its old handle has to go before a new one can be created in
    // it.
    m_rgnUpdate.DeleteObject();
    m_rgnUpdate.CreateRectRgnIndirect(&window);
    if (m_editHint.GetSafeHwnd()) {
        m_editHint.GetWindowRect(&hint);
        ScreenToClient(&hint);
        CRgn box;
        box.CreateRectRgnIndirect(&hint);
        m_rgnUpdate.CombineRgn(&m_rgnUpdate, &box, RGN_DIFF);
    }
    InvalidateRgn(&m_rgnUpdate, TRUE);
}

// An area reaching off the screen, such as (-20,10) to (80,60), comes back as (0,10) to (80,60).
// One wholly outside ends up with crossed edges, which IsRectEmpty reports as empty.
CRect CCatchScreenDlg::SelectionOnScreen() const
{
    CRect selection = m_tracker.m_rect;
    selection.NormalizeRect();
    selection.left = std::max<LONG>(selection.left, 0);
    selection.top = std::max<LONG>(selection.top, 0);
    selection.right = std::min<LONG>(selection.right, m_nScreenWidth);
    selection.bottom = std::min<LONG>(selection.bottom, m_nScreenHeight);
    return selection;
}

void CCatchScreenDlg::ClearSelection()
{
    m_bSelected = 0;
    m_bDrawing = 0;
    m_tracker.m_rect.SetRect(-1, -1, -1, -1);
    InvalidateOutsideHint();
}

void CCatchScreenDlg::OnLButtonDown(UINT flags, CPoint point)
{
    const int hit = m_tracker.HitTest(point);
    m_bButtonDown = 1;
    InvalidateOutsideHint();
    // A press starts a new rectangle only while there is none, and adjusts the existing one only
    // when it hits it. A press beside an existing selection does neither; that selection must be
    // cleared first.
    if (hit < 0 && !m_bSelected) {
        m_ptStart = point;
        m_bDrawing = 1;
    } else if (hit >= 0 && m_bSelected) {
        m_tracker.Track(this, point, TRUE);
        // Track runs its own message loop until the button comes up and consumes that message, so
        // it is sent again to let OnLButtonUp clear the flags.
        SendMessage(WM_LBUTTONUP, flags, MAKELPARAM(point.x, point.y));
        InvalidateOutsideHint();
    }
    CDialog::OnLButtonDown(flags, point);
}

void CCatchScreenDlg::OnMouseMove(UINT flags, CPoint point)
{
    m_ptCursor = point;
    // The rubber band spans from the press point to the cursor; a press
    // that has not moved yet selects nothing.
    if (m_bDrawing && point != m_ptStart) {
        m_tracker.m_rect.SetRect(m_ptStart.x, m_ptStart.y, point.x, point.y);
        m_bSelected = 1;
        InvalidateOutsideHint();
    }
    SetHint(point);
    CDialog::OnMouseMove(flags, point);
}

void CCatchScreenDlg::OnLButtonUp(UINT flags, CPoint point)
{
    m_bButtonDown = 0;
    // m_bSelected stays set, so the finished rectangle can still be adjusted or saved.
    m_bDrawing = 0;
    InvalidateOutsideHint();
    CDialog::OnLButtonUp(flags, point);
}

void CCatchScreenDlg::OnLButtonDblClk(UINT flags, CPoint point)
{
    // A double click on a handle or outside the rectangle does not save.
    if (!m_bSelected || m_tracker.HitTest(point) != CRectTracker::hitMiddle) {
        CDialog::OnLButtonDblClk(flags, point);
        return;
    }
    const CRect selection = SelectionOnScreen();
    if (selection.IsRectEmpty() || !m_bmpFrozen.GetSafeHandle())
        return;
    Gdiplus::Bitmap* screen = Gdiplus::Bitmap::FromHBITMAP(static_cast<HBITMAP>(m_bmpFrozen.GetSafeHandle()), nullptr);
    if (!screen)
        return;
    delete m_pResult;
    m_pResult = screen->Clone(Gdiplus::Rect(selection.left, selection.top, selection.Width(), selection.Height()),
                              screen->GetPixelFormat());
    delete screen;
    if (!m_pResult)
        return;
    m_bmpFrozen.DeleteObject();
    EndDialog(IDOK);
}

void CCatchScreenDlg::OnRButtonDown(UINT flags, CPoint point)
{
    if (m_bSelected)
        ClearSelection();
    else
        EndDialog(IDCANCEL);
    CDialog::OnRButtonDown(flags, point);
}

void CCatchScreenDlg::OnCancel()
{
    if (m_bSelected)
        ClearSelection();
    else
        EndDialog(IDCANCEL);
}

BOOL CCatchScreenDlg::OnSetCursor(CWnd* window, UINT hitTest, UINT)
{
    // Over the rectangle the tracker shows its own move and size cursors; elsewhere the tool's
    // cursor is set, and TRUE keeps the default handling from replacing it.
    if (window == this && m_bSelected && m_tracker.SetCursor(this, hitTest))
        return TRUE;
    ::SetCursor(m_hCursor);
    return TRUE;
}

BOOL CCatchScreenDlg::PreTranslateMessage(MSG* msg)
{
    // Keys addressed to a child such as the hint box count too, so the arrows work wherever the
    // focus is.
    const bool ours = msg->hwnd == GetSafeHwnd() || ::IsChild(GetSafeHwnd(), msg->hwnd);
    if (msg->message == WM_KEYDOWN && ours && m_bSelected) {
        const bool shift = ::GetKeyState(VK_SHIFT) < 0;
        CRect& r = m_tracker.m_rect;
        bool handled = true;
        switch (msg->wParam) {
        // An arrow alone moves the rectangle by one pixel. With Shift it moves the opposite edge
        // inwards on a rectangle drawn down and to the right: Shift+Left takes (100,100)-(200,180)
        // to a right edge of 199, Shift+Right to a left edge of 101.
        case VK_LEFT: shift ? (void)--r.right : r.OffsetRect(-1, 0); break;
        case VK_UP: shift ? (void)--r.bottom : r.OffsetRect(0, -1); break;
        case VK_RIGHT: shift ? (void)++r.left : r.OffsetRect(1, 0); break;
        case VK_DOWN: shift ? (void)++r.top : r.OffsetRect(0, 1); break;
        default: handled = false; break;
        }
        if (handled)
            InvalidateOutsideHint();
    }
    // Escape reaches OnCancel through the base class's dialog key handling.
    return CDialog::PreTranslateMessage(msg);
}
