// The crop canvas: its layout, painting and redraw after an edit.
#include "Vidmeld/Views/CropImageConfigDlg.h"

#include "Platform/Gdi/TextCheck.h"

#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CCropImageConfigDlg, CGraphicDesignerBaseDlg)
    ON_WM_PAINT()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CCropImageConfigDlg::CCropImageConfigDlg(CWnd* parent) : CGraphicDesignerBaseDlg(IDD_CROPIMAGECONFIG, parent) {}

BOOL CCropImageConfigDlg::OnInitDialog()
{
    CGraphicDesignerBaseDlg::OnInitDialog();
    m_strTitle.LoadString(IDS_CROP);
    m_strTitle += ":";
    return TRUE;
}

void CCropImageConfigDlg::OnSize(UINT type, int cx, int cy)
{
    CGraphicDesignerBaseDlg::OnSize(type, cx, cy);
    GetClientRect(&m_rcCanvas);
    if (m_strTitle.IsEmpty())
        return;
    // The title on a 30-pixel line 10 pixels down; the canvas below it with
    // a 10-pixel margin on the other sides.
    m_rcTitle.SetRect(m_rcCanvas.left, m_rcCanvas.top + 10, m_rcCanvas.left + 100, m_rcCanvas.top + 40);
    m_rcCanvas.SetRect(m_rcCanvas.left + 10, m_rcTitle.bottom, m_rcCanvas.right - 10, m_rcCanvas.bottom - 10);
}

void CCropImageConfigDlg::OnPaint()
{
    CPaintDC dc(this);
    PaintCanvas(&dc);
}

void CCropImageConfigDlg::OnLButtonUp(UINT flags, CPoint point)
{
    CGraphicDesignerBaseDlg::OnLButtonUp(flags, point);
    if (!m_bChanged)
        return;
    CClientDC dc(this);
    PaintCanvas(&dc);
    m_bChanged = FALSE;
}

void CCropImageConfigDlg::PaintCanvas(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    Gdiplus::Graphics graphics(dc->GetSafeHdc());
    Gdiplus::SolidBrush grey(Gdiplus::Color(255, 114, 114, 114));
    graphics.FillRectangle(&grey, client.left, client.top, client.Width(), client.Height());
    if (!m_strTitle.IsEmpty()) {
        // The light title lies on a shade of the grey on which it reads.
        constexpr COLORREF kTitle = RGB(220, 220, 220);
        dc->FillSolidRect(&m_rcTitle, textcheck::ReadableGround(RGB(114, 114, 114), kTitle));
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(kTitle);
        dc->DrawText(m_strTitle, &m_rcTitle, DT_LEFT | DT_TOP | DT_SINGLELINE);
    }
    if (m_pImage)
        graphics.DrawImage(m_pImage, m_rcCanvas.left, m_rcCanvas.top, m_rcCanvas.Width(), m_rcCanvas.Height());
    DrawItemFrames(dc);
    DrawSelectionHandles(dc);
}
