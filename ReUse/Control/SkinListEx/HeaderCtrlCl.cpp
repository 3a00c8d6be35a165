#include "ReUse/Control/SkinListEx/HeaderCtrlCl.h"

#include "Platform/Gdi/TextCheck.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CHeaderCtrlCl, CHeaderCtrl)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_MESSAGE(HDM_LAYOUT, OnLayout)
END_MESSAGE_MAP()

void CHeaderCtrlCl::DrawGradient(CDC* dc, CRect rect) { DrawShadedGradient(dc, rect, 0); }

void CHeaderCtrlCl::DrawShadedGradient(CDC* dc, CRect rect, int shade)
{
    int r = m_R;
    int g = m_G;
    int b = m_B;
    // One row more than the height: the last row lies just below the rectangle.
    for (int y = rect.top; y <= rect.bottom; ++y) {
        CBrush brush(textcheck::Shade(RGB(r, g, b), shade));
        CRect row(rect.left, y, rect.right, y + 1);
        dc->FillRect(&row, &brush);
        r = std::max(r - m_nGradientStep, 0);
        g = std::max(g - m_nGradientStep, 0);
        b = std::max(b - m_nGradientStep, 0);
    }
}

UINT CHeaderCtrlCl::HeadingFormat(int index, CRect& rect) const
{
    const char code = index < m_strFormat.GetLength() ? m_strFormat[index] : '\0';
    switch (code) {
    case '0':
        rect.left += 3;
        return DT_LEFT;
    case '2':
        rect.right -= 3;
        return DT_RIGHT;
    default:
        return DT_CENTER;
    }
}

void CHeaderCtrlCl::OnPaint()
{
    CPaintDC dc(this);
    const int count = GetItemCount();
    if (count <= 0)
        return;

    CFont* font = m_pFont;
    if (!font && GetParent())
        font = GetParent()->GetFont();
    // A parent without a font of its own (the tree list's frame): the
    // header's own, the one its height was measured in.
    if (!font || !font->GetSafeHandle())
        font = GetFont();
    if (font && !font->GetSafeHandle())
        font = nullptr;

    // Where the headings' colour would not read on the owner's gradient
    // (at their middle row), the whole gradient moves darker or lighter
    // until it does.
    int shade = 0;
    CRect first;
    GetItemRect(0, &first);
    for (int i = 0; i < m_strHeadings.GetSize(); ++i) {
        if (!m_strHeadings[i].IsEmpty()) {
            const int down = std::max(first.Height() / 2, 0) * m_nGradientStep;
            shade = textcheck::ReadableStep(
                RGB(std::max(m_R - down, 0), std::max(m_G - down, 0), std::max(m_B - down, 0)), m_crText);
            break;
        }
    }

    for (int i = 0; i < count; ++i) {
        CRect rect;
        GetItemRect(i, &rect);
        DrawShadedGradient(&dc, rect, shade);

        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(m_crText);
        rect.top += 2;
        const UINT format = HeadingFormat(i, rect);
        // A column the owner has not named yet shows no text.
        const CString heading = i < m_strHeadings.GetSize() ? m_strHeadings[i] : CString();
        CFont* previous = font ? dc.SelectObject(font) : nullptr;
        dc.DrawText(heading, &rect, format);
        if (previous)
            dc.SelectObject(previous);
    }

    // The strip right of the last heading, one pixel column after it.
    CRect client;
    GetClientRect(&client);
    CRect rest;
    GetItemRect(count - 1, &rest);
    rest.left = rest.right + 1;
    rest.right = client.right;
    DrawShadedGradient(&dc, rest, shade);
}

BOOL CHeaderCtrlCl::OnEraseBkgnd(CDC*)
{
    return FALSE;
}

LRESULT CHeaderCtrlCl::OnLayout(WPARAM, LPARAM lParam)
{
    const LRESULT result = Default();
    auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
    if (layout && layout->pwpos && layout->prc) {
        layout->pwpos->cy = static_cast<int>(layout->pwpos->cy * m_fHeightScale);
        layout->prc->top = layout->pwpos->cy;
    }
    return result;
}
