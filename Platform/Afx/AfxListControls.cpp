// The class library's wrappers of the list controls.
#include "Platform/Afx/AfxListControls.h"

#include <vector>

// The lParam is cast to the structure belonging to the message and handed to the matching virtual.
// Returning TRUE marks the message as handled even if the virtual does nothing; other messages go
// on to the base class.
BOOL COwnerDrawList::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    LRESULT answer = TRUE;
    switch (message) {
    case WM_DRAWITEM: DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); break;
    case WM_MEASUREITEM: MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)); break;
    // The sign from CompareItem is itself the answer to the sort, so it replaces the TRUE the
    // other three messages give.
    case WM_COMPAREITEM: answer = CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam)); break;
    case WM_DELETEITEM: DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam)); break;
    default: return CBasicControl::OnChildNotify(message, wParam, lParam, result);
    }
    if (result)
        *result = answer;
    return TRUE;
}

UINT CListBox::ItemFromPoint(CPoint point, BOOL& outside) const
{
    const LRESULT answer = SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
    // The low word is the item index and the high word the outside flag: 0x00010004 means item 4
    // is nearest but the point is off it.
    outside = HIWORD(answer) != 0;
    return LOWORD(answer);
}

namespace {

// Asks for the length first so that the buffer fits. A negative length, as for a bad index, gives
// an empty string.
CString TextOf(const CWnd& control, UINT lengthMessage, UINT textMessage, int index)
{
    const LRESULT length = control.SendMessage(lengthMessage, static_cast<WPARAM>(index));
    if (length < 0)
        return CString();
    // One more than the length, for the terminator: 5 characters need 6.
    std::vector<char> buffer(static_cast<size_t>(length) + 1, 0);
    control.SendMessage(textMessage, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    return CString(buffer.data());
}

} // namespace

void CListBox::GetText(int index, CString& text) const { text = TextOf(*this, LB_GETTEXTLEN, LB_GETTEXT, index); }

void CComboBox::GetLBText(int index, CString& text) const
{
    text = TextOf(*this, CB_GETLBTEXTLEN, CB_GETLBTEXT, index);
}

BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO info, BOOL redraw)
{
    if (!info)
        return FALSE;
    info->cbSize = sizeof(SCROLLINFO);
    ::SetScrollInfo(m_hWnd, SB_CTL, info, redraw);
    return TRUE;
}

BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO info, UINT mask) const
{
    if (!info)
        return FALSE;
    info->cbSize = sizeof(SCROLLINFO);
    info->fMask = mask;
    return ::GetScrollInfo(m_hWnd, SB_CTL, info);
}

int CScrollBar::GetScrollLimit() const
{
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    if (!::GetScrollInfo(m_hWnd, SB_CTL, &info))
        return 0;
    // The last position a full page can start at: with nMax 99 and nPage 10 it is 99 - 9 = 90. A
    // page of 0 or 1 leaves nMax unchanged.
    return info.nMax - (info.nPage > 1 ? static_cast<int>(info.nPage) - 1 : 0);
}
