/*
 * Edits a list cell in place: BeginEdit records the list, item and column, and EndEdit writes to
 * that same cell. EndEdit only hides the window, which stays until the next BeginEdit replaces it.
 */
#include "ReUse/Control/Edit/EditLstCtrl.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CEditLstCtrl, CEdit)
ON_WM_ACTIVATE()
END_MESSAGE_MAP()

void CEditLstCtrl::BeginEdit(CListCtrl* list, int item, int subItem, UINT digitsOnly)
{
    m_pListCtrl = list;
    m_nItem = item;
    m_nSubItem = subItem;
    if (!list || !list->EnsureVisible(item, TRUE))
        return;

    CRect cell;
    if (!list->GetSubItemRect(item, subItem, LVIR_BOUNDS, cell))
        return;
    CRect client;
    list->GetClientRect(&client);
    // A cell starting outside the view is scrolled by its own offset and the box placed at 0: one
    // at 300 in a client 250 wide scrolls by 300.
    if (cell.left < 0 || cell.left > client.right) {
        list->Scroll(CSize(cell.left, 0));
        cell.OffsetRect(-cell.left, 0);
    }
    // The bounds of column 0 span the whole row, so the width comes from the column.
    cell.right = std::min<LONG>(cell.left + list->GetColumnWidth(subItem), client.right);

    DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;
    LVCOLUMN column{};
    column.mask = LVCF_FMT;
    list->GetColumn(subItem, &column);
    switch (column.fmt & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT:
        style |= ES_RIGHT;
        break;
    case LVCFMT_CENTER:
        style |= ES_CENTER;
        break;
    default:
        style |= ES_LEFT;
        break;
    }
    if (digitsOnly)
        style |= ES_NUMBER;

    // The old window must go before the object can create another.
    if (GetSafeHwnd())
        DestroyWindow();
    if (!Create(style, cell, list, kEditorId))
        return;
    MoveWindow(&cell, TRUE);
    ::SetWindowLongPtrA(GetSafeHwnd(), GWL_STYLE, static_cast<LONG_PTR>(style));
    ShowWindow(SW_SHOW);

    SetWindowText(list->GetItemText(item, subItem));
    SetFocus();
}

void CEditLstCtrl::EndEdit(UINT upperCase, UINT lettersOnly)
{
    if (!GetSafeHwnd())
        return;
    ShowWindow(SW_HIDE);
    const CString typed = GetText();
    CString upper = typed;
    upper.MakeUpper();
    if (lettersOnly) {
        for (int i = 0; i < upper.GetLength(); ++i) {
            // Lower case passes, since the upper-cased copy is tested. "ab1" is rejected, and an
            // empty text clears the cell.
            const unsigned char ch = static_cast<unsigned char>(upper[i]);
            if (ch < 'A' || ch > 'Z')
                return; // rejected: the cell keeps its text
        }
    }
    const CString result = upperCase ? upper : typed;
    SetWindowText(result);
    if (m_pListCtrl)
        m_pListCtrl->SetItemText(m_nItem, m_nSubItem, result);
}

CString CEditLstCtrl::GetText() const
{
    CString text;
    if (GetSafeHwnd())
        GetWindowText(text);
    return text;
}

void CEditLstCtrl::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    // Stores the text as typed, without the letter check.
    if (state == WA_INACTIVE)
        EndEdit(0, 0);
    CEdit::OnActivate(state, other, minimized);
}
