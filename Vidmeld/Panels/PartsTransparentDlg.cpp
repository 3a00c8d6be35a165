#include "Vidmeld/Panels/PartsTransparentDlg.h"

#include "Vidmeld/Views/SelectColorDlg.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr float kEpsilon = 1.192092896e-07f;
}

BEGIN_MESSAGE_MAP(CPartsTransparentDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_MESSAGE(kMsgPanelChanged, OnPanelChanged)
    ON_MESSAGE(kMsgPanelColourChanged, OnPanelChanged)
    ON_MESSAGE(kMsgAskPicture, OnAskPicture)
END_MESSAGE_MAP()

CPartsTransparentDlg::CPartsTransparentDlg(CWnd* parent) : CDialog(IDD_PARTSTRANSPARENT, parent) {}

BOOL CPartsTransparentDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_panel.Create(IDD_IMAGEEFFECTCONFIG, this);
    m_panel.ShowWindow(SW_SHOW);
    Layout();
    return TRUE;
}

void CPartsTransparentDlg::Layout()
{
    if (!m_panel.GetSafeHwnd())
        return;
    GetClientRect(&m_rcClient);
    CRect panel = m_rcClient;
    panel.bottom = m_rcClient.top + m_rcClient.Height() / 3;
    m_panel.MoveWindow(&panel);
    const int side = std::max(0, static_cast<int>(m_rcClient.bottom - (panel.bottom + 5)));
    const int left = m_rcClient.left + (m_rcClient.Width() - side) / 2;
    m_rcPreview = CRect(left, panel.bottom + 5, left + side, panel.bottom + 5 + side);
}

void CPartsTransparentDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    Layout();
}

void CPartsTransparentDlg::DrawPreview(Gdiplus::Graphics& graphics, const CRect& preview)
{
    if (m_pPictureA)
        graphics.DrawImage(m_pPictureA, preview.left, preview.top, preview.Width(), preview.Height());
    if (!m_pPictureB)
        return;
    float r[4] = {20, 20, 60, 60};
    if (m_pRect)
        std::memcpy(r, m_pRect, sizeof r);
    if (!(r[2] > kEpsilon) || !(r[3] > kEpsilon))
        r[0] = r[1] = r[2] = r[3] = 30;
    const Gdiplus::Rect target(static_cast<int>(preview.left + preview.Width() * r[0] / 100),
                               static_cast<int>(preview.top + preview.Height() * r[1] / 100),
                               static_cast<int>(preview.Width() * r[2] / 100),
                               static_cast<int>(preview.Height() * r[3] / 100));
    int32_t level = 0;
    if (m_pLevel)
        std::memcpy(&level, m_pLevel, sizeof level);
    const UINT width = m_pPictureB->GetWidth(), height = m_pPictureB->GetHeight();
    if (level < 1) {
        graphics.DrawImage(m_pPictureB, target.X, target.Y, target.Width, target.Height);
        return;
    }
    COLORREF key = 0;
    if (m_pKeyColour)
        std::memcpy(&key, m_pKeyColour, sizeof key);
    auto low = [&](int c) { return static_cast<BYTE>(std::clamp(c - level, 0, 255)); };
    auto high = [&](int c) { return static_cast<BYTE>(std::clamp(c + level, 0, 255)); };
    Gdiplus::ImageAttributes attributes;
    attributes.SetColorKey(Gdiplus::Color(255, low(GetRValue(key)), low(GetGValue(key)), low(GetBValue(key))),
                           Gdiplus::Color(255, high(GetRValue(key)), high(GetGValue(key)), high(GetBValue(key))));
    graphics.DrawImage(m_pPictureB, target, 0, 0, static_cast<INT>(width), static_cast<INT>(height),
                       Gdiplus::UnitPixel, &attributes);
    attributes.ClearColorKey();
}

void CPartsTransparentDlg::OnPaint()
{
    CPaintDC dc(this);
    Gdiplus::Graphics graphics(dc.GetSafeHdc());
    Gdiplus::SolidBrush back(Gdiplus::Color(255, 114, 114, 114));
    graphics.FillRectangle(&back, m_rcClient.left, m_rcClient.top, m_rcClient.Width(), m_rcClient.Height());
    DrawPreview(graphics, m_rcPreview);
}

LRESULT CPartsTransparentDlg::OnPanelChanged(WPARAM, LPARAM)
{
    InvalidateRect(&m_rcPreview, FALSE);
    return 1;
}

LRESULT CPartsTransparentDlg::OnAskPicture(WPARAM, LPARAM lParam)
{
    if (lParam)
        *reinterpret_cast<Gdiplus::Image**>(lParam) = m_pPictureB;
    return 1;
}
