/*
 * Lets the user set a transparency in percent and shows its effect at once. Each slider
 * notification stores the position in m_nTransparency and invalidates the preview square, which
 * OnPaint then redraws. The creator sets m_nTransparency before the dialog opens.
 */
#include "Vidmeld/Views/TransparencyDlg.h"

#include "ReUse/SystemInfo.h"
#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CTransparencyDlg, CBaseSkinDlg)
    ON_MESSAGE(WM_BITSLIDER_MOVED, OnSliderChanged)
END_MESSAGE_MAP()

CTransparencyDlg::CTransparencyDlg(CWnd* parent) : CBaseSkinDlg(IDD_TRANSPARENCY, parent) {}

void CTransparencyDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, IDC_TRANSPARENCY_SLIDER, m_slider);
}

BOOL CTransparencyDlg::OnInitDialog()
{
    m_strTitle.LoadString(IDS_TRANSPARENCY);
    CBaseSkinDlg::OnInitDialog();
    // The dialog owns these three items and gives the slider plain pointers to them.
    m_pThumb = std::make_unique<CBitItem>(IDB_SLIDER_THUMB, 6, 12, 0);
    m_pChannel = std::make_unique<CBitItem>(IDB_SLIDER_CHANNEL, 0, 0, 0);
    m_pChannelFilled = std::make_unique<CBitItem>(IDB_SLIDER_FILLED, 0, 0, 0);
    m_slider.SetHoverCursor(LoadHandCursor());
    m_slider.SetThumbBitmap(m_pThumb.get());
    m_slider.SetChannelBitmaps(m_pChannel.get(), m_pChannelFilled.get());
    m_slider.SetNotifyId(IDC_TRANSPARENCY_SLIDER);
    m_slider.SetMargin(3);
    m_slider.SetRange(0, 100);
    m_slider.SetLineSize(0);
    m_slider.SetPosAndNotify(m_nTransparency);
    UpdateData(FALSE);
    return TRUE;
}

CRect CTransparencyDlg::PreviewRect()
{
    CRect slider;
    m_slider.GetWindowRect(&slider);
    ScreenToClient(&slider);
    return CRect(slider.left, slider.top + 15, slider.left + 100, slider.top + 115);
}

void CTransparencyDlg::OnPaint()
{
    CPaintDC dc(this);
    DrawSkin(&dc);
    // PreviewRect measures the slider's window, so it cannot be used before the slider is
    // attached.
    if (!m_slider.GetSafeHwnd())
        return;
    const CRect square = PreviewRect();
    Gdiplus::Graphics graphics(dc.GetSafeHdc());
    Gdiplus::SolidBrush purple(Gdiplus::Color(255, 165, 74, 255));
    graphics.FillRectangle(&purple, Gdiplus::Rect(square.left, square.top, 100, 100));
    // Transparency 0 gives alpha 255, 40 gives 60 * 255 / 100 = 153 and 100 gives 0. Multiplying
    // first matters, since 60 / 100 is 0 in integers.
    const int alpha = (100 - m_nTransparency) * 255 / 100;
    Gdiplus::SolidBrush green(Gdiplus::Color(static_cast<BYTE>(alpha), 104, 251, 79));
    graphics.FillRectangle(&green, Gdiplus::Rect(square.left + 25, square.top + 25, 50, 50));
}

LRESULT CTransparencyDlg::OnSliderChanged(WPARAM, LPARAM)
{
    m_nTransparency = m_slider.GetPos();
    const CRect square = PreviewRect();
    // No erase is needed: the opaque purple square covers the old green one.
    InvalidateRect(&square, FALSE);
    return 1;
}

void CTransparencyDlg::OnOK()
{
    m_nTransparency = m_slider.GetPos();
    EndDialog(IDOK);
}
