#include "Vidmeld/Panels/DrawingObjDlg.h"

#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CDrawingObjDlg, CDialog)
    ON_WM_PAINT()
    ON_MESSAGE(kMsgRepaintRect, OnRepaintRect)
    ON_MESSAGE(kMsgLayerSelected, OnLayerSelected)
END_MESSAGE_MAP()

CDrawingObjDlg::CDrawingObjDlg(CWnd* parent) : CDialog(IDD_DRAWINGOBJ, parent) {}

BOOL CDrawingObjDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (CQorEditorApp* app = QorApp())
        app->m_projManager.AddView(m_hWnd);
    return TRUE;
}

void CDrawingObjDlg::DrawCanvas(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    Gdiplus::Graphics graphics(dc->GetSafeHdc());
    Gdiplus::SolidBrush grey(Gdiplus::Color(255, 128, 128, 128));
    graphics.FillRectangle(&grey, Gdiplus::Rect(client.left, client.top, client.Width(), client.Height()));
    if (!g_pCurVidmeldProjMan || client.IsRectEmpty())
        return;
    Gdiplus::Bitmap picture(client.Width(), client.Height(), PixelFormat32bppARGB);
    g_pCurVidmeldProjMan->DrawLayers(dc, &picture, 0, 0, 0,
                                     Gdiplus::RectF(0, 0, static_cast<float>(client.Width()),
                                                    static_cast<float>(client.Height())),
                                     -1, 0);
    graphics.DrawImage(&picture, client.left, client.top, client.Width(), client.Height());
}

void CDrawingObjDlg::OnPaint()
{
    CPaintDC dc(this);
    DrawCanvas(&dc);
}

LRESULT CDrawingObjDlg::OnRepaintRect(WPARAM, LPARAM lParam)
{
    InvalidateRect(reinterpret_cast<const RECT*>(lParam), FALSE);
    return 0;
}

LRESULT CDrawingObjDlg::OnLayerSelected(WPARAM, LPARAM)
{
    Invalidate(FALSE);
    return 0;
}
