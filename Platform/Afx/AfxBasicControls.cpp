// The class library's wrappers of the basic controls.
#include "Platform/Afx/AfxBasicControls.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Creates the basic controls as child windows and handles the parent's notifications that are
// reflected to them. A WM_CTLCOLOR* message goes to the control's own message map entry, which may
// supply a brush, while the button and static overrides pass WM_DRAWITEM to the virtual DrawItem;
// other messages fall through to CWnd. The edit methods translate selections and lines between the
// caller's variables and the layouts of the EM_* messages.
BOOL CBasicControl::CreateControl(LPCTSTR className, LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent,
                                  UINT id)
{
    return CWnd::Create(className, text, style | WS_CHILD, rect, parent, id);
}

BOOL CBasicControl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        const AFX_MSGMAP_ENTRY* e = FindEntry(WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0);
        if (!e)
            return FALSE;
        // The WM_CTLCOLOR* messages are consecutive, so the offset is the CTLCOLOR_* type:
        // WM_CTLCOLORSTATIC (0x0138) less WM_CTLCOLORMSGBOX (0x0132) gives 6, CTLCOLOR_STATIC.
        AFX_CTLCOLOR info{m_hWnd, message - WM_CTLCOLORMSGBOX};
        const LRESULT brush = e->pfn(this, wParam, reinterpret_cast<LPARAM>(&info));
        if (!brush)
            return FALSE; // the parent chooses
        if (result)
            *result = brush;
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, result);
}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != WM_DRAWITEM)
        return CBasicControl::OnChildNotify(message, wParam, lParam, result);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (result)
        *result = TRUE;
    return TRUE;
}

BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != WM_DRAWITEM)
        return CBasicControl::OnChildNotify(message, wParam, lParam, result);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (result)
        *result = TRUE;
    return TRUE;
}

void CEdit::GetSel(int& start, int& end) const
{
    DWORD from = 0, to = 0;
    // The positions come back through the pointers because the packed return value has only 16
    // bits for each.
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    start = static_cast<int>(from);
    end = static_cast<int>(to);
}

void CEdit::SetSel(int start, int end, BOOL noScroll)
{
    SendMessage(EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
    // EM_SETSEL does not scroll by itself, so bringing the caret into view takes a second message.
    if (!noScroll)
        SendMessage(EM_SCROLLCARET);
}

int CEdit::GetLine(int line, LPTSTR buffer) const
{
    return static_cast<int>(SendMessage(EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buffer)));
}

int CEdit::GetLine(int line, LPTSTR buffer, int maxLength) const
{
    if (!buffer || maxLength <= 0)
        return 0;
    // EM_GETLINE reads the room from the first word of the buffer, which
    // must hold at least that word.
    std::vector<char> room(std::max<size_t>(sizeof(WORD), static_cast<size_t>(maxLength)));
    // The room is passed as a WORD, so a longer buffer is offered as 65535 characters.
    const WORD size = static_cast<WORD>(std::min(maxLength, 0xFFFF));
    std::memcpy(room.data(), &size, sizeof size);
    const int count = GetLine(line, room.data());
    std::memcpy(buffer, room.data(), static_cast<size_t>(count));
    return count;
}
