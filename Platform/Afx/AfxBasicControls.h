// The class library's wrappers of the basic controls: CButton, CStatic and
// CEdit. Each is a thin CWnd over its window class's messages.
//
// - Owner-drawn buttons and statics draw through the virtual DrawItem: the
//   WM_DRAWITEM their parent receives for them is reflected to the control
//   (OnChildNotify) and the parent's own handler does not run.
// - ON_WM_CTLCOLOR_REFLECT in a control's map answers the WM_CTLCOLOR*
//   message its parent receives for it; a null brush leaves the message to
//   the parent.
#pragma once

#include "Platform/Afx/AfxWin.h"
#include "Platform/Window/BasicControls.h"

// Reflected WM_CTLCOLOR*: HBRUSH CtlColor(CDC* dc, UINT ctlType).
#define ON_WM_CTLCOLOR_REFLECT()                                                                                       \
    {WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, 0,                                                                           \
     AFX_THUNK(const auto* info = reinterpret_cast<const AFX_CTLCOLOR*>(lParam);                                       \
               return reinterpret_cast<LRESULT>(                                                                       \
                   self->CtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam)), info->nCtlType));)},

// What the basic control wrappers share: creation as a child control and
// the reflection of WM_CTLCOLOR* to ON_WM_CTLCOLOR_REFLECT.
class CBasicControl : public CWnd {
public:
    // TRUE means the control has dealt with the message, FALSE leaves it to the parent. CButton
    // and CStatic test for WM_DRAWITEM first and send the rest here.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    // Adds WS_CHILD to the style, so callers of the wrappers' Create may leave it out. The derived
    // classes supply the window class name.
    BOOL CreateControl(LPCTSTR className, LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
};

// Holds no state of its own: check mark, style and images live in the window, so the members need
// a created control.
class CButton : public CBasicControl {
public:
    CButton() = default;
    BOOL Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CreateControl("Button", caption, style, rect, parent, id);
    }

    // The result is a BST_* value, not a plain boolean: 0 unchecked, 1 checked, 2 indeterminate
    // for three-state buttons.
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
    // Returns combined BST_* bits, so test them one by one: a checked button held down gives
    // BST_CHECKED | BST_PUSHED, 1 | 4 = 5, and 8 more with the focus.
    UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
    void SetState(BOOL highlight) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(highlight)); }
    // The BS_* type sits in the low byte, below the WS_* bits: 0x5001000B yields 0x0B,
    // BS_OWNERDRAW.
    UINT GetButtonStyle() const { return GetStyle() & 0xFF; }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }
    // Returns the bitmap shown before, or null. The wrapper keeps no record of either one, so
    // freeing them is up to the caller.
    HBITMAP SetBitmap(HBITMAP bitmap)
    {
        return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    }
    HBITMAP GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(BM_GETIMAGE, IMAGE_BITMAP)); }
    HICON SetIcon(HICON icon)
    {
        return reinterpret_cast<HICON>(SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
    }
    HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(BM_GETIMAGE, IMAGE_ICON)); }

    // Draws a BS_OWNERDRAW button; the default draws nothing.
    virtual void DrawItem(LPDRAWITEMSTRUCT item) {}
    // Takes WM_DRAWITEM even when DrawItem is the empty default, so an owner-drawn button without
    // an override stays blank.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CStatic : public CBasicControl {
public:
    CStatic() = default;
    // The default id is -1 in 16 bits, the usual id of statics that nobody looks up, so several
    // controls may share it.
    BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF)
    {
        return CreateControl("Static", text, style, rect, parent, id);
    }

    HBITMAP SetBitmap(HBITMAP bitmap)
    {
        return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    }
    HBITMAP GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP)); }
    HICON SetIcon(HICON icon)
    {
        // STM_SETICON takes the icon in wParam, whereas STM_SETIMAGE above takes the image type
        // there and the handle in lParam.
        return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon)));
    }
    HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }

    // Draws an SS_OWNERDRAW static; the default draws nothing.
    virtual void DrawItem(LPDRAWITEMSTRUCT item) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

// Text, selection and undo state all live in the edit window. Positions are character indices from
// the start of the text, not from the start of a line.
class CEdit : public CBasicControl {
public:
    CEdit() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        // An edit control starts empty here, since no text is passed.
        return CreateControl("Edit", nullptr, style, rect, parent, id);
    }

    // Packs the start in the low word and the end in the high word: a selection from 3 to 7 gives
    // 0x00070003. Positions beyond 65535 do not fit, so use the other overload for long texts.
    DWORD GetSel() const { return static_cast<DWORD>(SendMessage(EM_GETSEL)); }
    void GetSel(int& start, int& end) const;
    // Unpacks the form that GetSel() returns, so 0x00070003 selects from 3 to 7.
    void SetSel(DWORD selection, BOOL noScroll = FALSE) { SetSel(LOWORD(selection), HIWORD(selection), noScroll); }
    // SetSel(0, -1) selects the whole text and a start of -1 removes the selection. The caret is
    // scrolled into view unless noScroll is set.
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    // With nothing selected the text is inserted at the caret. Undo can take the change back only
    // if canUndo is set.
    void ReplaceSel(LPCTSTR text, BOOL canUndo = FALSE)
    {
        SendMessage(EM_REPLACESEL, static_cast<WPARAM>(canUndo), reinterpret_cast<LPARAM>(text));
    }
    // Zero asks for the control's own maximum rather than for an empty text.
    void LimitText(int chars = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(chars)); }
    void SetLimitText(UINT chars) { SendMessage(EM_SETLIMITTEXT, chars); }
    UINT GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
    BOOL SetReadOnly(BOOL readOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }
    int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
    // Copies a line without a terminating zero; the count copied.
    int GetLine(int line, LPTSTR buffer) const;
    // Copies at most maxLength characters and returns 0 for a null buffer or a length that is not
    // positive.
    int GetLine(int line, LPTSTR buffer, int maxLength) const;
    // The default -1 stands for the line with the caret; a line past the end gives -1.
    int LineIndex(int line = -1) const
    {
        return static_cast<int>(SendMessage(EM_LINEINDEX, static_cast<WPARAM>(line)));
    }
    // Takes a character index, not a line number, so the length of line n is
    // LineLength(LineIndex(n)).
    int LineLength(int charIndex = -1) const
    {
        return static_cast<int>(SendMessage(EM_LINELENGTH, static_cast<WPARAM>(charIndex)));
    }
    int LineFromChar(int charIndex = -1) const
    {
        return static_cast<int>(SendMessage(EM_LINEFROMCHAR, static_cast<WPARAM>(charIndex)));
    }
    void LineScroll(int lines, int chars = 0)
    {
        // The message wants the horizontal amount in wParam and the vertical in lParam, the
        // reverse of this method's parameters.
        SendMessage(EM_LINESCROLL, static_cast<WPARAM>(chars), static_cast<LPARAM>(lines));
    }
    int GetFirstVisibleLine() const { return static_cast<int>(SendMessage(EM_GETFIRSTVISIBLELINE)); }
    BOOL GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
    void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, static_cast<WPARAM>(modified)); }
    void GetRect(LPRECT rect) const { SendMessage(EM_GETRECT, 0, reinterpret_cast<LPARAM>(rect)); }
    void SetMargins(UINT left, UINT right)
    {
        // Both flags are set, so the two margins change together; to keep one, pass its current
        // value from GetMargins.
        SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(left, right));
    }
    DWORD GetMargins() const { return static_cast<DWORD>(SendMessage(EM_GETMARGINS)); }
    // The cast keeps a character above 0x7F from being sign-extended: 0xB7 is sent as 0xB7, not as
    // a negative number.
    void SetPasswordChar(TCHAR ch) { SendMessage(EM_SETPASSWORDCHAR, static_cast<unsigned char>(ch)); }
    TCHAR GetPasswordChar() const { return static_cast<TCHAR>(SendMessage(EM_GETPASSWORDCHAR)); }
    CPoint PosFromChar(UINT charIndex) const
    {
        const LRESULT at = SendMessage(EM_POSFROMCHAR, charIndex);
        // The words are read as signed because a character scrolled out of view has negative
        // coordinates: 0xFFFB becomes -5, not 65531.
        return CPoint(static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at)));
    }
    // The result is packed: the character index is in the low word and the line index in the high
    // word.
    int CharFromPos(CPoint point) const
    {
        return static_cast<int>(SendMessage(EM_CHARFROMPOS, 0, MAKELPARAM(point.x, point.y)));
    }
    BOOL CanUndo() const { return static_cast<BOOL>(SendMessage(EM_CANUNDO)); }
    BOOL Undo() { return static_cast<BOOL>(SendMessage(EM_UNDO)); }
    void EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
    void Cut() { SendMessage(WM_CUT); }
    void Copy() { SendMessage(WM_COPY); }
    void Paste() { SendMessage(WM_PASTE); }
    void Clear() { SendMessage(WM_CLEAR); }
};
