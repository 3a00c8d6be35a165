/*
 * Previews a key colour being cut out of an overlay picture. The child panel edits values in the
 * owner's record and reports changes by message; the handler only invalidates the preview, and the
 * next paint reads the record again through the owner's pointers. DrawPreview turns key and level
 * into a colour range, and KeyedOverlay builds the keyed bitmap for that range and keeps it for
 * later paints.
 */
#include "Vidmeld/Panels/PartsTransparentDlg.h"

#include "Platform/Kernel/HeldInt.h"
#include "Vidmeld/Views/SelectColorDlg.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {
// The smallest step above 1 in a float; a width or height no larger than this counts as empty.
constexpr float kEpsilon = 1.192092896e-07f;

// A straight colour with its channels scaled by its alpha, rounded.
uint32_t Premultiplied(uint32_t c)
{
    const uint32_t a = c >> 24;
    if (a == 255)
        return c;
    // Adding 127 before the division rounds to the nearest value: 200 at alpha 128 gives (25600 +
    // 127) / 255 = 100. Alpha 0 gives 0 in each channel.
    auto scale = [a](uint32_t v) { return (v * a + 127) / 255; };
    return a << 24 | scale(c >> 16 & 0xFF) << 16 | scale(c >> 8 & 0xFF) << 8 | scale(c & 0xFF);
}
} // namespace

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
    // The preview is a square as high as the space left under the panel. In a 300 by 300 client
    // the panel ends at 100, the side is 300 - 105 = 195 and the left edge is (300 - 195) / 2 =
    // 52. The side is held at 0 when no height is left.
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
    // Percentages of the preview, used when the owner has set no rectangle. m_pRect must point to
    // four floats, as all 16 bytes are copied.
    float r[4] = {20, 20, 60, 60};
    if (m_pRect)
        std::memcpy(r, m_pRect, sizeof r);
    // Written as "not greater" so that a NaN size fails the test along with zero and negative
    // ones. The overlay then takes 30 percent of each side, starting at 30 percent.
    if (!(r[2] > kEpsilon) || !(r[3] > kEpsilon))
        r[0] = r[1] = r[2] = r[3] = 30;
    // The effect's rectangle may hold any float: the pixels are held to an int.
    const Gdiplus::Rect target(HeldInt32(preview.left + preview.Width() * r[0] / 100),
                               HeldInt32(preview.top + preview.Height() * r[1] / 100),
                               HeldInt32(preview.Width() * r[2] / 100), HeldInt32(preview.Height() * r[3] / 100));
    int32_t level = 0;
    if (m_pLevel)
        std::memcpy(&level, m_pLevel, sizeof level);
    const UINT width = m_pPictureB->GetWidth(), height = m_pPictureB->GetHeight();
    // Below level 1 nothing is keyed, not even pixels that match the key colour exactly.
    if (level < 1) {
        graphics.DrawImage(m_pPictureB, target.X, target.Y, target.Width, target.Height);
        return;
    }
    COLORREF key = 0;
    if (m_pKeyColour)
        std::memcpy(&key, m_pKeyColour, sizeof key);
    // The range is cut off at the ends of a byte: a channel of 250 at level 10 gives 240 to 255.
    // As low never passes high, the spans in KeyedOverlay cannot wrap.
    auto low = [&](int c) { return static_cast<BYTE>(std::clamp(c - level, 0, 255)); };
    auto high = [&](int c) { return static_cast<BYTE>(std::clamp(c + level, 0, 255)); };
    const Gdiplus::Color from(255, low(GetRValue(key)), low(GetGValue(key)), low(GetBValue(key)));
    const Gdiplus::Color to(255, high(GetRValue(key)), high(GetGValue(key)), high(GetBValue(key)));
    if (Gdiplus::Bitmap* keyed = KeyedOverlay(from.GetValue(), to.GetValue())) {
        graphics.DrawImage(keyed, target, 0, 0, static_cast<INT>(width), static_cast<INT>(height), Gdiplus::UnitPixel);
        return;
    }
    // Reached when the picture is not a bitmap or its pixels could not be locked; GDI+ then
    // applies the same range while drawing.
    Gdiplus::ImageAttributes attributes;
    attributes.SetColorKey(from, to);
    graphics.DrawImage(m_pPictureB, target, 0, 0, static_cast<INT>(width), static_cast<INT>(height),
                       Gdiplus::UnitPixel, &attributes);
}

// The result belongs to m_keyed: callers must not delete it, and a later call may rewrite or
// replace it.
Gdiplus::Bitmap* CPartsTransparentDlg::KeyedOverlay(Gdiplus::ARGB low, Gdiplus::ARGB high)
{
    auto* source = dynamic_cast<Gdiplus::Bitmap*>(m_pPictureB);
    if (!source)
        return nullptr;
    if (m_keyed && m_pKeyedFrom == source && m_keyedLow == low && m_keyedHigh == high)
        return m_keyed.get();
    const UINT width = source->GetWidth(), height = source->GetHeight();
    Gdiplus::Rect all(0, 0, static_cast<INT>(width), static_cast<INT>(height));
    if (!m_keyed || m_keyed->GetWidth() != width || m_keyed->GetHeight() != height)
        // Premultiplied rows are drawn from as they are, without a copy.
        m_keyed = std::make_unique<Gdiplus::Bitmap>(all.Width, all.Height, PixelFormat32bppPARGB);
    // Forgets the old result before its pixels are overwritten. If a lock fails below, the next
    // call finds no match and starts again instead of returning a half-valid bitmap.
    m_pKeyedFrom = nullptr;
    Gdiplus::BitmapData in{}, out{};
    // GDI+ converts to 32-bit straight ARGB for this lock, so the loop below needs to know only
    // one pixel layout.
    if (source->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &in) != Gdiplus::Ok)
        return nullptr;
    if (m_keyed->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppPARGB, &out) != Gdiplus::Ok) {
        source->UnlockBits(&in);
        return nullptr;
    }
    // Per channel: inside the range when (value - low) does not pass
    // (high - low), unsigned.
    const uint32_t lowR = (low >> 16) & 0xFF, lowG = (low >> 8) & 0xFF, lowB = low & 0xFF;
    const uint32_t spanR = ((high >> 16) & 0xFF) - lowR, spanG = ((high >> 8) & 0xFF) - lowG, spanB = (high & 0xFF) - lowB;
    for (UINT y = 0; y < height; ++y) {
        const auto* from = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(in.Scan0) + y * in.Stride);
        auto* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out.Scan0) + y * out.Stride);
        for (UINT x = 0; x < width; ++x) {
            const uint32_t c = from[x];
            // With a range of 240 to 255 the span is 15: 245 gives 5 and is inside, while 230
            // wraps to a huge number and is outside. All three channels must be inside; alpha
            // plays no part.
            const bool keyed = ((c >> 16) & 0xFF) - lowR <= spanR && ((c >> 8) & 0xFF) - lowG <= spanG &&
                               (c & 0xFF) - lowB <= spanB;
            to[x] = keyed ? 0 : Premultiplied(c);
        }
    }
    m_keyed->UnlockBits(&out);
    source->UnlockBits(&in);
    // The source and range are noted only once all pixels are written and both locks released, so
    // a match means a finished bitmap.
    m_pKeyedFrom = source;
    m_keyedLow = low;
    m_keyedHigh = high;
    return m_keyed.get();
}

void CPartsTransparentDlg::OnPaint()
{
    CPaintDC dc(this);
    Gdiplus::Graphics graphics(dc.GetSafeHdc());
    Gdiplus::SolidBrush back(Gdiplus::Color(255, 114, 114, 114));
    graphics.FillRectangle(&back, m_rcClient.left, m_rcClient.top, m_rcClient.Width(), m_rcClient.Height());
    DrawPreview(graphics, m_rcPreview);
}

// Serves both slider and colour changes. The message's parameters are not needed, because the
// paint reads the new values from the owner's record.
LRESULT CPartsTransparentDlg::OnPanelChanged(WPARAM, LPARAM)
{
    InvalidateRect(&m_rcPreview, FALSE);
    return 1;
}

LRESULT CPartsTransparentDlg::OnAskPicture(WPARAM, LPARAM lParam)
{
    // lParam is the address of the asker's picture pointer. It may receive null, and the picture
    // stays the owner's.
    if (lParam)
        *reinterpret_cast<Gdiplus::Image**>(lParam) = m_pPictureB;
    return 1;
}
