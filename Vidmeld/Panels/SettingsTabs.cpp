/*
 * Paints one tab in two passes: GDI+ fills two gradient bands clipped to a rounded outline, then
 * GDI writes the name over them.
 */
#include "Vidmeld/Panels/SettingsTabs.h"

#include "Platform/GdiPlus/GdiPlus.h"

namespace {

// Four quarter arcs run clockwise from the top left; the path joins them with straight lines and
// CloseFigure adds the left edge. The corner value is the arcs' diameter, so 10 gives a radius of
// 5.
void AddRoundedRect(Gdiplus::GraphicsPath& path, const CRect& r, int corner)
{
    const float d = static_cast<float>(corner);
    const float l = static_cast<float>(r.left), t = static_cast<float>(r.top);
    const float w = static_cast<float>(r.Width()), h = static_cast<float>(r.Height());
    path.AddArc(l, t, d, d, 180, 90);
    path.AddArc(l + w - d, t, d, d, 270, 90);
    path.AddArc(l + w - d, t + h - d, d, d, 0, 90);
    path.AddArc(l, t + h - d, d, d, 90, 90);
    path.CloseFigure();
}

void FillBand(Gdiplus::Graphics& graphics, const CRect& band, Gdiplus::Color top, Gdiplus::Color bottom)
{
    if (band.Height() <= 0 || band.Width() <= 0)
        return;
    // The gradient line reaches one pixel past the band at both ends, from -1 to 13 for a band
    // from 0 to 12, so the brush does not wrap to the opposite colour on an edge row.
    Gdiplus::LinearGradientBrush brush(Gdiplus::Point(band.left, band.top - 1), Gdiplus::Point(band.left, band.bottom + 1),
                                       top, bottom);
    graphics.FillRectangle(&brush, band.left, band.top, band.Width(), band.Height());
}

} // namespace

void DrawSettingsTab(CDC* dc, const CRect& tab, const CString& name, bool current)
{
    {
        // The inner scope ends the Graphics object before GDI draws on the same device context.
        Gdiplus::Graphics graphics(dc->GetSafeHdc());
        Gdiplus::GraphicsPath outline;
        AddRoundedRect(outline, tab, 10);
        graphics.SetClip(&outline);
        const CRect upper(tab.left, tab.top, tab.right, tab.top + tab.Height() / 2);
        // Starting at upper.bottom leaves no gap for odd heights: 25 splits into 12 and 13.
        const CRect lower(tab.left, upper.bottom, tab.right, tab.bottom);
        if (current) {
            FillBand(graphics, upper, Gdiplus::Color(255, 125, 65, 65), Gdiplus::Color(255, 69, 33, 33));
            FillBand(graphics, lower, Gdiplus::Color(255, 57, 12, 12), Gdiplus::Color(255, 83, 12, 12));
        } else {
            FillBand(graphics, upper, Gdiplus::Color(255, 79, 68, 68), Gdiplus::Color(255, 62, 51, 51));
            FillBand(graphics, lower, Gdiplus::Color(255, 21, 7, 7), Gdiplus::Color(255, 28, 15, 15));
        }
    }
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(RGB(220, 220, 220));
    CRect text = tab;
    dc->DrawText(name, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
}
