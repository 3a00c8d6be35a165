/*
 * Draws header items with a vertical gradient, their text and an optional image, and scales the
 * column widths to the parent's client width. SetSortImage marks a column as owner-drawn, and the
 * native painting started by OnPaint then calls DrawItem for it. DrawItem takes the column's image
 * number from GetSortImage and the picture from the list given to SetImageList. FitColumns is
 * separate from the painting and does nothing unless m_bAutoFit is set.
 */
#include "ReUse/Control/TreeList/NewHeaderCtrl.h"

#include "Platform/Gdi/TextCheck.h"
#include "Platform/Kernel/WinText.h"

#include <algorithm>
#include <cstdint>

BEGIN_MESSAGE_MAP(CNewHeaderCtrl, CHeaderCtrl)
ON_WM_PAINT()
END_MESSAGE_MAP()

CImageList* CNewHeaderCtrl::SetImageList(CImageList* list)
{
    CImageList* previous = m_pImageList;
    // Only the pointer is stored, so the list has to exist for as long as the header draws with
    // it.
    m_pImageList = list;
    return previous;
}

void CNewHeaderCtrl::SetSortImage(int column, int image)
{
    m_columnImages[column] = image;
    HDITEM item{};
    item.mask = HDI_FORMAT;
    // The format is read first so that the alignment and other flags survive the added
    // HDF_OWNERDRAW. An image of -1 marks the column too; it is then drawn without a picture.
    if (GetItem(column, &item)) {
        item.fmt |= HDF_OWNERDRAW;
        SetItem(column, &item);
    }
    Invalidate();
}

int CNewHeaderCtrl::GetSortImage(int column) const
{
    const auto it = m_columnImages.find(column);
    return it == m_columnImages.end() ? -1 : it->second;
}

void CNewHeaderCtrl::FitColumns(int excluded, int width)
{
    if (!m_bAutoFit)
        return;
    CWnd* parent = GetParent();
    if (!parent)
        return;
    // Redrawing is off while the widths change one by one, so the header repaints once at the end.
    SetRedraw(FALSE);
    CRect client;
    parent->GetClientRect(&client);
    int available = client.Width();
    // The excluded column keeps its width, and the caller's width is set aside for it before the
    // others share the rest.
    if (excluded != -1)
        available -= width;
    available = std::max(available, 0);

    const int count = GetItemCount();
    int64_t total = 0;
    for (int i = 0; i < count; ++i) {
        HDITEM item{};
        item.mask = HDI_WIDTH;
        if (i != excluded && GetItem(i, &item))
            total += item.cxy;
    }
    // Without any width to scale from there is no proportion to keep.
    if (total > 0 && total != available) {
        for (int i = 0; i < count; ++i) {
            HDITEM item{};
            item.mask = HDI_WIDTH;
            if (i == excluded || !GetItem(i, &item))
                continue;
            // Multiplying first, in 64 bits, keeps precision without overflow: widths 100, 200 and
            // 300 with 900 available become 150, 300 and 450. Division rounds down, so a few
            // pixels can stay unused.
            item.cxy = static_cast<int>(int64_t{item.cxy} * available / total);
            SetItem(i, &item);
        }
    }
    SetRedraw(TRUE);
    Invalidate();
}

void CNewHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT draw)
{
    CDC* dc = CDC::FromHandle(draw->hDC);
    const int saved = dc->SaveDC();
    const CRect itemRect(draw->rcItem);
    dc->IntersectClipRect(&itemRect);

    const int column = static_cast<int>(draw->itemID);
    char buffer[256] = {};
    HDITEM item{};
    item.mask = HDI_TEXT | HDI_FORMAT;
    item.pszText = buffer;
    // One less than the zeroed buffer's size, so the text stays terminated even when a long
    // heading is cut.
    item.cchTextMax = 255;
    GetItem(column, &item);
    const CString text(buffer);

    // The gradient, one pixel row at a time, each channel never below 0.
    // Where the heading's colour would not read on it (at its middle row),
    // the whole gradient moves darker or lighter until it does.
    int shade = 0;
    if (!text.IsEmpty()) {
        // With a height of 20, a step of 5 and m_R at 200, the middle row's red is 200 - 10 * 5 =
        // 150.
        const int down = std::max(itemRect.Height() / 2, 0) * m_nGradientStep;
        shade = textcheck::ReadableStep(RGB(std::max(m_R - down, 0), std::max(m_G - down, 0), std::max(m_B - down, 0)),
                                        m_crText);
    }
    int r = m_R;
    int g = m_G;
    int b = m_B;
    // The loop includes the row at bottom, which lies outside the item; the clip rectangle set
    // above keeps it off the screen.
    for (int y = itemRect.top; y <= itemRect.bottom; ++y) {
        dc->FillSolidRect(itemRect.left, y, itemRect.Width(), 1, textcheck::Shade(RGB(r, g, b), shade));
        r = std::max(r - m_nGradientStep, 0);
        g = std::max(g - m_nGradientStep, 0);
        b = std::max(b - m_nGradientStep, 0);
    }

    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(m_crText);
    const int space = 2 * dc->GetTextExtent(" ", 1).cx;

    UINT format = DT_END_ELLIPSIS | DT_NOPREFIX | DT_NOCLIP | DT_SINGLELINE | DT_VCENTER;
    if (item.fmt & HDF_CENTER)
        format |= DT_CENTER;
    else if (item.fmt & HDF_RIGHT)
        format |= DT_RIGHT;
    // Right-aligned text follows the image at the left; other text comes
    // first and the image sits near its right end.
    const bool rightAligned = (format & DT_RIGHT) != 0;

    CRect textRect = itemRect;
    // A pressed heading moves one pixel right. Lowering the top edge by 2 shifts the vertically
    // centred text down by 1.
    if (draw->itemState & ODS_SELECTED) {
        textRect.OffsetRect(1, 0);
        textRect.top += 2;
    }
    textRect.left += space;
    textRect.right -= space;

    auto drawText = [&] {
        // A column narrower than its two margins leaves no room, and with DT_NOCLIP the text would
        // still be drawn.
        if (textRect.left < textRect.right)
            dc->DrawText(text, &textRect, format);
    };
    const int image = GetSortImage(column);
    const bool hasImage = m_pImageList && image != -1;

    if (!rightAligned)
        drawText();
    if (hasImage) {
        CPoint at(itemRect.left + space, space / 3);
        if (!rightAligned) {
            // The first whole character (a multi-byte one included).
            const int firstLength = static_cast<int>(CharNextA(buffer) - buffer);
            // An empty heading has a length of 0 and so a width of 0. In an unpressed heading from
            // 0 to 100, with space 6 and a first character 7 wide, the image starts at 94 - 14 =
            // 80.
            const int firstWidth = firstLength ? dc->GetTextExtent(buffer, firstLength).cx : 0;
            at.x = textRect.right - 2 * firstWidth;
        }
        m_pImageList->Draw(dc, image, at, ILD_TRANSPARENT);
        // The shift past the image matters only for right-aligned text, which is drawn after it.
        IMAGEINFO info{};
        if (m_pImageList->GetImageInfo(image, &info))
            textRect.left += space / 2 + (info.rcImage.right - info.rcImage.left);
    }
    if (rightAligned)
        drawText();

    // Puts back the clip region, text colour and background mode that the native painting had set
    // in this shared DC.
    dc->RestoreDC(saved);
}

void CNewHeaderCtrl::OnPaint()
{
    // The native painting with this DC asks DrawItem for owner-drawn headings.
    CPaintDC dc(this);
    DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
}
