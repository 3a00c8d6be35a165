// Shared pieces of the standard controls.
#include "Platform/Window/ControlSupport.h"

#include "Platform/Gdi/TextCheck.h"
#include "Platform/Window/BasicControls.h"
#include "Platform/Window/Cursors.h"

#include <vector>

namespace winsys {

void RegisterBasicControlClasses()
{
    RegisterButtonClass();
    RegisterStaticClass();
    RegisterEditClass();
}

void NotifyParent(HWND control, UINT code)
{
    // A control without a parent sends nothing. SendMessageA returns only after the parent has
    // handled the notification, so the parent's handler may already have changed or destroyed the
    // control when the caller resumes.
    HWND parent = GetParent(control);
    if (!parent)
        return;
    const int id = GetDlgCtrlID(control);
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

HBRUSH ParentColours(HWND control, HDC dc, UINT message)
{
    HWND parent = GetParent(control);
    LRESULT brush = 0;
    if (parent)
        brush = SendMessageA(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
    // The object type is checked because a parent can return any value, and a non-brush must not
    // reach the painting code. DefWindowProcA then supplies the brush and sets the DC's default
    // colours.
    if (!brush || GetObjectType(reinterpret_cast<HGDIOBJ>(brush)) != OBJ_BRUSH)
        brush = DefWindowProcA(control, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
    return reinterpret_cast<HBRUSH>(brush);
}

HFONT FontOrDefault(HFONT font)
{
    return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

std::string ControlText(HWND control)
{
    const int length = GetWindowTextLengthA(control);
    // One extra byte holds the terminating zero. The string is built from the count actually
    // copied, so a failed read gives an empty string.
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    const int got = GetWindowTextA(control, buffer.data(), length + 1);
    return std::string(buffer.data(), static_cast<size_t>(got > 0 ? got : 0));
}

void DrawDisabledText(HDC dc, const std::string& text, RECT rect, UINT format)
{
    const int mode = SetBkMode(dc, TRANSPARENT);
    const COLORREF old = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT shifted = rect;
    OffsetRect(&shifted, 1, 1);
    {
        // The block ends this object's lifetime before the grey copy is drawn; the highlight must
        // come first so the grey text lies over it.
        textcheck::Decoration shadow;
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &shifted, format);
    }
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    textcheck::Inactive disabled;
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
    SetTextColor(dc, old);
    SetBkMode(dc, mode);
}

SIZE BitmapSize(HBITMAP bitmap)
{
    BITMAP info{};
    if (!bitmap || GetObjectA(bitmap, sizeof info, &info) != sizeof info)
        return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight};
}

void DrawBitmapCentred(HDC dc, HBITMAP bitmap, const RECT& rect)
{
    const SIZE size = BitmapSize(bitmap);
    if (size.cx <= 0 || size.cy <= 0)
        return;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // For a rectangle from 10 to 50, a 16-pixel bitmap starts at 10 + (40 - 16) / 2 = 22. A
    // 60-pixel one starts at 0, and the clip trims 10 pixels from each side.
    const int x = rect.left + (rect.right - rect.left - size.cx) / 2;
    const int y = rect.top + (rect.bottom - rect.top - size.cy) / 2;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    BitBlt(dc, x, y, size.cx, size.cy, memory, 0, 0, SRCCOPY);
    RestoreDC(dc, saved);
    // The bitmap must leave the memory DC before that is deleted, since it still belongs to the
    // caller.
    SelectObject(memory, old);
    DeleteDC(memory);
}

void DrawIconCentred(HDC dc, HICON icon, const RECT& rect)
{
    auto picture = GetCursorPicture(icon);
    if (!picture)
        return;
    const int x = rect.left + (rect.right - rect.left - picture->width) / 2;
    const int y = rect.top + (rect.bottom - rect.top - picture->height) / 2;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    // Zero width and height without DI_DEFAULTSIZE make DrawIconEx use the icon's own size,
    // matching the centring above.
    DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
    RestoreDC(dc, saved);
}

} // namespace winsys
