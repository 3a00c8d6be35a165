/*
 * Takes a colour from a picture lent by the host window, or from the system colour dialog when
 * there is none. Initialisation asks the host for the picture by message, so m_hHostWnd and
 * m_strCursorFile must be set before the dialog opens. Movement over the picture then writes the
 * pixel under the pointer to m_clrResult, the swatch shows it, and a click accepts the value of
 * the latest movement.
 */
#include "Vidmeld/Views/SelectColorDlg.h"

#include "Platform/Afx/AfxCommonDialogs.h"
#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CSelectColorDlg, CBaseSkinDlg)
ON_COMMAND(IDC_SELCOLOR_SEL, OnSel)
ON_COMMAND(IDC_SELCOLOR_PICK, OnPick)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CSelectColorDlg::CSelectColorDlg(CWnd *parent)
    : CBaseSkinDlg(IDD_SELECTCOLOR, parent) {}

CSelectColorDlg::~CSelectColorDlg() { ReleasePickCursor(); }

void CSelectColorDlg::DoDataExchange(CDataExchange *dx) {
  CBaseSkinDlg::DoDataExchange(dx);
  DDX_Control(dx, IDC_SELCOLOR_SEL, m_btnSel);
}

void CSelectColorDlg::ReleasePickCursor() {
  if (m_hPickCursor) {
    // The previous cursor goes back before the handle is destroyed, in case the pick cursor is
    // still showing. The handle is cleared afterwards, so the destructor's call after a click or a
    // choice does nothing.
    if (m_hPrevCursor && ::GetCursor() == m_hPickCursor)
      ::SetCursor(m_hPrevCursor);
    ::DestroyCursor(m_hPickCursor);
    m_hPickCursor = nullptr;
  }
}

BOOL CSelectColorDlg::OnInitDialog() {
  CBaseSkinDlg::OnInitDialog();
  if (m_hHostWnd)
    ::SendMessage(m_hHostWnd, kMsgAskPicture, 0,
                  reinterpret_cast<LPARAM>(&m_pPicture));
  // SendMessage returns only once the host has handled the message, so the pointer has its final
  // value here.
  if (!m_pPicture) {
    OnSel();
    return FALSE;
  }
  CRect s, c;
  if (CWnd *sel = GetDlgItem(IDC_SELCOLOR_SEL)) {
    sel->GetWindowRect(&s);
    ScreenToClient(&s);
  }
  m_rcSwatch.SetRect(s.right + 12, s.top, s.right + 92, s.bottom);
  // The hint beside the swatch shows whole: the dialog widens (about its
  // centre) when its text reaches past the right edge.
  {
    CString hint;
    hint.LoadString(IDS_PICK_COLOR_HINT);
    CClientDC dc(this);
    GetClientRect(&c);
    // With the swatch ending at 200 and a hint 180 wide, 200 + 15 + 180 + 12 = 407 is needed; a
    // client area 380 wide grows by 27 and its left edge moves 13 to the left.
    const int needed = m_rcSwatch.right + 15 + dc.GetTextExtent(hint).cx + 12;
    if (needed > c.right) {
      CRect window;
      GetWindowRect(&window);
      const int grow = needed - c.right;
      MoveWindow(window.left - grow / 2, window.top, window.Width() + grow, window.Height());
    }
  }
  // Measured again because the widening above changes the client area.
  GetClientRect(&c);
  m_rcPicture.SetRect(c.left + 12, s.bottom + 12, c.right - 12, c.bottom - 12);
  m_hPickCursor = LoadEncryptedCursor(m_strCursorFile);
  return TRUE;
}

void CSelectColorDlg::OnSel() {
  CColorDialog dialog;
  if (dialog.DoModal() == IDOK) {
    m_clrResult = dialog.GetColor();
    ReleasePickCursor();
    EndDialog(IDOK);
  } else {
    EndDialog(IDCANCEL);
  }
}

void CSelectColorDlg::OnMouseMove(UINT flags, CPoint point) {
  if (m_pPicture && m_rcPicture.PtInRect(point)) {
    if (m_hPickCursor) {
      HCURSOR replaced = ::SetCursor(m_hPickCursor);
      if (replaced != m_hPickCursor)
        m_hPrevCursor = replaced;
    }
    CClientDC dc(this);
    // The pixel is read from the dialog's own surface, so the result is the colour of the picture
    // as scaled to m_rcPicture.
    m_clrResult = dc.GetPixel(point) & 0xFFFFFF;
    InvalidateRect(&m_rcSwatch, FALSE);
  } else if (m_hPrevCursor) {
    ::SetCursor(m_hPrevCursor);
  }
  CBaseSkinDlg::OnMouseMove(flags, point);
}

void CSelectColorDlg::OnLButtonDown(UINT flags, CPoint point) {
  if (m_pPicture && m_rcPicture.PtInRect(point)) {
    ReleasePickCursor();
    EndDialog(IDOK);
    return;
  }
  CBaseSkinDlg::OnLButtonDown(flags, point);
}

void CSelectColorDlg::DrawSkin(CDC *dc) {
  CBaseSkinDlg::DrawSkin(dc);
  if (!m_pPicture)
    return;
  {
    Gdiplus::Graphics g(dc->GetSafeHdc());
    g.DrawImage(m_pPicture, m_rcPicture.left, m_rcPicture.top,
                m_rcPicture.Width(), m_rcPicture.Height());
    Gdiplus::SolidBrush swatch(Gdiplus::Color(255, GetRValue(m_clrResult),
                                              GetGValue(m_clrResult),
                                              GetBValue(m_clrResult)));
    g.FillRectangle(&swatch, m_rcSwatch.left, m_rcSwatch.top,
                    m_rcSwatch.Width(), m_rcSwatch.Height());
  }
  CString hint;
  hint.LoadString(IDS_PICK_COLOR_HINT);
  CRect text(m_rcSwatch.right + 15, m_rcSwatch.top, m_rcSwatch.right + 315,
             m_rcSwatch.bottom);
  constexpr COLORREF kHintColour = RGB(240, 240, 240);
  if (CQorEditorApp *app = QorApp())
    app->FillLabelGround(dc, hint, text, DT_LEFT, kHintColour);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(kHintColour);
  dc->DrawText(hint, &text, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
}
