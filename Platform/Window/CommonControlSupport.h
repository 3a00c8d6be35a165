// Pieces shared by the common controls' window procedures: the control's
// state object kept in its window bytes, notifications to the parent, the
// control font and small drawing helpers. Not for use outside the controls.
#pragma once

#include "Platform/Window/CommCtrl.h"

#include <functional>
#include <string>

namespace commctl {

// The state object of a control lives at window byte 0 from WM_NCCREATE
// to WM_NCDESTROY.
template <class T> T* StateOf(HWND window) { return reinterpret_cast<T*>(GetWindowLongPtrA(window, 0)); }
template <class T> void SetState(HWND window, T* state)
{
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(state));
}

// The context a control paints into: the one given with WM_PAINT or
// WM_PRINTCLIENT (a class that paints over a control passes its own paint
// context to the default procedure), else one from BeginPaint.
class ControlPaint {
public:
    ControlPaint(HWND window, HDC given) : m_window(window), m_dc(given)
    {
        if (!m_dc)
            m_dc = BeginPaint(window, &m_paint);
        else
            m_given = true;
    }
    ~ControlPaint()
    {
        if (!m_given)
            EndPaint(m_window, &m_paint);
    }
    ControlPaint(const ControlPaint&) = delete;
    ControlPaint& operator=(const ControlPaint&) = delete;
    HDC Dc() const { return m_dc; }

private:
    HWND m_window;
    HDC m_dc;
    PAINTSTRUCT m_paint{};
    bool m_given = false;
};

// Registers a control class with one pointer of window bytes.
void RegisterControlClass(LPCSTR name, WNDPROC proc, UINT style, HCURSOR cursor = nullptr);

// Fills the header and sends WM_NOTIFY to the control's parent; returns
// the parent's answer (0 without parent).
LRESULT Notify(HWND control, NMHDR* header, UINT code);
inline LRESULT NotifyCode(HWND control, UINT code)
{
    NMHDR header{};
    return Notify(control, &header, code);
}
// Sends a custom-draw stage to the parent and returns its answer.
LRESULT CustomDraw(HWND control, NMCUSTOMDRAW* draw, DWORD stage);

HFONT DefaultFont();
// Height of a line of text in the font.
int LineHeight(HFONT font);
int TextWidth(HDC dc, const std::string& text);
void FillSolid(HDC dc, const RECT& rect, COLORREF colour);
// The colour itself, or the system colour for CLR_DEFAULT.
COLORREF Resolve(COLORREF colour, int systemColour);
// A 13-pixel check box at (x, y) in the classic look.
void DrawCheckBox(HDC dc, int x, int y, bool checked);
// A 9-pixel expand button centred at (x, y).
void DrawExpandButton(HDC dc, int x, int y, bool expanded);
bool KeyHeld(int virtualKey);

// The in-place label editor of the list and tree views: an "Edit" child of
// the control over the label, holding the text selected and the focus.
// Enter or losing the focus ends the edit, Escape cancels it; `done` then
// runs once (cancelled, text) and is expected to destroy the editor.
HWND BeginLabelEditor(HWND control, RECT label, const std::string& text, HFONT font,
                      std::function<void(bool cancelled, const std::string& text)> done);
// Ends an editor as Enter (or Escape when cancel) would.
void EndLabelEditor(HWND editor, bool cancel);
// An image list with one image: the text in the font on the window colour
// (the drag image of an item).
HIMAGELIST MakeDragImage(HFONT font, const std::string& text);
// Copies text into a caller's buffer (cut to its size, always ended);
// returns the bytes copied without the end.
int CopyOut(const std::string& text, LPSTR buffer, int size);
// Case-insensitive byte comparison for sorting and search.
int CompareNoCase(const std::string& a, const std::string& b);

} // namespace commctl
