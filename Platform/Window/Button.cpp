// The "Button" class: push buttons, check boxes, radio buttons, group
// boxes and owner-drawn buttons. A button is pressed while the left mouse
// button is held inside it (with the capture) or the space key is down; it
// clicks on release inside, and a lost capture or focus cancels the press.
#include "Platform/Gdi/TextCheck.h"
#include "Platform/Window/BasicControls.h"
#include "Platform/Window/WindowStyle.h"
#include "Platform/Window/ControlSupport.h"

namespace {

using namespace winsys;

// Implements the button window procedure around a small state record that is attached to each
// window at WM_NCCREATE and detached at WM_NCDESTROY. Mouse, keyboard and focus messages change
// the pressed look through SetPushed, and a completed press goes to Click. Click sends the button
// BM_SETCHECK for the automatic kinds and only then tells the parent. Changes of state reach the
// screen through Redraw, which invalidates the window or, for owner-drawn buttons, paints at once.
// Paint chooses one of four painters from the window style, which is read afresh for each message,
// so the kind can change during a window's life.
struct ButtonState {
    UINT check = BST_UNCHECKED;
    // How the button looks now. It can be false while mouseDown is true, when the pointer has been
    // dragged outside.
    bool pushed = false;
    bool focused = false;
    bool mouseDown = false; // pressed with the mouse; the button holds the capture
    // Set by a key press seen here, so releasing a space key that went down in another window does
    // not click.
    bool spaceDown = false;
    // Null selects the default font when painting. The button does not delete the font it is
    // given.
    HFONT font = nullptr;
    // A bitmap or an icon. The type is not stored: painting casts the handle according to
    // BS_BITMAP or BS_ICON. The button never deletes it.
    HANDLE image = nullptr;
};

constexpr int kBoxSize = 13;  // side of the check box and the radio circle
constexpr int kBoxGap = 4;    // between the box and the text

// The kinds are numbers in the low four bits, not flags, so they must be compared whole:
// BS_AUTORADIOBUTTON is 9 and shares a bit with BS_DEFPUSHBUTTON, which is 1.
UINT TypeOf(DWORD style) { return style & BS_TYPEMASK; }
bool IsCheckType(UINT type)
{
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool IsRadioType(UINT type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool IsThreeState(UINT type) { return type == BS_3STATE || type == BS_AUTO3STATE; }
// True for all kinds but plain check boxes and radio buttons, so also for group boxes and
// owner-drawn buttons. Paint has to sort those two out before it asks.
bool LooksPushed(DWORD style)
{
    const UINT type = TypeOf(style);
    return !(IsCheckType(type) || IsRadioType(type)) || (style & BS_PUSHLIKE);
}

// ------------------------------------------------------------- painting

UINT TextFormat(DWORD style, UINT defaultHorizontal)
{
    UINT format = DT_NOCLIP;
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so it also serves as the mask. With neither bit
    // set the caller's default applies: centred for push buttons, left for check boxes and radio
    // buttons.
    switch (style & BS_CENTER) {
    case BS_LEFT: format |= DT_LEFT; break;
    case BS_RIGHT: format |= DT_RIGHT; break;
    case BS_CENTER: format |= DT_CENTER; break;
    default: format |= defaultHorizontal; break;
    }
    if (!(style & BS_MULTILINE)) {
        format |= DT_SINGLELINE;
        // BS_VCENTER is likewise BS_TOP | BS_BOTTOM. No bits set means centred, the same as both.
        switch (style & BS_VCENTER) {
        case BS_TOP: format |= DT_TOP; break;
        case BS_BOTTOM: format |= DT_BOTTOM; break;
        default: format |= DT_VCENTER; break;
        }
    } else {
        // DrawText honours vertical alignment only for single lines, so PlaceText moves the
        // rectangle for wrapped text instead.
        format |= DT_WORDBREAK;
    }
    return format;
}

// Where text of a format lands inside a rectangle (multi-line text is
// centred vertically by measuring it).
RECT PlaceText(HDC dc, const std::string& text, RECT area, UINT format, DWORD style)
{
    if (format & DT_SINGLELINE)
        return area;
    // A copy, because DT_CALCRECT overwrites the rectangle it is given and the original area is
    // still needed.
    RECT measured = area;
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &measured, format | DT_CALCRECT);
    const int height = measured.bottom - measured.top;
    switch (style & BS_VCENTER) {
    case BS_TOP: break;
    case BS_BOTTOM: area.top = area.bottom - height; break;
    // Text 26 pixels high in an area of 40 starts 7 pixels down.
    default: area.top += (area.bottom - area.top - height) / 2; break;
    }
    return area;
}

// The label: the image of BS_BITMAP or BS_ICON, else the text in the DC's colour (or
// disabled). Returns the rectangle the text covers, for the focus frame.
RECT DrawLabel(HDC dc, HWND button, const ButtonState& s, RECT area, DWORD style, UINT defaultHorizontal)
{
    // The style bit and the handle must both be there. With the bit but no image the code goes on
    // to the text below.
    if ((style & BS_BITMAP) && s.image) {
        DrawBitmapCentred(dc, static_cast<HBITMAP>(s.image), area);
        return area;
    }
    if ((style & BS_ICON) && s.image) {
        DrawIconCentred(dc, static_cast<HICON>(s.image), area);
        return area;
    }
    const std::string text = ControlText(button);
    // A picture button that was given no picture shows its text, or nothing.
    if (style & (BS_BITMAP | BS_ICON))
        textcheck::RecordPictureMissing(textcheck::WindowFor(button), text.empty() ? "picture button" : text, area);
    const UINT format = TextFormat(style, defaultHorizontal);
    const RECT place = PlaceText(dc, text, area, format, style);
    RECT covered = place;
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &covered, format | DT_CALCRECT);
    // DT_CALCRECT keeps the left/top; move the measured box to where the
    // alignment puts it.
    const int width = covered.right - covered.left, height = covered.bottom - covered.top;
    // For a place from 10 to 110 and text 40 wide, centring puts the left edge at 10 + (100 - 40)
    // / 2 = 40, and the right edge set below becomes 80.
    if (format & DT_CENTER)
        covered.left = place.left + (place.right - place.left - width) / 2;
    else if (format & DT_RIGHT)
        covered.left = place.right - width;
    if ((format & DT_SINGLELINE) && (format & DT_VCENTER))
        covered.top = place.top + (place.bottom - place.top - height) / 2;
    else if ((format & DT_SINGLELINE) && (format & DT_BOTTOM))
        covered.top = place.bottom - height;
    // Set last from the saved size, since moving only left and top has changed the distance to the
    // old right and bottom.
    covered.right = covered.left + width;
    covered.bottom = covered.top + height;
    if (IsWindowEnabled(button)) {
        // Transparent mode keeps DrawText from filling a box behind the letters over the button
        // face. The old mode is put back for the caller.
        const int mode = SetBkMode(dc, TRANSPARENT);
        RECT r = place;
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
        SetBkMode(dc, mode);
    } else {
        DrawDisabledText(dc, text, place, format);
    }
    return covered;
}

// Works from the outside in: each frame or edge shrinks the rectangle, and the face, label and
// focus frame are placed in what is left. Changing the order would paint over earlier parts.
void PaintPushButton(HDC dc, HWND button, const ButtonState& s, DWORD style)
{
    RECT r;
    GetClientRect(button, &r);
    FillRect(dc, &r, ParentColours(button, dc, WM_CTLCOLORBTN));
    // A push-like check box or radio button stays down while it is checked, even after the mouse
    // is released.
    const bool down = s.pushed || ((style & BS_PUSHLIKE) && s.check != BST_UNCHECKED);
    if (TypeOf(style) == BS_DEFPUSHBUTTON || (style & BS_FLAT)) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }
    if (style & BS_FLAT) {
        if (down)
            FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    } else {
        // BF_ADJUST shrinks the rectangle to the inside of the edge, so the face fill below does
        // not cover it.
        DrawEdge(dc, &r, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
    }
    FillRect(dc, &r, GetSysColorBrush(down && s.check != BST_UNCHECKED ? COLOR_3DLIGHT : COLOR_BTNFACE));
    RECT label = r;
    InflateRect(&label, -2, -1);
    // Moving the label one pixel right and down makes it follow the sunken face.
    if (down)
        OffsetRect(&label, 1, 1);
    // Set after the parent was asked for its colours, so a text colour it put on the DC does not
    // carry over to push buttons.
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawLabel(dc, button, s, label, style, DT_CENTER);
    if (s.focused) {
        RECT focus = r;
        InflateRect(&focus, -2, -2);
        DrawFocusRect(dc, &focus);
    }
}

void DrawCheckMark(HDC dc, int x, int y, COLORREF colour)
{
    // A tick of seven 3-pixel columns.
    static const int kRise[7] = {2, 3, 4, 3, 2, 1, 0};
    HBRUSH brush = CreateSolidBrush(colour);
    for (int i = 0; i < 7; ++i) {
        // Column 2 is the lowest, covering rows y + 4 to y + 6, and the last column covers y to y
        // + 2. The whole tick is therefore 7 by 7 pixels.
        RECT column{x + i, y + kRise[i], x + i + 1, y + kRise[i] + 3};
        FillRect(dc, &column, brush);
    }
    DeleteObject(brush);
}

void PaintCheckOrRadio(HDC dc, HWND button, const ButtonState& s, DWORD style)
{
    RECT client;
    GetClientRect(button, &client);
    HBRUSH background = ParentColours(button, dc, WM_CTLCOLORSTATIC);
    FillRect(dc, &client, background);

    const bool enabled = IsWindowEnabled(button);
    const bool boxRight = (style & BS_LEFTTEXT) != 0;
    RECT box;
    box.left = boxRight ? client.right - kBoxSize : client.left;
    box.right = box.left + kBoxSize;
    switch (style & BS_VCENTER) {
    case BS_TOP: box.top = client.top; break;
    case BS_BOTTOM: box.top = client.bottom - kBoxSize; break;
    // In a client area 25 pixels high the 13-pixel box starts 6 pixels down.
    default: box.top = client.top + (client.bottom - client.top - kBoxSize) / 2; break;
    }
    box.bottom = box.top + kBoxSize;
    // A press greys only the inside and keeps the mark's normal colour. The disabled and
    // indeterminate states grey both.
    const bool greyInside = s.pushed || !enabled || s.check == BST_INDETERMINATE;
    const COLORREF markColour = !enabled || s.check == BST_INDETERMINATE ? GetSysColor(COLOR_BTNSHADOW)
                                                                        : GetSysColor(COLOR_WINDOWTEXT);

    if (IsRadioType(TypeOf(style))) {
        RECT circle = box;
        InflateRect(&circle, -1, -1);
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(greyInside ? COLOR_BTNFACE : COLOR_WINDOW));
        Ellipse(dc, circle.left, circle.top, circle.right, circle.bottom);
        if (s.check != BST_UNCHECKED) {
            HBRUSH dot = CreateSolidBrush(markColour);
            HPEN dotPen = CreatePen(PS_SOLID, 1, markColour);
            SelectObject(dc, dot);
            SelectObject(dc, dotPen);
            const int cx = (circle.left + circle.right) / 2, cy = (circle.top + circle.bottom) / 2;
            Ellipse(dc, cx - 2, cy - 2, cx + 2, cy + 2);
            SelectObject(dc, pen);
            DeleteObject(dotPen);
            DeleteObject(dot);
        }
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    } else {
        RECT inner = box;
        if (style & BS_FLAT) {
            FrameRect(dc, &inner, GetSysColorBrush(COLOR_WINDOWFRAME));
            InflateRect(&inner, -1, -1);
        } else {
            DrawEdge(dc, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        }
        FillRect(dc, &inner, GetSysColorBrush(greyInside ? COLOR_BTNFACE : COLOR_WINDOW));
        // The sunken edge takes 2 pixels from each side of the 13-pixel box and leaves 9, so a
        // 7-pixel tick moved in by 1 sits in the middle.
        if (s.check != BST_UNCHECKED)
            DrawCheckMark(dc, inner.left + 1, inner.top + 1, markColour);
    }

    // The label gets what the box leaves: with the box on the left it starts at 13 + 4 = 17 pixels
    // from the edge.
    RECT label = client;
    if (boxRight)
        label.right = box.left - kBoxGap;
    else
        label.left = box.right + kBoxGap;
    const RECT covered = DrawLabel(dc, button, s, label, style, DT_LEFT);
    // The frame surrounds the text and not the whole control, and picture labels get none. It is
    // cut to the client area because growing it by a pixel can push it outside.
    if (s.focused && !((style & BS_BITMAP) || (style & BS_ICON))) {
        RECT focus = covered;
        InflateRect(&focus, 1, 1);
        IntersectRect(&focus, &focus, &client);
        DrawFocusRect(dc, &focus);
    }
}

void PaintGroupBox(HDC dc, HWND button, const ButtonState& s, DWORD style)
{
    RECT client;
    GetClientRect(button, &client);
    HBRUSH background = ParentColours(button, dc, WM_CTLCOLORSTATIC);
    const std::string text = ControlText(button);
    SIZE extent{0, 0};
    // An empty title is measured as one letter, so an untitled box has its top line at the same
    // kind of offset as a titled one.
    GetTextExtentPoint32A(dc, text.empty() ? "X" : text.c_str(), text.empty() ? 1 : static_cast<int>(text.size()),
                          &extent);
    RECT frame = client;
    frame.top += extent.cy / 2;
    // Only the border is drawn and the inside is left untouched, so controls placed within the box
    // are not painted over.
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (text.empty())
        return;
    RECT label{client.left + 8, client.top, client.left + 8 + extent.cx + 4, client.top + extent.cy};
    // Compared for equality because BS_CENTER contains the BS_RIGHT bit. In a box 200 wide with
    // text 40 wide, the 44-pixel label moves from 8 to 78 when centred, and to 148 when
    // right-aligned, ending 8 pixels before the edge.
    if ((style & BS_CENTER) == BS_CENTER)
        OffsetRect(&label, (client.right - client.left - 16 - (label.right - label.left)) / 2, 0);
    else if ((style & BS_CENTER) == BS_RIGHT)
        OffsetRect(&label, client.right - 16 - label.right + client.left + 8, 0);
    // Wipes the piece of the top line behind the title, so it must come after the edge and before
    // the text. The label is 4 pixels wider than the text, which leaves 2 on each side.
    FillRect(dc, &label, background);
    InflateRect(&label, -2, 0);
    const UINT format = DT_SINGLELINE | DT_LEFT | DT_TOP | DT_NOCLIP;
    if (IsWindowEnabled(button)) {
        const int mode = SetBkMode(dc, TRANSPARENT);
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &label, format);
        SetBkMode(dc, mode);
    } else {
        DrawDisabledText(dc, text, label, format);
    }
    (void)s;
}

void PaintOwnerDrawn(HDC dc, HWND button, const ButtonState& s, UINT action)
{
    // Called for the colours the parent may set on the DC. The brush it returns is not used, since
    // the parent does the drawing.
    ParentColours(button, dc, WM_CTLCOLORBTN);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(button));
    item.itemAction = action;
    item.itemState = (s.pushed ? ODS_SELECTED : 0) | (s.focused ? ODS_FOCUS : 0) |
                     (IsWindowEnabled(button) ? 0 : ODS_DISABLED);
    item.hwndItem = button;
    item.hDC = dc;
    GetClientRect(button, &item.rcItem);
    // Without a parent nothing is drawn. SendMessage returns only when the parent has finished, so
    // passing the address of a local structure works.
    if (HWND parent = GetParent(button))
        SendMessageA(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

void Paint(HWND button, HDC dc, UINT action)
{
    ButtonState* s = ControlState<ButtonState>(button);
    if (!s)
        return;
    const DWORD style = StyleOf(button);
    // Saving and restoring the DC undoes the font, text colour and anything an owner-drawing
    // parent changed, and leaves the button's font deselected afterwards.
    const int saved = SaveDC(dc);
    SelectObject(dc, FontOrDefault(s->font));
    const UINT type = TypeOf(style);
    if (type == BS_OWNERDRAW)
        PaintOwnerDrawn(dc, button, *s, action);
    else if (type == BS_GROUPBOX)
        PaintGroupBox(dc, button, *s, style);
    else if (LooksPushed(style))
        PaintPushButton(dc, button, *s, style);
    else
        PaintCheckOrRadio(dc, button, *s, style);
    RestoreDC(dc, saved);
}

// Shows a change of state: owner-drawn buttons draw the change at once with
// the action that says what changed; the others repaint on the next paint.
void Redraw(HWND button, UINT action)
{
    if (TypeOf(StyleOf(button)) == BS_OWNERDRAW) {
        // GetDC would draw outside a paint cycle, so a hidden button skips it and is drawn by
        // WM_PAINT once shown.
        if (!IsWindowVisible(button))
            return;
        if (HDC dc = GetDC(button)) {
            Paint(button, dc, action);
            ReleaseDC(button, dc);
        }
        return;
    }
    InvalidateRect(button, nullptr, FALSE);
}

// Does nothing when the look stays the same, so dragging the mouse inside the button does not send
// an owner-drawing parent a stream of WM_DRAWITEM. The flag is stored before Redraw because that
// may paint immediately.
void SetPushed(HWND button, ButtonState* s, bool pushed)
{
    if (s->pushed == pushed)
        return;
    s->pushed = pushed;
    Redraw(button, ODA_SELECT);
}

// ------------------------------------------------------------- clicking

// The other radio buttons of the button's group (WS_GROUP starts one) are
// unchecked.
void UncheckGroup(HWND button)
{
    // Walks back to the window that starts the group, or to the first sibling if none does, then
    // forward to the next WS_GROUP. With A (group), B and C (group), a click on B starts at A,
    // unchecks it and stops at C.
    HWND first = button;
    while (!(StyleOf(first) & WS_GROUP)) {
        HWND previous = GetWindow(first, GW_HWNDPREV);
        if (!previous)
            break;
        first = previous;
    }
    for (HWND sibling = first; sibling; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
        if (sibling != first && (StyleOf(sibling) & WS_GROUP))
            break;
        if (sibling == button)
            continue;
        // Asks each window what it is, so other controls in the group are skipped. BM_SETCHECK
        // sends the parent no click, so only the chosen button reports one.
        if (SendMessageA(sibling, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
            SendMessageA(sibling, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// The check state changes before the parent is told, so its handler already reads the new value.
// The handler may destroy the button, which is why the callers do nothing with the state after
// this returns.
void Click(HWND button)
{
    ButtonState* s = ControlState<ButtonState>(button);
    if (!s)
        return;
    switch (TypeOf(StyleOf(button))) {
    case BS_AUTOCHECKBOX:
        // An indeterminate box becomes unchecked here, as only BST_UNCHECKED turns into checked.
        SendMessageA(button, BM_SETCHECK, s->check == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
    // Steps through unchecked 0, checked 1 and indeterminate 2, then back to 0.
    case BS_AUTO3STATE: SendMessageA(button, BM_SETCHECK, (s->check + 1) % 3, 0); break;
    case BS_AUTORADIOBUTTON:
        SendMessageA(button, BM_SETCHECK, BST_CHECKED, 0);
        UncheckGroup(button);
        break;
    default: break;
    }
    NotifyParent(button, BN_CLICKED);
}

void EndMousePress(HWND button, ButtonState* s)
{
    s->mouseDown = false;
    SetPushed(button, s, false);
}

// Tells dialog keyboard handling what kind of control this is. UncheckGroup depends on
// DLGC_RADIOBUTTON too, so dropping it from a radio kind would break the exclusive choice.
LRESULT DialogCode(DWORD style)
{
    switch (TypeOf(style)) {
    case BS_PUSHBUTTON:
    case BS_PUSHBOX:
    case BS_USERBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
    }
}

LRESULT CALLBACK ButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        AttachControlState<ButtonState>(button);
        return DefWindowProcA(button, message, wParam, lParam);
    }
    ButtonState* s = ControlState<ButtonState>(button);
    // Some messages arrive before WM_NCCREATE or after the state is detached, and those get
    // default handling.
    if (!s)
        return DefWindowProcA(button, message, wParam, lParam);
    const DWORD style = StyleOf(button);
    const UINT type = TypeOf(style);

    switch (message) {
    case WM_NCDESTROY:
        DetachControlState<ButtonState>(button);
        return DefWindowProcA(button, message, wParam, lParam);
    case WM_NCHITTEST:
        // Lets the mouse reach the controls that lie inside the box.
        if (type == BS_GROUPBOX)
            return HTTRANSPARENT;
        return DefWindowProcA(button, message, wParam, lParam);
    case WM_ERASEBKGND: return TRUE; // painting covers what it must
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(button, &ps);
        if (dc)
            Paint(button, dc, ODA_DRAWENTIRE);
        EndPaint(button, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: Paint(button, reinterpret_cast<HDC>(wParam), ODA_DRAWENTIRE); return 0;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            InvalidateRect(button, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_SETTEXT: {
        const LRESULT result = DefWindowProcA(button, message, wParam, lParam);
        InvalidateRect(button, nullptr, TRUE);
        return result;
    }
    case WM_ENABLE:
    case WM_STYLECHANGED: InvalidateRect(button, nullptr, TRUE); return 0;
    case WM_GETDLGCODE: return DialogCode(style);

    case WM_LBUTTONDBLCLK:
        // These kinds report the second press as a double click. For the rest it counts as an
        // ordinary press, so two quick clicks on a check box toggle it twice.
        if ((style & BS_NOTIFY) || IsRadioType(type) || type == BS_OWNERDRAW || type == BS_USERBUTTON) {
            NotifyParent(button, BN_DOUBLECLICKED);
            return 0;
        }
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        if (type == BS_GROUPBOX)
            return 0;
        if (GetFocus() != button)
            SetFocus(button);
        // With the capture the button still gets moves and the release when the pointer is
        // outside, which the cancel by dragging away relies on.
        SetCapture(button);
        s->mouseDown = true;
        SetPushed(button, s, true);
        return 0;
    case WM_MOUSEMOVE:
        if (s->mouseDown && GetCapture() == button) {
            RECT client;
            GetClientRect(button, &client);
            // Dragging out releases the look without ending the press, and dragging back in
            // presses it again.
            SetPushed(button, s, PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != FALSE);
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!s->mouseDown)
            return 0;
        // Read before EndMousePress clears it. That call in turn comes before ReleaseCapture, so
        // the WM_CAPTURECHANGED it causes finds no press to cancel.
        const bool wasPushed = s->pushed;
        EndMousePress(button, s);
        ReleaseCapture();
        RECT client;
        GetClientRect(button, &client);
        if (wasPushed && PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}))
            Click(button);
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (s->mouseDown)
            EndMousePress(button, s);
        return 0;
    case WM_KEYDOWN:
        // Bit 30 of lParam is set when the key was already down, so auto-repeat does not start a
        // new press. A space during a mouse press is ignored as well.
        if (wParam == VK_SPACE && type != BS_GROUPBOX && !s->mouseDown && !(lParam & (1 << 30))) {
            s->spaceDown = true;
            SetPushed(button, s, true);
        }
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE && s->spaceDown) {
            s->spaceDown = false;
            // Only a button that still looks pressed clicks, so a BM_SETSTATE that released it in
            // the meantime cancels the click.
            const bool wasPushed = s->pushed;
            SetPushed(button, s, false);
            if (wasPushed)
                Click(button);
        }
        return 0;
    case WM_SETFOCUS:
        s->focused = true;
        Redraw(button, ODA_FOCUS);
        if (style & BS_NOTIFY)
            NotifyParent(button, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->focused = false;
        s->spaceDown = false;
        if (s->mouseDown && GetCapture() == button)
            ReleaseCapture(); // ends the press through WM_CAPTURECHANGED
        // Covers a press made with the space key, which has no capture to release.
        SetPushed(button, s, false);
        Redraw(button, ODA_FOCUS);
        if (style & BS_NOTIFY)
            NotifyParent(button, BN_KILLFOCUS);
        return 0;

    case BM_GETCHECK: return s->check;
    case BM_SETCHECK: {
        UINT check = static_cast<UINT>(wParam);
        // Values out of range are limited, not refused: a two-state box given 2 becomes checked,
        // and a three-state box given 7 becomes indeterminate.
        if (!IsThreeState(type) && check > BST_CHECKED)
            check = BST_CHECKED;
        if (check > BST_INDETERMINATE)
            check = BST_INDETERMINATE;
        if (!IsCheckType(type) && !IsRadioType(type))
            return 0; // push buttons keep no check state
        if (IsRadioType(type)) {
            // The tab stop follows the checked radio button, so the Tab key enters a group at the
            // current choice. Unchecking takes it away.
            const DWORD tabbed = check ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
            if (tabbed != style)
                SetWindowLongPtrA(button, GWL_STYLE, static_cast<LONG_PTR>(tabbed));
        }
        if (s->check != check) {
            s->check = check;
            Redraw(button, ODA_SELECT);
        }
        return 0;
    }
    case BM_GETSTATE:
        // The parts use separate bits: a checked button with the focus returns 1 | 8 = 9.
        return s->check | (s->pushed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0);
    case BM_SETSTATE: SetPushed(button, s, wParam != 0); return 0;
    case BM_SETSTYLE: {
        // Only the kind changes; the other style bits stay.
        const DWORD changed = (style & ~static_cast<DWORD>(BS_TYPEMASK)) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
        if (changed != style)
            SetWindowLongPtrA(button, GWL_STYLE, static_cast<LONG_PTR>(changed));
        if (LOWORD(lParam))
            InvalidateRect(button, nullptr, TRUE);
        return 0;
    }
    case BM_CLICK:
        if (!IsWindowEnabled(button))
            return 0;
        // Goes through the normal mouse path, so the button takes the focus and capture just as
        // for a real click. The zero lParam is the point (0, 0), which lies inside any client area
        // that is not empty.
        SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessageA(button, WM_LBUTTONUP, 0, 0);
        return 0;
    case BM_GETIMAGE: return reinterpret_cast<LRESULT>(s->image);
    case BM_SETIMAGE: {
        // The kind is checked but not kept; the style must match the handle. The previous handle
        // is returned because the caller remains responsible for it.
        if (wParam != IMAGE_BITMAP && wParam != IMAGE_ICON)
            return 0;
        HANDLE old = s->image;
        s->image = reinterpret_cast<HANDLE>(lParam);
        InvalidateRect(button, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    default: return DefWindowProcA(button, message, wParam, lParam);
    }
}

} // namespace

namespace winsys {

void RegisterButtonClass()
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive. Without it a double click would come as
    // two plain presses and BN_DOUBLECLICKED would never be sent.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = ButtonProc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "Button";
    RegisterClassExA(&wc);
}

} // namespace winsys
